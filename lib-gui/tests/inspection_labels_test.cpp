// The inspection labels: row texts and distances, icon names, the label rectangle,
// section layouts, and the painted labels on a recording sink with the pointer over a
// row, over the body, or elsewhere. Without a GUI context every character measures
// 0.55 × its size and a line one size, so positions are known exactly.

#include "lib_gui/plan/painter/inspection_labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inspection_labels_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::Shape;
using lib_gui::TextShape;
using lib_gui::views::inspection::SignOverlayData;
using lib_gui::views::inspection::SignOverlayFaceSection;
using lib_gui::views::inspection::SignOverlayRow;
using lib_gui::views::inspection::TargetMessageOverlaySignData;
namespace labels = lib_gui::plan::painter;

constexpr float kLabelFontSize = 8.0f;  // c = 10

// The fallback font list can stay empty because the tests here pass a null GUI context, so texts
// are measured by the fixed rule and no font is looked up.
labels::InspectionLabelStyle inspection_label_style() {
    return {labels::InspectionLabelMetrics::of(kLabelFontSize, lib_gui::GuiColor::from_rgb(200, 0, 0),
                                               lib_gui::Visuals::light()),
            lib_gui::views::WalkingDistanceFormat{},
            {}};
}

// The flag `shown` ends up in `selected`, which picks the eye icon. It does not decide where the
// hidden part of a section begins; that comes from the count given to inspection_section. The
// default distance is written as "5.0m", four characters, which the width sum in the layout test
// counts on.
SignOverlayRow inspection_row(std::string text, bool shown, float distance = 5.0f) {
    SignOverlayRow row;
    row.display_text = std::move(text);
    row.selected = shown;
    row.distance = distance;
    return row;
}

// `shown` is the number of leading rows that count as shown, so shown rows must come first.
// Nothing here compares it with the rows' own flags: a caller passing rows flagged true, true,
// false has to pass 2 as well.
SignOverlayFaceSection inspection_section(std::string label, std::vector<SignOverlayRow> rows, std::size_t shown) {
    return SignOverlayFaceSection{std::move(label), std::move(rows), shown};
}

// Finds the first text in paint order that equals `text` as a whole, so searching "A" does not hit
// a longer text containing it. The result points into `shapes` and becomes invalid when that
// vector is cleared or grows; null means the text was not painted.
const TextShape* text_shape(const std::vector<Shape>& shapes, std::string_view text) {
    for (const auto& shape : shapes) {
        const auto* t = std::get_if<TextShape>(&shape);
        if (t != nullptr && t->text == text) return t;
    }
    return nullptr;
}

// The limit applies to the result, ellipsis included: 19 characters become 17 plus the ellipsis,
// 18 again. The umlaut case has 19 characters in 38 UTF-8 bytes, so counting bytes would cut it
// far too early. The last case is 24 characters long with its blanks and would lose letters if the
// cut came before the trimming.
TEST(InspectionLabelTexts, RowTextsAreTrimmedAndCutAfterEighteenCharacters) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"  Lifts \n", "Lifts"},
        {"ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"},           // 18: whole
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQ…"},          // 19: 17 and the ellipsis
        {"ÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄ", "ÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄÖ…"},          // characters, not bytes
        {"   ABCDEFGHIJKLMNOPQR   ", "ABCDEFGHIJKLMNOPQR"},     // trimmed first
    };
    for (const auto& c : cases) EXPECT_EQ(labels::inspection_row_text(c.in), c.out) << c.in;
}

TEST(InspectionLabelTexts, IconsOfARow) {
    using lib_model::message_sorting::DirectionIcon;
    // One row is changed step by step, so the order of the checks matters. With no direction set,
    // the direction icon falls back to "dice-1".
    SignOverlayRow row = inspection_row("x", true);
    EXPECT_EQ(labels::inspection_eye_icon(row), "eye");
    EXPECT_EQ(labels::inspection_direction_icon(row), "dice-1");
    row.direction_icon = DirectionIcon::ArrowLeft;
    EXPECT_EQ(labels::inspection_direction_icon(row), "arrow-square-left");
    row.direction_icon = DirectionIcon::ArrowTurnAroundClockwise;
    EXPECT_EQ(labels::inspection_direction_icon(row), "arrow-turn-around-clockwise");
    // The turn-around direction set above is still in place, so this shows that the fingerpost
    // flag wins over a direction icon.
    row.fingerpost = true;
    EXPECT_EQ(labels::inspection_direction_icon(row), "arrow-square-fingerpost");
    row.selected = false;
    EXPECT_EQ(labels::inspection_eye_icon(row), "eye-off");
}

// On either axis a negative offset puts the label's far edge at anchor + offset, any other offset
// its near edge. For (-10, -5) the bottom-right corner is (90, 45), and taking off the 40 by 20
// size gives (50, 25). The end is the rectangle's point closest to the anchor. The numbers are
// whole, so floats can be compared exactly.
TEST(OverlayLabelRect, TheLabelLiesBeyondTheOffset) {
    const Pos2 anchor{100.0f, 50.0f};
    const struct {
        Vec2 offset;
        Rect rect;
        Pos2 end;
    } cases[] = {
        // No offset: right of and below the anchor.
        {{0.0f, 0.0f}, {{100.0f, 50.0f}, {140.0f, 70.0f}}, {100.0f, 50.0f}},
        {{10.0f, 5.0f}, {{110.0f, 55.0f}, {150.0f, 75.0f}}, {110.0f, 55.0f}},
        // Left and up: the bottom-right corner at anchor + offset.
        {{-10.0f, -5.0f}, {{50.0f, 25.0f}, {90.0f, 45.0f}}, {90.0f, 45.0f}},
        // Straight up: the anchor's x lies inside, so the end is above the anchor.
        {{0.0f, -8.0f}, {{100.0f, 22.0f}, {140.0f, 42.0f}}, {100.0f, 42.0f}},
    };
    for (const auto& c : cases) {
        const auto [rect, end] = labels::overlay_label_rect(anchor, c.offset, 40.0f, 20.0f);
        EXPECT_EQ(rect, c.rect) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(end, c.end) << c.offset.x << "," << c.offset.y;
    }
}

// Kept inside the plan as menus are kept inside the window: mirrored about the anchor
// along an axis on which it crosses an edge when it fits there, else pushed inside.
TEST(OverlayLabelPlacement, ALabelNearAnEdgeStaysInsideThePlan) {
    // The label is 120 by 60 in all cases. At the right edge it would span x 360 to 480, past 400,
    // so it is mirrored: its far edge goes to 350 - 10 = 340 and its near edge to 220. In the
    // narrow plan, 70 to 190 crosses 150 and the mirrored -70 to 50 crosses 0, so it is pushed to
    // 30 to 150. The anchor's x of 60 then lies within the label, which makes it the end's x.
    const Rect plan{{0.0f, 0.0f}, {400.0f, 300.0f}};
    const struct {
        const char* name;
        Rect bounds;
        Pos2 anchor;
        Vec2 offset;
        Rect rect;
        Pos2 end;
    } cases[] = {
        {"room beside the anchor", plan, {100.0f, 100.0f}, {10.0f, 10.0f}, {{110.0f, 110.0f}, {230.0f, 170.0f}},
         {110.0f, 110.0f}},
        {"right edge", plan, {350.0f, 100.0f}, {10.0f, 10.0f}, {{220.0f, 110.0f}, {340.0f, 170.0f}},
         {340.0f, 110.0f}},
        {"bottom edge", plan, {100.0f, 280.0f}, {10.0f, 10.0f}, {{110.0f, 210.0f}, {230.0f, 270.0f}},
         {110.0f, 270.0f}},
        {"left edge", plan, {30.0f, 100.0f}, {-10.0f, 10.0f}, {{40.0f, 110.0f}, {160.0f, 170.0f}}, {40.0f, 110.0f}},
        {"top edge", plan, {100.0f, 20.0f}, {10.0f, -10.0f}, {{110.0f, 30.0f}, {230.0f, 90.0f}}, {110.0f, 30.0f}},
        {"bottom-right corner", plan, {380.0f, 290.0f}, {10.0f, 10.0f}, {{250.0f, 220.0f}, {370.0f, 280.0f}},
         {370.0f, 280.0f}},
        {"no offset at the right edge", plan, {390.0f, 100.0f}, {0.0f, 0.0f}, {{270.0f, 100.0f}, {390.0f, 160.0f}},
         {390.0f, 100.0f}},
        // Neither side has room: pushed back inside, over the anchor.
        {"narrow plan", {{0.0f, 0.0f}, {150.0f, 300.0f}}, {60.0f, 100.0f}, {10.0f, 10.0f},
         {{30.0f, 110.0f}, {150.0f, 170.0f}}, {60.0f, 110.0f}},
        // Larger than the plan: its top-left corner inside.
        {"small plan", {{0.0f, 0.0f}, {100.0f, 50.0f}}, {50.0f, 25.0f}, {10.0f, 10.0f}, {{0.0f, 0.0f}, {120.0f, 60.0f}},
         {50.0f, 25.0f}},
        // A sign scrolled off the plan keeps its label beside it.
        {"anchor outside", plan, {450.0f, 100.0f}, {10.0f, 10.0f}, {{460.0f, 110.0f}, {580.0f, 170.0f}},
         {460.0f, 110.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The axes are handled separately: the corner case is mirrored on both, the plain edge
        // cases on one, with the other coordinate left as the offset gives it.
        const auto [rect, end] = labels::place_overlay_label(c.anchor, c.offset, 120.0f, 60.0f, c.bounds);
        EXPECT_EQ(rect, c.rect);
        EXPECT_EQ(end, c.end);
    }
    // Without bounds the label lies beyond the offset, wherever that is.
    EXPECT_EQ(labels::place_overlay_label({390.0f, 100.0f}, {10.0f, 10.0f}, 120.0f, 60.0f, std::nullopt),
              labels::overlay_label_rect({390.0f, 100.0f}, {10.0f, 10.0f}, 120.0f, 60.0f));
}

// Both painted labels, for a sign near each edge of the plan: the body, every text and
// the connector's end lie inside the plan.
TEST(OverlayLabelPlacement, PaintedLabelsStayInsideThePlan) {
    const auto style = inspection_label_style();
    const Rect plan{{0.0f, 0.0f}, {300.0f, 200.0f}};
    SignOverlayData sign_data;
    sign_data.title = "D01.001";
    sign_data.sections = {inspection_section("Face", {inspection_row("North wing lifts", true),
                                                      inspection_row("Cafeteria", false)}, 1)};
    // Built from the same title and sections as the sign label, so both painters face the same
    // texts at the same places.
    const TargetMessageOverlaySignData target_data{sign_data.title, sign_data.sections, {}};
    // The offsets point towards the nearby edge, so a label simply laid beyond its offset would
    // start outside: 295 + 12 = 307 is past the width of 300, and 5 - 12 = -7 is below 0.
    const struct {
        const char* name;
        Pos2 anchor;
        Vec2 offset;
    } cases[] = {
        {"right", {295.0f, 100.0f}, {12.0f, 12.0f}},   {"bottom", {100.0f, 195.0f}, {12.0f, 12.0f}},
        {"left", {5.0f, 100.0f}, {-12.0f, 12.0f}},     {"top", {100.0f, 5.0f}, {12.0f, -12.0f}},
        {"corner", {298.0f, 198.0f}, {12.0f, 12.0f}},
    };
    // A rectangle without a stroke, such as a shadow, is passed over, as it may reach beyond the
    // body. A connector is checked at `to`, the end that moves with the label; its start is the
    // anchor, which the case fixes.
    const auto inside = [&](const std::vector<Shape>& shapes) {
        bool body = false;
        for (const auto& shape : shapes) {
            if (const auto* r = std::get_if<lib_gui::RectShape>(&shape); r && !r->stroke.is_empty()) {
                body = true;
                EXPECT_TRUE(plan.contains(r->rect.min) && plan.contains(r->rect.max));
            } else if (const auto* t = std::get_if<TextShape>(&shape)) {
                EXPECT_TRUE(plan.contains(t->pos)) << t->text;
            } else if (const auto* l = std::get_if<lib_gui::LineSegmentShape>(&shape)) {
                EXPECT_TRUE(plan.contains(l->to));
            }
        }
        // Without this, a painter that drew no outlined body would pass, since the loop would have
        // had no rectangle to check.
        EXPECT_TRUE(body);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The third value gives the bounds to stay within. The tests further down leave it out, so
        // their labels lie exactly beyond the offset.
        const labels::InspectionLabelPlace place{c.anchor, c.offset, plan};
        lib_gui::plan::painter::RecordingShapeSink sign_sink;
        (void)labels::paint_sign_inspection_label(nullptr, sign_sink, std::nullopt, sign_data, place, style,
                                                  lib_gui::Visuals::light());
        inside(sign_sink.shapes);
        lib_gui::plan::painter::RecordingShapeSink target_sink;
        (void)labels::paint_target_inspection_label(nullptr, target_sink, std::nullopt, target_data, place, style);
        inside(target_sink.shapes);
    }
}

TEST(InspectionSectionLayout, TitleDividerAndSizes) {
    const auto style = inspection_label_style();
    const auto& m = style.metrics;
    // The literal widths and heights below hold for c = 10 alone, so the test stops here if the
    // metrics change.
    ASSERT_FLOAT_EQ(m.c, 10.0f);
    const auto section = inspection_section(
        "A", {inspection_row("One", true), inspection_row("Two", true), inspection_row("Three", false)}, 2);

    const auto plain = labels::layout_sign_section(nullptr, section, style, false);
    EXPECT_FALSE(plain.title);
    ASSERT_TRUE(plain.divider);
    // The index is zero-based and equals the number of shown rows: rows 0 and 1 are shown, row 2
    // is the first hidden one.
    EXPECT_EQ(plain.first_hidden, 2u);
    ASSERT_EQ(plain.rows.size(), 3u);
    // A row: icon, gap, icon, gap, text, gap, distance ("5.0m": 4 characters).
    EXPECT_FLOAT_EQ(plain.rows[2].width, 10.0f + 3.5f + 10.0f + 3.5f + 5 * 5.5f + 3.5f + 4 * 5.5f);
    EXPECT_FLOAT_EQ(plain.rows[2].height, 10.0f);
    // Three rows have two gaps between them. The divider adds its own height and one title gap on
    // top of those; it does not take the place of a row gap.
    EXPECT_FLOAT_EQ(plain.height, 3 * 10.0f + 2 * m.row_gap + plain.divider->size.y + m.title_gap);

    // Asking for the title adds its height and one title gap and leaves the rest of the section's
    // height as it was.
    const auto titled = labels::layout_sign_section(nullptr, section, style, true);
    ASSERT_TRUE(titled.title);
    EXPECT_FLOAT_EQ(titled.height, plain.height + titled.title->size.y + m.title_gap);

    // Every message shown: no divider; the first hidden index is the row count.
    const auto all_shown = labels::layout_sign_section(
        nullptr, inspection_section("A", {inspection_row("One", true)}, 1), style, false);
    EXPECT_FALSE(all_shown.divider);
    EXPECT_EQ(all_shown.first_hidden, 1u);
}

TEST(SignInspectionLabel, HeaderSectionsAndHiddenDivider) {
    const auto style = inspection_label_style();
    SignOverlayData one_face;
    one_face.title = "D01.001";
    one_face.sections = {inspection_section(
        "Face", {inspection_row("One", true), inspection_row("Two", true), inspection_row("Three", false)}, 2)};
    lib_gui::plan::painter::RecordingShapeSink sink;
    (void)labels::paint_sign_inspection_label(nullptr, sink, std::nullopt, one_face, {{0.0f, 0.0f}, {20.0f, 20.0f}},
                                              style, lib_gui::Visuals::light());
    ASSERT_TRUE(text_shape(sink.shapes, "D01.001"));
    ASSERT_TRUE(text_shape(sink.shapes, "Ctrl+Alt+Click to pin"));
    EXPECT_FALSE(text_shape(sink.shapes, "Face"));  // one face: no section title
    const auto* divider = text_shape(sink.shapes, "Hidden messages");
    const auto* two = text_shape(sink.shapes, "Two");
    const auto* three = text_shape(sink.shapes, "Three");
    ASSERT_TRUE(divider && two && three);
    // Painted y positions show the order: shown rows, then the divider, then hidden rows.
    EXPECT_LT(two->pos.y, divider->pos.y);
    EXPECT_LT(divider->pos.y, three->pos.y);
    // The connector comes first, from the anchor.
    const auto* connector = std::get_if<lib_gui::LineSegmentShape>(&sink.shapes.front());
    ASSERT_TRUE(connector);
    EXPECT_EQ(connector->from, (Pos2{0.0f, 0.0f}));
    // Both offsets are positive and no bounds are given, so the connector ends at the label's
    // top-left corner, anchor + offset.
    EXPECT_EQ(connector->to, (Pos2{20.0f, 20.0f}));

    // A second section is what brings the section titles out. The first is renamed from "Face" to
    // "A" so that both titles can be looked up and their order compared.
    SignOverlayData two_faces = one_face;
    two_faces.sections.push_back(inspection_section("B", {inspection_row("Four", true)}, 1));
    two_faces.sections[0].label = "A";
    // The sink keeps adding to its list, so shapes of the first painting would otherwise be found
    // again. Clearing it also invalidates `divider`, `two`, `three` and `connector`, which must
    // not be used from here on.
    sink.shapes.clear();
    (void)labels::paint_sign_inspection_label(nullptr, sink, std::nullopt, two_faces, {{0.0f, 0.0f}, {20.0f, 20.0f}},
                                              style, lib_gui::Visuals::light());
    ASSERT_TRUE(text_shape(sink.shapes, "A") && text_shape(sink.shapes, "B"));
    EXPECT_LT(text_shape(sink.shapes, "A")->pos.y, text_shape(sink.shapes, "B")->pos.y);
}

TEST(TargetInspectionLabel, ThePointerOverARowOverTheBodyOrElsewhere) {
    const auto style = inspection_label_style();
    TargetMessageOverlaySignData data;
    data.title = "D01.002";
    data.sections = {inspection_section("Face", {inspection_row("North", true), inspection_row("South", false)}, 1)};
    const labels::InspectionLabelPlace place{{0.0f, 0.0f}, {10.0f, 10.0f}};

    // A first painting without a pointer finds out where the "South" row lies. The cases below use
    // the same data, place and style, so the row is at the same position there.
    lib_gui::plan::painter::RecordingShapeSink probe;
    (void)labels::paint_target_inspection_label(nullptr, probe, std::nullopt, data, place, style);
    EXPECT_FALSE(text_shape(probe.shapes, "Ctrl+Alt+Click to pin"));
    const auto* south = text_shape(probe.shapes, "South");
    ASSERT_TRUE(south);
    // One unit in from the text's position is well within a text 5 * 5.5 = 27.5 wide and 10 high.
    // "South" is a hidden message, so the case also shows that rows below the divider react to the
    // pointer.
    const Pos2 over_south{south->pos.x + 1.0f, south->pos.y + 1.0f};

    // The label's top-left corner is at (10, 10). The point (10.5, 10.5) is therefore in the body
    // but before the first row, and (5, 5) lies between anchor and label, on the connector, which
    // does not count as hovering.
    const struct {
        const char* name;
        std::optional<Pos2> pointer;
        bool hovered;
        std::optional<std::string> row;
    } cases[] = {
        {"no pointer", std::nullopt, false, std::nullopt},
        {"over the second row", over_south, true, "South"},
        {"over the padding", Pos2{10.5f, 10.5f}, true, std::nullopt},
        {"beside the label", Pos2{5.0f, 5.0f}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lib_gui::plan::painter::RecordingShapeSink sink;
        const auto report = labels::paint_target_inspection_label(nullptr, sink, c.pointer, data, place, style);
        EXPECT_EQ(report.hovered, c.hovered);
        // Turning the reported row into an optional text lets one comparison catch a missing row,
        // an unexpected row and the wrong row.
        EXPECT_EQ(report.hovered_row ? std::optional(report.hovered_row->display_text) : std::nullopt, c.row);
    }
}

}  // namespace

}  // namespace inspection_labels_test
