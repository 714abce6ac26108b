// A dictionary delete batch run through the project: the delete with its undo, and a
// failing item that leaves the model as it was.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lib_model/commands/dictionary_edits/delete.hpp"
#include "lib_model/testing/dest_dict_selection_fixture.hpp"
#include "lib_project/project/project.hpp"

namespace dest_dict_delete_run_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_model::commands::dictionary_edits;

// A project on the selection's model with a real sign for the manual messages.
struct ProjectRun {
    std::unique_ptr<lib_project::project::Project> project;

    // Takes the selection by value and moves its model into the project, so a test must copy the
    // keys it still needs before handing the selection over. The point and sign are added first,
    // while the model still belongs to the fixture.
    explicit ProjectRun(Selection f) {
        // The messages sit on a sign of the model (their removal's undo re-creates them there).
        const auto at = f.point({50.0f, 0.0f});
        const SignKey sign = f.sign(at, f.double_sided);
        // The changed messages are gathered here and put back after the loop, so the container is
        // not modified while it is being iterated.
        std::vector<std::pair<SignMsgKey, lib_model::sign_msg::SignMsgType>> manuals;
        for (const auto& [key, message] : f.model.sign_messages) {
            if (const auto* manual = message.get_if<lib_model::sign_msg::SignMsgManual>()) {
                auto moved = *manual;
                // Only the sign part of the key is replaced; the rest of the message, and the key
                // it is stored under, stay the same.
                moved.sfk.sign = sign;
                manuals.emplace_back(key, lib_model::sign_msg::SignMsgType{moved});
            }
        }
        for (auto& [key, message] : manuals) (void)f.model.sign_messages.insert(key, std::move(message));
        project = std::move(*lib_project::project::Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(f.model)),
            lib_project::project::SettingsHandle::make(lib_settings::settings::Settings{}),
            lib_project::meta::Meta::new_project()));
    }
    const lib_model::model::Model& model() const { return *project->model().read(); }
};

TEST(DictionaryDeleteRun, ADeleteRunsAndUndoesThroughTheProject) {
    Selection f;
    const auto d1 = f.d1;
    const auto p1 = f.p1;
    ProjectRun run(std::move(f));
    // A copy, not a reference: the delete changes the project's own dictionary, and the undo is
    // compared with this earlier state.
    const auto dictionary_before = run.model().destination_dictionary;
    const std::vector<DestinationId> selection{d1};
    // The command is built from the impact on the model as it stands now; a later change to the
    // model is not reflected in it, which the next test makes use of.
    const auto command = build_delete_destinations_cmd(
        collect_destination_selection_impact(run.model(), selection, {}, false));
    ASSERT_TRUE(command);
    run.project->handle_model_command(*command);
    EXPECT_FALSE(run.model().destination_dictionary.destinations.contains(d1));
    // The path point itself survives the delete and only loses its binding, so the lookup still
    // succeeds while the destination id is none.
    EXPECT_EQ((*run.model().pathpoint_by_id(p1))->destination_id, std::nullopt);
    EXPECT_TRUE(run.model().sign_messages.manual_entries_for_source(DestinationNodeRef::destination(d1)).empty());
    ASSERT_TRUE(run.project->undo());
    EXPECT_EQ(run.model().destination_dictionary.destinations, dictionary_before.destinations);
    EXPECT_EQ(run.model().destination_dictionary.groups, dictionary_before.groups);
    EXPECT_EQ((*run.model().pathpoint_by_id(p1))->destination_id, std::optional(d1));
    // Both manual messages of the destination must return. Had they sat on a sign the model lacks,
    // the undo could not put them back, hence the move in ProjectRun.
    EXPECT_EQ(run.model().sign_messages.manual_entries_for_source(DestinationNodeRef::destination(d1)).size(), 2u);
}

TEST(DictionaryDeleteRun, AFailingLastItemLeavesTheModelAsItWas) {
    Selection f;
    const auto d1 = f.d1;
    ProjectRun run(std::move(f));
    const std::vector<DestinationId> selection{d1};
    const auto command = build_delete_destinations_cmd(
        collect_destination_selection_impact(run.model(), selection, {}, false));
    ASSERT_TRUE(command);
    // The destination goes meanwhile: the item run last (its removal) fails after the
    // bindings, messages and rows were taken away.
    run.project->model().write()->destination_dictionary_mut().destinations.erase(d1);
    // The snapshots are taken after the direct erase, so the expected state already lacks the
    // destination, while its messages and point bindings are still there for the command to remove
    // and restore.
    const auto dictionary_before = run.model().destination_dictionary;
    const auto messages_before = run.model().sign_messages;
    std::vector<std::optional<DestinationId>> bindings_before;
    // Bindings are listed in node order, so comparing the two lists catches a binding that moved
    // to another point as well as one that was lost.
    for (const auto& [index, point] : run.model().paths.nodes()) bindings_before.push_back(point.destination_id);

    run.project->handle_model_command(*command);

    EXPECT_EQ(run.model().destination_dictionary, dictionary_before);
    EXPECT_EQ(run.model().sign_messages, messages_before);
    std::vector<std::optional<DestinationId>> bindings_after;
    for (const auto& [index, point] : run.model().paths.nodes()) bindings_after.push_back(point.destination_id);
    EXPECT_EQ(bindings_after, bindings_before);
    // The erase above went straight to the model and the failed command must not be recorded, so
    // nothing is left to undo.
    EXPECT_TRUE(run.project->undo_manager().undo_stack().empty());
}

}  // namespace

}  // namespace dest_dict_delete_run_test
