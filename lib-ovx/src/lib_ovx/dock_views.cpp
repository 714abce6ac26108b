/*
 * Keeps a project's tile tree and the controller that works on it together, and passes the
 * project's tab, layout and frame requests on to them. The constructor fills both as a pair, from
 * the stored layout or as the default one; later calls hand the tree to the controller. Each frame
 * leaves its context behind for a later tab close to use.
 */
#include "lib_ovx/dock_views.hpp"

#include <tuple>
#include <utility>

#include "lib_gui/dock/level_edits.hpp"
#include "lib_gui/dock/tree_json.hpp"
#include "lib_gui/views/keyboard_router.hpp"

namespace lib_ovx::dock_views {

DockViews::DockViews(const lib_project::project::ViewsArgs& args) {
    const lib_gui::dock::DockHandles handles{args.model, args.settings, &args.dispatcher};
    std::optional<lib_gui::dock::Tree> stored;
    bool rebuilt = false;
    if (args.ui_state) {
        auto parsed = lib_gui::dock::tree_from_json_text(*args.ui_state);
        // Only text that is present but does not parse sets `rebuilt`; absent text leaves it
        // false.
        if (parsed) stored = std::move(*parsed);
        else rebuilt = true;
    }
    if (stored) {
        std::tie(dock_, tree_) = lib_gui::dock::DockViewCtl::try_from_deserialized_tree(std::move(*stored), handles);
        // Returns before the first level's tab is opened, so a restored layout keeps just the tabs
        // it came with.
        return;
    }
    std::tie(dock_, tree_) = lib_gui::dock::DockViewCtl::create(handles);
    if (rebuilt) lib_project::project::warn_view_tree_rebuilt();
    // Must follow the assignment of `dock_` and `tree_`, which `open_level_tab` uses.
    if (auto first = lib_project::project::first_level_tab(args)) open_level_tab(*first);
}

// `args.dispatcher` must not be null: it is dereferenced here.
void DockViews::open_level_tab(const lib_project::project::LevelViewportArgs& args) {
    dock_->open_level_tab(tree_, lib_gui::plan::viewport::LevelViewport::create(args.level, args.model,
                                                                                args.settings, *args.dispatcher));
}

// `frame_ctx_` is null until `set_frame_context` or `show` has run, and must otherwise still point
// to a live context.
std::optional<std::uint64_t> DockViews::close_level_tab(const lib_model::LevelKey& level) {
    return dock_->close_level_tab(tree_, level, frame_ctx_);
}

bool DockViews::has_level_tab(const lib_model::LevelKey& level) const {
    return dock_->level_viewport_for_level_key(level) != nullptr;
}

lib_utils::Result<std::optional<std::string>> DockViews::layout_text() const {
    auto text = lib_gui::dock::tree_to_json_text(tree_);
    if (!text) return std::unexpected(text.error());
    // On success the optional is always filled; a failure travels as the error instead.
    return std::optional<std::string>(std::move(*text));
}

std::vector<lib_gui::plan::ShownLevelPane> DockViews::shown_level_panes() const {
    return dock_->shown_level_panes(tree_);
}

std::optional<lib_gui::plan::ShownLevelPane> DockViews::edit_target(lib_gui::Context& ctx) const {
    const std::vector<lib_gui::plan::ShownLevelPane> shown = shown_level_panes();
    const lib_gui::plan::ShownLevelPane* target =
        lib_gui::dock::edit_target(lib_gui::plan::DockLevelViews{{}, shown}, lib_gui::views::active_level_scope(ctx));
    // The pane is copied out because the pointer refers to data that ends with this call.
    return target ? std::optional(*target) : std::nullopt;
}

bool DockViews::clipboard_has_objects() const { return dock_->clipboard_has_ovx(); }

std::optional<lib_model::LevelKey> DockViews::active_level() const {
    const auto tile = lib_gui::dock::DockViewCtl::active_level_tile(tree_);
    return tile ? std::optional(tile->second) : std::nullopt;
}

lib_gui::dock::DockFrame DockViews::show(lib_gui::Context& ctx) {
    // Stored before the dock runs, so a close made during this frame already gets this context.
    frame_ctx_ = &ctx;
    (void)dock_->handle_destination_drag_shortcuts(ctx);
    return dock_->show(tree_, ctx);
}

void DockViews::handle_destination_drag_session(lib_gui::Context& ctx) { dock_->handle_destination_drag_session(tree_, ctx); }

}  // namespace lib_ovx::dock_views
