// The dock's answers while its tree is drawn: titles, which tabs close, what a close
// asks for, the level last used, and the dictionary's pulses.

#include "lib_gui/dock/dock_view_ctl.hpp"

namespace lib_gui::dock {

// Goes through the pane's kinds one by one. A level pane takes its name from its viewport and
// falls back to a general text when no viewport exists for its level.
std::string DockViewCtl::pane_title(const Pane& pane) const {
    const lib_i18n::UiContext& ui = ui_context;
    if (const auto* network = pane.get_if<Pane::PathNetwork>()) {
        if (const auto viewport = level_viewport_for_level_key(network->level)) return viewport->tab_name(ui);
        return ui.text("pane-unknown-level");
    }
    if (pane.is<Pane::MessageSchedule>()) return ui.text("pane-message-schedule");
    if (pane.is<Pane::DestinationDictionary>()) return ui.text("pane-destinations");
    if (pane.is<Pane::DestinationPlannerView>()) return ui.text("pane-planner");
    if (pane.is<Pane::SignBoq>()) return ui.text("pane-boq");
    // Whatever was not matched above gets the sign-face title, so a new kind of pane needs its own
    // branch before this line.
    const std::string sign = sign_face_.signface_id(ui);
    return ui.text("pane-signface", lib_i18n::FluentArgs{{"sign", sign}});
}

std::string DockViewCtl::tile_title(const Tree& tree, TileId id) const {
    if (const Pane* pane = pane_of(tree.tiles, id)) return pane_title(*pane);
    if (container_of(tree.tiles, id) != nullptr) return ui_context.text("pane-group");
    return ui_context.text("pane-missing");
}

bool DockViewCtl::is_tab_closable(const Tree& tree, TileId id) {
    const Pane* pane = pane_of(tree.tiles, id);
    return pane != nullptr && pane->is<Pane::PathNetwork>();
}

// Only passes the wish on to the level's viewport. The tree is const here, so the tab stays until
// something else removes it.
void DockViewCtl::on_tab_close(const Tree& tree, TileId id) const {
    const Pane* pane = pane_of(tree.tiles, id);
    const auto* network = pane ? pane->get_if<Pane::PathNetwork>() : nullptr;
    if (network == nullptr) return;
    if (const auto viewport = level_viewport_for_level_key(network->level)) viewport->request_close();
}

// Other panes leave the value alone, so it keeps naming the last level while the user works in the
// dictionary or a report.
void DockViewCtl::note_level_used(const Tree& tree, TileId id) {
    const Pane* pane = pane_of(tree.tiles, id);
    if (const auto* network = pane ? pane->get_if<Pane::PathNetwork>() : nullptr) last_active_level = network->level;
}

bool DockViewCtl::deliver_dictionary_pulses(double now) {
    // Both queues are emptied before anything is delivered, so a pulse is sent once. With no
    // viewport open the pulses are dropped, yet the result is still true.
    auto points = std::exchange(dictionary_editor_.pending_target_point_pulses, {});
    auto signs = std::exchange(dictionary_editor_.pending_sign_pulses, {});
    if (points.empty() && signs.empty()) return false;
    // Viewports behind other tabs get the pulses too, and all share the same start time.
    for (const auto& [level, viewport] : level_viewports_) {
        for (const auto& point : points) viewport->destination_drop().pulse_point(point, now);
        for (const auto& sign : signs) viewport->destination_drop().pulse_sign(sign, now);
    }
    return true;
}

}  // namespace lib_gui::dock
