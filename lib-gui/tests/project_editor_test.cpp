// The project properties grid against a real project: text fields commit trimmed values
// when left, the enumeration Apply follows its draft, the decision-point reset lists.
#include "lib_gui/editors/project_editor/project_editor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "lib_gui/testing/headless.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/channel.hpp"

namespace project_editor_test {

namespace {

namespace pe = lib_gui::editors::project_editor;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Messenger;
using lib_model::messenger::Msg;
using lib_project::project::Project;

struct Properties {
    lib_gui::testing::Headless gui{ImVec2(1280, 1000)};
    std::unique_ptr<Project> project;
    std::optional<Messenger> probe;
    std::unique_ptr<pe::ProjectEditor> editor;
    std::vector<ModelCmd> sent;

    explicit Properties(lib_model::model::Model model) {
        project = std::move(*lib_project::project::Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(model)), lib_project::project::SettingsHandle::make(lib_settings::settings::Settings{}),
            lib_project::meta::Meta::new_project()));
        probe.emplace(project->dispatcher().add_sender());
        editor = std::make_unique<pe::ProjectEditor>(project->model(), project->dispatcher());
    }
    void frame() {
        gui.window_frame([&] { editor->show_ui(gui.ctx()); });
    }
    // Runs the project until it was sent `expected` model commands (the bus delivers on
    // its own thread); returns them.
    std::vector<ModelCmd> run(std::size_t expected = 0) {
        std::vector<ModelCmd> commands;
        for (int i = 0; i < 100; ++i) {
            project->check_and_handle_messages();
            while (auto msg = probe->try_recv()) {
                if (const auto* m = msg->get_if<Msg::ExecuteModelCommand>()) commands.push_back(m->command);
            }
            if (expected > 0 && commands.size() >= expected) break;
            if (expected == 0 && i >= 5) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        project->check_and_handle_messages();
        return commands;
    }
    lib_model::model::Model& model_unlocked() { return const_cast<lib_model::model::Model&>(*project->model().read()); }
};

TEST(ProjectProperties, TextFieldsCommitTrimmedValuesOnce) {
    lib_model::model::Model model;
    model.name = "Hospital";
    model.description = "North wing";
    Properties p(std::move(model));
    p.frame();

    p.editor->name_draft() = "  Clinic  ";
    p.editor->mark_name_dirty();
    p.editor->description_draft() = "   ";
    p.editor->mark_description_dirty();
    p.editor->group_prefix_draft() = "";
    p.editor->mark_group_prefix_dirty();
    p.editor->commit_pending();
    const auto commands = p.run(2);
    ASSERT_EQ(commands.size(), 2u);  // the prefix was "Group" already
    EXPECT_EQ(commands[0], (ModelCmd{ModelCmd::UpdateName{"Hospital", "Clinic"}}));
    EXPECT_EQ(commands[1], (ModelCmd{ModelCmd::UpdateDescription{"North wing", std::nullopt}}));
    EXPECT_EQ(p.editor->name_draft(), "Clinic");
    EXPECT_EQ(p.editor->group_prefix_draft(), "Group");
    EXPECT_EQ(p.project->model().read()->name, "Clinic");

    // Committing again sends nothing; a blank name may be stored.
    p.editor->commit_pending();
    EXPECT_TRUE(p.run().empty());
    p.editor->name_draft() = "  ";
    p.editor->mark_name_dirty();
    p.editor->commit_pending();
    EXPECT_EQ(p.run(1), (std::vector<ModelCmd>{ModelCmd{ModelCmd::UpdateName{"Clinic", ""}}}));
}

TEST(ProjectProperties, NamesFollowTheModelWhileNotBeingEdited) {
    lib_model::model::Model model;
    model.name = "A";
    Properties p(std::move(model));
    p.probe->notify_dispatcher(Msg{Msg::ExecuteModelCommand{ModelCmd{ModelCmd::UpdateName{"A", "B"}}}});
    (void)p.run(1);
    p.frame();
    EXPECT_EQ(p.editor->name_draft(), "B");
    p.editor->name_draft() = "typing";
    p.editor->mark_name_dirty();
    p.probe->notify_dispatcher(Msg{Msg::ExecuteModelCommand{ModelCmd{ModelCmd::UpdateName{"B", "C"}}}});
    (void)p.run(1);
    p.frame();
    EXPECT_EQ(p.editor->name_draft(), "typing");
}

TEST(ProjectProperties, EnumerationApplyNeedsAValidChangedDraft) {
    Properties p{lib_model::model::Model{}};
    p.frame();
    EXPECT_FALSE(p.editor->enumeration_apply_enabled());
    const float original = p.editor->enumeration_draft().nearby_m;
    p.editor->enumeration_draft().nearby_m = -1.0f;
    EXPECT_FALSE(p.editor->enumeration_apply_enabled());
    p.editor->enumeration_draft().nearby_m = original;
    EXPECT_FALSE(p.editor->enumeration_apply_enabled());
    p.editor->enumeration_draft().nearby_m = original + 2.0f;
    EXPECT_TRUE(p.editor->enumeration_apply_enabled());
    p.editor->apply_enumeration();
    ASSERT_EQ(p.run(1).size(), 1u);
    p.frame();  // the baseline follows the model
    EXPECT_FALSE(p.editor->enumeration_apply_enabled());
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
