/*
 * Sorts characters by whether they need a glyph of their own and picks a fallback font from a
 * language tag. Both functions are plain chains of tests without shared state, where the first
 * match decides.
 */
#include "lib_gui/fonts/script_fonts.hpp"

#include <string>

#include "lib_utils/text.hpp"

namespace lib_gui::fonts {

using lib_model::text_render::UniversalFallbackFont;

bool requires_visible_glyph(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (lib_utils::text::is_white_space(c)) return false;
    if (c == 0x061C || c == 0xFEFF) return false;
    if (c >= 0xFE00 && c <= 0xFE0F) return false;
    if (c >= 0x200B && c <= 0x200F) return false;
    if (c >= 0x202A && c <= 0x202E) return false;
    if (c >= 0x2060 && c <= 0x2069) return false;
    if (c >= 0xE0100 && c <= 0xE01EF) return false;
    return true;
}

std::optional<UniversalFallbackFont> language_font(std::string_view tag) {
    const std::string lower = lib_utils::text::ascii_lower(tag);
    // Without a hyphen `find` gives npos and the whole tag is the primary part.
    const std::string_view primary = std::string_view(lower).substr(0, lower.find('-'));
    if (primary == "ja") return UniversalFallbackFont::JP;
    if (primary == "zh") {
        // Tested first so that "zh-Hant-HK" gives HK; the "-hant" test would otherwise claim it
        // for TC.
        if (lower.find("-hk") != std::string::npos) return UniversalFallbackFont::HK;
        if (lower.find("-hant") != std::string::npos) return UniversalFallbackFont::TC;
        if (lower.find("-tw") != std::string::npos) return UniversalFallbackFont::TC;
        return UniversalFallbackFont::SC;
    }
    if (primary == "ko") return UniversalFallbackFont::KR;
    if (primary == "ar") return UniversalFallbackFont::Arabic;
    return std::nullopt;
}

}  // namespace lib_gui::fonts
