/*
 * Pins the project display record: its exact defaults, its JSON and notation texts, and the
 * messages for input it refuses. Reading is strict about the keys, the flag bits and finite
 * numbers, but leaves the size of the factors open. The record tests send text through the support
 * helpers and compare either the record or the error. The last test works on the two flag set
 * types directly, without any text.
 */
#include "lib_settings/project.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.hpp"

namespace project_test {

using lib_settings::project::PathPointKindFlags;
using lib_settings::project::ProjectSettings;
using lib_settings::project::SignFaceTypeFlags;
using support::from_json;
using support::from_notation;
using support::outcome;

namespace {

// Compared character by character with the writer's output, so key order and number format matter
// as well as the values. A changed default has to be changed in both texts, in with_sf_labels and
// in the bit patterns below.
constexpr std::string_view kDefaultJson =
    R"({"show_sf_labels":3,"show_pp_labels":2,"fit_to_screen":true,"base_size_factor":0.0075,)"
    R"("line_width_factor":0.35,"point_size_factor":0.8,"label_size_factor":1.0})";
constexpr std::string_view kDefaultNotation =
    "(show_sf_labels:3,show_pp_labels:2,fit_to_screen:true,base_size_factor:0.0075,"
    "line_width_factor:0.35,point_size_factor:0.8,label_size_factor:1.0)";

// The default record's JSON with `show_sf_labels` given as `value`.
std::string with_sf_labels(std::string_view value) {
    // The value is pasted in as raw JSON, so a caller that wants a string must bring its own
    // quotes, as the "DIRECTION" case does.
    return std::string(R"({"show_sf_labels":)") + std::string(value) +
           R"(,"show_pp_labels":2,"fit_to_screen":true,"base_size_factor":0.0075,)"
           R"("line_width_factor":0.35,"point_size_factor":0.8,"label_size_factor":1.0})";
}

}  // namespace

TEST(ProjectSettings, DefaultsAreBitExactAndWrittenInBothForms) {
    const ProjectSettings d;
    EXPECT_EQ(d.show_sf_labels.bits(), 3);
    EXPECT_EQ(d.show_pp_labels.bits(), 2);
    EXPECT_TRUE(d.fit_to_screen);
    // Comparing bit patterns catches a default that is off by a single rounding step, which a
    // comparison with a tolerance would let pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.base_size_factor), 0x3BF5C28Fu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.line_width_factor), 0x3EB33333u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.point_size_factor), 0x3F4CCCCDu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.label_size_factor), 0x3F800000u);

    EXPECT_EQ(support::to_json(d), kDefaultJson);
    EXPECT_EQ(support::to_notation(d), kDefaultNotation);
    EXPECT_EQ(from_json<ProjectSettings>(kDefaultJson).value(), d);
    EXPECT_EQ(from_notation<ProjectSettings>(kDefaultNotation).value(), d);
    // The struct name in front of the bracket is optional in the notation; with and without it the
    // same record results.
    EXPECT_EQ(from_notation<ProjectSettings>(std::string("ProjectSettings") + std::string(kDefaultNotation)).value(), d);
    // The JSON array form has no keys, so the elements fill the fields in declaration order.
    // Reordering the fields would change the meaning of such arrays.
    EXPECT_EQ(from_json<ProjectSettings>("[3,2,true,0.0075,0.35,0.8,1.0]").value(), d);
}

TEST(ProjectSettings, FlagSetValues) {
    struct Case {
        std::string_view stored;
        std::string expected;  // "ok" or the reader's message
        // Compared only after a successful read, so the refused cases can leave it at 0.
        std::uint8_t bits = 0;
    };
    // Two checks follow each other. The number must first fit a u8, which 256 and -1 do not; then
    // it may hold only the bits 1, 2 and 4. So 7 passes, while 8 and 255 fit a u8 but fail with
    // "invalid bits". A float is refused even when whole, and so is a flag's name.
    const std::vector<Case> cases = {
        {"0", "ok", 0},
        {"7", "ok", 7},
        {"4", "ok", 4},
        {"8", "invalid bits"},
        {"255", "invalid bits"},
        {"256", "invalid value: integer `256`, expected u8"},
        {"-1", "invalid value: integer `-1`, expected u8"},
        {"3.0", "invalid type: floating point `3.0`, expected u8"},
        {R"("DIRECTION")", R"(invalid type: string "DIRECTION", expected u8)"},
    };
    for (const Case& c : cases) {
        auto read = from_json<ProjectSettings>(with_sf_labels(c.stored));
        EXPECT_EQ(outcome(read), c.expected) << c.stored;
        if (read) {
            EXPECT_EQ(read->show_sf_labels.bits(), c.bits) << c.stored;
        }
    }
    // The same rules for the other set and in the notation.
    EXPECT_EQ(outcome(from_json<ProjectSettings>(R"([3,9,true,0.0075,0.35,0.8,1.0])")), "invalid bits");
    // 9 is 8 + 1: the known bit 1 does not rescue the value. Unknown bits cause an error and are
    // not masked away.
    EXPECT_EQ(outcome(from_json<ProjectSettings>(R"([9,2,true,0.0075,0.35,0.8,1.0])")), "invalid bits");
    EXPECT_EQ(outcome(from_notation<ProjectSettings>(
                  "(show_sf_labels:3,show_pp_labels:16,fit_to_screen:true,base_size_factor:0.0075,"
                  "line_width_factor:0.35,point_size_factor:0.8,label_size_factor:1.0)")),
              "invalid bits");
    // Also shows what the factors accept: whole numbers without a decimal point, a negative value,
    // and 1e30, which is large but still within the 32-bit float range.
    auto only_supportive = from_notation<ProjectSettings>(
        "(show_sf_labels:0,show_pp_labels:4,fit_to_screen:false,base_size_factor:0,"
        "line_width_factor:-2.5,point_size_factor:1e30,label_size_factor:1)");
    ASSERT_TRUE(only_supportive.has_value()) << only_supportive.error().text();
    EXPECT_EQ(only_supportive->show_pp_labels, PathPointKindFlags::PATH_POINT);
    EXPECT_TRUE(only_supportive->show_sf_labels.is_empty());
}

TEST(ProjectSettings, KeysAndArrayForm) {
    // Every key is required; the first missing one in declaration order is named.
    EXPECT_EQ(outcome(from_json<ProjectSettings>(
                  R"({"show_sf_labels":3,"fit_to_screen":true,"base_size_factor":0.0075,)"
                  R"("line_width_factor":0.35,"point_size_factor":0.8})")),
              "missing field `show_pp_labels`");
    // Keys are matched with their case. "Show_sf_labels" is skipped as a foreign key, so the real
    // one counts as missing.
    EXPECT_EQ(outcome(from_json<ProjectSettings>(
                  R"({"Show_sf_labels":3,"show_pp_labels":2,"fit_to_screen":true,"base_size_factor":0.0075,)"
                  R"("line_width_factor":0.35,"point_size_factor":0.8,"label_size_factor":1.0})")),
              "missing field `show_sf_labels`");
    EXPECT_EQ(outcome(from_json<ProjectSettings>(
                  R"({"show_sf_labels":3,"show_pp_labels":2,"show_pp_labels":2,"fit_to_screen":true,)"
                  R"("base_size_factor":0.0075,"line_width_factor":0.35,"point_size_factor":0.8,)"
                  R"("label_size_factor":1.0})")),
              "duplicate field `show_pp_labels`");
    // Six keys are missing as well, but the wrong type is met while the values are being read,
    // before the check for missing keys, and is therefore the error reported.
    EXPECT_EQ(outcome(from_json<ProjectSettings>(R"({"fit_to_screen":1})")),
              "invalid type: integer `1`, expected a boolean");
    // Unlike the JSON object with foreign keys, the array must have exactly seven elements. Too
    // few and too many give different messages.
    EXPECT_EQ(outcome(from_json<ProjectSettings>("[3,2,true,0.0075,0.35,0.8]")),
              "invalid length 6, expected struct ProjectSettings with 7 elements");
    EXPECT_EQ(outcome(from_json<ProjectSettings>("[3,2,true,0.0075,0.35,0.8,1.0,1.0]")),
              "invalid length 8, expected fewer elements in array");
    EXPECT_EQ(outcome(from_json<ProjectSettings>("5")), "invalid type: integer `5`, expected struct ProjectSettings");
    // The array form belongs to JSON only; the notation refuses the same text.
    EXPECT_EQ(outcome(from_notation<ProjectSettings>("[3,2,true,0.0075,0.35,0.8,1.0]")),
              "invalid type: sequence, expected struct ProjectSettings");
    // A struct name may be left out, but one that is given must match.
    EXPECT_EQ(outcome(from_notation<ProjectSettings>("StyleSettings()")),
              "expected struct ProjectSettings, found struct `StyleSettings`");

    // A foreign key is skipped and gone after the next write; factors are not limited.
    auto read = from_json<ProjectSettings>(
        R"({"label_size_factor":3,"extra":{"a":[1,2]},"point_size_factor":-1.5,"line_width_factor":0,)"
        R"("base_size_factor":100000.0,"fit_to_screen":false,"show_pp_labels":7,"show_sf_labels":0})");
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // The output follows declaration order although the input listed the keys backwards. Whole
    // factors gain a decimal point: 3 is written as 3.0 and 0 as 0.0.
    EXPECT_EQ(support::to_json(*read),
              R"({"show_sf_labels":0,"show_pp_labels":7,"fit_to_screen":false,"base_size_factor":100000.0,)"
              R"("line_width_factor":0.0,"point_size_factor":-1.5,"label_size_factor":3.0})");
}

TEST(ProjectSettings, NonFiniteFactorsAreRefused) {
    // A number beyond the 32-bit range would read as infinity, which no project file
    // could store again.
    auto json = from_json<ProjectSettings>(
        R"({"show_sf_labels":3,"show_pp_labels":2,"fit_to_screen":true,"base_size_factor":1e39,)"
        R"("line_width_factor":0.35,"point_size_factor":0.8,"label_size_factor":1.0})");
    // The largest finite 32-bit float is about 3.4e38, so 1e39 is a valid JSON number that the
    // field cannot hold.
    ASSERT_FALSE(json.has_value());
    // The column is counted from 1 and points at the last character of the number: 79 characters
    // come before 1e39, which fills columns 80 to 83.
    EXPECT_EQ(json.error().text(),
              "invalid value: floating point `1e39`, expected a finite f32 at line 1 column 83");
    EXPECT_EQ(outcome(from_json<ProjectSettings>("[3,2,true,0.0075,0.35,0.8,-1e40]")),
              "invalid value: floating point `-1e40`, expected a finite f32");
    // Both NaN and inf stand in this text; reading stops at the first, so the message names NaN.
    EXPECT_EQ(outcome(from_notation<ProjectSettings>(
                  "(show_sf_labels:3,show_pp_labels:2,fit_to_screen:true,base_size_factor:0.0075,"
                  "line_width_factor:NaN,point_size_factor:0.8,label_size_factor:inf)")),
              "invalid value: floating point `NaN`, expected a finite f32");
}

TEST(FlagSets, Operations) {
    auto flags = SignFaceTypeFlags::empty();
    EXPECT_TRUE(flags.is_empty());
    // Toggling flips the bit, so the second call with the same flag brings the set back to empty.
    flags.toggle(SignFaceTypeFlags::IDENTIFICATION);
    EXPECT_TRUE(flags.contains(SignFaceTypeFlags::IDENTIFICATION));
    EXPECT_FALSE(flags.contains(SignFaceTypeFlags::DIRECTION));
    flags.toggle(SignFaceTypeFlags::IDENTIFICATION);
    EXPECT_EQ(flags.bits(), 0);
    flags = SignFaceTypeFlags::DIRECTION | SignFaceTypeFlags::NAVIGATION | SignFaceTypeFlags::IDENTIFICATION;
    EXPECT_TRUE(flags.is_all());
    EXPECT_EQ(flags, SignFaceTypeFlags::all());
    // The known bits add up to 7, so 8 lies just outside. In 0x81 below, the valid bit 1 comes
    // with the unknown 0x80, and the whole value is refused.
    EXPECT_FALSE(SignFaceTypeFlags::from_bits(8).has_value());
    EXPECT_FALSE(PathPointKindFlags::from_bits(0x81).has_value());
    // 5 is 4 + 1, so it holds two flags and leaves out the one with bit 2.
    EXPECT_EQ(PathPointKindFlags::from_bits(5).value(),
              PathPointKindFlags::DECISION_POINT | PathPointKindFlags::PATH_POINT);

    std::vector<std::uint8_t> order;
    // iter() yields sets of one flag each, from the lowest bit to the highest, and no combined
    // values.
    for (auto flag : PathPointKindFlags::iter()) order.push_back(flag.bits());
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 2, 4}));
    order.clear();
    for (auto flag : SignFaceTypeFlags::iter()) order.push_back(flag.bits());
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 2, 4}));
}

}  // namespace project_test
