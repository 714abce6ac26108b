/*
 * Turns waiting log records into notes and draws them on ImGui's foreground list, so they own no
 * window and do their own hit testing. Toasts::show runs once a frame in a fixed order: age the
 * list with the hover flags of the frame before, drain the channel, draw, then keep the new flags.
 * Those flags match toasts by index, so nothing may be added or erased between recording them and
 * the next advance.
 */
#include "lib_ovx/toasts.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/notices.hpp"
#include "lib_ovx/app.hpp"

namespace lib_ovx::toasts {
namespace {
// Serves both as the padding inside a toast's frame and as its distance from the right edge of the
// viewport.
constexpr float kMargin = 10.0f;
constexpr float kGap = 10.0f;
constexpr float kStripHeight = 2.0f;
constexpr float kMaxTextWidth = 400.0f;

struct KindStyle {
    const char* icon;
    ImU32 colour;
};

KindStyle style_of(ToastKind kind) {
    switch (kind) {
    case ToastKind::Info: return {"\u2139", IM_COL32(0, 155, 255, 255)};
    case ToastKind::Warning: return {"\u26a0", IM_COL32(255, 212, 0, 255)};
    case ToastKind::Error: return {"\u2757", IM_COL32(255, 32, 0, 255)};
    case ToastKind::Success: return {"\u2714", IM_COL32(0, 255, 32, 255)};
    }
    // Reached only by a value outside the enumerators, which is drawn like Info.
    return {"\u2139", IM_COL32(0, 155, 255, 255)};
}

}  // namespace

float Toast::fraction() const {
    // The negated comparison also catches a NaN initial_s, which `initial_s <= 0` would let
    // through. With 3 s left of 7.5 the result is 0.4.
    if (!(initial_s > 0.0f) || !std::isfinite(remaining_s)) return 0.0f;
    return std::clamp(remaining_s / initial_s, 0.0f, 1.0f);
}

std::optional<ToastKind> kind_of(lib_utils::log::Level level) {
    switch (level) {
    case lib_utils::log::Level::Error: return ToastKind::Error;
    case lib_utils::log::Level::Warn: return ToastKind::Warning;
    case lib_utils::log::Level::Info: return ToastKind::Info;
    case lib_utils::log::Level::Debug:
    case lib_utils::log::Level::Trace: return std::nullopt;
    }
    return std::nullopt;
}

// A renewed toast keeps its place in the order, so it may still be the first to go when the cap is
// exceeded.
void ToastList::add(ToastKind kind, std::string text) {
    const auto same = std::find_if(toasts_.begin(), toasts_.end(),
                                   [&](const Toast& toast) { return toast.kind == kind && toast.text == text; });
    if (same != toasts_.end()) {
        same->remaining_s = same->initial_s;
        return;
    }
    toasts_.push_back(Toast{kind, std::move(text), kToastSeconds, kToastSeconds});
    // With nine toasts and a cap of eight, end() - 8 is the second element, so just the oldest is
    // erased. The size check keeps that iterator from pointing before begin().
    if (toasts_.size() > kMaxToasts) toasts_.erase(toasts_.begin(), toasts_.end() - kMaxToasts);
}

void ToastList::advance(float dt_s, const std::vector<bool>& hovered) {
    for (std::size_t i = 0; i < toasts_.size(); ++i) {
        // `hovered` may be shorter than the list; a toast past its end counts as not hovered.
        if (i < hovered.size() && hovered[i]) continue;
        toasts_[i].remaining_s -= dt_s;
    }
    // Erasing waits until the loop is over, as removing earlier would shift the indices away from
    // `hovered`. A dismissed toast goes here even while hovered, since its time is already 0.
    std::erase_if(toasts_, [](const Toast& toast) { return !(toast.remaining_s > 0.0f); });
}

// Zeroes the time instead of erasing, so the indices hold until the next advance. An index out of
// range is ignored.
void ToastList::dismiss(std::size_t index) {
    if (index < toasts_.size()) toasts_[index].remaining_s = 0.0f;
}

void Toasts::show(lib_gui::Context& ctx, lib_utils::Receiver<lib_log::LogMsg>& records) {
    // The time since the frame before counts for the toasts shown in it (but those the
    // pointer was over), never for those arriving now: a record logged after a long
    // frame (one that waited for a modal file panel, say) still shows its full time.
    // What was clicked in the frame before goes too.
    list_.advance(ImGui::GetIO().DeltaTime, hovered_);
    // Cleared before the adds, which can drop toasts from the front, and before the early return,
    // so that no old flags outlive an empty list.
    hovered_.clear();
    // Takes everything waiting without blocking; debug and trace records are consumed too, but
    // make no toast.
    while (auto record = records.try_recv()) {
        const auto kind = kind_of(record->level);
        if (!kind) continue;
        list_.add(*kind, lib_gui::present(*record, lib_gui::i18n::context(ctx)));
    }
    const auto& toasts = list_.toasts();
    if (toasts.empty()) return;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 anchor(viewport->Pos.x + viewport->Size.x - kMargin, viewport->Pos.y + viewport->Size.y - 30.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto& visuals = ctx.visuals();
    const ImU32 fill = visuals.window_fill.to_imgui();
    const ImU32 outline = visuals.window_stroke.color.to_imgui();
    const ImU32 strip = visuals.dark_mode ? IM_COL32(90, 170, 255, 255) : IM_COL32(0, 110, 220, 255);
    const float radius = visuals.window_corner_radius;

    std::vector<bool> hovered(toasts.size(), false);
    std::optional<std::size_t> clicked;
    float bottom = anchor.y;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    // The oldest at the anchor, each later one above the one before.
    for (std::size_t i = 0; i < toasts.size(); ++i) {
        const Toast& toast = toasts[i];
        const KindStyle kind = style_of(toast.kind);
        ctx.note_text(kind.icon);
        ctx.note_text(toast.text);
        const ImVec2 icon = ImGui::CalcTextSize(kind.icon);
        const ImVec2 text = ImGui::CalcTextSize(toast.text.c_str(), nullptr, false, kMaxTextWidth);
        // An icon 14 wide, spacing of 8 and text 100 wide give 20 + 14 + 8 + 100 = 142.
        const float width = kMargin * 2.0f + icon.x + style.ItemSpacing.x + text.x;
        const float height = kMargin * 2.0f + std::max(icon.y, text.y);
        const ImVec2 min(anchor.x - width, bottom - height);
        const ImVec2 max(anchor.x, bottom);
        draw->AddRectFilled(min, max, fill, radius);
        draw->AddText(ImVec2(min.x + kMargin, min.y + kMargin), kind.colour, kind.icon);
        draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                      ImVec2(min.x + kMargin + icon.x + style.ItemSpacing.x, min.y + kMargin),
                      ImGui::GetColorU32(ImGuiCol_Text), toast.text.c_str(), nullptr, kMaxTextWidth);
        // At a width of 142 with 3 s left of 7.5, the strip is 142 * 0.4 = 56.8 wide, shrinking
        // towards the left edge.
        const float strip_width = width * toast.fraction();
        if (strip_width > 0.0f) {
            draw->AddRectFilled(ImVec2(min.x, max.y - kStripHeight), ImVec2(min.x + strip_width, max.y), strip, radius,
                                ImDrawFlags_RoundCornersBottom);
        }
        draw->AddRect(min, max, outline, radius, 0, 1.0f);
        // The toasts lie over everything; only a pointer not captured by a pop-up counts.
        if (ImGui::IsMouseHoveringRect(min, max, false)) {
            hovered[i] = true;
            ctx.set_cursor(lib_gui::CursorIcon::Hand);
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) clicked = i;
        }
        // Becomes the lower edge of the next toast, so a tall wrapped text pushes the later ones
        // further up.
        bottom = min.y - kGap;
    }
    hovered_ = std::move(hovered);
    // Done after the loop, which reads the list by reference; the clicked toast is still drawn in
    // this frame and leaves at the next advance.
    if (clicked) list_.dismiss(*clicked);
    // Keep the countdown and the strip moving while no input arrives.
    ctx.request_repaint_after(std::chrono::milliseconds(100));
}

}  // namespace lib_ovx::toasts

namespace lib_ovx::app {

void App::show_text_logs_as_toasts(lib_gui::Context& ctx) { toasts.show(ctx, log_receiver); }

}  // namespace lib_ovx::app
