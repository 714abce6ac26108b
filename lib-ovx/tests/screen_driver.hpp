#pragma once
// Synthetic input for the real main window, from inside the test process: the pointer
// is moved by warping the window system's cursor, buttons, keys and typed characters
// enter through the window's own input callbacks (the toolkit's back end and the
// window's raw-input recorder, exactly as events from the window system would).
// Widgets are found by their text on the screen (lib_gui/testing/screen_text.hpp), so a
// test clicks what a user sees.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "lib_geometry/types.hpp"
#include "lib_gui/testing/screen_text.hpp"

namespace screen_driver {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_gui::testing::code_points;
using lib_gui::testing::DrawnText;
using lib_gui::testing::find_drawn_text;


class ScreenDriver {
public:
    // `frame` runs one frame of the window (the draw data stays readable until the next).
    ScreenDriver(GLFWwindow* window, std::function<void()> frame) : window_(window), frame_(std::move(frame)) {
        // The callbacks installed now (the toolkit's, chained to the window's own).
        buttons_ = glfwSetMouseButtonCallback(window_, nullptr);
        glfwSetMouseButtonCallback(window_, buttons_);
        keys_ = glfwSetKeyCallback(window_, nullptr);
        glfwSetKeyCallback(window_, keys_);
        chars_ = glfwSetCharCallback(window_, nullptr);
        glfwSetCharCallback(window_, chars_);
        GLFWcursorenterfun enter = glfwSetCursorEnterCallback(window_, nullptr);
        glfwSetCursorEnterCallback(window_, enter);
        if (enter) enter(window_, GLFW_TRUE);
    }

    void frame() { frame_(); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame_();
    }

    // The topmost place the last frame drew `text` (as a whole label unless `whole` is
    // false), optionally only in windows whose name starts with `window` (their child
    // windows included).
    std::optional<Rect> find_text(std::string_view text, std::string_view window = {}, bool whole = true) const {
        const auto found = find_drawn_text(text, window, whole);
        return found ? std::optional<Rect>(found->rect) : std::nullopt;
    }

    void move(Pos2 at) {
        glfwSetCursorPos(window_, at.x, at.y);
        pointer_ = at;
    }
    void press(int button = GLFW_MOUSE_BUTTON_LEFT, int mods = 0) {
        if (buttons_) buttons_(window_, button, GLFW_PRESS, mods);
    }
    void release(int button = GLFW_MOUSE_BUTTON_LEFT, int mods = 0) {
        if (buttons_) buttons_(window_, button, GLFW_RELEASE, mods);
    }
    // Moves there (a frame to hover), presses (a frame), releases (a frame).
    void click(Pos2 at, int button = GLFW_MOUSE_BUTTON_LEFT) {
        move(at);
        frame();
        press(button);
        frame();
        release(button);
        frame();
    }
    // A drag with the primary button in `steps` moves.
    void drag(Pos2 from, Pos2 to, int steps = 8) {
        move(from);
        frame();
        press();
        frame();
        for (int s = 1; s <= steps; ++s) {
            move(from + (to - from) * (static_cast<float>(s) / static_cast<float>(steps)));
            frame();
        }
        release();
        frame();
        frame();
    }
    // Clicks the middle of the topmost `text` once it stays in place from one frame to
    // the next (windows fit themselves to their contents a frame late); false when the
    // screen does not show it.
    bool click_text(std::string_view text, std::string_view window = {}, int button = GLFW_MOUSE_BUTTON_LEFT,
                    bool whole = true) {
        auto where = find_text(text, window, whole);
        for (int settle = 0; where && settle < 10; ++settle) {
            move(where->center());
            frame();
            const auto now = find_text(text, window, whole);
            if (now && now->center() == where->center()) break;
            where = now;
        }
        if (!where) return false;
        click(where->center(), button);
        return true;
    }
    // A key pressed (with modifier keys held) for one frame, then released.
    void key(int key, int mods = 0) {
        const auto modifier_keys = held_modifiers(mods);
        for (int m : modifier_keys) keys_(window_, m, 0, GLFW_PRESS, mods);
        keys_(window_, key, 0, GLFW_PRESS, mods);
        frame();
        keys_(window_, key, 0, GLFW_RELEASE, mods);
        for (int m : modifier_keys) keys_(window_, m, 0, GLFW_RELEASE, 0);
        frame();
    }
    // Characters typed in one frame.
    void type(std::string_view text) {
        for (unsigned int c : code_points(text)) chars_(window_, c);
        frame();
    }
    Pos2 pointer() const { return pointer_; }

private:
    static std::vector<int> held_modifiers(int mods) {
        std::vector<int> keys;
        if (mods & GLFW_MOD_CONTROL) keys.push_back(GLFW_KEY_LEFT_CONTROL);
        if (mods & GLFW_MOD_SHIFT) keys.push_back(GLFW_KEY_LEFT_SHIFT);
        if (mods & GLFW_MOD_ALT) keys.push_back(GLFW_KEY_LEFT_ALT);
        return keys;
    }

    GLFWwindow* window_;
    std::function<void()> frame_;
    GLFWmousebuttonfun buttons_ = nullptr;
    GLFWkeyfun keys_ = nullptr;
    GLFWcharfun chars_ = nullptr;
    Pos2 pointer_{0.0f, 0.0f};
};

}  // namespace screen_driver
