/*
 * Checks that the UTF-8 mark is put before bytes or text only when requested and not already
 * there.
 */
#include "lib_utils/byte_order_mark.hpp"

#include <gtest/gtest.h>

namespace byte_order_mark_test {

using lib_utils::with_optional_utf8_bom;
using Bytes = std::vector<std::uint8_t>;

TEST(ByteOrderMark, AddsTheMarkOnlyWhenAskedAndAbsent) {
    const Bytes bom{0xEF, 0xBB, 0xBF};
    EXPECT_EQ(with_optional_utf8_bom(Bytes{}, true), bom);
    EXPECT_EQ(with_optional_utf8_bom(Bytes{0x61, 0x62}, true), (Bytes{0xEF, 0xBB, 0xBF, 0x61, 0x62}));
    EXPECT_EQ(with_optional_utf8_bom(Bytes{0xEF, 0xBB, 0xBF, 0x61}, true),
              (Bytes{0xEF, 0xBB, 0xBF, 0x61}));
    // Two bytes of the mark are ordinary content, so the whole mark goes before them.
    EXPECT_EQ(with_optional_utf8_bom(Bytes{0xEF, 0xBB}, true), (Bytes{0xEF, 0xBB, 0xBF, 0xEF, 0xBB}));
    for (const Bytes& input : {Bytes{}, Bytes{0x61}, bom}) {
        EXPECT_EQ(with_optional_utf8_bom(input, false), input);
    }
    // The literal is split because `a` would otherwise be read as part of the hex escape.
    EXPECT_EQ(with_optional_utf8_bom(std::string("a;b"), true), "\xEF\xBB\xBF" "a;b");
    EXPECT_EQ(with_optional_utf8_bom(std::string("a;b"), false), "a;b");
}

}  // namespace byte_order_mark_test
