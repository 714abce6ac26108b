#pragma once
// What the dock tells the plan's cross-pane operations (the clipboard shortcuts, the
// destination drag session) about its level panes each frame, as plain values: every
// level viewport it holds, and the level panes of the tiles it shows.

#include <optional>
#include <span>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui::plan::viewport {
class LevelViewport;
}

namespace lib_gui::plan {

// A level's plan pane among the tiles the dock shows (its tab is the visible tab of
// its container).
struct ShownLevelPane {
    lib_model::LevelKey level;
    // The level's viewport, held by the dock; null when the dock has none for the level.
    viewport::LevelViewport* viewport = nullptr;
    // The pane's rectangle on screen from the last layout; none before its first.
    std::optional<lib_geometry::Rect> rect;
    // The toolkit sees the pane's area under the pointer (no window lies above it).
    bool area_hovered = true;
};

struct DockLevelViews {
    // Every level viewport of the dock, in its order (the dock holds them).
    std::span<viewport::LevelViewport* const> viewports;
    // The level panes of the shown tiles, in the order of the dock's walk (empty when
    // the tree has no root or its root is hidden).
    std::span<const ShownLevelPane> shown;

    // The shown pane of `level`, if any.
    const ShownLevelPane* shown_pane(const lib_model::LevelKey& level) const {
        for (const auto& pane : shown) {
            if (pane.level == level) return &pane;
        }
        return nullptr;
    }
};

}  // namespace lib_gui::plan
