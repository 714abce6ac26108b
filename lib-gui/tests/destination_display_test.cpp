// Labels of target points: the bound destination's name and the point's number, for the
// interface and for exported plans.

#include <gtest/gtest.h>

#include "lib_gui/views/destination_display.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_model/commands/description.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

namespace destination_display_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_gui::views;

// Members initialise in declaration order, and that order matters: the report context is taken out
// of the catalogues declared just above it. The target points are added by the tests through
// at_index, so the path graph holds whatever points a test has asked for so far.
struct Points : Dictionary {
    DestinationId reception = destination("d1", "Reception");
    DestinationId blank = destination("d2", "   ");
    lib_i18n::UiContext ui = lib_model::commands::english_context();
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    lib_i18n::ReportContext report = *catalogues.report_with_locale("en-GB", "en-GB");

    // A target point with the given index (padding points fill the indices below it).
    PathPointId at_index(std::uint32_t idx, std::optional<DestinationId> bound) {
        // Points are added until one lands in a slot at or above the wanted index, and that last
        // one is bound and returned. A test must therefore ask for rising indexes: once slot 12 is
        // taken, asking for 7 would return a later point, and its label would carry the later
        // number.
        PathPointId id;
        for (;;) {
            const auto index = point({static_cast<float>(model.paths.node_bound()), 5.0f},
                                     lib_model::path::PathPointKind::TargetPoint);
            id = id_of(index);
            if (index.slot() >= idx) break;
        }
        (*model.pathpoint_mut(*model.pathpoint_index_by_id(id)))->destination_id = bound;
        return id;
    }
    // The wording comes from the same catalogue entry, so the tests check which name and number go
    // into the label and stay valid when the text around them is changed.
    std::string expected(std::string label, std::string point) const {
        return ui.text("report-target-label", {{"label", std::move(label)}, {"point", std::move(point)}});
    }
};

TEST(TargetPointLabels, NameTheBoundDestinationAndThePoint) {
    Points f;
    struct Case {
        std::string name;
        PathPointId point;
        std::string label;
        std::string number;
    };
    // A braced list is evaluated from left to right, so the indexes rise from 7 to 123 as at_index
    // needs. Numbers are padded to two digits, 7 giving P07, while 123 keeps all three.
    const std::vector<Case> cases{
        {"bound", f.at_index(7, f.reception), "Reception", "P07"},
        {"unbound", f.at_index(12, std::nullopt), "UNBOUND", "P12"},
        {"bound to a blank name", f.at_index(13, f.blank), "UNBOUND", "P13"},
        {"bound to a destination since deleted", f.at_index(14, DestinationId(ordered_uuid(1, 50))), "UNBOUND", "P14"},
        {"three digits", f.at_index(123, f.reception), "Reception", "P123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(target_point_ui_label(f.model, c.point, f.ui), f.expected(c.label, c.number)) << c.name;
        const auto report = target_point_report_label(f.model, c.point, f.report);
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(*report, f.expected(c.label, c.number)) << c.name;
    }
}

TEST(TargetPointLabels, UnknownPointsAndMissingTexts) {
    Points f;
    // No point is ever added under this id, so there is neither a destination nor an index to
    // show.
    const PathPointId unknown(ordered_uuid(3, 77));
    // The interface never fails; an exported plan does.
    EXPECT_EQ(target_point_ui_label(f.model, unknown, f.ui), f.expected("UNBOUND", "P??"));
    EXPECT_FALSE(target_point_report_label(f.model, unknown, f.report));

    // A report catalogue without "report-unbound": an unbound point fails, a bound one
    // does not need it.
    const lib_i18n::CatalogueSource source{"en-GB", "report-target-label = { $label } ({ $point })\n"};
    const auto small = lib_i18n::Catalogues::from_reviewed_sources(std::span(&source, 1));
    ASSERT_TRUE(small);
    const auto report = *small->report_with_locale("en-GB", "en-GB");
    // Index 3 is asked for before index 4 because at_index can only move upwards.
    EXPECT_FALSE(target_point_report_label(f.model, f.at_index(3, std::nullopt), report));
    EXPECT_TRUE(target_point_report_label(f.model, f.at_index(4, f.reception), report));
}

}  // namespace

}  // namespace destination_display_test
