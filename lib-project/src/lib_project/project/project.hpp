#pragma once
// One open project: its model and settings behind their reader-writer locks, its message
// bus, its undo history and its views, and the one road by which views change the
// model: command requests on the bus, executed here on the main thread as undo steps.
//
//     auto project = Project::build_from_model_settings(std::move(model), std::move(settings), make_views);
//     project->set_repaint_request([repaint] { repaint(); });   // once, on the first shown frame
//     project->check_and_handle_messages();                      // every frame, before the dock is drawn
//
// Bus clients: the project is client 0, the model's own (send-only) messenger client 1,
// then the views in the order they are built.
//
// Per frame `check_and_handle_messages` takes every waiting message and handles it
// completely before the next: level tabs open and close with their levels, the end of a
// long model operation becomes a notice, the dictionary editor's stored UI state marks
// the settings changed, and command requests run through the undo manager with a copy
// of the user settings (no lock is held while a command runs). A failing command is
// logged and leaves both histories as they were; a failing command made of several
// steps (a composite, multi or batch command) has taken back the steps it had made and
// is also shown to the user ("notice-operation-failed").
//
// Model command batches (`BeginModelCommandBatch` … `FinishModelCommandBatch`) become one
// undo step, and keep sign-message regeneration for their commands until they end. A
// batch never stays open for good: besides its finish, the next batch, an undo or redo
// through the project, a single command request from the client that opened it (it has
// left the gesture) and the closing of that client's level tab each close it first.
//
// Threads: everything here runs on the main thread. The bus's relay thread owns what it
// touches and ends once the project, the model's messenger and every view are gone; the
// repaint request runs on that thread and must not hold a messenger or the dispatcher.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lib_log/notice.hpp"
#include "lib_model/commands/description.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/undo_manager.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_project/project/views.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/error.hpp"

namespace lib_project::project {

using lib_model::commands::CommandDescription;
using lib_model::commands::CompositeItem;
using lib_model::commands::MultiCmd;
using lib_model::commands::UndoableBox;
using lib_model::commands::UndoManager;
using lib_model::commands::level::LevelCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Messenger;
using lib_model::messenger::Msg;
using lib_model::messenger::MsgDispatcher;

// The model command batch that is open.
struct ActiveModelBatch {
    CommandDescription description;        // labels the batch's undo step
    std::vector<CompositeItem> commands;   // the inverses of its commands, in execution order
    std::uint64_t sender = 0;              // the bus client that opened it
};

class Project {
public:
    // Builds the views once the project's and the model's clients are registered.
    using ViewsFactory = std::function<std::unique_ptr<ProjectViews>(MsgDispatcher& dispatcher, const ModelHandle& model,
                                                                     const SettingsHandle& settings)>;

    // Assembles a project: its dispatcher, its own messenger (client 0), then, under the
    // model write lock and the settings read lock, the model's messenger (client 1) and
    // the debouncer delay from the user settings; then the views, if a factory is given.
    static std::unique_ptr<Project> build_from_model_settings(lib_model::model::Model model,
                                                              lib_settings::settings::Settings settings,
                                                              const ViewsFactory& make_views = {});

    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project();

    // Installs the callback the bus runs after relaying (a repaint request), replacing
    // any earlier one. It runs on the relay thread.
    void set_repaint_request(std::function<void()> request);

    // Takes and handles every message waiting in the project's queue.
    void check_and_handle_messages();

    // The sign-message menu: whether the model holds no sign messages; the user setting
    // for automatic updating, read or set (setting it marks nothing changed and sends
    // nothing).
    [[nodiscard]] bool sign_msgs_is_empty() const;
    [[nodiscard]] bool auto_update_sign_msgs() const;
    void set_auto_update_sign_msgs(bool on);

    void mark_settings_dirty();
    // The settings changed, the undo history is not empty, or the model says it changed.
    [[nodiscard]] bool is_modified() const;

    // Single commands, each one undo step.
    void handle_sign_command(SignCmd command);
    void handle_level_command(LevelCmd command);
    void handle_model_command(ModelCmd command);
    void handle_pathpoint_command(PathPointCmd command);
    void handle_pathsegment_command(PathSegmentCmd command);
    void handle_composite_command(MultiCmd command);

    // Model command batches. Opening closes a batch still open first; the in-batch
    // commands join the open batch or, with none open, are single commands.
    void begin_model_command_batch(CommandDescription description, std::uint64_t sender);
    void handle_model_command_in_batch(ModelCmd command);
    void handle_pathsegment_command_in_batch(PathSegmentCmd command);
    // Closes the open batch, if any: its sign-message batch ends (the messages are
    // brought up to date once) and, when it collected commands, it becomes one undo step.
    void finish_model_command_batch();

    // Undo and redo of the Edit menu (an open batch is closed first). A failure is logged
    // and returned; the step stays in its history and the undo manager shows why
    // ("notice-operation-failed").
    [[nodiscard]] lib_utils::Status undo();
    [[nodiscard]] lib_utils::Status redo();

    // A paste is starting: the next model or composite command checks the model for
    // duplicate sign numbers and ids once.
    void arm_duplicate_sign_id_check() { check_duplicate_sign_ids_ = true; }
    // Warns at most once: for the first number shared by signs of one level
    // ("notice-duplicate-sign-number"), or, when there is none, for the first id code
    // shared by several signs ("notice-duplicate-sign-id").
    void warn_on_duplicate_sign_ids() const;

    [[nodiscard]] const ModelHandle& model() const { return model_; }
    [[nodiscard]] const SettingsHandle& settings() const { return settings_; }
    [[nodiscard]] MsgDispatcher& dispatcher() { return dispatcher_; }
    [[nodiscard]] UndoManager& undo_manager() { return undo_manager_; }
    [[nodiscard]] const UndoManager& undo_manager() const { return undo_manager_; }
    [[nodiscard]] const std::optional<ActiveModelBatch>& active_model_batch() const { return active_model_batch_; }

private:
    Project(lib_model::model::Model model, lib_settings::settings::Settings settings);

    void handle_message(Msg msg, std::uint64_t sender);
    void handle_level_created(const lib_model::LevelKey& level);
    void close_level_tab(const lib_model::LevelKey& level);
    // A single command request from `sender`: its own open batch ends first.
    void close_batch_of(std::uint64_t sender);

    [[nodiscard]] lib_model::commands::UserSettings user_settings() const;
    // Performs one undo step; a failure is logged (and shown, for a step of several commands).
    void perform(UndoableBox command);
    void check_duplicates_once();

    MsgDispatcher dispatcher_;
    Messenger messenger_;
    ModelHandle model_;
    SettingsHandle settings_;
    std::shared_ptr<std::atomic<bool>> settings_changed_ = std::make_shared<std::atomic<bool>>(false);
    UndoManager undo_manager_;
    std::optional<ActiveModelBatch> active_model_batch_;
    bool check_duplicate_sign_ids_ = false;
    // Last, so the views go first.
    std::unique_ptr<ProjectViews> views_;
};

// The trace text of a state a long model operation entered ("Regenerating messages
// (S1)"), and the notice of the state it left; the sign's code is read only when the
// model's read lock can be taken at once.
std::string model_state_text(const lib_model::messenger::ModelState& state, const ModelHandle& model);
lib_log::Notice model_state_notice(const lib_model::messenger::ModelState& state, const ModelHandle& model);

}  // namespace lib_project::project
