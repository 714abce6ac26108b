// The project's two modal dialogs in the running application: each as high as its
// fields (not the screen's limit), closed by the Close button of its footer.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app_harness.hpp"
#include "lib_ovx/project_window.hpp"

namespace project_dialogs_test {

namespace {

using app_harness::Harness;

// The open modal dialog, after a few frames.
const ImGuiWindow* shown_dialog(Harness& h) {
    h.frames(4);
    const ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.Size != 1) return nullptr;
    return g.OpenPopupStack[0].Window;
}

void click_close(Harness& h, const ImGuiWindow& dialog) {
    const ImVec2 close(dialog.Pos.x + dialog.Size.x - dialog.WindowPadding.x - 10.0f,
                       dialog.Pos.y + dialog.Size.y - dialog.WindowPadding.y - 8.0f);
    h.frame(lib_gui::testing::Input(close));
    h.frame(lib_gui::testing::Input(close, true));
    h.frame(lib_gui::testing::Input(close, false));
    h.frames(2);
}

TEST(ProjectDialogs, EachShrinksToItsFieldsAndItsCloseButtonEndsIt) {
    Harness h;
    h.open(h.copy_fixture(4, "station.ovx"));
    ASSERT_TRUE(h.project_open());
    ImGui::GetIO().DisplaySize = ImVec2(1280, 2400);
    auto* window = h.project_window();
    ASSERT_NE(window, nullptr);

    window->open_project_properties_dialog();
    const ImGuiWindow* properties = shown_dialog(h);
    ASSERT_NE(properties, nullptr);
    EXPECT_LT(properties->Size.y, 2400.0f - 160.0f - 100.0f);
    click_close(h, *properties);
    EXPECT_FALSE(window->project_properties_open());

    window->open_message_display_dialog();
    const ImGuiWindow* display = shown_dialog(h);
    ASSERT_NE(display, nullptr);
    EXPECT_LT(display->Size.y, 2400.0f - 160.0f - 100.0f);
    click_close(h, *display);
    EXPECT_FALSE(window->message_display_open());
}

}  // namespace

}  // namespace project_dialogs_test
