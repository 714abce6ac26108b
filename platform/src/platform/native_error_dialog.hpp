#pragma once
// The native error dialog on Linux: a GTK message dialog of the error type with
// one OK button and no parent, run modally.

#include <string_view>

namespace platform {

// Makes `lib_utils::show_native_error` show the GTK dialog.
void install_native_error_dialog();

// Shows the dialog and returns once it is dismissed; without a display, or when
// called from another thread than the main thread, the text goes to standard error
// instead.
void show_gtk_error_dialog(std::string_view title, std::string_view text);

}  // namespace platform
