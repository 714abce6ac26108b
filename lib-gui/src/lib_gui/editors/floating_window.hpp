#pragma once
// The floating-window shell: how every editor window over the project window (the
// Settings window, the Level Manager, the Sign Type Manager, the new-project
// configurator, the floating destination dictionary) is shown.
//
//     FloatingWindowOptions options{.id = id, .title = title, .default_size = {600, 600}, ...};
//     auto shown = show_floating_window(ctx, open, options, [&] { return body(); });
//
// A window opens centred in the application window's content area at its default size
// (the toolkit then keeps its position and size under `id`, so a moved window stays
// where the user put it until the project's UI reset), with the caller's size limits,
// a close button that clears the caller's open flag and, when asked, a collapse toggle.
// Not resizable, it fits its contents within its limits. While the user works in it
// (it has the keyboard, or is pressed on) its keyboard scope becomes the active one.
//
// Escape closes exactly one window per press, the topmost, and only when nothing else
// wanted the press first, in this order: an open popup or menu (open now or when the
// frame began: the toolkit closes those on Escape itself), a modal dialog, a widget that
// used the key (`consume_key`) or said so (`suppress_floating_window_escape`), then the
// topmost window. While the pointer is over a window, or it has the keyboard, the
// level viewport must not delete its selection with Delete in that frame
// (`is_level_viewport_delete_suppressed`).
// Both are per-frame marks of the toolkit (lib_gui/toolkit/frame_marks.hpp). Main
// thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/views/keyboard_router.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors {

using views::KeyboardScope;

// Space on each side of a frame, in points.
struct Margin {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    static constexpr Margin same(float all) { return {all, all, all, all}; }
    bool operator==(const Margin&) const = default;
};

// How a window is framed. The toolkit places windows edge to edge, so the outer margin
// only widens the area its shadow may use.
struct WindowFrame {
    Margin inner_margin;
    Margin outer_margin;
    float corner_radius = 0.0f;
    Shadow shadow;
    GuiColor fill;
    Stroke stroke;

    // The theme's window frame (fill, stroke, corner radius, shadow) with these margins.
    static WindowFrame from_style(const Context& ctx, Margin inner, Margin outer);
    bool operator==(const WindowFrame&) const = default;
};

struct FloatingWindowOptions {
    Id id{};                    // the window's identity: its position and size live under it
    std::string title{};        // already localised
    lib_geometry::Vec2 default_size{};
    std::optional<lib_geometry::Vec2> min_size{};
    std::optional<lib_geometry::Vec2> max_size{};
    // Minimum, maximum and default size at once, and no resizing.
    std::optional<lib_geometry::Vec2> fixed_size{};
    std::optional<WindowFrame> frame{};  // none: the theme's standard window frame
    bool resizable = false;
    bool collapsible = true;
    std::optional<KeyboardScope> keyboard_scope{};
};

// What a shown window reports: the window's rectangle, whether the pointer hovers it,
// whether it has the keyboard; and the body's value, absent while collapsed.
struct WindowResponse {
    Response response;
    bool collapsed = false;
};

template <class T>
struct Shown {
    WindowResponse window;
    std::optional<T> value;
};

template <>
struct Shown<void> {
    WindowResponse window;
    bool body_shown = false;
};

// The id of an editor window: its key text paired with the identity of the shared
// value it edits, so editors of two projects never share window state.
Id window_id(std::string_view key, const void* identity);

// The shell without the body's value: `body` runs while the window is expanded.
std::optional<WindowResponse> show_window(Context& ctx, bool& open, const FloatingWindowOptions& options,
                                          const std::function<void()>& body);

// Shows the window while `open` (nothing otherwise) with `content` as its body.
template <class F>
auto show_floating_window(Context& ctx, bool& open, const FloatingWindowOptions& options, F&& content)
    -> std::optional<Shown<std::invoke_result_t<F&>>> {
    using T = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<T>) {
        bool body_shown = false;
        auto window = show_window(ctx, open, options, [&] {
            content();
            body_shown = true;
        });
        if (!window) return std::nullopt;
        return Shown<void>{*window, body_shown};
    } else {
        std::optional<T> value;
        auto window = show_window(ctx, open, options, [&] { value.emplace(content()); });
        if (!window) return std::nullopt;
        return Shown<T>{*window, std::move(value)};
    }
}

// Closes the window `window` (a toolkit window id) on an Escape press without
// modifiers when it is open, Escape was not suppressed in this frame, no popup is open
// (nor was when the frame began), no modal dialog is open, the window is the topmost
// and the press was not used yet (it is used then).
void close_topmost_window_with_escape(Context& ctx, Id window, bool& open);

// Whether a popup or modal dialog is open now, or was when this frame began.
bool any_popup_open(Context& ctx);

}  // namespace lib_gui::editors
