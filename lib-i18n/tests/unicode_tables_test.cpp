// The Unicode tables of lib-utils (which does not use ICU) checked against ICU's
// Unicode data for every code point.

#include <gtest/gtest.h>

#include <string>

#include <unicode/uchar.h>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/text.hpp"

namespace unicode_tables_test {

TEST(UnicodeTables, DebugFormEscapesWhatTheUnicodeDataSays) {
    int mismatches = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates never reach the debug form
        const auto category = static_cast<UCharCategory>(u_charType(c));
        if (category == U_UNASSIGNED && !u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT)) {
            // Left as they are: which code points are unassigned depends on the version.
            if (lib_utils::debug_escapes_as_code_point(static_cast<char32_t>(c))) ++mismatches;
            continue;
        }
        const bool named = c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == 0;
        const bool expected =
            !named && c != ' ' &&
            (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT) ||
             category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_PRIVATE_USE_CHAR ||
             category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR || category == U_SPACE_SEPARATOR);
        if (lib_utils::debug_escapes_as_code_point(static_cast<char32_t>(c)) != expected) {
            ADD_FAILURE() << "U+" << std::hex << c << " should " << (expected ? "" : "not ") << "be escaped";
            if (++mismatches > 20) break;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeTables, WhiteSpaceIsTheUnicodeProperty) {
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        ASSERT_EQ(lib_utils::text::is_white_space(static_cast<char32_t>(c)),
                  static_cast<bool>(u_isUWhiteSpace(c)))
            << "U+" << std::hex << c;
    }
}

}  // namespace unicode_tables_test
