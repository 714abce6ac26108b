/*
 * Checks reading UUIDs from text, writing them back, making random ones, and comparing, hashing
 * and formatting them. Expected values are built from two 64-bit halves, the first half holding
 * the first eight bytes, so they don't depend on the parser under test. The general parser and the
 * quick reader of the hyphenated form are run on the same texts and must agree. Refusals are
 * compared by their full message, so a change of wording there fails these tests.
 */
#include "lib_utils/uuid.hpp"

#include <set>
#include <vector>
#include <string>
#include <unordered_set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_utils/text.hpp"

namespace uuid_test {

using lib_utils::Uuid;

TEST(Uuid, AcceptedTextFormsAllReadTheSameUuid) {
    const char* forms[] = {
        "4c564c4b-0000-4001-8000-000300000005",
        "4C564C4B-0000-4001-8000-000300000005",
        "4c564c4b000040018000000300000005",
        "{4c564c4b-0000-4001-8000-000300000005}",
        "urn:uuid:4c564c4b-0000-4001-8000-000300000005",
        "urn:uuid:4C564c4B-0000-4001-8000-000300000005",
    };
    // Built from numbers and not from text, so a parsing mistake cannot appear on both sides of
    // the comparison.
    const Uuid expected = Uuid::from_u64_pair(0x4c564c4b00004001ull, 0x8000000300000005ull);
    for (const char* text : forms) {
        auto id = Uuid::parse(text);
        ASSERT_TRUE(id.has_value()) << text << ": " << id.error().message;
        EXPECT_EQ(*id, expected) << text;
        // Whatever form was read, the output is the hyphenated one in lower case.
        EXPECT_EQ(id->to_string(), "4c564c4b-0000-4001-8000-000300000005");
    }
}

// The length is judged first, then hyphens and digits. Positions count bytes from 1: the `g` at
// index 35 is reported at 36, and at 37 when a brace stands in front. A text of 36 characters with
// a hyphen missing passes the length check and fails at position 9. Text in parentheses has the
// braced form's length of 38 and is still refused with the length message, as is an upper-case URN
// prefix.
TEST(Uuid, MalformedTextsAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "invalid UUID length 0: expected the hyphenated form (36 characters), 32 hexadecimal "
             "digits, the braced form or the urn:uuid: form"},
        {"4c564c4b-0000-4001-8000-00030000000", "invalid UUID length 35: expected the hyphenated form "
                                                "(36 characters), 32 hexadecimal digits, the braced form "
                                                "or the urn:uuid: form"},
        {"4c564c4b-0000-4001-8000-00030000000g",
         "invalid UUID `4c564c4b-0000-4001-8000-00030000000g`: invalid character `g` at position 36"},
        {"4c564c4b+0000-4001-8000-000300000005",
         "invalid UUID `4c564c4b+0000-4001-8000-000300000005`: expected `-` at position 9"},
        {"4c564c4b0000-4001-8000-0003000000051",
         "invalid UUID `4c564c4b0000-4001-8000-0003000000051`: expected `-` at position 9"},
        // Positions count in the whole text; a character is shown whole, or as its byte
        // when it is not UTF-8 or not printable.
        {"{4c564c4b-0000-4001-8000-00030000000g}",
         "invalid UUID `{4c564c4b-0000-4001-8000-00030000000g}`: invalid character `g` at position 37"},
        {"urn:uuid:4c564c4b_0000-4001-8000-000300000005",
         "invalid UUID `urn:uuid:4c564c4b_0000-4001-8000-000300000005`: expected `-` at position 18"},
        {"4c564c4b-0000-4001-8000-0003000000\xC3\xA9",
         "invalid UUID `4c564c4b-0000-4001-8000-0003000000\xC3\xA9`: invalid character `\xC3\xA9` at position 35"},
        {"4c564c4b-0000-4001-8000-0003000000\xFF\x01",
         "invalid UUID `4c564c4b-0000-4001-8000-0003000000\xFF\x01`: invalid character `\\xFF` at position 35"},
        {"4c564c4b-0000-4001-8000-0003000000\t1",
         "invalid UUID `4c564c4b-0000-4001-8000-0003000000\t1`: invalid character `\\x09` at position 35"},
        // The braced and URN forms wrap the hyphenated form only.
        {"{4c564c4b000040018000000300000005}", "invalid UUID length 34: expected the hyphenated form (36 "
                                               "characters), 32 hexadecimal digits, the braced form or the "
                                               "urn:uuid: form"},
        {"(4c564c4b-0000-4001-8000-000300000005)", "invalid UUID length 38: expected the hyphenated form (36 "
                                                   "characters), 32 hexadecimal digits, the braced form or the "
                                                   "urn:uuid: form"},
        {"URN:UUID:4c564c4b-0000-4001-8000-000300000005", "invalid UUID length 45: expected the hyphenated "
                                                          "form (36 characters), 32 hexadecimal digits, the "
                                                          "braced form or the urn:uuid: form"},
    };
    for (const Case& c : cases) {
        auto id = Uuid::parse(c.text);
        // Stops the test here, since the next line reads an error that exists only after a
        // refusal.
        ASSERT_FALSE(id.has_value()) << c.text;
        EXPECT_EQ(id.error().message, c.message);
    }
}

// Tries all 256 byte values at each of the 32 digit places, 8192 texts in all, including the zero
// byte and bytes above 0x7F.
TEST(Uuid, EveryByteAtEveryDigitIsAcceptedExactlyWhenItIsAHexDigit) {
    const std::string valid = "4c564c4b-0000-4001-8000-000300000005";
    for (std::size_t at = 0; at < valid.size(); ++at) {
        if (valid[at] == '-') continue;
        // The counter is an int because an eight-bit char cannot reach 256 and the loop would not
        // end.
        for (int c = 0; c < 256; ++c) {
            std::string text = valid;
            text[at] = static_cast<char>(c);
            // The ranges are written out so that the expected result depends neither on the locale
            // nor on the library's own digit function.
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            auto id = Uuid::parse(text);
            ASSERT_EQ(id.has_value(), hex) << at << " " << c;
            // The hyphenated form's own quick reading agrees.
            const auto quick = Uuid::from_hyphenated(text);
            ASSERT_EQ(quick.has_value(), hex) << at << " " << c;
            if (hex) {
                EXPECT_EQ(*quick, *id) << at << " " << c;
            }
            if (hex) {
                // Upper-case digits are accepted but written in lower case, so a text with `A` put
                // in comes back with `a`.
                EXPECT_EQ(id->to_string(), lib_utils::text::ascii_lower(text)) << at << " " << c;
            }
        }
    }
}

TEST(Uuid, RandomUuidsAreVersionFourWithTheRfcVariant) {
    std::set<Uuid> seen;
    std::vector<Uuid> ids = Uuid::new_v4_many(100);  // one draw for many
    EXPECT_EQ(ids.size(), 100u);
    for (int i = 0; i < 100; ++i) ids.push_back(Uuid::new_v4());
    for (const Uuid& id : ids) {
        EXPECT_EQ(id.version(), 4u);
        // The variant is the top two bits of byte 8, which must be 10. The mask 0xC0 keeps those
        // two and leaves the six random bits out, so the byte may be 0x80 to 0xBF.
        EXPECT_EQ(id.bytes()[8] & 0xC0, 0x80);
        seen.insert(id);
    }
    // 100 from the single draw and 100 made one by one; a repeat within or between the two groups
    // would make the set smaller.
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(Uuid::new_v4_many(0).empty());
}

TEST(Uuid, OrderIsByUnsignedBytesAndTheHalvesRoundTrip) {
    // The values have their top bits set on purpose: compared as signed numbers, 0x80... and
    // 0xFF... would sort before 1. `a` also has the largest possible second half and must still
    // sort before `b`, whose second half is 0.
    const Uuid a = Uuid::from_u64_pair(0x0000000000000001ull, 0xFFFFFFFFFFFFFFFFull);
    const Uuid b = Uuid::from_u64_pair(0x8000000000000000ull, 0);
    const Uuid c = Uuid::from_u64_pair(0xFF00000000000000ull, 0);
    EXPECT_LT(Uuid(), a);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(c.high(), 0xFF00000000000000ull);
    EXPECT_EQ(a.low(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(Uuid().is_nil());
    EXPECT_EQ(Uuid::from_bytes(b.bytes()), b);
    EXPECT_EQ(fmt::format("({})", a), "(00000000-0000-0001-ffff-ffffffffffff)");

    // Four insertions with `a` twice leave three elements, which needs the hash and the equality
    // to agree.
    std::unordered_set<Uuid> set{a, b, c, a};
    EXPECT_EQ(set.size(), 3u);

    // The second half decides when the first halves are equal; a difference in any byte
    // makes two UUIDs unequal. The same holds in constant expressions.
    Uuid::Bytes last = b.bytes();
    // Byte 15 is the lowest byte of the second half, so this differs from `b` by one in the very
    // last place.
    last[15] = 1;
    EXPECT_LT(b, Uuid::from_bytes(last));
    EXPECT_NE(b, Uuid::from_bytes(last));
    // The second half must be compared unsigned too: as signed numbers 0x8000... would be the
    // smaller.
    EXPECT_LT(Uuid::from_u64_pair(7, 0x7FFFFFFFFFFFFFFFull), Uuid::from_u64_pair(7, 0x8000000000000000ull));
    // These are evaluated by the compiler, so the build breaks if construction, comparison or
    // high() stops being usable in constant expressions.
    static_assert(Uuid::from_u64_pair(1, 2) < Uuid::from_u64_pair(1, 3));
    static_assert(Uuid::from_u64_pair(1, 2) == Uuid::from_u64_pair(1, 2));
    // The eight bytes all differ, so a swapped or dropped byte changes the result.
    static_assert(Uuid::from_u64_pair(0x0102030405060708ull, 9).high() == 0x0102030405060708ull);
}

}  // namespace uuid_test
