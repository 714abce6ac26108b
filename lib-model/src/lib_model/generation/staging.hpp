#pragma once
// Generation runs: the new automatic messages of each face are staged first
// (`StagedSignFaceMessages`, nothing changes) and then installed together
// (`install_staged_signmsg_generation`, sign_message_generation.hpp), the only step
// that changes the sign-message map.
//
// Messages from a plan: one per planned message that has a representative leaf, the
// shown ones (`selected` true) before the overflowing ones (false). A direction sign's
// message is a `DirAuto` with the message's arrow (or its leaf's), the leaf's target and
// path, the message's distance, display reference and selection state, and its order
// provenance (covered targets, priority weight); a navigation sign's the same as
// `NavAuto` without path and arrow; an identification sign gets none from routes.
//
// Whole project (`stage_signmsg_generate_all`): the decision and target points in
// ascending node index (supportive points skipped; their signs keep their messages). At
// a target point every face of every sign gets one shown `IdAuto` naming the point. At a
// decision point the direction signs are planned together, every other sign on its own;
// each sign's plans take the users' overrides, then one entry per plan.
//
// On several threads (`stage_signmsg_generate_all_on_threads`): the same points cut into
// runs of consecutive points, each worker planning with a generation context of its own
// (made for the model, told whether manual messages are removed), the runs' faces put
// together in point order: the result, errors included (the first in point order), is
// the one-thread result, byte for byte. The model must not change meanwhile.
//
// One sign (`stage_signmsg_generate_for_sign_with_marked_state`): as above for the
// sign's point; a direction sign not at a target point stages every direction sign of
// its point, since their plans depend on one another. "Can't get sign for signface {}"
// when the model lacks the sign.
//
// Chosen signs (`stage_signmsg_generate_for_signs_with_marked_state`): the requests by
// ascending key, one per sign (its flag the conjunction of that sign's flags); the
// direction signs of one point (unless it is a target point) staged once, with the
// conjunction of the flags of all requested direction signs standing there, so each
// face is staged once whatever the kind of the point.
//
// A face staged without its marked state gets no inherited override either: the
// context is told before its plans are made. Errors of the route choices, plans and
// path point lookups are returned unchanged; a failing call stages nothing.

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/ordering/message_order_installation.hpp"
#include "lib_model/planner/plan.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::model::sign_messages {

class GenerationContext;

using sign::sign_type::enums::SignCategory;
using sign_msg::SignMsgType;

// The new messages of one face, built but not installed.
struct StagedSignFaceMessages {
    std::vector<SignMsgType> messages;  // in the order built; possibly empty
    // Carry the users' display overrides of the face's current messages to these.
    bool keep_marked_state = false;
    SignFaceRef sign_face;
    bool operator==(const StagedSignFaceMessages&) const = default;
};

// Everything one run installs.
struct StagedSignMsgGeneration {
    std::vector<StagedSignFaceMessages> staged_faces;
    // Installing a face replaces only its automatic messages (else all of them).
    bool keep_manual = true;
    // Staged by a whole-project run: installing builds a new map in key order instead of
    // changing the faces in place one by one.
    bool whole_project = false;

    // Sorts the faces by sign key, then face index; "Sign message generation staged
    // duplicate replacement for {}" when one face is staged twice.
    [[nodiscard]] lib_utils::Status normalize();
    bool operator==(const StagedSignMsgGeneration&) const = default;
};

// What an installed run reports.
struct SignMsgGenerationResult {
    std::vector<SignKey> regenerated_signs;  // distinct, ascending
    std::optional<message_order_migration::MessageOrderMigrationInstallationSummary> migration_summary;

    // Raises "notice-message-order-migrated" (signs, faces) for the migrated faces of the
    // signs `predicate` accepts; nothing without any.
    void announce_message_order_migration(const std::function<bool(const SignKey&)>& predicate) const;
    bool operator==(const SignMsgGenerationResult&) const = default;
};

[[nodiscard]] lib_utils::Result<std::vector<StagedSignFaceMessages>> stage_signmsg_generate_all(
    GenerationContext& context, bool keep_marked_state);
// `give_way`, when given, is asked now and then on several threads: once it answers true
// the workers stop and the faces returned are incomplete (the caller asks it again to
// know, and drops them).
[[nodiscard]] lib_utils::Result<std::vector<StagedSignFaceMessages>> stage_signmsg_generate_all_on_threads(
    const Model& model, bool keep_marked_state, bool manual_messages_removed, std::size_t threads,
    const std::function<bool()>& give_way = {});
[[nodiscard]] lib_utils::Result<StagedSignMsgGeneration> stage_signmsg_generate_for_sign_with_marked_state(
    GenerationContext& context, const SignKey& key, bool keep_marked_state);
[[nodiscard]] lib_utils::Result<StagedSignMsgGeneration> stage_signmsg_generate_for_signs_with_marked_state(
    GenerationContext& context, std::vector<std::pair<SignKey, bool>> requests);

}  // namespace lib_model::model::sign_messages
