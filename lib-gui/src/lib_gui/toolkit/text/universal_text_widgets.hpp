#pragma once
// The widgets through which views show project message texts: each text is drawn
// by the toolkit when it can, or through a `BidiTextRenderer` when it needs
// bidirectional reordering, Arabic shaping or a CJK fallback font
// (`needs_bidi_renderer`). A renderer error is never shown: the text then falls
// back to the toolkit's own layout in the "Universal Text" family.
//
//     const UniversalText label{universal_font_id(ctx, TextStyle::Body), name, fonts, colour};
//     Response r = show_universal_text_with_shared_renderer(ctx, Id::from_text("message_schedule_bidi_renderer"),
//                                                           label, 220.0f, Sense::click_only());
//
// Each view keeps its own renderer in the GUI memory under an id of its own
// (`shared_bidi_text_renderer`), so caches are per view; the `_with_shared_renderer`
// forms use the one kept under their id, the plain forms the renderer given. Main
// thread only.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/text/bidi_text_renderer.hpp"
#include "lib_gui/toolkit/text/universal_text.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::text {

// How the toolkit's fallback layout treats a long text.
enum class WrapMode {
    Extend,    // one line, as wide as it is
    Wrap,      // wrapped at the width, any number of lines
    Truncate,  // one line cut at the width, anywhere, ending with "…"
};

// One text to show. `fonts` is the fallback font list (usually the project's order).
struct UniversalText {
    fonts::FontId font_id;
    std::string_view text;
    std::span<const UniversalFallbackFont> fonts;
    GuiColor color = GuiColor::from_rgb(255, 255, 255);
    WrapMode wrap_mode = WrapMode::Extend;
};

// The "Universal Text" family at `size` points, or at the size of a text style.
fonts::FontId universal_font_id(float size);
fonts::FontId universal_font_id(Context& ctx, fonts::TextStyle text_style);

// The toolkit's metrics of `font_id` at the window's current scale.
UniversalTextMetrics universal_text_metrics(Context& ctx, const fonts::FontId& font_id);

// The renderer kept under `id` in the GUI memory (which owns it), made empty when there
// is none. It uploads through the context's texture registry (without one, every
// rendering fails and the widgets draw toolkit text).
BidiTextRenderer& shared_bidi_text_renderer(Context& ctx, Id id);

// Nothing when the toolkit can draw the text; otherwise the rendered texture or the
// renderer's error (which callers drop).
[[nodiscard]] lib_utils::Result<std::optional<BidiTextTexture>> render_universal_bidi_text_if_needed(
    Context& ctx, BidiTextRenderer& renderer, const UniversalText& text, float max_width);

// Allocates the text's size (a texture: min(its width, max(max_width, 1)) × its
// height; toolkit text: its laid-out size within the same width, at least 1 high)
// with `sense`, and draws the text in it, left-aligned and vertically centred.
Response show_universal_text(Context& ctx, BidiTextRenderer& renderer, const UniversalText& text,
                             float max_width, Sense sense);
// Draws the text into `rect` without allocating: left-aligned, vertically centred,
// a texture cropped to the rectangle.
void paint_universal_text(Context& ctx, BidiTextRenderer& renderer, const UniversalText& text,
                          const lib_geometry::Rect& rect);
Response show_universal_text_with_shared_renderer(Context& ctx, Id renderer_id, const UniversalText& text,
                                                  float max_width, Sense sense);
void paint_universal_text_with_shared_renderer(Context& ctx, Id renderer_id, const UniversalText& text,
                                               const lib_geometry::Rect& rect);

// Paints the texture's box into `rect` at its own scale: a smaller rectangle crops it;
// a rectangle as high as the box or higher gets the overhangs above and below it too.
void paint_bidi_text_at(Context& ctx, const lib_geometry::Rect& rect, const BidiTextTexture& texture);
// Allocates the texture's ink from its leftmost visible pixel (at most `max_width`
// wide, hover only) and paints that part, so right-to-left text placed at the right
// of its box starts at the allocation's left edge.
Response show_bidi_text_left_aligned(Context& ctx, const BidiTextTexture& texture, float max_width);

// The texture region `paint_bidi_text_at` shows for a rectangle of `rect_size`, the
// rectangle it paints that region into for `rect`, and the region, allocation size
// and overhangs painted beyond the allocation of `show_bidi_text_left_aligned`.
lib_geometry::Rect bidi_text_uv(const BidiTextTexture& texture, lib_geometry::Vec2 rect_size);
lib_geometry::Rect bidi_text_image_rect(const BidiTextTexture& texture, const lib_geometry::Rect& rect);
struct LeftAlignedBidiText {
    lib_geometry::Vec2 size;
    lib_geometry::Rect uv;
    float above = 0.0f;
    float below = 0.0f;
};
LeftAlignedBidiText left_aligned_bidi_text(const BidiTextTexture& texture, float max_width);

// One line of `text` cut so that it and a final "…" fit `max_width` (the text itself
// when it fits), measured in the toolkit font `font_id`.
std::string truncate_to_width(Context& ctx, const fonts::FontId& font_id, std::string_view text, float max_width);

}  // namespace lib_gui::text

namespace lib_gui {
// The text renderer's widgets are also reached as `lib_gui::bidi_text`.
namespace bidi_text = text;
}  // namespace lib_gui
