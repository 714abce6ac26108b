// The project properties grid against a real project, driven by clicks and typed text:
// text fields commit trimmed values when left, the enumeration Apply follows its draft,
// the decision-point reset lists.
#include "lib_gui/editors/project_editor/project_editor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/channel.hpp"
#include "project_command_probe.hpp"

namespace project_editor_test {

namespace {

namespace pe = lib_gui::editors::project_editor;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;
using lib_project::project::Project;

struct Properties {
    lib_gui::testing::Headless gui{ImVec2(1280, 1000)};
    std::unique_ptr<Project> project;
    std::optional<project_command_probe::CommandProbe> probe;
    std::unique_ptr<pe::ProjectEditor> editor;
    std::vector<ModelCmd> sent;

    explicit Properties(lib_model::model::Model model) {
        project = std::move(*lib_project::project::Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(model)), lib_project::project::SettingsHandle::make(lib_settings::settings::Settings{}),
            lib_project::meta::Meta::new_project()));
        probe.emplace(*project);
        editor = std::make_unique<pe::ProjectEditor>(project->model(), project->dispatcher());
    }
    void frame(const lib_gui::testing::Input& input = {}) {
        gui.window_frame([&] { editor->show_ui(gui.ctx()); }, input);
    }
    // Where the grid shows `text` (a field's content, a button's label), after two
    // frames (a text new to the fonts is drawn from the frame after it was noted); as a
    // whole label unless `whole` is false.
    std::optional<lib_gui::testing::DrawnText> shown(std::string_view text, bool whole = true) {
        frame();
        frame();
        return lib_gui::testing::find_drawn_text(text, {}, whole);
    }
    // A click at `at`: the pointer there, pressed, released.
    void click(ImVec2 at) {
        frame(lib_gui::testing::Input{at});
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at});
    }
    // A click on the text `text` where the grid shows it; false when it is not shown.
    bool click(std::string_view text, bool whole = true) {
        const auto drawn = shown(text, whole);
        if (!drawn) return false;
        click(ImVec2(drawn->center().x, drawn->center().y));
        return true;
    }
    // Replaces the text of the field holding the keyboard with `text` (Control+A, then
    // typed; an empty text is a Backspace).
    void replace_text(const std::string& text) {
        lib_gui::testing::Input all;
        all.keys_down = {lib_gui::Key::A};
        all.modifiers.ctrl = true;
        frame(all);
        frame();
        lib_gui::testing::Input typed;
        if (text.empty()) {
            typed.keys_down = {lib_gui::Key::Backspace};
        } else {
            typed.typed = text;
        }
        frame(typed);
        frame();
    }
    // A click on the grid's empty corner: the field holding the keyboard lets go of it.
    void click_away() { click(ImVec2(1270.0f, 990.0f)); }
    // Runs the project until it was sent `expected` model commands, or with none expected
    // until everything sent so far came through; returns them.
    std::vector<ModelCmd> run(std::size_t expected = 0) { return probe->run(expected); }
    lib_model::model::Model& model_unlocked() { return const_cast<lib_model::model::Model&>(*project->model().read()); }
};

TEST(ProjectProperties, TextFieldsCommitTrimmedValuesOnceWhenLeft) {
    lib_model::model::Model model;
    model.name = "Hospital";
    model.description = "North wing";
    Properties p(std::move(model));
    p.frame();

    // Typed into the name, the description and the prefix, each left by a click on the
    // next field or beside the grid.
    ASSERT_TRUE(p.click("Hospital"));
    p.replace_text("  Clinic  ");
    ASSERT_TRUE(p.click("North wing"));
    p.replace_text("   ");
    ASSERT_TRUE(p.click("Group"));
    p.replace_text("");
    p.click_away();
    const auto commands = p.run(2);
    ASSERT_EQ(commands.size(), 2u);  // the prefix was "Group" already
    EXPECT_EQ(commands[0], (ModelCmd{ModelCmd::UpdateName{"Hospital", "Clinic"}}));
    EXPECT_EQ(commands[1], (ModelCmd{ModelCmd::UpdateDescription{"North wing", std::nullopt}}));
    EXPECT_EQ(p.project->model().read()->name, "Clinic");
    // The fields show what was stored: the trimmed name, the prefix put back.
    EXPECT_TRUE(p.shown("Clinic"));
    EXPECT_TRUE(p.shown("Group"));

    // Committing again sends nothing; a blank name may be stored.
    p.editor->commit_pending();
    EXPECT_TRUE(p.run().empty());
    ASSERT_TRUE(p.click("Clinic"));
    p.replace_text("  ");
    p.click_away();
    EXPECT_EQ(p.run(1), (std::vector<ModelCmd>{ModelCmd{ModelCmd::UpdateName{"Clinic", ""}}}));
}

TEST(ProjectProperties, TheHostCommitsAFieldStillBeingTyped) {
    lib_model::model::Model model;
    model.name = "Hospital";
    Properties p(std::move(model));
    ASSERT_TRUE(p.click("Hospital"));
    p.replace_text("Clinic ");
    EXPECT_TRUE(p.run().empty()) << "nothing while the field holds the keyboard";
    p.editor->commit_pending();
    EXPECT_EQ(p.run(1), (std::vector<ModelCmd>{ModelCmd{ModelCmd::UpdateName{"Hospital", "Clinic"}}}));
}

TEST(ProjectProperties, NamesFollowTheModelWhileNotBeingEdited) {
    lib_model::model::Model model;
    model.name = "Alpha";
    Properties p(std::move(model));
    p.probe->send(Msg{Msg::ExecuteModelCommand{ModelCmd{ModelCmd::UpdateName{"Alpha", "Beta"}}}});
    (void)p.run();
    EXPECT_TRUE(p.shown("Beta"));
    ASSERT_TRUE(p.click("Beta"));
    p.replace_text("typing");
    p.probe->send(Msg{Msg::ExecuteModelCommand{ModelCmd{ModelCmd::UpdateName{"Beta", "Gamma"}}}});
    (void)p.run();
    EXPECT_TRUE(p.shown("typing", false));  // the text cursor follows the text
    EXPECT_FALSE(p.shown("Gamma"));
}

TEST(ProjectProperties, EnumerationApplyIsEnabledByAChangedDraftAndSendsIt) {
    Properties p{lib_model::model::Model{}};
    const auto apply = [&] { return p.shown("Apply"); };
    ASSERT_TRUE(apply());
    EXPECT_FALSE(apply()->enabled());
    const auto before = p.project->model().read()->sign_enumeration;

    // Another first ordering chosen in its list: Apply is enabled and sends the draft.
    ASSERT_TRUE(p.click("Left to Right (x ASC)"));
    ASSERT_TRUE(p.click("Right to Left (x DESC)"));
    EXPECT_TRUE(apply()->enabled());
    p.click(ImVec2(apply()->center().x, apply()->center().y));
    const auto commands = p.run(1);
    ASSERT_EQ(commands.size(), 1u);
    const auto* set = commands[0].get_if<ModelCmd::SetSignEnumeration>();
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->settings, before);
    EXPECT_EQ(p.project->model().read()->sign_enumeration, set->settings);
    EXPECT_FALSE(apply()->enabled()) << "the baseline follows the model";

    // Chosen back and forth: the draft equals the model again, nothing to apply.
    ASSERT_TRUE(p.click("Right to Left (x DESC)"));
    ASSERT_TRUE(p.click("Left to Right (x ASC)"));
    ASSERT_TRUE(p.click("Left to Right (x ASC)"));
    ASSERT_TRUE(p.click("Right to Left (x DESC)"));
    EXPECT_FALSE(apply()->enabled());
}

TEST(ProjectProperties, TheResetListsHoldTheDecisionPointsThatDifferFromTheDefault) {
    model_fixture::SmallModel small;
    const auto a = small.point({1.0f, 1.0f});
    const auto b = small.point({2.0f, 1.0f});
    (void)small.point({3.0f, 1.0f}, model_fixture::PathPointKind::TargetPoint);
    small.model.default_only_keep_best_route_per_target = true;
    (*small.model.pathpoint_mut(b))->only_keep_best_route_per_target = false;
    const auto best = pe::decision_point_best_route_resets(small.model);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].point, small.id_of(b));
    EXPECT_FALSE(best[0].before);
    EXPECT_TRUE(best[0].after);
    small.model.default_first_hop_consistency_aggregation_guard = true;
    EXPECT_EQ(pe::decision_point_aggregation_guard_resets(small.model).size(), 2u);
    (void)a;
}

TEST(ProjectProperties, TheGridDrawsAndSendsNothingWithoutInput) {
    model_fixture::SmallModel small;
    Properties p(std::move(small.model));
    for (int i = 0; i < 3; ++i) p.frame();
    EXPECT_TRUE(p.run().empty());
}

}  // namespace

}  // namespace project_editor_test
