/*
 * Checks how JSON text becomes C++ values and which error a refused text gives. Most tests pass a
 * text to `read_text` or `error_of`, which go through `json::from_text`; the others parse a
 * document first and call a reader on its `json::Value`. A read error is compared in two ways:
 * `message` is the bare reason, and `text()` adds line and column. Expected strings are compared
 * in full, so a change of wording or position in the readers shows up here. The small key and
 * record types between the tests exercise readers that callers define themselves.
 */
#include "lib_utils/json.hpp"

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "json_fixtures.hpp"

namespace json_read_test {

using lib_utils::Uuid;
using fixtures::Face;
using fixtures::Mounting;
using fixtures::Sign;

namespace {

// Keeps the whole result, so a test can look at the value, the bare message or the message with
// its position.
template <class T>
json::ReadResult<T> read_text(std::string_view text) {
    return json::from_text<T>(text);
}

// Gives the reason without its position. A text that reads yields "(read)", so an unexpected
// success fails the string comparison instead of asking a result for an error it doesn't hold.
template <class T>
std::string error_of(std::string_view text) {
    auto r = read_text<T>(text);
    if (r) return "(read)";
    return r.error().message;
}

}  // namespace

// Reads one text as three integer types, because the outcome depends on the pair of text and type:
// 256 is refused as u8 but fits i32 and u64, and -5 fits i32 alone of the three.
TEST(JsonRead, IntegersWithinTheirRange) {
    struct Case {
        const char* text;
        std::string u8;
        std::string i32;
        std::string u64;
    };
    // The wording follows how the number was classified before the target type was considered.
    // 18446744073709551615 is still an integer and gives "invalid value" where it doesn't fit. One
    // more becomes the floating point 1.8446744073709552e19 and gives "invalid type", even for
    // u64. A fraction, an exponent or a negative zero also makes a floating point, so `1.0`, `1e3`
    // and `-0` are refused by integer types whatever their value.
    const Case cases[] = {
        {"0", "", "", ""},
        {"255", "", "", ""},
        {"256", "invalid value: integer `256`, expected u8", "", ""},
        {"-5", "invalid value: integer `-5`, expected u8", "", "invalid value: integer `-5`, expected u64"},
        {"3000000000", "invalid value: integer `3000000000`, expected u8",
         "invalid value: integer `3000000000`, expected i32", ""},
        {"-3000000000", "invalid value: integer `-3000000000`, expected u8",
         "invalid value: integer `-3000000000`, expected i32",
         "invalid value: integer `-3000000000`, expected u64"},
        {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u8",
         "invalid value: integer `18446744073709551615`, expected i32", ""},
        {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u8",
         "invalid type: floating point `1.8446744073709552e19`, expected i32",
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {"1.0", "invalid type: floating point `1.0`, expected u8", "invalid type: floating point `1.0`, expected i32",
         "invalid type: floating point `1.0`, expected u64"},
        {"1e3", "invalid type: floating point `1000.0`, expected u8",
         "invalid type: floating point `1000.0`, expected i32",
         "invalid type: floating point `1000.0`, expected u64"},
        {"-0", "invalid type: floating point `-0.0`, expected u8", "invalid type: floating point `-0.0`, expected i32",
         "invalid type: floating point `-0.0`, expected u64"},
        {"\"7\"", "invalid type: string \"7\", expected u8", "invalid type: string \"7\", expected i32",
         "invalid type: string \"7\", expected u64"},
        {"null", "invalid type: null, expected u8", "invalid type: null, expected i32",
         "invalid type: null, expected u64"},
        {"true", "invalid type: boolean `true`, expected u8", "invalid type: boolean `true`, expected i32",
         "invalid type: boolean `true`, expected u64"},
        {"[1]", "invalid type: sequence, expected u8", "invalid type: sequence, expected i32",
         "invalid type: sequence, expected u64"},
        {"{}", "invalid type: map, expected u8", "invalid type: map, expected i32", "invalid type: map, expected u64"},
    };
    // Generic because each integer type has its own result type. A success becomes a
    // default-constructed string, which lets one table field hold either outcome.
    auto message = [](auto r) { return r ? std::string() : r.error().message; };
    for (const Case& c : cases) {
        EXPECT_EQ(message(read_text<std::uint8_t>(c.text)), c.u8) << c.text;
        EXPECT_EQ(message(read_text<std::int32_t>(c.text)), c.i32) << c.text;
        EXPECT_EQ(message(read_text<std::uint64_t>(c.text)), c.u64) << c.text;
    }
    // The lowest 64-bit value has a magnitude one above the highest, so a reader that took the
    // digits as a signed positive number and negated it afterwards would overflow here.
    EXPECT_EQ(*read_text<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(*read_text<std::int16_t>("-32768"), -32768);
    // One past the highest i16, 32767; the line before reads the lowest value of the same type.
    EXPECT_EQ(error_of<std::int16_t>("32768"), "invalid value: integer `32768`, expected i16");
}

// Floating point targets take integers as well as fractions, unlike the integer targets, which
// refuse floating point text.
TEST(JsonRead, FloatsAcceptAnyNumber) {
    EXPECT_EQ(*read_text<float>("1"), 1.0f);
    EXPECT_EQ(*read_text<float>("-2"), -2.0f);
    EXPECT_EQ(*read_text<float>("0.1"), 0.1f);
    EXPECT_EQ(*read_text<float>("0.70710677"), 0.70710677f);
    // 16777217 is 2^24 + 1, which a 32-bit float can't hold. It lies halfway between 16777216 and
    // 16777218 and rounds to the even neighbour, so precision may be lost without an error.
    EXPECT_EQ(*read_text<float>("16777217"), 16777216.0f);
    // Narrowed from the 64-bit value; beyond the 32-bit range it would be an infinity,
    // which could never be written again.
    EXPECT_EQ(error_of<float>("1e39"), "invalid value: floating point `1e39`, expected a finite f32");
    // The limit holds for negative numbers too: -3.5e38 lies beyond -3.4028235e38. The message
    // shows the number as it was before narrowing. The next line reads the largest finite float
    // itself.
    EXPECT_EQ(error_of<float>("-3.5e38"), "invalid value: floating point `-3.5e38`, expected a finite f32");
    EXPECT_EQ(*read_text<float>("3.4028235e38"), 3.4028235e38f);
    EXPECT_EQ(*read_text<double>("18446744073709551615"), 18446744073709551615.0);
    EXPECT_EQ(*read_text<double>("0.1"), 0.1);
    EXPECT_EQ(error_of<float>("\"x\""), "invalid type: string \"x\", expected f32");
    EXPECT_EQ(error_of<double>("null"), "invalid type: null, expected f64");
}

TEST(JsonRead, StringsBooleansOptionals) {
    // The raw literal keeps the backslash, so the JSON text holds the escape `\n` and the value
    // read holds a real line break.
    EXPECT_EQ(*read_text<std::string>(R"("a\nb")"), "a\nb");
    EXPECT_EQ(error_of<std::string>("1"), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(error_of<std::string>("1.5"), "invalid type: floating point `1.5`, expected a string");
    EXPECT_EQ(*read_text<bool>("false"), false);
    EXPECT_EQ(error_of<bool>(R"("true")"), "invalid type: string \"true\", expected a boolean");
    // A refused string is quoted in the message in escaped form: the line break appears as `\n`
    // and the quote as `\"`, which keeps the message on one line.
    EXPECT_EQ(error_of<bool>(R"("x\n\"q")"), R"(invalid type: string "x\n\"q", expected a boolean)");
    EXPECT_EQ(*read_text<std::optional<int>>("null"), std::nullopt);
    EXPECT_EQ(*read_text<std::optional<int>>("4"), 4);
    // An optional adds null to what its inner type takes. For other input the inner reader speaks,
    // so the message names i32 and not an optional.
    EXPECT_EQ(error_of<std::optional<int>>("\"4\""), "invalid type: string \"4\", expected i32");
}

TEST(JsonRead, Sequences) {
    EXPECT_EQ(*read_text<std::vector<int>>("[1,-2,3]"), (std::vector<int>{1, -2, 3}));
    EXPECT_EQ(error_of<std::vector<int>>("{}"), "invalid type: map, expected a sequence");
    // A set takes the repeated "b" without complaint; three elements leave two entries.
    EXPECT_EQ(*read_text<std::set<std::string>>(R"(["b","a","b"])"), (std::set<std::string>{"a", "b"}));

    EXPECT_EQ(*read_text<std::vector<std::uint8_t>>("[1,2,255]"), (std::vector<std::uint8_t>{1, 2, 255}));
    EXPECT_EQ(error_of<std::vector<std::uint8_t>>("[1,256]"), "invalid value: integer `256`, expected u8");
    // A vector of bytes has the same array form as other vectors. A string is refused as a wrong
    // type and is not decoded into bytes.
    EXPECT_EQ(error_of<std::vector<std::uint8_t>>("\"AQID\""), "invalid type: string \"AQID\", expected a sequence");

    using Triple = std::array<float, 3>;
    EXPECT_EQ(*read_text<Triple>("[600, 400, 0.5]"), (Triple{600, 400, 0.5f}));
    // Arrays of fixed size word the two length faults differently: too short names the wanted
    // length, too long says that fewer elements were expected. Both give the length of the text's
    // array, here 2 and 4.
    EXPECT_EQ(error_of<Triple>("[1,2]"), "invalid length 2, expected an array of length 3");
    EXPECT_EQ(error_of<Triple>("[1,2,3,4]"), "invalid length 4, expected fewer elements in array");
    EXPECT_EQ(error_of<Triple>("7"), "invalid type: integer `7`, expected an array of length 3");

    using Pair = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(*read_text<Pair>("[5,3]"), (Pair{5, 3}));
    // A pair is treated as a tuple of two, so the short form speaks of a tuple size, while the
    // long form shares its wording with fixed arrays.
    EXPECT_EQ(error_of<Pair>("[5]"), "invalid length 1, expected a tuple of size 2");
    EXPECT_EQ(error_of<Pair>("[5,3,1]"), "invalid length 3, expected fewer elements in array");
    using Tuple = std::tuple<std::string, bool, double>;
    EXPECT_EQ(*read_text<Tuple>(R"(["x",true,2])"), (Tuple{"x", true, 2.0}));
    // Each place of a tuple is read with its own type, so the 1 in the second place is judged as a
    // boolean.
    EXPECT_EQ(error_of<Tuple>(R"(["x",1,2])"), "invalid type: integer `1`, expected a boolean");
}

TEST(JsonRead, ElementsOfCompactArraysReportTheArraysPosition) {
    auto r = read_text<std::vector<std::string>>("\n  [1, 2]");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "invalid type: integer `1`, expected a string at line 2 column 3");
    auto r2 = read_text<std::vector<std::string>>(R"(["a", 2])");
    ASSERT_FALSE(r2.has_value());
    EXPECT_EQ(r2.error().text(), "invalid type: integer `2`, expected a string at line 1 column 7");
}

// `bytes_view` looks into memory that the parsed document holds, so `doc` has to outlive the view.
TEST(JsonRead, ByteArraysWithoutCopy) {
    auto doc = json::parse("[[1,2,3],[1,300],\"x\"]");
    ASSERT_TRUE(doc.has_value());
    auto bytes = json::bytes_view((*doc)[0]);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 3u);
    // Comparing the addresses proves that nothing was copied; comparing the contents would also
    // pass for a copy.
    EXPECT_EQ(bytes->data(), (*doc)[0].bytes().data());
    // The array with 300 has no byte form to look at, and the error names the first element that
    // doesn't fit instead of the array.
    EXPECT_EQ(json::bytes_view((*doc)[1]).error().message, "invalid value: integer `300`, expected u8");
    EXPECT_EQ(json::bytes_view((*doc)[2]).error().message, "invalid type: string \"x\", expected a byte array");
}

TEST(JsonRead, MapsLetALaterKeyWin) {
    using Map = std::map<std::string, int>;
    // `b` is given as 1 and then 3, and the map keeps 3. Readers that must not lose an entry this
    // way use `read_map_with_unique_keys`, tested below.
    EXPECT_EQ(*read_text<Map>(R"({"b":1,"a":2,"b":3})"), (Map{{"a", 2}, {"b", 3}}));
    EXPECT_EQ(error_of<Map>("[]"), "invalid type: sequence, expected a map");
    using ById = std::unordered_map<Uuid, std::string>;
    // Map keys are read by their type and not stored as text: capitals without hyphens come back
    // in the hyphenated lower case form.
    auto by_id = read_text<ById>(R"({"4C564C4B000040018000000300000005":"x"})");
    ASSERT_TRUE(by_id.has_value());
    EXPECT_EQ(by_id->begin()->first.to_string(), "4c564c4b-0000-4001-8000-000300000005");
    auto bad_key = read_text<ById>("{\n\"nope\":\"x\"}");
    ASSERT_FALSE(bad_key.has_value());
    EXPECT_EQ(bad_key.error().text(),
              "UUID parsing failed: invalid UUID length 4: expected the hyphenated form (36 characters), 32 "
              "hexadecimal digits, the braced form or the urn:uuid: form at line 2 column 6");
}

// A map that must keep every entry refuses a key given twice, also when the two
// texts differ but read as one key (a UUID in capitals, braced or without hyphens).
TEST(JsonRead, MapsWithUniqueKeysRefuseAKeyGivenTwice) {
    struct Case {
        const char* text;
        std::string error;  // "(read)" when it reads
    };
    // These rows compare the position too. In `{"b":1,"a":2,"b":3}` the second `b` spans columns
    // 14 to 16, and its closing quote, column 16, is what the error gives. The name passed to the
    // reader, `counts`, appears in the message.
    const Case by_name[] = {
        {R"({"b":1,"a":2})", "(read)"},
        {R"({"B":1,"b":2})", "(read)"},  // texts are keys as they stand
        {R"({"b":1,"a":2,"b":3})", "duplicate key `b` in `counts` at line 1 column 16"},
        {R"({"b":1,"b":"x"})", "duplicate key `b` in `counts` at line 1 column 10"},  // before its value
    };
    for (const Case& c : by_name) {
        auto doc = json::parse(c.text);
        ASSERT_TRUE(doc.has_value()) << c.text;
        std::map<std::string, int> out;
        auto s = json::read_map_with_unique_keys(*doc, "counts", out);
        EXPECT_EQ(s ? "(read)" : s.error().text(), c.error) << c.text;
    }
    // The message quotes the second key as the text wrote it, not in a normal form. The comparison
    // itself uses the UUIDs that were read, which is why braced, prefixed and capital forms
    // collide.
    const Case by_id[] = {
        {R"({"4c564c4b-0000-4001-8000-000300000005":1,"4c564c4b-0000-4001-8000-000300000006":2})", "(read)"},
        {R"({"4c564c4b-0000-4001-8000-000300000005":1,"4C564C4B-0000-4001-8000-000300000005":2})",
         "duplicate key `4C564C4B-0000-4001-8000-000300000005` in `ids`"},
        {R"({"{4c564c4b-0000-4001-8000-000300000005}":1,"4c564c4b000040018000000300000005":2})",
         "duplicate key `4c564c4b000040018000000300000005` in `ids`"},
        {R"({"urn:uuid:4c564c4b-0000-4001-8000-000300000005":1,"4c564c4b-0000-4001-8000-000300000005":2})",
         "duplicate key `4c564c4b-0000-4001-8000-000300000005` in `ids`"},
    };
    for (const Case& c : by_id) {
        auto doc = json::parse(c.text);
        ASSERT_TRUE(doc.has_value()) << c.text;
        std::map<Uuid, int> ordered;
        auto s = json::read_map_with_unique_keys(*doc, "ids", ordered);
        EXPECT_EQ(s ? "(read)" : s.error().message, c.error) << c.text;
        // Runs the same rows with a hashed map, since a duplicate must be found through either
        // kind of lookup and give the same message.
        std::unordered_map<Uuid, int> hashed;
        auto h = json::read_map_with_unique_keys(*doc, "ids", hashed);
        EXPECT_EQ(h ? "(read)" : h.error().message, c.error) << c.text;
    }
    // The map as a whole: what the plain map reader says.
    std::map<std::string, int> out{{"kept", 1}};
    auto seq = json::parse("[]");
    EXPECT_EQ(json::read_map_with_unique_keys(*seq, "counts", out).error().message,
              "invalid type: sequence, expected a map");
    // The entry put in beforehand is still there: a value of the wrong shape is refused before the
    // output map is touched.
    EXPECT_EQ(out.size(), 1u);
}

TEST(JsonRead, UuidsInAnyAcceptedForm) {
    EXPECT_EQ(read_text<Uuid>(R"("{4c564c4b-0000-4001-8000-000300000005}")")->to_string(),
              "4c564c4b-0000-4001-8000-000300000005");
    EXPECT_EQ(error_of<Uuid>("5"), "invalid type: integer `5`, expected a UUID string");
}

TEST(JsonRead, RecordsFromObjects) {
    // The members stand in another order than the fields, and the unknown `extra` is passed over
    // together with its nested content.
    auto face = read_text<Face>(R"({"note":"n","face_idx":2,"manual":true,"extra":{"a":[1,2]}})");
    ASSERT_TRUE(face.has_value()) << face.error().text();
    EXPECT_EQ(*face, (Face{2, "n", true}));
    // Optional and defaulted fields may be missing; null is an empty optional.
    EXPECT_EQ(*read_text<Face>(R"({"face_idx":1})"), (Face{1, std::nullopt, false}));
    EXPECT_EQ(*read_text<Face>(R"({"face_idx":1,"note":null})"), (Face{1, std::nullopt, false}));
    // Members out of declaration order, after some in order.
    EXPECT_EQ(*read_text<Face>(R"({"face_idx":1,"manual":true,"note":"n"})"), (Face{1, "n", true}));

    struct Case {
        const char* text;
        const char* error;
    };
    // These rows pin the columns. A scalar or a key is reported at its last character and an
    // object at its opening brace: in `{"face_idx":256}` the value spans columns 13 to 15, giving
    // 15, while a missing field gives column 1. A field given twice is refused at its second key,
    // before the value there is read.
    const Case cases[] = {
        {"{}", "missing field `face_idx` at line 1 column 1"},
        {R"({"face_idx":1,"face_idx":2})", "duplicate field `face_idx` at line 1 column 24"},
        {R"({"manual":true,"manual":true})", "duplicate field `manual` at line 1 column 23"},
        {R"({"face_idx":1,"manual":true,"face_idx":2})", "duplicate field `face_idx` at line 1 column 38"},
        {R"({"manual":true})", "missing field `face_idx` at line 1 column 1"},
        {R"({"manual":true,"x":0,"face_idx":"x"})", "invalid type: string \"x\", expected u8 at line 1 column 35"},
        {R"({"face_idx":256})", "invalid value: integer `256`, expected u8 at line 1 column 15"},
        {R"({"face_idx":1,"note":5})", "invalid type: integer `5`, expected a string at line 1 column 22"},
        // Members are read in text order: the first bad one is reported.
        {R"({"note":5,"face_idx":"x"})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        // Letter case matters: "Face_idx" is an unknown member.
        {R"({"Face_idx":1})", "missing field `face_idx` at line 1 column 1"},
        {"5", "invalid type: integer `5`, expected struct Face at line 1 column 1"},
        {R"("x")", "invalid type: string \"x\", expected struct Face at line 1 column 3"},
        {"null", "invalid type: null, expected struct Face at line 1 column 4"},
    };
    for (const Case& c : cases) {
        auto r = read_text<Face>(c.text);
        // Has to stop the test on a success, because the next line asks for the error.
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_EQ(r.error().text(), c.error) << c.text;
    }
}

TEST(JsonRead, FieldNamesMatchOnlyTheSameText) {
    // Every length up to past the word-wise range, a byte changed at every place, and a
    // name one byte shorter or longer.
    for (std::size_t n = 0; n <= 70; ++n) {
        std::string name;
        // Repeats the alphabet past 26 letters, so that long names still differ from place to
        // place. The underscore put in below is not among these letters, so each replacement is a
        // real change.
        for (std::size_t i = 0; i < n; ++i) name += static_cast<char>('a' + i % 26);
        // A separate copy has its own buffer, so equality has to come from the characters and not
        // from a shared address.
        const std::string same = name;
        EXPECT_TRUE(lib_utils::stored::detail::same_name(name, same)) << n;
        for (std::size_t at = 0; at < n; ++at) {
            std::string other = name;
            other[at] = '_';
            EXPECT_FALSE(lib_utils::stored::detail::same_name(name, other)) << n << " " << at;
        }
        EXPECT_FALSE(lib_utils::stored::detail::same_name(name, name + "a")) << n;
        // For the empty name `n - 1` would wrap around, and `substr` would return the empty name
        // again, which equals it.
        if (n > 0) {
            EXPECT_FALSE(lib_utils::stored::detail::same_name(name, name.substr(0, n - 1))) << n;
        }
    }
}

TEST(JsonRead, RecordsFromArraysOfTheirValues) {
    // In array form the values are matched by place, in the order in which the record names its
    // fields: `face_idx`, `note`, `manual`.
    EXPECT_EQ(*read_text<Face>(R"([3,"n",true])"), (Face{3, "n", true}));
    // A defaulted field may be left out at the end; an optional one needs its place.
    EXPECT_EQ(*read_text<Face>("[3,null]"), (Face{3, std::nullopt, false}));
    // The length given is the place of the first field that could not be filled. With `[3]` that
    // is `note` at place 1, since an optional has to be written as null here; with `[]` it is
    // `face_idx` at place 0.
    EXPECT_EQ(error_of<Face>("[3]"), "invalid length 1, expected struct Face with 3 elements");
    EXPECT_EQ(error_of<Face>("[]"), "invalid length 0, expected struct Face with 3 elements");
    EXPECT_EQ(error_of<Face>("[1,null,true,4]"), "invalid length 4, expected fewer elements in array");
    EXPECT_EQ(error_of<Face>(R"([1,null,"yes"])"), "invalid type: string \"yes\", expected a boolean");

    // Records that refuse the array form.
    auto doc = json::parse("[1,null]");
    Face face;
    // With the array form switched off, an array is a wrong type like any other and its elements
    // are not looked at. The same text would read as a Face by default.
    auto status = json::read_record(*doc, fixtures::kFace, face, {.accept_array = false});
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message, "invalid type: sequence, expected struct Face");
}

TEST(JsonRead, NestedRecordsEnumsAliasesAndLegacyMembers) {
    // Packs several stored forms into one text: `label` stands for `code`, the enum is written as
    // an object holding null, `number` fills `legacy_number`, and the two faces use the object and
    // the array form.
    const char* text = R"({"label":"A1","mounting":{"Overhead":null},"rotation":1,"number":7,
                           "faces":[{"face_idx":0},[1,null,true]]})";
    auto sign = read_text<Sign>(text);
    ASSERT_TRUE(sign.has_value()) << sign.error().text();
    EXPECT_EQ(sign->code, "A1");
    EXPECT_EQ(sign->mounting, Mounting::Overhead);
    EXPECT_EQ(sign->rotation, 1.0f);
    EXPECT_EQ(sign->legacy_number, 7u);
    ASSERT_EQ(sign->faces.size(), 2u);
    EXPECT_EQ(sign->faces[1], (Face{1, std::nullopt, true}));

    // The alias and the name are the same field.
    EXPECT_EQ(error_of<Sign>(R"({"code":"A","label":"B","mounting":"Wall","rotation":0})"),
              "duplicate field `code`");
    // An error inside a nested record is reported where it is.
    auto r = read_text<Sign>("{\"code\":\"A\",\"mounting\":\"Wall\",\"rotation\":0,\n\"faces\":[{\"face_idx\":-1}]}");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "invalid value: integer `-1`, expected u8 at line 2 column 23");
}

TEST(JsonRead, UnitVariants) {
    EXPECT_EQ(*read_text<Mounting>(R"("Floor")"), Mounting::Floor);
    EXPECT_EQ(*read_text<Mounting>(R"({"Wall":null})"), Mounting::Wall);
    struct Case {
        const char* text;
        const char* error;
    };
    // A variant is written as its name or as an object with that name as its one key and null as
    // the value. The faults therefore come from three places: the name, the number of keys and the
    // value beside the name. Names are compared with their letter case.
    const Case cases[] = {
        {R"("Door")", "unknown variant `Door`, expected one of `Wall`, `Overhead`, `Floor`"},
        {R"("wall")", "unknown variant `wall`, expected one of `Wall`, `Overhead`, `Floor`"},
        {R"({"Door":null})", "unknown variant `Door`, expected one of `Wall`, `Overhead`, `Floor`"},
        {R"({"Wall":1})", "invalid type: integer `1`, expected unit"},
        {R"({"Wall":null,"Floor":null})", "invalid value: map, expected map with a single key"},
        {"{}", "invalid value: map, expected map with a single key"},
        {"3", "invalid type: integer `3`, expected string or map"},
        {"[1]", "invalid type: sequence, expected string or map"},
        {"null", "invalid type: null, expected string or map"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of<Mounting>(c.text), c.error) << c.text;

    // Short lists of names are spelt out.
    auto doc = json::parse(R"("x")");
    constexpr std::array<std::string_view, 1> kOne{"Text"};
    constexpr std::array<std::string_view, 2> kTwo{"Destination", "Group"};
    int out = 0;
    EXPECT_EQ(json::read_unit_variant(*doc, kOne, out).error().message, "unknown variant `x`, expected `Text`");
    EXPECT_EQ(json::read_unit_variant(*doc, kTwo, out).error().message,
              "unknown variant `x`, expected `Destination` or `Group`");
    // With no names to offer, the message says so instead of printing an empty list. One name
    // stands alone, two are joined by "or", and three or more follow "one of", as the rows above
    // show.
    EXPECT_EQ(json::read_unit_variant(*doc, std::span<const std::string_view>(), out).error().message,
              "unknown variant `x`, there are no variants");
}

TEST(JsonRead, VariantsWithData) {
    // The order matters: `read_variant` returns the place of the name in this list, so
    // `DimensionWHD` gives index 2.
    constexpr std::array<std::string_view, 3> kNames{"Integer32", "Float32", "DimensionWHD"};
    auto doc = json::parse(R"([{"Integer32":-5},{"DimensionWHD":[600,400,0]},"Float32",{"Float32":"x"},{"Boolean":true}])");
    ASSERT_TRUE(doc.has_value());
    auto first = json::read_variant((*doc)[0], kNames);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(*first->payload_as<std::int32_t>(), -5);
    auto second = json::read_variant((*doc)[1], kNames);
    EXPECT_EQ(second->index, 2u);
    EXPECT_EQ((*second->payload_as<std::array<float, 3>>())[0], 600.0f);
    // A bare name passes `read_variant`; the fault appears when `payload_as` is asked for data
    // that the text doesn't carry. An unknown name, by contrast, already fails in `read_variant`,
    // as the last check shows.
    auto bare = json::read_variant((*doc)[2], kNames);
    EXPECT_EQ(bare->payload_as<float>().error().message, "invalid type: unit variant, expected newtype variant");
    auto wrong = json::read_variant((*doc)[3], kNames);
    EXPECT_EQ(wrong->payload_as<float>().error().message, "invalid type: string \"x\", expected f32");
    EXPECT_EQ(json::read_variant((*doc)[4], kNames).error().message,
              "unknown variant `Boolean`, expected one of `Integer32`, `Float32`, `DimensionWHD`");
}

namespace {
struct LegacyKey {
    std::uint32_t idx = 0;
    std::uint32_t version = 0;
};
// Describes the record through a callback that is given each field in turn. The order of the calls
// is also the order of the array form, so `[5,3]` means idx 5 and version 3.
constexpr stored::Record kLegacyKey{"LegacyKeyRepr", [](auto& f, auto& k) {
    f("idx", k.idx);
    f("version", k.version);
}};
json::ReadStatus from_json(const json::Value& v, LegacyKey& out) { return json::read_record(v, kLegacyKey, out); }

// A key type holding a UUID, read from UUID text or from the legacy slot form.
struct Key {
    Key() = default;
    // The forms in `read_untagged<Key>` return a Uuid, and this constructor is what turns it into
    // a Key.
    explicit Key(Uuid u) : id(u) {}
    Uuid id;
    std::string to_string() const { return id.to_string(); }
};

// Tries UUID text first and the legacy record second. Both forms are plain, without a stated
// shape, so when neither reads, their own errors give way to the general mismatch.
json::ReadResult<Key> read_key(const json::Value& v) {
    return json::read_untagged<Key>(
        v, "Repr", json::read<Uuid>,
        [](const json::Value& v) -> json::ReadResult<Uuid> {
            auto legacy = json::read<LegacyKey>(v);
            if (!legacy) return std::unexpected(legacy.error());
            // Places the version in the upper half of the low word and the index in the lower
            // half. Version 3 and idx 5 give 0x8000000300000005, printed as `8000-000300000005` at
            // the end of the UUID. The version is widened first, because shifting a 32-bit value
            // by 32 is undefined.
            return Uuid::from_u64_pair(0x4c564c4b00004001ull, 0x8000000000000000ull |
                                                                  std::uint64_t{legacy->version} << 32 |
                                                                  legacy->idx);
        });
}
}  // namespace

TEST(JsonRead, UntaggedFormsAreTriedInOrder) {
    auto doc = json::parse(
        R"(["4C564C4B-0000-4001-8000-000300000005",{"idx":5,"version":3,"other":1},[5,3],[5,3,1],"nope",{"idx":5}])");
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(read_key((*doc)[0])->to_string(), "4c564c4b-0000-4001-8000-000300000005");
    EXPECT_EQ(read_key((*doc)[1])->to_string(), "4c564c4b-0000-4001-8000-000300000005");
    EXPECT_EQ(read_key((*doc)[2])->to_string(), "4c564c4b-0000-4001-8000-000300000005");
    // Entry 3 has one value too many, entry 4 is a string that is no UUID, and entry 5 lacks
    // `version`. Three different causes end in the same message.
    for (std::size_t i : {3u, 4u, 5u}) {
        auto r = read_key((*doc)[i]);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message, "data did not match any variant of untagged enum Repr");
    }
}

namespace {
// A key type's two forms that say which shapes they take: UUID text only from strings,
// the legacy form only from objects and arrays.
json::ReadResult<Key> read_shaped_key(const json::Value& v) {
    // Shared by the object form and the array form below, since `json::read<LegacyKey>` takes
    // both. They are registered separately so that each one states the shape it takes.
    const auto legacy = [](const json::Value& v) -> json::ReadResult<Uuid> {
        auto key = json::read<LegacyKey>(v);
        if (!key) return std::unexpected(key.error());
        return Uuid::from_u64_pair(0x4c564c4b00004001ull, 0x8000000000000000ull | std::uint64_t{key->version} << 32 |
                                                              key->idx);
    };
    // The three shapes don't overlap, so at most one form is tried for a value, and its error can
    // be passed on as the reason.
    return json::read_untagged<Key>(
        v, "Repr", stored::shaped_form([](const json::Value& v) { return v.is_string(); }, json::read<Uuid>),
        json::object_form(legacy), json::array_form(legacy));
}
}  // namespace

// When no form reads a value, the form that alone takes its shape tells what is wrong;
// a value that no form takes, or that several forms take, gets the untagged mismatch.
TEST(JsonRead, UntaggedFormsTakingTheShapeReportTheirOwnError) {
    const std::string mismatch = "data did not match any variant of untagged enum Repr";
    struct Case {
        const char* text;
        std::string result;
    };
    // Strings, objects and arrays each have one form, so their faults come through in detail. A
    // number and null have none and get the general mismatch.
    const Case cases[] = {
        {R"("4c564c4b-0000-4001-8000-000300000005")", "4c564c4b-0000-4001-8000-000300000005"},
        {R"({"idx":5,"version":3})", "4c564c4b-0000-4001-8000-000300000005"},
        {"[5,3]", "4c564c4b-0000-4001-8000-000300000005"},
        {R"("nope")", "UUID parsing failed: invalid UUID length 4: expected the hyphenated form (36 characters), 32 "
                      "hexadecimal digits, the braced form or the urn:uuid: form"},
        {R"({"idx":5,"idx":6,"version":3})", "duplicate field `idx`"},
        {R"({"idx":5})", "missing field `version`"},
        {"[5,3,1]", "invalid length 3, expected fewer elements in array"},
        {"7", mismatch},
        {"null", mismatch},
    };
    for (const Case& c : cases) {
        auto doc = json::parse(c.text);
        ASSERT_TRUE(doc.has_value()) << c.text;
        auto r = read_shaped_key(*doc);
        EXPECT_EQ(r ? r->to_string() : r.error().message, c.result) << c.text;
    }

    // A plain form may take any shape: beside it, a shaped form's error is dropped.
    auto doc = json::parse(R"({"idx":5})");
    auto beside_plain = json::read_untagged<Key>(*doc, "Repr", json::read<Uuid>,
                                                 json::object_form([](const json::Value& v) -> json::ReadResult<Uuid> {
                                                     // A text of its own, so that this error would be
                                                     // recognisable if it came through in place of the
                                                     // mismatch.
                                                     return json::error_at(v, "never");
                                                 }));
    EXPECT_EQ(beside_plain.error().message, mismatch);
    // A shaped form is not tried on other shapes.
    bool tried = false;
    // Would succeed if it were called, so a wrongly tried form shows up twice: in `tried` and in a
    // result without an error.
    auto other_shape = json::read_untagged<Key>(*doc, "Repr", json::array_form([&](const json::Value&) {
                                                    tried = true;
                                                    return json::ReadResult<Uuid>(Uuid{});
                                                }));
    EXPECT_FALSE(tried);
    EXPECT_EQ(other_shape.error().text(), mismatch + " at line 1 column 1");
}

TEST(JsonRead, ReadErrorsConvertToPlainErrors) {
    // Assigning to the plain result type converts the error, and the position moves into the
    // message, as that type is compared by its message alone.
    lib_utils::Result<Face> r = json::from_text<Face>("{\n}");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "missing field `face_idx` at line 1 column 1");
    // The fault is placed at the closing brace, column 15, where the comma turns out to have
    // nothing after it.
    lib_utils::Result<Face> syntax = json::from_text<Face>("{\"face_idx\":1,}");
    EXPECT_EQ(syntax.error().message, "trailing comma at line 1 column 15");
}

TEST(JsonRead, MembersCanBeReadLaterThroughAReference) {
    // A tag stored beside its content, in either order.
    struct Versioned {
        std::string v;
        // Points at the member's value inside the document, so it may be used only while `doc` is
        // alive. The loop below declares the document before the record and reads the payload
        // before either goes away.
        const json::Value* payload = nullptr;
    };
    constexpr stored::Record kVersioned{"Versioned", [](auto& f, auto& x) {
        f("v", x.v);
        f("payload", x.payload);
    }};
    // Both orders have to work: the tag may be known before the payload is met or only after it.
    for (const char* text : {R"({"v":"4","payload":{"face_idx":9}})", R"({"payload":{"face_idx":9},"v":"4"})"}) {
        auto doc = json::parse(text);
        Versioned versioned;
        ASSERT_TRUE(json::read_record(*doc, kVersioned, versioned).has_value());
        EXPECT_EQ(versioned.v, "4");
        EXPECT_EQ(json::read<Face>(*versioned.payload)->face_idx, 9);
    }
}

}  // namespace json_read_test
