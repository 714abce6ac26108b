/*
 * Connects the toolkit's way of sizing text with the bidirectional renderer. Toolkit sizes are
 * turned into em sizes by a ratio read from the Inter font, then packed with the text, fonts and
 * colour into a request. The renderer is called only for texts whose characters and fonts need it.
 */
#include "lib_gui/toolkit/text/universal_text.hpp"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "lib_gui/toolkit/text/script_queries.hpp"

namespace lib_gui::text {

namespace {

// Inter's em divided by its height from ascender to descender.
float inter_em_per_height() {
    float ratio = 1.0f;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return ratio;
    const fonts::FontBytes inter = fonts::inter_regular();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, inter.bytes.data(), static_cast<FT_Long>(inter.bytes.size()), 0, &face) == 0) {
        // FreeType's descender is normally negative, so this is the full height. An em of 1000
        // with 950 and -250 gives 1000 / 1200, and a toolkit size of 12 becomes an em size of 10.
        const int height = face->ascender - face->descender;
        if (height > 0) ratio = static_cast<float>(face->units_per_EM) / static_cast<float>(height);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ratio;
}

}  // namespace

float UniversalTextMetrics::em_size_of_toolkit_size(float toolkit_size) {
    // Computed on the first call and kept for the life of the process, including the ratio of 1
    // used when the font can't be read.
    static const float em_per_height = inter_em_per_height();
    return toolkit_size * em_per_height;
}

UniversalTextMetrics UniversalTextMetrics::from_toolkit(float toolkit_size, float row_height,
                                                        float pixels_per_point) {
    return {em_size_of_toolkit_size(toolkit_size), row_height, pixels_per_point};
}

BidiTextRequest universal_bidi_request(std::string_view text, std::span<const UniversalFallbackFont> fonts,
                                       float max_width, const UniversalTextMetrics& metrics,
                                       lib_geometry::Color32 color) {
    // A zero or negative width is raised to 1.
    return {text,  fonts, std::max(max_width, 1.0f), metrics.font_size, metrics.line_height,
            color, metrics.pixels_per_point};
}

lib_utils::Result<std::optional<BidiTextTexture>> render_universal_bidi_text_if_needed(
    BidiTextRenderer& renderer, std::string_view text, const UniversalTextMetrics& metrics,
    lib_geometry::Color32 color, std::span<const UniversalFallbackFont> fonts, float max_width) {
    // An empty optional is no error: it tells the caller to let the toolkit draw the text.
    if (!needs_bidi_renderer(text, fonts)) return std::optional<BidiTextTexture>{};
    auto texture = renderer.render(universal_bidi_request(text, fonts, max_width, metrics, color));
    if (!texture) return std::unexpected(texture.error());
    return std::optional<BidiTextTexture>(std::move(*texture));
}

}  // namespace lib_gui::text
