/*
 * Checks the stored forms of the user settings: default text and float bits, the two keys that may
 * be absent, and the messages for input that is refused. Most cases start from a record whose
 * values all differ from the defaults, so a field that silently fell back to its default would be
 * noticed. Number limits get the closest attention, with values at and just past the u64 maximum,
 * a float too large for f32 and an infinity.
 */
#include "lib_settings/user.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.hpp"

namespace user_test {

using lib_settings::user::UserSettings;
using support::from_json;
using support::from_notation;
using support::outcome;

namespace {

// The delimiter is stored as a byte number, not as a character: 44 is the comma.
constexpr std::string_view kDefaultJson =
    R"({"csv_delimiter":44,"csv_include_utf8_bom":true,"boq_suffix":"-BoQ",)"
    R"("message_schedule_suffix":"-msg-schedule","signface_messages_suffix":"-messages",)"
    R"("destination_dictionary_suffix":"-dd","location_plan_suffix":"-location-plan",)"
    R"("screen_padding_multiplier":1.1,"zoom_sensitivity":0.05,"debouncer_delay":1800,)"
    R"("auto_update_sign_msgs":true})";
// Strings stay quoted here while keys are bare. The rejection test edits a copy of this text, so
// it relies on `0.05` appearing just once.
constexpr std::string_view kDefaultNotation =
    R"((csv_delimiter:44,csv_include_utf8_bom:true,boq_suffix:"-BoQ",)"
    R"(message_schedule_suffix:"-msg-schedule",signface_messages_suffix:"-messages",)"
    R"(destination_dictionary_suffix:"-dd",location_plan_suffix:"-location-plan",)"
    R"(screen_padding_multiplier:1.1,zoom_sensitivity:0.05,debouncer_delay:1800,)"
    R"(auto_update_sign_msgs:true))";

// A stored record with every key but the two defaultable ones, `extra` appended.
std::string required_only(std::string_view extra = "") {
    // The object stays open until `extra` is added, so `extra` starts with its own comma, and a
    // key repeated there becomes a duplicate. The empty suffix, the 0 and the `false` are real
    // stored values that must not be mistaken for absent ones.
    return R"({"csv_delimiter":59,"boq_suffix":"","message_schedule_suffix":"m","signface_messages_suffix":"s",)"
           R"("location_plan_suffix":"p","screen_padding_multiplier":1,"zoom_sensitivity":0.5,)"
           R"("debouncer_delay":0,"auto_update_sign_msgs":false)" +
           std::string(extra) + "}";
}

}  // namespace

TEST(UserSettings, DefaultsAreBitExactAndWrittenInBothForms) {
    const UserSettings d;
    // 1.1 and 0.05 have no exact float, so the bits pin the nearest ones.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.screen_padding_multiplier), 0x3F8CCCCDu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.zoom_sensitivity), 0x3D4CCCCDu);
    EXPECT_EQ(lib_settings::user::destination_dictionary_suffix_default(), "-dd");

    EXPECT_EQ(support::to_json(d), kDefaultJson);
    EXPECT_EQ(support::to_notation(d), kDefaultNotation);
    EXPECT_EQ(from_json<UserSettings>(kDefaultJson).value(), d);
    EXPECT_EQ(from_notation<UserSettings>(kDefaultNotation).value(), d);
}

TEST(UserSettings, TwoKeysMayBeMissing) {
    auto read = from_json<UserSettings>(required_only());
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // The stored 59 is the code of the semicolon.
    EXPECT_EQ(read->csv_delimiter, ';');
    EXPECT_TRUE(read->csv_include_utf8_bom);
    EXPECT_EQ(read->destination_dictionary_suffix, "-dd");
    // An empty suffix that is present is kept; it does not turn into the default `-BoQ`.
    EXPECT_EQ(read->boq_suffix, "");
    EXPECT_EQ(read->screen_padding_multiplier, 1.0f);
    EXPECT_EQ(read->debouncer_delay, 0u);
    EXPECT_FALSE(read->auto_update_sign_msgs);

    // Both optional keys are given values unlike their defaults, to show that a stored `false` or
    // empty string wins over the default.
    auto given = from_json<UserSettings>(
        required_only(R"(,"csv_include_utf8_bom":false,"destination_dictionary_suffix":"","Extra":[1])"));
    ASSERT_TRUE(given.has_value()) << given.error().text();
    EXPECT_FALSE(given->csv_include_utf8_bom);
    EXPECT_EQ(given->destination_dictionary_suffix, "");
    // Written back with all eleven keys in order; the foreign key is gone.
    EXPECT_EQ(support::to_json(*given),
              R"({"csv_delimiter":59,"csv_include_utf8_bom":false,"boq_suffix":"","message_schedule_suffix":"m",)"
              R"("signface_messages_suffix":"s","destination_dictionary_suffix":"","location_plan_suffix":"p",)"
              R"("screen_padding_multiplier":1.0,"zoom_sensitivity":0.5,"debouncer_delay":0,)"
              R"("auto_update_sign_msgs":false})");
    // The round trip covers empty strings in the notation as well.
    EXPECT_EQ(from_notation<UserSettings>(support::to_notation(*given)).value(), *given);
}

TEST(UserSettings, RejectedValues) {
    struct Case {
        std::string stored;
        std::string expected;
    };
    // The first record lacks both `boq_suffix` and `zoom_sensitivity`, and the earlier field is
    // the one named. 18446744073709551616 is one more than a u64 holds, so it is read as floating
    // point and refused by type, not by range. 1e39 is a valid double but lies above the f32
    // maximum of about 3.4e38. Ten array elements are too few, because the one left off,
    // `auto_update_sign_msgs`, has no default.
    const std::vector<Case> cases = {
        {R"({"csv_delimiter":44,"message_schedule_suffix":"m","signface_messages_suffix":"s",)"
         R"("location_plan_suffix":"p","screen_padding_multiplier":1,"debouncer_delay":0,)"
         R"("auto_update_sign_msgs":false})",
         "missing field `boq_suffix`"},
        {R"({"CSV_DELIMITER":44})", "missing field `csv_delimiter`"},
        {required_only(R"(,"csv_delimiter":44)"), "duplicate field `csv_delimiter`"},
        {R"({"csv_delimiter":";"})", R"(invalid type: string ";", expected u8)"},
        {R"({"csv_delimiter":300})", "invalid value: integer `300`, expected u8"},
        {R"({"debouncer_delay":-5})", "invalid value: integer `-5`, expected u64"},
        {R"({"debouncer_delay":1800.5})", "invalid type: floating point `1800.5`, expected u64"},
        {R"({"debouncer_delay":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {R"({"boq_suffix":5})", "invalid type: integer `5`, expected a string"},
        {R"([44,true,"a","b","c","d","e",1.1,1e39,1800,true])",
         "invalid value: floating point `1e39`, expected a finite f32"},
        {R"([44,true,"a","b","c","d","e",1.1,0.05,1800])",
         "invalid length 10, expected struct UserSettings with 11 elements"},
        {R"([44,true,"a","b","c","d","e",1.1,0.05,1800,true,true])",
         "invalid length 12, expected fewer elements in array"},
        {"null", "invalid type: null, expected struct UserSettings"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(from_json<UserSettings>(c.stored)), c.expected) << c.stored;

    // The array gives all eleven fields by position, so the fourth string, "d", is the dictionary
    // suffix. The delay is the largest u64, which must arrive exactly; passing through a double
    // would round it.
    auto array = from_json<UserSettings>(R"([9,false,"a","b","c","d","e",2,0.25,18446744073709551615,false])");
    ASSERT_TRUE(array.has_value()) << array.error().text();
    EXPECT_EQ(array->csv_delimiter, 9);
    EXPECT_EQ(array->debouncer_delay, 18446744073709551615u);
    EXPECT_EQ(array->destination_dictionary_suffix, "d");

    // The notation spells infinity and not-a-number; neither is taken.
    std::string notation(kDefaultNotation);
    // Swaps the four characters of the zoom sensitivity and leaves the rest valid, so the infinity
    // is the only thing that can be refused.
    notation.replace(notation.find("0.05"), 4, "-inf");
    EXPECT_EQ(outcome(from_notation<UserSettings>(notation)),
              "invalid value: floating point `-inf`, expected a finite f32");
    EXPECT_EQ(outcome(from_notation<UserSettings>("(csv_delimiter:300)")), "invalid value: integer `300`, expected u8");
    // Only the first 13 characters, `invalid type:`, are compared, so the notation reader may
    // describe the oversized number in its own words.
    EXPECT_EQ(outcome(from_notation<UserSettings>("(debouncer_delay:18446744073709551616)")).substr(0, 13),
              "invalid type:");
}

}  // namespace user_test
