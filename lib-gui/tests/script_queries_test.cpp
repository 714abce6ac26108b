// The script queries: language fonts, visible glyphs, glyph coverage and the
// decision whether a text needs the bidirectional text renderer.
#include "lib_gui/toolkit/text/script_queries.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace script_queries_test {

using lib_gui::text::UniversalFallbackFont;
using enum lib_gui::fonts::UniversalFallbackFont;

// The primary subtag must match as a whole and without regard to case, so "jav" and "zho" find no
// font although they begin like "ja" and "zh". For Chinese the region Hong Kong outranks the
// script: "zh-Hant-HK" gives HK while "zh-Hant" alone gives TC, and a bare "zh" falls back to SC.
// An empty primary subtag, as in "-ja", gives no font.
TEST(ScriptQueries, LanguageFont) {
    struct Case {
        const char* tag;
        std::optional<UniversalFallbackFont> expected;
    };
    const Case cases[] = {
        {"zh-Hant-HK", HK}, {"zh-TW", TC},      {"zh-Hans-CN", SC}, {"zh", SC},
        {"ZH-hant", TC},    {"zh-Hant-TW", TC}, {"zh-HK", HK},      {"ja-JP", JP},
        {"JA", JP},         {"ko", KR},         {"ko-KR", KR},      {"ar-EG", Arabic},
        {"ar", Arabic},     {"en-GB", {}},      {"he", {}},         {"jav", {}},
        {"zho", {}},        {"", {}},           {"-ja", {}},        {"j", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lib_gui::text::language_font(c.tag), c.expected) << c.tag;
}

TEST(ScriptQueries, RequiresVisibleGlyph) {
    const char32_t invisible[] = {
        0x0000, 0x0009, 0x000A, 0x0020, 0x007F, 0x0085, 0x009F, 0x00A0, 0x1680, 0x2000, 0x200A,
        0x2028, 0x2029, 0x202F, 0x205F, 0x3000,  // white space
        0x061C, 0xFEFF, 0xFE00, 0xFE0F, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202E,
        0x2060, 0x2066, 0x2069, 0xE0100, 0xE01EF,
    };
    // Several entries sit just past an invisible range and pin its end: 0xFE10 follows the
    // variation selector 0xFE0F, and 0xE01F0 follows 0xE01EF. The soft hyphen 0x00AD and the
    // combining accent 0x0300 count as visible.
    const char32_t visible[] = {
        0x0021, 0x0041, 0x00A1, 0x00AD, 0x0627, 0x65E5, 0x2070, 0x2030, 0xFE10, 0xE01F0,
        0x1F600, 0x3001, 0x0300,
    };
    for (char32_t c : invisible) EXPECT_FALSE(lib_gui::text::requires_visible_glyph(c)) << std::hex << unsigned(c);
    for (char32_t c : visible) EXPECT_TRUE(lib_gui::text::requires_visible_glyph(c)) << std::hex << unsigned(c);
}

TEST(ScriptQueries, NeedsTheRendererForArabicAlwaysAndCjkWithItsFonts) {
    struct Case {
        const char* text;
        std::vector<UniversalFallbackFont> fonts;
        bool expected;
    };
    // Arabic letters ask for the renderer even with an empty font list. Other scripts need a font
    // in the list that serves them: kana JP, Hangul KR, Han characters one of SC, TC, HK or JP.
    // One served script is enough, so "출구 日本" with KR alone is true although KR does not count for
    // the Han part. Hebrew stays false with every font listed, right-to-left or not.
    const Case cases[] = {
        {"Exit", {Arabic, SC, TC, HK, JP, KR}, false},
        {"Ausgang ß Ελληνικά Кириллица", {Arabic, SC, JP, KR}, false},
        {"مخرج", {}, true},
        {"Exit مخرج", {JP}, true},
        {"ひらがなカタカナ", {SC}, false},
        {"ひらがなカタカナ", {JP}, true},
        {"ひらがな", {SC, TC, HK, KR}, false},
        {"日本", {SC}, true},
        {"日本", {TC}, true},
        {"日本", {HK}, true},
        {"日本", {JP}, true},
        {"日本", {KR, Arabic}, false},
        {"출구", {JP}, false},
        {"출구", {KR}, true},
        {"출구 日本", {KR}, true},
        {"שלום", {Arabic, SC, TC, HK, JP, KR}, false},
        {"", {Arabic}, false},
        {"\xff\xfe invalid bytes", {Arabic}, false},
        {"Latin then \u0627", {}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_gui::text::needs_bidi_renderer(c.text, c.fonts), c.expected)
            << c.text << " with " << c.fonts.size() << " fonts";
    }
}

// The set is edited in place and handed from font to font, so each call sees only what the earlier
// ones left: Inter takes out the A, the Arabic font then the alef, and the Han character remains.
TEST(ScriptQueries, RetainMissingGlyphsKeepsWhatTheFontCannotDraw) {
    std::set<char32_t> chars{U'A', U'\u0627', U'\u65E5'};
    lib_gui::text::retain_missing_glyphs(chars, lib_gui::fonts::inter_regular());
    EXPECT_EQ(chars, (std::set<char32_t>{U'\u0627', U'\u65E5'}));
    lib_gui::text::retain_missing_glyphs(chars, lib_gui::fonts::noto_sans_arabic());
    EXPECT_EQ(chars, (std::set<char32_t>{U'\u65E5'}));

    // Bytes that are no font leave the set as it is.
    const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    // Two kinds of unusable font are tried: ten bytes of plain text and a FontBytes with no data.
    // Erasing characters for either would claim a glyph that no font can draw.
    std::set<char32_t> unchanged{U'A', U'\u0627'};
    lib_gui::text::retain_missing_glyphs(unchanged, lib_gui::fonts::FontBytes{{}, junk, 0});
    lib_gui::text::retain_missing_glyphs(unchanged, lib_gui::fonts::FontBytes{});
    EXPECT_EQ(unchanged, (std::set<char32_t>{U'A', U'\u0627'}));
}

TEST(ScriptQueries, EveryFallbackFontTogetherLeavesOnlyWhatNoneCovers) {
    // One character each for Arabic, kana and Hangul, two Han characters, and an emoji that none
    // of the fallback fonts covers.
    std::set<char32_t> chars{U'\u0627', U'\u65E5', U'\uD55C', U'\u3072', U'\u9AA8', U'\U0001F600'};
    for (UniversalFallbackFont font : lib_gui::fonts::kCompleteFontOrder) {
        const auto bytes = lib_gui::fonts::fallback_font(font);
        // Stops the test before the optional is dereferenced in the next statement, and names the
        // font that has no bytes.
        ASSERT_TRUE(bytes.has_value()) << lib_gui::fonts::fallback_font_name(font);
        lib_gui::text::retain_missing_glyphs(chars, *bytes);
    }
    EXPECT_EQ(chars, (std::set<char32_t>{U'\U0001F600'}));

    // Each region reads its own face of the collection.
    const auto sc = lib_gui::fonts::fallback_font(SC);
    ASSERT_TRUE(sc.has_value());
    // Face indices count from zero, so Simplified Chinese is the third face; a wrong index would
    // still load a font, but another region's.
    EXPECT_EQ(sc->face_index, 2u);
}

}  // namespace script_queries_test
