// Painting the destination drag card on the toolkit's foreground layer.
#include <imgui.h>

#include "lib_gui/plan/destination_drag/drag_session.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/views/fallback_fonts.hpp"

namespace lib_gui::plan::destination_drag {
namespace {

constexpr float kDragCardTitleSize = 14.0f;
// Used for both rendering and aligning the title; the two calls need the same limit for the
// measured size to fit the image.
constexpr float kDragCardTitleMaxWidth = 1024.0f;
constexpr float kDragCardCornerRadius = 6.0f;
constexpr float kDragCardBadgeRadius = 8.0f;

// Each line is measured and painted through this helper with the same size (11.5 count, 12 hint,
// 10 badge). Changing one call without its partner would make the layout disagree with the text
// drawn.
fonts::FontId drag_card_font(float size) { return fonts::FontId{size, fonts::FontFamily::proportional()}; }

struct DragCardColours {
    GuiColor fill;
    GuiColor stroke;
    GuiColor badge;
};

DragCardColours drag_card_colours(bool warning) {
    if (warning) {
        return {GuiColor::from_rgba_unmultiplied(122, 31, 31, 240), GuiColor::from_rgb(245, 112, 112),
                GuiColor::from_rgb(180, 52, 52)};
    }
    return {GuiColor::from_rgba_unmultiplied(30, 34, 44, 230), GuiColor::from_rgb(130, 130, 130),
            GuiColor::from_rgb(54, 104, 255)};
}

}  // namespace

// Runs in three steps: prepare the title, measure the lines for layout_drag_card, then paint from
// back to front, since later shapes cover earlier ones.
void paint_drag_card(Context& ctx, const DragCardPaint& card,
                     const std::vector<lib_model::text_render::UniversalFallbackFont>& font_order) {
    const DragCardText& words = card.text;
    const std::vector<fonts::UniversalFallbackFont> font_list = views::toolkit_fonts(font_order);
    const GuiColor white = GuiColor::from_rgb(255, 255, 255);
    const GuiColor grey = GuiColor::from_rgb(220, 220, 220);

    // The title: an image from the shared text renderer, or the toolkit's own line.
    const text::UniversalText title{text::universal_font_id(kDragCardTitleSize), words.title, font_list, white};
    text::BidiTextRenderer& renderer =
        text::shared_bidi_text_renderer(ctx, Id::from_text("destination_drag_overlay_bidi_renderer"));
    std::optional<text::BidiTextTexture> title_image;
    // The result is nested: both the outer value and the one inside it must be present before the
    // image is moved out. Otherwise title_image stays empty and the plain text is used.
    if (auto rendered = text::render_universal_bidi_text_if_needed(ctx, renderer, title, kDragCardTitleMaxWidth);
        rendered && *rendered) {
        title_image = std::move(**rendered);
    }
    std::optional<text::LeftAlignedBidiText> title_shown;
    if (title_image) title_shown = text::left_aligned_bidi_text(*title_image, kDragCardTitleMaxWidth);

    DragCardSizes sizes;
    // Measures the form of the title that was prepared, because the card's width and the rows
    // below it depend on this size.
    sizes.title = title_shown ? title_shown->size : text_size(ctx, title.font_id, words.title);
    if (words.count) sizes.count = text_size(ctx, drag_card_font(11.5f), *words.count);
    sizes.hint = text_size(ctx, drag_card_font(12.0f), words.hint);
    sizes.badge_label = text_size(ctx, drag_card_font(10.0f), words.badge);
    const DragCardLayout layout = layout_drag_card(card.pointer, sizes, words.count.has_value(), words.destinations);

    // The toolkit's foreground layer: above every window, without a window of its own
    // ("destination_drag_overlay").
    Painter painter(ctx, ImGui::GetForegroundDrawList());
    const DragCardColours colours = drag_card_colours(words.warning);
    // Painted before the card so that its fill covers all but their offset edges.
    for (const Rect& shadow : layout.shadows) {
        painter.rect_filled(shadow, kDragCardCornerRadius, GuiColor::from_rgba_unmultiplied(20, 24, 34, 90));
    }
    painter.rect_filled(layout.card, kDragCardCornerRadius, colours.fill);
    painter.rect_stroke(layout.card, kDragCardCornerRadius, Stroke{1.0f, colours.stroke});
    // title_shown is set whenever title_image is, so this test also covers the dereferences of
    // title_shown below.
    if (title_image && title_image->texture) {
        // The image reaches beyond the title's row by above and below. The layout counts just
        // size, so these margins do not push the other rows apart.
        const Rect image{Pos2{layout.title.x, layout.title.y - title_shown->above},
                         Pos2{layout.title.x + title_shown->size.x, layout.title.y + title_shown->size.y + title_shown->below}};
        painter.image(title_image->texture->id(), image, title_shown->uv);
    } else {
        painter.text(layout.title, title.font_id, words.title, white);
    }
    if (layout.count && words.count) painter.text(*layout.count, drag_card_font(11.5f), *words.count, grey);
    painter.text(layout.hint, drag_card_font(12.0f), words.hint, grey);
    // Painted after the card's fill, which would otherwise hide it, and before its own label.
    painter.rect_filled(layout.badge, kDragCardBadgeRadius, colours.badge);
    painter.text(layout.badge_label, drag_card_font(10.0f), words.badge, GuiColor::from_rgb(245, 245, 245));
}

}  // namespace lib_gui::plan::destination_drag
