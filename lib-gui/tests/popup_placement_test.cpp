// Where menus and pop-ups open: the decision for a point and for a control, then real
// frames of a drop-down button and a plan-style menu opened against the edges of the
// application window.

#include "lib_gui/toolkit/popup_placement.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/editors/sign_messages/dropdown_menu_button.hpp"
#include "lib_gui/testing/headless.hpp"

namespace popup_placement_test {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;

namespace {

// Both pure tests place against this window, so 1280 and 800 are the limits behind their expected
// positions.
const Rect kDisplay{{0, 0}, {1280, 800}};

// The right and bottom edges get half a unit of slack for rounding; the left and top edges get
// none.
bool inside(const ImGuiWindow& window, ImVec2 display) {
    return window.Pos.x >= 0.0f && window.Pos.y >= 0.0f && window.Pos.x + window.Size.x <= display.x + 0.5f &&
           window.Pos.y + window.Size.y <= display.y + 0.5f;
}

}  // namespace

TEST(PopupPlacement, AMenuAtAPointOpensThereOrFlipsOrShifts) {
    struct Case {
        const char* name;
        Pos2 point;
        Vec2 size;
        Pos2 expected;
    };
    // Down the list: 700 + 300 passes 800, so y flips to 700 - 300 = 400; 1200 + 200 passes 1280,
    // so x flips to 1000. At y 250 a height of 700 fits neither way, so y becomes 800 - 700 = 100.
    // A height of 900 would give -100, and the top edge wins with 0. A width of 1200 from x 150
    // fits neither side, giving 1280 - 1200 = 80.
    const Case cases[] = {
        {"room right and below: at the point", {100, 100}, {200, 300}, {100, 100}},
        {"low: above the point", {100, 700}, {200, 300}, {100, 400}},
        {"right: left of the point", {1200, 100}, {200, 300}, {1000, 100}},
        {"bottom-right corner: left of and above the point", {1200, 700}, {200, 300}, {1000, 400}},
        {"no room above either: pushed up to the bottom edge", {100, 250}, {200, 700}, {100, 100}},
        {"taller than the window: its top at the window's top", {100, 300}, {200, 900}, {100, 0}},
        {"wider than the room on both sides: pushed in from the right", {150, 100}, {1200, 100}, {80, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_gui::place_at_point(c.point, c.size, kDisplay), c.expected) << c.name;
    }
}

TEST(PopupPlacement, APopUpFromAControlOpensUnderItOrAboveOrAlignedToItsRightEdge) {
    struct Case {
        const char* name;
        Rect anchor;
        Vec2 size;
        Pos2 expected;
    };
    // Below starts at the control's bottom edge, above ends at its top edge: 720 + 200 passes 800,
    // so y is 700 - 200 = 500. At the right, 1270 - 150 = 1120. When neither side fits, the
    // roomier one is chosen and then pushed in: 500 above against 280 below gives 500 - 600,
    // raised to 0; 200 above against 580 below gives 220 + 700, pulled back to 100, which covers
    // the control.
    const Case cases[] = {
        {"room below: under the control", {{100, 100}, {180, 120}}, {150, 200}, {100, 120}},
        {"low: above the control", {{100, 700}, {180, 720}}, {150, 200}, {100, 500}},
        {"right edge: aligned with the control's right edge", {{1200, 100}, {1270, 120}}, {150, 200}, {1120, 120}},
        {"more room above than below, fits nowhere: above, pushed in", {{100, 500}, {180, 520}}, {150, 600}, {100, 0}},
        {"more room below than above, fits nowhere: below, pushed in", {{100, 200}, {180, 220}}, {150, 700}, {100, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_gui::place_below(c.anchor, c.size, kDisplay), c.expected) << c.name;
    }
}

TEST(PopupPlacement, ADropDownAtTheWindowsRightEdgeOpensInsideIt) {
    Headless gui;
    const auto draw = [&] {
        // The toolbar spans 1180 to 1280 by 740 to 800, flush with the display's bottom-right
        // corner.
        ImGui::SetNextWindowPos(ImVec2(1180, 740), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(100, 60), ImGuiCond_Always);
        ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDecoration);
        (void)lib_gui::editors::sign_messages::dropdown_menu_button(gui.ctx(), "Face actions", true, [] {
            ImGui::Selectable("Add manual message to every face of the sign");
            ImGui::Selectable("Copy the face's messages as tab-separated values");
            ImGui::Selectable("Export");
        }, {0, 0});
        ImGui::End();
    };
    // The window must have been drawn once before it can be found by name and the button's
    // position derived from it.
    gui.frame(draw);
    const ImGuiWindow* toolbar = ImGui::FindWindowByName("toolbar");
    ASSERT_NE(toolbar, nullptr);
    const ImVec2 button(toolbar->Pos.x + 20.0f, toolbar->Pos.y + 12.0f);
    // Hover, press and release each take a frame of their own, as a real click would.
    gui.frame(draw, Input(button));
    gui.frame(draw, Input(button, true));
    gui.frame(draw, Input(button, false));
    // A popup that fits its content learns its size by being drawn, so the placement is checked
    // over several frames, not only once it has settled.
    for (int i = 0; i < 3; ++i) {
        gui.frame(draw);
        const ImGuiContext& g = *GImGui;
        ASSERT_EQ(g.OpenPopupStack.Size, 1);
        const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(inside(*menu, ImGui::GetIO().DisplaySize))
            << "frame " << i << ": " << menu->Pos.x << "," << menu->Pos.y << " " << menu->Size.x << "x" << menu->Size.y;
        // Above the button (no room below it), never over it.
        EXPECT_LE(menu->Pos.y + menu->Size.y, toolbar->Pos.y + ImGui::GetStyle().WindowPadding.y + 0.5f)
            << "frame " << i;
    }
}

}  // namespace popup_placement_test
