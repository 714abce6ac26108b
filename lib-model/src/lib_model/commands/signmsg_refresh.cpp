#include "lib_model/commands/signmsg_refresh.hpp"

#include "lib_model/model/model.hpp"

namespace lib_model::commands {

lib_utils::Status refresh_signmsgs_for_pathnet_change(const ModelHandle& model, const UserSettings&) {
    model.write()->sign_msgs_state_dirty = true;
    return {};
}

}  // namespace lib_model::commands
