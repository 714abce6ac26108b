#pragma once
// Synthetic input for the real main window, from inside the test process: the pointer
// is moved by warping the window system's cursor, buttons, keys and typed characters
// enter through the window's own input callbacks (the toolkit's back end and the
// window's raw-input recorder, exactly as events from the window system would).
// Widgets are found by their text on the screen: the glyph quads of the last frame's
// draw lists are matched against the font atlas, so a test clicks what a user sees.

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

namespace screen_driver {

using lib_geometry::Pos2;
using lib_geometry::Rect;

// The code points of UTF-8 `text`.
inline std::vector<unsigned int> code_points(std::string_view text) {
    std::vector<unsigned int> out;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        unsigned int c = 0;
        const int used = ImTextCharFromUtf8(&c, at, end);
        if (used <= 0) break;
        at += used;
        out.push_back(c);
    }
    return out;
}

// Where `text` was drawn with `font` in `list`, in drawing order (the last drawn is on
// top), as the rectangles of its visible glyphs. With `whole`, a match that goes on with
// more glyphs of the same colour on its line (closer than a word gap) is no match.
inline std::vector<Rect> text_in_list(const ImDrawList& list, ImFont& font, std::string_view text, bool whole) {
    std::vector<const ImFontGlyph*> glyphs;
    for (unsigned int c : code_points(text)) {
        if (c > 0xFFFF) return {};
        const ImFontGlyph* glyph = font.FindGlyphNoFallback(static_cast<ImWchar>(c));
        if (glyph == nullptr) return {};
        if (glyph->Visible) glyphs.push_back(glyph);
    }
    if (glyphs.empty()) return {};
    std::vector<Rect> found;
    const ImVector<ImDrawVert>& vtx = list.VtxBuffer;
    const int span = static_cast<int>(glyphs.size()) * 4;
    for (int i = 0; i + span <= vtx.Size; ++i) {
        bool match = true;
        for (std::size_t g = 0; g < glyphs.size() && match; ++g) {
            const ImDrawVert& a = vtx[i + static_cast<int>(g) * 4];
            const ImDrawVert& c = vtx[i + static_cast<int>(g) * 4 + 2];
            match = a.uv.x == glyphs[g]->U0 && a.uv.y == glyphs[g]->V0 && c.uv.x == glyphs[g]->U1 &&
                    c.uv.y == glyphs[g]->V1;
        }
        if (!match) continue;
        const ImVec2 min = vtx[i].pos;
        const ImVec2 max = vtx[i + span - 2].pos;
        if (whole && i + span + 2 < vtx.Size) {
            const ImDrawVert& next = vtx[i + span];
            const ImVec2 white = font.ContainerAtlas->TexUvWhitePixel;
            const bool glyph = next.uv.x != white.x || next.uv.y != white.y;
            const bool same_line = next.pos.y < max.y && vtx[i + span + 2].pos.y > min.y;
            if (glyph && next.col == vtx[i].col && same_line && next.pos.x >= max.x &&
                next.pos.x - max.x < 0.45f * font.FontSize) {
                continue;
            }
        }
        found.push_back(Rect{Pos2{min.x, min.y}, Pos2{max.x, max.y}});
    }
    return found;
}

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
        const ImDrawData* data = ImGui::GetDrawData();
        if (data == nullptr) return std::nullopt;
        for (int l = data->CmdListsCount - 1; l >= 0; --l) {
            const ImDrawList& list = *data->CmdLists[l];
            if (!window.empty() && (list._OwnerName == nullptr || !std::string_view(list._OwnerName).starts_with(window))) {
                continue;
            }
            for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
                auto found = text_in_list(list, *font, text, whole);
                if (!found.empty()) return found.back();
            }
        }
        return std::nullopt;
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
