#pragma once
// The application's one native window and its frame loop: a GLFW window with an
// OpenGL 3.3 core context, drawn by Dear ImGui.
//
//     auto window = MainWindow::open(WindowOptions{});
//     if (!window) return std::unexpected(window.error());
//     window->run([&] { draw_ui(); });
//
// Each frame polls (or, when idle, waits briefly for) window events, starts a UI
// frame, calls the frame function, renders and presents. Closing the window ends
// `run`. Only one window exists at a time; it lives on the main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib_utils/error.hpp"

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

class MainWindow {
public:
    // Starts the window system and opens the window; fails when either fails.
    static lib_utils::Result<MainWindow> open(const WindowOptions& options);

    MainWindow(MainWindow&&) noexcept;
    MainWindow& operator=(MainWindow&&) noexcept;
    ~MainWindow();

    // Runs one frame with `draw_ui` between the start and the end of the UI frame.
    void run_frame(const std::function<void()>& draw_ui);
    // Runs frames until the window is closed or `max_frames` have run; returns
    // the number of frames run.
    std::size_t run(const std::function<void()>& draw_ui,
                    std::optional<std::size_t> max_frames = std::nullopt);

    void request_close();
    bool close_requested() const;
    // Asks for another frame soon; may be called from any thread.
    void request_repaint();

    WindowSize inner_size() const;
    WindowSize minimum_size() const;
    // Whether the UI font is Inter (not the toolkit's fallback).
    bool has_inter_font() const;
    // The native window handle (an X11 `Window`), for tests and platform code.
    unsigned long native_handle() const;

    struct Impl;

private:
    explicit MainWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lib_ovx::main_window
