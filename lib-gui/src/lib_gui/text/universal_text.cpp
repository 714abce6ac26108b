/*
 * Sends text to the bidi renderer only when its script or fonts call for it. Callers have three
 * results to tell apart: an error, success with an empty optional (no texture needed), and a
 * texture.
 */
#include "lib_gui/text/universal_text.hpp"

#include <algorithm>

#include "lib_gui/text/script_queries.hpp"

namespace lib_gui::text {

BidiTextRequest universal_bidi_request(std::string_view text, std::span<const UniversalFallbackFont> fonts,
                                       float max_width, const UniversalTextMetrics& metrics,
                                       lib_geometry::Color32 color) {
    // A zero or negative width is raised to 1 before it reaches the renderer.
    return {text,  fonts, std::max(max_width, 1.0f), metrics.font_size, metrics.line_height,
            color, metrics.pixels_per_point};
}

lib_utils::Result<std::optional<BidiTextTexture>> render_universal_bidi_text_if_needed(
    BidiTextRenderer& renderer, std::string_view text, const UniversalTextMetrics& metrics,
    lib_geometry::Color32 color, std::span<const UniversalFallbackFont> fonts, float max_width) {
    // Checked first, so text that doesn't need the renderer never costs a render.
    if (!needs_bidi_renderer(text, fonts)) return std::optional<BidiTextTexture>{};
    auto texture = renderer.render(universal_bidi_request(text, fonts, max_width, metrics, color));
    if (!texture) return std::unexpected(texture.error());
    return std::optional<BidiTextTexture>(std::move(*texture));
}

}  // namespace lib_gui::text
