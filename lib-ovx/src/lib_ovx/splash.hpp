#pragma once
// The start screen: one branded card centred in the central panel, with the product
// name and description, "Create new project", "Open project", the recent projects
// (newest first) and the drop hint on the left, the picture on the right in wide cards
// and the copyright notice along the bottom. A click gives a `SplashAction`, which the
// application hands to its project-action gate.

#include <filesystem>
#include <optional>
#include <variant>

#include "lib_geometry/types.hpp"
#include "lib_ovx/recent_projects.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::splash {

using lib_geometry::Rect;

struct SplashAction {
    struct NewProject {
        bool operator==(const NewProject&) const = default;
    };
    struct OpenProject {
        bool operator==(const OpenProject&) const = default;
    };
    struct OpenRecent {
        std::filesystem::path path;
        bool operator==(const OpenRecent&) const = default;
    };
    std::variant<NewProject, OpenProject, OpenRecent> kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const SplashAction&) const = default;
};

struct SplashLayout {
    Rect card;
    bool narrow = false;       // below 580 wide: no picture
    float text_column = 0.0f;  // width of the left-hand column
    Rect content;              // the texts and buttons
    Rect footer;               // the copyright notice
};

// The card for a central panel: W − 24 within 200 … 700 wide, H − 24 within 160 … 472
// high, centred; insets 48 (wide) or 20 (narrow), footer 16 or 64 high.
SplashLayout splash_layout(const Rect& panel);

// Draws the card for this frame; the action chosen, if any.
std::optional<SplashAction> show(lib_gui::Context& ctx, const Rect& panel,
                                 const recent_projects::RecentProjects& recent);

}  // namespace lib_ovx::splash
