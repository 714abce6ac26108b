/*
 * Picks one cursor per frame and hands it to GLFW only when it differs from the one last shown.
 * `apply` drives it: `frame_cursor` reduces the view's request and the toolkit's own choice to one
 * value, and `cursor_for` turns that value into a GLFW cursor, either a standard shape or one
 * built from the character art below. Cursors are created on first use and kept in `made_`, with
 * `tried_` recording the attempts. The remembered `shown_` value is what lets unchanged frames
 * return early.
 */
#include "lib_gui/toolkit/platform/window_cursor.hpp"

#include <imgui.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>
#include <string_view>

#include "lib_gui/toolkit/context.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace lib_gui::platform {
namespace {

constexpr int kArtSize = 16;

// 'X' outline (black), '.' inside (white), ' ' transparent.
constexpr std::string_view kOpenHand[kArtSize] = {
    "       XX       ",
    "   XX X..XXX    ",
    "  X..XX..X..X   ",
    "  X..XX..X..X X ",
    "   X..X..X..XX.X",
    "   X..X..X..X..X",
    " XX X.......X..X",
    "X..XX..........X",
    "X...X.........X ",
    " X............X ",
    "  X...........X ",
    "  X..........X  ",
    "   X.........X  ",
    "    X.......X   ",
    "     X......X   ",
    "     X......X   ",
};

constexpr std::string_view kHourglass[kArtSize] = {
    " XXXXXXXXXXXXXX ",
    " X............X ",
    " XXXXXXXXXXXXXX ",
    "  X..........X  ",
    "  X.XXXXXXXX.X  ",
    "   X.XXXXXX.X   ",
    "    X.XXXX.X    ",
    "     X.XX.X     ",
    "     X.XX.X     ",
    "    X..XX..X    ",
    "   X...XX...X   ",
    "  X...XXXX...X  ",
    "  X.XXXXXXXX.X  ",
    " XXXXXXXXXXXXXX ",
    " X............X ",
    " XXXXXXXXXXXXXX ",
};

// Enlarges the art by whole-number repetition, so edges stay sharp. The hot spot lands in the
// middle of its enlarged art pixel: 8 at scale 2 gives 8 * 2 + 1 = 17 in a 32-pixel image.
CursorImage image_from_art(std::span<const std::string_view, kArtSize> art, int hot_x, int hot_y, int scale) {
    CursorImage image;
    image.width = kArtSize * scale;
    image.height = kArtSize * scale;
    image.hot_x = hot_x * scale + scale / 2;
    image.hot_y = hot_y * scale + scale / 2;
    // The zero fill makes every pixel transparent, so the loop can simply skip spaces.
    image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    for (int y = 0; y < image.height; ++y) {
        // Integer division maps each block of `scale` pixels to one art cell: at scale 3, rows 0
        // to 2 read art row 0.
        const std::string_view row = art[static_cast<std::size_t>(y / scale)];
        assert(row.size() == kArtSize);
        for (int x = 0; x < image.width; ++x) {
            const char c = row[static_cast<std::size_t>(x / scale)];
            if (c == ' ') continue;
            const std::uint8_t value = c == '.' ? 255 : 0;
            std::uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    }
    return image;
}

// Zero means no standard shape is used; GLFW's shape constants are all nonzero, so it cannot clash
// with one.
int standard_shape(WindowCursor cursor) {
    switch (cursor) {
        case WindowCursor::TextBeam: return GLFW_IBEAM_CURSOR;
        case WindowCursor::Hand: return GLFW_HAND_CURSOR;
        case WindowCursor::Crosshair: return GLFW_CROSSHAIR_CURSOR;
        case WindowCursor::ResizeHorizontal: return GLFW_HRESIZE_CURSOR;
        case WindowCursor::ResizeVertical: return GLFW_VRESIZE_CURSOR;
        default: return 0;
    }
}

}  // namespace

// A view's explicit request is decided first, so it wins even when the toolkit draws its own
// cursor; only `Default` falls through to the checks below.
WindowCursor frame_cursor(CursorIcon requested, int toolkit_cursor, bool toolkit_draws_cursor) {
    switch (requested) {
        case CursorIcon::Default: break;
        case CursorIcon::Arrow: return WindowCursor::Arrow;
        case CursorIcon::Hand: return WindowCursor::Hand;
        case CursorIcon::Grab: return WindowCursor::Grab;
        case CursorIcon::Crosshair: return WindowCursor::Crosshair;
        case CursorIcon::ResizeHorizontal: return WindowCursor::ResizeHorizontal;
        case CursorIcon::ResizeVertical: return WindowCursor::ResizeVertical;
        case CursorIcon::Wait: return WindowCursor::Wait;
    }
    if (toolkit_draws_cursor) return WindowCursor::Hidden;
    switch (toolkit_cursor) {
        case ImGuiMouseCursor_None: return WindowCursor::Hidden;
        case ImGuiMouseCursor_TextInput: return WindowCursor::TextBeam;
        case ImGuiMouseCursor_ResizeNS: return WindowCursor::ResizeVertical;
        case ImGuiMouseCursor_ResizeEW: return WindowCursor::ResizeHorizontal;
        case ImGuiMouseCursor_Hand: return WindowCursor::Hand;
        default: return WindowCursor::Arrow;
    }
}

std::optional<CursorImage> cursor_image(WindowCursor cursor, int scale) {
    // Bounds the image to between 16 and 128 pixels a side.
    scale = std::clamp(scale, 1, 8);
    switch (cursor) {
        case WindowCursor::Grab: return image_from_art(kOpenHand, 8, 8, scale);
        case WindowCursor::Wait: return image_from_art(kHourglass, 8, 8, scale);
        default: return std::nullopt;
    }
}

GLFWcursor* WindowCursors::cursor_for(WindowCursor cursor, float pixels_per_point) {
    const auto slot = static_cast<std::size_t>(cursor);
    // A null in `made_` may mean a failed creation, so `tried_` is tested instead; a refused
    // cursor is not requested again.
    if (tried_[slot]) return made_[slot];
    tried_[slot] = true;
    if (const int shape = standard_shape(cursor); shape != 0) {
        made_[slot] = glfwCreateStandardCursor(shape);
    } else if (auto image = cursor_image(cursor, std::max(1, static_cast<int>(std::lround(pixels_per_point))))) {
        // `GLFWimage` only points at the pixels, which `image` keeps alive through the call; GLFW
        // copies them before returning.
        GLFWimage glfw_image{image->width, image->height, image->rgba.data()};
        made_[slot] = glfwCreateCursor(&glfw_image, image->hot_x, image->hot_y);
    }
    // A cursor the window system refused shows as its default arrow (null).
    return made_[slot];
}

void WindowCursors::apply(GLFWwindow* window, Context& ctx) {
    ctx.make_current();
    ImGuiIO& io = ImGui::GetIO();
    // Without this flag the window back end could replace the cursor, and the early return below
    // would not put it back.
    if (!took_over_) {
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        took_over_ = true;
    }
    const WindowCursor cursor = frame_cursor(ctx.requested_cursor(), ImGui::GetMouseCursor(), io.MouseDrawCursor);
    if (shown_ == cursor) return;
    shown_ = cursor;
    if (cursor == WindowCursor::Hidden) {
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        return;
    }
    // Leaves hidden mode if the previous cursor was `Hidden`; otherwise the new shape would stay
    // invisible.
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    // GLFW takes null as the default arrow, so `Arrow` needs no cursor object.
    glfwSetCursor(window, cursor == WindowCursor::Arrow ? nullptr : cursor_for(cursor, ctx.pixels_per_point()));
}

}  // namespace lib_gui::platform
