/*
 * Turns key presses into at most one history step per call, trying undo first.
 */
#include "lib_ovx/history_shortcut.hpp"

#include "lib_gui/toolkit/keys.hpp"

namespace lib_ovx::history_shortcut {

HistoryAction take_history_shortcut(lib_gui::Context& ctx, bool undo_available, bool redo_available) {
    using lib_gui::Key;
    using lib_gui::Modifiers;
    // Availability is tested first because consume_key would otherwise use up the press for
    // nothing.
    if (undo_available && lib_gui::consume_key(ctx, Modifiers::command(), Key::Z)) return HistoryAction::Undo;
    if (redo_available && lib_gui::consume_key(ctx, Modifiers::command_shift(), Key::Z)) return HistoryAction::Redo;
    return HistoryAction::None;
}

}  // namespace lib_ovx::history_shortcut
