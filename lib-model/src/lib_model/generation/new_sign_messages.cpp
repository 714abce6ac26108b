// The hook through which sign creation brings a new sign's messages up to date outside
// a sign-message batch: it stages the automatic messages of the sign with its marked
// state kept and installs them (which runs the message-order migration, sets
// `model_dirty` and announces the changes when orders migrated).

#include "lib_model/model/model.hpp"
#include "lib_model/generation/staging.hpp"

namespace lib_model::model {

lib_utils::Status Model::signmsg_generate_for_new_sign(const SignKey& key) {
    auto staged = stage_signmsg_generate_for_sign_with_marked_state(key, true);
    if (!staged) return std::unexpected(staged.error());
    auto installed = install_staged_signmsg_generation(std::move(*staged));
    if (!installed) return std::unexpected(installed.error());
    return {};
}

}  // namespace lib_model::model
