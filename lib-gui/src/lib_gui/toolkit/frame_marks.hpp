#pragma once
// Marks that hold for one frame only, for keys that two parts of the window could both
// answer:
// - Escape: a widget or the plan that used this frame's Escape press says so
//   (`suppress_floating_window_escape`), so no floating window closes on it as well.
// - Delete: a window under the pointer or holding the keyboard says so
//   (`suppress_level_viewport_delete`), so the level viewport does not delete its
//   selection with it.
//
// Each mark is the number of the frame that wrote it, kept in the GUI memory under
// "floating_window_escape_suppressed_frame" and "level_viewport_delete_suppressed_frame";
// a mark holds only in the frame that wrote it. Main thread only.

namespace lib_gui {

class Context;

void suppress_floating_window_escape(Context& ctx);
bool is_floating_window_escape_suppressed(Context& ctx);
void suppress_level_viewport_delete(Context& ctx);
bool is_level_viewport_delete_suppressed(Context& ctx);

}  // namespace lib_gui
