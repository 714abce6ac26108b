// Reading straight from the text (`json::from_text`) against reading the text's
// document (`json::parse`, then `json::read`): the same values and the same errors, at
// the same positions, for every shape the stored forms use.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "json_fixtures.hpp"

namespace json_streaming_read_test {

using fixtures::Face;
using fixtures::Sign;
using lib_utils::Uuid;

namespace {

// A variant with data, its name before its payload.
struct Kind {
    // The alternatives stand in the order of `kKindNames`, which is also the order of the cases in
    // the reader below. A new alternative has to be added in all three places.
    std::variant<std::int32_t, Face, std::vector<std::uint8_t>> value;
    bool operator==(const Kind&) const = default;
};
constexpr std::array<std::string_view, 3> kKindNames{"Number", "Face", "Bytes"};
// Finds the name first, then reads the payload with the type that belongs to it. A fault in the
// name or in the number of keys is returned before any payload is read.
json::ReadStatus from_json(const json::Value& v, Kind& out) {
    auto variant = json::read_variant(v, kKindNames);
    if (!variant) return std::unexpected(std::move(variant).error());
    // Generic because each case hands over a result of a different type. On an error `out` keeps
    // its former value.
    auto take = [&out](auto payload) -> json::ReadStatus {
        if (!payload) return std::unexpected(std::move(payload).error());
        out.value = std::move(*payload);
        return {};
    };
    switch (variant->index) {
    case 0: return take(variant->payload_as<std::int32_t>());
    case 1: return take(variant->payload_as<Face>());
    // Index 2, the bytes. `read_variant` has already refused names outside the list, so no other
    // index arrives here.
    default: return take(variant->payload_as<std::vector<std::uint8_t>>());
    }
}

// A variant whose payload is read from the variant's value itself (not `payload_as`).
struct Wrapped {
    Face face;
    bool operator==(const Wrapped&) const = default;
};
constexpr std::array<std::string_view, 1> kWrappedNames{"Wrapped"};
json::ReadStatus from_json(const json::Value& v, Wrapped& out) {
    auto variant = json::read_variant(v, kWrappedNames);
    if (!variant) return std::unexpected(std::move(variant).error());
    // A bare name such as `"Wrapped"` has no value beside it, and the next line dereferences the
    // pointer.
    if (variant->payload == nullptr) return json::error_at(v, "no payload");
    // Takes the payload as an ordinary value and reads the record from it, which checks that a
    // variant's value can be used by a reader other than `payload_as` when the text is streamed.
    return json::read_record(*variant->payload, fixtures::kFace, out.face);
}

// A value with two forms: a text, or a record.
struct Either {
    std::string text;
    std::optional<Face> face;
    bool operator==(const Either&) const = default;
};
// The text form is plain and the record form states its shape. As a plain form might take any
// shape, a fault inside the record is dropped: `{"face_idx":1,"face_idx":2}` gives the EitherRepr
// mismatch and not the duplicate field.
json::ReadStatus from_json(const json::Value& v, Either& out) {
    auto read = json::read_untagged<Either>(
        v, "EitherRepr", [](const json::Value& x) -> json::ReadResult<Either> {
            auto text = json::read<std::string>(x);
            if (!text) return std::unexpected(std::move(text).error());
            return Either{*text, std::nullopt};
        },
        json::object_form([](const json::Value& x) -> json::ReadResult<Either> {
            auto face = json::read<Face>(x);
            if (!face) return std::unexpected(std::move(face).error());
            return Either{"", *face};
        }));
    if (!read) return std::unexpected(std::move(read).error());
    out = std::move(*read);
    return {};
}

// A tag stored after its content: the content is read once the tag is known.
struct Tagged {
    std::variant<std::uint32_t, std::string> content;
    bool operator==(const Tagged&) const = default;
};
struct TaggedRepr {
    // Refers to the stored value instead of converting it, because its type depends on the tag,
    // which may come later in the text.
    const json::Value* content = nullptr;
    std::string tag;
};
// Names the content before the tag, so in the array form as well the content is met while its type
// is still unknown.
constexpr stored::Record kTagged{"Tagged", [](auto& f, auto& t) {
    f("content", t.content);
    f("tag", t.tag);
}};
// Works in two steps: the record reader collects the reference and the tag, then the content is
// read by what the tag says. A mismatch is reported at the content: `"x"` with the tag `number`
// gives an error at the string, not at the tag.
json::ReadStatus from_json(const json::Value& v, Tagged& out) {
    TaggedRepr repr;
    if (auto s = json::read_record(v, kTagged, repr); !s) return s;
    if (repr.tag == "number") {
        auto n = json::read<std::uint32_t>(*repr.content);
        if (!n) return std::unexpected(std::move(n).error());
        out.content = *n;
        return {};
    }
    // Any tag other than `number` leads here, so the tag itself is not checked against a list.
    auto text = json::read<std::string>(*repr.content);
    if (!text) return std::unexpected(std::move(text).error());
    out.content = *text;
    return {};
}

// Reads its members with `each_member`, as readers of their own do.
struct Counted {
    // Keeps the members in text order and keeps repeated names, which a map would hide. A
    // difference between the two readers in either respect therefore shows in the comparison.
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    bool operator==(const Counted&) const = default;
};
json::ReadStatus from_json(const json::Value& v, Counted& out) {
    if (!v.is_object()) return json::invalid_type(v, "a map");
    // Gathered in a local and moved out at the end, so a fault halfway leaves `out` as it was.
    Counted counted;
    auto s = json::each_member(v, [&](const json::MemberRef& m) -> json::ReadStatus {
        // Refuses on the key before the value is looked at, and reports the key's position. This
        // needs `key_value` to carry a place of its own in both ways of reading.
        if (m.key == "stop") return json::error_at(m.key_value, "a stop at the key");
        std::uint32_t n = 0;
        if (auto r = json::from_json(m.value, n); !r) return r;
        counted.entries.emplace_back(std::string(m.key), n);
        return {};
    });
    if (!s) return s;
    out = std::move(counted);
    return {};
}

// One field for each kind of stored form: containers, maps with text, UUID and number keys, fixed
// arrays, tuples, variants, untagged values and readers with their own code. The defaulted
// comparison covers each field, so one differing member makes two results unequal.
struct Shapes {
    std::string name;
    std::vector<Face> faces;
    std::map<std::string, std::uint32_t> counts;
    std::map<Uuid, Sign> signs;
    std::map<std::int32_t, float> levels;
    std::optional<std::array<std::uint8_t, 4>> color;
    std::pair<std::uint32_t, std::string> pair;
    std::tuple<std::uint32_t, std::uint32_t, Face> edge;
    std::vector<Kind> kinds;
    std::vector<Either> eithers;
    std::vector<std::uint8_t> bytes;
    std::set<std::string> tags;
    // Takes whatever value stands there, unread. `through_document` returns its result after its
    // document is gone, so this must not depend on that document.
    json::Value raw;
    std::vector<Tagged> tagged;
    std::vector<bool> flags;
    std::map<std::string, double> unique;
    Counted counted;
    std::vector<std::optional<std::int64_t>> numbers;
    std::vector<Wrapped> wrapped;
    bool operator==(const Shapes&) const = default;
};

json::ReadStatus read_unique(const json::Value& v, std::map<std::string, double>& out) {
    return json::read_map_with_unique_keys(v, "unique", out);
}
// Gives the map a type of its own, so that its reader is the one refusing repeated keys; a plain
// `std::map` field would go to the ordinary map reader, where the later key wins.
struct Unique {
    std::map<std::string, double> map;
    bool operator==(const Unique&) const = default;
};
json::ReadStatus from_json(const json::Value& v, Unique& out) { return read_unique(v, out.map); }

// The form the record is read into. `unique` stands beside the shapes here because it needs the
// wrapper type, and it is moved into place afterwards.
struct ShapesRepr {
    Shapes s;
    Unique unique;
};

// The order of these calls is the order of the array form. Most fields are defaulted, but `name`
// is required and `color`, an optional in sixth place, has to be written as null in an array. The
// texts `["array form",[],{},{},{},null]` and `["a"]` further down depend on this order and on the
// count of 19.
constexpr stored::Record kShapes{"Shapes", [](auto& f, auto& r) {
    f("name", r.s.name);
    f("faces", r.s.faces, stored::kDefault);
    f("counts", r.s.counts, stored::kDefault);
    f("signs", r.s.signs, stored::kDefault);
    f("levels", r.s.levels, stored::kDefault);
    f("color", r.s.color);
    f("pair", r.s.pair, stored::kDefault);
    f("edge", r.s.edge, stored::kDefault);
    f("kinds", r.s.kinds, stored::kDefault);
    f("eithers", r.s.eithers, stored::kDefault);
    f("bytes", r.s.bytes, stored::kDefault);
    f("tags", r.s.tags, stored::kDefault);
    f("raw", r.s.raw, stored::kDefault);
    f("tagged", r.s.tagged, stored::kDefault);
    f("flags", r.s.flags, stored::kDefault);
    f("unique", r.unique, stored::kDefault);
    f("counted", r.s.counted, stored::kDefault);
    // Spells out the options because the field needs both a default and a second name. `numbers`
    // and `values` in one object count as the same field given twice.
    f("numbers", r.s.numbers, stored::FieldOptions{.missing = stored::Missing::Default, .alias = "values"});
    f("wrapped", r.s.wrapped, stored::kDefault);
}};

json::ReadStatus from_json(const json::Value& v, Shapes& out) {
    ShapesRepr repr;
    if (auto s = json::read_record(v, kShapes, repr); !s) return s;
    // Has to come before the next line: it replaces the whole of `out`, including `unique`, which
    // is still empty in `repr.s`.
    out = std::move(repr.s);
    out.unique = std::move(repr.unique.map);
    return {};
}

// What a reading gave: "(read)", or the error with its position.
template <class T>
std::string outcome(const json::ReadResult<T>& r) {
    return r ? "(read)" : r.error().text();
}

// The reference way of reading. The whole text is parsed before any value is converted, so a
// syntax fault near the end hides an earlier fault of type. Streaming has to give the same
// precedence.
template <class T>
json::ReadResult<T> through_document(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return std::unexpected(std::move(document).error());
    return json::read<T>(*document);
}

// Both readers give the same value or the same error.
template <class T>
void expect_same(std::string_view text) {
    // Both ways start from the same text and share nothing, so a difference comes from the
    // readers.
    const auto streamed = json::from_text<T>(text);
    const auto documented = through_document<T>(text);
    // Fatal, because the lines below take either both values or both errors. It leaves just this
    // function; callers that loop have to ask for the failure themselves.
    ASSERT_EQ(streamed.has_value(), documented.has_value())
        << text << "\nstreamed: " << outcome(streamed) << "\ndocument: " << outcome(documented);
    if (streamed) {
        EXPECT_TRUE(*streamed == *documented) << text;
    } else {
        // Compares the error objects and not only their messages, so the position has to agree as
        // well.
        EXPECT_EQ(streamed.error(), documented.error()) << text;
    }
}

// Texts that read as Shapes, used in two ways: as they stand, and as the starting point of the
// random edits below. Together they cover repeated map keys, escapes, numbers at the limits of
// i64, members out of order, unknown members, generous white space, the alias and the array form.
// A new entry has to read without an error.
const char* const kGood[] = {
    R"({"name":"a","color":null})",
    R"({"name":"hall","faces":[{"face_idx":0},{"face_idx":1,"note":"x\"y\u00e9\ud83d\ude00","manual":true},[2,null]],
        "counts":{"a":1,"b":2,"a":3},
        "signs":{"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1":{"label":"S","mounting":{"Overhead":null},"rotation":1.5,"number":4},
                 "0B7B6D3E-5D2A-4C55-9A0E-6D6A33E2F0A2":{"code":"T","mounting":"Floor","rotation":-0,"faces":[]}},
        "levels":{"-2":0.5,"7":1e3,"0":-1.25e-2},
        "color":[255,0,12,7],"pair":[3,"three"],"edge":[1,2,{"face_idx":9}],
        "kinds":[{"Number":-5},{"Face":{"face_idx":3,"note":null}},{"Bytes":[1,2,3]},{"Number":2147483647}],
        "eithers":["plain",{"face_idx":4},"",{"note":"n","face_idx":5}],
        "bytes":[0,1,254,255],"tags":["b","a","b"],"raw":{"any":[1,"two",{"three":null}],"x":true},
        "tagged":[{"content":7,"tag":"number"},{"tag":"text","content":"seven"}],
        "flags":[true,false],"unique":{"x":1,"y":2.5},"counted":{"p":1,"q":2},
        "numbers":[null,-9223372036854775808,9223372036854775807,0],
        "wrapped":[{"Wrapped":{"face_idx":1}},{ "Wrapped" : [2,null] }]})",
    R"( { "color" : [ 1 , 2 , 3 , 4 ] , "name" : "spaces\tand\nlines" , "unknown" : { "deep" : [ [ ] , { } ] } } )",
    "{\"name\":\"lines\",\n\"color\":null,\n\"faces\":[\n{\"face_idx\":0}\n]\n}",
    R"(["array form",[],{},{},{},null])",
    R"({"values":[1,2],"name":"alias","color":null})",
    R"({"name":"order","color":null,"flags":[],"faces":[{"manual":false,"face_idx":1}],"counts":{}})",
};

TEST(JsonStreamingRead, ReadsWhatTheDocumentReads) {
    for (const char* text : kGood) {
        // Makes sure the text really reads; `expect_same` would also be content if both ways
        // refused it.
        ASSERT_TRUE(json::from_text<Shapes>(text)) << text << "\n" << outcome(json::from_text<Shapes>(text));
        expect_same<Shapes>(text);
    }
    // Scalars and containers at the top.
    for (const char* text : {"1", "-0", "1.5e3", "\"t\"", "[1,2]", "[[1],[2,3]]", "{\"k\":[true]}", " null "}) {
        // Each text is read as three types, and many of the pairs don't fit, such as `1.5e3` as a
        // map. Those count too, since the two errors then have to agree.
        expect_same<json::Value>(text);
        expect_same<std::optional<std::vector<std::uint32_t>>>(text);
        expect_same<std::map<std::string, std::vector<bool>>>(text);
    }
}

TEST(JsonStreamingRead, RefusesWhatTheDocumentRefusesWithTheSameError) {
    // The expected errors are written out although the two readers are also compared with each
    // other. Agreement alone would not notice both changing in the same way. In the row `["a"]`
    // the length 5 is the place of `color`: `name` is filled, the next four fields have defaults,
    // and `color` at place 5 can't be left out.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        // The record's own faults.
        {R"({"color":null})", "missing field `name` at line 1 column 1"},
        {R"({"name":"a","name":"b","color":null})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":"a","color":null,"label":1,"label":2})", "(read)"},
        {R"({"name":"a","color":null,"numbers":[],"values":[1]})", "duplicate field `numbers` at line 1 column 46"},
        {R"(["a"])", "invalid length 5, expected struct Shapes with 19 elements at line 1 column 1"},
        {R"(7)", "invalid type: integer `7`, expected struct Shapes at line 1 column 1"},
        // A member's faults, where they are.
        {R"({"name":1,"color":null})", "invalid type: integer `1`, expected a string at line 1 column 9"},
        {R"({"name":"a","color":[1,2,3]})", "invalid length 3, expected an array of length 4 at line 1 column 21"},
        {R"({"name":"a","color":[1,2,3,4,5]})", "invalid length 5, expected fewer elements in array at line 1 column 21"},
        {R"({"name":"a","color":[1,2,"x",4]})", "invalid type: string \"x\", expected u8 at line 1 column 28"},
        {R"({"name":"a","color":[1,2,300,4]})", "invalid value: integer `300`, expected u8 at line 1 column 28"},
        {R"({"name":"a","color":null,"bytes":[1,2,300]})", "invalid value: integer `300`, expected u8 at line 1 column 41"},
        {R"({"name":"a","color":null,"bytes":[1,"x"]})", "invalid type: string \"x\", expected u8 at line 1 column 39"},
        {R"({"name":"a","color":null,"flags":[1]})", "invalid type: integer `1`, expected a boolean at line 1 column 34"},
        {R"({"name":"a","color":null,"flags":[true,1]})", "invalid type: integer `1`, expected a boolean at line 1 column 40"},
        {R"({"name":"a","color":null,"pair":[1]})", "invalid length 1, expected a tuple of size 2 at line 1 column 33"},
        {R"({"name":"a","color":null,"edge":[1,2,{}]})", "missing field `face_idx` at line 1 column 38"},
        {R"({"name":"a","color":null,"edge":[1,-2,{"face_idx":0}]})",
         "invalid value: integer `-2`, expected u32 at line 1 column 37"},
        {R"({"name":"a","color":null,"kinds":[{"Number":1,"Face":{}}]})",
         "invalid value: map, expected map with a single key at line 1 column 35"},
        {R"({"name":"a","color":null,"kinds":[{"Number":"x","Face":{}}]})",
         "invalid value: map, expected map with a single key at line 1 column 35"},
        {R"({"name":"a","color":null,"kinds":[{"Nothing":1}]})",
         "unknown variant `Nothing`, expected one of `Number`, `Face`, `Bytes` at line 1 column 44"},
        {R"({"name":"a","color":null,"kinds":[{}]})", "invalid value: map, expected map with a single key at line 1 column 35"},
        {R"({"name":"a","color":null,"kinds":["Number"]})",
         "invalid type: unit variant, expected newtype variant at line 1 column 42"},
        {R"({"name":"a","color":null,"kinds":[{"Face":{"face_idx":256}}]})",
         "invalid value: integer `256`, expected u8 at line 1 column 57"},
        {R"({"name":"a","color":null,"signs":{"x":{}}})", "UUID parsing failed: invalid UUID length 1: expected the hyphenated form (36 characters), 32 "
         "hexadecimal digits, the braced form or the urn:uuid: form at line 1 column 37"},
        {R"({"name":"a","color":null,"signs":{"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1":{"code":"A","mounting":"Door","rotation":0}}})",
         "unknown variant `Door`, expected one of `Wall`, `Overhead`, `Floor` at line 1 column 102"},
        {R"({"name":"a","color":null,"signs":{"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1":{"code":"A","mounting":{"Wall":1},"rotation":0}}})",
         "invalid type: integer `1`, expected unit at line 1 column 105"},
        {R"({"name":"a","color":null,"levels":{"x":1}})", "invalid value: expected key to be a number in quotes at line 1 column 38"},
        {R"({"name":"a","color":null,"eithers":[1]})", "data did not match any variant of untagged enum EitherRepr at line 1 column 36"},
        {R"({"name":"a","color":null,"eithers":[{"face_idx":1,"face_idx":2}]})",
         "data did not match any variant of untagged enum EitherRepr at line 1 column 37"},
        {R"({"name":"a","color":null,"tagged":[{"content":"x","tag":"number"}]})",
         "invalid type: string \"x\", expected u32 at line 1 column 49"},
        {R"({"name":"a","color":null,"unique":{"x":1,"x":2}})", "duplicate key `x` in `unique` at line 1 column 44"},
        {R"({"name":"a","color":null,"counted":{"p":1,"stop":2}})", "a stop at the key at line 1 column 48"},
        {R"({"name":"a","color":null,"wrapped":[{"Wrapped":{"face_idx":1},"Other":2}]})",
         "invalid value: map, expected map with a single key at line 1 column 37"},
        {R"({"name":"a","color":null,"numbers":[1.5]})", "invalid type: floating point `1.5`, expected i64 at line 1 column 39"},
        {R"({"name":"a","color":null,"numbers":[9223372036854775808]})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 55"},
        // Syntax faults anywhere come first, even after a member's fault.
        {R"({"name":1,"color":null)", "EOF while parsing an object at line 1 column 22"},
        {R"({"name":1,"color":[1,]})", "trailing comma at line 1 column 22"},
        {R"({"name":"a","color":null} x)", "trailing characters at line 1 column 27"},
        {R"({"name":"\ud800","color":null})", "lone leading surrogate in hex escape at line 1 column 10"},
        {"{\"name\":\"\xff\",\"color\":null}", "invalid unicode code point at line 1 column 10"},
        {R"({"name":"a","color":null,"numbers":[1e400]})", "number out of range at line 1 column 37"},
        {R"({"name":"a","color":null,"numbers":[01]})", "invalid number at line 1 column 38"},
        // A name that is not a plain string: the syntax fault, not a crash.
        {R"({"name":"a","color":null,"signs":{"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1":{"code":"A","mounting":"Wa\ql","rotation":0}}})",
         "invalid escape at line 1 column 100"},
        {"{\"name\":\"a\",\"color\":null,\"signs\":{\"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1\":{\"code\":\"A\",\"mounting\":\"Wa\tll\",\"rotation\":0}}}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 100"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        const auto streamed = json::from_text<Shapes>(c.text);
        // Pins the streamed result to the table; the comparison after it then holds the document's
        // result to the same error.
        EXPECT_EQ(outcome(streamed), c.error) << c.text;
        expect_same<Shapes>(c.text);
    }
}

// A record of the scalars whose values are read straight from the text: numbers of
// every width, flags, ids and nullable ones.
struct Measures {
    // Covers the widths whose limits the fault rows try. `length` has no default and is the one
    // field whose absence is an error; `width` and `parent` may be absent because they are
    // optionals.
    float length = 0.0f;
    double span = 0.0;
    std::uint8_t small = 0;
    std::int32_t offset = 0;
    std::uint64_t count = 0;
    std::int64_t delta = 0;
    bool shown = false;
    Uuid id;
    std::optional<float> width;
    std::optional<Uuid> parent;
    std::vector<float> steps;
    bool operator==(const Measures&) const = default;
};

// In the array form this order decides which number goes where: the last good text gives `length`
// 1.5, `span` 2.5 and `small` 7, and needs null at the tenth place for `parent`.
constexpr stored::Record kMeasures{"Measures", [](auto& f, auto& m) {
    f("length", m.length);
    f("span", m.span, stored::kDefault);
    f("small", m.small, stored::kDefault);
    f("offset", m.offset, stored::kDefault);
    f("count", m.count, stored::kDefault);
    f("delta", m.delta, stored::kDefault);
    f("shown", m.shown, stored::kDefault);
    f("id", m.id, stored::kDefault);
    f("width", m.width);
    f("parent", m.parent);
    f("steps", m.steps, stored::kDefault);
}};

json::ReadStatus from_json(const json::Value& v, Measures& out) { return json::read_record(v, kMeasures, out); }

// Neighbouring raw literals without a comma between them join into one text, so the first entry
// spans three lines. The numbers are chosen for rounding: 9007199254740993 is 2^53 + 1 and has no
// exact double, 1e23 is not exact while 1e22 is, and 4.9e-324 is too small for the float it is
// read into.
const char* const kGoodMeasures[] = {
    R"({"length":0.70710677,"span":-1.5e-3,"small":255,"offset":-2147483648,"count":18446744073709551615,)"
    R"("delta":-9223372036854775808,"shown":true,"id":"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1","width":null,)"
    R"("parent":"0B7B6D3E-5D2A-4C55-9A0E-6D6A33E2F0A2","steps":[1,-0,0.5,1e22,1e23,3.4028235e38,123456789012345678901234]})",
    R"({"parent":null,"width":2,"length":-0.0,"shown":false,"id":"0b7b6d3e5d2a4c559a0e6d6a33e2f0a1","span":9007199254740993})",
    R"({ "length" : 1E+2 , "width" : 4.9e-324 , "parent" : "{0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1}" , "span" : 2.2250738585072011e-308 })",
    R"({"length":0.1,"width":0.30000000000000004,"parent":"urn:uuid:0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1","count":0,"small":0})",
    R"([1.5,2.5,7,-7,7,-7,false,"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0a1",1.25e-5,null,[]])",
};

TEST(JsonStreamingRead, ScalarsReadStraightFromTheTextAreTheDocumentsScalars) {
    for (const char* text : kGoodMeasures) {
        // Reading is required here, so that the comparison on the next line is one of values and
        // not of two equal errors.
        ASSERT_TRUE(json::from_text<Measures>(text)) << text << "\n" << outcome(json::from_text<Measures>(text));
        expect_same<Measures>(text);
    }
    // Each fault of a scalar, with the error at its place.
    const struct {
        // Each fault sits in an otherwise complete record, so the scalar alone decides the
        // outcome. In `{"length":1,"small":256,` the value spans columns 21 to 23 and the error
        // gives 23. The row without `width` reads, because an optional may be absent from an
        // object.
        const char* text;
        const char* error;
    } faults[] = {
        {R"({"length":1e39,"width":null,"parent":null})", "invalid value: floating point `1e39`, expected a finite f32 at line 1 column 14"},
        {R"({"length":-1e39,"width":null,"parent":null})", "invalid value: floating point `-1e39`, expected a finite f32 at line 1 column 15"},
        {R"({"length":1,"width":1e39,"parent":null})", "invalid value: floating point `1e39`, expected a finite f32 at line 1 column 24"},
        {R"({"length":1,"small":256,"width":null,"parent":null})", "invalid value: integer `256`, expected u8 at line 1 column 23"},
        {R"({"length":1,"small":-1,"width":null,"parent":null})", "invalid value: integer `-1`, expected u8 at line 1 column 22"},
        {R"({"length":1,"small":1.0,"width":null,"parent":null})", "invalid type: floating point `1.0`, expected u8 at line 1 column 23"},
        {R"({"length":1,"offset":2147483648,"width":null,"parent":null})", "invalid value: integer `2147483648`, expected i32 at line 1 column 31"},
        {R"({"length":1,"offset":-2147483649,"width":null,"parent":null})", "invalid value: integer `-2147483649`, expected i32 at line 1 column 32"},
        {R"({"length":1,"count":-1,"width":null,"parent":null})", "invalid value: integer `-1`, expected u64 at line 1 column 22"},
        {R"({"length":1,"count":18446744073709551616,"width":null,"parent":null})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 40"},
        {R"({"length":1,"delta":9223372036854775808,"width":null,"parent":null})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39"},
        {R"({"length":1,"delta":-0,"width":null,"parent":null})", "invalid type: floating point `-0.0`, expected i64 at line 1 column 22"},
        {R"({"length":"1","width":null,"parent":null})", "invalid type: string \"1\", expected f32 at line 1 column 13"},
        {R"({"length":true,"width":null,"parent":null})", "invalid type: boolean `true`, expected f32 at line 1 column 14"},
        {R"({"length":1,"shown":1,"width":null,"parent":null})", "invalid type: integer `1`, expected a boolean at line 1 column 21"},
        {R"({"length":1,"shown":null,"width":null,"parent":null})", "invalid type: null, expected a boolean at line 1 column 24"},
        {R"({"length":1,"id":7,"width":null,"parent":null})", "invalid type: integer `7`, expected a UUID string at line 1 column 18"},
        {R"({"length":1,"id":"0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0aX","width":null,"parent":null})",
         "UUID parsing failed: invalid UUID `0b7b6d3e-5d2a-4c55-9a0e-6d6a33e2f0aX`: invalid character `X` at position 36 at line 1 column 55"},
        {R"({"length":1,"width":"x","parent":null})", "invalid type: string \"x\", expected f32 at line 1 column 23"},
        {R"({"length":1,"width":null,"parent":false})", "invalid type: boolean `false`, expected a UUID string at line 1 column 39"},
        {R"({"length":1,"width":null,"parent":"nil"})", "UUID parsing failed: invalid UUID length 3: expected the hyphenated form (36 characters), 32 "
         "hexadecimal digits, the braced form or the urn:uuid: form at line 1 column 39"},
        {R"({"length":1,"width":null,"parent":null,"steps":[1,2,1e39]})", "invalid value: floating point `1e39`, expected a finite f32 at line 1 column 56"},
        {R"({"width":null,"parent":null})", "missing field `length` at line 1 column 1"},
        {R"({"length":1,"parent":null})", "(read)"},
        // Malformed scalars: the parser's fault.
        {R"({"length":1.,"width":null,"parent":null})", "invalid number at line 1 column 13"},
        {R"({"length":-,"width":null,"parent":null})", "invalid number at line 1 column 12"},
        {R"({"length":1e,"width":null,"parent":null})", "invalid number at line 1 column 13"},
        {R"({"length":1,"shown":tru,"width":null,"parent":null})", "expected value at line 1 column 24"},
        {R"({"length":1,"width":nul,"parent":null})", "expected value at line 1 column 24"},
        {R"({"length":1,"width":null,"parent":nullx})", "expected `,` or `}` at line 1 column 39"},
    };
    for (const auto& c : faults) {
        EXPECT_EQ(outcome(json::from_text<Measures>(c.text)), c.error) << c.text;
        expect_same<Measures>(c.text);
    }
}

TEST(JsonStreamingRead, NumbersReadStraightFromTheTextAreTheCorrectlyRoundedValues) {
    // Numbers of every shape as doubles, floats and integers: each as its document
    // reads it, each double the nearest to its decimal text.
    std::mt19937_64 rng(20261215);
    // Hand-picked edges: both zeros, limits of the integer types and one past them, halfway cases,
    // and values next to zero. 2.5e-324 lies just above half of the smallest double and rounds up
    // to it, while 1e-400 becomes zero. Some entries, such as `012` and `7.`, are no JSON numbers
    // and must be refused alike by both ways.
    std::vector<std::string> texts = {"0",     "-0",    "0.0",  "-0.0",     "1",         "1.5",      "0.1",
                                      "1e22",  "1e23",  "1E-7", "123.456e-5", "2.5e-324", "1e-400",  "9007199254740993",
                                      "9007199254740993.0", "0.000000000000000000000000000001234",
                                      "18446744073709551615", "18446744073709551616", "-9223372036854775809",
                                      "1.7976931348623157e308", "4.9406564584124654e-324", "12345678901234567890.5e-3",
                                      "00", "012", "-012", "123456789012345678", "1234567890123456789", "4294967296",
                                      "255", "256", "7e0", "7.", "7E+1"};
    // The largest double written without an exponent: 17 digits and 292 zeros make 309 digits,
    // equal to 1.7976931348623157e308. The integer part alone is far beyond 64 bits.
    texts.push_back("17976931348623157" + std::string(292, '0'));
    for (int i = 0; i < 3000; ++i) {
        // Random bits taken as a double spread over the whole range of exponents, which random
        // decimal values would not.
        const std::uint64_t bits = rng();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        // Infinities and NaN have no JSON number to stand for them, so such a draw is skipped
        // along with the other texts of its round.
        if (!std::isfinite(d)) continue;
        texts.push_back(fmt::format("{}", d));
        // Seventeen significant digits identify a double exactly, often with more digits than the
        // shortest form on the line before. Both texts must lead to the same kind of agreement.
        texts.push_back(fmt::format("{:.17g}", d));
        // Short decimals from 0 to 99.999, cut to between 1 and 12 significant digits, like
        // numbers written by hand.
        texts.push_back(fmt::format("{:.{}g}", static_cast<double>(rng() % 100000) / 1000.0, 1 + static_cast<int>(rng() % 12)));
        // Integers from -1000000 to 999999 with exponents from -30 to 29, a form with an exponent
        // but no decimal point.
        texts.push_back(fmt::format("{}e{}", static_cast<std::int64_t>(rng() % 2000000) - 1000000,
                                    static_cast<int>(rng() % 60) - 30));
    }
    for (const std::string& text : texts) {
        expect_same<double>(text);
        expect_same<float>(text);
        expect_same<std::int64_t>(text);
        expect_same<std::uint32_t>(text);
        expect_same<std::vector<double>>("[" + text + "]");
        // Followed by more text, as numbers inside a file are.
        const std::string followed = "[" + text + ",12345678901234567,0,\"padding past the number\"]";
        // The four tuples put the number under test into four different types. The second number
        // is read under different types too: 12345678901234567 fits i64 and u64 but not u32, so
        // the third tuple is refused even when its first place reads, and both ways have to say so
        // alike.
        expect_same<std::tuple<double, std::int64_t, int, std::string>>(followed);
        expect_same<std::tuple<float, std::uint64_t, std::uint8_t, std::string>>(followed);
        expect_same<std::tuple<std::int64_t, std::uint32_t, std::int8_t, std::string>>(followed);
        expect_same<std::tuple<std::uint32_t, double, float, std::string>>(followed);
        const auto read = json::from_text<double>(text);
        // Texts that are refused have been compared above; only a number that read can be held
        // against `strtod`, which serves as a reference independent of both readers.
        if (read) {
            EXPECT_EQ(*read, std::strtod(text.c_str(), nullptr)) << text;
        }
        // Stops at the first text with any failure, fatal or not, since a single cause could
        // otherwise repeat over thousands of texts.
        if (HasFailure()) return;
    }
}

// What `expected_room` says once the fourth element of an array was read, for a
// reader keeping 16 bytes per element.
struct Room {
    std::size_t elements = 0;
    std::size_t room = 0;
};
// Counts the elements without reading them and asks for the estimate once, when the fourth is
// reached. An array with fewer than four leaves `room` at zero.
json::ReadStatus from_json(const json::Value& v, Room& out) {
    Room r;
    auto s = json::each_element(v, [&](const json::Value&) -> json::ReadStatus {
        if (++r.elements == 4) r.room = json::expected_room(v, 4, 16);
        return {};
    });
    if (!s) return s;
    out = r;
    return {};
}
// Puts a long string behind the array, so that the rest of the text is much larger than what the
// array itself takes up.
struct RoomHolder {
    Room room;
    std::string tail;
};
constexpr stored::Record kRoomHolder{"RoomHolder", [](auto& f, auto& h) {
    f("room", h.room);
    f("tail", h.tail, stored::kDefault);
}};
json::ReadStatus from_json(const json::Value& v, RoomHolder& out) { return json::read_record(v, kRoomHolder, out); }

TEST(JsonStreamingRead, RoomForAnArrayFollowsTheTextAndStaysWithinIt) {
    // Builds an array text of `n` equal elements, with a comma before each one but the first.
    const auto elements = [](std::size_t n, const char* element) {
        std::string list;
        for (std::size_t i = 0; i < n; ++i) list += (i == 0 ? "" : ",") + std::string(element);
        return "[" + list + "]";
    };
    // Alike elements: room for all of them and at most an eighth more.
    const auto alike = json::from_text<Room>(elements(4000, R"({"x":1.5,"y":2.5})"));
    ASSERT_TRUE(alike);
    EXPECT_GE(alike->room, 4000u);
    // For 4000 elements the bound is 4000 + 500 + 8 = 4508. The lower bound above means the
    // container needn't grow again; this one limits what is reserved for nothing.
    EXPECT_LE(alike->room, 4000u + 4000u / 8 + 8);
    // A document's array: its size.
    const auto document = json::parse(elements(40, "7"));
    ASSERT_TRUE(document);
    // A parsed array already knows its length, so the answer is exactly 40 and owes nothing to the
    // element size or the number read.
    EXPECT_EQ(json::expected_room(*document, 4, 16), 40u);
    // Short first elements before a long text: never room for more memory than the
    // rest of the text takes (16 bytes an element).
    const std::string tail(200000, 'a');
    // Ten short elements in front of 200000 characters would suggest a huge array to an estimate
    // made from the text's length alone.
    const auto holder = json::from_text<RoomHolder>(R"({"room":)" + elements(10, "0") + R"(,"tail":")" + tail + R"("})");
    ASSERT_TRUE(holder);
    EXPECT_GE(holder->room.room, 4u);
    // The four elements already read, plus one for each 16 bytes of what is left: (200000 + 64) /
    // 16 = 12504, so at most 12508. The 64 allows for the text around the tail.
    EXPECT_LE(holder->room.room, 4u + (tail.size() + 64) / 16);
}

// Single edits of well-formed texts: deletions, insertions and replacements of the
// characters that make JSON, and stretches copied elsewhere (members given twice).
template <class T>
void expect_same_after_edits(std::span<const char* const> goods, std::uint32_t seed) {
    // A fixed seed makes the same edits come up in each run, so a failing text can be met again.
    std::mt19937 rng(seed);
    // Brackets, quotes, digits, the letters of numbers and literals, a backslash and a stray `x`:
    // characters likely to change the structure or a value instead of merely the content of a
    // string.
    const std::string alphabet = "{}[]\":,0123456789-.eE tfnul\\ax";
    for (const char* good : goods) {
        const std::string text = good;
        for (int round = 0; round < 1500; ++round) {
            // Each round starts again from the good text, so the edits don't pile up and most of
            // the text stays well formed.
            std::string edited = text;
            // Makes one or two edits. The check for an empty text protects the remainder on the
            // next line from dividing by zero.
            for (int edits = 1 + static_cast<int>(rng() % 2); edits > 0 && !edited.empty(); --edits) {
                const std::size_t at = rng() % edited.size();
                switch (rng() % 4) {
                case 0: edited.erase(at, 1 + rng() % 3); break;
                case 1: edited.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 2: edited[at] = alphabet[rng() % alphabet.size()]; break;
                // Copies a stretch of 1 to 24 characters, or less near the end, to another place.
                // `substr` makes a copy first, so inserting into the same string doesn't disturb
                // the source.
                default: {
                    const std::size_t from = rng() % edited.size();
                    const std::size_t length = std::min<std::size_t>(1 + rng() % 24, edited.size() - from);
                    edited.insert(at, edited.substr(from, length));
                    break;
                }
                }
            }
            expect_same<T>(edited);
            // The fatal check in `expect_same` ends that function alone. Without this test the
            // loop would go on after the two ways disagreed about whether a text reads.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(JsonStreamingRead, AgreesWithTheDocumentOnEditedTexts) {
    expect_same_after_edits<Shapes>(kGood, 20240611);
    // The second run edits the texts made of scalars, so more of the changes land inside numbers
    // and literals.
    expect_same_after_edits<Measures>(kGoodMeasures, 20261215);
}

TEST(JsonStreamingRead, NestingBeyondTheCapIsRefusedAsTheParserRefusesIt) {
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    expect_same<json::Value>(deep);
    // The outer array is read as a vector and the inner ones as plain values, so the depth must be
    // counted across the change of reader for the error to match the parser's.
    expect_same<std::vector<json::Value>>(deep);
    const std::string capped = std::string(127, '[') + std::string(127, ']');
    expect_same<json::Value>(capped);
    // Shows that 127 levels really read; the comparison above would also pass if both ways refused
    // them.
    EXPECT_TRUE(json::from_text<json::Value>(capped));
    // With a cap of three, three nested arrays read and the fourth is refused at its opening
    // bracket, column 4. The cap counts typed containers as they are streamed, before any value
    // inside them is reached.
    json::ParseOptions shallow{.max_depth = 3};
    EXPECT_EQ(outcome(json::from_text<std::vector<std::vector<std::vector<int>>>>("[[[1]]]", shallow)), "(read)");
    EXPECT_EQ(outcome(json::from_text<std::vector<std::vector<std::vector<std::vector<int>>>>>("[[[[1]]]]", shallow)),
              "recursion limit exceeded at line 1 column 4");
}

}  // namespace

}  // namespace json_streaming_read_test
