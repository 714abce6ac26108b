#pragma once
// Whether the calling thread is reading the system clipboard's text right now.
//
// A window system reports a clipboard that holds no text as an error of the read: GLFW
// raises "format unavailable" when the clipboard has no owner (the program that copied
// quit) or holds no text (only a picture). The reader already takes that for "no text";
// the window system's error callback, which runs inside the read on the reading thread,
// asks `reading_system_clipboard()` so that it can tell this outcome from a fault of
// the window system. Whoever reads the system clipboard holds a `ClipboardReading` for
// the length of the read.
//
//     {
//         const lib_utils::clipboard::ClipboardReading reading;
//         const char* text = glfwGetClipboardString(nullptr);
//     }

namespace lib_utils::clipboard {

// Marks the calling thread as reading the system clipboard while it lives (marks nest).
class ClipboardReading {
public:
    ClipboardReading();
    ~ClipboardReading();
    ClipboardReading(const ClipboardReading&) = delete;
    ClipboardReading& operator=(const ClipboardReading&) = delete;
};

// Whether a `ClipboardReading` of the calling thread is alive.
[[nodiscard]] bool reading_system_clipboard();

}  // namespace lib_utils::clipboard
