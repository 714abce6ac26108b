#pragma once
// The keyboard scope router: which view the user last worked in, so that exactly one
// view reacts to the keys several views share (the arrow keys, Escape, Delete, copy,
// cut and paste).
//
// A view makes its scope active when the user presses or clicks in it, drags from
// it, or gives it the keyboard; it handles the shared keys only while the active
// scope equals its own. The active scope lives in the GUI memory under
// "active_keyboard_scope": none at start-up, replaced by every activation, never
// cleared by the router (a scope may outlive its view; its readers then find no
// matching view). Main thread only. Views layer: the scopes name the planner's views
// and the document's levels.

#include <optional>
#include <variant>

#include "lib_utils/variant_holder.hpp"

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui {
class Context;
struct Response;
}  // namespace lib_gui

namespace lib_gui::views {

struct KeyboardScope {
    // The plan canvas of a level.
    struct Level {
        lib_model::LevelKey level;
        bool operator==(const Level&) const = default;
    };
    // The sign inspector windows over a level's canvas.
    struct LevelInspector {
        lib_model::LevelKey level;
        bool operator==(const LevelInspector&) const = default;
    };
    struct MessageSchedulePane {
        bool operator==(const MessageSchedulePane&) const = default;
    };
    struct DestinationDictionaryPane {
        bool operator==(const DestinationDictionaryPane&) const = default;
    };
    struct DestinationDictionaryWindow {
        bool operator==(const DestinationDictionaryWindow&) const = default;
    };
    // Any other floating editor window (settings, sign types, levels, new project).
    struct FloatingWindow {
        bool operator==(const FloatingWindow&) const = default;
    };

    using Kind = std::variant<Level, LevelInspector, MessageSchedulePane, DestinationDictionaryPane,
                              DestinationDictionaryWindow, FloatingWindow>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const KeyboardScope&) const = default;
};

void set_active_scope(Context& ctx, KeyboardScope scope);
std::optional<KeyboardScope> active_scope(Context& ctx);
// The level of an active `Level` scope; nothing for every other scope (a level's
// inspector included).
std::optional<lib_model::LevelKey> active_level_scope(Context& ctx);

// Whether a widget's response takes the keyboard for its view: clicked with the
// primary button, a drag started on it with the primary button down, or it has the
// keyboard focus.
bool response_activates(const Response& response, bool primary_down);
// Whether a primary press or click of this frame at `pointer` (edges included)
// falls in `rect`.
bool primary_press_in_rect(bool primary_pressed, bool primary_clicked, std::optional<lib_geometry::Pos2> pointer,
                           const lib_geometry::Rect& rect);

// Makes `scope` active when `response_activates`.
void activate_scope_from_response(Context& ctx, const Response& response, KeyboardScope scope);
// Makes `scope` active when the primary button was pressed or clicked in this frame
// with the pointer inside `rect`.
void activate_scope_on_primary_press_in_rect(Context& ctx, const lib_geometry::Rect& rect, KeyboardScope scope);

}  // namespace lib_gui::views
