#pragma once
// The native open and save panels on Linux: GTK 3's GtkFileChooserNative (which uses
// the desktop portal where there is one), run modally on the calling (main) thread.
//
// Each panel has no title of its own, exactly one filter made of the filter's name
// and "*.ext" patterns matched without regard to case, and for saving the suggested
// file name, the start folder and the platform's overwrite confirmation. GTK is
// started on the first panel shown, never at installation, so start-up needs no
// display; without one, or when asked from another thread than the main thread,
// every panel reports a cancel (and the reason is logged).

#include <memory>
#include <string>
#include <string_view>

#include "lib_utils/file_dialog.hpp"

namespace platform {

std::shared_ptr<lib_utils::file_dialog::FileDialogs> make_gtk_file_dialogs();

// Installs the GTK panels as the process's file dialogs (at start-up, on the main
// thread). Cheap: GTK itself is not touched until a panel is shown.
void install_gtk_file_dialogs();

// The glob pattern that matches a file extension in any case: "png" -> "*.[pP][nN][gG]".
std::string case_insensitive_pattern(std::string_view extension);

}  // namespace platform
