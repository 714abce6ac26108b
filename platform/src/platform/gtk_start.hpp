#pragma once
// Starting GTK for the native panels and dialogs (used inside platform/ only).
//
// GTK may only be used from the thread that started it, which here is always the
// main thread (`lib_utils::mark_main_thread`). It is started lazily, on the first
// panel or dialog, so that a missing display never delays or stops start-up.

namespace platform::detail {

// True when GTK can be used on the calling thread: starts it once (on the main
// thread, without letting it change the process's C locale: number formatting and
// system error texts stay those of the "C" locale). False, with the reason logged,
// when there is no display or the caller is not the main thread.
bool gtk_available();

// Lets GTK finish pending work (taking a closed dialog off the screen); bounded, so
// that a busy event source can't keep the caller here.
void pump_gtk_events();

}  // namespace platform::detail
