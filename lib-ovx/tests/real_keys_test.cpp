// Real key events of the window system, pressed through the XTest extension while the
// main window runs its frames (needs a display; the test run provides a virtual one).
// In the serial test binary: another window opened beside it would take the keyboard.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_ovx/main_window.hpp"

// Last: Xlib defines macros (Status, None, Bool) that clash with our names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace real_keys_test {

using lib_ovx::main_window::MainWindow;
using lib_ovx::main_window::WindowOptions;

// Real key events of the window system, pressed through the XTest extension while the
// window runs its frames: text typed faster than the frames stays in order in its
// fields ("30", Tab, "20"); Control+A sent at once (Control down, A down, Control up,
// A up, as automation tools send a chord) selects the field's text, so that "9"
// replaces it; a 10 ms tap of Escape is seen once; Control+Z held for 600 ms counts as
// one press, and so does Control+Z whose Z goes down in the instant Control goes up.
TEST(MainWindow, RealKeysReachTheGuiInOrderAndOncePerPress) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    auto window = MainWindow::open(WindowOptions{});
    ASSERT_TRUE(window.has_value()) << window.error().message;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto has_keyboard = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == window->native_handle();
    };
    const auto frame = [&](const std::function<void()>& draw) {
        window->run(
            [&](lib_gui::Context& ctx) {
                ctx.request_repaint_after(std::chrono::milliseconds(10));
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::Begin("keys", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                draw();
                ImGui::End();
            },
            1);
    };
    for (int i = 0; i < 200 && !has_keyboard(); ++i) {
        window->raise();
        frame([] {});
    }
    ASSERT_TRUE(has_keyboard());

    std::atomic<int> phase{0};
    std::thread keyboard([&phase] {
        Display* x = XOpenDisplay(nullptr);
        const auto key = [x](KeySym sym, bool pressed) {
            XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), pressed ? True : False, 0);
        };
        const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        pause(200);
        for (KeySym sym : {XK_3, XK_0, XK_Tab, XK_2, XK_0}) {
            key(sym, true);
            key(sym, false);
        }
        XFlush(x);  // all at once, between two frames
        pause(400);
        phase = 1;
        key(XK_Control_L, true);
        key(XK_a, true);
        key(XK_Control_L, false);
        key(XK_a, false);
        XFlush(x);  // the chord at once
        pause(200);
        key(XK_9, true);
        key(XK_9, false);
        XFlush(x);
        pause(300);
        phase = 2;
        key(XK_Escape, true);
        XFlush(x);
        pause(10);
        key(XK_Escape, false);
        XFlush(x);
        pause(300);
        key(XK_Control_L, true);
        key(XK_z, true);
        XFlush(x);
        pause(600);
        key(XK_z, false);
        key(XK_Control_L, false);
        XFlush(x);
        pause(300);
        key(XK_Control_L, true);
        XFlush(x);
        pause(100);  // Control alone in a frame of its own
        key(XK_z, true);
        key(XK_Control_L, false);
        key(XK_z, false);
        XFlush(x);
        pause(300);
        XCloseDisplay(x);
        phase = 3;
    });
    char first[16] = "";
    char second[16] = "";
    std::string typed_first;
    std::string typed_second;
    std::string replaced_second;
    int select_all_chords = 0;
    int escapes = 0;
    int undos = 0;
    bool focus_first = true;
    const auto start = std::chrono::steady_clock::now();
    while (phase < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        frame([&] {
            if (focus_first) ImGui::SetKeyboardFocusHere();
            focus_first = false;
            ImGui::InputText("##first", first, sizeof(first));
            ImGui::InputText("##second", second, sizeof(second));
            if (phase == 0) {
                typed_first = first;
                typed_second = second;
            } else if (phase == 1) {
                replaced_second = second;
            }
            if (lib_gui::key_pressed(lib_gui::Key::A, lib_gui::Modifiers::command())) ++select_all_chords;
            if (lib_gui::key_pressed(lib_gui::Key::Escape)) ++escapes;
            if (lib_gui::key_pressed(lib_gui::Key::Z, lib_gui::Modifiers::command())) ++undos;
        });
    }
    keyboard.join();
    XCloseDisplay(display);
    EXPECT_EQ(typed_first, "30");
    EXPECT_EQ(typed_second, "20");
    EXPECT_EQ(replaced_second, "9");
    EXPECT_EQ(select_all_chords, 1);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(undos, 2);
}

}  // namespace real_keys_test
