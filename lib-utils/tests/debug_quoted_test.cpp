#include "lib_utils/debug_quoted.hpp"

#include <gtest/gtest.h>

#include <string>

namespace debug_quoted_test {

using lib_utils::debug_quoted;

TEST(DebugQuoted, EscapesAsTheStandardDebugFormOfAString) {
    struct Case {
        std::string text;
        const char* notation;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plan \"B\" \\ 'x'", R"("plan \"B\" \\ 'x'")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"\xc2\x85\xc2\x9f", R"("\u{85}\u{9f}")"},  // C1 controls
        {"1\xc2\xa0" "000 and 1\xe2\x80\xaf" "000", R"("1\u{a0}000 and 1\u{202f}000")"},  // separators but the blank
        {"plan\xe3\x80\x80.ovx", R"("plan\u{3000}.ovx")"},  // ideographic space
        {"\xe2\x81\xa8L0\xe2\x81\xa9", R"("\u{2068}L0\u{2069}")"},  // isolation marks (format characters)
        {"soft\xc2\xadhyphen zero\xe2\x80\x8bwidth \xef\xbb\xbf", R"("soft\u{ad}hyphen zero\u{200b}width \u{feff}")"},
        {"line\xe2\x80\xa8" "end", R"("line\u{2028}end")"},
        {"Cafe\xcc\x81", R"("Cafe\u{301}")"},               // a combining mark
        {"\xcc\x81" "a", R"("\u{301}a")"},                  // ... also at the start
        {"\xe2\x9d\xa4\xef\xb8\x8f", R"("❤\u{fe0f}")"},     // a variation selector
        {"\xee\x80\x80 \xf3\xb0\x80\x80", R"("\u{e000} \u{f0000}")"},  // private use
        {"\xef\xb7\x90 \xef\xbf\xbf \xf4\x8f\xbf\xbf", R"("\u{fdd0} \u{ffff} \u{10ffff}")"},  // noncharacters
        // Printable characters beyond ASCII stay as they are, so do unassigned ones.
        {"Zürich ✋ 日本 ← − ’ © \xf0\x9f\x97\x81", "\"Zürich ✋ 日本 ← − ’ © \xf0\x9f\x97\x81\""},
        {"\xd8\xa8\xd8\xa7\xd8\xa8", R"("باب")"},
        {"\xef\xbf\xbd \xcd\xb8", "\"\xef\xbf\xbd \xcd\xb8\""},  // U+FFFD itself, unassigned U+0378
        // Bytes that are not UTF-8: one U+FFFD for each broken run.
        {"a\xff" "b\xe2\x82", "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\""},
        {"\xc0\xaf\n", "\"\xef\xbf\xbd\xef\xbf\xbd\\n\""},
    };
    for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.text), c.notation) << c.notation;
}

TEST(DebugQuoted, AppendsAfterWhatIsThere) {
    std::string out = "key ";
    lib_utils::append_debug_quoted(out, "a\tb");
    EXPECT_EQ(out, R"(key "a\tb")");
}

}  // namespace debug_quoted_test
