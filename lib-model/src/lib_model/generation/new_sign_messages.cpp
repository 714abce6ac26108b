// Creating a sign with its messages: the sign is made from the prototype and announced,
// then its messages are brought up to date. Outside a sign-message batch the hook
// stages the automatic messages of the sign with its marked state kept and installs
// them (which runs the message-order migration, sets `model_dirty` and announces the
// changes when orders migrated).

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/generation/staging.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::model {

using lib_utils::fail;
using lib_utils::Result;
using sign::Sign;

namespace {

constexpr std::string_view kLogTarget = "lib_model::model::signs";

// An elapsed time in milliseconds with microsecond digits ("0.412ms").
std::string elapsed_text(std::chrono::steady_clock::duration elapsed) {
    return fmt::format("{:.3f}ms", std::chrono::duration<double, std::milli>(elapsed).count());
}

}  // namespace

Result<SignKey> sign_new_from_prototype(Model& model, const sign::SignPrototype& prototype) {
    return sign_new_from_prototype_with_key(model, prototype, SignKey::new_v4());
}

Result<SignKey> sign_new_from_prototype_with_key(Model& model, const sign::SignPrototype& prototype,
                                                 const SignKey& key) {
    auto point = model.pathpoint_by_id(prototype.decision_point);
    if (!point) return std::unexpected(std::move(point).error());
    auto made = model.sign_make_id(prototype.sign_type_key, (*point)->level_key);
    if (!made) return std::unexpected(std::move(made).error());
    // `sign_make_id` found the type.
    const std::size_t face_count = model.sign_types.get(prototype.sign_type_key)->faces.size();
    if (face_count == 0) return fail("SignType has no faces");

    auto& [id, code] = *made;
    (void)model.signs.insert(key, Sign::from_prototype(prototype, id, std::move(code), face_count));
    model.messenger.announce(messenger::SignCreated{key});

    if (model.is_signmsg_batch_active()) {
        model.sign_msgs_state_dirty = true;
        model.mark_signmsg_batch_refresh_needed();
        return key;
    }
    const auto start = std::chrono::steady_clock::now();
    if (auto s = signmsg_generate_for_new_sign(model, key); !s) return std::unexpected(std::move(s).error());
    OVX_TRACE("New sign created. SignMsgs generated in {}", elapsed_text(std::chrono::steady_clock::now() - start));
    return key;
}

lib_utils::Status signmsg_generate_for_new_sign(Model& model, const SignKey& key) {
    auto staged = stage_signmsg_generate_for_sign_with_marked_state(model, key, true);
    if (!staged) return std::unexpected(staged.error());
    auto installed = install_staged_signmsg_generation(model, std::move(*staged));
    if (!installed) return std::unexpected(installed.error());
    return {};
}

}  // namespace lib_model::model
