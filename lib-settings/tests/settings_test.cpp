/*
 * Checks the complete settings record, which joins the project, style, user, report export and
 * destination dictionary members with two dock sizes. The tests cover the two stored forms: JSON,
 * as used in the project file, and the notation, as used in the application storage. They
 * establish which members may be missing, what happens to foreign keys, and where an error inside
 * a member is reported. The dock sizes are in neither form, so reading brings back their defaults.
 */
#include "lib_settings/settings.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_geometry/types.hpp"
#include "support.hpp"

namespace settings_test {

using lib_settings::settings::Settings;
using support::from_json;
using support::from_notation;
using support::outcome;

namespace json = lib_utils::json;

namespace {

// This text and the two after it hold the default values of the three required members. The tests
// join them into objects and arrays, so a record built from them must equal a default one.
constexpr std::string_view kProject =
    R"({"show_sf_labels":3,"show_pp_labels":2,"fit_to_screen":true,"base_size_factor":0.0075,)"
    R"("line_width_factor":0.35,"point_size_factor":0.8,"label_size_factor":1.0})";
constexpr std::string_view kStyle =
    R"({"color_pp":[120,220,140,255],"color_dp":[200,90,90,255],"color_tp":[26,61,207,255],)"
    R"("color_nav":[179,0,190,255],"destination_group_color":[26,61,207,255],"destination_group_alpha":80,)"
    R"("destination_group_saturation_top":0.35,"destination_group_saturation_low":1.0,)"
    R"("destination_group_radius_top":1.4,"destination_group_radius_low":0.65})";
constexpr std::string_view kUser =
    R"({"csv_delimiter":44,"csv_include_utf8_bom":true,"boq_suffix":"-BoQ",)"
    R"("message_schedule_suffix":"-msg-schedule","signface_messages_suffix":"-messages",)"
    R"("destination_dictionary_suffix":"-dd","location_plan_suffix":"-location-plan",)"
    R"("screen_padding_multiplier":1.1,"zoom_sensitivity":0.05,"debouncer_delay":1800,)"
    R"("auto_update_sign_msgs":true})";

// The default record's line, as the project file holds it.
constexpr std::string_view kDefaultJson =
    R"({"project":{"show_sf_labels":3,"show_pp_labels":2,"fit_to_screen":true,"base_size_factor":0.0075,"line_width_factor":0.35,"point_size_factor":0.8,"label_size_factor":1.0},"style":{"color_pp":[120,220,140,255],"color_dp":[200,90,90,255],"color_tp":[26,61,207,255],"color_nav":[179,0,190,255],"destination_group_color":[26,61,207,255],"destination_group_alpha":80,"destination_group_saturation_top":0.35,"destination_group_saturation_low":1.0,"destination_group_radius_top":1.4,"destination_group_radius_low":0.65},"user":{"csv_delimiter":44,"csv_include_utf8_bom":true,"boq_suffix":"-BoQ","message_schedule_suffix":"-msg-schedule","signface_messages_suffix":"-messages","destination_dictionary_suffix":"-dd","location_plan_suffix":"-location-plan","screen_padding_multiplier":1.1,"zoom_sensitivity":0.05,"debouncer_delay":1800,"auto_update_sign_msgs":true},"report_export":{"export_to_svg":false,"export_to_pdf":true,"include_signs":true,"include_target_points":false,"include_target_labels":false,"include_target_associations":false,"include_decision_points":false,"include_decision_labels":false,"include_decision_associations":false,"include_paths":false},"destination_dictionary_ui":{"collapsed_group_ids":[]}})";

// The default record's text, as the application storage holds it.
constexpr std::string_view kDefaultNotation =
    R"((project:(show_sf_labels:3,show_pp_labels:2,fit_to_screen:true,base_size_factor:0.0075,line_width_factor:0.35,point_size_factor:0.8,label_size_factor:1.0),style:(color_pp:((120,220,140,255)),color_dp:((200,90,90,255)),color_tp:((26,61,207,255)),color_nav:((179,0,190,255)),destination_group_color:((26,61,207,255)),destination_group_alpha:80,destination_group_saturation_top:0.35,destination_group_saturation_low:1.0,destination_group_radius_top:1.4,destination_group_radius_low:0.65),user:(csv_delimiter:44,csv_include_utf8_bom:true,boq_suffix:"-BoQ",message_schedule_suffix:"-msg-schedule",signface_messages_suffix:"-messages",destination_dictionary_suffix:"-dd",location_plan_suffix:"-location-plan",screen_padding_multiplier:1.1,zoom_sensitivity:0.05,debouncer_delay:1800,auto_update_sign_msgs:true),report_export:(export_to_svg:false,export_to_pdf:true,include_signs:true,include_target_points:false,include_target_labels:false,include_target_associations:false,include_decision_points:false,include_decision_labels:false,include_decision_associations:false,include_paths:false),destination_dictionary_ui:(collapsed_group_ids:[])))";

// The extra text lands behind the last member and before the closing brace, so it must begin with
// a comma. Left empty, it gives an object with just the three required members.
std::string three_members(std::string_view extra = "") {
    return R"({"project":)" + std::string(kProject) + R"(,"style":)" + std::string(kStyle) + R"(,"user":)" +
           std::string(kUser) + std::string(extra) + "}";
}

// A record that differs from the default in every member.
Settings changed() {
    // The values are picked to expose losses in writing or reading, not to be sensible settings.
    // The dock sizes stay at their defaults, because they would not survive the trip.
    Settings s;
    s.project.show_sf_labels = lib_settings::project::SignFaceTypeFlags::all();
    s.project.base_size_factor = 0.1f;
    // Four different channel values reveal swapped channels, which a grey would hide.
    s.style.color_nav = lib_geometry::Color32(1, 2, 3, 4);
    s.style.destination_group_radius_top = 3.0e-7f;
    // Holds a non-ASCII letter, quotes and a line break, so both writers must escape the text and
    // both readers must undo it.
    s.user.boq_suffix = "-Stückliste \"BoQ\"\n";
    // The delimiter is stored as a character code: the tab becomes 9, just as the default comma is
    // 44.
    s.user.csv_delimiter = '\t';
    // The largest unsigned 64-bit value, 2^64 - 1. A reader that went through a double would round
    // it to 2^64 and lose it.
    s.user.debouncer_delay = 18446744073709551615u;
    s.report_export.include_paths = true;
    // Out of alphabetical order on purpose, so that sorting would show up as a difference.
    s.destination_dictionary_ui.collapsed_group_ids = {"b", "a"};
    return s;
}

}  // namespace

TEST(Settings, DefaultRecordInBothForms) {
    const Settings d;
    // Neither text below contains the dock sizes, so a wrong default would go unnoticed there. The
    // patterns stand for 24.0 and 2.0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.dock_tab_bar_height), 0x41C00000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(d.dock_gap_width), 0x40000000u);
    EXPECT_EQ(support::to_json(d), kDefaultJson);
    EXPECT_EQ(support::to_notation(d), kDefaultNotation);
    EXPECT_EQ(from_json<Settings>(kDefaultJson).value(), d);
    EXPECT_EQ(from_notation<Settings>(kDefaultNotation).value(), d);
}

TEST(Settings, RoundTripsInBothFormsExceptTheDockValues) {
    Settings s = changed();
    // Whole records can be compared here because the dock sizes still have their defaults; the
    // values set further down are checked one by one.
    EXPECT_EQ(from_json<Settings>(support::to_json(s)).value(), s);
    EXPECT_EQ(from_notation<Settings>(support::to_notation(s)).value(), s);

    s.dock_tab_bar_height = 30.0f;
    s.dock_gap_width = 0.0f;
    // The 30 and 0 are not written, so the read record falls back to 24 and 2. The zero also shows
    // that an unusual value is not carried over by some special case.
    const Settings back = from_json<Settings>(support::to_json(s)).value();
    EXPECT_EQ(back.dock_tab_bar_height, 24.0f);
    EXPECT_EQ(back.dock_gap_width, 2.0f);
    EXPECT_EQ(from_notation<Settings>(support::to_notation(s)).value().dock_tab_bar_height, 24.0f);
}

TEST(Settings, MembersAndKeys) {
    // The report export and the dictionary member may both be missing, and each then takes its
    // default.
    auto three = from_json<Settings>(three_members());
    ASSERT_TRUE(three.has_value()) << three.error().text();
    EXPECT_EQ(*three, Settings{});  // PDF-only export of the signs, no collapsed groups

    struct Case {
        std::string stored;
        std::string expected;
    };
    // A missing report_export is defaulted, but one that is present must be complete, so
    // {"export_to_svg":true} fails on its next key. When project and user are both missing,
    // project is named, being declared first. The short array message speaks of 5 elements
    // although three are enough. In the array of six, the first {} fills the dictionary member and
    // the second is one too many.
    const std::vector<Case> cases = {
        {R"({"project":)" + std::string(kProject) + R"(,"style":)" + std::string(kStyle) + "}",
         "missing field `user`"},
        {R"({"style":)" + std::string(kStyle) + "}", "missing field `project`"},
        {R"({"Project":)" + std::string(kProject) + R"(,"style":)" + std::string(kStyle) + R"(,"user":)" +
             std::string(kUser) + "}",
         "missing field `project`"},
        {three_members(R"(,"style":)" + std::string(kStyle)), "duplicate field `style`"},
        {three_members(R"(,"report_export":{"export_to_svg":true})"), "missing field `export_to_pdf`"},
        {three_members(R"(,"destination_dictionary_ui":{"collapsed_group_ids":[1]})"),
         "invalid type: integer `1`, expected a string"},
        {"[" + std::string(kProject) + "," + std::string(kStyle) + "]",
         "invalid length 2, expected struct Settings with 5 elements"},
        {"[" + std::string(kProject) + "," + std::string(kStyle) + "," + std::string(kUser) +
             R"(,[false,true,true,false,false,false,false,false,false,false],{},{}])",
         "invalid length 6, expected fewer elements in array"},
        {"3", "invalid type: integer `3`, expected struct Settings"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(from_json<Settings>(c.stored)), c.expected) << c.stored;

    // Foreign keys with any value are skipped and gone after the next write.
    auto foreign = from_json<Settings>(three_members(R"(,"window":{"w":[1,2]},"recent":[["x"]],"n":null)"));
    ASSERT_TRUE(foreign.has_value()) << foreign.error().text();
    EXPECT_EQ(support::to_json(*foreign), kDefaultJson);

    // The array form: three or four members, the rest defaulted.
    auto array = from_json<Settings>("[" + std::string(kProject) + "," + std::string(kStyle) + "," +
                                     std::string(kUser) + "]");
    EXPECT_EQ(array.value(), Settings{});
    // The fourth element is itself in array form, ten switches in order, so array and object forms
    // can be mixed within one record. The fifth member is absent and stays empty.
    auto four = from_json<Settings>("[" + std::string(kProject) + "," + std::string(kStyle) + "," +
                                    std::string(kUser) + R"(,[true,true,true,true,true,true,true,true,true,true]])");
    ASSERT_TRUE(four.has_value()) << four.error().text();
    EXPECT_TRUE(four->report_export.export_to_svg);
    EXPECT_TRUE(four->destination_dictionary_ui.collapsed_group_ids.empty());
}

TEST(Settings, ReadFromAnAlreadyParsedPayload) {
    // The project file reader hands the payload's "settings" value over as parsed.
    const std::string payload = R"({"version":"4","settings":)" + three_members() + R"(,"model":{}})";
    auto document = json::parse(payload);
    ASSERT_TRUE(document.has_value());
    // Points into the parsed document, so the document must outlive the read below. The loop binds
    // each member by reference for the same reason: a copy would be gone after its pass.
    const json::Value* settings_value = nullptr;
    for (const json::Member& m : document->members()) {
        if (m.key == "settings") settings_value = &m.value;
    }
    ASSERT_NE(settings_value, nullptr);
    EXPECT_EQ(json::read<Settings>(*settings_value).value(), Settings{});

    // An error inside a member fails the whole record, with its place in the file.
    const std::string bad = R"({"settings":)" + three_members(R"(,"report_export":[true])") + "}";
    auto bad_document = json::parse(bad);
    ASSERT_TRUE(bad_document.has_value());
    // The record is the only member of this document, hence index 0.
    auto failed = json::read<Settings>(bad_document->members()[0].value);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "invalid length 1, expected struct ReportExportSettings with 10 elements");
    // Parsed values keep their place in the text, so an error found after parsing can still say
    // where it lies. The message itself is compared without that place.
    EXPECT_TRUE(failed.error().position.known());
}

TEST(Settings, NotationReading) {
    // Names, white space, comments and trailing commas are accepted.
    const std::string liberal = R"(
        Settings(
            // the display
            user: UserSettings(csv_delimiter: 44, boq_suffix: "-BoQ", message_schedule_suffix: "-msg-schedule",
                signface_messages_suffix: "-messages", location_plan_suffix: "-location-plan",
                screen_padding_multiplier: 1.1, zoom_sensitivity: 0.05, debouncer_delay: 1_800,
                auto_update_sign_msgs: true,),
            style: (color_pp: ((120, 220, 140, 255)), color_dp: ((200, 90, 90, 255)),
                color_tp: ((26, 61, 207, 255)), color_nav: Color32((179, 0, 190, 255))),
            project: ProjectSettings(show_sf_labels: 0x3, show_pp_labels: 2, fit_to_screen: true,
                base_size_factor: 0.0075, line_width_factor: 0.35, point_size_factor: 0.8,
                label_size_factor: 1),
            unknown: [1, 2, (a: 3)],
        )
    )";
    // The members come in a different order than declared, 1_800 reads as 1800 and 0x3 as 3. The
    // keys left out, such as csv_include_utf8_bom, destination_dictionary_suffix and the
    // destination_group values, take their defaults, which is why the result still equals a
    // default record. A colour has two pairs of brackets: the outer one belongs to Color32, whose
    // name may be omitted, and the inner one holds the four channels.
    auto read = from_notation<Settings>(liberal);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(*read, Settings{});

    std::string text(kDefaultNotation);
    // Only the beginning of the message is compared, which leaves the rest of its wording open.
    // White space after the record, as in the next check, is no error.
    EXPECT_EQ(outcome(from_notation<Settings>(text + " x")).substr(0, 19), "trailing characters");
    EXPECT_EQ(outcome(from_notation<Settings>(text + " \n\t")), "ok");
    // Several required keys are missing here, both inside the empty members and at the top, so the
    // check does not fix which one is named.
    EXPECT_EQ(outcome(from_notation<Settings>(R"((project:(),style:()))")).substr(0, 14), "missing field ");
    EXPECT_EQ(outcome(from_notation<Settings>("Other" + text)), "expected struct Settings, found struct `Other`");
    // The application storage does not take the array form.
    EXPECT_EQ(outcome(from_notation<Settings>("[" + text + "]")), "invalid type: sequence, expected struct Settings");
    // This is 2^128, one more than an unsigned 128-bit integer can hold. Even so the reader must
    // answer with an ordinary type error.
    EXPECT_EQ(outcome(from_notation<Settings>("340282366920938463463374607431768211456")).substr(0, 13),
              "invalid type:");
}

}  // namespace settings_test
