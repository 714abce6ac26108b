// Migration of manual message orders at the model: capturing a sign's manual orders
// as a seed before its type changes, and applying pending and suspended seeds to the
// faces whose regenerated messages are being installed (declarations in migration.hpp).

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "lib_model/ordering/migration.hpp"

#include "lib_model/model/model.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_utils/parallel.hpp"

namespace lib_model::model {

using lib_utils::fail;
using lib_utils::Result;
using message_order_migration::FaceMessageOrderMigrationOutcome;
using message_order_migration::FaceMessageOrderMigrationState;
using message_order_migration::MessageOrderMigrationInstallationSummary;
using message_order_migration::MessageOrderMigrationResolution;
using message_order_migration::MessageOrderMigrationSeed;
using message_order_migration::MessageOrderMigrationTerminalDiagnostic;
using message_order_migration::SignFaceAutomaticMessageOrder;
using message_order_migration::SignMessageOrderMigrationCapture;
using message_order_migration::SignMessageOrderMigrationState;
using message_sorting::MessageOrderIdentity;
using message_sorting::MessageOrderIdentityEntry;
using message_sorting::SignFaceMessageOrderSnapshot;
using message_sorting::SignMessageOrderSnapshot;
using sign_msg::FaceMessageOrderIdentityValidation;
using sign_msg::SignMsgMap;

namespace {

// Applies `seed` to the face whose validation over the new messages is `validation` and
// whose new shown messages in automatic order are `keys`; returns the outcome.
FaceMessageOrderMigrationOutcome apply_seed(SignFaceMessageOrderSnapshot& face, const MessageOrderMigrationSeed& seed,
                                            const FaceMessageOrderIdentityValidation& validation,
                                            std::span<const SignMsgKey> keys) {
    using Outcome = FaceMessageOrderMigrationOutcome;
    using Resolution = MessageOrderMigrationResolution;
    // Dropped before anything is decided: only the `Resolved` branch below sets a manual order
    // again, so the other three outcomes leave the face without one.
    face.manual_message_order.reset();
    if (!validation.diagnostics.empty()) {
        // The whole seed moves onto the face, where a later installation finds it as the suspended
        // seed and tries again.
        face.migration = FaceMessageOrderMigrationState::suspended(seed);
        return Outcome{Outcome::Suspended{validation.diagnostics, face.sign_face}};
    }
    // Points into `validation.entries`, which must stay unchanged while the targets are built.
    std::unordered_map<SignMsgKey, const MessageOrderIdentity*> identity_of;
    identity_of.reserve(validation.entries.size());
    for (const MessageOrderIdentityEntry& entry : validation.entries) identity_of.emplace(entry.sign_msg_key, &entry.identity);
    std::vector<MessageOrderIdentityEntry> targets;
    targets.reserve(keys.size());
    // The automatic order was checked to hold exactly the shown messages, and without
    // diagnostics each of them has an identity.
    for (const SignMsgKey& key : keys) targets.push_back({*identity_of.at(key), key});
    // The targets follow the order of `keys`, and each pairs an old-style identity with the new
    // key that now carries it.
    const Resolution resolution = message_order_migration::resolve_message_order_migration(seed.source_sequences, targets);
    // Clears a seed suspended earlier and an old terminal diagnostic. It must come before the
    // branches, since the unreconcilable one writes a fresh diagnostic into this state.
    face.migration = FaceMessageOrderMigrationState{};
    if (const auto* resolved = resolution.get_if<Resolution::Resolved>()) {
        face.manual_message_order = resolved->order;
        return Outcome{Outcome::Migrated{resolved->constraint_count, face.sign_face}};
    }
    if (const auto* cycle = resolution.get_if<Resolution::Unreconcilable>()) {
        face.migration.terminal_diagnostic = MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled;
        return Outcome{Outcome::Unreconcilable{cycle->constraint_count, face.sign_face}};
    }
    return Outcome{Outcome::NoConstraints{face.sign_face}};
}

}  // namespace

// Has two sources: an unresolved sign hands back the seed it already stores, while otherwise the
// seed is gathered from the faces, each adding its suspended sequences or its own manual order.
Result<SignMessageOrderMigrationCapture> capture_sign_message_order_migration(const Model& model, const SignKey& key) {
    const sign::Sign* sign = model.signs.get(key);
    if (sign == nullptr) return fail("Sign not found");
    if (sign->message_order_migration.regeneration_unresolved) {
        auto seed = sign->message_order_migration.pending_seed;
        // A seed without sequences counts as none, the same rule as at the end of the function.
        if (seed && seed->source_sequences.empty()) seed.reset();
        return SignMessageOrderMigrationCapture{std::move(seed), false};
    }
    SignMessageOrderMigrationCapture capture;
    std::vector<std::vector<MessageOrderIdentity>> sequences;
    for (const sign::SignFace& face : sign->faces) {
        // A suspended seed takes precedence over the face's manual order. All its sequences are
        // carried on, so an order still waiting for valid identities survives another type change.
        if (const auto& suspended = face.message_order_migration.suspended_seed) {
            sequences.insert(sequences.end(), suspended->source_sequences.begin(), suspended->source_sequences.end());
            continue;
        }
        if (!face.manual_message_order) continue;
        const FaceMessageOrderIdentityValidation validation =
            model.sign_messages.visible_message_order_identity_validation(SignFaceRef{key, face.face_idx});
        if (!validation.diagnostics.empty()) {
            // Only this face's order is left out; the flag tells the caller so, and the other
            // faces still contribute.
            capture.excluded_manual_order = true;
            continue;
        }
        // Serves as both filter and duplicate check, as each match is erased. With A, C and D
        // shown, a manual order A, B, A, C gives A, C: B is not shown, the second A is already
        // gone, and D is not added because the order never named it.
        std::unordered_set<MessageOrderIdentity> shown;
        for (const MessageOrderIdentityEntry& entry : validation.entries) shown.insert(entry.identity);
        std::vector<MessageOrderIdentity> sequence;
        for (const MessageOrderIdentity& identity : *face.manual_message_order) {
            // Each shown identity once, at its first place.
            if (shown.erase(identity) > 0) sequence.push_back(identity);
        }
        sequences.push_back(std::move(sequence));
    }
    MessageOrderMigrationSeed seed = MessageOrderMigrationSeed::create(std::move(sequences));
    // An empty result leaves `capture.seed` unset, so callers need to test only the optional.
    if (!seed.source_sequences.empty()) capture.seed = std::move(seed);
    return capture;
}

// Calling this again before an installation keeps the first seed, because the capture then takes
// the unresolved branch. The faces are not touched here.
Result<SignMessageOrderMigrationCapture> prepare_sign_message_order_migration(Model& model, const SignKey& key) {
    auto capture = capture_sign_message_order_migration(model, key);
    if (!capture) return capture;
    // The sign is marked unresolved even without a seed; the installation then lists it among the
    // unseeded signs. The capture succeeded, so the sign exists and the pointer is not tested.
    model.signs.get_mut(key)->message_order_migration = SignMessageOrderMigrationState::create(true, capture->seed);
    return capture;
}

bool sign_has_message_order_migration_work(const Model& model, const SignKey& key) {
    const sign::Sign* sign = model.signs.get(key);
    // A missing sign has no work, which lets a caller use the sign after a true result without its
    // own null test.
    if (sign == nullptr) return false;
    if (sign->message_order_migration.regeneration_unresolved) return true;
    return std::any_of(sign->faces.begin(), sign->faces.end(), [](const sign::SignFace& face) {
        return face.message_order_migration.suspended_seed.has_value();
    });
}

Result<std::vector<SignFaceAutomaticMessageOrder>> automatic_message_orders_for_installation(
    const Model& model, const SignMsgMap& messages, std::span<const SignKey> installed_signs) {
    // Sorts the signs and drops repeats; a sign listed twice would otherwise yield its faces
    // twice, which the installation rejects as duplicates.
    const std::set<SignKey> keys(installed_signs.begin(), installed_signs.end());
    std::vector<SignFaceAutomaticMessageOrder> orders;
    for (const SignKey& key : keys) {
        if (!sign_has_message_order_migration_work(model, key)) continue;
        for (const sign::SignFace& face : model.signs.get(key)->faces) {
            const SignFaceRef ref{key, face.face_idx};
            // `true` leaves hidden messages out, as the orders are to hold shown messages only.
            auto ordered = ordered_sign_messages_from_map(model, messages, ref, true);
            if (!ordered) return std::unexpected(std::move(ordered).error());
            SignFaceAutomaticMessageOrder order{{}, ref};
            order.message_keys.reserve(ordered->messages.size());
            for (const auto& m : ordered->messages) order.message_keys.push_back(m.sign_msg_key);
            orders.push_back(std::move(order));
        }
    }
    return orders;
}

Result<MessageOrderMigrationInstallationSummary> process_message_order_migration_installation_from_map(
    Model& model, const SignMsgMap& messages, std::span<const SignFaceAutomaticMessageOrder> automatic_orders,
    std::size_t threads) {
    // 1. The orders by face (by sign, then face index), none twice.
    std::map<SignFaceRef, const SignFaceAutomaticMessageOrder*> by_face;
    // The map keeps pointers into `automatic_orders`, so the span's elements must stay in place
    // for the whole call.
    for (const SignFaceAutomaticMessageOrder& order : automatic_orders) {
        if (!by_face.emplace(order.sign_face, &order).second) {
            return fail("Message-order installation contains a duplicate sign face");
        }
    }
    // The validation of each face's order, in the order of `by_face`: worked out on the
    // threads beforehand when there are several (each reads the model and the map alone).
    std::vector<const SignFaceRef*> faces;
    // Slot f belongs to the f-th face of `by_face`. The optional lets the slots exist before a run
    // fills them; the vector stays empty on the one-thread path.
    std::vector<std::optional<Result<FaceMessageOrderIdentityValidation>>> validated;
    const auto validate = [&](const SignFaceRef& face) {
        return model.validate_signface_automatic_message_order_from_map(messages, face, by_face.at(face)->message_keys);
    };
    if (threads > 1 && by_face.size() > 1) {
        for (const auto& [face, order] : by_face) faces.push_back(&face);
        validated.resize(faces.size());
        // Up to four runs per thread even out faces of unequal cost. With 10 faces and 2 threads
        // there are 8 runs: run 0 takes face 0, run 3 takes faces 3 and 4, and run 7 takes faces 8
        // and 9.
        const std::size_t runs = std::min(faces.size(), threads * 4);
        lib_utils::parallel_for_each(runs, threads, [&](std::size_t, std::size_t run) {
            // One run's end is the next run's start, so each slot is written by exactly one run
            // and needs no lock.
            for (std::size_t f = faces.size() * run / runs; f < faces.size() * (run + 1) / runs; ++f) {
                validated[f] = validate(*faces[f]);
            }
        });
    }
    std::size_t position = 0;  // of the next face of `by_face`
    std::size_t next_validated = 0;
    // 2. Every check, sign by sign in key order.
    MessageOrderMigrationInstallationSummary summary;
    std::map<SignFaceRef, FaceMessageOrderIdentityValidation> validations;
    for (auto it = by_face.begin(); it != by_face.end();) {
        const SignKey key = it->first.sign;
        const sign::Sign* sign = model.signs.get(key);
        if (sign == nullptr) return fail("Sign not found");
        std::set<SignFaceRef> listed;
        // Remembers this sign's first slot before the loop below moves `position` past its faces.
        // If the first sign has three faces, it uses slots 0 to 2 and the next sign starts at 3.
        next_validated = position;
        for (; it != by_face.end() && it->first.sign == key; ++it, ++position) listed.insert(it->first);
        std::set<SignFaceRef> current;
        for (const sign::SignFace& face : sign->faces) current.insert(SignFaceRef{key, face.face_idx});
        // Compared both ways: a face left out fails, and so does a listed face the sign does not
        // have.
        if (listed != current) return fail("Message-order installation must include every current face of each sign");
        auto before = model.message_order_snapshot_for_sign(key);
        if (!before) return std::unexpected(std::move(before).error());
        summary.before_snapshots.push_back(std::move(*before));
        for (const SignFaceRef& face : listed) {
            // `listed` holds this sign's faces of `by_face`, in its order.
            auto validation = validated.empty() ? validate(face) : std::move(*validated[next_validated++]);
            if (!validation) return std::unexpected(std::move(validation).error());
            validations.emplace(face, std::move(*validation));
        }
    }
    // 3. The state after, face by face.
    for (const SignMessageOrderSnapshot& before : summary.before_snapshots) {
        // Starts as a copy, so whatever the loop below leaves alone is carried over unchanged.
        SignMessageOrderSnapshot after = before;
        const bool unresolved = before.migration.regeneration_unresolved;
        const auto& pending = before.migration.pending_seed;
        if (unresolved && !pending) summary.unseeded_signs.push_back(before.sign);
        for (SignFaceMessageOrderSnapshot& face : after.faces) {
            // A copy, not a reference: `apply_seed` overwrites the face's migration state, which
            // may hold this very seed.
            std::optional<MessageOrderMigrationSeed> seed;
            if (unresolved) {
                // The sign's pending seed goes to every face and replaces any seed suspended
                // there.
                seed = pending;
            } else {
                seed = face.migration.suspended_seed;
            }
            if (seed) {
                summary.outcomes.push_back(
                    apply_seed(face, *seed, validations.at(face.sign_face), by_face.at(face.sign_face)->message_keys));
            } else if (unresolved) {
                // Without a seed nothing can be carried over, so the face loses its manual order.
                // A face of a resolved sign without a suspended seed reaches neither branch and
                // keeps its order.
                face.manual_message_order.reset();
                face.migration = FaceMessageOrderMigrationState{};
            }
        }
        // The sign counts as resolved even if some faces were suspended: their seeds now sit on
        // the faces, where `sign_has_message_order_migration_work` still finds them.
        if (unresolved) after.migration = SignMessageOrderMigrationState{};
        summary.after_snapshots.push_back(std::move(after));
    }
    // 4. Into the model.
    if (auto applied = model.apply_message_order_snapshots(summary.before_snapshots, summary.after_snapshots);
        !applied) {
        return std::unexpected(std::move(applied).error());
    }
    return summary;
}

}  // namespace lib_model::model
