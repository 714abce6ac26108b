/*
 * Works out, from values handed in by the caller, which File menu entries can be used, what undo
 * and redo say and whether they can run, and how the Generate entry reads. The functions share no
 * state and only read the project, so they can be called in any order.
 */
#include "lib_ovx/menu_rules.hpp"

#include "lib_i18n/context.hpp"

namespace lib_ovx::app {

FileMenuEnables file_menu_enables(const MenuBarState& state) {
    // A value-initialised result has every flag false, so even quit is off while configuring.
    if (state.configuring) return FileMenuEnables{};
    FileMenuEnables enables;
    enables.new_project = true;
    enables.open_project = true;
    enables.recent_projects = true;
    enables.close_project = state.project_open;
    enables.export_reports = state.project_open;
    enables.preferences = true;
    enables.quit = true;
    return enables;
}

HistoryState history_state(const lib_project::project::Project* project, bool numeric_edit_pending,
                           const lib_i18n::UiContext& ui) {
    HistoryState state{ui.text("history-undo"), ui.text("history-redo"), false, false};
    // Has to come before the first use of `project`; the plain labels set above are then the
    // result.
    if (project == nullptr) return state;
    const auto& undo = project->undo_manager();
    state.undo_label = undo.undo_label_for(ui);
    state.redo_label = undo.redo_label_for(ui);
    state.undo_available = !undo.undo_stack().empty();
    state.redo_available = !undo.redo_stack().empty();
    // The flags are tested again inside so that only a history with an entry is asked about units:
    // with an empty undo stack, only redo is asked.
    if (numeric_edit_pending && (state.undo_available || state.redo_available)) {
        const auto model = project->model().read();
        if (state.undo_available && undo.undo_changes_measurement_units(*model)) state.undo_available = false;
        if (state.redo_available && undo.redo_changes_measurement_units(*model)) state.redo_available = false;
    }
    return state;
}

GenerateEntry generate_entry(bool sign_msgs_empty, bool auto_update) {
    return GenerateEntry{sign_msgs_empty ? lib_i18n::MessageId("messages-generate")
                                         : lib_i18n::MessageId("messages-regenerate"),
                         !auto_update};
}

}  // namespace lib_ovx::app
