// The message display editor: the draft's moves and choices keep their lists in normal
// form, the baseline follows the model without losing pending edits, and Apply sends
// one command that the project executes (and undoes) as one step.
#include "lib_gui/editors/project_editor/message_display_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>

#include "lib_gui/testing/headless.hpp"
#include "lib_model/commands/project_message_order.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_project/project/project.hpp"
#include "project_command_probe.hpp"

namespace message_display_editor_test {

namespace {

namespace pe = lib_gui::editors::project_editor;
using lib_model::commands::model::ModelCmd;
using lib_model::message_sorting::Direction;
using lib_model::message_sorting::DirectionIcon;
using lib_model::message_sorting::MessageSortField;
using lib_model::message_sorting::MessageSortRule;
using lib_model::message_sorting::ProjectMessageSorting;
using lib_model::message_sorting::SortDirection;
using lib_model::messenger::Msg;
using lib_model::text_render::UniversalFallbackFont;
using lib_project::project::Project;

using F = MessageSortField;
using enum UniversalFallbackFont;

// Reduces the rules to their fields, so that tests can compare the order without spelling out each
// sort direction.
std::vector<F> fields(const pe::MessageDisplayDraft& draft) {
    std::vector<F> out;
    for (const MessageSortRule& rule : draft.sort_rules) out.push_back(rule.field);
    return out;
}

// The fonts passed in become the baseline as well as the draft's list, so a new draft reports no
// changes until a test edits it.
pe::MessageDisplayDraft default_draft(std::vector<UniversalFallbackFont> fonts = {}) {
    return pe::MessageDisplayDraft::from(ProjectMessageSorting{}, fonts);
}

TEST(MessageDisplayDraft, MovingARuleSwapsNeighboursAndNeverLeavesTheList) {
    struct Case {
        std::size_t index;
        int delta;
        std::vector<F> order;
    };
    // The default order is Weight, Direction, Message, Distance. Index 0 with +1 swaps the first
    // two; a move past either end, or from an index outside the list such as 7, leaves the order
    // as it was.
    const Case cases[] = {
        {0, +1, {F::Direction, F::Weight, F::Message, F::Distance}},
        {3, -1, {F::Weight, F::Direction, F::Distance, F::Message}},
        {0, -1, {F::Weight, F::Direction, F::Message, F::Distance}},  // first cannot move up
        {3, +1, {F::Weight, F::Direction, F::Message, F::Distance}},  // last cannot move down
        {7, -1, {F::Weight, F::Direction, F::Message, F::Distance}},
    };
    for (const Case& c : cases) {
        auto draft = default_draft();
        draft.move_sort_rule(c.index, c.delta);
        EXPECT_EQ(fields(draft), c.order) << c.index << " " << c.delta;
        EXPECT_EQ(draft.sort_rules.size(), 4u);
    }
}

TEST(MessageDisplayDraft, TheDirectionRuleStaysAscending) {
    auto draft = default_draft();
    // The request is ignored without an error: the rule stays ascending and the draft still counts
    // as unchanged.
    draft.set_sort_direction(1, SortDirection::Desc);  // the Direction rule
    EXPECT_EQ(draft.sort_rules[1], (MessageSortRule{F::Direction, SortDirection::Asc}));
    EXPECT_FALSE(draft.settings_changed());
    draft.set_sort_direction(0, SortDirection::Asc);  // Weight
    EXPECT_EQ(draft.sort_rules[0], (MessageSortRule{F::Weight, SortDirection::Asc}));
    EXPECT_TRUE(draft.settings_changed());
}

TEST(MessageDisplayDraft, DirectionsMoveAcrossTheTwoGridsAndIconsChangeOnlyWhenDifferent) {
    auto draft = default_draft();
    // Both grids show one list of 14 entries, so moving index 8 up swaps it with index 7, across
    // the border between the grids.
    draft.move_direction(8, -1);  // the top of the second grid moves up
    EXPECT_EQ(draft.direction_entries[7].direction, Direction::ForwardThenRight);
    EXPECT_EQ(draft.direction_entries[8].direction, Direction::Backward);
    // Index 13 is the last entry, so moving it down does nothing.
    draft.move_direction(13, +1);
    EXPECT_EQ(draft.direction_entries.size(), 14u);
    EXPECT_EQ(draft.direction_entries[13].direction, Direction::TurnAroundCounterClockwise);

    auto icons = default_draft();
    EXPECT_FALSE(icons.set_direction_icon(0, DirectionIcon::ArrowUp));  // the icon shown already
    EXPECT_FALSE(icons.settings_changed());
    EXPECT_TRUE(icons.set_direction_icon(0, DirectionIcon::ArrowLeft));
    EXPECT_EQ(icons.direction_entries[0].icon, DirectionIcon::ArrowLeft);
    EXPECT_TRUE(icons.settings_changed());
}

TEST(MessageDisplayDraft, FontsAreListedOnceInTheOrderTicked) {
    struct Step {
        std::function<void(pe::MessageDisplayDraft&)> act;
        std::vector<UniversalFallbackFont> order;
    };
    auto draft = default_draft({JP});
    // The steps act on one draft in turn, so each expected order builds on the one before: JP
    // alone, then JP and SC, then SC and JP after the move, and finally an empty list.
    const Step steps[] = {
        {[](auto& d) { d.set_font_listed(SC, true); }, {JP, SC}},
        {[](auto& d) { d.set_font_listed(JP, true); }, {JP, SC}},  // already listed
        {[](auto& d) { d.move_font(1, -1); }, {SC, JP}},
        {[](auto& d) { d.move_font(1, +1); }, {SC, JP}},  // last stays
        {[](auto& d) { d.set_font_listed(SC, false); }, {JP}},
        {[](auto& d) { d.set_font_listed(JP, false); }, {}},
    };
    for (const Step& step : steps) {
        step.act(draft);
        EXPECT_EQ(draft.font_order, step.order);
    }
    // An emptied order differs from the model's non-empty one.
    EXPECT_TRUE(draft.settings_changed());
}

TEST(MessageDisplayDraft, ResetToDefaultChangesOnlyWhatDiffersFromTheDefaults) {
    auto plain = default_draft();
    plain.reset_defaults();
    // Defaults reset onto defaults leave nothing to send, so Apply stays disabled even when a
    // manual order could be reset.
    EXPECT_FALSE(plain.settings_changed());
    EXPECT_FALSE(plain.apply_enabled(true));

    auto edited = default_draft({KR});
    edited.move_sort_rule(0, 1);
    edited.reset_manual_order = true;
    edited.reset_defaults();
    EXPECT_EQ(fields(edited), (std::vector<F>{F::Weight, F::Direction, F::Message, F::Distance}));
    // The rules are back at their defaults, but the baseline still lists KR. The emptied font list
    // is therefore a pending change, and settings_changed stays true below.
    EXPECT_TRUE(edited.font_order.empty());
    EXPECT_TRUE(edited.reset_manual_order);  // left as it was
    EXPECT_TRUE(edited.settings_changed());
}

TEST(MessageDisplayDraft, TheResetBoxAloneEnablesApplyOnlyWhenAnOrderCanBeReset) {
    auto draft = default_draft();
    draft.reset_manual_order = true;
    // The argument says whether there is a manual order to reset. The ticked box counts only when
    // there is one, as no setting differs here.
    EXPECT_TRUE(draft.apply_enabled(true));
    EXPECT_FALSE(draft.apply_enabled(false));
    // Resyncing with false as the last argument also clears the tick, so it cannot linger once no
    // order can be reset.
    draft.resync(ProjectMessageSorting{}, {}, false);
    EXPECT_FALSE(draft.reset_manual_order);
}

TEST(MessageDisplayDraft, TheBaselineFollowsTheModelAndPendingEditsSurvive) {
    ProjectMessageSorting changed;
    changed.message_sort_spec.rules = {{F::Message, SortDirection::Asc}};
    // The checks below compare with the sorting that create returns, not with the single rule
    // written above.
    changed = ProjectMessageSorting::create(changed.message_sort_spec, changed.direction_presentation_spec,
                                            changed.project_locale);
    struct Case {
        const char* name;
        bool edited;
    };
    for (const Case c : {Case{"no edits", false}, Case{"pending edits", true}}) {
        SCOPED_TRACE(c.name);
        auto draft = default_draft();
        // Only the font list is edited, yet the resync below must leave the sort rules alone too:
        // one pending edit holds back the whole draft, while current still takes the model's new
        // value.
        if (c.edited) draft.set_font_listed(TC, true);
        draft.resync(changed, {}, true);
        EXPECT_EQ(draft.current, changed);
        if (c.edited) {
            EXPECT_EQ(draft.font_order, std::vector<UniversalFallbackFont>{TC});
            EXPECT_EQ(fields(draft).front(), F::Weight);  // the edited lists stay
            EXPECT_TRUE(draft.settings_changed());
        } else {
            EXPECT_EQ(draft.sort_rules, changed.message_sort_spec.rules);
            EXPECT_FALSE(draft.settings_changed());
        }
    }
}

// --- Against a project ----------------------------------------------------------------

struct Display {
    // Members are destroyed in reverse order, so the editor and the probe go before the project
    // they were built from, and the headless context goes last. Keep this order when adding
    // members.
    lib_gui::testing::Headless gui{ImVec2(1280, 1000)};
    std::unique_ptr<Project> project;
    std::optional<project_command_probe::CommandProbe> probe;
    std::unique_ptr<pe::MessageDisplayEditor> editor;

    Display() {
        model_fixture::SmallModel small;
        project = std::move(*Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(small.model)),
            lib_project::project::SettingsHandle::make(lib_settings::settings::Settings{}),
            lib_project::meta::Meta::new_project()));
        // The probe is set up before the editor exists, so it is in place before the editor can
        // send anything.
        probe.emplace(*project);
        editor = std::make_unique<pe::MessageDisplayEditor>(project->model(), project->dispatcher());
    }
    void frame() {
        gui.window_frame([&] { editor->show_with_group_gap(gui.ctx(), true, 9.0f); });
    }
    // Runs the project until it was sent `expected` model commands, or with none expected
    // until everything sent so far came through; returns them.
    std::vector<ModelCmd> run(std::size_t expected) { return probe->run(expected); }
    // Reads the sorting from the model instead of the draft, which shows that a sent command was
    // really executed.
    ProjectMessageSorting model_sorting() {
        return lib_model::commands::model::project_message_sorting(*project->model().read());
    }
};

TEST(MessageDisplayEditor, ApplySendsOneCommandAndTheDraftFollowsTheModelThroughUndo) {
    Display d;
    d.frame();
    EXPECT_FALSE(d.editor->draft().apply_enabled(false));
    // Swaps Message and Distance, so index 2 holds Distance in the model once the command has run.
    // The font edit travels in the same command.
    d.editor->draft().move_sort_rule(2, +1);
    d.editor->draft().set_font_listed(HK, true);
    d.editor->dispatch_message_sorting_update(false);
    const auto sent = d.run(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ModelCmd::description(sent[0]).message, lib_i18n::MessageId("history-update-project-message-display"));
    // The draft catches up with the model while the editor is drawn, so a frame is needed after
    // the command before settings_changed can be false.
    d.frame();
    EXPECT_EQ(d.model_sorting().message_sort_spec.rules[2].field, F::Distance);
    EXPECT_EQ(d.project->model().read()->universal_font_order, std::vector<UniversalFallbackFont>{HK});
    EXPECT_FALSE(d.editor->draft().settings_changed());

    // Undone while open without edits: every list shows the restored values.
    ASSERT_TRUE(d.project->undo().has_value());
    // Lets the undo come through before the next frame, which then brings the restored values into
    // the draft.
    d.run(0);
    d.frame();
    EXPECT_EQ(d.editor->draft().sort_rules, ProjectMessageSorting{}.message_sort_spec.rules);
    EXPECT_TRUE(d.editor->draft().font_order.empty());
    EXPECT_FALSE(d.editor->draft().settings_changed());
}

TEST(MessageDisplayEditor, NothingToApplySendsNothing) {
    Display d;
    d.frame();
    d.editor->dispatch_message_sorting_update(true);
    // Waiting for zero commands drains everything sent so far, so an empty result means that the
    // dispatch sent nothing, not that a command is still on its way.
    EXPECT_TRUE(d.run(0).empty());
}

TEST(MessageDisplayEditor, TheDialogDrawsAndKeepsItsDraftAcrossFrames) {
    Display d;
    // The edit is made before the first frame, so it has to survive the editor's first sync with
    // the model as well as the later ones.
    d.editor->draft().move_direction(0, +1);
    for (int i = 0; i < 3; ++i) {
        d.gui.frame([&] { EXPECT_TRUE(pe::show_message_display_dialog(d.gui.ctx(), *d.editor)); });
    }
    EXPECT_EQ(d.editor->draft().direction_entries[0].direction, Direction::Left);
    EXPECT_TRUE(d.editor->draft().settings_changed());
}

// The dialog under its own modal id, as high as its lists (not the screen's limit), with
// a footer whose Close button ends it.
TEST(MessageDisplayEditor, TheDialogShrinksToItsBodyAndItsCloseButtonEndsIt) {
    Display d;
    lib_gui::testing::Headless& gui = d.gui;
    gui.frame({});
    // On a screen this tall, a dialog that filled the height available to it would stand out
    // clearly from one that fits its lists.
    ImGui::GetIO().DisplaySize = ImVec2(1280, 2400);
    bool open = true;
    const auto draw = [&] { open = pe::show_message_display_dialog(gui.ctx(), *d.editor); };
    // ImGui sizes a window from the contents measured in earlier frames, so the dialog needs a few
    // frames to settle before its size is checked.
    for (int i = 0; i < 4; ++i) gui.frame(draw);
    ASSERT_TRUE(open);
    const ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    const ImGuiID modal_id = lib_gui::Id::from_text("message_display_modal").value;
    // ImGui hashes a popup's name with the current id scope as the seed. The match shows that the
    // dialog was opened inside the scope of its own modal id, not that of the window around it.
    EXPECT_EQ(g.OpenPopupStack[0].PopupId, ImHashStr("message_display_modal", 0, modal_id));
    const ImGuiWindow* dialog = g.OpenPopupStack[0].Window;
    ASSERT_NE(dialog, nullptr);
    // The limit works out at 2140, well below the screen height of 2400.
    EXPECT_LT(dialog->Size.y, 2400.0f - 160.0f - 100.0f) << "the body shrinks to its contents";
    EXPECT_FALSE(dialog->ScrollbarY);
    // Close: the last button, at the bottom right of the dialog.
    const ImVec2 close(dialog->Pos.x + dialog->Size.x - dialog->WindowPadding.x - 10.0f,
                       dialog->Pos.y + dialog->Size.y - dialog->WindowPadding.y - 8.0f);
    // Hover, press and release each get a frame, because an ImGui button by default fires when the
    // mouse is released over it; the draw in the last frame then sets open to false.
    gui.frame(draw, lib_gui::testing::Input(close));
    gui.frame(draw, lib_gui::testing::Input(close, true));
    gui.frame(draw, lib_gui::testing::Input(close, false));
    EXPECT_FALSE(open);
}

}  // namespace

}  // namespace message_display_editor_test
