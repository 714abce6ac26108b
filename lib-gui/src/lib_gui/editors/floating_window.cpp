/*
 * Turns a set of window options into one ImGui window per call: placement, size limits and style
 * are queued first, `ImGui::Begin` takes them up, the body runs, and the window's state is then
 * read back into a response. The order matters, because queued values apply to the next `Begin`,
 * and the Escape check must follow the body so that widgets can claim the key first. Which window
 * Escape closes is decided from ImGui's own window list, so the windows need not know of each
 * other.
 */
#include "lib_gui/editors/floating_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include <fmt/format.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/modal.hpp"

namespace lib_gui::editors {
namespace {

// The front-most window that takes part in the window order: a top-level window shown
// in this frame or the one before, not a popup, tooltip or child, and not one kept
// behind the others on purpose (the project window's background).
const ImGuiWindow* topmost_window(const ImGuiContext& g) {
    // ImGui keeps this list from back to front, so the first match from the end is the front-most.
    for (int i = g.Windows.Size - 1; i >= 0; --i) {
        const ImGuiWindow* window = g.Windows[i];
        // `WasActive` keeps a window in the running when its `Begin` has not come yet in this
        // frame, so the answer does not depend on the order in which windows are drawn.
        if (!(window->Active || window->WasActive) || window->Hidden) continue;
        constexpr ImGuiWindowFlags kNotInOrder = ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup |
                                                 ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Modal |
                                                 ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (window->Flags & kNotInOrder) continue;
        return window;
    }
    return nullptr;
}

ImVec2 to_imgui(lib_geometry::Vec2 v) { return ImVec2(v.x, v.y); }

// Moves a window that reaches beyond the application window's content area back into
// it (its top-left corner first when it is larger).
void keep_inside(ImGuiWindow& window, const ImGuiViewport& viewport) {
    const ImVec2 min = viewport.WorkPos;
    const ImVec2 max(viewport.WorkPos.x + viewport.WorkSize.x, viewport.WorkPos.y + viewport.WorkSize.y);
    ImVec2 pos = window.Pos;
    // The outer max lets the top-left corner win. In an area from 0 to 800, a window 300 wide at
    // 700 goes to min(700, 500) = 500; one 1000 wide gives min(700, -200) = -200, which is raised
    // to 0.
    pos.x = std::max(min.x, std::min(pos.x, max.x - window.Size.x));
    pos.y = std::max(min.y, std::min(pos.y, max.y - window.Size.y));
    if (pos.x != window.Pos.x || pos.y != window.Pos.y) ImGui::SetWindowPos(&window, pos, ImGuiCond_Always);
}

}  // namespace

WindowFrame WindowFrame::from_style(const Context& ctx, Margin inner, Margin outer) {
    const Visuals& visuals = ctx.visuals();
    return WindowFrame{inner, outer, visuals.window_corner_radius, visuals.window_shadow, visuals.window_fill,
                       visuals.window_stroke};
}

Id window_id(std::string_view key, const void* identity) {
    // The address is the identity: the same key with another object gives another window, and an
    // object that moves in memory loses its window's position and size.
    return Id::from_text(key).with_number(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(identity)));
}

std::optional<WindowResponse> show_window(Context& ctx, bool& open, const FloatingWindowOptions& options,
                                          const std::function<void()>& body) {
    if (!open) return std::nullopt;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const lib_geometry::Vec2 size = options.fixed_size.value_or(options.default_size);
    const ImVec2 centre(viewport->WorkPos.x + viewport->WorkSize.x * 0.5f,
                        viewport->WorkPos.y + viewport->WorkSize.y * 0.5f);
    // Applies just while ImGui holds no state for this window. Half the size is taken off the
    // centre: a 600 by 600 window around (960, 540) starts at (660, 240). `NoSavedSettings` below
    // keeps the position out of the ini file.
    ImGui::SetNextWindowPos(ImVec2(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(to_imgui(size), ImGuiCond_FirstUseEver);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
    if (!options.collapsible) flags |= ImGuiWindowFlags_NoCollapse;
    if (options.fixed_size) {
        // Replaces the first-use size queued above, and the equal limits hold the window to this
        // size.
        ImGui::SetNextWindowSize(to_imgui(*options.fixed_size), ImGuiCond_Always);
        ImGui::SetNextWindowSizeConstraints(to_imgui(*options.fixed_size), to_imgui(*options.fixed_size));
        flags |= ImGuiWindowFlags_NoResize;
    } else {
        // A window the user can't resize fits its contents, within its limits and the
        // application window (it scrolls beyond).
        ImVec2 max = options.max_size ? to_imgui(*options.max_size) : ImVec2(FLT_MAX, FLT_MAX);
        if (!options.resizable) {
            flags |= ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
            max.x = std::min(max.x, viewport->WorkSize.x);
            max.y = std::min(max.y, viewport->WorkSize.y);
        }
        // `FLT_MAX` stands for no limit, so a resizable window without limits gets no constraint
        // at all.
        if (options.min_size || max.x < FLT_MAX || max.y < FLT_MAX) {
            const ImVec2 min = options.min_size ? to_imgui(*options.min_size) : ImVec2(0.0f, 0.0f);
            // The minimum gives way to the maximum: a minimum width of 600 in an application
            // window 500 wide becomes 500, so the limits can't cross.
            ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(min.x, max.x), std::min(min.y, max.y)), max);
        }
    }

    int pushed_vars = 0;
    int pushed_colors = 0;
    if (options.frame) {
        const WindowFrame& frame = *options.frame;
        // ImGui has one padding value per axis, so the left margin serves both sides and the top
        // margin serves top and bottom.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.inner_margin.left, frame.inner_margin.top));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, frame.corner_radius);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, frame.stroke.width);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, frame.fill.to_imgui());
        ImGui::PushStyleColor(ImGuiCol_Border, frame.stroke.color.to_imgui());
        pushed_vars = 3;
        pushed_colors = 2;
    }
    // ImGui derives the window's id from the part starting at `###`, so a title that changes, for
    // example with the language, keeps the window's position and size.
    const std::string name = fmt::format("{}###floating_window_{:08x}", options.title, options.id.value);
    ctx.note_text(options.title);
    const bool expanded = ImGui::Begin(name.c_str(), &open, flags);
    // `Begin` has taken up these values by now. Popping them before the body keeps the frame's
    // padding and colours from reaching child windows and popups opened in it; without a frame
    // both counts are 0.
    ImGui::PopStyleColor(pushed_colors);
    ImGui::PopStyleVar(pushed_vars);

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    keep_inside(*window, *viewport);
    if (options.frame) lib_gui::paint_current_window_shadow(options.frame->shadow, options.frame->corner_radius);
    if (expanded && body) body();

    std::optional<WindowResponse> shown;
    // ImGui hides a window while it still measures its contents. Such a frame reports nothing,
    // even if the body has run.
    if (!window->Hidden) {
        WindowResponse result;
        result.collapsed = window->Collapsed;
        result.response.id = Id{window->ID};
        result.response.rect = lib_geometry::Rect{lib_geometry::Pos2{window->Pos.x, window->Pos.y},
                                                  lib_geometry::Pos2{window->Pos.x + window->Size.x,
                                                                     window->Pos.y + window->Size.y}};
        result.response.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows);
        result.response.has_focus = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        // A press counts as well as focus, so the scope can switch in the very frame of the click.
        if (options.keyboard_scope &&
            (result.response.has_focus || (result.response.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)))) {
            views::set_active_scope(ctx, *options.keyboard_scope);
        }
        close_topmost_window_with_escape(ctx, Id{window->ID}, open);
        if (result.response.hovered || result.response.has_focus) suppress_level_viewport_delete(ctx);
        shown = result;
    }
    // ImGui wants `End` for each `Begin`, including one that returned false for a collapsed
    // window.
    ImGui::End();
    return shown;
}

void close_topmost_window_with_escape(Context& ctx, Id window, bool& open) {
    if (!open || is_floating_window_escape_suppressed(ctx) || any_popup_open(ctx)) return;
    const ImGuiWindow* topmost = topmost_window(*ctx.imgui());
    if (topmost == nullptr || topmost->ID != window.value) return;
    // Comes last because it uses up the press: a window further back must leave the key for the
    // one in front.
    if (consume_key(ctx, Modifiers::none(), Key::Escape)) open = false;
}

bool any_popup_open(Context& ctx) {
    return ctx.imgui()->OpenPopupStack.Size > 0 || ctx.popup_open_at_frame_start();
}

}  // namespace lib_gui::editors
