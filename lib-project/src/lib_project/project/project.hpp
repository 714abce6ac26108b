#pragma once
// One open project: its model and settings behind their reader-writer locks, its
// metadata, file path and change flags, its message bus, its undo history and its views,
// and the one road by which views change the model: command requests on the bus,
// executed here on the main thread as undo steps.
//
//     auto document = read_project_document(bytes);               // any thread
//     auto project = Project::from_document(std::move(*document), path, make_views);  // main thread
//     project->set_repaint_request([repaint] { repaint(); });    // once, on the first shown frame
//     project->check_and_handle_messages();                       // every frame, before the dock is drawn
//
// Building (`build_from_model_settings_meta`), in this order: the dispatcher and the
// project's own messenger (client 0); the status text "Ready"; under the model's write
// lock: the sign types without a colour take their category's colour from the style
// settings, the model's own (send-only) messenger is attached (client 1), the debouncer
// delay is set from the user settings, and the path id maps are rebuilt (for a project
// built from a document, reading it did that); then the views
// (lib_project/project/views.hpp), which register the further clients. The metadata is
// kept as given, the settings count as unchanged, the undo history is empty and there is
// no file path. A project built from a legacy document counts as changed.
//
// Change state (`is_modified`): the settings changed, else the undo history is not
// empty, else the model's own flag (`Model::model_dirty`: changes that the undo history
// does not record). A save clears all three only when neither handle changed after the
// snapshot was taken (`unchanged_since`).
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
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_i18n/catalogues.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/commands/description.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/undo_manager.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/project_creation_options.hpp"
#include "lib_project/file/meta.hpp"
#include "lib_project/project/document.hpp"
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

// The name of a project that has no file yet.
inline constexpr std::string_view kDefaultFileName = "orvanta_project.ovx";

class Project {
public:
    using ViewsFactory = project::ViewsFactory;

    // Builds a project around the handles (see the banner); the views only when a factory
    // is given. Never fails.
    [[nodiscard]] static lib_utils::Result<std::unique_ptr<Project>> build_from_model_settings_meta(
        ModelHandle model, SettingsHandle settings, meta::Meta meta, const ViewsFactory& make_views = {});
    // A new project: the model made from the options (its error, when it cannot be), the
    // settings at their defaults (not the application's), new metadata. Logs "New
    // project created" (debug).
    [[nodiscard]] static lib_utils::Result<std::unique_ptr<Project>> new_with_options(
        lib_model::model::ProjectCreationOptions options, const lib_i18n::Catalogues& catalogues,
        const ViewsFactory& make_views = {});
    // The project of a document read before (lib_project/project/document.hpp), with its
    // file path. Main thread.
    [[nodiscard]] static std::unique_ptr<Project> from_document(ProjectDocument document,
                                                                std::optional<std::filesystem::path> path,
                                                                const ViewsFactory& make_views = {});
    // Both steps on the calling thread: the file's bytes read, then the project built
    // with the path. The reader's, the schema's or the migration's error.
    [[nodiscard]] static lib_utils::Result<std::unique_ptr<Project>> from_bytes_json_versioned(
        std::optional<std::filesystem::path> path, std::span<const std::uint8_t> bytes,
        const ViewsFactory& make_views = {});
    // An envelope read before, without a file path.
    [[nodiscard]] static lib_utils::Result<std::unique_ptr<Project>> try_from(wire::ProjectEnvelope envelope,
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
    // The flag behind `mark_settings_dirty`, for editors that change the settings in place.
    [[nodiscard]] const std::shared_ptr<std::atomic<bool>>& settings_modified_flag() const { return settings_changed_; }
    void clear_settings_dirty();
    // Clears the model's own change flag (under its write lock).
    void clear_model_dirty();
    // The settings changed, the undo history is not empty, or the model says it changed.
    [[nodiscard]] bool is_modified() const;

    // Stamps the metadata (saved now, by this build) and stores the views' layout in it,
    // then takes the snapshot of the newest envelope; a failure to write the layout is
    // the error, the stamps stay. Main thread; takes no lock.
    [[nodiscard]] lib_utils::Result<ProjectSaveSnapshot> save_snapshot();
    // The newest envelope: schema, label "4", a copy of the metadata and further handles
    // to the model and the settings.
    [[nodiscard]] wire::ProjectEnvelope emit_latest() const;
    // The change counters of the two handles now.
    [[nodiscard]] ProjectRevisions revisions() const;
    // Whether this is the project the snapshot was taken of and neither handle has
    // changed since.
    [[nodiscard]] bool unchanged_since(const SnapshotStamp& stamp) const;
    [[nodiscard]] bool is_project_of(const SnapshotStamp& stamp) const;

    // The file's name with its extension, or "orvanta_project.ovx" without a path (or
    // when its last component is not UTF-8 text).
    [[nodiscard]] std::string file_name() const;
    [[nodiscard]] const std::optional<std::filesystem::path>& file_path() const { return file_path_; }
    // Sets (or with none clears) the project's and the model's file path.
    void set_file_path(std::optional<std::filesystem::path> path);

    [[nodiscard]] const meta::Meta& meta() const { return meta_; }
    [[nodiscard]] const std::string& status_text() const { return status_text_; }
    [[nodiscard]] ProjectViews* views() { return views_.get(); }
    [[nodiscard]] const ProjectViews* views() const { return views_.get(); }

    // The level menu's ticks: a tab with a new viewport for the level, or its tab closed
    // (a command batch its viewport opened ends with it). Nothing without views.
    void open_level_tab(const lib_model::LevelKey& level) { handle_level_created(level); }
    void close_level_tab(const lib_model::LevelKey& level);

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
    // Whether building rebuilds the model's path id maps (a document read has them fresh).
    enum class PathIdMaps : std::uint8_t { Rebuild, Kept };
    Project(ModelHandle model, SettingsHandle settings, meta::Meta meta, PathIdMaps maps);
    static std::unique_ptr<Project> build(ModelHandle model, SettingsHandle settings, meta::Meta meta,
                                          PathIdMaps maps, const ViewsFactory& make_views);

    void handle_message(Msg msg, std::uint64_t sender);
    void handle_level_created(const lib_model::LevelKey& level);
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
    meta::Meta meta_;
    std::optional<std::filesystem::path> file_path_;
    std::string status_text_ = "Ready";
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
