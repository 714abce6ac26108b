/*
 * Pins how the collapsed-group record is read from and written to JSON and the notation text. The
 * first test carries a default record and then an awkward list through both forms and back. The
 * second feeds refused and accepted inputs to the reader and compares the exact message, so a
 * reworded error fails here too.
 */
#include "lib_settings/destination_dictionary.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.hpp"

namespace destination_dictionary_test {

using lib_settings::destination_dictionary::DestinationDictionaryUiSettings;
using support::from_json;
using support::from_notation;
using support::outcome;

// The ids are plain text to the reader: nothing checks their UUID shape, drops duplicates or sorts
// them.
TEST(DestinationDictionaryUiSettings, ListKeptVerbatim) {
    EXPECT_EQ(support::to_json(DestinationDictionaryUiSettings{}), R"({"collapsed_group_ids":[]})");
    EXPECT_EQ(support::to_notation(DestinationDictionaryUiSettings{}), "(collapsed_group_ids:[])");
    // The one key may be missing; an empty object and an empty () both give the default record.
    EXPECT_EQ(from_json<DestinationDictionaryUiSettings>("{}").value(), DestinationDictionaryUiSettings{});
    EXPECT_EQ(from_notation<DestinationDictionaryUiSettings>("()").value(), DestinationDictionaryUiSettings{});

    // A duplicate, an id of a deleted group and a text that is no UUID, in their order.
    const std::string json =
        R"({"collapsed_group_ids":["f0e1d2c3-b4a5-4678-9abc-def012345678","not a uuid",)"
        R"("f0e1d2c3-b4a5-4678-9abc-def012345678","00000000-0000-4000-8000-000000000001"]})";
    auto read = from_json<DestinationDictionaryUiSettings>(json);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->collapsed_group_ids,
              (std::vector<std::string>{"f0e1d2c3-b4a5-4678-9abc-def012345678", "not a uuid",
                                        "f0e1d2c3-b4a5-4678-9abc-def012345678",
                                        "00000000-0000-4000-8000-000000000001"}));
    // The input is already in the writer's compact layout, so it doubles as the expected output.
    EXPECT_EQ(support::to_json(*read), json);
    EXPECT_EQ(support::to_notation(*read),
              R"((collapsed_group_ids:["f0e1d2c3-b4a5-4678-9abc-def012345678","not a uuid",)"
              R"("f0e1d2c3-b4a5-4678-9abc-def012345678","00000000-0000-4000-8000-000000000001"]))");
    EXPECT_EQ(from_notation<DestinationDictionaryUiSettings>(support::to_notation(*read)).value(), *read);
}

TEST(DestinationDictionaryUiSettings, RejectedValuesAndArrayForm) {
    struct Case {
        std::string stored;
        std::string expected;
    };
    // In the array form the outer array is the record and its elements are the fields in order. So
    // [["a"],["b"]] has two elements for one field and fails with length 2, while [] leaves the
    // list at its default. The capitalised key counts as a foreign one, so its 5 is skipped
    // without a type check.
    const std::vector<Case> cases = {
        {R"({"collapsed_group_ids":"a"})", R"(invalid type: string "a", expected a sequence)"},
        {R"({"collapsed_group_ids":5})", "invalid type: integer `5`, expected a sequence"},
        {R"({"collapsed_group_ids":null})", "invalid type: null, expected a sequence"},
        {R"({"collapsed_group_ids":["a",1]})", "invalid type: integer `1`, expected a string"},
        {R"({"collapsed_group_ids":[],"collapsed_group_ids":[]})", "duplicate field `collapsed_group_ids`"},
        {R"([["a"],["b"]])", "invalid length 2, expected fewer elements in array"},
        {R"("a")", R"(invalid type: string "a", expected struct DestinationDictionaryUiSettings)"},
        {"[]", "ok"},
        {R"([["a","b"]])", "ok"},
        {R"({"Collapsed_group_ids":5})", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(from_json<DestinationDictionaryUiSettings>(c.stored)), c.expected) << c.stored;
    }
    EXPECT_EQ(from_json<DestinationDictionaryUiSettings>(R"([["a","b"]])").value().collapsed_group_ids,
              (std::vector<std::string>{"a", "b"}));
    // Round brackets make a tuple in the notation, and a tuple is not taken for a list even when
    // its content would fit.
    EXPECT_EQ(outcome(from_notation<DestinationDictionaryUiSettings>(R"((collapsed_group_ids:("a")))")),
              "invalid type: tuple, expected a sequence");
}

}  // namespace destination_dictionary_test
