/*
 * Paints the branded card with ImGui and works out its layout. The split at a fixed fraction of
 * the card's width drives both the geometry and the drawing: the text column ends where the
 * picture begins, and a card below the narrow limit gives its whole width to text. `background`
 * fills the card, lays the picture over the fill and returns the width left for text, so it has to
 * run before anything drawn on top, `outline` and `introduction` included. The drawing functions
 * need a current ImGui window, whose draw list or cursor they use.
 */
#include "lib_ovx/branded_panel.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_utils/bytes.hpp"

namespace lib_ovx::images {
std::string_view about_dark();
std::string_view about_light();
}  // namespace lib_ovx::images

namespace lib_ovx::branded_panel {
namespace {
// Serves both as the share of the card's width where the picture starts and as the u coordinate
// where its shown part starts. The 0.715 in `picture_uv` is the middle of 0.43 to 1 and has to
// change with it.
constexpr float kPictureStart = 0.43f;
constexpr std::string_view kDarkUri = "bytes://./images/about-dark-002.png";
constexpr std::string_view kLightUri = "bytes://./images/about-light-002.png";

ImVec2 im(lib_geometry::Pos2 p) { return ImVec2(p.x, p.y); }

// The early return makes this cheap to call in each frame: the bytes are handed over only while
// the URI is unknown.
void ensure_registered(lib_gui::Context& ctx, std::string_view uri, std::string_view bytes) {
    if (ctx.images().included_bytes(uri)) return;
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    ctx.images().include_bytes(std::string(uri), lib_utils::share_bytes({first, first + bytes.size()}));
}

}  // namespace

// Uses the same strict comparison as `picture_rect`, so the two agree at the limit: a card 580
// wide still has a picture, and a text column of 249.4.
float text_column_width(float card_width) {
    return card_width < kNarrowBelow ? card_width : kPictureStart * card_width;
}

std::optional<Rect> picture_rect(const Rect& card) {
    if (card.width() < kNarrowBelow) return std::nullopt;
    return Rect{lib_geometry::Pos2{card.min.x + kPictureStart * card.width(), card.min.y}, card.max};
}

// A wide area keeps the full width and crops top and bottom equally: 400 by 200 gives a = 2, k is
// about 0.84, so v runs from about 0.29 to 0.71. A narrow one keeps the full height and crops the
// sides around u = 0.715.
Rect picture_uv(float area_width, float area_height) {
    constexpr float kVisible = 1.0f - kPictureStart;  // 0.57
    constexpr float k = kVisible * 1041.0f / 705.0f;
    // A height of zero would divide by zero; taking k instead yields the uncropped part, u from
    // 0.43 to 1.
    const float a = area_height > 0.0f ? area_width / area_height : k;
    if (a > k) {
        const float v0 = (1.0f - k / a) / 2.0f;
        return Rect{lib_geometry::Pos2{kPictureStart, v0}, lib_geometry::Pos2{1.0f, v0 + k / a}};
    }
    const float f = a * kVisible / k;
    const float u0 = 0.715f - f / 2.0f;
    return Rect{lib_geometry::Pos2{u0, 0.0f}, lib_geometry::Pos2{u0 + f, 1.0f}};
}

float background(lib_gui::Context& ctx, const Rect& card, float corner_radius) {
    const bool dark = ctx.visuals().dark_mode;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(im(card.min), im(card.max), dark ? IM_COL32(27, 27, 27, 255) : IM_COL32(255, 255, 255, 255),
                        corner_radius);
    const auto picture = picture_rect(card);
    if (!picture) return card.width();
    // Whole physical pixels.
    const float ppp = ctx.pixels_per_point();
    // At 1.5 pixels per point, 100.5 becomes 150.75 pixels, rounds to 151 and returns as about
    // 100.67 points.
    const auto snap = [ppp](float v) { return std::round(v * ppp) / ppp; };
    const ImVec2 min(snap(picture->min.x), snap(picture->min.y));
    const ImVec2 max(snap(picture->max.x), snap(picture->max.y));
    const std::string_view uri = dark ? kDarkUri : kLightUri;
    ensure_registered(ctx, uri, dark ? images::about_dark() : images::about_light());
    // While the picture is being decoded its place stays the card's fill.
    if (auto texture = ctx.images().load_texture(uri)) {
        const Rect uv = picture_uv(max.x - min.x, max.y - min.y);
        draw->AddImageRounded(lib_gui::imgui_texture_id(*texture), min, max, im(uv.min), im(uv.max),
                              IM_COL32_WHITE, corner_radius, ImDrawFlags_RoundCornersRight);
    }
    return text_column_width(card.width());
}

void outline(lib_gui::Context& ctx, const Rect& card) {
    const auto stroke = ctx.visuals().widgets.noninteractive.bg_stroke;
    ImGui::GetWindowDrawList()->AddRect(im(card.min), im(card.max), stroke.color.to_imgui(), kCornerRadius, 0, 1.0f);
}

void introduction(lib_gui::Context& ctx) {
    const ImU32 ink = ctx.visuals().dark_mode ? IM_COL32_WHITE : IM_COL32_BLACK;
    const std::string name = "Orvanta\nPlanner\u2122";
    ctx.note_text(name);
    ImFont* bold = ctx.font(lib_gui::fonts::FontId{34.0f, lib_gui::fonts::FontFamily::named(lib_gui::fonts::kInterBoldFamily)});
    ImFont* body = ctx.font(lib_gui::fonts::FontId{20.0f, lib_gui::fonts::FontFamily::named(lib_gui::fonts::kInterFamily)});
    ImGui::PushStyleColor(ImGuiCol_Text, ink);
    // Without the font the text is drawn in the current one; the pop repeats the condition to keep
    // ImGui's font stack balanced.
    if (bold) ImGui::PushFont(bold);
    ImGui::TextUnformatted(name.c_str());
    if (bold) ImGui::PopFont();
    ImGui::Dummy(ImVec2(0.0f, 26.0f));
    const std::string description = lib_gui::i18n::text(ctx, "app-description");
    ctx.note_text(description);
    if (body) ImGui::PushFont(body);
    // Zero wraps at the right end of the window's content area, so the caller sets the column's
    // width through the window.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(description.c_str());
    ImGui::PopTextWrapPos();
    if (body) ImGui::PopFont();
    ImGui::PopStyleColor();
}

}  // namespace lib_ovx::branded_panel
