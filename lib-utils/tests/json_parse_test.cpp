/*
 * Pins down what the JSON parser accepts, how it represents values and which message and position
 * it reports on failure. Most tests go through one helper that expects success and then inspect
 * the returned value; the failure tests call the parser directly and read its error. Many cases
 * check positions, which are 1-based lines and columns, and several compare two ways of reading
 * the same content. Expected columns are literal, so editing an input text usually means counting
 * them again.
 */
#include "lib_utils/json/parse.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace json_parse_test {

namespace json = lib_utils::json;
using json::Kind;
using json::Value;

namespace {
// Reports a failure with the text and the parser's error, then returns a default Value so that the
// calling test goes on. ASSERT_TRUE could not be used here, because it returns without a value.
Value parse_ok(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error().text());
    return v ? std::move(*v) : Value();
}
}  // namespace

TEST(JsonParse, ObjectsKeepMemberOrderAndDuplicates) {
    const Value v = parse_ok(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v.is_object());
    // Duplicates are kept as separate members, so the later "b" does not overwrite the first.
    ASSERT_EQ(v.members().size(), 3u);
    EXPECT_EQ(v.members()[0].key, "b");
    EXPECT_EQ(v.members()[1].key, "a");
    EXPECT_EQ(v.members()[2].key, "b");
    EXPECT_EQ(v.members()[2].value.as_uint(), 3u);
    EXPECT_EQ(v.find("b")->as_uint(), 1u);  // the first one
    EXPECT_EQ(v.find("c"), nullptr);
}

TEST(JsonParse, NumbersKeepTheirKind) {
    const Value v = parse_ok(
        "[0, 255, 256, 18446744073709551615, -1, -9223372036854775808, 1.5, 1e2, -0, -0.0, "
        "18446744073709551616, 0.1]");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].kind(), Kind::UInt);
    EXPECT_EQ(v[2].as_uint(), 256u);
    EXPECT_EQ(v[3].as_uint(), 18446744073709551615ull);
    EXPECT_EQ(v[4].as_int(), -1);
    // The magnitude of this number is one more than INT64_MAX, so a reader that parsed the digits
    // first and negated them afterwards as signed would overflow.
    EXPECT_EQ(v[5].as_int(), INT64_MIN);
    EXPECT_EQ(v[6].as_float(), 1.5);
    EXPECT_EQ(v[7].kind(), Kind::Float);  // an exponent makes a float
    EXPECT_EQ(v[8].kind(), Kind::Float);  // "-0" is the float -0.0
    // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(v[8].as_float()));
    EXPECT_TRUE(std::signbit(v[9].as_float()));
    EXPECT_EQ(v[10].kind(), Kind::Float);  // beyond 64 bits
    // 2^64 is one past the largest unsigned 64-bit value, yet a double holds it exactly, so
    // equality is a fair check.
    EXPECT_EQ(v[10].as_float(), 18446744073709551616.0);
    EXPECT_EQ(v[11].as_float(), 0.1);
}

TEST(JsonParse, FloatsAreCorrectlyRounded) {
    // Inputs where a naive conversion goes wrong.
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"2.2250738585072012e-308", 2.2250738585072012e-308},
        {"9007199254740993.0", 9007199254740992.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"0.30000000000000004", 0.30000000000000004},
        {"1e23", 1e23},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1e-400", 0.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    // The comparison is exact, so a result one step away from the nearest double fails. For
    // example, 9007199254740993 is 2^53 + 1, halfway between two doubles, and ties go to the even
    // one, 9007199254740992. 1e-400 is below the smallest subnormal and becomes zero instead of an
    // error.
    for (const Case& c : cases) {
        const Value v = parse_ok(c.text);
        EXPECT_EQ(v.as_double(), c.value) << c.text;
    }
}

TEST(JsonParse, NumbersWithFiniteValuesPastTheExponentBoundsAreRead) {
    // Zero with any exponent is zero; digits beyond the range of doubles on one side
    // with an exponent that brings them back are read as the value they spell.
    const std::string zeros(400, '0');
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"0e309", 0.0},
        {"-0E317", -0.0},
        {"0.0e999", 0.0},
        {"-0.000e+1000000000000000000000", -0.0},
        {"0." + zeros + "1", 0.0},
        {"-0." + zeros + "1", -0.0},
        {"1" + zeros + "e-300", 1e100},
        {"-125" + zeros + "e-402", -1.25},
        {"17976931348623157" + std::string(292, '0'), 1.7976931348623157e308},
    };
    for (const Case& c : cases) {
        const Value v = parse_ok(c.text);
        // This also holds for the last case, which has neither point nor exponent: 17 digits and
        // 292 zeros are far too many for 64 bits.
        EXPECT_EQ(v.kind(), Kind::Float) << c.text;
        EXPECT_EQ(v.as_double(), c.value) << c.text;
        // The equality above cannot tell -0.0 from 0.0, so the sign is compared separately.
        EXPECT_EQ(std::signbit(v.as_double()), std::signbit(c.value)) << c.text;
    }

    // Among other values: texts, positions and later errors are untouched.
    const Value doc = parse_ok("{\"0e309\": [0e309, \"-0E317\", 7],\n \"b\": -0E317}");
    ASSERT_EQ(doc.members().size(), 2u);
    EXPECT_EQ(doc.members()[0].key, "0e309");
    const Value& list = doc.members()[0].value;
    EXPECT_EQ(list[0].as_double(), 0.0);
    EXPECT_EQ(list[1].as_string(), "-0E317");
    EXPECT_EQ(list[2].as_uint(), 7u);
    EXPECT_EQ(list[2].position(), (json::Position{1, 29}));
    EXPECT_TRUE(std::signbit(doc.members()[1].value.as_double()));
    EXPECT_EQ(doc.members()[1].value.position(), (json::Position{2, 12}));
    auto bad = json::parse("[0e309,\n 1e400]");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, "number out of range");
    // An out-of-range number is reported at its first character, whereas a number that was read
    // has the position of its last one.
    EXPECT_EQ(bad.error().position, (json::Position{2, 2}));
    bad = json::parse("[0.0e999, x]");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, "expected value");
    EXPECT_EQ(bad.error().position, (json::Position{1, 11}));
}

TEST(JsonParse, ByteArraysAreStoredCompactlyUntilAnotherElementAppears) {
    // Each element is an integer from 0 to 255, which is what the compact form requires.
    const Value bytes = parse_ok("[0, 1, 255, 7]");
    EXPECT_TRUE(bytes.is_bytes());
    ASSERT_EQ(bytes.bytes().size(), 4u);
    EXPECT_EQ(bytes.bytes()[2], 255);
    EXPECT_EQ(bytes[3].as_uint(), 7u);

    // 256 ends the run of bytes, so the 0 and 1 already read must survive the change to a general
    // array, and the 2 after it must be added there.
    const Value mixed = parse_ok(R"([0, 1, 256, "x", 2])");
    EXPECT_TRUE(mixed.is_array());
    EXPECT_FALSE(mixed.is_bytes());
    ASSERT_EQ(mixed.size(), 5u);
    EXPECT_EQ(mixed[1].as_uint(), 1u);
    EXPECT_EQ(mixed[2].as_uint(), 256u);
    EXPECT_EQ(mixed[3].as_string(), "x");
    EXPECT_EQ(mixed[4].as_uint(), 2u);
    EXPECT_EQ(mixed[2].position(), (json::Position{1, 10}));  // the last digit

    // With no element to rule it out, an empty array counts as bytes.
    EXPECT_TRUE(parse_ok("[]").is_bytes());
    EXPECT_EQ(parse_ok("[]").size(), 0u);
    // The written form matters as well as the value: 1.0 is a float and so not a byte.
    EXPECT_FALSE(parse_ok("[-1]").is_bytes());
    EXPECT_FALSE(parse_ok("[1.0]").is_bytes());

    // A large array is allocated once (the commas are counted ahead).
    std::string text = "[";
    for (int i = 0; i < 100000; ++i) text += std::to_string(i % 256) + ",";
    // Turns the last comma into the closing bracket, which avoids a trailing comma.
    text.back() = ']';
    const Value big = parse_ok(text);
    ASSERT_TRUE(big.is_bytes());
    ASSERT_EQ(big.bytes().size(), 100000u);
    // 99999 = 390 * 256 + 159, so the last element is 159.
    EXPECT_EQ(big.bytes()[99999], 99999 % 256);

    // Equality ignores the layout.
    EXPECT_EQ(parse_ok("[1,2]"), Value::array({Value::unsigned_integer(1), Value::unsigned_integer(2)}));
}

TEST(JsonParse, TheByteArrayFastPathAgreesWithTheGenericReader) {
    const Value one = Value::unsigned_integer(1);
    const Value two = Value::unsigned_integer(2);
    struct Good {
        const char* text;
        Value expected;
    };
    const Good good[] = {
        {"[ 1 ,\n 2 ]", Value::bytes({1, 2})},
        {"[0,10,100,255]", Value::bytes({0, 10, 100, 255})},
        {"[ ]", Value::bytes({})},
        {"[1,[2]]", Value::array({one, Value::bytes({2})})},
        {"[1,256,2]", Value::array({one, Value::unsigned_integer(256), two})},
        {"[1,2000,2]", Value::array({one, Value::unsigned_integer(2000), two})},
        {"[1,-2]", Value::array({one, Value::signed_integer(-2)})},
        {"[1,2.5]", Value::array({one, Value::floating(2.5)})},
        {"[1,2e1]", Value::array({one, Value::floating(20)})},
        {"[1,\"x\",2]", Value::array({one, Value::string("x"), two})},
    };
    // Equality ignores the layout, so this checks the values alone. The cases leave the run of
    // bytes in different ways: a nested array, a number above 255, a sign, a fraction, an exponent
    // and a string.
    for (const Good& g : good) EXPECT_EQ(parse_ok(g.text), g.expected) << g.text;

    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad bad[] = {
        {"[1,2,]", "trailing comma at line 1 column 6"},
        {"[1,2 ,\n ]", "trailing comma at line 2 column 2"},
        {"[1,2,", "EOF while parsing a value at line 1 column 5"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[1,01]", "invalid number at line 1 column 5"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,,2]", "expected value at line 1 column 4"},
        {"[1,2 x]", "expected `,` or `]` at line 1 column 6"},
        {"[1,2x]", "expected `,` or `]` at line 1 column 5"},
    };
    // Compares the whole rendered error, so message and position are checked together. An
    // unexpected character is reported at its own column: the x is at 5 in `[1,2x]` and at 6 once
    // a space precedes it. If the text just ends, the column is that of its last character.
    for (const Bad& b : bad) {
        auto v = json::parse(b.text);
        ASSERT_FALSE(v.has_value()) << b.text;
        EXPECT_EQ(v.error().text(), b.error) << b.text;
    }

    // Positions after a run of bytes that spans lines.
    const Value after = parse_ok("[1,\n2,\n3,\"x\"]");
    EXPECT_EQ(after[3].position(), (json::Position{3, 5}));
}

TEST(JsonParse, ValuesKnowWhereTheyAre) {
    const Value v = parse_ok("{\n  \"name\": \"abc\",\n  \"list\": [true, null]\n}");
    EXPECT_EQ(v.position(), (json::Position{1, 1}));
    const json::Member& name = v.members()[0];
    // Keys, like string values, are placed at their closing quote.
    EXPECT_EQ(name.key_position, (json::Position{2, 8}));
    EXPECT_EQ(name.value.position(), (json::Position{2, 15}));  // the closing quote
    const Value& list = v.members()[1].value;
    EXPECT_EQ(list.position(), (json::Position{3, 11}));  // the opening bracket
    // Literals are placed at their last letter: `true` fills columns 12 to 15.
    EXPECT_EQ(list[0].position(), (json::Position{3, 15}));
    EXPECT_EQ(list[1].position(), (json::Position{3, 21}));
}

TEST(JsonParse, TextsWithAndWithoutUnicodeEscapesReadAlike) {
    // A \u escape sends the whole text through the general reader; everything before it
    // reads to the same values at the same places.
    const std::string body =
        "{\"a\": [0, 255, 256, -0, -7, 1.5e3, 18446744073709551615, 18446744073709551616, -9223372036854775808,\n"
        "  -0.0, 0.000123, 123456789.123456789, 12345678901234567890.5, 1e22, 1e23, 9007199254740993e-3, 5e-324],\n"
        " \"b\": {\"t\": true, \"f\": false, \"n\": null, \"s\": \"x\\n\\\"y\\/\", \"e\": {}, \"l\": []},\n"
        " \"c\": [\"Fa\xC3\xA7" "ade\", [1, 2, {\"k\": 300}], 3]";
    const Value plain = parse_ok(body + "}");
    // The extra member comes last, so the escape cannot move anything in `body`, which is left
    // without its closing brace for this purpose.
    const Value escaped = parse_ok(body + ", \"z\": \"\\u0041\"}");
    ASSERT_EQ(escaped.members().size(), plain.members().size() + 1);
    // Walks both trees in step. The lambda receives itself as `self` because it cannot refer to
    // its own name, and it needs the explicit return type to be called recursively. A failed
    // ASSERT leaves just the current call, so the walk continues with the siblings.
    const auto same_places = [](const auto& self, const Value& x, const Value& y) -> void {
        ASSERT_EQ(x.kind(), y.kind());
        EXPECT_EQ(x.position(), y.position());
        if (x.is_object()) {
            ASSERT_EQ(x.members().size(), y.members().size());
            for (std::size_t i = 0; i < x.members().size(); ++i) {
                EXPECT_EQ(x.members()[i].key, y.members()[i].key);
                EXPECT_EQ(x.members()[i].key_position, y.members()[i].key_position);
                self(self, x.members()[i].value, y.members()[i].value);
            }
        } else if (x.is_array()) {
            ASSERT_EQ(x.size(), y.size());
            // Both readers must also choose the same storage, which comparing the elements would
            // not reveal.
            EXPECT_EQ(x.is_bytes(), y.is_bytes());
            for (std::size_t i = 0; i < x.size(); ++i) self(self, x[i], y[i]);
        } else {
            EXPECT_EQ(x, y);
        }
    };
    // The bound is the member count of `plain`, so "z" is left out here and checked on its own
    // below.
    for (std::size_t i = 0; i < plain.members().size(); ++i) {
        same_places(same_places, plain.members()[i].value, escaped.members()[i].value);
    }
    EXPECT_EQ(escaped.members().back().value.as_string(), "A");
}

TEST(JsonParse, StringsAreDecoded) {
    const Value v = parse_ok(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e7\u20ac\ud83d\ude00", "Façade", "\u0000x"])");
    EXPECT_EQ(v[0].as_string(), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(v[1].as_string(), "\u00e7\u20ac\U0001F600");
    // The literal is split because a hex escape takes every hex digit that follows, and "ade"
    // consists of them.
    EXPECT_EQ(v[2].as_string(), "Fa\xC3\xA7" "ade");
    // The length is given because the constructor would otherwise stop at the NUL.
    EXPECT_EQ(v[3].as_string(), std::string("\0x", 2));
}

TEST(JsonParse, MalformedTextGivesItsErrorAndPosition) {
    struct Case {
        // A std::string rather than a char pointer, so that a text can contain NUL bytes; those
        // cases pass their length explicitly.
        std::string text;
        const char* message;
        json::Position at;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value", {1, 0}},
        {"   ", "EOF while parsing a value", {1, 3}},
        {"[1,2", "EOF while parsing a list", {1, 4}},
        {R"({"a":1)", "EOF while parsing an object", {1, 6}},
        {R"({"a")", "EOF while parsing an object", {1, 4}},
        {R"({"a":)", "EOF while parsing a value", {1, 5}},
        {R"("abc)", "EOF while parsing a string", {1, 4}},
        {"[1,]", "trailing comma", {1, 4}},
        {R"({"a":1,})", "trailing comma", {1, 8}},
        {"[1 2]", "expected `,` or `]`", {1, 4}},
        {R"({"a" 1})", "expected `:`", {1, 6}},
        {R"({"a":1 "b":2})", "expected `,` or `}`", {1, 8}},
        {"{1:2}", "key must be a string", {1, 2}},
        {"[1] x", "trailing characters", {1, 5}},
        {"{} {}", "trailing characters", {1, 4}},
        {"01", "invalid number", {1, 2}},
        {"[-]", "invalid number", {1, 3}},
        {"1e400", "number out of range", {1, 1}},
        // Numbers that the reader would let through as infinities.
        {"1844674406845355e308", "number out of range", {1, 1}},
        {"[0,\n -1.7976931348623159e308]", "number out of range", {2, 2}},
        {R"({"a":123456789012345678901234567890e290})", "number out of range", {1, 6}},
        {R"("\x")", "invalid escape", {1, 2}},
        {"\"a\x01b\"", "control character (\\u0000-\\u001F) found while parsing a string", {1, 3}},
        {R"("\udc00")", "lone leading surrogate in hex escape", {1, 8}},
        {R"("\ud800")", "lone leading surrogate in hex escape", {1, 2}},
        {"[nul]", "expected value", {1, 5}},
        {"[1]\n\n  ]", "trailing characters", {3, 3}},
        {"{\n  \"a\": [1,\n  2,, 3]\n}", "expected value", {3, 5}},
        // A NUL byte is not the end of the text.
        {std::string("{}\0{}", 5), "trailing characters", {1, 3}},
        {std::string("[\"a\0\"]", 6), "control character (\\u0000-\\u001F) found while parsing a string",
         {1, 4}},
        // Nor where the value begins: a text of NUL bytes is no empty text.
        {std::string("\0", 1), "expected value", {1, 1}},
        {std::string(" \0\0{}", 5), "expected value", {1, 2}},
    };
    for (const Case& c : cases) {
        auto v = json::parse(c.text);
        // Stops at the first text that parses, since there would be no error to read below. Where
        // the text ends too early, the expected column is that of the last character, which makes
        // it 0 for an empty text.
        ASSERT_FALSE(v.has_value()) << c.text;
        EXPECT_EQ(v.error().message, c.message) << c.text;
        EXPECT_EQ(v.error().position, c.at) << c.text << ": " << v.error().text();
    }
}

TEST(JsonParse, InvalidUtf8InStringsIsRefused) {
    // The cases are a sequence cut short, a byte that never occurs in UTF-8, an encoded surrogate,
    // an overlong form and, in a key, another cut sequence.
    for (std::string bad : {std::string("\"\xC3\""), std::string("\"\xFF\""), std::string("\"\xED\xA0\x80\""),
                            std::string("\"\xC0\xAF\""), std::string("{\"\xE2\x82\":1}")}) {
        auto v = json::parse(bad);
        ASSERT_FALSE(v.has_value()) << bad;
        EXPECT_EQ(v.error().message, "invalid unicode code point");
    }
}

TEST(JsonParse, DeepNestingIsAnErrorNotACrash) {
    auto nested = [](std::size_t depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    // The limit itself is still allowed; one bracket more, below, is refused.
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth, '[', ']')).has_value());

    auto too_deep = json::parse(nested(json::kMaxDepth + 1, '[', ']'));
    ASSERT_FALSE(too_deep.has_value());
    // The column is a literal, so it has to be updated whenever kMaxDepth changes.
    EXPECT_EQ(too_deep.error().text(), "recursion limit exceeded at line 1 column 128");

    // None of these brackets is closed, so the limit must be reported on the way down, before the
    // end of the text is reached.
    const std::string huge_text(100000, '[');
    auto huge = json::parse(huge_text);
    ASSERT_FALSE(huge.has_value());
    EXPECT_EQ(huge.error().message, "recursion limit exceeded");

    // Objects nest through their member values, so they are tested separately from arrays.
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    auto deep_objects = json::parse(objects);
    ASSERT_FALSE(deep_objects.has_value());
    EXPECT_EQ(deep_objects.error().message, "recursion limit exceeded");

    // A caller may ask for less, never for more.
    auto shallow = json::parse("[[[1]]]", {.max_depth = 2});
    ASSERT_FALSE(shallow.has_value());
    EXPECT_EQ(shallow.error().message, "recursion limit exceeded");
    // One above the cap and the largest possible value must both fail at the same column as the
    // default, so a request above kMaxDepth has no effect.
    for (std::uint32_t more : {json::kMaxDepth + 1, std::numeric_limits<std::uint32_t>::max()}) {
        auto capped = json::parse(huge_text, {.max_depth = more});
        ASSERT_FALSE(capped.has_value());
        EXPECT_EQ(capped.error().text(), "recursion limit exceeded at line 1 column 128");
    }
}

}  // namespace json_parse_test
