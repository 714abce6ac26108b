// The dock's destination drag: its controller, made at the first drag, and the dock's
// level panes handed to it each frame.

#include <utility>

#include "lib_gui/dock/dock_view_ctl.hpp"

namespace lib_gui::dock {

// The pointers are borrowed from level_viewports_ and hold only while its entries stay. The
// callers here therefore build a new list for each call and do not keep it.
std::vector<plan::viewport::LevelViewport*> DockViewCtl::viewport_list() const {
    std::vector<plan::viewport::LevelViewport*> viewports;
    viewports.reserve(level_viewports_.size());
    for (const auto& [level, viewport] : level_viewports_) viewports.push_back(viewport.get());
    return viewports;
}

std::vector<plan::ShownLevelPane> DockViewCtl::shown_level_panes(const Tree& tree) const {
    std::vector<plan::ShownLevelPane> shown;
    // Goes through the visible tiles only, so a level whose tab is behind another is left out.
    for (const TileId id : shown_tiles(tree)) {
        const Pane* pane = pane_of(tree.tiles, id);
        const auto* network = pane ? pane->get_if<Pane::PathNetwork>() : nullptr;
        if (network == nullptr) continue;
        // The pointer flag comes from the set that show_in clears and draw_pane fills. Asked
        // before the panes are drawn, it still tells of the previous frame.
        plan::ShownLevelPane entry{network->level, level_viewport_for_level_key(network->level), std::nullopt,
                                   level_panes_under_pointer_.contains(id)};
        // A tile without a rectangle in the last layout keeps an empty one, which readers must
        // check.
        if (const auto rect = last_layout.rects.find(id); rect != last_layout.rects.end()) entry.rect = rect->second;
        shown.push_back(std::move(entry));
    }
    return shown;
}

plan::destination_drag::DestinationDragController& DockViewCtl::drag_controller() {
    // Its own messenger on the project's bus: the placement batch it begins is finished
    // through it, whichever level tabs are open by then.
    if (!destination_drag_) destination_drag_.emplace(handles_.model, handles_.dispatcher->add_send_only_sender());
    return *destination_drag_;
}

void DockViewCtl::start_destination_drag(std::vector<lib_model::DestinationId> destinations) {
    // The shown panes stay empty at the start of a drag; handle_destination_drag_session supplies
    // them.
    const std::vector<plan::viewport::LevelViewport*> viewports = viewport_list();
    drag_controller().start_destination_drag(destinations, plan::DockLevelViews{viewports, {}});
}

void DockViewCtl::cancel_destination_drag() {
    // Uses the member and not drag_controller(), so that cancelling does not create a controller,
    // and with it a sender on the bus, when no drag was ever started.
    if (!destination_drag_) return;
    const std::vector<plan::viewport::LevelViewport*> viewports = viewport_list();
    destination_drag_->cancel_destination_drag(plan::DockLevelViews{viewports, {}});
}

bool DockViewCtl::handle_destination_drag_shortcuts(Context& ctx) {
    // The dereference below relies on destination_drag_active() being false as long as there is no
    // controller.
    if (!destination_drag_active()) return false;
    const std::vector<plan::viewport::LevelViewport*> viewports = viewport_list();
    return destination_drag_->handle_destination_drag_shortcuts(ctx, plan::DockLevelViews{viewports, {}});
}

// The controller outlives a single drag, so after the first one this is passed on even when no
// drag is running.
void DockViewCtl::handle_destination_drag_session(const Tree& tree, Context& ctx) {
    if (!destination_drag_) return;
    const std::vector<plan::viewport::LevelViewport*> viewports = viewport_list();
    const std::vector<plan::ShownLevelPane> shown = shown_level_panes(tree);
    destination_drag_->handle_destination_drag_session(ctx, plan::DockLevelViews{viewports, shown});
}

const std::optional<plan::destination_drag::DestinationDragSession>& DockViewCtl::destination_drag() const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::optional<plan::destination_drag::DestinationDragSession> kNoDockDestinationDrag;
    return destination_drag_ ? destination_drag_->destination_drag() : kNoDockDestinationDrag;
}

}  // namespace lib_gui::dock
