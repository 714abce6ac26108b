/*
 * Answers questions about languages, characters and font coverage, keeping no state between calls.
 * Language tags are compared as lower-case text, characters against fixed ranges, and font
 * coverage by opening the font's bytes in FreeType. The choice of renderer combines the ICU script
 * of the characters with the fallback fonts on offer.
 */
#include "lib_gui/toolkit/text/script_queries.hpp"

#include <algorithm>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/uscript.h>

#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::text {

std::optional<UniversalFallbackFont> language_font(std::string_view language_tag) {
    const std::string tag = lib_utils::text::ascii_lower(language_tag);
    const std::string_view primary = std::string_view(tag).substr(0, tag.find('-'));
    const auto holds = [&](std::string_view part) { return tag.find(part) != std::string::npos; };
    if (primary == "ja") return UniversalFallbackFont::JP;
    if (primary == "zh") {
        // Tested before "-hant", so that "zh-Hant-HK" gives HK and not TC.
        if (holds("-hk")) return UniversalFallbackFont::HK;
        if (holds("-hant") || holds("-tw")) return UniversalFallbackFont::TC;
        return UniversalFallbackFont::SC;
    }
    if (primary == "ko") return UniversalFallbackFont::KR;
    if (primary == "ar") return UniversalFallbackFont::Arabic;
    return std::nullopt;
}

bool requires_visible_glyph(char32_t c) {
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (in(0x0000, 0x0020) || in(0x007F, 0x009F)) return false;
    if (lib_utils::text::is_white_space(c)) return false;
    if (c == 0x061C || c == 0xFEFF) return false;
    // For example, the selector U+FE0F after an emoji and the joiner U+200D inside one both give
    // false.
    if (in(0xFE00, 0xFE0F) || in(0x200B, 0x200F) || in(0x202A, 0x202E) || in(0x2060, 0x2069) ||
        in(0xE0100, 0xE01EF)) {
        return false;
    }
    return true;
}

void retain_missing_glyphs(std::set<char32_t>& characters, const fonts::FontBytes& font) {
    if (characters.empty() || font.bytes.empty()) return;
    FT_Library library = nullptr;
    // A failure here or on opening the face removes nothing, so the whole set still counts as
    // missing.
    if (FT_Init_FreeType(&library) != 0) return;
    FT_Face face = nullptr;
    // FreeType reads these bytes in place without copying them, so they must stay alive until
    // FT_Done_Face.
    if (FT_New_Memory_Face(library, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()),
                           static_cast<FT_Long>(font.face_index), &face) == 0) {
        std::erase_if(characters, [face](char32_t c) { return FT_Get_Char_Index(face, c) != 0; });
        // The face belongs to the library, so it is released first.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

bool needs_bidi_renderer(std::string_view text, std::span<const UniversalFallbackFont> fonts) {
    const auto has = [fonts](std::initializer_list<UniversalFallbackFont> wanted) {
        return std::ranges::any_of(fonts, [&](UniversalFallbackFont f) {
            return std::ranges::find(wanted, f) != wanted.end();
        });
    };
    using enum UniversalFallbackFont;
    // Whether each font-dependent script qualifies is settled once, on first sight.
    std::optional<bool> hangul, han, kana;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = lib_utils::next_code_point(text, offset);
        if (c < 0x0600) continue;  // Latin, Greek, Cyrillic, Armenian, Hebrew: never
        UErrorCode status = U_ZERO_ERROR;
        switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
            case USCRIPT_ARABIC: return true;
            case USCRIPT_HANGUL:
                // Hangul text with only JP in `fonts` stores false here, and later syllables skip
                // the search but the scan goes on, as an Arabic character may still follow.
                if (!hangul) hangul = has({KR});
                if (*hangul) return true;
                break;
            case USCRIPT_HAN:
                if (!han) han = has({SC, TC, HK, JP});
                if (*han) return true;
                break;
            case USCRIPT_HIRAGANA:
            case USCRIPT_KATAKANA:
                if (!kana) kana = has({JP});
                if (*kana) return true;
                break;
            // Shared punctuation such as U+3002 has the Common script and ends up here, so it
            // doesn't call for the bidirectional renderer by itself.
            default: break;
        }
    }
    return false;
}

}  // namespace lib_gui::text
