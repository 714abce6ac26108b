/*
 * These functions turn text into shapes laid out from the origin, then put a box with a leader
 * line around them. Text that needs the bidirectional renderer becomes an image; other text, or
 * text whose rendering fails, is broken into lines with ImGui's font measures, or with an
 * estimated character width when there is no font. The resulting `LabelContent` can still be
 * recoloured before `label_box_shapes` consumes it and moves its shapes into place. The position
 * selector at the end stands apart and draws its widgets directly with ImGui.
 */
#include "lib_gui/plan/painter/plan_labels.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include <imgui.h>

#include "lib_gui/plan/painter/shape_sink.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/text/script_queries.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"

namespace lib_gui::plan::painter {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; counting the others counts characters, so a
// two-byte "é" counts once.
std::size_t codepoints(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A rectangle with its two left corners rounded, as a closed convex polygon.
PathShape left_rounded_rect(const Rect& rect, float radius, GuiColor fill) {
    PathShape path;
    path.closed = true;
    path.fill = fill;
    // Half the height is the limit because two corners share the left side; a larger radius would
    // make their arcs cross.
    const float r = std::clamp(radius, 0.0f, std::min(rect.width(), rect.height() * 0.5f));
    constexpr int kSteps = 6;
    path.points.reserve(2 * (kSteps + 1) + 2);
    path.points.push_back(rect.max);                       // bottom right
    for (int i = 0; i <= kSteps; ++i) {                    // bottom-left corner
        // The angle runs from π/2 to π, and with y pointing down that leads from the bottom edge
        // up to the left edge. The next loop goes on from π to 3π/2, so the outline keeps one
        // direction and stays convex.
        const float a = std::numbers::pi_v<float> * 0.5f + std::numbers::pi_v<float> * 0.5f * i / kSteps;
        path.points.push_back(Pos2{rect.min.x + r + r * std::cos(a), rect.max.y - r + r * std::sin(a)});
    }
    for (int i = 0; i <= kSteps; ++i) {                    // top-left corner
        const float a = std::numbers::pi_v<float> + std::numbers::pi_v<float> * 0.5f * i / kSteps;
        path.points.push_back(Pos2{rect.min.x + r + r * std::cos(a), rect.min.y + r + r * std::sin(a)});
    }
    path.points.push_back(Pos2{rect.max.x, rect.min.y});   // top right
    return path;
}

bool has_plane_beyond_bmp(std::string_view text) {
    for (const char c : text) {
        // A lead byte of the form 11110xxx starts a four-byte UTF-8 sequence, which is how
        // characters from U+10000 upwards are written.
        if ((static_cast<unsigned char>(c) & 0xF8) == 0xF0) return true;
    }
    return false;
}

}  // namespace

LabelContent layout_universal_plan_text(Context* ctx, Id renderer_id, std::string_view text,
                                        std::span<const fonts::UniversalFallbackFont> fonts, float size,
                                        float wrap_width, float line_height, GuiColor color) {
    // Without a context there is no renderer, so such text also takes the plain layout at the end.
    if (ctx != nullptr && (text::needs_bidi_renderer(text, fonts) || has_plane_beyond_bmp(text))) {
        text::BidiTextRenderer& renderer = text::shared_bidi_text_renderer(*ctx, renderer_id);
        // The text is rendered in white and its colour is given as the image's tint, so `recolor`
        // can change it later without another rendering.
        text::BidiTextRequest request{text,      fonts, wrap_width, size, line_height,
                                      lib_geometry::Color32(255, 255, 255, 255), ctx->pixels_per_point()};
        if (auto rendered = renderer.render(request); rendered && rendered->texture) {
            // The text's ink from its leftmost pixel: a right-to-left paragraph lies at
            // the right of the renderer's box, so the box itself would be mostly empty.
            // Measured and drawn at the same width; tall marks reach out above and below.
            const text::LeftAlignedBidiText shown = text::left_aligned_bidi_text(*rendered, wrap_width);
            // The image may start above 0 and end below the text's size. The size returned leaves
            // those parts out, so tall marks don't make the label's box grow.
            return LabelContent{shown.size,
                                {ImageShape{Rect{Pos2{0.0f, -shown.above}, Pos2{shown.size.x, shown.size.y + shown.below}},
                                            rendered->texture->id(), shown.uv, color}}};
        }
    }
    return layout_plan_text(ctx, fonts::FontFamily::named(fonts::kUniversalTextFamily), text, size, wrap_width, color);
}

// This changes only text and images. It belongs before `label_box_shapes`, which gives the leader
// line and outline their own `text_color`.
void recolor(LabelContent& content, GuiColor color) {
    for (auto& shape : content.shapes) {
        if (auto* text = std::get_if<TextShape>(&shape)) text->color = color;
        if (auto* image = std::get_if<ImageShape>(&shape)) image->tint = color;
    }
}

LabelContent layout_plan_text(Context* ctx, const fonts::FontFamily& family, std::string_view text, float size,
                              float wrap_width, GuiColor color) {
    LabelContent content;
    const fonts::FontId id{size, family};
    ImFont* font = ctx != nullptr ? ctx->fonts().scaled_font(family).layout : nullptr;
    if (ctx != nullptr) ctx->fonts().note_scaled_text(text);
    // Lines are stacked `size` apart from y = 0, and the width is that of the widest: three lines
    // at size 16 lie at 0, 16 and 32 and give a height of 48.
    const auto add_line = [&](std::string_view line, float width) {
        content.shapes.push_back(TextShape{Pos2{0.0f, content.size.y}, id, std::string(line), color});
        content.size.x = std::max(content.size.x, width);
        content.size.y += size;
    };
    if (font == nullptr || font->FontSize <= 0.0f) {
        // Each character 0.55 × size wide, wrapped by characters.
        const float per_char = 0.55f * size;
        // At size 16 a character counts as 8.8 wide, so a wrap width of 200 gives 22 characters
        // per line. The lower limit of one keeps the loop moving when the width is too small for
        // any.
        const std::size_t per_line =
            std::max<std::size_t>(1, static_cast<std::size_t>(std::max(wrap_width / per_char, 1.0f)));
        std::size_t start = 0;
        std::size_t count = 0;
        // The index runs one past the last byte so that the end counts as a boundary and the last
        // line is added too.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const bool boundary = i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
            if (!boundary) continue;
            // `count` is the number of characters before `i` on the current line. With two per
            // line, "abc" is cut at "c", which then counts as the first character of the next
            // line.
            if (i == text.size() || count == per_line) {
                const std::string_view line = text.substr(start, i - start);
                add_line(line, per_char * static_cast<float>(codepoints(line)));
                start = i;
                count = 0;
            }
            ++count;
        }
        if (text.empty()) content.size.y = size;
        return content;
    }
    // The word-wrap call takes a scale relative to the font's own size, whereas `CalcTextSizeA`
    // takes the size itself.
    const float scale = size / font->FontSize;
    const char* begin = text.data();
    const char* const end = text.data() + text.size();
    if (begin == end) {
        // An empty text adds no shape here but still takes the height of one line, so its box
        // doesn't collapse.
        content.size.y = size;
        return content;
    }
    // A text without line breaks that is narrower than the wrap width stays one line:
    // measured once, without the word-wrap scan. Trailing blanks are left out as below.
    if (std::none_of(begin, end, [](char c) { return c == '\n' || c == '\r' || c == '\0'; })) {
        const ImVec2 whole = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
        // The small margin leaves a text that only just fits to the wrap scan below: with a wrap
        // width of 200, only widths under 199.8 are settled here.
        if (whole.x < 0.999f * wrap_width) {
            const char* line_end = end;
            while (line_end > begin && line_end[-1] == ' ') --line_end;
            // The first measurement holds only if no trailing blank was dropped; otherwise the
            // shorter text is measured again so that the box fits what is shown.
            const float width =
                line_end == end ? whole.x : font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, line_end).x;
            add_line(std::string_view(begin, static_cast<std::size_t>(line_end - begin)), width);
            return content;
        }
    }
    while (begin < end) {
        const char* wrap = font->CalcWordWrapPositionA(scale, begin, end, wrap_width);
        // At least one byte is taken each time, or the loop would never end when the wrap position
        // doesn't move.
        if (wrap == begin) wrap = begin + 1;
        // Only the shown line is shortened; the next one still starts from `wrap`, with its
        // leading blanks and newlines skipped.
        const char* line_end = wrap;
        while (line_end > begin && (line_end[-1] == ' ' || line_end[-1] == '\n')) --line_end;
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, line_end);
        add_line(std::string_view(begin, static_cast<std::size_t>(line_end - begin)), extent.x);
        begin = wrap;
        while (begin < end && (*begin == ' ' || *begin == '\n')) ++begin;
    }
    return content;
}

// The origin is the labelled item's anchor, and `offset` leads from there to the label. `content`
// is taken by value because its shapes are moved into `out`. Sizes follow the font: at 16 the
// lines are 1 wide, and content of 40 × 16 gets a box of 54.4 × 22.4 without an accent.
void label_box_shapes(LabelContent content, GuiColor text_color, std::optional<GuiColor> accent,
                      std::vector<Shape>& out, Vec2 offset, float font_size) {
    const float f = font_size;
    const float line = f / 16.0f;
    const float top = -0.2f * f;
    const float bottom = content.size.y + 0.2f * f;
    const float height = bottom - top;
    // The accent strip's width follows the box's height, so it grows with the number of lines: a
    // height of 22.4 gives about 15.
    const float accent_width = accent ? 0.67f * height : 0.0f;
    const float left = -0.45f * f;
    const float right = content.size.x + 0.45f * f + accent_width;
    const float width = right - left;
    const float n = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // A zero offset has no direction; it is kept as it is, which avoids dividing by zero and
    // centres the box on the anchor.
    const Vec2 u = n > 0.0f ? Vec2{offset.x / n, offset.y / n} : offset;
    // The centre is pushed out by half the box along the offset's direction. For an offset of (0,
    // −20) and a height of 22.4 it lies at y = −31.2, so the box's lower edge is exactly at −20.
    const Pos2 c{offset.x + u.x * width * 0.5f, offset.y + u.y * height * 0.5f};
    const Rect box{Pos2{c.x - width * 0.5f, c.y - height * 0.5f}, Pos2{c.x + width * 0.5f, c.y + height * 0.5f}};
    // With an accent the radius is at most half the strip's width, so that the rounded corners
    // stay within the strip.
    const float radius =
        std::clamp(accent ? std::min(0.4f * f, 0.5f * accent_width) : 0.4f * f, 0.0f, 255.0f);
    const GuiColor paper = GuiColor::from_rgb(250, 250, 250);
    // An outline inside the edge: the stroke's centre line lies half its width in.
    const Rect inner{box.min + Vec2{line * 0.5f, line * 0.5f}, box.max - Vec2{line * 0.5f, line * 0.5f}};

    // The leader runs to the box's centre and comes first, so that the paper added after it covers
    // the part inside the box.
    out.push_back(LineSegmentShape{Pos2{0.0f, 0.0f}, c, Stroke{line, text_color}});
    if (!accent) {
        out.push_back(RectShape{box, radius, paper, Stroke{}});
        out.push_back(RectShape{inner, radius, GuiColor::transparent(), Stroke{line, text_color}});
    } else {
        out.push_back(RectShape{box, radius, paper, Stroke{}});
        out.push_back(left_rounded_rect(Rect{box.min, Pos2{box.min.x + accent_width, box.max.y}}, radius, *accent));
        out.push_back(LineSegmentShape{Pos2{box.min.x + accent_width, box.min.y},
                                       Pos2{box.min.x + accent_width, box.max.y}, Stroke{line, text_color}});
        // The outline follows the strip, whose fill reaches the box's edge and would otherwise
        // cover it.
        out.push_back(RectShape{inner, radius, GuiColor::transparent(), Stroke{line, text_color}});
    }
    // The text is centred in the space right of the strip, hence the shift by half the strip's
    // width.
    const Vec2 text_pos{c.x + accent_width * 0.5f - content.size.x * 0.5f, c.y - content.size.y * 0.5f};
    for (Shape& shape : content.shapes) {
        translate(shape, text_pos);
        out.push_back(std::move(shape));
    }
}

void styled_shapes(Context* ctx, std::string_view text, GuiColor text_color, std::optional<GuiColor> accent,
                   std::vector<Shape>& out, float offset_x, float offset_y, float font_size) {
    // The wrap width grows with the font, so lines break at the same places at any size as far as
    // the glyph widths scale: size 16 wraps at 200.
    label_box_shapes(layout_plan_text(ctx, fonts::FontFamily::proportional(), text, font_size, 12.5f * font_size,
                                      text_color),
                     text_color, accent, out, Vec2{offset_x, offset_y}, font_size);
}

// The radio buttons form rows of three. `changed` is set by any click, including one on the
// position already chosen.
Response ui_label_position_selector(Context& ctx, lib_geometry::LabelPosition& position) {
    (void)ctx;
    Response response;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushID("label_position_grid");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        ImVec2(style.ItemSpacing.x * 0.3f, style.ItemSpacing.y * 0.3f));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    for (std::size_t i = 0; i < lib_geometry::kLabelPositions.size(); ++i) {
        const auto value = lib_geometry::kLabelPositions[i];
        if (i % 3 != 0) ImGui::SameLine();
        // The buttons share one label, so the index on the ID stack is what tells them apart for
        // ImGui.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::RadioButton("##position", position == value)) {
            position = value;
            response.clicked = true;
            response.changed = true;
        }
        response.hovered = response.hovered || ImGui::IsItemHovered();
        ImGui::PopID();
    }
    // This must be read right after the loop, while the last button is still ImGui's latest item;
    // its lower right corner closes the grid's rectangle.
    const ImVec2 end = ImGui::GetItemRectMax();
    ImGui::PopStyleVar();
    ImGui::PopID();
    response.rect = Rect{Pos2{start.x, start.y}, Pos2{std::max(end.x, start.x), std::max(end.y, start.y)}};
    return response;
}

}  // namespace lib_gui::plan::painter
