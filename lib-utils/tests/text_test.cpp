/*
 * Checks UTF-8 decoding, encoding and repair, and the small text helpers for trimming, ASCII case,
 * hexadecimal digits and joining. One table of byte strings drives the decoder, the repair and the
 * validity check together, so the three cannot drift apart on what counts as broken. The helper
 * tests place their inputs at the edges of the accepted ranges, where an off-by-one would show.
 * The tests share no state and can run in any order.
 */
#include "lib_utils/text.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "lib_utils/utf8.hpp"

namespace text_test {

namespace {

// The code points `next_code_point` reads from the text, one after another.
std::vector<char32_t> decode_all(std::string_view text) {
    std::vector<char32_t> out;
    // The loop has no step of its own: next_code_point moves `offset` forward through its
    // reference. It must advance on broken bytes too, or this would not end.
    for (std::size_t offset = 0; offset < text.size();) out.push_back(lib_utils::next_code_point(text, offset));
    return out;
}

constexpr char32_t kR = lib_utils::kReplacementCharacter;

}  // namespace

// A broken run is the longest start of a sequence that could still have become valid. F0 9F 98
// before `!` is such a start and gives one replacement. In ED A0 80 the A0 may not follow ED, so
// the run ends after one byte and each of the two continuation bytes left over gives its own.
TEST(Utf8, DecodesValidTextAndOneReplacementPerBrokenRun) {
    struct Case {
        std::string text;
        std::vector<char32_t> code_points;
    };
    const Case cases[] = {
        {"a\x7f", {U'a', 0x7F}},
        {"\xc2\x80\xdf\xbf", {0x80, 0x7FF}},
        {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf", {0x800, 0xD7FF, 0xE000, 0xFFFF}},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", {0x10000, 0x10FFFF}},
        {"caf\xe9.ovx", {U'c', U'a', U'f', kR, U'.', U'o', U'v', U'x'}},  // a Latin-1 byte
        {"\xf0\x9f\x98!", {kR, U'!'}},                                 // a sequence cut short
        {"\xe2\x82", {kR}},                                            // ... at the end
        {"\xed\xa0\x80", {kR, kR, kR}},                                // an encoded surrogate
        {"\xc0\xaf", {kR, kR}},                                        // an overlong form
        {"\xe0\x80\xaf", {kR, kR, kR}},                                // another
        {"\xf4\x90\x80\x80", {kR, kR, kR, kR}},                        // past U+10FFFF
        {"\x80\xbf", {kR, kR}},                                        // lone continuation bytes
        {"\xf8\x88\x80\x80\x80", {kR, kR, kR, kR, kR}},                // five-byte forms are gone
    };
    for (const Case& c : cases) {
        // PrintToString escapes bytes that are not printable, so a failure message stays readable
        // for broken text.
        EXPECT_EQ(decode_all(c.text), c.code_points) << testing::PrintToString(c.text);
        // The lossy repair is the same decoding written out again.
        std::string repaired;
        for (char32_t cp : c.code_points) lib_utils::append_utf8(repaired, cp);
        EXPECT_EQ(lib_utils::lossy_utf8(c.text), repaired) << testing::PrintToString(c.text);
        // Text is valid exactly when the repair changes nothing. E2 82 is repaired to EF BF BD, so
        // it must be reported as invalid.
        EXPECT_EQ(lib_utils::is_valid_utf8(c.text), c.text == repaired) << testing::PrintToString(c.text);
    }
}

TEST(Utf8, EncodesScalarValuesAndReplacesTheRest) {
    std::string out;
    // One value for each encoded length, from one byte for U+0041 to four bytes for U+1F5C1.
    for (char32_t cp : {U'A', char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F5C1}}) lib_utils::append_utf8(out, cp);
    EXPECT_EQ(out, "Aé€\xf0\x9f\x97\x81");
    out.clear();
    // A surrogate and the first value past U+10FFFF have no UTF-8 form; each is written as U+FFFD,
    // the bytes EF BF BD.
    lib_utils::append_utf8(out, 0xD800);
    lib_utils::append_utf8(out, 0x110000);
    EXPECT_EQ(out, "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(lib_utils::lossy_utf8("plain ✋ text, long enough for the fast path"),
              "plain ✋ text, long enough for the fast path");
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    using lib_utils::text::trim_white_space;
    EXPECT_EQ(trim_white_space(" \t\r\n plan B \n"), "plan B");
    // In front stand vertical tab, form feed, U+0085, U+00A0 and U+2003, behind U+2028 and U+3000.
    // Trimming must therefore work on whole code points and not on bytes.
    EXPECT_EQ(trim_white_space("\v\f\xc2\x85\xc2\xa0\xe2\x80\x83x\xe2\x80\xa8\xe3\x80\x80"), "x");
    EXPECT_EQ(trim_white_space("\xe2\x80\x8bx\xe2\x80\x8b"), "\xe2\x80\x8bx\xe2\x80\x8b");  // zero width: no white space
    EXPECT_EQ(trim_white_space(" \xff "), "\xff");  // broken bytes stay
    EXPECT_EQ(trim_white_space(" \t "), "");
    EXPECT_EQ(trim_white_space(""), "");
}

TEST(Text, AsciiCaseMappingLeavesEverythingButLatinLetters) {
    // The characters @ [ ` { are the direct neighbours of A-Z and a-z in ASCII, so a range one too
    // wide would change them. The bytes of Ä and Ö lie above 0x7F and pass through.
    EXPECT_EQ(lib_utils::text::ascii_lower("GMT Beta-2 ÄÖ @[`{"), "gmt beta-2 ÄÖ @[`{");
    EXPECT_EQ(lib_utils::text::ascii_upper("gmt Beta-2 äö @[`{"), "GMT BETA-2 äö @[`{");
}

TEST(Text, HexDigitValues) {
    using lib_utils::text::hex_digit_value;
    const std::string_view digits = "0123456789abcdef";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(hex_digit_value(digits[i]), static_cast<int>(i));
        // toupper leaves 0 to 9 alone, so this adds the check of A to F.
        EXPECT_EQ(hex_digit_value(static_cast<char>(std::toupper(digits[i]))), static_cast<int>(i));
    }
    // The first six characters sit just outside 0-9, A-F and a-f. The byte 0xC3 is negative where
    // char is signed, so it must not be used as a table index unconverted.
    for (char c : std::string_view("/:@G`gx \xc3")) EXPECT_EQ(hex_digit_value(c), -1) << c;
}

TEST(Text, JoinedPutsTheSeparatorBetweenEachTwoParts) {
    const struct {
        std::vector<std::string> parts;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"L0"}, "L0"},
        {{"L0", "L1", "L2"}, "L0, L1, L2"},
        {{"", "L1"}, ", L1"},  // an empty part keeps its place
    };
    for (const auto& c : cases) EXPECT_EQ(lib_utils::text::joined(c.parts, ", "), c.expected);
}

}  // namespace text_test
