/*
 * Checks the toolkit's shape geometry and its painting. The dash tests call the cutting functions
 * directly and compare end points, without a window. The last test moves shapes held in the Shape
 * variant, then paints them in a headless frame and looks only at whether the draw list grew.
 */
#include "lib_gui/toolkit/shapes.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/testing/headless.hpp"

namespace shapes_test {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_gui::LineSegmentShape;
using lib_gui::Stroke;

namespace {

// The end points of one dash, without the stroke, so that the expected values stay short.
struct Dash {
    Pos2 from;
    Pos2 to;
};

// Runs dashed_line with a fixed stroke, which has no part in where the cuts fall, and keeps the
// end points in path order.
std::vector<Dash> dashes(std::vector<Pos2> path, float dash, float gap, float offset) {
    std::vector<Dash> out;
    for (const auto& s :
         lib_gui::dashed_line(path, Stroke{1.5f, lib_gui::GuiColor::from_rgb(0, 0, 0)}, dash, gap, offset)) {
        out.push_back({s.from, s.to});
    }
    return out;
}

}  // namespace

TEST(DashedLine, CutsThePathIntoDashes) {
    struct Case {
        const char* name;
        std::vector<Pos2> path;
        float dash;
        float gap;
        float offset;
        std::vector<std::pair<Pos2, Pos2>> expected;
    };
    // The offset says how far into the pattern the path begins. With dash 10 and gap 10, offset 15
    // starts inside the gap with 5 left, so the first dash runs from 5 to 15; offset -5 wraps to
    // the same place. At a corner the pattern goes on but the segment is split: a dash of 8 over a
    // first side of 6 gives pieces of 6 and 2, then the gap of 4 puts the next dash at (6, 6). The
    // last dash is cut at the path's end.
    const Case cases[] = {
        {"straight",
         {{0, 0}, {35, 0}},
         10,
         5,
         0,
         {{{0, 0}, {10, 0}}, {{15, 0}, {25, 0}}, {{30, 0}, {35, 0}}}},
        {"offset into the gap", {{0, 0}, {30, 0}}, 10, 10, 15, {{{5, 0}, {15, 0}}, {{25, 0}, {30, 0}}}},
        {"negative offset", {{0, 0}, {20, 0}}, 10, 10, -5, {{{5, 0}, {15, 0}}}},
        {"the pattern runs across a corner",
         {{0, 0}, {6, 0}, {6, 10}},
         8,
         4,
         0,
         {{{0, 0}, {6, 0}}, {{6, 0}, {6, 2}}, {{6, 6}, {6, 10}}}},
        {"no gap draws the whole path",
         {{0, 0}, {25, 0}},
         10,
         0,
         0,
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {25, 0}}}},
        {"zero-length dashes are skipped",
         {{0, 0}, {0, 0}, {10, 0}},
         4,
         2,
         0,
         {{{0, 0}, {4, 0}}, {{6, 0}, {10, 0}}}},
        {"no dash length: nothing", {{0, 0}, {10, 0}}, 0, 5, 0, {}},
        {"one point: nothing", {{0, 0}}, 5, 5, 0, {}},
    };
    for (const Case& c : cases) {
        const auto got = dashes(c.path, c.dash, c.gap, c.offset);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the size
        // of one.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].from, c.expected[i].first) << c.name << " dash " << i;
            EXPECT_EQ(got[i].to, c.expected[i].second) << c.name << " dash " << i;
        }
    }
}

TEST(DashedLine, RectangleOutlineGoesRoundAllFourSides) {
    // 40 × 20 with dash 10, gap 10: 120 points of outline, six dashes.
    const auto segments = lib_gui::dashed_rect(Rect{{0, 0}, {40, 20}}, Stroke{1.5f, {}}, 10, 10);
    // The pattern repeats every 20 points, so dashes start at 0, 20, 40, 60, 80 and 100 along the
    // outline. None crosses a corner, which is why six dashes are also six segments.
    ASSERT_EQ(segments.size(), 6u);
    EXPECT_EQ(segments[2].from, (Pos2{40, 0}));  // the third dash starts at the corner
    EXPECT_EQ(segments[2].to, (Pos2{40, 10}));
    // The last dash starts 100 points along, at the lower left corner, and runs up the left side;
    // the gap from 110 to 120 closes the outline.
    EXPECT_EQ(segments.back().from, (Pos2{0, 20}));
    EXPECT_EQ(segments.back().to, (Pos2{0, 10}));
}

TEST(Shapes, TranslateAndPaint) {
    lib_gui::Shape rect =
        lib_gui::RectShape{Rect{{0, 0}, {4, 4}}, 1.0f, lib_gui::GuiColor::from_rgb(1, 2, 3), {}};
    // Moves the shape in place, whichever alternative the variant holds; both corners shift by
    // (10, 20), so the size stays 4 × 4.
    lib_gui::translate(rect, {10, 20});
    EXPECT_EQ(std::get<lib_gui::RectShape>(rect).rect, (Rect{{10, 20}, {14, 24}}));
    lib_gui::Shape path = lib_gui::PathShape{{{0, 0}, {1, 1}}, false, {}, {}};
    lib_gui::translate(path, {1, 2});
    EXPECT_EQ(std::get<lib_gui::PathShape>(path).points[1], (Pos2{2, 3}));

    // Painting adds vertices to the window's draw list, in the toolkit's colours.
    lib_gui::testing::Headless gui;
    int before = 0;
    int after = 0;
    gui.window_frame([&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        // Both counts are taken inside the same frame, since ImGui resets a window's draw list
        // when a new frame begins.
        before = list->VtxBuffer.Size;
        lib_gui::Painter painter(gui.ctx());
        // The text made first: GCC 12 at -O3 takes the clean-up of a half-made shape for a
        // use of an unset font name.
        std::string label = "label";
        const lib_gui::Shape shapes[] = {
            rect, path,
            lib_gui::CircleShape{{50, 50}, 5, lib_gui::GuiColor::from_premultiplied(0, 0, 0, 128), {}},
            lib_gui::TextShape{{60, 60}, {}, std::move(label), lib_gui::GuiColor::from_rgb(255, 255, 255)}};
        painter.add(shapes);
        painter.dashed_line(std::vector<Pos2>{{0, 0}, {100, 0}},
                            Stroke{1.0f, lib_gui::GuiColor::from_rgb(0, 0, 0)}, 10, 10);
        after = list->VtxBuffer.Size;
    });
    // Only growth is checked, as the exact number of vertices depends on ImGui's anti-aliasing and
    // on how finely it divides circles.
    EXPECT_GT(after, before);
}

}  // namespace shapes_test
