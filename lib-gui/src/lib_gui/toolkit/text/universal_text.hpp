#pragma once
// The decision of the universal text widgets: whether a text can be drawn by the
// toolkit or must go through the bidirectional text renderer, and the rendering
// request for it. The widgets take the font's size and row height and the display
// scale from the toolkit and paint the texture, or fall back to the toolkit's own
// layout when no texture comes back.

#include <optional>
#include <span>
#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/text/bidi_text_renderer.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::text {

// What the toolkit says about the font a text is drawn in. Points.
struct UniversalTextMetrics {
    float font_size = 0.0f;    // the em size
    float line_height = 0.0f;  // the toolkit's row height of the font at the current scale
    float pixels_per_point = 1.0f;

    // The toolkit sizes a font by the height from its ascender to its descender, not
    // by its em: a toolkit font of `toolkit_size` points draws Inter at this em size,
    // which the renderer must be given so that its texts match the toolkit's.
    static float em_size_of_toolkit_size(float toolkit_size);
    static UniversalTextMetrics from_toolkit(float toolkit_size, float row_height, float pixels_per_point);
};

// The request for `text`: the fonts unchanged, `max_width` raised to at least 1.
BidiTextRequest universal_bidi_request(std::string_view text, std::span<const UniversalFallbackFont> fonts,
                                       float max_width, const UniversalTextMetrics& metrics,
                                       lib_geometry::Color32 color);

// Nothing when the toolkit can draw `text` itself (see `needs_bidi_renderer`);
// otherwise the renderer's texture or its error, which callers drop, drawing the
// text with the toolkit instead.
[[nodiscard]] lib_utils::Result<std::optional<BidiTextTexture>> render_universal_bidi_text_if_needed(
    BidiTextRenderer& renderer, std::string_view text, const UniversalTextMetrics& metrics,
    lib_geometry::Color32 color, std::span<const UniversalFallbackFont> fonts, float max_width);

}  // namespace lib_gui::text
