// A pop-up opened inside a region that tightened the style gets the window's normal
// style back, and the region's style is the same again after it.

#include "lib_gui/toolkit/style_scope.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/testing/headless.hpp"

namespace style_scope_test {

using lib_gui::testing::Headless;

// The `style` reference stays live, so each check reads what ImGui holds at that moment, while the
// three copies taken before the first push are the expected values.
TEST(UnmodifiedStyle, GivesTheValuesFromBeforeTheFirstChangeAndRestoresTheRegionsOnes) {
    Headless gui;
    gui.window_frame([&] {
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImVec2 spacing = style.ItemSpacing;
        const ImVec2 padding = style.WindowPadding;
        const float rounding = style.FrameRounding;
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing.x, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 0.0f));
        // With two entries for one variable, undoing only the latest would give (spacing.x, 0).
        // The scope has to reach the value from before the first push.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(1.0f, 1.0f));  // changed twice
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding + 5.0f);
        {
            const lib_gui::UnmodifiedStyle normal;
            EXPECT_EQ(style.ItemSpacing.x, spacing.x);
            EXPECT_EQ(style.ItemSpacing.y, spacing.y);
            EXPECT_EQ(style.WindowPadding.x, padding.x);
            EXPECT_EQ(style.WindowPadding.y, padding.y);
            EXPECT_EQ(style.FrameRounding, rounding);
        }
        // Once the scope ends, the latest pushed values apply again, (1, 1) for the spacing and
        // not the (spacing.x, 0) of the first push.
        EXPECT_EQ(style.ItemSpacing.x, 1.0f);
        EXPECT_EQ(style.ItemSpacing.y, 1.0f);
        EXPECT_EQ(style.WindowPadding.x, 2.0f);
        EXPECT_EQ(style.FrameRounding, rounding + 5.0f);
        // Must match the four pushes above, so that the next scope starts with an empty stack.
        ImGui::PopStyleVar(4);
        {
            const lib_gui::UnmodifiedStyle nothing_changed;
            // With nothing to undo, the scope must push nothing.
            EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
        }
    });
}

}  // namespace style_scope_test
