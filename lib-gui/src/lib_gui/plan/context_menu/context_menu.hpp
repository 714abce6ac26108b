#pragma once
// The context menus of the plan: a small floating panel in the foreground, its top-
// left corner at the secondary click, for the thing that was under the pointer (a
// path point, a path segment, a sign, the selection, or the level itself). A menu is
// the viewport's `ContextMenu` mode (lib_gui/plan/ui_mode.hpp) and nothing else:
// the viewport's frame calls `show` while that mode is stored.
//
// Every menu shares one frame (`cm_area`): an inner margin of 8, a title row with a
// "×" button at its right, a separator, 4 points of space, then the body at the
// kind's width. The menus change the project only by commands on the viewport's
// messenger, at most one per frame, sent after the panel is drawn (the binding
// actions of the path point menu send theirs at once); they read the model under its
// read lock only while copying what they show. An item that is gone (deleted, undone)
// draws nothing; the menu stays open until Escape, a press on the plan or "×".
//
// The numbers typed into a menu belong to the numeric scope "context-numeric" of the
// viewport: leaving the mode by any road drops them unless the field committed them.
//
// The path point menu times itself on a monotonic clock: a frame longer than 50 ms is
// logged at trace level ("pathpoint context menu render slow: …").

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/context_menu/context_menu_kind.hpp"
#include "lib_gui/plan/context_menu/level_plan_export.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::viewport {
class LevelViewport;
}

namespace lib_gui::plan::context_menu {

using viewport::LevelViewport;

// The shared frame's constants of one kind of menu.
struct MenuFrameLayout {
    // "pp_ctx_menu_area_{viewport id}", "ps_ctx_menu_{id}", "sf_ctx_menu_{id}",
    // "group_ctx_menu_area_{id}", "level_ctx_menu_{id}": each plan's menus are panels
    // of their own.
    std::string panel_id_text;
    lib_i18n::MessageId title;
    float width = 200.0f;
    // The panel's top-left corner: the secondary click.
    lib_geometry::Pos2 pos;
    bool operator==(const MenuFrameLayout&) const = default;
};
[[nodiscard]] MenuFrameLayout menu_frame_layout(const ContextMenuKind& kind, const lib_utils::Uuid& viewport_id);

// Only a frame longer than this is reported.
inline constexpr std::chrono::milliseconds kSlowPathPointMenu{50};
[[nodiscard]] bool is_slow_pathpoint_menu(std::chrono::steady_clock::duration elapsed);

// Whether the level menu's drawing actions (re-calibrate, remove) are offered: the
// level has a drawing and the drawing is calibrated.
[[nodiscard]] bool level_drawing_actions_enabled(const lib_model::level::levels::Level* level);

// Draws the open menu of `kind` inside the viewport's numeric scope; the location plan
// export the level menu asked for in this frame, if any (the caller hands it on).
[[nodiscard]] std::optional<LevelPlanExportRequest> show(Context& ctx, const ContextMenuKind& kind,
                                                         LevelViewport& viewport);

// The shared frame around `body`; `close_request` is set by the "×" button.
void cm_area(Context& ctx, const MenuFrameLayout& menu_look, const std::string& title, bool& close_request,
             const std::function<void()>& body);

// Sends the comment being typed into the menu of the point at `index`, if any (the
// menu is leaving the mode before its field saw the keyboard go).
void flush_pathpoint_comment_edit(Context& ctx, LevelViewport& viewport, lib_model::graph::NodeIndex index);

void show_pp_cm(Context& ctx, LevelViewport& viewport, lib_model::graph::NodeIndex index, lib_geometry::Pos2 pos);
void show_ps_cm(Context& ctx, LevelViewport& viewport, lib_model::graph::EdgeIndex index, lib_geometry::Pos2 pos);
void show_sign_cm(Context& ctx, LevelViewport& viewport, const lib_model::SignKey& key, lib_geometry::Pos2 pos);
void show_group_cm(Context& ctx, LevelViewport& viewport, lib_geometry::Pos2 pos);
// The level menu; its plan export buttons close the menu and return the request.
[[nodiscard]] std::optional<LevelPlanExportRequest> show_level_cm(Context& ctx, LevelViewport& viewport,
                                                                  lib_geometry::Pos2 screen_pos,
                                                                  lib_geometry::Pos2 model_pos);

}  // namespace lib_gui::plan::context_menu
