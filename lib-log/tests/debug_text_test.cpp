#include "lib_log/debug_text.hpp"

#include <gtest/gtest.h>

using lib_log::debug_text::quoted;

TEST(DebugText, EscapesAsTheStandardDebugFormOfAString) {
    struct Case {
        const char* text;
        const char* notation;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plan \"B\" \\ 'x'", R"("plan \"B\" \\ 'x'")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"\xc2\x85", R"("\u{85}")"},                            // C1 control
        {"1\xc2\xa0" "000 and 1\xe2\x80\xaf" "000", R"("1\u{a0}000 and 1\u{202f}000")"},  // separators but the blank
        {"\xe2\x81\xa8L0\xe2\x81\xa9", R"("\u{2068}L0\u{2069}")"},  // isolation marks (format characters)
        {"soft\xc2\xadhyphen", R"("soft\u{ad}hyphen")"},
        {"line\xe2\x80\xa8" "end", R"("line\u{2028}end")"},
        {"Cafe\xcc\x81", R"("Cafe\u{301}")"},                    // a combining mark
        {"\xe2\x9d\xa4\xef\xb8\x8f", R"("❤\u{fe0f}")"},          // a variation selector
        {"\xf3\xb0\x80\x80", R"("\u{f0000}")"},                  // private use
        // Printable characters beyond ASCII stay as they are.
        {"Zürich ✋ 日本 ← − ’ ©", R"("Zürich ✋ 日本 ← − ’ ©")"},
        {"\xd8\xa8\xd8\xa7\xd8\xa8", R"("باب")"},
        // Bytes that are not UTF-8.
        {"a\xff" "b\xe2\x82", "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted(c.text), c.notation) << c.notation;
}

TEST(DebugText, LossyUtf8ReplacesEachBrokenRunOnce) {
    using lib_log::debug_text::lossy_utf8;
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    EXPECT_EQ(lossy_utf8("plain ✋"), "plain ✋");
    EXPECT_EQ(lossy_utf8("caf\xe9.ovx"), "caf" + r + ".ovx");     // Latin-1 byte
    EXPECT_EQ(lossy_utf8("\xf0\x9f\x98!"), r + "!");              // a sequence cut short
    EXPECT_EQ(lossy_utf8("\xed\xa0\x80"), r + r + r);             // an encoded surrogate
    EXPECT_EQ(lossy_utf8("\xc0\xaf"), r + r);                      // an overlong form
    EXPECT_EQ(lossy_utf8("\xe2\x82"), r);
}
