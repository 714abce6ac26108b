#pragma once
// The system clipboard for text through GLFW (X11 selections or Wayland), installed
// as the process's clipboard (lib_utils/clipboard.hpp).
//
// GLFW serves the clipboard once it is initialised (the main window does that);
// before, or whenever GLFW reports an error, `set_text` fails with GLFW's
// description and `text` gives nothing. A clipboard with no text (its owner quit, or
// it holds only a picture) is read as nothing, inside a `ClipboardReading` mark, so
// that the error GLFW raises for it is not logged as a fault
// (lib_utils/clipboard_reading.hpp). It holds no images (`set_image` fails; the
// system clipboard of system_clipboard.hpp adds them). Main thread only, as GLFW
// requires.

#include <memory>

#include "lib_utils/clipboard.hpp"

namespace platform {

std::shared_ptr<lib_utils::clipboard::Clipboard> make_glfw_clipboard();

// Installs the GLFW clipboard (at start-up; GLFW is not touched until it is used).
void install_glfw_clipboard();

}  // namespace platform
