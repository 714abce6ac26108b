#pragma once
// The application's one native window and its frame loop: a GLFW window with an
// OpenGL 3.3 core context, drawn by Dear ImGui through the GUI context of lib-gui.
//
//     auto window = MainWindow::open(WindowOptions{});
//     if (!window) return std::unexpected(window.error());
//     window->run([&](lib_gui::Context& ctx) { draw_ui(ctx); });
//
// The loop draws only when asked: after window events (and a few frames more, so
// the GUI settles), or when a repaint is requested (`lib_gui::Repaint`, from any
// thread). In between it sleeps in the window system until the earliest requested
// moment or the next event, so an idle planner uses no CPU. The GUI works in points:
// the window's content scale is the number of pixels per point. Only one window
// exists at a time; it lives on the main thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::main_window {

struct WindowOptions {
    std::string title = "Orvanta Planner";
    std::string app_id = "co.qeldr.ovx";  // the X11 class and instance name
    int inner_width = 1800;
    int inner_height = 1100;
    int min_width = 600;
    int min_height = 400;
};

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The window's first inner size: the asked size, made to fit the screen's work area
// (the monitor without its panels) when the window system reports one, but never below
// the minimum size.
[[nodiscard]] WindowSize initial_window_size(const WindowOptions& options, std::optional<WindowSize> work_area);

using DrawUi = std::function<void(lib_gui::Context&)>;

class MainWindow {
public:
    // Starts the window system, opens the window and makes its GUI context (with the
    // OpenGL textures installed); fails when either fails.
    static lib_utils::Result<MainWindow> open(const WindowOptions& options);

    MainWindow(MainWindow&&) noexcept;
    MainWindow& operator=(MainWindow&&) noexcept;
    ~MainWindow();

    lib_gui::Context& gui();

    // Waits until a frame is due, then runs one with `draw_ui` inside the UI frame.
    void run_frame(const DrawUi& draw_ui);
    // Runs frames until the window is closed or `max_frames` have run; returns
    // the number of frames run.
    std::size_t run(const DrawUi& draw_ui, std::optional<std::size_t> max_frames = std::nullopt);

    void request_close();
    bool close_requested() const;
    // Keeps the window open after its close button was pressed.
    void cancel_close();
    void set_title(std::string_view title);
    // Shows the window and asks the window manager to bring it to the front.
    void raise();
    // The paths of the files dropped on the window since this frame began.
    const std::vector<std::filesystem::path>& dropped_paths() const;
    // Asks for another frame soon; may be called from any thread.
    void request_repaint();

    // The native window handle (an X11 `Window`), for tests and platform code.
    unsigned long native_handle() const;

    struct Impl;

private:
    explicit MainWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lib_ovx::main_window
