#pragma once
// The project's dock: the tile tree and its controller kept side by side, for the
// project window (lib_ovx/project_window.hpp), which serves the project's views seam
// with it (level tabs opened and closed, the stored layout in and out).
//
// Made on the main thread: a stored layout that reads as a tree is restored (repaired,
// never refused); one that does not read gives the default layout with the first
// level's tab and the warning "The view tree was rebuilt.\nTo clear this warning, save
// the project."; no stored layout gives the default layout with the first level's tab
// and no warning.
//
// The Edit commands act on the level plan `edit_target` gives (lib_gui/dock/level_edits.hpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_gui/plan/context_menu/level_plan_export.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_project/project/views.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::dock_views {

class DockViews {
public:
    explicit DockViews(const lib_project::project::ViewsArgs& args);

    void open_level_tab(const lib_project::project::LevelViewportArgs& args);
    std::optional<std::uint64_t> close_level_tab(const lib_model::LevelKey& level);
    bool has_level_tab(const lib_model::LevelKey& level) const;
    lib_utils::Result<std::optional<std::string>> layout_text() const;

    // The level plans shown in the last layout, in the dock's order.
    std::vector<lib_gui::plan::ShownLevelPane> shown_level_panes() const;
    // The level plan the Edit commands act on: the level holding the keyboard scope when
    // its plan is shown, else the first level plan shown; none without one.
    std::optional<lib_gui::plan::ShownLevelPane> edit_target(lib_gui::Context& ctx) const;
    // The dock's internal clipboard holds a path point, path segment or sign.
    bool clipboard_has_objects() const;
    // The level of the first level plan shown (the active level tab).
    std::optional<lib_model::LevelKey> active_level() const;

    // The context the next close ends a viewport's mode with (the frame's); the project
    // window sets it before the project's messages are handled.
    void set_frame_context(lib_gui::Context* ctx) { frame_ctx_ = ctx; }
    // One frame of the dock in the current window's remaining room: the destination
    // drag's Escape first, then the dock; what a level plan's menu asked for in it.
    lib_gui::dock::DockFrame show(lib_gui::Context& ctx);
    // The destination drag session's step, after the floating windows and dialogs.
    void handle_destination_drag_session(lib_gui::Context& ctx);

    lib_gui::dock::DockViewCtl& dock() { return *dock_; }
    lib_gui::dock::Tree& tree() { return tree_; }
    const lib_gui::dock::Tree& tree() const { return tree_; }

private:
    std::unique_ptr<lib_gui::dock::DockViewCtl> dock_;
    lib_gui::dock::Tree tree_;
    lib_gui::Context* frame_ctx_ = nullptr;
};

}  // namespace lib_ovx::dock_views
