#pragma once
// The process's system clipboard: texts through a text clipboard (GLFW's, see
// glfw_clipboard.hpp) and images through GTK's clipboard.
//
// An image is offered to other programs in every image format GTK can write (PNG
// first); the colours handed in are premultiplied by alpha and are offered straight.
// GTK starts lazily on the first image, on the main thread only (gtk_start.hpp); with
// no display `set_image` fails and `image` gives nothing. GTK serves other programs'
// requests only while it runs its events: the frame loop calls `pump` every frame, and
// while the clipboard holds our image `pump` answers true so that the loop wakes now
// and then even without input. Another program taking the clipboard (or a text
// copied here) ends that. Main thread only.

#include <memory>

#include "lib_utils/clipboard.hpp"

namespace platform {

std::shared_ptr<lib_utils::clipboard::Clipboard> make_system_clipboard(
    std::shared_ptr<lib_utils::clipboard::Clipboard> text_clipboard);

// Installs the system clipboard over GLFW's text clipboard (at start-up; neither GLFW
// nor GTK is touched until it is used).
void install_system_clipboard();

}  // namespace platform
