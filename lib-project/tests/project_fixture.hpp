#pragma once
// An open project without views, for tests that drive commands, undo and redo through
// `Project` and compare the model's stored form between the steps. Automatic updating of
// sign messages is off unless asked for; on, the regeneration runs without delay and
// `settle` waits for it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "../../lib-model/tests/stored_without_automatic.hpp"
#include "../../lib-model/tests/undo_round_trip.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_project/project/project.hpp"

namespace project_fixture {

enum class Updating { Off, Automatic };

struct OpenProject {
    std::unique_ptr<lib_project::project::Project> project;

    explicit OpenProject(lib_model::model::Model model, Updating updating = Updating::Off) {
        lib_settings::settings::Settings settings;
        settings.user.auto_update_sign_msgs = updating == Updating::Automatic;
        if (updating == Updating::Automatic) settings.user.debouncer_delay = 0;
        project = std::move(*lib_project::project::Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(model)),
            lib_project::project::SettingsHandle::make(std::move(settings)), lib_project::meta::Meta::new_project()));
    }

    const lib_model::commands::ModelHandle& model() const { return project->model(); }
    // Waits until no regeneration the steps asked for is left to run (at once with
    // automatic updating off); false when one still runs after a minute.
    [[nodiscard]] bool settle() const {
        const auto watch = model().read()->debouncer->worker_watch();
        return watch.wait_until_no_workers(std::chrono::minutes(1));
    }
    // The stored form without the automatic messages (a sign that comes back has them
    // made again, under fresh keys).
    std::string stored() const { return stored_without_automatic(project->model()); }
    std::size_t undo_steps() const { return project->undo_manager().undo_stack().size(); }
    std::size_t redo_steps() const { return project->undo_manager().redo_stack().size(); }

    // Undoes and redoes the last step `cycles` times through the project: after each
    // undo the stored form must be `before`, after each redo `after`.
    void expect_undo_and_redo(const std::string& before, const std::string& after, int cycles = 1) const {
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            auto undone = project->undo();
            ASSERT_TRUE(undone) << "undo " << cycle << " failed: " << undone.error().message;
            EXPECT_EQ(undo_round_trip::difference(stored(), before), "") << "after undo " << cycle;
            auto redone = project->redo();
            ASSERT_TRUE(redone) << "redo " << cycle << " failed: " << redone.error().message;
            EXPECT_EQ(undo_round_trip::difference(stored(), after), "") << "after redo " << cycle;
        }
    }
};

}  // namespace project_fixture
