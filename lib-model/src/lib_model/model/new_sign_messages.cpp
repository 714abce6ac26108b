// The hook through which sign creation brings a new sign's messages up to date outside
// a sign-message batch.
//
// With message generation in place it stages the automatic messages of the sign with
// its marked state kept and installs them (which runs the message-order migration,
// sets `model_dirty` and announces the changes). Until then there is nothing to
// generate: it succeeds and changes nothing.

#include "lib_model/model/model.hpp"

namespace lib_model::model {

lib_utils::Status Model::signmsg_generate_for_new_sign(const SignKey& key) {
    (void)key;  // no generation yet: nothing to stage for the sign
    return {};
}

}  // namespace lib_model::model
