// The level viewport's selection as an SVG document: screen units, cropped to the
// selected items with their labels and badges.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "level_viewport_harness.hpp"
#include "lib_gui/plan/exporter/selection_export.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace selection_svg_test {

namespace {

namespace ex = lib_gui::plan::exporter;
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::path::PathPointKind;

// A plain substring search, so callers put quotes or brackets into part when a longer name must
// not match.
bool selection_document_has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Reads the number of the first attribute of that name, which is the root element's as long as the
// root carries it. The space in front of the key keeps "width" from matching inside
// "stroke-width", and stof stops at the closing quote. An absent attribute gives -1, which no real
// size can equal.
float selection_document_attribute(const std::string& svg, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const auto at = svg.find(key);
    if (at == std::string::npos) return -1.0f;
    return std::stof(svg.substr(at + key.size()));
}

// A level "L0" over (0, 0)–(10, 5) with one decision point at (2, 1) and one
// supportive point at (6, 3) joined by a segment, a single-sided sign at the
// decision point; the harness shows 10 screen points per metre.
struct SelectionSvgFixture {
    // The tests move small.model into the harness. The keys and indices below are separate members
    // and stay usable afterwards, but anything read from the model itself must be fetched before
    // the move.
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex decision;
    lib_model::graph::NodeIndex supportive;
    lib_model::graph::EdgeIndex segment;
    lib_model::SignKey sign;

    SelectionSvgFixture() {
        small.model.levels.find_mut(small.ground)->ms_rect = Rect{{0.0f, 0.0f}, {10.0f, 5.0f}};
        decision = small.point(Pos2{2.0f, 1.0f}, PathPointKind::DecisionPoint);
        supportive = small.point(Pos2{6.0f, 3.0f}, PathPointKind::PathPoint);
        // With a default label_rayon the label box is centred on its point, which the expected
        // document sizes rely on.
        for (auto index : {decision, supportive}) (*small.model.pathpoint_mut(index))->label_rayon = Vec2{};
        segment = small.join(decision, supportive);
        sign = small.sign(decision, small.single);
    }
};

}  // namespace

TEST(SelectionSvg, NothingSelectedOrNothingLeft) {
    SelectionSvgFixture f;
    viewport_testing::Harness h(std::move(f.small.model), f.small.ground);
    auto empty = ex::selection_to_svg(h.vp(), h.ctx());
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message, "selection is empty");

    // The point is selected first and then taken out of the model, so the selection names
    // something that cannot be drawn. The export answers as it does for no selection instead of
    // giving an empty document.
    h.vp().set_pp_selected(f.supportive, true);
    (void)h.model().write()->remove_pathpoint(f.supportive);
    auto gone = ex::selection_to_svg(h.vp(), h.ctx());
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().message, "selection is empty");
}

TEST(SelectionSvg, ASelectedSupportivePointIsLabelledAndFramed) {
    SelectionSvgFixture f;
    (*f.small.model.pathpoint_mut(f.supportive))->idx = 3;
    viewport_testing::Harness h(std::move(f.small.model), f.small.ground);
    h.vp().set_pp_selected(f.supportive, true);
    auto svg = ex::selection_to_svg(h.vp(), h.ctx());
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    // The 50 screen points are the level's 5 m height at 10 points per metre.
    const float b = h.vp().current_base_shape_size();  // 0.0075 × 50 screen points
    EXPECT_FLOAT_EQ(b, 0.375f);
    EXPECT_TRUE(svg->starts_with("<svg height=\"")) << *svg;
    EXPECT_FALSE(selection_document_has(*svg, "xml:lang"));
    // The point and its centred label box (2.4 g × 1.4 g), padded by 3 B on every side.
    EXPECT_NEAR(selection_document_attribute(*svg, "width"), 2.4f * b + 6.0f * b, 1e-5f);
    // With B = 0.375 the width is (2.4 + 6) × 0.375 = 3.15 and the height (1.4 + 6) × 0.375 =
    // 2.775.
    EXPECT_NEAR(selection_document_attribute(*svg, "height"), 1.4f * b + 6.0f * b, 1e-5f);
    EXPECT_TRUE(selection_document_has(*svg, ">P03</text>"));
    // The symbols are in the document whether or not the selection uses them. The leading quote on
    // "path_segment" matches its id but not a reference, which has a # after the quote.
    for (std::string_view symbol : {"pathpoint_supportive\"", "pathpoint_target\"", "pathpoint_decision\"",
                                    "\"path_segment\""}) {
        EXPECT_TRUE(selection_document_has(*svg, symbol)) << symbol;
    }
    // The segment joined to the point is not pulled in: selecting a point does not select its
    // neighbours.
    EXPECT_FALSE(selection_document_has(*svg, "<use href=\"#path_segment\""));
}

TEST(SelectionSvg, SegmentsAndSignsBringTheirPoints) {
    SelectionSvgFixture f;
    // Read here because the model is moved away in the next statement.
    const std::string code = *f.small.model.sign_display_code(f.sign);
    viewport_testing::Harness h(std::move(f.small.model), f.small.ground);
    // Switches the labels off for all kinds of points, so a text element in the segment's document
    // could only come from the export labelling the ends by itself.
    h.settings().write()->project.show_pp_labels = lib_settings::project::PathPointKindFlags::empty();
    h.vp().set_ps_selected(f.segment, true);
    auto segment = ex::selection_to_svg(h.vp(), h.ctx());
    ASSERT_TRUE(segment.has_value()) << segment.error().what();
    EXPECT_TRUE(selection_document_has(*segment, "<use href=\"#path_segment\" transform=\"translate("));
    EXPECT_TRUE(selection_document_has(*segment, "<use href=\"#pathpoint_decision\""));
    EXPECT_TRUE(selection_document_has(*segment, "<use href=\"#pathpoint_supportive\""));
    EXPECT_FALSE(selection_document_has(*segment, "</text>"));  // ends are drawn, not labelled

    // Without this the segment would stay selected and its two ends would be exported along with
    // the sign, hiding whether the sign brings its own decision point.
    h.vp().clear_all_selection(false);
    h.vp().select_sign(f.sign);
    auto sign = ex::selection_to_svg(h.vp(), h.ctx());
    ASSERT_TRUE(sign.has_value()) << sign.error().what();
    EXPECT_TRUE(selection_document_has(*sign, "stroke-width=\"0.75\"/>"));
    EXPECT_TRUE(selection_document_has(*sign, ">" + code + "</text>"));
    EXPECT_TRUE(selection_document_has(*sign, "<use href=\"#pathpoint_decision\""));
    // The symbol's id is the key of the sign's type, not of the sign.
    EXPECT_TRUE(selection_document_has(*sign, fmt::format("<symbol id=\"{}\"", h.model().read()->signs.get(f.sign)->id.stk)));
}

TEST(SelectionSvg, ATinyBaseSizeStillGivesOneByOne) {
    SelectionSvgFixture f;
    viewport_testing::Harness h(std::move(f.small.model), f.small.ground);
    // The base size becomes 1e-9 × 50 = 5e-8 screen points, so the framed label would be about
    // 4e-7 wide. The export must still give a document of a usable size, here 1 by 1.
    h.settings().write()->project.base_size_factor = 1e-9f;
    h.vp().set_pp_selected(f.supportive, true);
    auto svg = ex::selection_to_svg(h.vp(), h.ctx());
    ASSERT_TRUE(svg.has_value()) << svg.error().what();
    EXPECT_TRUE(svg->starts_with("<svg height=\"1\" viewBox=\"0 0 1 1\" width=\"1\" ")) << *svg;
}

}  // namespace selection_svg_test
