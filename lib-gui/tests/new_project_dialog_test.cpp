// The New project dialog, driven like the shell drives it: shown every frame until it
// answers Create or Cancelled, then dropped. Cancelling asks first only when a choice
// differs from the one the dialog opened with.
#include "lib_gui/editors/new_project_dialog.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_i18n/catalogues.hpp"

namespace new_project_dialog_test {

namespace {

namespace npd = lib_gui::editors;
using Kind = npd::NewProjectDialogOutcome::Kind;
using lib_model::units::LengthUnit;

struct Shell {
    lib_gui::testing::Headless gui{ImVec2(1280, 900)};
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    std::optional<npd::NewProjectDialog> dialog{
        npd::NewProjectDialog(npd::ProjectCreationOptions::suggest("en-GB", "en-GB"))};
    std::optional<npd::NewProjectDialogOutcome> answer;  // Create or Cancelled
    float frame_height = 0.0f;

    std::function<void()> draw() {
        return [this] {
            frame_height = ImGui::GetFrameHeight();
            if (!dialog) return;
            auto outcome = dialog->show(gui.ctx(), catalogues);
            if (outcome.kind != Kind::StillOpen) {
                answer = outcome;
                if (outcome.kind == Kind::Cancelled) dialog.reset();
            }
        };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame(draw());
    }
    // The topmost open dialog's window.
    ImGuiWindow* top() {
        ImGuiContext& g = *gui.ctx().imgui();
        return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    }
    // The footer's left and right buttons of the topmost dialog.
    void click_footer(bool right) {
        frames(8);  // the dialog settles at its size
        ImGuiWindow* window = top();
        ASSERT_NE(window, nullptr);
        const float y = window->Pos.y + window->Size.y - 15.0f - frame_height / 2.0f;
        const float x = right ? window->Pos.x + window->Size.x - 15.0f - 6.0f : window->Pos.x + 15.0f + 6.0f;
        gui.click(ImVec2(x, y), draw(), false);
        frames(1);
    }
    // Opens the combo showing `shown` (the `nth` place the dialog draws that text) and
    // picks `option` in its list.
    void choose(lib_i18n::MessageId shown, lib_i18n::MessageId option, std::size_t nth = 0) {
        frames(2);
        const auto places = lib_gui::testing::find_all_drawn_text(lib_gui::i18n::text(gui.ctx(), shown));
        ASSERT_GT(places.size(), nth);
        gui.click(ImVec2(places[nth].rect.center().x, places[nth].rect.center().y), draw(), false);
        frames(2);
        const auto listed = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(gui.ctx(), option));
        ASSERT_TRUE(listed);
        gui.click(ImVec2(listed->rect.center().x, listed->rect.center().y), draw(), false);
        frames(1);
    }
    // The project's length unit: the first of the dialog's combos showing a length.
    void choose_length_unit(lib_i18n::MessageId shown, lib_i18n::MessageId option) { choose(shown, option, 0); }
    void escape() {
        gui.press_key(lib_gui::Key::Escape, draw(), false);
        frames(1);
    }
    void click_beside() {
        gui.click(ImVec2(3, 3), draw(), false);
        frames(1);
    }
};

TEST(NewProjectDialog, LeavingWithoutAChangeClosesAtOnce) {
    const std::pair<const char*, std::function<void(Shell&)>> ways[] = {
        {"Cancel", [](Shell& s) { s.click_footer(true); }},
        {"Escape", [](Shell& s) { s.escape(); }},
        {"a click beside it", [](Shell& s) { s.click_beside(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        Shell s;
        s.frames(3);
        leave(s);
        ASSERT_TRUE(s.answer.has_value());
        EXPECT_EQ(s.answer->kind, Kind::Cancelled);
        EXPECT_FALSE(s.dialog.has_value());
    }
}

TEST(NewProjectDialog, AChangedChoiceAsksBeforeCancellingAndKeepEditingKeepsIt) {
    Shell s;
    s.frames(3);
    s.choose_length_unit("unit-metre", "unit-foot");
    ASSERT_EQ(s.dialog->options().length_unit, LengthUnit::Foot);
    s.click_footer(true);  // Cancel
    ASSERT_TRUE(s.dialog);
    EXPECT_TRUE(s.dialog->discard_confirmation_open());
    EXPECT_FALSE(s.answer);
    s.frames(2);
    s.click_footer(true);  // Keep editing
    ASSERT_TRUE(s.dialog);
    EXPECT_FALSE(s.dialog->discard_confirmation_open());
    EXPECT_EQ(s.dialog->options().length_unit, LengthUnit::Foot);
    EXPECT_FALSE(s.answer);

    s.frames(2);
    s.click_footer(true);  // Cancel again
    ASSERT_TRUE(s.dialog && s.dialog->discard_confirmation_open());
    s.frames(2);
    s.click_footer(false);  // Discard
    ASSERT_TRUE(s.answer);
    EXPECT_EQ(s.answer->kind, Kind::Cancelled);
    EXPECT_FALSE(s.dialog);
}

TEST(NewProjectDialog, AUnitChangedAndChangedBackCountsAsUnchanged) {
    Shell s;
    s.frames(2);
    ASSERT_EQ(s.dialog->options().length_unit, LengthUnit::Meter);
    s.choose_length_unit("unit-metre", "unit-foot");
    ASSERT_EQ(s.dialog->options().length_unit, LengthUnit::Foot);
    s.choose_length_unit("unit-foot", "unit-metre");
    ASSERT_EQ(s.dialog->options().length_unit, LengthUnit::Meter);
    s.escape();
    ASSERT_TRUE(s.answer);
    EXPECT_EQ(s.answer->kind, Kind::Cancelled);
}

TEST(NewProjectDialog, EscapeClosesTheConfirmationFirstThenAsksAgain) {
    Shell s;
    s.frames(2);
    s.choose("unit-millimetre", "unit-inch");
    ASSERT_EQ(s.dialog->options().presentation.sign_dimension_unit,
              lib_model::project_presentation::SignDimensionUnit::Inches);
    s.escape();
    s.frames(2);
    ASSERT_TRUE(s.dialog);
    ASSERT_TRUE(s.dialog->discard_confirmation_open());
    s.escape();  // closes only the confirmation
    ASSERT_TRUE(s.dialog);
    EXPECT_FALSE(s.dialog->discard_confirmation_open());
    s.frames(2);
    s.escape();  // Cancel on the dialog itself: the choices differ
    s.frames(1);
    ASSERT_TRUE(s.dialog);
    EXPECT_TRUE(s.dialog->discard_confirmation_open());
    EXPECT_FALSE(s.answer);
}

TEST(NewProjectDialog, CreateAnswersTheChoicesAndAnErrorKeepsTheDialogOpen) {
    Shell s;
    s.frames(2);
    s.choose_length_unit("unit-metre", "unit-foot");
    s.click_footer(false);  // Create
    ASSERT_TRUE(s.answer);
    EXPECT_EQ(s.answer->kind, Kind::Create);
    EXPECT_EQ(s.answer->options.length_unit, LengthUnit::Foot);

    // The shell could not make the project: the error shows, the choices stay.
    s.answer.reset();
    s.dialog->set_error("output formatting locale \"xx\" is not supported");
    s.frames(3);
    ASSERT_TRUE(s.dialog);
    EXPECT_EQ(s.dialog->options().length_unit, LengthUnit::Foot);
    EXPECT_FALSE(s.answer);
    s.click_footer(false);  // Create again
    ASSERT_TRUE(s.answer);
    EXPECT_EQ(s.answer->kind, Kind::Create);
}

}  // namespace

}  // namespace new_project_dialog_test
