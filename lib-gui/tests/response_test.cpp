/*
 * Feeds scripted pointer and keyboard input to a headless Dear ImGui window, one Input per frame,
 * and checks the flags of the Response that the toolkit reports for an item. Each test has a
 * lambda that draws the item and stores its response, overwriting or appending to what the last
 * frame left. The first frames run without input so that the item has a rectangle, and its centre
 * then serves as the pointer position. The flags describe single frames, so the order of the
 * inputs and the point at which each check stands are part of what is tested.
 */
#include "lib_gui/toolkit/response.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "lib_gui/testing/headless.hpp"

namespace response_test {

using lib_gui::Response;
using lib_gui::Sense;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;

namespace {

// Gives a pointer position inside the item; r has to come from a frame already drawn, since a
// default Response has no measured rectangle.
ImVec2 centre(const Response& r) {
    return ImVec2((r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2);
}

}  // namespace

TEST(Response, ButtonClickIsReportedOnReleaseOnly) {
    Headless gui;
    Response last;
    const auto draw = [&] {
        ImGui::Button("Press");
        last = lib_gui::item_response(gui.ctx());
    };
    gui.window_frame(draw);
    gui.window_frame(draw);
    const ImVec2 at = centre(last);

    // Hover, press, release and rest each take one frame. The click belongs to the release frame,
    // and the rest frame shows that it does not linger.
    gui.window_frame(draw, Input{at, false});
    EXPECT_TRUE(last.hovered);
    EXPECT_FALSE(last.clicked);
    gui.window_frame(draw, Input{at, true});
    EXPECT_FALSE(last.clicked);
    gui.window_frame(draw, Input{at, false});
    EXPECT_TRUE(last.clicked);
    EXPECT_FALSE(last.secondary_clicked);
    gui.window_frame(draw, Input{at, false});
    EXPECT_FALSE(last.clicked);

    // Secondary click: pressed and released with the other button.
    Input secondary{at};
    // The primary button stays up here, so the frame after it is a release of the secondary button
    // alone and must not count as an ordinary click.
    secondary.secondary_down = true;
    gui.window_frame(draw, secondary);
    gui.window_frame(draw, Input{at});
    EXPECT_TRUE(last.secondary_clicked);
    EXPECT_FALSE(last.clicked);
}

TEST(Response, DragStartsMovesAndStopsPastTheThreshold) {
    Headless gui;
    std::vector<Response> seen;
    const auto draw = [&] {
        seen.push_back(lib_gui::allocate_exact_size(gui.ctx(), lib_gui::Id::from_text("area"), {100, 100},
                                                    Sense::click_and_drag()));
    };
    gui.window_frame(draw);
    const ImVec2 at = centre(seen.back());
    // Offsets are measured from the press at the centre: 2 points stay under the drag threshold,
    // 20 pass it.
    const std::vector<Input> steps{
        {at, true},                            // press
        {ImVec2(at.x + 2, at.y), true},        // below the threshold
        {ImVec2(at.x + 20, at.y), true},       // past it: the drag starts
        {ImVec2(at.x + 30, at.y + 5), true},   // dragging
        {ImVec2(at.x + 30, at.y + 5), false},  // released: stops, no click
    };
    // Drops the response of the layout frame, so that seen[i] belongs to steps[i].
    seen.clear();
    for (const Input& step : steps) gui.window_frame(draw, step);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_FALSE(seen[1].dragged);
    EXPECT_TRUE(seen[2].drag_started && seen[2].dragged);
    EXPECT_FALSE(seen[3].drag_started);
    EXPECT_TRUE(seen[3].dragged);
    // drag_delta is the movement since the previous frame, not since the press: x goes from +20 to
    // +30, giving 10, and y from 0 to +5, giving 5.
    EXPECT_EQ(seen[3].drag_delta.x, 10.0f);
    EXPECT_EQ(seen[3].drag_delta.y, 5.0f);
    // In the release frame dragged is already false and drag_stopped takes its place, so code that
    // finishes a drag has to look at drag_stopped.
    EXPECT_TRUE(seen[4].drag_stopped);
    EXPECT_FALSE(seen[4].dragged);
    EXPECT_FALSE(seen[4].clicked);

    // A hover-only area never reports clicks or drags.
    Response hover;
    const auto draw_hover = [&] {
        hover = lib_gui::allocate_exact_size(gui.ctx(), {100, 100}, Sense::hover());
    };
    gui.click(at, draw_hover);
    EXPECT_TRUE(hover.hovered);
    EXPECT_FALSE(hover.clicked);
}

TEST(Response, TextFieldFocusIsGainedAndLost) {
    Headless gui;
    std::string text = "abc";
    Response field;
    Response other;
    const auto draw = [&] {
        ImGui::InputText("##field", &text);
        // item_response describes the item drawn last, so each call must directly follow its
        // widget; after the button it would report the button.
        field = lib_gui::item_response(gui.ctx());
        ImGui::Button("elsewhere");
        other = lib_gui::item_response(gui.ctx());
    };
    gui.window_frame(draw);
    gui.window_frame(draw);
    const ImVec2 in_field = centre(field);

    gui.window_frame(draw, Input{in_field, true});
    // Focus arrives with the press, not the release, and gained_focus holds for that one frame
    // while has_focus stays.
    EXPECT_TRUE(field.gained_focus);
    EXPECT_TRUE(field.has_focus);
    gui.window_frame(draw, Input{in_field, false});
    EXPECT_FALSE(field.gained_focus);
    EXPECT_TRUE(field.has_focus);

    Input typing{in_field};
    // The press at the field's centre put the cursor behind the short text, so the typed letter is
    // appended.
    typing.typed = "d";
    gui.window_frame(draw, typing);
    EXPECT_TRUE(field.changed);
    EXPECT_EQ(text, "abcd");
    gui.window_frame(draw, Input{in_field});
    EXPECT_FALSE(field.changed);

    // Pressing another item takes the focus away in that same frame; lost_focus is gone again on
    // the release.
    gui.window_frame(draw, Input{centre(other), true});
    EXPECT_TRUE(field.lost_focus);
    EXPECT_FALSE(field.has_focus);
    gui.window_frame(draw, Input{centre(other), false});
    EXPECT_FALSE(field.lost_focus);
}

TEST(Response, CheckboxChangeAndUnion) {
    Headless gui;
    bool value = false;
    Response box;
    const auto draw = [&] {
        ImGui::Checkbox("##box", &value);
        box = lib_gui::item_response(gui.ctx());
    };
    gui.window_frame(draw);
    gui.window_frame(draw);
    gui.click(centre(box), draw);
    EXPECT_TRUE(value);
    // The change is reported in the frame of the release, which toggled the value.
    EXPECT_TRUE(box.changed);

    // Uniting two responses joins their flags and grows the rectangle to enclose both: (0, 0)–(10,
    // 10) with (5, 5)–(20, 30) gives (0, 0)–(20, 30).
    Response a;
    a.rect = {{0, 0}, {10, 10}};
    Response b;
    b.rect = {{5, 5}, {20, 30}};
    b.changed = true;
    a |= b;
    EXPECT_TRUE(a.changed);
    EXPECT_EQ(a.rect, (lib_geometry::Rect{{0, 0}, {20, 30}}));
}

}  // namespace response_test
