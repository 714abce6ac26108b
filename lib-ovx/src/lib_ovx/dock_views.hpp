#pragma once
// The project's views as the dock: the tile tree and its controller kept side by
// side, serving the project's views seam (level tabs opened and closed, the stored
// layout in and out) and the Edit menu's operations on the shown level.
//
// Made by the views factory on the main thread: a stored layout that reads as a tree is
// restored (repaired, never refused); one that does not read gives the default layout
// with the first level's tab and the warning "The view tree was rebuilt.\nTo clear
// this warning, save the project."; no stored layout gives the default layout with the
// first level's tab and no warning.
//
// Copy, cut, paste and copy as image act through `DockEditSeams` (the shell wires the
// plan clipboard's operations); without them those entries do nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_project/project/views.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::dock_views {

using lib_gui::dock::ViewportHandle;

// The plan clipboard's operations on one viewport.
struct DockEditSeams {
    std::function<void(lib_gui::dock::DockViewCtl&, const ViewportHandle&)> paste;
    std::function<void(lib_gui::dock::DockViewCtl&, const ViewportHandle&, lib_gui::Context&)> cut;
    std::function<void(lib_gui::dock::DockViewCtl&, const ViewportHandle&, lib_gui::Context&)> copy;
    std::function<void(lib_gui::dock::DockViewCtl&, const ViewportHandle&, lib_gui::Context&)> copy_as_image;
};

class DockViews final : public lib_project::project::ProjectViews, public project_window::LevelEdits {
public:
    DockViews(const lib_project::project::ViewsArgs& args, lib_gui::dock::DockSeams seams = {},
              DockEditSeams edits = {});

    void open_level_tab(const lib_project::project::LevelViewportArgs& args) override;
    std::optional<std::uint64_t> close_level_tab(const lib_model::LevelKey& level) override;
    bool has_level_tab(const lib_model::LevelKey& level) const override;
    lib_utils::Result<std::optional<std::string>> layout_text() const override;

    bool active_level_laid_out() const override;
    bool active_level_has_selection() const override;
    bool clipboard_has_objects() const override;
    void paste_into_active_level() override;
    void cut_active_selection(lib_gui::Context& ctx) override;
    void copy_active_selection(lib_gui::Context& ctx) override;
    void copy_active_selection_as_image(lib_gui::Context& ctx) override;
    void delete_keyboard_level_selection(lib_gui::Context& ctx) override;
    std::optional<lib_model::LevelKey> active_level() const override;
    std::optional<lib_gui::plan::context_menu::LevelPlanExportRequest> take_level_plan_export_request() override;

    // The context the next close ends a viewport's mode with (the frame's); the project
    // window sets it before the project's messages are handled.
    void set_frame_context(lib_gui::Context* ctx) { frame_ctx_ = ctx; }
    // One frame of the dock in the current window's remaining room: the destination
    // drag's Escape first, then the dock, then its clipboard shortcuts.
    void show(lib_gui::Context& ctx);
    // The destination drag session's step, after the floating windows and dialogs.
    void handle_destination_drag_session(lib_gui::Context& ctx);

    lib_gui::dock::DockViewCtl& dock() { return *dock_; }
    lib_gui::dock::Tree& tree() { return tree_; }
    const lib_gui::dock::Tree& tree() const { return tree_; }

private:

    std::unique_ptr<lib_gui::dock::DockViewCtl> dock_;
    lib_gui::dock::Tree tree_;
    DockEditSeams edits_;
    lib_gui::Context* frame_ctx_ = nullptr;
};

// Makes the dock for each project (its level tabs, its stored layout).
lib_project::project::ViewsFactory dock_views_factory(lib_gui::dock::DockSeams seams = {}, DockEditSeams edits = {});

}  // namespace lib_ovx::dock_views
