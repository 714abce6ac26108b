#pragma once
// What the application asks of its native window, as one small interface: the main
// window implements it (lib_ovx/main_window.hpp), headless tests use a recording one.
// Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/bytes.hpp"

namespace lib_ovx::window {

// A file dropped on the window: with a path, or (from some sources) only its name and
// contents.
struct DroppedFile {
    std::optional<std::filesystem::path> path;
    std::string name;
    lib_utils::SharedBytes bytes;
};

class WindowCommands {
public:
    virtual ~WindowCommands() = default;
    virtual void set_title(std::string_view title) = 0;
    // Whether the window's close button was pressed since the last frame began.
    virtual bool close_requested() = 0;
    // Keeps the window open after a close request.
    virtual void cancel_close() = 0;
    // Ends the run once this frame is done.
    virtual void close() = 0;
    // Brings the window to the front (a later launch handed files over).
    virtual void raise() = 0;
    // The files dropped on the window in this frame.
    virtual std::vector<DroppedFile> dropped_files() = 0;
};

}  // namespace lib_ovx::window
