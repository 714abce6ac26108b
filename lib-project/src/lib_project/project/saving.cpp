// The project's side of saving: the snapshot, the file name and path, and whether the
// project changed after a snapshot.

#include <utility>

#include "lib_project/project/project.hpp"
#include "lib_utils/build_info.hpp"
#include "lib_utils/file_loader.hpp"

namespace lib_project::project {

lib_utils::Result<ProjectSaveSnapshot> Project::save_snapshot() {
    meta_.updated_on = meta::DateTime::now_utc();
    meta_.updated_in = lib_utils::build_info::version_hash_date();
    if (views_) {
        auto layout = views_->layout_text();
        if (!layout) return std::unexpected(std::move(layout).error());
        // The layout is an optional inside a result: a successful call without text keeps the UI
        // state already stored.
        if (*layout) meta_.ui_state = std::move(**layout);
    }
    // The envelope copies the metadata, so it must be made after the stamps and layout above. The
    // stamp holds only a downgraded handle and does not keep the model alive.
    return ProjectSaveSnapshot{emit_latest(), SnapshotStamp{revisions(), model_.downgrade()}};
}

wire::ProjectEnvelope Project::emit_latest() const { return wire::latest_envelope(meta_, model_, settings_); }

ProjectRevisions Project::revisions() const { return ProjectRevisions{model_.revision(), settings_.revision()}; }

bool Project::is_project_of(const SnapshotStamp& stamp) const {
    // Fails to upgrade once the model is gone, which counts as another project. Otherwise identity
    // decides, not equal content.
    const auto model = stamp.project_model.upgrade();
    return model && model->ptr_eq(model_);
}

bool Project::unchanged_since(const SnapshotStamp& stamp) const {
    // Identity is checked too, because two projects can have equal counters, say both at revision
    // 5.
    return is_project_of(stamp) && revisions() == stamp.revisions;
}

std::string Project::file_name() const {
    if (file_path_) {
        if (auto name = lib_utils::file_loader::file_name_from_path(*file_path_)) return std::move(*name);
    }
    return std::string(kDefaultFileName);
}

void Project::set_file_path(std::optional<std::filesystem::path> path) {
    // Copied here first, since the next line moves the path away.
    file_path_ = path;
    model_.write()->file_path = std::move(path);
}

}  // namespace lib_project::project
