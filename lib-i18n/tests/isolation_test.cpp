/*
 * Checks that stripping isolation marks removes U+2068 and U+2069 and leaves other text, even
 * U+2066 and U+2067, as it was.
 */
#include "lib_i18n/isolation.hpp"

#include <gtest/gtest.h>

namespace isolation_test {

TEST(Isolation, StripsBothMarksAndKeepsOtherText) {
    EXPECT_EQ(lib_i18n::strip_isolation_marks("Level \u2068B1\u2069 of \u2068\u05d0\u2069"),
              "Level B1 of \u05d0");
    EXPECT_EQ(lib_i18n::strip_isolation_marks(""), "");
    EXPECT_EQ(lib_i18n::strip_isolation_marks("\u2067plain\u2066"), "\u2067plain\u2066");
}

}  // namespace isolation_test
