/*
 * Checks the text that the JSON writer produces and the errors it reports, both through
 * whole-value calls and through direct calls on a Writer. Value tests go through two helpers: one
 * returns the text and fails the test on an error, the other returns the error message. Several
 * tests also read the text back, so reader and writer must agree on one form. Tests that drive a
 * Writer themselves make their calls in document order and learn of any mistake only from the
 * finishing call. The last tests compare a Writer that keeps its text with one that hands it to a
 * callback in pieces.
 */
#include "lib_utils/json.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "json_fixtures.hpp"

namespace json_write_test {

using fixtures::Face;
using fixtures::Mounting;
using fixtures::Sign;
using lib_utils::Uuid;

namespace {
// True when the call compiles for T, so a test can assert that a type is not writable. This works
// only if json::to_json rejects the type in its signature; an error inside its body would stop the
// build instead of giving false.
template <class T>
concept Writable = requires(json::Writer& w, const T& value) { json::to_json(w, value); };

// A failed write is recorded without ending the test, and the empty string returned then also
// fails the caller's comparison.
template <class T>
std::string text_of(const T& value) {
    auto text = json::to_text(value);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message);
    return text ? *text : std::string();
}

// Success returns the marker "(written)", so a value that was wrongly accepted shows up as a
// mismatch with the expected message.
template <class T>
std::string write_error(const T& value) {
    auto text = json::to_text(value);
    return text ? "(written)" : text.error().message;
}
}  // namespace

TEST(JsonWrite, NumbersInTheirShortestRoundTripText) {
    // Floats are formatted as floats: widening 0.1f to double first would bring out extra digits.
    // Whole numbers keep ".0" and negative zero keeps its sign.
    EXPECT_EQ(text_of(std::vector<float>{0.1f, 29999.998f, 6.2831855f, 1.0f, 2500.0f, 0.0075f, -0.0f, 1e13f}),
              "[0.1,29999.998,6.2831855,1.0,2500.0,0.0075,-0.0,1e13]");
    // The change to exponent form depends on size: 1e15 is still written out in full with ".0",
    // while 1e16 is not. On the small side 0.0001 stays positional and 1e-7 does not.
    EXPECT_EQ(text_of(std::vector<double>{0.1, 2500.0, 1e21, 1.5e300, 1e-7, 0.0001, 1e16, 1e15}),
              "[0.1,2500.0,1e21,1.5e300,1e-7,0.0001,1e16,1000000000000000.0]");
    EXPECT_EQ(text_of(std::vector<std::int64_t>{0, -1, INT64_MIN, INT64_MAX}),
              "[0,-1,-9223372036854775808,9223372036854775807]");
    EXPECT_EQ(text_of(std::uint64_t{18446744073709551615ull}), "18446744073709551615");
    // std::uint8_t is a character type in C++, so this pins down that it is written as a number
    // and not as a character.
    EXPECT_EQ(text_of(std::uint8_t{44}), "44");
}

TEST(JsonWrite, NonFiniteNumbersAreRefused) {
    EXPECT_EQ(write_error(std::numeric_limits<float>::quiet_NaN()), "cannot write NaN as a JSON number");
    EXPECT_EQ(write_error(std::vector<double>{1.0, -std::numeric_limits<double>::infinity()}),
              "cannot write -inf as a JSON number");
    // The map is ordered, so "pad" is written before "zoom" and fails first. The message names the
    // key whose value failed; the vector above has no key to name.
    std::map<std::string, float> factors{{"zoom", 0.05f}, {"pad", std::numeric_limits<float>::infinity()}};
    EXPECT_EQ(write_error(factors), "cannot write inf as a JSON number (after the key \"pad\")");
}

TEST(JsonWrite, StringsEscapeQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string text;
        const char* json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"Fa\xC3\xA7" "ade \xE2\x82\xAC \xF0\x9F\x98\x80", "\"Fa\xC3\xA7" "ade \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xE2\x81\xA8x\xE2\x81\xA9", "\"\xE2\x81\xA8x\xE2\x81\xA9\""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.text), c.json);
    // Three ways to be invalid: a lead byte with nothing after it, a byte that UTF-8 never uses,
    // and an encoded surrogate.
    for (std::string bad : {std::string("\xC3"), std::string("a\xFF"), std::string("\xED\xA0\x80")}) {
        EXPECT_EQ(write_error(bad), "cannot write a text that is not valid UTF-8 as JSON");
    }
}

TEST(JsonWrite, RecordsRoundTripThroughHandWrittenFixtures) {
    struct Case {
        const char* stored;    // a file's text
        const char* rewritten; // what writing it back gives
    };
    // The first text is already in the current form and must come back unchanged. In the second,
    // "label" supplies the code, "future" and "number" are dropped, the face given as [2,null]
    // gets manual false, and rotation 1 becomes 1.0. The third gives the members by position:
    // code, mounting, faces, rotation.
    const Case cases[] = {
        {R"({"code":"A1","mounting":"Overhead","faces":[{"face_idx":0,"note":null,"manual":false},{"face_idx":1,"note":"n","manual":true}],"rotation":6.2831855})",
         R"({"code":"A1","mounting":"Overhead","faces":[{"face_idx":0,"note":null,"manual":false},{"face_idx":1,"note":"n","manual":true}],"rotation":6.2831855})"},
        // Legacy and unknown members, aliases, the tagged enum form and the array
        // form are read and written in the current form.
        {R"({"rotation":1,"future":[1,{"x":2}],"label":"B","number":7,"mounting":{"Floor":null},"faces":[[2,null]]})",
         R"({"code":"B","mounting":"Floor","faces":[{"face_idx":2,"note":null,"manual":false}],"rotation":1.0})"},
        {R"(["C","Wall",[],0.1])", R"({"code":"C","mounting":"Wall","faces":[],"rotation":0.1})"},
    };
    for (const Case& c : cases) {
        auto sign = json::from_text<Sign>(c.stored);
        ASSERT_TRUE(sign.has_value()) << sign.error().text();
        EXPECT_EQ(text_of(*sign), c.rewritten);
        // The rewritten form must be stable: reading and writing it once more changes nothing.
        EXPECT_EQ(text_of(*json::from_text<Sign>(c.rewritten)), c.rewritten);
    }
}

namespace {
struct Note {
    std::optional<std::string> source;
    std::optional<int> level;
};
// One description serves both directions, so reading and writing cannot drift apart. The parameter
// r is deduced because reading passes a mutable Note and writing a const one. Members are written
// in the order listed here.
constexpr lib_utils::stored::Record kNote{"Note", [](auto& f, auto& r) {
    f("source", r.source, lib_utils::stored::kOmitEmpty);
    f("level", r.level);
}};
// This function and to_json stand in the same namespace as Note so that argument-dependent lookup
// can find them from the library's templates.
json::ReadStatus from_json(const json::Value& v, Note& out) { return json::read_record(v, kNote, out); }
void to_json(json::Writer& w, const Note& note) { json::write_record(w, kNote, note); }
}  // namespace

TEST(JsonWrite, EmptyOptionalMembersMarkedOmitEmptyAreLeftOut) {
    // Both members are empty, but only the marked one disappears; level is still written as null.
    EXPECT_EQ(text_of(Note{}), R"({"level":null})");
    EXPECT_EQ(text_of(Note{"a", 1}), R"({"source":"a","level":1})");
    // Leaving out an empty member loses nothing, since source reads as empty both from an explicit
    // null and when it is absent.
    auto read = json::from_text<Note>(R"({"source":null,"level":2})");
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->source.has_value());
    EXPECT_TRUE(json::from_text<Note>(R"({"level":null})").has_value());
}

TEST(JsonWrite, MapsWithKeysThatAreNotTexts) {
    const Uuid id = *Uuid::parse("4c564c4b-0000-4001-8000-000300000005");
    const Uuid earlier = *Uuid::parse("0c564c4b-0000-4001-8000-000300000005");
    // In key order, whatever order they were inserted in.
    std::map<Uuid, int> by_id{{id, 3}, {earlier, 4}};
    EXPECT_EQ(text_of(by_id), R"({"0c564c4b-0000-4001-8000-000300000005":4,"4c564c4b-0000-4001-8000-000300000005":3})");
    // A hash map has no order to write in: it does not compile.
    static_assert(Writable<std::map<Uuid, int>> && !Writable<std::unordered_map<Uuid, int>>);
    EXPECT_EQ(text_of(std::map<int, bool>{{-2, true}, {7, false}}), R"({"-2":true,"7":false})");
    // Unlike the hash map, a map with double keys compiles and is refused only when it is written.
    EXPECT_EQ(write_error(std::map<double, int>{{1.5, 1}}), "key must be a string");

    // Integer keys read back from their text, with the integer's range checks.
    using ByNumber = std::map<std::int8_t, bool>;
    EXPECT_EQ(*json::from_text<ByNumber>(R"({"-2":true,"7":false})"), (ByNumber{{-2, true}, {7, false}}));
    struct Case {
        const char* text;
        const char* error;
    };
    // Each column is that of the key's closing quote: in {"200":true} the digits fill columns 3 to
    // 5 and the quote is column 6. Spaces, a leading zero and an empty key are not numbers at all,
    // whereas 200 is a number but exceeds the i8 maximum of 127.
    const Case bad[] = {
        {R"({"x":true})", "invalid value: expected key to be a number in quotes at line 1 column 4"},
        {R"({"":true})", "invalid value: expected key to be a number in quotes at line 1 column 3"},
        {R"({" 7":true})", "invalid value: expected key to be a number in quotes at line 1 column 5"},
        {R"({"7 ":true})", "invalid value: expected key to be a number in quotes at line 1 column 5"},
        {R"({"07":true})", "invalid value: expected key to be a number in quotes at line 1 column 5"},
        {R"({"200":true})", "invalid value: integer `200`, expected i8 at line 1 column 6"},
        {R"({"1.5":true})", "invalid type: floating point `1.5`, expected i8 at line 1 column 6"},
    };
    for (const Case& c : bad) {
        auto r = json::from_text<ByNumber>(c.text);
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_EQ(r.error().text(), c.error) << c.text;
    }
}

TEST(JsonWrite, ByteArraysTakeTheFastPath) {
    std::vector<std::uint8_t> bytes;
    std::string expected = "[";
    // The cast wraps modulo 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, 600 steps reach all
    // 256 byte values, mixing one, two and three digit numbers.
    for (int i = 0; i < 600; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
        expected += std::to_string(static_cast<std::uint8_t>(i * 7)) + ",";
    }
    // Turns the comma after the last number into the closing bracket.
    expected.back() = ']';
    EXPECT_EQ(text_of(bytes), expected);
    EXPECT_EQ(text_of(std::vector<std::uint8_t>{}), "[]");
    EXPECT_EQ(text_of(std::vector<std::uint8_t>{0}), "[0]");
    auto back = json::from_text<std::vector<std::uint8_t>>(expected);
    EXPECT_EQ(*back, bytes);
}

TEST(JsonWrite, DocumentsAreWrittenAsRead) {
    // A parsed document keeps its member order ("b" before "a"), both members named "z", and the
    // sign of -0.0. Storing objects in a sorted or unique-key map would break this.
    const char* text = R"({"b":[1,2,300,"x"],"a":{"z":null,"z":true},"e":[],"f":-0.0,"g":[1.5,-3]})";
    auto doc = json::parse(text);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(text_of(*doc), text);
}

TEST(JsonWrite, WhatCouldNotBeReadBackIsRefused) {
    json::Writer deep;
    // The loop runs one time more than kMaxDepth, so the last begin_array goes too deep. The
    // arrays are also left unclosed, yet the depth error is the one reported: the earlier error
    // wins.
    for (std::uint32_t i = 0; i <= json::kMaxDepth; ++i) deep.begin_array();
    EXPECT_EQ(std::move(deep).finish().error().message, "cannot write JSON nested deeper than 127 levels");

    json::Writer no_key;
    no_key.begin_object();
    no_key.integer(1);
    EXPECT_EQ(std::move(no_key).finish().error().message,
              "JSON writer misuse: a value inside an object without a key");

    json::Writer unclosed;
    unclosed.begin_array();
    EXPECT_EQ(std::move(unclosed).finish().error().message, "JSON writer misuse: unclosed array or object");

    json::Writer two_roots;
    two_roots.null();
    two_roots.null();
    EXPECT_EQ(std::move(two_roots).finish().error().message, "JSON writer misuse: a second value at the top level");

    // The two finishing calls are not interchangeable: finish() belongs to a writer that keeps its
    // text and finish_into_sink() to one built with a callback. Using the wrong one is an error
    // even though the JSON itself is complete.
    json::Writer to_sink([](std::string_view) {}, 64);
    to_sink.null();
    EXPECT_EQ(std::move(to_sink).finish().error().message, "JSON writer misuse: the text went to a sink");
    json::Writer no_sink;
    no_sink.null();
    EXPECT_EQ(std::move(no_sink).finish_into_sink().error().message,
              "JSON writer misuse: no sink to hand the text to");

    json::Writer bad_enum;
    // The cast makes an enumerator with no entry in kMountingNames; the write fails with its
    // number instead of inventing a name.
    json::write_unit_variant(bad_enum, fixtures::kMountingNames, static_cast<Mounting>(9));
    EXPECT_EQ(std::move(bad_enum).finish().error().message, "no stored name for enumerator 9");
}

TEST(JsonWrite, TheWriterPlacesCommasAndColons) {
    // The calls never mention separators, so the writer must work them out from its nesting state.
    // An empty optional becomes null and still takes its place in the array, and a tuple becomes a
    // nested array.
    json::Writer w;
    w.begin_object();
    w.member("schema", "co.qeldr.ovx.project");
    w.key("data");
    w.begin_object();
    w.member("v", "4");
    w.key("payload");
    w.begin_array();
    w.value(true);
    w.null();
    w.value(std::optional<int>());
    w.value(std::tuple<int, std::string>{1, "x"});
    w.end_array();
    w.end_object();
    w.end_object();
    EXPECT_EQ(*std::move(w).finish(),
              R"({"schema":"co.qeldr.ovx.project","data":{"v":"4","payload":[true,null,null,[1,"x"]]}})");
}

// A writer with a sink hands on the text `finish()` would give, in pieces of about the
// size asked for, also when a piece ends right before a key of a map whose keys are
// numbers; an error after many pieces still names the key it follows.
TEST(JsonWrite, AWriterWithASinkHandsOnTheSameTextInPieces) {
    const auto write = [](json::Writer& w, double last) {
        // The hint of 16 MiB is far more than this text needs. A writer with a sink must still
        // hand on small pieces after it, which the piece count below checks.
        w.reserve(1 << 24);
        w.begin_object();
        w.member("schema", "co.qeldr.ovx.project");
        w.key("rows");
        w.begin_array();
        for (int i = 0; i < 300; ++i) {
            w.begin_object();
            w.member("name", "row \"" + std::to_string(i) + "\"\né");
            w.member("at", static_cast<float>(i) * 0.1f);
            w.key("bytes");
            // The length i % 40 runs from 0 to 39, so empty byte arrays occur among the rows too.
            w.bytes(std::vector<std::uint8_t>(static_cast<std::size_t>(i % 40), static_cast<std::uint8_t>(i)));
            w.end_object();
        }
        w.end_array();
        w.key("by_number");
        w.begin_object();
        for (int i = 0; i < 50; ++i) {
            // Whatever is written between begin_key and end_key becomes the quoted key, which is
            // how a number can serve as one.
            w.begin_key();
            w.integer(i);
            w.end_key();
            w.value(std::vector<int>{i, i + 1});
        }
        w.end_object();
        // Written last so that an infinite value fails only after the rest of the text has been
        // produced.
        w.member("last_number", last);
        w.end_object();
    };
    json::Writer whole;
    write(whole, 2.5);
    const std::string expected = *std::move(whole).finish();
    // The sizes go from a single byte, through the exact length of the text, to 1 MiB, which is
    // more than the whole text.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000},
                                    expected.size(), std::size_t{1} << 20}) {
        std::vector<std::string> pieces;
        json::Writer w([&](std::string_view p) { pieces.emplace_back(p); }, piece);
        write(w, 2.5);
        // Must come before joining, because the writer may still hold the end of the text until it
        // is finished.
        ASSERT_TRUE(std::move(w).finish_into_sink()) << piece;
        std::string joined;
        for (const std::string& p : pieces) joined += p;
        EXPECT_EQ(joined, expected) << piece;
        if (piece < 1000) {
            // More pieces than size / 1000 means they average under 1000 bytes, so the text was
            // not held back and handed on in one go.
            EXPECT_GT(pieces.size(), expected.size() / 1000) << piece;
        }

        // Pieces already handed on cannot be taken back after an error, so only the result of
        // finish_into_sink tells a caller whether the text is complete.
        json::Writer failing([](std::string_view) {}, piece);
        write(failing, std::numeric_limits<double>::infinity());
        const auto refused = std::move(failing).finish_into_sink();
        ASSERT_FALSE(refused) << piece;
        EXPECT_EQ(refused.error().message, "cannot write inf as a JSON number (after the key \"last_number\")")
            << piece;
    }
}

// A text that grows to tens of megabytes (its room taken in large pages past a few
// megabytes) is the text handed on in pieces, byte for byte.
TEST(JsonWrite, ATextOfTensOfMegabytesIsWrittenWhole) {
    const auto write = [](json::Writer& w) {
        w.begin_array();
        // Each element takes 52 characters plus the digits of i, about 58 on average, so the text
        // comes to roughly 70 million bytes, well above the 40 MiB asserted below.
        for (int i = 0; i < 1'200'000; ++i) {
            w.begin_object();
            w.member("id", "3fa85f64-5717-4562-b3fc-2c963f66afa6");
            w.member("at", i);
            w.end_object();
        }
        w.end_array();
    };
    json::Writer whole;
    write(whole);
    const std::string text = *std::move(whole).finish();
    ASSERT_GT(text.size(), std::size_t{40} << 20);
    std::string joined;
    json::Writer pieces([&](std::string_view p) { joined += p; }, std::size_t{1} << 16);
    write(pieces);
    ASSERT_TRUE(std::move(pieces).finish_into_sink());
    // A plain comparison inside EXPECT_TRUE, since EXPECT_EQ would print both huge texts on a
    // mismatch.
    EXPECT_TRUE(joined == text);
    EXPECT_TRUE(text.starts_with(R"([{"id":"3fa85f64-5717-4562-b3fc-2c963f66afa6","at":0},{"id")"));
    EXPECT_TRUE(text.ends_with(R"("at":1199999}])"));
}

}  // namespace json_write_test
