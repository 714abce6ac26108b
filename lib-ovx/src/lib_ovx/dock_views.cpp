#include "lib_ovx/dock_views.hpp"

#include <tuple>
#include <utility>

#include "lib_gui/dock/tree_json.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/model/model.hpp"

namespace lib_ovx::dock_views {

DockViews::DockViews(const lib_project::project::ViewsArgs& args, lib_gui::dock::DockSeams seams, DockEditSeams edits)
    : edits_(std::move(edits)) {
    const lib_gui::dock::DockHandles handles{args.model, args.settings, &args.dispatcher};
    std::optional<lib_gui::dock::Tree> stored;
    bool rebuilt = false;
    if (args.ui_state) {
        auto parsed = lib_gui::dock::tree_from_json_text(*args.ui_state);
        if (parsed) stored = std::move(*parsed);
        else rebuilt = true;
    }
    if (stored) {
        std::tie(dock_, tree_) =
            lib_gui::dock::DockViewCtl::try_from_deserialized_tree(std::move(*stored), handles, std::move(seams));
        return;
    }
    std::tie(dock_, tree_) = lib_gui::dock::DockViewCtl::create(handles, std::move(seams));
    if (rebuilt) lib_project::project::warn_view_tree_rebuilt();
    lib_project::project::open_first_level_tab(*this, args);
}

void DockViews::open_level_tab(const lib_project::project::LevelViewportArgs& args) {
    dock_->open_level_tab(tree_, lib_gui::plan::viewport::LevelViewport::create(args.level, args.model,
                                                                                args.settings, *args.dispatcher));
}

std::optional<std::uint64_t> DockViews::close_level_tab(const lib_model::LevelKey& level) {
    return dock_->close_level_tab(tree_, level, frame_ctx_);
}

bool DockViews::has_level_tab(const lib_model::LevelKey& level) const {
    return dock_->level_viewport_for_level_key(level).has_value();
}

lib_utils::Result<std::optional<std::string>> DockViews::layout_text() const {
    auto text = lib_gui::dock::tree_to_json_text(tree_);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

bool DockViews::active_level_laid_out() const {
    const auto tile = lib_gui::dock::DockViewCtl::active_level_tile(tree_);
    return tile && dock_->last_layout.rects.contains(tile->first);
}

bool DockViews::active_level_has_selection() const {
    const auto viewport = dock_->active_level_viewport(tree_);
    return viewport && !viewport->read()->selection().empty();
}

bool DockViews::clipboard_has_objects() const { return dock_->clipboard_has_ovx(); }

void DockViews::paste_into_active_level() {
    const auto viewport = dock_->active_level_viewport(tree_);
    if (viewport && edits_.paste) edits_.paste(*dock_, *viewport);
}

void DockViews::cut_active_selection(lib_gui::Context& ctx) {
    const auto viewport = dock_->active_level_viewport(tree_);
    if (viewport && edits_.cut) edits_.cut(*dock_, *viewport, ctx);
}

void DockViews::copy_active_selection(lib_gui::Context& ctx) {
    const auto viewport = dock_->active_level_viewport(tree_);
    if (viewport && edits_.copy) edits_.copy(*dock_, *viewport, ctx);
}

void DockViews::copy_active_selection_as_image(lib_gui::Context& ctx) {
    const auto viewport = dock_->active_level_viewport(tree_);
    if (viewport && edits_.copy_as_image) edits_.copy_as_image(*dock_, *viewport, ctx);
}

void DockViews::delete_keyboard_level_selection(lib_gui::Context& ctx) {
    const auto level = lib_gui::views::active_level_scope(ctx);
    if (!level) return;
    if (const auto viewport = dock_->level_viewport_for_level_key(*level)) viewport->write()->delete_selected_objects(ctx);
}

std::optional<lib_model::LevelKey> DockViews::active_level() const {
    const auto tile = lib_gui::dock::DockViewCtl::active_level_tile(tree_);
    return tile ? std::optional(tile->second) : std::nullopt;
}

std::optional<lib_gui::plan::context_menu::LevelPlanExportRequest> DockViews::take_level_plan_export_request() {
    for (const auto& [level, viewport] : dock_->level_viewports()) {
        if (auto request = std::exchange(viewport.write()->report_dialog, std::nullopt)) return request;
    }
    return std::nullopt;
}

void DockViews::show(lib_gui::Context& ctx) {
    frame_ctx_ = &ctx;
    (void)dock_->handle_destination_drag_shortcuts(ctx);
    dock_->show(tree_, ctx);
    dock_->handle_clipboard_shortcuts(tree_, ctx);
}

void DockViews::handle_destination_drag_session(lib_gui::Context& ctx) { dock_->handle_destination_drag_session(tree_, ctx); }

lib_project::project::ViewsFactory dock_views_factory(lib_gui::dock::DockSeams seams, DockEditSeams edits) {
    return [seams = std::move(seams), edits = std::move(edits)](const lib_project::project::ViewsArgs& args) {
        return std::make_unique<DockViews>(args, seams, edits);
    };
}

}  // namespace lib_ovx::dock_views
