/*
 * GoogleTest cases that pin how a map from UUID keys to sign types numbers new codes, copies
 * entries, orders them, reads and writes JSON, and checks a typed code for clashes. Helpers fill a
 * map from a plain list of codes under random keys, so most expectations compare codes rather than
 * keys. Adding by category and adding by copying are expected to number codes the way propose_code
 * does. Stored input is built from a minimal JSON object, and refused input is compared by its
 * full error text.
 */
#include "lib_model/sign/sign_type_map.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/isolation.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/json.hpp"
#include "json_text_helpers.hpp"

namespace sign_type_map_test {

namespace json = lib_utils::json;
using namespace lib_model::sign::sign_type_map;
using lib_model::SignTypeKey;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::MountingMode;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign::sign_type::SignType;
using json_text::read_error;
using json_text::write;

namespace {

// The parse result is dereferenced without a check, so the argument must be well-formed UUID text.
// Either letter case works.
SignTypeKey key_of(const char* uuid) { return *SignTypeKey::from_str(uuid); }

// create fills in the Direction defaults with the code D01, then the code is overwritten. That
// allows codes create would not build from a prefix and a number, such as D10x or D+3.
SignType type_with_code(std::string code) {
    SignType type = SignType::create(SignCategory::Direction, "D", 1);
    type.code = std::move(code);
    return type;
}

// A fresh random key per code lets the same code occur twice and breaks any link between list
// position and key order.
SignTypeMap map_with_codes(const std::vector<std::string>& codes) {
    SignTypeMap map;
    for (const std::string& code : codes) map.insert(SignTypeKey::new_v4(), type_with_code(code));
    return map;
}

// Copies the codes out in iteration order, so the result does not depend on the map staying alive
// or unchanged.
std::vector<std::string> ordered_codes(const SignTypeMap& map) {
    std::vector<std::string> codes;
    for (const auto& [key, type] : map.ordered_iter()) codes.push_back(type->code);
    return codes;
}

// A minimal stored sign type with the given code.
std::string stored_type(const char* code) {
    // Holds just the fields the reader insists on. The code is pasted in unescaped, so it must not
    // contain quotes or backslashes.
    return std::string(R"({"code":")") + code + R"(","category":"Identification","mounting":"Wall"})";
}

}  // namespace

// The proposal is one more than the highest number that follows the prefix, padded to at least two
// digits. With D01, d07, D10x and DIR3 the highest is 7, giving D08, because 10x and IR3 are not
// numbers.
TEST(SignTypeMap, ProposeCode) {
    struct Case {
        std::vector<std::string> codes;
        const char* prefix;
        const char* proposal;
    };
    // A leading plus parses as part of the number, while a minus, a space or trailing letters rule
    // the code out. Whatever follows the prefix is the number: L201 under L2 leaves 01, so the
    // answer is L202. 18446744073709551615 is the largest 64-bit value and has no successor, so
    // numbering restarts at 1; one beyond it does not parse and is ignored.
    const Case cases[] = {
        {{}, "N", "N01"},
        {{"D01", "d07", "D10x", "DIR3"}, "D", "D08"},
        {{"d05"}, "D", "D06"},
        {{"D"}, "D", "D01"},
        {{"D+3"}, "D", "D04"},
        {{"D-3", "D3a", "D 3", "D+", "D-"}, "D", "D01"},
        {{"L201"}, "L2", "L202"},
        {{"D99"}, "D", "D100"},
        {{"D007"}, "D", "D08"},
        {{"D18446744073709551614"}, "D", "D18446744073709551615"},
        {{"D18446744073709551615"}, "D", "D01"},
        {{"D18446744073709551616", "D2"}, "D", "D03"},
        // The proposal skips codes that exist (ignoring case).
        {{"D+5", "d06"}, "D", "D07"},
        {{"D18446744073709551615", "d01", "D02"}, "D", "D03"},
        // The prefix is kept as given; matching ignores case, by full lower-casing.
        {{"lobby-a-3"}, "LOBBY-A-", "LOBBY-A-04"},
        {{"\u00c4R7"}, "\u00e4r", "\u00e4r08"},
        {{"12", "7"}, "", "13"},
    };
    for (const Case& c : cases) EXPECT_EQ(map_with_codes(c.codes).propose_code(c.prefix), c.proposal) << c.proposal;
}

TEST(SignTypeMap, CreateNew) {
    SignTypeMap map;
    // With no prefix given the letter comes from the category, and with no mounting given the type
    // is wall-mounted.
    const SignTypeKey d01 = map.create_new(std::nullopt, SignCategory::Direction, std::nullopt, std::nullopt);
    ASSERT_NE(map.get(d01), nullptr);
    EXPECT_EQ(map.get(d01)->code, "D01");
    EXPECT_EQ(map.get(d01)->mounting, MountingMode::Wall);
    EXPECT_EQ(d01.uuid().version(), 4u);

    // Asking for a fingerpost overrides the requested category. The code is D02 rather than I01,
    // so the prefix must be taken from the resulting category, not from the argument.
    const SignTypeKey post = map.create_new(std::nullopt, SignCategory::Identification, FaceConfiguration::FingerPost,
                                            MountingMode::Floor);
    const SignType& fingerpost = *map.get(post);
    EXPECT_EQ(fingerpost.category, SignCategory::Direction);
    EXPECT_EQ(fingerpost.code, "D02");
    EXPECT_EQ(fingerpost.mounting, MountingMode::Floor);
    // A ring has one face per step of the circle; 72 faces are steps of 5 degrees.
    EXPECT_EQ(fingerpost.faces.size(), 72u);

    // An explicit prefix is used verbatim, and its numbering is separate from the D codes already
    // in the map.
    const SignTypeKey lobby = map.create_new("Lobby-", SignCategory::Navigation, FaceConfiguration::DoubleSidedFlat, std::nullopt);
    EXPECT_EQ(map.get(lobby)->code, "Lobby-01");
    EXPECT_EQ(map.get(lobby)->faces.size(), 2u);
    EXPECT_FALSE(map.get(lobby)->color_needs_initialization);

    // The starter sequence of a new project.
    SignTypeMap starters;
    const SignCategory rows[] = {SignCategory::Identification, SignCategory::Identification, SignCategory::Direction,
                                 SignCategory::Direction,      SignCategory::Direction,      SignCategory::Navigation};
    for (SignCategory category : rows) starters.create_new(std::nullopt, category, std::nullopt, std::nullopt);
    // The three Direction rows above took D01 to D03, so the fingerpost becomes D04.
    starters.create_new(std::nullopt, SignCategory::Direction, FaceConfiguration::FingerPost, MountingMode::Floor);
    // The order follows the codes, not creation: the Identification types were added first but
    // come after the D codes.
    EXPECT_EQ(ordered_codes(starters), (std::vector<std::string>{"D01", "D02", "D03", "D04", "I01", "I02", "N01"}));
}

TEST(SignTypeMap, NewByCopying) {
    SignTypeMap map = map_with_codes({"D01", "D02", "D03", "D04", "D05", "D06"});
    SignType d07 = type_with_code("D07");
    d07.short_description = "Exit";
    const SignTypeKey source = SignTypeKey::new_v4();
    map.insert(source, d07);

    // The argument refers to an entry of the same map that is about to grow, so the source must be
    // read before an insertion can disturb it.
    const SignTypeKey copy = map.new_by_copying(*map.get(source));
    const SignType& copied = *map.get(copy);
    EXPECT_EQ(copied.code, "D08");
    // Without a long description on the source, the note stands alone and still ends in a newline.
    EXPECT_EQ(copied.long_description, "Copied from D07\n");
    EXPECT_EQ(copied.short_description, "Exit");
    EXPECT_EQ(copied.faces, d07.faces);
    EXPECT_EQ(*map.get(source), d07);

    // A code without trailing digits gets a hyphen before the number. This source is never
    // inserted itself, so the first copy is 01, and the second sees that copy and becomes 02.
    SignType lobby = type_with_code("LOBBY-A");
    lobby.long_description = "Main hall";
    EXPECT_EQ(map.get(map.new_by_copying(lobby))->code, "LOBBY-A-01");
    EXPECT_EQ(map.get(map.new_by_copying(lobby))->code, "LOBBY-A-02");
    // A code made up of digits alone leaves an empty prefix, so 12 is followed by 13 without a
    // hyphen. An empty code has no digits to strip and takes the hyphen form, -01.
    const SignTypeKey twelve = SignTypeKey::new_v4();
    map.insert(twelve, type_with_code("12"));
    EXPECT_EQ(map.get(map.new_by_copying(*map.get(twelve)))->code, "13");
    EXPECT_EQ(map.get(map.new_by_copying(type_with_code("")))->code, "-01");
    SignType described = type_with_code("X9");
    described.long_description = "Main hall";
    EXPECT_EQ(map.get(map.new_by_copying(described))->long_description, "Copied from X9\nMain hall");

    // The copy is normalised: a fingerpost whose faces were edited gets its ring back.
    SignType post = SignType::create(SignCategory::Direction, "F", 1, {.face_configuration = FaceConfiguration::FingerPost});
    post.faces.resize(1);
    EXPECT_EQ(map.get(map.new_by_copying(post))->faces.size(), 72u);

    // Copying entries of the map itself while it grows (and rehashes) is safe.
    SignTypeMap growing = map_with_codes({"G1"});
    for (int i = 0; i < 200; ++i) {
        // The entries are fetched again on each pass, because the previous insertion made a newer
        // last code and may have moved storage.
        const auto entries = growing.ordered_iter();
        const SignType& last = *entries.back().second;
        const SignTypeKey key = growing.new_by_copying(last);
        // Each copy puts its note in front of the source's whole description, so the text grows
        // with every pass and just the first 12 characters are compared.
        EXPECT_EQ(growing.get(key)->long_description.value().substr(0, 12), "Copied from ");
    }
    EXPECT_EQ(growing.size(), 201u);
    // Starting from G1, 200 copies end at G201. Plain text order would leave G99 at the back and
    // the loop would keep copying the wrong entry.
    EXPECT_EQ(ordered_codes(growing).back(), "G201");
}

TEST(SignTypeMap, OrderedIter) {
    EXPECT_TRUE(SignTypeMap{}.ordered_iter().empty());
    // Runs of digits compare as numbers, so 2 comes before 10 and 100. Ä sorts beside A instead of
    // after I, and where codes differ in case alone the small letter comes first.
    const SignTypeMap map = map_with_codes({"D100", "D10", "D2", "d2", "D02", "I1", "A", "", "Ä", "a"});
    EXPECT_EQ(ordered_codes(map), (std::vector<std::string>{"", "a", "A", "Ä", "d2", "D02", "D2", "D10", "D100", "I1"}));

    // Equal codes come out by key.
    SignTypeMap twins;
    const SignTypeKey low = key_of("00000000-0000-4000-8000-000000000001");
    const SignTypeKey high = key_of("ffffffff-0000-4000-8000-000000000000");
    // The higher key goes in first, so insertion order cannot produce the expected result by
    // chance.
    twins.insert(high, type_with_code("D1"));
    twins.insert(low, type_with_code("D1"));
    // This entry comes first by its code whatever its random key is, which shows that keys merely
    // break ties.
    twins.insert(SignTypeKey::new_v4(), type_with_code("C9"));
    const auto entries = twins.ordered_iter();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].first, low);
    EXPECT_EQ(entries[2].first, high);
    // Comparing pointers shows that iteration hands out the stored entry itself and not a copy.
    EXPECT_EQ(entries[2].second, twins.get(high));
}

TEST(SignTypeMap, MapAccess) {
    SignTypeMap map;
    const SignTypeKey key = SignTypeKey::new_v4();
    // insert returns the value it displaced, or nothing when the key is new.
    EXPECT_EQ(map.insert(key, type_with_code("A1")), std::nullopt);
    EXPECT_EQ(map.insert(key, type_with_code("A2"))->code, "A1");
    EXPECT_TRUE(map.contains(key));
    map.get_mut(key)->code = "A3";
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.remove(key)->code, "A3");
    EXPECT_EQ(map.remove(key), std::nullopt);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.get(key), nullptr);
}

TEST(SignTypeMapStored, CurrentForm) {
    // The first key is stored in capitals and looked up below in lower case, so key text is parsed
    // rather than compared as written.
    const std::string text = R"({"5349544B-0000-4001-8000-000100000001":)" + stored_type("I2") +
                             R"(,"0b7c1f8e-2d6a-4f0e-9b1c-3a5d7e9f1b2c":)" + stored_type("I3") + "}";
    auto map = json::from_text<SignTypeMap>(text);
    ASSERT_TRUE(map) << map.error().text();
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ(map->get(key_of("5349544b-0000-4001-8000-000100000001"))->code, "I2");
    EXPECT_EQ(map->get(key_of("0b7c1f8e-2d6a-4f0e-9b1c-3a5d7e9f1b2c"))->code, "I3");
    // The same key twice, here in capitals and in lower case, is refused.
    EXPECT_EQ(read_error<SignTypeMap>(R"({"5349544b-0000-4001-8000-000100000001":)" + stored_type("I1") + "," +
                                      text.substr(1)),
              "duplicate key `5349544B-0000-4001-8000-000100000001` in `sign_types`");

    // Written as key text -> stored sign type; a one-entry map is written exactly.
    SignTypeMap one;
    one.insert(key_of("0B7C1F8E-2D6A-4F0E-9B1C-3A5D7E9F1B2C"), SignType::create(SignCategory::Direction, "D", 1));
    const std::string written = write(one);
    // The first 49 characters end just before the code's own text. They show the key written in
    // lower case although it was given in capitals.
    EXPECT_EQ(written.substr(0, 49), R"({"0b7c1f8e-2d6a-4f0e-9b1c-3a5d7e9f1b2c":{"code":")");
    EXPECT_EQ(json::from_text<SignTypeMap>(written), one);
    EXPECT_EQ(json::from_text<SignTypeMap>("{}"), SignTypeMap{});

    // A round trip of a bigger map keeps every entry.
    SignTypeMap many;
    // MultiSided faces carry fractional rotations and offsets, so equality after the round trip
    // also requires floats to be written without loss.
    for (int i = 0; i < 5; ++i) many.create_new(std::nullopt, SignCategory::Direction, FaceConfiguration::MultiSided, std::nullopt);
    EXPECT_EQ(json::from_text<SignTypeMap>(write(many)), many);
}

TEST(SignTypeMapStored, LegacySlotArray) {
    // The slots cover a value at index 0, which is dropped, an empty slot, a slot written as a
    // pair of value and version, and one written as an object. Two entries survive.
    const std::string text = "[" + std::string(R"({"value":)") + stored_type("DROPPED") + R"(,"version":1},)" +
                             R"({"value":null,"version":2},)" + "[" + stored_type("I2") + ",7]," +
                             R"({"value":)" + stored_type("I3") + R"(,"version":5}])";
    auto map = json::from_text<SignTypeMap>(text);
    ASSERT_TRUE(map) << map.error().text();
    ASSERT_EQ(map->size(), 2u);
    // Array index and slot version together form the key: index 3 and version 5 both show in the
    // last group, 000500000003.
    const SignTypeKey third(lib_model::legacy_keys::uuid_from_legacy(lib_model::legacy_keys::kSignTypeTag, 3, 5));
    EXPECT_EQ(third.uuid().to_string(), "5349544b-0000-4001-8000-000500000003");
    EXPECT_EQ(map->get(third)->code, "I3");
    EXPECT_EQ(map->get(SignTypeKey(lib_model::legacy_keys::uuid_from_legacy(lib_model::legacy_keys::kSignTypeTag, 2, 7)))->code,
              "I2");
    // A legacy reference to the entry finds the same key.
    EXPECT_EQ(json::from_text<SignTypeKey>(R"({"idx":3,"version":5})"), third);
    EXPECT_EQ(json::from_text<SignTypeMap>("[]"), SignTypeMap{});
}

// A map that does not read reports what is wrong in it: an object the current form's
// error, an array the legacy form's; a value of neither shape the untagged mismatch.
TEST(SignTypeMapStored, RefusedForms) {
    const std::string mismatch = "data did not match any variant of untagged enum SignTypeRepr";
    // Another field stands between the two codes, so the duplicate check cannot be limited to
    // neighbours.
    const std::string twice = R"({"0b7c1f8e-2d6a-4f0e-9b1c-3a5d7e9f1b2c":{"code":"S","category":"Direction",)"
                              R"("mounting":"Wall","code":"T"}})";
    struct Case {
        std::string text;
        std::string error;
    };
    // In the row with three numbers the inner array is taken as a value and version pair, and its
    // first element already fails as a sign type.
    const Case cases[] = {
        {R"({"0b7c1f8e-2d6a-4f0e-9b1c-3a5d7e9f1b2c":{"code":"S","category":"Direction"}})",
         "missing field `mounting`"},
        {twice, "duplicate field `code`"},
        {R"({"not-a-key":)" + stored_type("I1") + "}",
         "data did not match any variant of untagged enum Repr"},  // the key's own reader: UUID or legacy
        {"[" + std::string(R"({"value":)") + stored_type("I1") + "}]", "missing field `version`"},
        {"[1,2]", "invalid type: integer `1`, expected struct LegacySlot"},
        {"[[1,2,3]]", "invalid type: integer `1`, expected struct SignTypeRepr"},
        {"5", mismatch},
        {"null", mismatch},
        {"\"x\"", mismatch},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<SignTypeMap>(c.text), c.error) << c.text;
}

TEST(SignTypeCodeError, TextsAndExplanations) {
    const SignTypeCodeError blank{SignTypeCodeError::Blank{}};
    const SignTypeCodeError control{SignTypeCodeError::ControlCharacters{}};
    const SignTypeCodeError type_conflict{SignTypeCodeError::TypeConflict{"D01"}};
    // The order is candidate first, then the existing sign ID; both texts below depend on it.
    const SignTypeCodeError sign_conflict{SignTypeCodeError::SignConflict{"D01-L0.01", "d01-l0.01"}};
    EXPECT_EQ(fmt::format("{}", blank), "Sign type code must not be blank");
    EXPECT_EQ(fmt::format("{}", control), "Sign type code must not contain control characters");
    EXPECT_EQ(fmt::format("{}", type_conflict), "Sign type code conflicts with D01");
    EXPECT_EQ(fmt::format("{}", sign_conflict), "Sign ID D01-L0.01 conflicts with d01-l0.01");
    EXPECT_EQ(fmt::format("{:?}", type_conflict), R"(TypeConflict { code: "D01" })");
    EXPECT_EQ(fmt::format("{:?}", sign_conflict), R"(SignConflict { candidate: "D01-L0.01", existing: "d01-l0.01" })");
    EXPECT_EQ(fmt::format("{:?}", blank), "Blank");
    EXPECT_EQ(type_conflict.to_error().message, "Sign type code conflicts with D01");

    const auto ui = lib_i18n::Catalogues::bundled().ui("en-GB");
    // Explanations wrap inserted values in invisible direction marks. Once these are stripped, the
    // British English text must equal the plain display text.
    for (const SignTypeCodeError& error : {blank, control, type_conflict, sign_conflict}) {
        EXPECT_EQ(lib_i18n::strip_isolation_marks(error.explanation(ui)), error.display_text());
    }
    EXPECT_EQ(type_conflict.explanation(ui), "Sign type code conflicts with \u2068D01\u2069");
}

TEST(SignTypeCodeError, CheckAgainstTypes) {
    SignTypeMap map;
    const SignTypeKey d01 = SignTypeKey::new_v4();
    map.insert(d01, type_with_code("D01"));
    map.insert(SignTypeKey::new_v4(), type_with_code("\u00c4R1"));
    map.insert(SignTypeKey::new_v4(), type_with_code("\u0391\u03a3"));  // ΑΣ
    map.insert(SignTypeKey::new_v4(), type_with_code("\u0130L"));        // İL
    // excluded names the entry being edited, so its own code does not count as a clash. accepted
    // is the trimmed result and is compared only when no error is expected.
    struct Case {
        std::optional<SignTypeKey> excluded;
        const char* code;
        std::optional<SignTypeCodeError> error;
        const char* accepted;
    };
    const SignTypeCodeError control{SignTypeCodeError::ControlCharacters{}};
    const SignTypeCodeError blank{SignTypeCodeError::Blank{}};
    // Control characters are looked for first, then the text is trimmed and tested for blankness,
    // and then compared with the map. A conflict reports the stored spelling, D01, not the typed
    // d01. İ lowers to an i plus a combining dot, so that pair clashes with İL while plain il does
    // not.
    const Case cases[] = {
        {std::nullopt, "  D02 ", std::nullopt, "D02"},
        {std::nullopt, "", blank, ""},
        {std::nullopt, " \u3000 ", blank, ""},
        {std::nullopt, "\t", control, ""},        // checked before trimming
        {std::nullopt, "D02\n", control, ""},
        {std::nullopt, "D\u008502", control, ""},
        {std::nullopt, "D\x7f", control, ""},
        {std::nullopt, " d01", SignTypeCodeError{SignTypeCodeError::TypeConflict{"D01"}}, ""},
        {std::nullopt, "\u00e4r1", SignTypeCodeError{SignTypeCodeError::TypeConflict{"\u00c4R1"}}, ""},
        {d01, "d01", std::nullopt, "d01"},
        {d01, "\u00e4r1", SignTypeCodeError{SignTypeCodeError::TypeConflict{"\u00c4R1"}}, ""},
        // Every letter is lowered on its own: a sigma that ends the code is still "σ".
        {std::nullopt, "\u03b1\u03c3", SignTypeCodeError{SignTypeCodeError::TypeConflict{"\u0391\u03a3"}}, ""},
        {std::nullopt, "\u0391\u03a3 ", SignTypeCodeError{SignTypeCodeError::TypeConflict{"\u0391\u03a3"}}, ""},
        {std::nullopt, "\u03b1\u03c2", std::nullopt, "\u03b1\u03c2"},
        {std::nullopt, "i\u0307l", SignTypeCodeError{SignTypeCodeError::TypeConflict{"\u0130L"}}, ""},
        {std::nullopt, "il", std::nullopt, "il"},
    };
    for (const Case& c : cases) {
        const auto result = check_code_against_types(map, c.excluded, c.code);
        if (c.error) {
            // The outcome is asserted before it is read, because a result holds either a code or
            // an error.
            ASSERT_FALSE(result.has_value()) << c.code;
            EXPECT_EQ(result.error(), *c.error) << c.code;
        } else {
            ASSERT_TRUE(result.has_value()) << c.code;
            EXPECT_EQ(*result, c.accepted);
        }
    }
}

}  // namespace sign_type_map_test
