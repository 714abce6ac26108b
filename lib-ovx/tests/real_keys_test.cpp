// Real key events of the window system, pressed through the XTest extension while the
// main window runs its frames (needs a display; the test run provides a virtual one).
// In the serial test binary: another window opened beside it would take the keyboard.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_utils/testing/wait.hpp"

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
    ASSERT_TRUE(lib_utils::test_help::wait_until(has_keyboard, [&] {
        window->raise();
        frame([] {});
    }));

    // The keyboard goes on to its next step once the frames saw the last one through
    // (the frames' side: `seen`); how long a key is held is part of what is pressed.
    // Once the frames stop (`done`), the keyboard waits for nothing more.
    std::atomic<int> phase{0};
    std::atomic<int> seen{0};
    std::atomic<bool> done{false};
    std::thread keyboard([&phase, &seen, &done] {
        Display* x = XOpenDisplay(nullptr);
        const auto key = [x](KeySym sym, bool pressed) {
            XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), pressed ? True : False, 0);
        };
        const auto hold = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        const auto step_seen = [&seen, &done](int step) {
            (void)lib_utils::test_help::wait_until([&] { return seen >= step || done; });
        };
        step_seen(1);  // the first field has the keyboard
        for (KeySym sym : {XK_3, XK_0, XK_Tab, XK_2, XK_0}) {
            key(sym, true);
            key(sym, false);
        }
        XFlush(x);  // all at once, between two frames
        step_seen(2);
        phase = 1;
        key(XK_Control_L, true);
        key(XK_a, true);
        key(XK_Control_L, false);
        key(XK_a, false);
        XFlush(x);  // the chord at once
        step_seen(3);
        key(XK_9, true);
        key(XK_9, false);
        XFlush(x);
        step_seen(4);
        phase = 2;
        key(XK_Escape, true);
        XFlush(x);
        hold(10);
        key(XK_Escape, false);
        XFlush(x);
        step_seen(5);
        key(XK_Control_L, true);
        key(XK_z, true);
        XFlush(x);
        hold(600);
        key(XK_z, false);
        key(XK_Control_L, false);
        XFlush(x);
        step_seen(6);
        key(XK_Control_L, true);
        XFlush(x);
        step_seen(7);  // Control alone in a frame of its own
        key(XK_z, true);
        key(XK_Control_L, false);
        key(XK_z, false);
        XFlush(x);
        step_seen(8);
        XCloseDisplay(x);
        phase = 3;
    });
    char first[16] = "";
    char second[16] = "";
    std::string typed_first;
    std::string typed_second;
    std::string replaced_second;
    int select_all_chords = 0;
    int a_presses = 0;
    int escapes = 0;
    int undos = 0;
    int z_presses = 0;
    bool focus_first = true;
    (void)lib_utils::test_help::wait_until([&] { return phase == 3; }, [&] {
        frame([&] {
            if (focus_first) ImGui::SetKeyboardFocusHere();
            focus_first = false;
            ImGui::InputText("##first", first, sizeof(first));
            const bool first_active = ImGui::IsItemActive();
            ImGui::InputText("##second", second, sizeof(second));
            if (phase == 0) {
                typed_first = first;
                typed_second = second;
            } else if (phase == 1) {
                replaced_second = second;
            }
            const auto pressed = [](lib_gui::Key key) {
                return lib_gui::key_pressed(key, lib_gui::Modifiers::command()) || lib_gui::key_pressed(key);
            };
            if (lib_gui::key_pressed(lib_gui::Key::A, lib_gui::Modifiers::command())) ++select_all_chords;
            if (pressed(lib_gui::Key::A)) ++a_presses;
            if (lib_gui::key_pressed(lib_gui::Key::Escape)) ++escapes;
            if (lib_gui::key_pressed(lib_gui::Key::Z, lib_gui::Modifiers::command())) ++undos;
            if (pressed(lib_gui::Key::Z)) ++z_presses;
            // Each step is through once what it pressed came, whatever it did, and its
            // keys are up again.
            const bool control = lib_gui::current_modifiers().ctrl;
            const bool typed = typed_first.size() + typed_second.size() >= 4;
            if (seen == 0 && first_active) seen = 1;
            if (seen == 1 && typed) seen = 2;
            if (seen == 2 && a_presses > 0 && !lib_gui::key_down(lib_gui::Key::A) && !control) seen = 3;
            if (seen == 3 && std::strchr(second, '9') != nullptr && !lib_gui::key_down(lib_gui::Key::Num9)) seen = 4;
            if (seen == 4 && escapes > 0 && !lib_gui::key_down(lib_gui::Key::Escape)) seen = 5;
            if (seen == 5 && z_presses > 0 && !lib_gui::key_down(lib_gui::Key::Z) && !control) seen = 6;
            if (seen == 6 && control) seen = 7;
            if (seen == 7 && z_presses > 1 && !lib_gui::key_down(lib_gui::Key::Z) && !control) seen = 8;
        });
    });
    done = true;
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
