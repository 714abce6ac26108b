// Opens the real window; needs a display (the test run provides a virtual one).
#include "lib_ovx/main_window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <link.h>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/clipboard_lock.hpp"
#include "lib_utils/testing/wait.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

// Last: Xlib defines macros (Status, None, Bool) that clash with our names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace main_window_test {

using lib_ovx::main_window::MainWindow;
using lib_ovx::main_window::WindowOptions;
using lib_ovx::main_window::WindowSize;

namespace {

struct ClassHint {
    std::string name;
    std::string class_name;
};

// A connection to the X server for one look (none without a display).
struct X11Connection {
    Display* display = XOpenDisplay(nullptr);
    X11Connection() = default;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

// The X screen's size (the work area of a screen without panels, as under Xvfb).
lib_ovx::main_window::WindowSize x11_screen_size() {
    const X11Connection x;
    if (x.display == nullptr) return {};
    const int screen = DefaultScreen(x.display);
    return lib_ovx::main_window::WindowSize{DisplayWidth(x.display, screen), DisplayHeight(x.display, screen)};
}

ClassHint x11_class_of(unsigned long handle) {
    ClassHint result;
    const X11Connection x;
    XClassHint hint{};
    if (x.display != nullptr && XGetClassHint(x.display, handle, &hint)) {
        result.name = hint.res_name ? hint.res_name : "";
        result.class_name = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

// The window's inner size and the least size it asks the window manager for, as the X
// server holds them.
struct X11Sizes {
    WindowSize inner;
    WindowSize minimum;
};

X11Sizes x11_sizes_of(unsigned long handle) {
    X11Sizes result;
    const X11Connection x;
    if (x.display == nullptr) return result;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x.display, handle, &attributes)) {
        result.inner = WindowSize{attributes.width, attributes.height};
    }
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x.display, handle, &hints, &supplied) && (hints.flags & PMinSize) != 0) {
        result.minimum = WindowSize{hints.min_width, hints.min_height};
    }
    return result;
}

// In the sanitizer build: the GL driver that the context loaded (a ".../dri/..._dri.so")
// is unloaded again when the window closes, and the memory it still keeps then looks
// leaked to the leak check at exit, which no longer sees the driver's own pointers to
// it. Marking the loaded drivers never to be unloaded keeps that memory the driver's.
void keep_gl_drivers_loaded() {
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string_view::npos) {
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            }
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) {
        // Already loaded: this only adds the mark and a reference.
        (void)dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
#endif
}

}  // namespace

// The first size fits the screen's work area, but never goes below the minimum.
TEST(MainWindow, FirstSizeFitsTheScreen) {
    using lib_ovx::main_window::WindowSize;
    const lib_ovx::main_window::WindowOptions options;  // 1800 x 1100, at least 600 x 400
    const struct {
        std::optional<WindowSize> work_area;
        WindowSize size;
    } cases[] = {
        {std::nullopt, {1800, 1100}},       // no screen reported
        {WindowSize{2560, 1440}, {1800, 1100}},
        {WindowSize{1366, 740}, {1366, 740}},  // a laptop screen without its panel
        {WindowSize{1920, 1000}, {1800, 1000}},
        {WindowSize{500, 300}, {600, 400}},  // smaller than the minimum
        {WindowSize{0, 0}, {1800, 1100}},    // nothing usable reported
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib_ovx::main_window::initial_window_size(options, c.work_area), c.size);
    }
}

TEST(MainWindow, OpensRunsFramesAndCloses) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    auto window = MainWindow::open(WindowOptions{});
    ASSERT_TRUE(window.has_value()) << window.error().message;
    keep_gl_drivers_loaded();

    // 1800 x 1100 on a screen that has room for it.
    const X11Sizes sizes = x11_sizes_of(window->native_handle());
    EXPECT_EQ(sizes.inner, lib_ovx::main_window::initial_window_size(WindowOptions{}, x11_screen_size()));
    EXPECT_EQ(sizes.minimum, (WindowSize{600, 400}));
    const ClassHint hint = x11_class_of(window->native_handle());
    EXPECT_EQ(hint.name, "co.qeldr.ovx");
    EXPECT_EQ(hint.class_name, "co.qeldr.ovx");

    int drawn = 0;
    std::string font_name;
    const std::size_t frames = window->run(
        [&](lib_gui::Context& ctx) {
            ctx.request_repaint();  // an idle window draws only when asked
            ImGui::Begin("##panel");
            ImGui::End();
            font_name = ImGui::GetFont()->GetDebugName();
            ++drawn;
        },
        5);
    EXPECT_EQ(frames, 5u);
    EXPECT_EQ(drawn, 5);
    EXPECT_TRUE(font_name.starts_with("Inter")) << font_name;
    EXPECT_GT(ImGui::GetIO().DisplaySize.x, 0.0f);

    window->request_close();
    EXPECT_TRUE(window->close_requested());
    EXPECT_EQ(window->run([&](lib_gui::Context&) { ++drawn; }), 0u);
    EXPECT_EQ(drawn, 5);
}

TEST(MainWindow, IdleLoopSleepsUntilARepaintIsRequested) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    auto window = MainWindow::open(WindowOptions{});
    ASSERT_TRUE(window.has_value()) << window.error().message;
    // The frames that settle the GUI after start-up run without waiting; then nothing
    // is due.
    window->run([](lib_gui::Context&) {}, 3);
    EXPECT_FALSE(window->gui().repaint()->deadline());

    // Another thread's request wakes the sleeping loop: the frame runs (without the
    // wake-up this would wait for a window event that never comes).
    int drawn = 0;
    std::thread other([&] { window->request_repaint(); });
    window->run([&](lib_gui::Context&) { ++drawn; }, 1);
    other.join();
    EXPECT_EQ(drawn, 1);

    // A request for a later moment: the loop wakes for it.
    window->gui().request_repaint_after(std::chrono::milliseconds(20));
    window->run([&](lib_gui::Context&) { ++drawn; }, 1);
    EXPECT_EQ(drawn, 2);
}

// Control+V with nothing on the clipboard (the program that copied quit): the window
// reads the clipboard for the paste and finds no text, which it neither logs as an
// error nor shows.
TEST(MainWindow, PastingFromAClipboardNobodyHoldsIsNoError) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const lib_utils::test_help::ClipboardLock clipboard;
    ASSERT_TRUE(clipboard.held());
    auto& log = lib_utils::test_help::CaptureLogger::install();
    auto window = MainWindow::open(WindowOptions{});
    ASSERT_TRUE(window.has_value()) << window.error().message;
    GLFWwindow* glfw_window = glfwGetCurrentContext();
    ASSERT_NE(glfw_window, nullptr);
    {
        const X11Connection x;
        ASSERT_NE(x.display, nullptr);
        XSetSelectionOwner(x.display, XInternAtom(x.display, "CLIPBOARD", False), None, CurrentTime);
        XSync(x.display, False);
    }

    // The key reaches the window as the window system's press would, through the
    // window's own key callback.
    const GLFWkeyfun press = glfwSetKeyCallback(glfw_window, nullptr);
    glfwSetKeyCallback(glfw_window, press);
    ASSERT_NE(press, nullptr);
    press(glfw_window, GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    press(glfw_window, GLFW_KEY_V, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
    std::optional<lib_gui::platform::ClipboardEvents> pasted;
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] {
        window->run(
            [&](lib_gui::Context& ctx) {
                ctx.request_repaint();
                const auto events = lib_gui::platform::frame_clipboard_events(ctx);
                if (events.paste) pasted = events;
            },
            1);
        return pasted.has_value();
    }));
    EXPECT_EQ(pasted->paste_text, std::optional<std::string>{""});

    // The read met the clipboard with no owner, and that went to the log's debug level only.
    const std::vector<std::string> lines = log.lines();
    const auto glfw_lines = [&](std::string_view level) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with(std::string(level) + "|glfw|");
        });
    };
    EXPECT_EQ(glfw_lines("DEBUG"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(glfw_lines("ERROR"), 0) << ::testing::PrintToString(lines);
}

}  // namespace main_window_test
