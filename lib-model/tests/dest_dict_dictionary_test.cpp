// The dictionary's stored form and debug forms.
#include "lib_model/dest_dict/dictionary.hpp"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace dest_dict_dictionary_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::dest_dict::model;
using json_text::read_error;
using json_text::write;

namespace {

// kD1 sorts before kD2, which the map order checks rely on, and it contains a hex letter, so its
// upper-case form is a different text for the same id.
constexpr const char* kD1 = "d1000000-0000-4000-8000-000000000001";
constexpr const char* kD2 = "d2000000-0000-4000-8000-000000000002";
constexpr const char* kG1 = "91000000-0000-4000-8000-000000000001";
// No record is stored under this id; it serves only as the target of a membership row without a
// destination.
constexpr const char* kMissing = "ee000000-0000-4000-8000-00000000000e";

// Dereferences without a check, so pass only texts that are valid ids.
template <class K>
K key(const char* text) {
    return *K::from_str(text);
}

// Builds the record exactly as the writer puts it out, with every member present and in order, so
// the same text serves as input and as expected output. The label is inserted as it is, so it must
// not contain quotes, backslashes or other characters that JSON escapes.
std::string destination_json(const char* id, const char* text) {
    return std::string(R"({"id":")") + id + R"(","level_key":null,"level_code":null,"msg":{"mode":"Text","text":")" +
           text + R"(","integer":null},"msg_1":null,"msg_2":null,"weight":50,"signing_distance_m":null,)"
                  R"("is_active":true,"scope":null})";
}

// The group's counterpart, also in written form: it has no level members and carries the two
// expand members after the signing distance. Labels need the same care, as nothing is escaped.
std::string group_json(const char* id, const char* text) {
    return std::string(R"({"id":")") + id + R"(","msg":{"mode":"Text","text":")" + text +
           R"(","integer":null},"msg_1":null,"msg_2":null,"weight":50,"signing_distance_m":null,)"
           R"("expand_distance_m":null,"expand_on_ambiguity_override":null,"is_active":true,"scope":null})";
}

// The written form of a row, group first. Rows are also read from two-value arrays, but they are
// written as objects like this one.
std::string membership_json(const char* group, const char* dest) {
    return std::string(R"({"group_id":")") + group + R"(","dest_id":")" + dest + R"("})";
}

// On failure the test is marked as failed and an empty dictionary comes back. A comparison with an
// empty dictionary would pass in that case, so the expectation inside this helper is what catches
// the error.
DestinationDictionary read_dictionary(const std::string& text) {
    auto dictionary = json::from_text<DestinationDictionary>(text);
    EXPECT_TRUE(dictionary.has_value()) << text << ": " << (dictionary ? "" : dictionary.error().text());
    return dictionary ? *dictionary : DestinationDictionary{};
}

}  // namespace

TEST(DestinationDictionaryStoredForm, EmptyForms) {
    // The four members are written even when empty: the two maps as objects, the two row lists as
    // arrays.
    const std::string kEmpty = R"({"destinations":{},"groups":{},"memberships":[],"hierarchy_overrides":[]})";
    // In turn: members missing, members unknown, the array form with no values, and the written
    // form itself.
    for (const char* text : {"{}", R"({"version":3,"notes":["x"]})", "[]", kEmpty.c_str()}) {
        EXPECT_EQ(read_dictionary(text), DestinationDictionary{}) << text;
    }
    EXPECT_EQ(write(DestinationDictionary{}), kEmpty);

    // The row names a group and a destination that have no records. Reading accepts this, so code
    // that follows a row must allow for a failed lookup.
    const DestinationDictionary only_rows =
        read_dictionary(std::string(R"({"memberships":[)") + membership_json(kG1, kD1) + "]}");
    EXPECT_TRUE(only_rows.destinations.empty() && only_rows.groups.empty() && only_rows.hierarchy_overrides.empty());
    EXPECT_EQ(only_rows.memberships,
              (std::vector{DestinationGroupMembership{key<DestinationGroupId>(kG1), key<DestinationId>(kD1)}}));
}

TEST(DestinationDictionaryStoredForm, ReadsAnyMapOrderAndWritesByIdKeepingRowsAsRead) {
    // Destinations out of id order; a repeated membership row and a row naming a
    // destination the map lacks; a hierarchy row to a group and one to a destination.
    const std::string text =
        std::string(R"({"hierarchy_overrides":[{"to_ref":{"id":")") + kD2 + R"(","kind":"Destination"},)" +
        R"("from_group_id":")" + kG1 + R"("},[")" + kG1 + R"(",["Group",")" + kG1 + R"("]]],"destinations":{")" +
        kD2 + R"(":)" + destination_json(kD2, "Pharmacy") + R"(,")" + kD1 + R"(":)" +
        destination_json(kD1, "Main Hall") + R"(},"memberships":[)" + membership_json(kG1, kD1) + "," +
        membership_json(kG1, kD1) + "," + R"([")" + kG1 + R"(",")" + kMissing + R"("]],"groups":{")" + kG1 +
        R"(":)" + group_json(kG1, "Wards") + "}}";
    const DestinationDictionary dictionary = read_dictionary(text);

    ASSERT_EQ(dictionary.destinations.size(), 2u);
    // The text lists kD2 first, yet iteration starts at kD1, because the map is ordered by id and
    // not by input.
    EXPECT_EQ(dictionary.destinations.begin()->first, key<DestinationId>(kD1));
    EXPECT_EQ(dictionary.destinations.at(key<DestinationId>(kD2)).msg.text, "Pharmacy");
    EXPECT_EQ(dictionary.memberships.size(), 3u);
    EXPECT_EQ(dictionary.memberships[0], dictionary.memberships[1]);
    EXPECT_EQ(dictionary.memberships[2].dest_id, key<DestinationId>(kMissing));
    // The first row gives to_ref before from_group_id, and id before kind, so the reader cannot
    // depend on member order. The second uses arrays at both levels. It also points kG1 at itself,
    // which reading accepts without a cycle check.
    EXPECT_EQ(dictionary.hierarchy_overrides,
              (std::vector{DestinationHierarchyRow{key<DestinationGroupId>(kG1),
                                                   DestinationNodeRef::destination(key<DestinationId>(kD2))},
                           DestinationHierarchyRow{key<DestinationGroupId>(kG1),
                                                   DestinationNodeRef::group(key<DestinationGroupId>(kG1))}}));

    // Expected output: maps sorted by id, rows in the order read with the repeated one kept,
    // objects in place of arrays, and kind before id.
    const std::string canonical =
        std::string(R"({"destinations":{")") + kD1 + R"(":)" + destination_json(kD1, "Main Hall") + R"(,")" + kD2 +
        R"(":)" + destination_json(kD2, "Pharmacy") + R"(},"groups":{")" + kG1 + R"(":)" + group_json(kG1, "Wards") +
        R"(},"memberships":[)" + membership_json(kG1, kD1) + "," + membership_json(kG1, kD1) + "," +
        membership_json(kG1, kMissing) + R"(],"hierarchy_overrides":[{"from_group_id":")" + kG1 +
        R"(","to_ref":{"kind":"Destination","id":")" + kD2 + R"("}},{"from_group_id":")" + kG1 +
        R"(","to_ref":{"kind":"Group","id":")" + kG1 + R"("}}]})";
    EXPECT_EQ(write(dictionary), canonical);
    EXPECT_EQ(read_dictionary(canonical), dictionary);
    // Writing is stable: reading the written text and writing it again changes nothing, so
    // repeated saves do not alter the stored form.
    EXPECT_EQ(write(read_dictionary(canonical)), canonical);
}

TEST(DestinationDictionaryStoredForm, MapNamesAreIdsGivenOnce) {
    // A name given twice, also in another text form of the same id, is refused: no
    // record is dropped unseen.
    std::string upper = kD1;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The message quotes the second name as it stands in the text, so the upper-case round expects
    // upper case. Both records carry kD1 as their own id, so the check of name against id cannot
    // be what fails.
    for (const std::string& second : {std::string(kD1), upper}) {
        EXPECT_EQ(read_error<DestinationDictionary>(std::string(R"({"destinations":{")") + kD1 + R"(":)" +
                                                    destination_json(kD1, "First") + R"(,")" + second + R"(":)" +
                                                    destination_json(kD1, "Second") + "}}"),
                  "duplicate key `" + second + "` in `destinations`");
    }
    // Even two identical records under one name are refused; the contents are not compared first.
    EXPECT_EQ(read_error<DestinationDictionary>(std::string(R"({"groups":{")") + kG1 + R"(":)" + group_json(kG1, "Wards") +
                                                R"(,")" + kG1 + R"(":)" + group_json(kG1, "Wards") + "}}"),
              std::string("duplicate key `") + kG1 + "` in `groups`");

    // A record stored under another id's name (or without its own id) is refused:
    // commands find records by id, so the name must be the record's id.
    EXPECT_EQ(read_error<DestinationDictionary>(std::string(R"({"destinations":{")") + kD1 + R"(":)" +
                                                destination_json(kD2, "Pharmacy") + "}}"),
              std::string("destination id `") + kD2 + "` differs from its key `" + kD1 + "`");
    // An empty group record takes the nil id by default, which then differs from its name; this is
    // how a missing id shows up in the message.
    EXPECT_EQ(read_error<DestinationDictionary>(std::string(R"({"groups":{")") + kG1 + R"(":{}}})"),
              std::string("destination group id `00000000-0000-0000-0000-000000000000` differs from its key `") +
                  kG1 + "`");
    // The line break puts the offending name on the second line. The expected value 2 shows that
    // lines are counted from 1 and that an error found after parsing the record still carries a
    // position.
    auto refused = json::from_text<DestinationDictionary>(std::string("{\"groups\":{\n\"") + kG1 + "\":{}}}");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().position.line, 2u);

    // A name that is not a UUID must fail, but its exact message is left open.
    EXPECT_NE(read_error<DestinationDictionary>(R"({"destinations":{"Main Hall":{}}})"), "(read)");
    // The dictionary and its rows may be given as arrays, but a map may not, not even as an empty
    // one.
    EXPECT_EQ(read_error<DestinationDictionary>(R"({"groups":[]})"), "invalid type: sequence, expected a map");
}

TEST(DestinationDictionaryStoredForm, RowAndDictionaryErrors) {
    // The text is a std::string, unlike a plain literal, because the cases are joined from the id
    // constants at run time.
    struct Case {
        std::string text;
        const char* message;
    };
    // Rows are stricter than records: a missing member is an error here, whereas a destination or
    // the dictionary itself falls back to defaults. The kind must match in letter case, so "group"
    // is refused. The dictionary's array form holds four values, so five are too many.
    const Case cases[] = {
        {std::string(R"({"memberships":[{"group_id":")") + kG1 + R"("}]})", "missing field `dest_id`"},
        {std::string(R"({"memberships":[{"dest_id":")") + kD1 + R"(","dest_id":")" + kD1 + R"("}]})",
         "duplicate field `dest_id`"},
        {std::string(R"({"memberships":[[")") + kG1 + R"("]]})",
         "invalid length 1, expected struct DestinationGroupMembership with 2 elements"},
        {std::string(R"({"hierarchy_overrides":[{"from_group_id":")") + kG1 + R"("}]})", "missing field `to_ref`"},
        {std::string(R"({"hierarchy_overrides":[{"from_group_id":")") + kG1 + R"(","to_ref":{"kind":"group","id":")" +
             kG1 + R"("}}]})",
         "unknown variant `group`, expected `Destination` or `Group`"},
        {R"({"memberships":[],"memberships":[]})", "duplicate field `memberships`"},
        {R"([{},{},[],[],[]])", "invalid length 5, expected fewer elements in array"},
        {R"("dictionary")", "invalid type: string \"dictionary\", expected struct DestinationDictionary"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<DestinationDictionary>(c.text), c.message) << c.text;

    // A two-value array reads as a membership: group id, then destination id.
    EXPECT_EQ(*json::from_text<DestinationGroupMembership>(std::string(R"([")") + kG1 + R"(",")" + kD1 + R"("])"),
              (DestinationGroupMembership{key<DestinationGroupId>(kG1), key<DestinationId>(kD1)}));
}

// Builds the dictionary through its editing methods instead of JSON. The destination is filed
// under its own id, and both rows are accepted although kG1 has no group record.
TEST(DestinationDictionaryStoredForm, DebugForms) {
    DestinationDictionary dictionary;
    Destination destination;
    destination.id = key<DestinationId>(kD1);
    destination.msg.text = "A";
    dictionary.insert_destination(destination);
    dictionary.add_membership({key<DestinationGroupId>(kG1), key<DestinationId>(kD1)});
    dictionary.add_hierarchy_override({key<DestinationGroupId>(kG1), DestinationNodeRef::group(key<DestinationGroupId>(kG1))});

    EXPECT_EQ(debug_text(dictionary.memberships[0]),
              "DestinationGroupMembership { group_id: DestinationGroupId(91000000-0000-4000-8000-000000000001), "
              "dest_id: DestinationId(d1000000-0000-4000-8000-000000000001) }");
    // The reference prints as its variant name around the typed id, not as the kind and id members
    // of the JSON form.
    EXPECT_EQ(debug_text(dictionary.hierarchy_overrides[0]),
              "DestinationHierarchyRow { from_group_id: DestinationGroupId(91000000-0000-4000-8000-000000000001), "
              "to_ref: Group(DestinationGroupId(91000000-0000-4000-8000-000000000001)) }");
    const std::string text = debug_text(dictionary);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this prefix.
    EXPECT_EQ(text.rfind("DestinationDictionary { destinations: {DestinationId(d1000000-0000-4000-8000-000000000001): "
                         "Destination { id: DestinationId(d1000000-0000-4000-8000-000000000001), ",
                         0),
              0u)
        << text;
    // The first brace closes the destinations map. Together with the prefix check this covers the
    // outer layout and leaves the rest of the record to the destination's own debug test.
    EXPECT_NE(text.find("}, groups: {}, memberships: [DestinationGroupMembership { "), std::string::npos) << text;
}

}  // namespace dest_dict_dictionary_test
