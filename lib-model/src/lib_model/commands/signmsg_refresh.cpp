#include "lib_model/commands/signmsg_refresh.hpp"

#include "lib_model/model/model.hpp"

namespace lib_model::commands {

lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model, const UserSettings&) {
    model.write()->sign_msgs_state_dirty = true;
    return {};
}

void request_all_signs_refresh(const ModelHandle& model, const UserSettings&) {
    const auto project = model.write();
    project->sign_msgs_state_dirty = true;
    if (project->debouncer.is_signmsg_batch_active()) project->debouncer.mark_signmsg_batch_refresh_needed();
}

}  // namespace lib_model::commands
