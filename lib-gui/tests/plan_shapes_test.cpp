// The shape builders of the plan: symbols, point and sign drawables, label boxes, the
// group chain order and the tool-preview geometry.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "level_viewport_harness.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/plan/painter/group_highlight.hpp"
#include "lib_gui/plan/painter/plan_colors.hpp"
#include "lib_gui/plan/painter/plan_labels.hpp"
#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/plan/painter/segment_shapes.hpp"
#include "lib_gui/plan/painter/shape_sink.hpp"
#include "lib_gui/plan/painter/sign_shapes.hpp"
#include "lib_gui/plan/painter/tool_preview.hpp"

namespace plan_shapes_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::CircleShape;
using lib_gui::GuiColor;
using lib_gui::LineSegmentShape;
using lib_gui::PathShape;
using lib_gui::RectShape;
using lib_gui::Shape;
using lib_gui::Stroke;
using lib_gui::TextShape;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::FaceConfiguration;
using namespace lib_gui::plan::painter;
using viewport_testing::Harness;

constexpr float kBase = 10.0f;

// Compares each axis by itself with a tolerance of 1e-4, which absorbs float rounding in the
// computed vertices. A NaN coordinate fails here, so results that are meant to be NaN need another
// check.
void expect_near(Pos2 a, Pos2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

template <class T>
std::size_t count_of(const std::vector<Shape>& shapes) {
    return static_cast<std::size_t>(
        std::count_if(shapes.begin(), shapes.end(), [](const Shape& s) { return std::holds_alternative<T>(s); }));
}

// Keeps the drawing order and skips every shape that is not text. Comparing the result with a
// whole vector therefore checks both the wording and that no further text was drawn.
std::vector<std::string> texts_of(const std::vector<Shape>& shapes) {
    std::vector<std::string> texts;
    for (const auto& s : shapes) {
        if (const auto* t = std::get_if<TextShape>(&s)) texts.push_back(t->text);
    }
    return texts;
}

// Each symbol is built around (10, 10) with radius 2, and only its first shape is compared in
// detail. For the kinds made of several lines, the further lines are covered by the shape count
// alone.
TEST(PathPointSymbols, GeometryPerKind) {
    struct Case {
        PathPointShape kind;
        std::size_t shapes;
        std::vector<Pos2> first_points;  // polygon vertices or the first line's ends
    };
    // For radius 2, k = 2 · cos 45° ≈ 1.414 is the half side of the inscribed square, and h = 2 ·
    // sin 60° ≈ 1.732 is the half side of the inscribed equilateral triangle.
    const float k = 0.70710677f * 2.0f;
    const float h = 0.8660254f * 2.0f;
    // Vertices are compared index by index, so start vertex and winding count, not just the
    // outline. Screen y grows downwards: the upward triangle has its tip at y = 8 and its base at
    // y = 10 + 1 = 11.
    const Case cases[] = {
        {PathPointShape::Circle, 1, {}},
        {PathPointShape::Diamond, 1, {{10, 12}, {8, 10}, {10, 8}, {12, 10}}},
        {PathPointShape::Square, 1, {{10 - k, 10 + k}, {10 - k, 10 - k}, {10 + k, 10 - k}, {10 + k, 10 + k}}},
        {PathPointShape::Cross, 2, {{10 - k, 10 - k}, {10 + k, 10 + k}}},
        {PathPointShape::Plus, 2, {{8, 10}, {12, 10}}},
        {PathPointShape::TriangleUp, 1, {{10, 8}, {10 + h, 11}, {10 - h, 11}}},
        {PathPointShape::TriangleDown, 1, {{10, 12}, {10 - h, 9}, {10 + h, 9}}},
        {PathPointShape::TriangleLeft, 1, {{8, 10}, {11, 10 - h}, {11, 10 + h}}},
        {PathPointShape::TriangleRight, 1, {{12, 10}, {9, 10 + h}, {9, 10 - h}}},
        {PathPointShape::Asterisk, 3, {{10, 8}, {10, 12}}},
    };
    const Stroke stroke{1.0f, GuiColor::from_rgb(0, 0, 0)};
    for (const Case& c : cases) {
        std::vector<Shape> out;
        symbol_shapes(c.kind, GuiColor::from_rgb(1, 2, 3), stroke, out, {10, 10}, 2.0f);
        // Fatal on purpose, because the code after it reads out[0]. The kind is streamed as a
        // number to tell which row failed.
        ASSERT_EQ(out.size(), c.shapes) << int(c.kind);
        // The type of the first shape picks the checks: closed polygon, line, or circle for what
        // remains. The circle row can leave its point list empty because that branch never reads
        // it.
        if (const auto* path = std::get_if<PathShape>(&out[0])) {
            EXPECT_TRUE(path->closed);
            ASSERT_EQ(path->points.size(), c.first_points.size());
            for (std::size_t i = 0; i < c.first_points.size(); ++i) expect_near(path->points[i], c.first_points[i]);
        } else if (const auto* line = std::get_if<LineSegmentShape>(&out[0])) {
            expect_near(line->from, c.first_points[0]);
            expect_near(line->to, c.first_points[1]);
            EXPECT_EQ(line->stroke, stroke);
        } else {
            const auto& circle = std::get<CircleShape>(out[0]);
            EXPECT_EQ(circle.radius, 2.0f);
            EXPECT_EQ(circle.stroke, stroke);
        }
    }
}

// A stroke counts as empty in two separate ways, by zero width with a visible colour or by a
// transparent colour with a real width. Both must come out as the default Stroke, so later
// comparisons see one single form of "no outline".
TEST(PathPointSymbols, AnEmptyStrokeIsNoOutline) {
    for (const Stroke stroke : {Stroke{0.0f, GuiColor::from_rgb(9, 9, 9)}, Stroke{2.0f, GuiColor::transparent()}}) {
        std::vector<Shape> out;
        symbol_shapes(PathPointShape::Diamond, GuiColor::from_rgb(1, 2, 3), stroke, out, {0, 0}, 1.0f);
        EXPECT_EQ(std::get<PathShape>(out[0]).stroke, Stroke{});
    }
}

// Two digits is a minimum width and not a limit: 7 is padded to 07, while 123 keeps all three
// digits.
TEST(PathPointSymbols, NumberLabelsHaveTwoDigitsAtLeast) {
    EXPECT_EQ(pathpoint_number_label(7), "P07");
    EXPECT_EQ(pathpoint_number_label(12), "P12");
    EXPECT_EQ(pathpoint_number_label(123), "P123");
}

// The order of creation matters, since the label test relies on it: the decision point is made
// first and shows as P00, and three points plus four more make the last one the seventh, P06.
struct PointFixture {
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex decision, target, supportive, numbered;
    PointFixture() {
        decision = small.point({1, 1}, PathPointKind::DecisionPoint);
        target = small.point({3, 1}, PathPointKind::TargetPoint);
        supportive = small.point({5, 1}, PathPointKind::PathPoint);
        // Each pass overwrites the index, so only the last of the four points is kept. The earlier
        // ones exist just to push its number up.
        for (int i = 0; i < 4; ++i) numbered = small.point({7, 1}, PathPointKind::DecisionPoint);
    }
};

// Builds one point's shapes with a fresh frame and output list, so calls do not influence each
// other through them. The index must belong to a point of the harness's model, because the lookup
// is dereferenced unchecked.
std::vector<Shape> point_drawable(Harness& h, lib_model::graph::NodeIndex index, const lib_gui::plan::DrawableProps& props,
                                  bool keep_best = true) {
    const auto model = h.model().read();
    // A copy of the point, so that changing the route flag on the next line leaves the model as it
    // was for later calls.
    auto point = **model->pathpoint(index);
    point.only_keep_best_route_per_target = keep_best;
    PlanFrame frame;
    std::vector<Shape> out;
    // Not fatal, since ASSERT macros cannot be used in a function that returns a value. A failed
    // build still returns whatever shapes were collected.
    EXPECT_TRUE(pathpoint_shapes(*model, point, props, render_context(h.vp()), frame, *h.settings().read(), kBase,
                                 out));
    return out;
}

TEST(PathPointDrawable, KindStateAndLabelCases) {
    PointFixture f;
    // The model moves into the harness here. From now on the fixture serves only for its node
    // indices, which are used to look points up in the moved model.
    Harness h(std::move(f.small.model), f.small.ground);
    lib_gui::plan::DrawableProps plain;
    lib_gui::plan::DrawableProps hovered;
    hovered.hovered = true;
    lib_gui::plan::DrawableProps selected;
    selected.selected = true;
    // The unscaled symbol radius, 0.8 × 10 = 8, from which the hover, dot and outline sizes below
    // are derived.
    const float s = 0.8f * kBase;

    // A plain supportive point: one circle in color_pp, at its screen position.
    {
        const auto out = point_drawable(h, f.supportive, plain);
        ASSERT_EQ(out.size(), 1u);
        const auto& circle = std::get<CircleShape>(out[0]);
        EXPECT_EQ(circle.radius, s);
        EXPECT_EQ(circle.fill, GuiColor::from_rgb(120, 220, 140));
        expect_near(circle.center, Harness::screen({5, 1}));
    }
    // Decision points: the centre dot only when more than the best route is kept.
    EXPECT_EQ(point_drawable(h, f.decision, plain, true).size(), 1u);
    {
        const auto out = point_drawable(h, f.decision, plain, false);
        ASSERT_EQ(out.size(), 2u);
        // The dot comes after the symbol so that it is painted on top, with a third of its radius:
        // 8 / 3 ≈ 2.67.
        EXPECT_FLOAT_EQ(std::get<CircleShape>(out[1]).radius, s / 3.0f);
    }
    // Hovered: 1.2 × larger and brightened; selected: same size, three outlines.
    {
        const auto out = point_drawable(h, f.decision, hovered);
        // A single shape also shows that hovering adds neither an outline nor a label to a
        // decision point.
        ASSERT_EQ(out.size(), 1u);
        const auto& diamond = std::get<PathShape>(out[0]);
        // Vertex 0 of a diamond is its lower corner, so the radius can be read as a plain y
        // offset: 1.2 × 8 = 9.6.
        expect_near(diamond.points[0], Harness::screen({1, 1}) + Vec2{0, 1.2f * s});
        EXPECT_EQ(diamond.fill, GuiColor::from_rgb(255, 135, 135));
    }
    {
        const auto out = point_drawable(h, f.decision, selected);
        // Three outlines, the symbol, the label (shown for a selected point).
        const auto& outer = std::get<PathShape>(out[0]);
        // The outlines carry no fill of their own. They come before the symbol, at indices 0 to 2,
        // so the symbol at index 3 is painted over them.
        EXPECT_EQ(outer.fill, GuiColor::transparent());
        // The width follows the symbol size: 3.2 × 0.25 × 8 = 6.4. The outline's vertex is then
        // pushed out by a quarter of that width, to 8 + 1.6 = 9.6 below the centre, while the
        // symbol itself stays at 8.
        EXPECT_FLOAT_EQ(outer.stroke.width, 3.2f * 0.25f * s);
        expect_near(outer.points[0], Harness::screen({1, 1}) + Vec2{0, s + 0.25f * outer.stroke.width});
        const auto& symbol = std::get<PathShape>(out[3]);
        expect_near(symbol.points[0], Harness::screen({1, 1}) + Vec2{0, s});
        EXPECT_EQ(texts_of(out), std::vector<std::string>{"P00"});
    }
    // A selected point shows its number with two digits.
    EXPECT_EQ(texts_of(point_drawable(h, f.numbered, selected)), std::vector<std::string>{"P06"});
    // Target labels are on by default and name an unbound point as such.
    {
        const auto texts = texts_of(point_drawable(h, f.target, plain));
        // Guards the access to the first text below, which would be out of range if no label was
        // drawn.
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts[0].find("UNBOUND"), std::string::npos) << texts[0];
    }
}

// Runs one segment through three states with a shared output list. The list is cleared between
// calls so that sizes and indices refer to the latest call only.
TEST(PathSegmentShapes, PlainSelectedAndMissing) {
    model_fixture::SmallModel small;
    const auto a = small.point({0, 0});
    const auto b = small.point({4, 0});
    const auto edge = small.join(a, b);
    Harness h(std::move(small.model), small.ground);
    const auto model = h.model().read();
    const auto settings = h.settings().read();
    lib_gui::plan::DrawableProps props;
    std::vector<Shape> out;
    ASSERT_TRUE(pathsegment_shapes(*model, edge, 1.0f, props, render_context(h.vp()), *settings, kBase, out));
    ASSERT_EQ(out.size(), 1u);
    const auto& line = std::get<LineSegmentShape>(out[0]);
    expect_near(line.from, Harness::screen({0, 0}));
    expect_near(line.to, Harness::screen({4, 0}));
    EXPECT_FLOAT_EQ(line.stroke.width, 0.35f * kBase);
    EXPECT_EQ(line.stroke.color, GuiColor::from_rgb(120, 220, 140));

    out.clear();
    props.selected = true;
    ASSERT_TRUE(pathsegment_shapes(*model, edge, 1.0f, props, render_context(h.vp()), *settings, kBase, out));
    // Three selection outlines and then the segment's own line, which has to come last to stay
    // visible on top of them.
    ASSERT_EQ(out.size(), 4u);
    // The outlines are derived from the plain line width of 3.5, so they scale together with the
    // segment.
    const auto strokes = selection_strokes(0.35f * kBase);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::get<LineSegmentShape>(out[i]).stroke, strokes[i]);
    EXPECT_EQ(std::get<LineSegmentShape>(out[3]).stroke.color, GuiColor::from_rgb(180, 255, 210));

    out.clear();
    // The model holds a single edge, so this index has no endpoints. The props are still set to
    // selected, which makes the empty output below prove that not even the outlines are added
    // before the lookup fails.
    const auto missing = lib_model::graph::EdgeIndex(77);
    const auto status =
        pathsegment_shapes(*model, missing, 1.0f, props, render_context(h.vp()), *settings, kBase, out);
    // Must be fatal: the error is read on the next line and exists only if the call failed.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "No endpoints for path segment EdgeIndex(77) found.");
    EXPECT_TRUE(out.empty());
}

// Makes a minimal type whose faces are named A, B, C and so on in order. The Direction category
// matters to the label tests, because the settings decide by category whether a label is shown.
// Zero faces is allowed and used for the finger post.
lib_model::sign::sign_type::SignType sign_type(FaceConfiguration configuration, std::size_t faces) {
    lib_model::sign::sign_type::SignType type;
    type.code = "D01";
    type.category = lib_model::sign::sign_type::SignCategory::Direction;
    type.color = {100, 100, 100, 255};
    type.face_configuration = configuration;
    for (std::size_t i = 0; i < faces; ++i) {
        lib_model::sign::sign_type::SignTypeFace face;
        face.face_name = std::string(1, static_cast<char>('A' + i));
        type.faces.push_back(face);
    }
    return type;
}

TEST(SignShapes, DisplayColourBrightensStraightChannels) {
    struct Case {
        lib_geometry::Color32 stored;
        bool highlighted;
        GuiColor expected;
    };
    // Highlighting multiplies the stored channels by 1.5 and caps them: 100 becomes 150, while 200
    // would be 300 and stops at 255. Alpha is left alone, and the scaling happens before alpha is
    // applied, so (100, 0, 0, 128) equals an unmultiplied (150, 0, 0, 128). Zero alpha stays fully
    // transparent.
    const Case cases[] = {
        {{100, 100, 100, 255}, false, GuiColor::from_rgb(100, 100, 100)},
        {{100, 100, 100, 255}, true, GuiColor::from_rgb(150, 150, 150)},
        {{200, 200, 200, 255}, true, GuiColor::from_rgb(255, 255, 255)},
        {{100, 0, 0, 128}, true, GuiColor::from_rgba_unmultiplied(150, 0, 0, 128)},
        {{100, 0, 0, 0}, true, GuiColor::transparent()},
    };
    for (const Case& c : cases) {
        auto type = sign_type(FaceConfiguration::SingleSided, 1);
        type.color = c.stored;
        EXPECT_EQ(display_color(type, c.highlighted), c.expected);
    }
}

TEST(SignShapes, ShapesPerConfigurationAndHighlight) {
    lib_settings::settings::Settings settings;
    // Restricting the labels to another category keeps Direction labels out of the counts below.
    settings.project.show_sf_labels = lib_settings::project::SignFaceTypeFlags::NAVIGATION;
    const Pos2 at{100, 100};
    const Pos2 dp{100, 150};
    struct Case {
        FaceConfiguration configuration;
        std::size_t faces;
        bool highlighted;
        std::size_t shapes;  // without label
    };
    // The sums spell out the parts, giving totals of 3, 12, 6, 11 and 12. The finger post has no
    // faces at all and still gets five arrows of two shapes each, so its arrow count does not come
    // from the face list.
    const Case cases[] = {
        {FaceConfiguration::SingleSided, 1, false, 3},       // connector, panel, wedge
        {FaceConfiguration::SingleSided, 1, true, 3 + 1 + 6 + 2},  // halo lines and outlines
        {FaceConfiguration::DoubleSidedFlat, 2, false, 1 + 3 + 2},  // two face names
        {FaceConfiguration::MultiSided, 3, false, 1 + 3 * 3 + 1},   // three panels and named faces, a disc
        {FaceConfiguration::FingerPost, 0, false, 1 + 1 + 5 * 2},   // disc and five arrows
    };
    for (const Case& c : cases) {
        std::vector<Shape> out;
        // Direction labels are off: the code shows only while highlighted.
        (void)sign_shapes(nullptr, settings, sign_type(c.configuration, c.faces), c.highlighted, "", std::nullopt,
                          kBase, at, 0.0f, dp, out);
        EXPECT_EQ(out.size(), c.shapes) << int(c.configuration) << " " << c.highlighted;
    }
    // A single-sided sign stands upright at rotation 0: 0.8 b × 2.4 b.
    std::vector<Shape> out;
    (void)sign_shapes(nullptr, settings, sign_type(FaceConfiguration::SingleSided, 1), false, "D01-L0.01",
                      std::nullopt, kBase, at, 0.0f, dp, out);
    // The code passed in is not empty, so three shapes prove that the category setting suppressed
    // the label. The check is fatal because fixed indices are read next.
    ASSERT_EQ(out.size(), 3u);  // no label: Direction is not among the shown categories
    const auto& panel = std::get<PathShape>(out[1]);
    // Vertices 0 and 2 are opposite corners: half of 8 and half of 24 around (100, 100) give (96,
    // 88) and (104, 112).
    expect_near(panel.points[0], {96, 88});
    expect_near(panel.points[2], {104, 112});
    const auto& wedge = std::get<PathShape>(out[2]);
    // This vertex lies at the sign's mid height, 1.6 to the left of the panel's edge at x = 96, so
    // at rotation 0 the wedge points left.
    expect_near(wedge.points[1], {94.4f, 100});
}

TEST(SignShapes, LabelPlacementAndAnchor) {
    // Default settings, unlike the test above. The sign is not highlighted in these calls, so the
    // label appears because the defaults show Direction labels.
    lib_settings::settings::Settings settings;
    const Pos2 at{100, 100};
    // Shown while highlighted; an east label direction puts the box's left edge at k · b.
    std::vector<Shape> out;
    (void)sign_shapes(nullptr, settings, sign_type(FaceConfiguration::SingleSided, 1), false, "D01", Vec2{1, 0},
                      kBase, at, 0.0f, {100, 150}, out);
    ASSERT_EQ(texts_of(out), std::vector<std::string>{"D01"});
    // The sign's own three shapes take indices 0 to 2 and the label's leader line index 3, which
    // puts the box at 4. Its left edge is expected at 100 + 1.8 × 10 = 118.
    const auto& box = std::get<RectShape>(out[4]);
    EXPECT_FLOAT_EQ(box.rect.min.x, 100 + 1.8f * kBase);
    // Without a direction the label sits down and right.
    out.clear();
    (void)sign_shapes(nullptr, settings, sign_type(FaceConfiguration::MultiSided, 1), false, "D01", std::nullopt,
                      kBase, at, 0.0f, {100, 150}, out);
    // The search starts at the second shape because the first is the connector, itself a line. The
    // next line found is the label's leader, whose far end marks the centre of the label box.
    const auto& leader = std::get<LineSegmentShape>(*std::find_if(out.begin() + 1, out.end(), [](const Shape& s) {
        return std::holds_alternative<LineSegmentShape>(s);
    }));
    // Both coordinates must exceed 100 + 3 × 10 = 130. With y growing downwards, that means right
    // of and below the sign.
    EXPECT_GT(leader.to.x, 100 + 3.0f * kBase);
    EXPECT_GT(leader.to.y, 100 + 3.0f * kBase);

    // The anchor: a one-face multi-sided type is anchored on its face's panel.
    auto one_face = sign_type(FaceConfiguration::MultiSided, 1);
    // Face offsets are in units of the base length, so an offset of 1 moves the anchor from x =
    // 100 to 110. sign_shapes returns that anchor, and the two-faced flat sign below returns its
    // own position even when rotated.
    one_face.faces[0].offset = {1, 0};
    out.clear();
    expect_near(sign_shapes(nullptr, settings, one_face, false, "", std::nullopt, kBase, at, 0.0f, {0, 0}, out),
                {110, 100});
    out.clear();
    expect_near(sign_shapes(nullptr, settings, sign_type(FaceConfiguration::DoubleSidedFlat, 2), false, "",
                            std::nullopt, kBase, at, 1.0f, {0, 0}, out),
                at);
}

TEST(PlanLabels, BoxLayoutAroundTheItem) {
    // A lambda rather than a shared value, so every call gets its own content to consume. The size
    // is given by hand as 30 × 10 and is not measured from the text, which keeps the layout
    // numbers independent of any font.
    const auto content = [] {
        LabelContent c;
        c.size = {30, 10};
        // The text made first: GCC 12 at -O3 takes the clean-up of a half-made shape for a
        // use of an unset font name.
        std::string text = "abc";
        c.shapes.push_back(TextShape{{0, 0}, {10.0f, lib_gui::fonts::FontFamily::proportional()}, std::move(text),
                                     GuiColor::from_rgb(1, 1, 1)});
        return c;
    };
    const float f = 10.0f;
    // Padding grows with the font size: the box is 30 + 9 = 39 wide and 10 + 4 = 14 high.
    const float w = 30 + 0.9f * f;
    const float h = 10 + 0.4f * f;
    struct Case {
        Vec2 offset;
        Pos2 centre;
    };
    // The offset names the box's near edge and not its centre, so half the box is added along the
    // direction: 20 + 19.5 = 39.5 to the right, or -20 - 7 = -27 upwards.
    const Case cases[] = {
        {{0, 0}, {0, 0}},                             // no direction: centred on the item
        {{20, 0}, {20 + w / 2, 0}},                   // right: the near edge at the offset
        {{0, -20}, {0, -20 - h / 2}},                 // up
        {{-20, 0}, {-20 - w / 2, 0}},                 // left
    };
    for (const Case& c : cases) {
        std::vector<Shape> out;
        label_box_shapes(content(), GuiColor::from_rgb(40, 40, 40), std::nullopt, out, c.offset, f);
        ASSERT_EQ(out.size(), 4u);  // leader, box, outline, text
        const auto& leader = std::get<LineSegmentShape>(out[0]);
        expect_near(leader.from, {0, 0});
        expect_near(leader.to, c.centre);
        EXPECT_FLOAT_EQ(leader.stroke.width, f / 16);
        const auto& box = std::get<RectShape>(out[1]);
        EXPECT_FLOAT_EQ(box.rect.width(), w);
        EXPECT_FLOAT_EQ(box.rect.height(), h);
        EXPECT_EQ(box.fill, GuiColor::from_rgb(250, 250, 250));
        EXPECT_FLOAT_EQ(box.corner_radius, 0.4f * f);
        // Text is placed by its top left corner, so centring it means stepping back half the
        // content size, (15, 5), from the box centre.
        expect_near(std::get<TextShape>(out[3]).pos, c.centre - Vec2{15, 5});
    }
    // With an accent: a bar 0.67 H wide, and the text centred right of it.
    std::vector<Shape> out;
    label_box_shapes(content(), GuiColor::from_rgb(40, 40, 40), GuiColor::from_rgb(200, 0, 0), out, {0, 0}, f);
    ASSERT_EQ(out.size(), 6u);  // leader, box, bar, separator, outline, text
    // The bar is 0.67 × 14 = 9.38 wide and widens the box to 48.38 instead of eating into the text
    // area.
    const float bar = 0.67f * h;
    const auto& box = std::get<RectShape>(out[1]);
    EXPECT_FLOAT_EQ(box.rect.width(), w + bar);
    const auto& separator = std::get<LineSegmentShape>(out[3]);
    EXPECT_FLOAT_EQ(separator.from.x, box.rect.min.x + bar);
    // The box stays centred on 0, so the area right of the bar has its centre at 9.38 / 2 = 4.69,
    // and the 30 wide text starts at 4.69 - 15 = -10.31.
    EXPECT_NEAR(std::get<TextShape>(out[5]).pos.x, bar / 2 - 15, 1e-4f);
    // The corner radius is also capped at half the bar's width. Here 0.4 × 10 = 4 is below 4.69,
    // so the cap does not take effect.
    EXPECT_FLOAT_EQ(box.corner_radius, std::min(0.4f * f, 0.5f * bar));
}

// Works without a context and therefore without a font. The 80 letters hold no blank, so the
// layout has to break inside the word to stay within 12.5 × 10 = 125. Each line is one text shape
// and adds one font size to the height.
TEST(PlanLabels, LongTextsWrapAtTwelveAndAHalfFontSizes) {
    const std::string text(80, 'x');
    const auto laid = layout_plan_text(nullptr, lib_gui::fonts::FontFamily::proportional(), text, 10.0f, 125.0f,
                                       GuiColor::from_rgb(0, 0, 0));
    EXPECT_LE(laid.size.x, 125.0f);
    EXPECT_GT(laid.shapes.size(), 1u);
    EXPECT_FLOAT_EQ(laid.size.y, 10.0f * static_cast<float>(laid.shapes.size()));
}

// With the plan font: a label narrower than its wrap width is one line without its
// trailing blanks; a long one wraps between words, every line within the width.
TEST(PlanLabels, LinesWithThePlanFont) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.input({}));  // the plan font is built between frames
    lib_gui::Context& ctx = h.ctx();
    const auto family = lib_gui::fonts::FontFamily::proportional();
    ImFont* font = ctx.font(lib_gui::fonts::FontId{lib_gui::plan::painter::kPlanTextBakedSize, family});
    // Fatal because the width helper below dereferences the font.
    ASSERT_NE(font, nullptr);
    const float size = 14.0f;
    // Measures a text without any wrapping, independently of the layout under test. The end
    // pointer is passed explicitly because a string_view need not be zero-terminated.
    const auto width_of = [&](std::string_view t) {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
    };
    struct Case {
        std::string text;
        float wrap;
        std::vector<std::string> lines;
    };
    // Trailing blanks are dropped but leading ones kept, and the blank at a wrap point vanishes. A
    // text of blanks alone still gives one empty line, so its width is 0 while its height stays
    // one full line of 14.
    const Case cases[] = {
        {"S-12", 1.0e9f, {"S-12"}},
        {"S-12   ", 1.0e9f, {"S-12"}},
        {"  S-12", 1.0e9f, {"  S-12"}},
        {"   ", 1.0e9f, {""}},
        {"Main entrance", 12.5f * size, {"Main entrance"}},
        {"Main entrance and cafeteria", 6.0f * size, {"Main entrance", "and cafeteria"}},
    };
    for (const Case& c : cases) {
        const auto laid = layout_plan_text(&ctx, family, c.text, size, c.wrap, GuiColor::from_rgb(0, 0, 0));
        std::vector<std::string> lines;
        float widest = 0.0f;
        for (const Shape& shape : laid.shapes) {
            const auto& text = std::get<TextShape>(shape);
            lines.push_back(text.text);
            widest = std::max(widest, width_of(text.text));
            EXPECT_LE(width_of(text.text), c.wrap) << c.text;
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_FLOAT_EQ(laid.size.x, widest) << c.text;
        EXPECT_FLOAT_EQ(laid.size.y, size * static_cast<float>(lines.size())) << c.text;
    }
}

TEST(GroupChain, GreedyOrder) {
    struct Case {
        std::vector<Pos2> in;
        std::vector<Pos2> chain;
    };
    // The chain starts at the leftmost point and goes on to the nearest one left. In the third
    // case the x order is (0,0), (1,0), (2,5), (4,50), (6,1). Taking (0,0) moves (6,1) to the
    // front. From (1,0) both (6,1) and (2,5) have squared distance 26, and (6,1) wins by standing
    // earlier. Changing how points are removed would change this order.
    const Case cases[] = {
        {{}, {}},
        {{{0, 0}, {10, 0}, {1, 5}}, {{0, 0}, {1, 5}, {10, 0}}},
        // A taken point's place goes to the last point, which then wins a tie.
        {{{4, 50}, {0, 0}, {6, 1}, {1, 0}, {2, 5}}, {{0, 0}, {1, 0}, {6, 1}, {2, 5}, {4, 50}}},
        // Equal x keep their order.
        {{{0, 2}, {0, 1}, {0, 0}}, {{0, 2}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(order_points_greedy(c.in), c.chain);
}

TEST(ToolPreviewGeometry, RotationSnapsToFifteenDegrees) {
    constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
    struct Case {
        float pointer_degrees;
        float expected_degrees;
    };
    // Rounds to the nearest multiple of 15 in both directions: 20 / 15 ≈ 1.33 gives 15, and 23 /
    // 15 ≈ 1.53 gives 30. The 7 degree row yields 0 and not the stored 9.0, so snapping to zero is
    // distinct from keeping the old rotation.
    const Case cases[] = {{20, 15}, {23, 30}, {-20, -15}, {7, 0}, {8, 15}, {179, 180}};
    for (const Case& c : cases) {
        const Pos2 pointer{100 + 50 * std::cos(c.pointer_degrees * kDeg), 100 + 50 * std::sin(c.pointer_degrees * kDeg)};
        EXPECT_NEAR(snapped_rotation({100, 100}, pointer, 9.0f), c.expected_degrees * kDeg, 1e-5f) << c.pointer_degrees;
    }
    // Straight right of the sign: the stored rotation stays.
    EXPECT_EQ(snapped_rotation({100, 100}, {150, 100}, 9.0f), 9.0f);
}

TEST(ToolPreviewGeometry, SplitCandidateAndSelectionRectangle) {
    struct Case {
        Pos2 p;
        Pos2 expected;
    };
    // The point is projected onto the segment and held between its ends: -5 and 15 along the line
    // fall back to 0 and 10, while 4 lies inside and stays.
    const Case cases[] = {{{-5, 3}, {0, 0}}, {{15, -3}, {10, 0}}, {{4, 7}, {4, 0}}};
    for (const Case& c : cases) expect_near(split_candidate({0, 0}, {10, 0}, c.p), c.expected);
    const Pos2 zero = split_candidate({3, 3}, {3, 3}, {5, 5});
    // A segment of zero length has no direction to project onto, and the result is not finite.
    // Callers have to test for that before using the point.
    EXPECT_FALSE(std::isfinite(zero.x));

    // The corners may come in any order, since each axis is sorted by itself into min and max.
    EXPECT_EQ(selection_rect({50, 60}, {10, 20}), (Rect{{10, 20}, {50, 60}}));
    // A NaN coordinate gives way to the other corner's value, so the rectangle collapses to x = 10
    // on that axis while y still spans 20 to 60. The exact comparison would fail if a NaN got
    // through.
    EXPECT_EQ(selection_rect({NAN, 60}, {10, 20}), (Rect{{10, 20}, {10, 60}}));
}

}  // namespace

}  // namespace plan_shapes_test
