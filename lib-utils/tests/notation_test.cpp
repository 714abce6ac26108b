/*
 * Checks the text notation in both directions: texts are read into values, values are written and
 * compared with exact texts, and refused input is compared with the exact message and position.
 * The fixtures list their stored fields once, in records that serve both the notation and JSON,
 * and free functions beside each type connect it to the two libraries. Other tests parse into a
 * document of elements instead, to look at single literals, nesting depth and variants with data.
 */
#include "lib_utils/notation.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_utils/json.hpp"

namespace notation_test {

namespace notation = lib_utils::notation;
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_utils::Uuid;
using notation::Kind;

namespace fixtures {

struct UiPreferences {
    std::string language;
    std::string formatting_locale;
    bool operator==(const UiPreferences&) const = default;
};
// The list is generic over the value as well as the field function, so one lambda serves reading
// into a mutable object and writing from a const one. The strings are the stored names, and the
// order here is the order in which fields are written; a reader takes them in any order.
constexpr stored::Record kUiPreferences{"UiPreferences", [](auto& f, auto& p) {
    f("language", p.language);
    f("formatting_locale", p.formatting_locale);
}};
notation::ReadStatus from_notation(const notation::Value& v, UiPreferences& out) {
    return notation::read_record(v, kUiPreferences, out);
}
void to_notation(notation::Writer& w, const UiPreferences& p) { notation::write_record(w, kUiPreferences, p); }

// A colour: four channels; in JSON [r,g,b,a], in the notation the one-field wrapper
// of the tuple of channels.
struct Colour {
    std::array<std::uint8_t, 4> rgba{};
    bool operator==(const Colour&) const = default;
};
// JSON sees the bare array, so a colour is [120,220,140,255] there, without the extra level the
// notation puts around it.
json::ReadStatus from_json(const json::Value& v, Colour& out) { return json::from_json(v, out.rgba); }
void to_json(json::Writer& w, const Colour& c) { json::to_json(w, c.rgba); }
// "Color32" is the name a text may carry and the one errors show; it need not match the C++ type.
// The outer parentheses belong to the wrapper and the inner ones to the tuple, so both ((1,2,3,4))
// and Color32((1,2,3,4)) are read.
notation::ReadStatus from_notation(const notation::Value& v, Colour& out) {
    return notation::read_wrapper(v, "Color32", out.rgba);
}
void to_notation(notation::Writer& w, const Colour& c) { notation::write_wrapper(w, c.rgba); }

enum class Unit : std::uint8_t { Meter, Feet };
// Names go with enumerators by position, so the two lists must keep the same order. Swapping two
// names here would still compile but would change what stored texts mean. JSON stores the name as
// a string, "Feet", and the notation as a bare identifier, Feet.
constexpr std::array<std::string_view, 2> kUnitNames{"Meter", "Feet"};
json::ReadStatus from_json(const json::Value& v, Unit& out) { return json::read_unit_variant(v, kUnitNames, out); }
void to_json(json::Writer& w, Unit u) { json::write_unit_variant(w, kUnitNames, u); }
notation::ReadStatus from_notation(const notation::Value& v, Unit& out) {
    return notation::read_unit_variant(v, kUnitNames, out);
}
void to_notation(notation::Writer& w, Unit u) { notation::write_unit_variant(w, kUnitNames, u); }

struct Style {
    Colour color_pp{{120, 220, 140, 255}};
    std::uint8_t destination_group_alpha = 80;
    float destination_group_radius_top = 1.4f;
    bool operator==(const Style&) const = default;
};
constexpr stored::Record kStyle{"StyleSettings", [](auto& f, auto& s) {
    f("color_pp", s.color_pp);
    f("destination_group_alpha", s.destination_group_alpha);
    f("destination_group_radius_top", s.destination_group_radius_top);
}};

struct User {
    // Held and stored as a number, not as a character: 44 is a comma, and the fixture's 59 reads
    // as a semicolon.
    std::uint8_t csv_delimiter = 44;
    bool csv_include_utf8_bom = true;
    std::string boq_suffix = "-BoQ";
    float zoom_sensitivity = 0.05f;
    std::uint64_t debouncer_delay = 1800;
    bool operator==(const User&) const = default;
};
constexpr stored::Record kUser{"UserSettings", [](auto& f, auto& u) {
    f("csv_delimiter", u.csv_delimiter);
    // kDefault lets a text leave the field out. It then reads as true, the member's own initial
    // value, and not as the false of an empty bool. It is still written every time.
    f("csv_include_utf8_bom", u.csv_include_utf8_bom, stored::kDefault);
    f("boq_suffix", u.boq_suffix);
    f("zoom_sensitivity", u.zoom_sensitivity);
    f("debouncer_delay", u.debouncer_delay);
}};

struct Settings {
    Style style;
    User user;
    std::vector<Uuid> collapsed_group_ids;
    std::optional<double> limit;
    Unit unit = Unit::Meter;
    std::map<std::string, float> weights;
    float dock_gap_width = 2.0f;  // never stored
    bool operator==(const Settings&) const = default;
};
// A member missing from this list is not stored and does not stop a read: dock_gap_width simply
// keeps its initial value. A new member that must survive a round trip needs a line here.
constexpr stored::Record kSettings{"Settings", [](auto& f, auto& s) {
    f("style", s.style);
    f("user", s.user);
    f("collapsed_group_ids", s.collapsed_group_ids, stored::kDefault);
    f("limit", s.limit);
    f("unit", s.unit);
    f("weights", s.weights, stored::kDefault);
}};

// Both notations from the same field lists.
#define STORED_IN_BOTH(Type, record)                                                                          \
    json::ReadStatus from_json(const json::Value& v, Type& out) { return json::read_record(v, record, out); } \
    void to_json(json::Writer& w, const Type& x) { json::write_record(w, record, x); }                        \
    notation::ReadStatus from_notation(const notation::Value& v, Type& out) {                                \
        return notation::read_record(v, record, out);                                                        \
    }                                                                                                         \
    void to_notation(notation::Writer& w, const Type& x) { notation::write_record(w, record, x); }
// The functions are defined in the namespace of the types so that argument-dependent lookup finds
// them from inside the library's templates. Settings holds a Style and a User, so its own reading
// and writing relies on theirs.
STORED_IN_BOTH(Style, kStyle)
STORED_IN_BOTH(User, kUser)
STORED_IN_BOTH(Settings, kSettings)
#undef STORED_IN_BOTH

}  // namespace fixtures

using fixtures::Settings;
using fixtures::UiPreferences;

namespace {
// Gives the full error text, position included. A text that is read after all gives "(read)", so a
// case that should be refused shows up as a plain mismatch instead of touching an error that is
// not there.
template <class T>
std::string error_of(std::string_view text) {
    auto r = notation::from_text<T>(text);
    return r ? "(read)" : r.error().text();
}
}  // namespace

TEST(Notation, UiPreferencesStoredForm) {
    const UiPreferences prefs{"en-GB", "de-CH"};
    EXPECT_EQ(*notation::to_text(prefs), R"((language:"en-GB",formatting_locale:"de-CH"))");
    const char* accepted[] = {
        R"((language:"en-GB",formatting_locale:"de-CH"))",
        R"(UiPreferences(language:"en-GB",formatting_locale:"de-CH"))",
        R"(UiPreferences (language: "en-GB", formatting_locale: "de-CH"))",
        R"((formatting_locale:"de-CH",language:"en-GB"))",
        "(\n  language: \"en-GB\", // the interface\n  /* regional */ formatting_locale: \"de-CH\",\n)\n",
        R"((theme:Some((1,[2],{"x":y})),language:"en-GB",formatting_locale:"de-CH"))",
        R"((language:r"en-GB",formatting_locale:"d\u{65}-\u0043H"))",
    };
    for (const char* text : accepted) {
        auto r = notation::from_text<UiPreferences>(text);
        ASSERT_TRUE(r.has_value()) << text << ": " << r.error().text();
        EXPECT_EQ(*r, prefs) << text;
    }
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines and columns count from 1. A fault in one field points at that field or its value: the
    // second language starts after the 18 characters of (language:"en-GB", and so is at column 19.
    // A fault of the record as a whole, such as a missing field, points at where the record
    // starts.
    const Case refused[] = {
        {R"((language:"en-GB"))", "missing field `formatting_locale` at line 1 column 1"},
        {R"((language:"en-GB",language:"fr",formatting_locale:"de-CH"))", "duplicate field `language` at line 1 column 19"},
        {R"((language:1,formatting_locale:"de-CH"))", "invalid type: integer `1`, expected a string at line 1 column 11"},
        {R"(Prefs(language:"en-GB",formatting_locale:"de-CH"))",
         "expected struct UiPreferences, found struct `Prefs` at line 1 column 1"},
        {R"(("en-GB","de-CH"))", "invalid type: tuple, expected struct UiPreferences at line 1 column 1"},
        {R"((language:"en-GB",formatting_locale:"de-CH") x)", "trailing characters at line 1 column 46"},
        {R"((language:"en-GB",formatting_locale:"de-CH")))", "trailing characters at line 1 column 45"},
        {"", "unexpected end of the text, expected a value at line 1 column 1"},
    };
    for (const Case& c : refused) EXPECT_EQ(error_of<UiPreferences>(c.text), c.error) << c.text;
}

TEST(Notation, SettingsRecordsRoundTripThroughAHandWrittenFixture) {
    const char* stored_text =
        R"((style:(color_pp:((1,2,3,255)),destination_group_alpha:80,destination_group_radius_top:1.4),)"
        R"(user:(csv_delimiter:59,csv_include_utf8_bom:false,boq_suffix:"-BoQ \"x\"",zoom_sensitivity:0.05,)"
        R"(debouncer_delay:1800),collapsed_group_ids:["4c564c4b-0000-4001-8000-000300000005"],limit:Some(inf),)"
        R"(unit:Feet,weights:{"a":1.0,"b":-0.5}))";
    auto settings = notation::from_text<Settings>(stored_text);
    ASSERT_TRUE(settings.has_value()) << settings.error().text();
    EXPECT_EQ(settings->style.color_pp.rgba, (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
    EXPECT_EQ(settings->user.csv_delimiter, ';');
    EXPECT_EQ(settings->user.boq_suffix, "-BoQ \"x\"");
    EXPECT_EQ(settings->user.zoom_sensitivity, 0.05f);
    EXPECT_TRUE(std::isinf(*settings->limit));
    EXPECT_EQ(settings->unit, fixtures::Unit::Feet);
    EXPECT_EQ(settings->weights.at("b"), -0.5f);
    // Writing gives the fixture back byte for byte, so the fixture must stay exactly in the
    // writer's form: fields in list order, no spaces, no type names, and whole floats with a
    // decimal part, as in 1.0.
    EXPECT_EQ(*notation::to_text(*settings), stored_text);

    // Readers take the type names, the defaults and NaN.
    auto named = notation::from_text<Settings>(
        R"(Settings(style:StyleSettings(color_pp:Color32((1,2,3,4)),destination_group_alpha:0,)"
        R"(destination_group_radius_top:NaN),user:UserSettings(csv_delimiter:44,boq_suffix:"",)"
        R"(zoom_sensitivity:1,debouncer_delay:0),limit:None,unit:Meter))");
    ASSERT_TRUE(named.has_value()) << named.error().text();
    EXPECT_TRUE(std::isnan(named->style.destination_group_radius_top));
    // The text leaves this field out, along with collapsed_group_ids and weights; all three are
    // marked kDefault.
    EXPECT_TRUE(named->user.csv_include_utf8_bom);
    EXPECT_EQ(named->limit, std::nullopt);
    // The texts are compared, since a Settings that holds NaN is not equal even to itself. The
    // type names are gone, the omitted fields appear with their defaults, and the zoom_sensitivity
    // given as 1 comes out as 1.0.
    EXPECT_EQ(*notation::to_text(*named),
              R"((style:(color_pp:((1,2,3,4)),destination_group_alpha:0,destination_group_radius_top:NaN),)"
              R"(user:(csv_delimiter:44,csv_include_utf8_bom:true,boq_suffix:"",zoom_sensitivity:1.0,)"
              R"(debouncer_delay:0),collapsed_group_ids:[],limit:None,unit:Meter,weights:{}))");
}

TEST(Notation, TheSameFieldListsGiveTheJsonForm) {
    Settings settings;
    settings.limit = 2.5;
    // The same lists give another shape here: the limit is a bare 2.5 where the notation has
    // Some(2.5), the unit is a quoted string, and the colour is a flat array.
    EXPECT_EQ(*json::to_text(settings),
              R"({"style":{"color_pp":[120,220,140,255],"destination_group_alpha":80,)"
              R"("destination_group_radius_top":1.4},"user":{"csv_delimiter":44,"csv_include_utf8_bom":true,)"
              R"("boq_suffix":"-BoQ","zoom_sensitivity":0.05,"debouncer_delay":1800},"collapsed_group_ids":[],)"
              R"("limit":2.5,"unit":"Meter","weights":{}})");
    EXPECT_EQ(*json::from_text<Settings>(*json::to_text(settings)), settings);
}

TEST(Notation, ValuesOfTheRightKindAndRange) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A whole number outside the field's range is an invalid value, while another kind of literal
    // is an invalid type. 18446744073709551616 is one more than u64 can hold, so it is parsed as
    // floating point and refused for its type. Field names are case-sensitive: CSV_delimiter
    // counts as an unknown field and is skipped, which leaves csv_delimiter missing. An integer is
    // fine for a float field, as zoom_sensitivity:0 shows.
    const Case cases[] = {
        {"(csv_delimiter:300,boq_suffix:\"\",zoom_sensitivity:0,debouncer_delay:0)",
         "invalid value: integer `300`, expected u8 at line 1 column 16"},
        {"(csv_delimiter:\";\",boq_suffix:\"\",zoom_sensitivity:0,debouncer_delay:0)",
         "invalid type: string \";\", expected u8 at line 1 column 16"},
        {"(csv_delimiter:1,boq_suffix:\"\",zoom_sensitivity:0,debouncer_delay:-5)",
         "invalid value: integer `-5`, expected u64 at line 1 column 67"},
        {"(csv_delimiter:1,boq_suffix:\"\",zoom_sensitivity:0,debouncer_delay:1800.5)",
         "invalid type: floating point `1800.5`, expected u64 at line 1 column 67"},
        {"(csv_delimiter:1,boq_suffix:\"\",zoom_sensitivity:0,debouncer_delay:18446744073709551616)",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 67"},
        {"(csv_delimiter:1,boq_suffix:\"\",zoom_sensitivity:\"x\",debouncer_delay:1)",
         "invalid type: string \"x\", expected f32 at line 1 column 49"},
        {"(csv_delimiter:1,csv_include_utf8_bom:1,boq_suffix:\"\",zoom_sensitivity:0,debouncer_delay:1)",
         "invalid type: integer `1`, expected a boolean at line 1 column 39"},
        {"(boq_suffix:\"\")", "missing field `csv_delimiter` at line 1 column 1"},
        {"(CSV_delimiter:1,boq_suffix:\"\",zoom_sensitivity:0,debouncer_delay:1)",
         "missing field `csv_delimiter` at line 1 column 1"},
        {"[1]", "invalid type: sequence, expected struct UserSettings at line 1 column 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of<fixtures::User>(c.text), c.error) << c.text;

    EXPECT_EQ(error_of<fixtures::Unit>("Yard"), "unknown variant `Yard`, expected `Meter` or `Feet` at line 1 column 1");
    EXPECT_EQ(error_of<fixtures::Unit>("\"Meter\""),
              "invalid type: string \"Meter\", expected variant identifier at line 1 column 1");
    // One pair of parentheses is only a tuple of four, not the wrapper around one. With both pairs
    // the wrapper is accepted and the inner tuple, at column 2, is checked for its length.
    EXPECT_EQ(error_of<fixtures::Colour>("(1,2,3,4)"),
              "invalid type: tuple, expected tuple struct Color32 at line 1 column 1");
    EXPECT_EQ(error_of<fixtures::Colour>("((1,2,3))"), "invalid length 3, expected an array of length 4 at line 1 column 2");
    // An option needs its Some(..) or None; a bare value is not taken as present.
    EXPECT_EQ(error_of<std::optional<int>>("5"), "invalid type: integer `5`, expected option at line 1 column 1");
    // Tuples and sequences are not interchangeable: a vector wants square brackets, while the
    // fixed-size array of a colour is read from parentheses.
    EXPECT_EQ(error_of<std::vector<int>>("(1,2)"), "invalid type: tuple, expected a sequence at line 1 column 1");
}

TEST(Notation, LiteralsAreReadExactly) {
    // The elements are checked by index below, so a literal added in the middle shifts every later
    // check. The first three are 44, 5 and 15 in base 16, 2 and 8.
    auto doc = notation::parse(
        R"([0x2C, 0b101, 0o17, 1_800, -3, +4, 1.5, -2.5e-3, 1e3, inf, -inf, NaN, true, false, 'c', '\n',)"
        R"( "\u{1F600}\ud83d\ude00", r#"a "raw" \n"#, r#true, Wall, (), Some(1), -0])");
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    const auto e = doc->elements();
    ASSERT_EQ(e.size(), 23u);
    EXPECT_EQ(e[0].as_uint(), 44u);
    EXPECT_EQ(e[1].as_uint(), 5u);
    EXPECT_EQ(e[2].as_uint(), 15u);
    EXPECT_EQ(e[3].as_uint(), 1800u);
    EXPECT_EQ(e[4].as_int(), -3);
    EXPECT_EQ(e[5].as_uint(), 4u);
    EXPECT_EQ(e[6].as_float(), 1.5);
    EXPECT_EQ(e[7].as_float(), -2.5e-3);
    // The exponent alone makes 1e3 a float, although its value is whole.
    EXPECT_EQ(e[8].kind(), Kind::Float);
    EXPECT_EQ(e[9].as_float(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(e[10].as_float(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(e[11].as_float()));
    EXPECT_TRUE(e[12].as_bool());
    EXPECT_FALSE(e[13].as_bool());
    EXPECT_EQ(e[14].as_string(), "c");
    EXPECT_EQ(e[15].as_string(), "\n");
    // The same character twice, once by its code point and once as a surrogate pair: 0x10000 +
    // 0x3D * 0x400 + 0x200 is 0x1F600.
    EXPECT_EQ(e[16].as_string(), "\U0001F600\U0001F600");
    // In a raw string the backslash and the inner quotes are plain characters; only a quote
    // followed by # ends it.
    EXPECT_EQ(e[17].as_string(), R"(a "raw" \n)");
    // The r# prefix makes an identifier of a word that would otherwise be the boolean.
    EXPECT_EQ(e[18].kind(), Kind::Identifier);
    EXPECT_EQ(e[18].name(), "true");
    EXPECT_EQ(e[19].name(), "Wall");
    EXPECT_EQ(e[20].kind(), Kind::Tuple);
    EXPECT_TRUE(e[20].elements().empty());
    EXPECT_EQ(e[21].name(), "Some");
    // Without a decimal part -0 is an integer, so it reads as plain zero and its sign is lost.
    EXPECT_EQ(e[22].as_uint(), 0u);
}

TEST(Notation, NumbersAndTextsWrittenSoTheyReadBack) {
    const std::vector<double> numbers{1.0, 0.5, 0.1, 1e21, 1e-7, -0.0, std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
    // The exact text matters for -0.0: the comparison of values further down would pass without
    // the sign, because 0.0 and -0.0 compare equal.
    EXPECT_EQ(*notation::to_text(numbers), "[1.0,0.5,0.1,1e21,1e-7,-0.0,inf,-inf]");
    EXPECT_EQ(*notation::to_text(std::numeric_limits<float>::quiet_NaN()), "NaN");
    // A float is written with the digits it needs as a float. Widened to double first, 0.1f would
    // come out as 0.10000000149011612.
    EXPECT_EQ(*notation::to_text(std::vector<float>{0.1f, 6.2831855f, 2500.0f}), "[0.1,6.2831855,2500.0]");
    EXPECT_EQ(*notation::from_text<std::vector<double>>("[1.0,0.5,0.1,1e21,1e-7,-0.0,inf,-inf]"), numbers);

    // Texts in their debug form (lib_utils/debug_quoted.hpp): \n \r \t \0 by name, the
    // other control characters (C1 included), separators and the like as \u{..}.
    const std::string text = std::string("q\"b\\s\n\r\t\0\x01\x1f\x7f", 12) + "\xC2\x85\xC2\xA0" "Fa\xC3\xA7" "ade";
    // The 12 given to the string above is needed because the literal holds a zero character, which
    // would otherwise end it. The literals are split after \xA7 because a hex escape goes on for
    // as long as hex digits follow, and "ade" is made of them.
    EXPECT_EQ(*notation::to_text(text),
              "\"q\\\"b\\\\s\\n\\r\\t\\0\\u{1}\\u{1f}\\u{7f}\\u{85}\\u{a0}" "Fa\xC3\xA7" "ade\"");
    EXPECT_EQ(*notation::from_text<std::string>(*notation::to_text(text)), text);
    // The byte 0xFF occurs nowhere in UTF-8. Writing reports an error and does not replace the
    // byte, so what is stored can always be read back as it was.
    EXPECT_EQ(notation::to_text(std::string("\xFF")).error().message, "cannot write a text that is not valid UTF-8");

    using Nested = std::map<std::string, std::optional<std::pair<int, bool>>>;
    const Nested nested{{"a", std::pair{1, true}}, {"b", {}}};
    // The doubled parentheses are two levels: the outer pair belongs to Some, the inner one to the
    // tuple made from the pair.
    EXPECT_EQ(*notation::to_text(nested), R"({"a":Some((1,true)),"b":None})");
    EXPECT_EQ(*notation::from_text<Nested>(R"({"a":Some((1,true)),"b":None})"), nested);
}

TEST(Notation, EveryTextTheWriterEscapesReadsBackExactly) {
    // One character of each kind the writer escapes, next to ones it leaves alone.
    const std::vector<std::string> texts{
        std::string("\0\x01\a\b\t\n\v\f\r\x1b\x1f \"'\\/\x7f", 17),
        "\xC2\x80\xC2\x9F\xC2\xA0\xC2\xAD",                        // C1, no-break space, soft hyphen
        "e\xCC\x81 \xCC\x81 \xE2\x9D\xA4\xEF\xB8\x8F \xF3\xA0\x84\x80",  // combining marks, variation selectors
        "\xE2\x80\x8B\xE2\x80\x8E\xE2\x80\xA8\xE2\x80\xA9\xE2\x81\xA8x\xE2\x81\xA9\xEF\xBB\xBF",
        "\xE3\x80\x80\xEE\x80\x80\xEF\xB7\x90\xEF\xBF\xBE\xEF\xBF\xBF",          // U+3000, private use, noncharacters
        "\xF0\x9F\x97\x81 \xF3\xB0\x80\x80\xF4\x8F\xBF\xBF \xEF\xBF\xBD \xCD\xB8",  // astral, U+FFFD, unassigned
        "\\u{41} \\n r#\"raw\"# \\",                                 // what looks like escapes stays text
    };
    for (const std::string& text : texts) {
        const auto written = notation::to_text(text);
        ASSERT_TRUE(written.has_value()) << testing::PrintToString(text);
        EXPECT_EQ(notation::from_text<std::string>(*written), text) << *written;
    }
    // Combining marks and variation selectors are escaped whether they follow a letter, a space or
    // a symbol, while the heart itself stays as it is.
    EXPECT_EQ(*notation::to_text(texts[2]), R"("e\u{301} \u{301} ❤\u{fe0f} \u{e0100}")");
    // Inside a record and a list too.
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Here the escaped texts stand next to commas, parentheses and brackets, so a quote left
    // unescaped would break the structure around it.
    const Pairs pairs{{texts[0], texts[3]}, {texts[4], texts[5]}};
    EXPECT_EQ(notation::from_text<Pairs>(*notation::to_text(pairs)), pairs);
}

TEST(Notation, MalformedTextGivesAClearErrorWithItsPosition) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"(a:\"abc", "unterminated string at line 1 column 4"},
        {"\"a\\qb\"", "invalid escape `\\q` at line 1 column 3"},
        {"\"\\ud800\"", "invalid unicode escape at line 1 column 2"},
        {"\"\\u{110000}\"", "invalid unicode escape at line 1 column 2"},
        {"[1,,2]", "expected a value, found `,` at line 1 column 4"},
        {"[1 2]", "expected `,` or `]`, found `2` at line 1 column 4"},
        {"(a:1 b:2)", "expected `,` or `)`, found `b` at line 1 column 6"},
        {"(a 1)", "expected `,` or `)`, found `1` at line 1 column 4"},
        {"{\"k\" 1}", "expected `:` after a map key, found `1` at line 1 column 6"},
        {"[1,\n  2", "unexpected end of the text, expected `,` or `]` at line 2 column 4"},
        {"1.2.3", "invalid number `1.2.3` at line 1 column 1"},
        {"12abc", "invalid number `12abc` at line 1 column 1"},
        {"1e400", "number `1e400` is out of range at line 1 column 1"},
        // A field name starts with a letter or "_", in every place of a record.
        {"(a:1,0:2)", "expected a name, found `0` at line 1 column 6"},
        {"(a:1,\n 9b:2)", "expected a name, found `9` at line 2 column 2"},
        {"0x", "invalid number `0x` at line 1 column 1"},
        {"/* open", "unterminated block comment at line 1 column 1"},
        {"r#\"abc\"", "unterminated raw string at line 1 column 1"},
        {"''", "invalid character literal at line 1 column 1"},
        {"@", "expected a value, found `@` at line 1 column 1"},
        {"[1]\n]", "trailing characters at line 2 column 1"},
        {"\"a\xC3(\"", "the text is not valid UTF-8 at line 1 column 3"},
    };
    for (const Case& c : cases) {
        auto v = notation::parse(c.text);
        ASSERT_FALSE(v.has_value()) << c.text;
        EXPECT_EQ(v.error().text(), c.error) << c.text;
    }
}

TEST(Notation, NumbersReadAsTheJsonReaderReadsThem) {
    // Digits beyond the double range either way: too small is zero of its sign.
    const std::string zeros(400, '0');
    // The value decides, not the count of digits or the size of the exponent. A 1 with 400 zeros
    // and e-300 is 1e100, 0. with 400 zeros and 1e450 is 1e49, and 0e309 is zero. 2.5e-324 lies
    // just above half of the smallest double, so it rounds up to that and not to zero.
    const std::string texts[] = {
        "0." + zeros + "1", "-0." + zeros + "1", "1e-400", "-1e-400", "0e309", "-0.0e999",
        "1" + zeros + "e-300", "0." + zeros + "1e450", "2.5e-324", "1.7976931348623157e308", "0.1",
    };
    for (const std::string& text : texts) {
        auto from_notation = notation::parse(text);
        auto from_json = json::parse(text);
        ASSERT_TRUE(from_notation.has_value()) << text << ": " << from_notation.error().text();
        ASSERT_TRUE(from_json.has_value()) << text << ": " << from_json.error().text();
        const double a = from_notation->as_float();
        const double b = from_json->as_double();
        EXPECT_EQ(a, b) << text;
        // Compared apart from the values, since a zero that lost its sign would still be equal.
        EXPECT_EQ(std::signbit(a), std::signbit(b)) << text;
        EXPECT_EQ(std::signbit(a), text.front() == '-') << text;
    }
    EXPECT_EQ(notation::parse("0." + zeros + "1")->as_float(), 0.0);
    EXPECT_EQ(notation::parse("1" + zeros + "e-300")->as_float(), 1e100);
    const std::string too_large = "1" + zeros + ".5e-91";  // 1.5e309
    // The two readers refuse the same number in different words: only the notation quotes it.
    EXPECT_EQ(notation::parse(too_large).error().message, fmt::format("number `{}` is out of range", too_large));
    EXPECT_EQ(json::parse(too_large).error().message, "number out of range");
}

TEST(Notation, DeepNestingIsAnErrorNotACrash) {
    // Exactly kMaxDepth levels are still accepted, so the limit itself is inside the allowed
    // range.
    std::string ok = std::string(notation::kMaxDepth, '[') + std::string(notation::kMaxDepth, ']');
    EXPECT_TRUE(notation::parse(ok).has_value());
    for (char open : {'[', '(', '{'}) {
        // None of these brackets is ever closed. The depth error must come before the end of the
        // text is reached, which shows that the parser stops at the limit and does not go down
        // through all 100000 levels.
        auto deep = notation::parse(std::string(100000, open));
        ASSERT_FALSE(deep.has_value());
        EXPECT_EQ(deep.error().message, "recursion limit exceeded");
    }
    // Named values nest as well, so they have to count towards the same limit as brackets.
    std::string some;
    for (int i = 0; i < 100000; ++i) some += "Some(";
    EXPECT_EQ(notation::parse(some).error().message, "recursion limit exceeded");
}

TEST(Notation, VariantsWithDataAndUntaggedForms) {
    constexpr std::array<std::string_view, 2> kNames{"Text", "Number"};
    // A variant is checked in two steps. read_variant matches the name and accepts at most one
    // value in the parentheses, so Other(1) and Number(1, 2) fail there. Whether a value belongs
    // to the variant is only settled by unit() or payload_as(), so Text(1) and a bare Number pass
    // the first step and fail the second.
    auto doc = notation::parse(R"([Text, Number(5), Text(1), Number, Other(1), Number(1, 2), "Text"])");
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    const auto e = doc->elements();
    EXPECT_TRUE(notation::read_variant(e[0], kNames)->unit().has_value());
    auto number = notation::read_variant(e[1], kNames);
    ASSERT_TRUE(number.has_value());
    // The index is the position of the name in kNames, so the order of that list is what callers
    // switch on.
    EXPECT_EQ(number->index, 1u);
    EXPECT_EQ(*number->payload_as<int>(), 5);
    EXPECT_EQ(notation::read_variant(e[2], kNames)->unit().error().text(),
              "invalid type: integer `1`, expected unit at line 1 column 24");
    EXPECT_EQ(notation::read_variant(e[3], kNames)->payload_as<int>().error().message,
              "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(notation::read_variant(e[4], kNames).error().message,
              "unknown variant `Other`, expected `Text` or `Number`");
    EXPECT_EQ(notation::read_variant(e[5], kNames).error().message,
              "invalid type: `Number(..)`, expected variant identifier");
    EXPECT_EQ(notation::read_variant(e[6], kNames).error().message,
              "invalid type: string \"Text\", expected variant identifier");

    // A text, or a number read as its text; the first form that reads wins.
    auto untagged = [](const notation::Value& v) {
        // The forms are tried in the order given. "a" reads as a string at once; -7 fails as a
        // string and is taken by the second form, which gives "-7".
        return notation::read_untagged<std::string>(
            v, "Repr", notation::read<std::string>, [](const notation::Value& v) -> notation::ReadResult<std::string> {
                auto n = notation::read<std::int64_t>(v);
                if (!n) return std::unexpected(n.error());
                return std::to_string(*n);
            });
    };
    auto forms = notation::parse(R"(["a", -7, true])");
    ASSERT_TRUE(forms.has_value());
    EXPECT_EQ(*untagged(forms->elements()[0]), "a");
    EXPECT_EQ(*untagged(forms->elements()[1]), "-7");
    // When no form reads, the errors of the single forms are dropped for one that names the whole,
    // at the position of the value: true starts at column 11.
    EXPECT_EQ(untagged(forms->elements()[2]).error().text(),
              "data did not match any variant of untagged enum Repr at line 1 column 11");
}

}  // namespace notation_test
