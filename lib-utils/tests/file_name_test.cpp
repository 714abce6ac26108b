/*
 * Runs a table of texts through safe_file_name and compares each whole result with the expected
 * name.
 */
#include "lib_utils/file_name.hpp"

#include <gtest/gtest.h>

using lib_utils::file_name::safe_file_name;

TEST(SafeFileName, SeparatorsAndControlCharactersAreReplaced) {
    struct Case {
        std::string_view text;
        const char* expected;
    };
    // The NUL row passes its length, because a view built from the bare literal would end after
    // the "a".
    const Case cases[] = {
        {"D01", "D01"},
        {"", ""},
        {"Level 2/East", "Level 2_East"},
        {"..\\..\\etc", ".._.._etc"},
        {"../plan", ".._plan"},
        {std::string_view("a\0b", 3), "a_b"},
        {"tab\there\nline\r", "tab_here_line_"},
        {"del\x7f", "del_"},
        {"c1\u0085next", "c1_next"},
        {"Wegweiser Süd – 東口 ←", "Wegweiser Süd – 東口 ←"},
        {"broken \xff bytes", "broken \uFFFD bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(safe_file_name(c.text), c.expected) << c.expected;
}
