/*
 * Checks the debug text that stored::debug_record builds from a record description and a value. A
 * description is a name and a generic lambda that passes fields to a visitor with their stored
 * names and options, so the order of those calls sets the order of the text. The fixture types
 * take part as fields of another record through debug_text overloads, which have to stand in the
 * namespace of those types to be found.
 */
#include "lib_utils/stored_debug.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json_fixtures.hpp"

namespace stored_debug_test {

namespace {

// A record whose debug form differs from its stored form: one field shown under
// another name, one left out.
struct Note {
    std::optional<std::string> legacy_text;
    std::uint32_t cache = 0;
    std::vector<double> marks;
};

constexpr stored::Record kNote{"Note", [](auto& f, auto& n) {
    // The options separate the stored name from the shown one: the text says legacy_text and
    // leaves cache out.
    f("text", n.legacy_text, stored::kLegacy.shown_as("legacy_text"));
    f("cache", n.cache, stored::kDefault.not_shown());
    f("marks", n.marks);
}};

struct Empty {};
constexpr stored::Record kEmpty{"Empty", [](auto&, auto&) {}};

}  // namespace

}  // namespace stored_debug_test

// Beside the record types, where argument-dependent lookup finds them.
namespace fixtures {
// The debug form of a record type, found by argument-dependent lookup when the record
// is a field of another one.
std::string debug_text(const Face& face) { return stored::debug_record(kFace, face); }
// The table must list the names in the order of the enumerators. The name comes out bare, without
// the quotes a string field gets.
std::string debug_text(Mounting mounting) { return std::string(kMountingNames[static_cast<std::size_t>(mounting)]); }
}  // namespace fixtures

namespace stored_debug_test {

TEST(StoredDebug, FieldsInDeclarationOrderWithTheirDebugForms) {
    const fixtures::Sign sign{"D1", fixtures::Mounting::Overhead, {{0, "left \"arrow\"", true}, {1, {}, false}},
                              1.5f, 7};
    EXPECT_EQ(stored::debug_record(fixtures::kSign, sign),
              R"(Sign { code: "D1", mounting: Overhead, faces: [Face { face_idx: 0, note: Some("left \"arrow\""), )"
              R"(manual: true }, Face { face_idx: 1, note: None, manual: false }], rotation: 1.5, number: 7 })");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        fixtures::Sign sign;
        std::string expected;
    };
    // The rotation is a float and prints as one: 2.0f keeps its .0, and 1e-7f gives 1e-7, not the
    // longer digits it would have as a double.
    const Case cases[] = {
        {{"", fixtures::Mounting::Wall, {}, 2.0f, 0},
         R"(Sign { code: "", mounting: Wall, faces: [], rotation: 2.0, number: 0 })"},
        {{"a", fixtures::Mounting::Floor, {}, nan, 0},
         R"(Sign { code: "a", mounting: Floor, faces: [], rotation: NaN, number: 0 })"},
        {{"a", fixtures::Mounting::Floor, {}, -inf, 0},
         R"(Sign { code: "a", mounting: Floor, faces: [], rotation: -inf, number: 0 })"},
        {{"a", fixtures::Mounting::Floor, {}, 1e-7f, 0},
         R"(Sign { code: "a", mounting: Floor, faces: [], rotation: 1e-7, number: 0 })"},
    };
    for (const Case& c : cases) EXPECT_EQ(stored::debug_record(fixtures::kSign, c.sign), c.expected);
}

TEST(StoredDebug, ShownNamesHiddenFieldsAndOtherTypeNames) {
    const Note note{"Exit", 42, {0.1, 3.0}};
    EXPECT_EQ(stored::debug_record(kNote, note), R"(Note { legacy_text: Some("Exit"), marks: [0.1, 3.0] })");
    // The leading name replaces the one in the description. An empty optional prints None, and a
    // record without fields is its name with no braces.
    EXPECT_EQ(stored::debug_record("Memo", kNote, Note{}), "Memo { legacy_text: None, marks: [] }");
    EXPECT_EQ(stored::debug_record(kEmpty, Empty{}), "Empty");
}

TEST(StoredDebug, MapsInKeyOrder) {
    using lib_utils::debug::debug_text;
    const std::map<std::string, std::vector<int>> map{{"b", {2}}, {"a", {}}};
    EXPECT_EQ(debug_text(map), R"({"a": [], "b": [2]})");
    EXPECT_EQ(debug_text(std::map<int, bool>{}), "{}");
}

}  // namespace stored_debug_test
