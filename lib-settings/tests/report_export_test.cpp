/*
 * Checks the ten switches that control the report export, in JSON and in the notation. The tests
 * compare the default texts, remove keys one by one and in runs to see which is reported, and send
 * an unusual mix of switches through both forms. The shared key table and the object builder
 * produce the incomplete inputs.
 */
#include "lib_settings/report_export.hpp"

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support.hpp"

namespace report_export_test {

using lib_settings::report_export::ReportExportSettings;
using support::from_json;
using support::from_notation;
using support::outcome;

namespace {

constexpr std::string_view kDefaultJson =
    R"({"export_to_svg":false,"export_to_pdf":true,"include_signs":true,"include_target_points":false,)"
    R"("include_target_labels":false,"include_target_associations":false,"include_decision_points":false,)"
    R"("include_decision_labels":false,"include_decision_associations":false,"include_paths":false})";
constexpr std::string_view kDefaultNotation =
    "(export_to_svg:false,export_to_pdf:true,include_signs:true,include_target_points:false,"
    "include_target_labels:false,include_target_associations:false,include_decision_points:false,"
    "include_decision_labels:false,include_decision_associations:false,include_paths:false)";

// The order must match the record's declaration order, because the tests expect the first missing
// key of this table to be the one reported. A key added to the record has to be added here too,
// with the size raised.
constexpr std::array<std::string_view, 10> kKeys{
    "export_to_svg",         "export_to_pdf",           "include_signs",
    "include_target_points", "include_target_labels",   "include_target_associations",
    "include_decision_points", "include_decision_labels", "include_decision_associations",
    "include_paths"};

// An object with every key but those from `skip_from` to `skip_to` (inclusive).
std::string without(std::size_t skip_from, std::size_t skip_to) {
    // A start index past the last key, such as 10, skips nothing and gives the complete object
    // with every switch true.
    std::string out = "{";
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (i >= skip_from && i <= skip_to) continue;
        // The test looks at what has been written, not at the index, so no stray comma appears
        // when the first keys are skipped.
        if (out.size() > 1) out += ",";
        out += '"';
        out += kKeys[i];
        out += "\":true";
    }
    return out + "}";
}

}  // namespace

TEST(ReportExportSettings, DefaultWrittenInBothForms) {
    const ReportExportSettings d;
    EXPECT_EQ(support::to_json(d), kDefaultJson);
    EXPECT_EQ(support::to_notation(d), kDefaultNotation);
    EXPECT_EQ(from_json<ReportExportSettings>(kDefaultJson).value(), d);
    EXPECT_EQ(from_notation<ReportExportSettings>(kDefaultNotation).value(), d);
}

TEST(ReportExportSettings, EveryKeyIsRequired) {
    // For i = 8, without(8, 8) lacks only include_decision_associations, while without(8, 9) lacks
    // include_paths as well. Both must report the key at index 8.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const std::string expected = "missing field `" + std::string(kKeys[i]) + "`";
        EXPECT_EQ(outcome(from_json<ReportExportSettings>(without(i, i))), expected);
        // Several missing: the first in table order is named.
        EXPECT_EQ(outcome(from_json<ReportExportSettings>(without(i, kKeys.size() - 1))), expected);
    }
    // Nine keys are missing too, but the repeated key is noticed during reading, before
    // completeness is checked.
    EXPECT_EQ(outcome(from_json<ReportExportSettings>(R"({"export_to_svg":true,"export_to_svg":true})")),
              "duplicate field `export_to_svg`");
    EXPECT_EQ(outcome(from_json<ReportExportSettings>(R"({"include_paths":1})")),
              "invalid type: integer `1`, expected a boolean");
    // No switch has a fallback in the array form either: nine elements are too few and eleven too
    // many.
    EXPECT_EQ(outcome(from_json<ReportExportSettings>("[true,true,true,true,true,true,true,true,true]")),
              "invalid length 9, expected struct ReportExportSettings with 10 elements");
    EXPECT_EQ(outcome(from_json<ReportExportSettings>("[true,true,true,true,true,true,true,true,true,true,true]")),
              "invalid length 11, expected fewer elements in array");
}

TEST(ReportExportSettings, FlagsKeepNoRelation) {
    // Both formats off and labels without their points: written and read back unchanged.
    ReportExportSettings odd;
    odd.export_to_pdf = false;
    odd.include_target_labels = true;
    odd.include_decision_associations = true;
    EXPECT_EQ(from_json<ReportExportSettings>(support::to_json(odd)).value(), odd);
    EXPECT_EQ(from_notation<ReportExportSettings>(support::to_notation(odd)).value(), odd);

    // The same record by position: the true values at indexes 2, 4 and 8 are include_signs,
    // include_target_labels and include_decision_associations.
    auto array = from_json<ReportExportSettings>("[false,false,true,false,true,false,false,false,true,false]");
    EXPECT_EQ(array.value(), odd);

    // Position 1 is just behind the opening brace, so the inserted text needs a comma at its end
    // to join the first real key.
    auto with_foreign = from_json<ReportExportSettings>(without(10, 10).insert(1, R"("colour":"red",)"));
    ASSERT_TRUE(with_foreign.has_value()) << with_foreign.error().text();
    EXPECT_EQ(support::to_json(*with_foreign).find("colour"), std::string::npos);
}

}  // namespace report_export_test
