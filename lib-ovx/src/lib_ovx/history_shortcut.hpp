#pragma once
// The undo and redo shortcuts: Ctrl+Z undoes, Ctrl+Shift+Z redoes, one step per press
// however long the keys are held (a held key's repeats take no further steps). The key
// press is taken (marked used) only when its step is available.

#include <cstdint>

namespace lib_gui {
class Context;
}

namespace lib_ovx::history_shortcut {

enum class HistoryAction : std::uint8_t { None, Undo, Redo };

HistoryAction take_history_shortcut(lib_gui::Context& ctx, bool undo_available, bool redo_available);

}  // namespace lib_ovx::history_shortcut
