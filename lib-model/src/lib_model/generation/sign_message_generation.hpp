#pragma once
// Sign-message generation at the model: creating a sign with its messages, and the
// generation runs (records and staging in staging.hpp beside this header; creation in
// new_sign_messages.cpp, the runs in sign_message_generation.cpp). Each takes the model
// it works on; the caller holds the model's write lock (read lock for staging).
//
// Creation: `sign_new_from_prototype_with_key` creates the sign under `key` (replacing a
// sign there): the decision point's and `Model::sign_make_id`'s errors, "SignType has no
// faces"; then announces SignCreated and brings its messages up to date: inside an open
// sign-message batch it only sets `sign_msgs_state_dirty` and marks the batch for a
// refresh, otherwise it generates them at once (`signmsg_generate_for_new_sign`, whose
// error is returned with the sign kept). `sign_new_from_prototype` does the same under a
// new random key.
//
// Runs: the whole-project run raises `sign_msgs_state_dirty`, recomputes the segment
// lengths, stages every decision and target point and installs; only success clears
// the flag. With `keep_manual` false the plans' capacities do not count the manual
// messages the run removes; with `keep_marked_state` false no user override is carried
// or inherited. Installation normalises, carries marked state, replaces the faces'
// messages and migrates manual orders of signs with pending migration work
// (lib_model/ordering/migration.hpp); any error leaves the map unchanged. The faces are
// replaced in the map itself (a migration error takes the change back), so a command
// touching k signs costs O(their messages · log n); only a whole-project run builds a
// new map in key order and swaps it in. When orders migrated it sets `model_dirty` and
// announces SignMessageOrderChanged.

#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "lib_model/generation/staging.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {

struct Model;

[[nodiscard]] lib_utils::Result<SignKey> sign_new_from_prototype(Model& model, const sign::SignPrototype& prototype);
[[nodiscard]] lib_utils::Result<SignKey> sign_new_from_prototype_with_key(Model& model,
                                                                         const sign::SignPrototype& prototype,
                                                                         const SignKey& key);
// The hook of sign creation: stages and installs the automatic messages of a new sign,
// keeping its marked state.
[[nodiscard]] lib_utils::Status signmsg_generate_for_new_sign(Model& model, const SignKey& key);

[[nodiscard]] lib_utils::Status signmsg_generate_all(Model& model, bool keep_marked_state, bool keep_manual);
// The threads a whole-project run plans on unless told: the machine's, at most 8.
[[nodiscard]] std::size_t signmsg_generation_threads();
// Plans on `threads` threads (staging.hpp: the result is the one-thread result).
[[nodiscard]] lib_utils::Result<sign_messages::SignMsgGenerationResult> signmsg_generate_all_result(
    Model& model, bool keep_marked_state, bool keep_manual, std::size_t threads = signmsg_generation_threads());
[[nodiscard]] lib_utils::Result<sign_messages::StagedSignMsgGeneration>
stage_signmsg_generate_for_sign_with_marked_state(const Model& model, const SignKey& key, bool keep_marked_state);
// The chosen signs staged (staging.hpp), reading the model only.
[[nodiscard]] lib_utils::Result<sign_messages::StagedSignMsgGeneration>
stage_signmsg_generate_for_signs_with_marked_state(const Model& model, std::vector<std::pair<SignKey, bool>> requests);
[[nodiscard]] lib_utils::Result<sign_messages::SignMsgGenerationResult> signmsg_generate_for_signs_with_marked_state(
    Model& model, std::vector<std::pair<SignKey, bool>> requests);
[[nodiscard]] lib_utils::Result<sign_messages::SignMsgGenerationResult> signmsg_generate_for_signs_with_marked_state(
    Model& model, std::span<const SignKey> keys, bool keep_marked_state);
// A whole-project run in three steps, so that a caller may hold the model's write lock
// only for the short ones: `begin_signmsg_generate_all` (write lock) raises
// `sign_msgs_state_dirty` and recomputes the segment lengths; `prepare_signmsg_generate_all`
// (read lock) stages every decision and target point and builds the new sign-message map
// beside the model's, with the automatic orders of the signs that have migration work;
// `commit_prepared_signmsg_installation` (write lock, nothing changed since the
// preparation) migrates those orders and swaps the new map in, handing the old one back in
// `prepared.messages` to be let go after the lock is released. The caller clears the
// outdated flag after a successful commit. The three in a row under one write lock are
// `signmsg_generate_all_result`.
struct PreparedSignMsgGeneration {
    sign_msg::SignMsgMap messages;
    std::vector<message_order_migration::SignFaceAutomaticMessageOrder> automatic_orders;
    sign_messages::SignMsgGenerationResult result;
};
[[nodiscard]] lib_utils::Status begin_signmsg_generate_all(Model& model);
// With `give_way`, the staging stops early once it answers true, and the preparation is
// then empty (the caller, who asks it again, drops it).
[[nodiscard]] lib_utils::Result<PreparedSignMsgGeneration> prepare_signmsg_generate_all(
    const Model& model, bool keep_marked_state, bool keep_manual, std::size_t threads = signmsg_generation_threads(),
    const std::function<bool()>& give_way = {});
// The installation's reading half for any staged run, building a whole new map.
[[nodiscard]] lib_utils::Result<PreparedSignMsgGeneration> prepare_staged_signmsg_installation(
    const Model& model, sign_messages::StagedSignMsgGeneration staged, std::size_t threads);
[[nodiscard]] lib_utils::Result<sign_messages::SignMsgGenerationResult> commit_prepared_signmsg_installation(
    Model& model, PreparedSignMsgGeneration& prepared, std::size_t threads = signmsg_generation_threads());
// A whole-project installation on `threads` threads (the marked state carried face by
// face, the new map's nodes made and the migration's automatic orders worked out sign by
// sign on several threads) installs what one thread installs.
[[nodiscard]] lib_utils::Result<sign_messages::SignMsgGenerationResult> install_staged_signmsg_generation(
    Model& model, sign_messages::StagedSignMsgGeneration staged, std::size_t threads = 1);

}  // namespace lib_model::model
