#include "lib_project/project/project.hpp"

#include <utility>

#include "lib_log/notice.hpp"
#include "lib_model/debouncer/debouncer.hpp"

namespace lib_project::project {

Project::Project(lib_model::model::Model model, lib_settings::settings::Settings settings)
    : messenger_(dispatcher_.add_sender()), model_(std::move(model)), settings_(std::move(settings)) {
    const auto project_model = model_.write();
    const auto project_settings = settings_.read();
    project_model->messenger.attach(dispatcher_.add_send_only_sender());
    project_model->debouncer->set_delay_ms(project_settings->user.debouncer_delay);
}

Project::~Project() = default;

std::unique_ptr<Project> Project::build_from_model_settings(lib_model::model::Model model,
                                                            lib_settings::settings::Settings settings,
                                                            const ViewsFactory& make_views) {
    std::unique_ptr<Project> project(new Project(std::move(model), std::move(settings)));
    if (make_views) project->views_ = make_views(project->dispatcher_, project->model_, project->settings_);
    return project;
}

void Project::set_repaint_request(std::function<void()> request) { dispatcher_.set_post_send(std::move(request)); }

bool Project::sign_msgs_is_empty() const { return model_.read()->sign_messages.empty(); }

bool Project::auto_update_sign_msgs() const { return settings_.read()->user.auto_update_sign_msgs; }

void Project::set_auto_update_sign_msgs(bool on) { settings_.write()->user.auto_update_sign_msgs = on; }

void Project::mark_settings_dirty() { settings_changed_->store(true); }

bool Project::is_modified() const {
    return settings_changed_->load() || !undo_manager_.undo_stack().empty() || model_.read()->model_dirty;
}

lib_model::commands::UserSettings Project::user_settings() const { return settings_.read()->user; }

}  // namespace lib_project::project
