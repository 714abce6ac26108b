/*
 * Builds open projects and answers questions about their change state. Each way of making one ends
 * in the same private build step, which runs the constructor and then, if a factory is given,
 * makes the views. Projects that come from a document pass through one shared function that keeps
 * the path id maps already rebuilt by the reader, while the other routes have them rebuilt. The
 * small accessors lock the model or settings for a single expression, so a caller must not already
 * hold a conflicting lock on the same handle.
 */
#include "lib_project/project/project.hpp"

#include <utility>

#include "lib_log/notice.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_utils/log.hpp"

namespace lib_project::project {
namespace {
constexpr std::string_view kLogTarget = "lib_project::project";
}  // namespace

// The dispatcher is declared before the messenger and is therefore ready when the initializer asks
// it for a sender. That also makes the project the first client, ahead of the model's messenger,
// which is attached in the body.
Project::Project(ModelHandle model, SettingsHandle settings, meta::Meta meta, PathIdMaps maps)
    : messenger_(dispatcher_.add_sender()),
      model_(std::move(model)),
      settings_(std::move(settings)),
      meta_(std::move(meta)) {
    // This lock is held to the end of the constructor, so the steps below appear to other threads
    // as one change. The caller must not hold a lock on the model while building.
    const auto project_model = model_.write();
    {
        // The inner block lets go of the settings lock as soon as the colours are set; the model
        // lock stays. Settings are locked inside the model lock here, an order to keep wherever
        // both are needed.
        const auto project_settings = settings_.read();
        project_model->initialize_sign_type_colors(project_settings->style);
    }
    project_model->messenger.attach(dispatcher_.add_send_only_sender());
    {
        const auto project_settings = settings_.read();
        project_model->debouncer->set_delay_ms(project_settings->user.debouncer_delay);
    }
    if (maps == PathIdMaps::Rebuild) project_model->rebuild_path_id_maps();
}

Project::~Project() = default;

lib_utils::Result<std::unique_ptr<Project>> Project::build_from_model_settings_meta(ModelHandle model,
                                                                                   SettingsHandle settings,
                                                                                   meta::Meta meta,
                                                                                   const ViewsFactory& make_views) {
    return build(std::move(model), std::move(settings), std::move(meta), PathIdMaps::Rebuild, make_views);
}

std::unique_ptr<Project> Project::build(ModelHandle model, SettingsHandle settings, meta::Meta meta, PathIdMaps maps,
                                        const ViewsFactory& make_views) {
    // Uses new directly because std::make_unique can't reach the private constructor.
    std::unique_ptr<Project> project(new Project(std::move(model), std::move(settings), std::move(meta), maps));
    if (make_views) {
        // The views are made only now, when the project has its final heap address and the
        // constructor's write lock has been released, so the factory can take references to
        // members and lock the model. The stored UI state passed in is the same field that
        // save_snapshot later fills with the layout text.
        project->views_ = make_views(ViewsArgs{project->dispatcher_, project->model_, project->settings_,
                                               project->meta_.ui_state});
    }
    return project;
}

lib_utils::Result<std::unique_ptr<Project>> Project::new_with_options(lib_model::model::ProjectCreationOptions options,
                                                                      const lib_i18n::Catalogues& catalogues,
                                                                      const ViewsFactory& make_views) {
    auto model = lib_model::model::Model::new_project_with_options(std::move(options), catalogues);
    if (!model) return std::unexpected(std::move(model).error());
    auto project = build_from_model_settings_meta(ModelHandle::make(std::move(*model)), SettingsHandle::make(),
                                                  meta::Meta::new_project(), make_views);
    OVX_DEBUG("New project created");
    return project;
}

std::unique_ptr<Project> Project::from_document(ProjectDocument document, std::optional<std::filesystem::path> path,
                                                const ViewsFactory& make_views) {
    const bool legacy = document.legacy;
    // Reading the document rebuilt the path id maps already (off the main thread).
    auto project = build(std::move(document.model), std::move(document.settings), std::move(document.meta),
                         PathIdMaps::Kept, make_views);
    // Neither the settings flag nor the empty undo history would show that the document was in a
    // legacy form, so the model's flag has to. The temporary write lock ends with this statement,
    // which lets set_file_path lock the model again on the next one.
    if (legacy) project->model_.write()->model_dirty = true;
    project->set_file_path(std::move(path));
    return project;
}

lib_utils::Result<std::unique_ptr<Project>> Project::from_bytes_json_versioned(std::optional<std::filesystem::path> path,
                                                                               std::span<const std::uint8_t> bytes,
                                                                               const ViewsFactory& make_views) {
    auto document = read_project_document(bytes);
    if (!document) return std::unexpected(std::move(document).error());
    return from_document(std::move(*document), std::move(path), make_views);
}

lib_utils::Result<std::unique_ptr<Project>> Project::try_from(wire::ProjectEnvelope envelope,
                                                              const ViewsFactory& make_views) {
    auto document = document_from_envelope(std::move(envelope));
    if (!document) return std::unexpected(std::move(document).error());
    return from_document(std::move(*document), std::nullopt, make_views);
}

void Project::set_repaint_request(std::function<void()> request) { dispatcher_.set_post_send(std::move(request)); }

bool Project::sign_msgs_is_empty() const { return model_.read()->sign_messages.empty(); }

bool Project::auto_update_sign_msgs() const { return settings_.read()->user.auto_update_sign_msgs; }

void Project::set_auto_update_sign_msgs(bool on) { settings_.write()->user.auto_update_sign_msgs = on; }

void Project::mark_settings_dirty() { settings_changed_->store(true); }

// Stores into the shared flag instead of replacing it, so editors that hold the pointer keep
// seeing and setting the same value.
void Project::clear_settings_dirty() { settings_changed_->store(false); }

void Project::clear_model_dirty() { model_.write()->model_dirty = false; }

bool Project::is_modified() const {
    // The cheap checks come first, and the model is locked only when both are false. With
    // unchanged settings and an empty undo stack, the answer is the model's own flag.
    return settings_changed_->load() || !undo_manager_.undo_stack().empty() || model_.read()->model_dirty;
}

lib_model::commands::UserSettings Project::user_settings() const { return settings_.read()->user; }

}  // namespace lib_project::project
