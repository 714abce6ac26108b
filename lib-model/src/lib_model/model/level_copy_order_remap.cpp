// Carrying message orders over to the copies of a level's signs: identities, seeds and
// manual orders translated through the copy's point and manual-message mappings. An id
// whose object no longer exists is dropped without a word; a live one that the copy
// did not copy stops the copy with an error naming it.

#include <fmt/format.h>

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model {

using lib_utils::fail;
using lib_utils::Result;
using message_order_migration::MessageOrderMigrationSeed;
using message_order_migration::SignMessageOrderMigrationState;
using message_sorting::MessageOrderIdentity;
using message_sorting::SignFaceMessageOrderSnapshot;
using message_sorting::SignMessageOrderSnapshot;

namespace {

// A translated point: its copy, none when the point is gone, or the error.
Result<std::optional<PathPointId>> translate_point(const Model& model, const LevelCopyPointIdMap& mapping,
                                                   const PathPointId& point) {
    // The mapping is asked first, so a copied point translates without a look at the model. Only
    // an unmapped point is looked up there, to tell a gone point (none) from a live one (the
    // error).
    if (const auto it = mapping.find(point); it != mapping.end()) return std::optional<PathPointId>(it->second);
    if (!path_network::pathpoint_index_by_id(model.pathpoint_id_map, point)) return std::optional<PathPointId>();
    return fail("Can't clone message ordering: live target point {} has no clone mapping", point.uuid().to_string());
}

// Translates a routed identity's covered points; none when one of them is gone.
Result<std::optional<std::vector<PathPointId>>> translate_points(const Model& model,
                                                                 const LevelCopyPointIdMap& mapping,
                                                                 const std::vector<PathPointId>& points) {
    std::vector<PathPointId> translated;
    translated.reserve(points.size());
    // Points are handled in list order and the first gone or failing one ends the loop. With A
    // gone and B live but unmapped, the list A, B gives none and the list B, A gives the error.
    for (const PathPointId& point : points) {
        auto copy = translate_point(model, mapping, point);
        if (!copy) return std::unexpected(std::move(copy).error());
        // One gone point gives up the whole list. Skipping just that point would turn a route over
        // A, B, C into one over A, C, which is another identity.
        if (!*copy) return std::optional<std::vector<PathPointId>>();
        translated.push_back(**copy);
    }
    return std::optional(std::move(translated));
}

}  // namespace

// Dispatches on the identity's kind. The result has three outcomes that callers must keep apart:
// an error stops the copy, none means leave this identity out, and a value is the identity for the
// copy. `source_face` is read for manual identities only, so automatic ones translate the same
// with or without it.
Result<std::optional<MessageOrderIdentity>> Model::remap_level_copy_message_order_identity(
    const MessageOrderIdentity& identity, const std::optional<SignFaceRef>& source_face,
    const LevelCopyPointIdMap& point_mapping, const LevelCopyMessageKeyMap& manual_key_mapping) const {
    using I = MessageOrderIdentity;
    using Out = Result<std::optional<MessageOrderIdentity>>;
    // Shared by the two kinds that cover a list of points; they differ only in the factory passed
    // as `make`. The double dereference takes off the Result first and then the optional, each
    // tested on the lines before.
    auto routed = [&](const std::vector<PathPointId>& points, auto make) -> Out {
        auto translated = translate_points(*this, point_mapping, points);
        if (!translated) return std::unexpected(std::move(translated).error());
        if (!*translated) return std::optional<MessageOrderIdentity>();
        return std::optional(make(std::move(**translated)));
    };
    return std::visit(
        lib_utils::overloaded{
            [&](const I::DirAuto& d) { return routed(d.covered_target_point_ids, &I::dir_auto); },
            [&](const I::NavAuto& n) { return routed(n.covered_target_point_ids, &I::nav_auto); },
            [&](const I::IdAuto& i) -> Out {
                auto copy = translate_point(*this, point_mapping, i.target_point_id);
                if (!copy) return std::unexpected(std::move(copy).error());
                if (!*copy) return std::optional<MessageOrderIdentity>();
                return std::optional(I::id_auto(**copy));
            },
            [&](const I::Manual& m) -> Out {
                const sign_msg::SignMsgType* message = sign_messages.find(m.sign_msg_key);
                // This test comes before the two errors below, so a message that is missing or
                // sits on another face is dropped even when it is automatic or unmapped. Without a
                // face no manual identity can match, and it is dropped too.
                if (message == nullptr || !source_face || !(message->sfk() == *source_face)) {
                    return std::optional<MessageOrderIdentity>();
                }
                const std::string key_text = fmt::format("{}", m.sign_msg_key);
                if (message->is_automatic()) {
                    return fail("Can't clone message ordering: live manual identity {} does not reference a manual "
                                "message",
                                key_text);
                }
                const auto copy = manual_key_mapping.find(m.sign_msg_key);
                if (copy == manual_key_mapping.end()) {
                    return fail("Can't clone message ordering: live manual message {} has no clone mapping", key_text);
                }
                return std::optional(I::manual(copy->second));
            },
        },
        identity.kind());
}

// Translates each sequence on its own and keeps their order. Unlike a manual order, a seed is not
// filtered by the live automatic messages, so an automatic identity without a message is still
// translated as long as its points can be. Sequences that came out short or empty are passed to
// `create` as they are.
Result<MessageOrderMigrationSeed> Model::remap_level_copy_message_order_seed(
    const MessageOrderMigrationSeed& seed, const SignKey& source_sign, const std::optional<SignFaceRef>& face_context,
    const LevelCopyPointIdMap& point_mapping, const LevelCopyMessageKeyMap& manual_key_mapping) const {
    std::vector<std::vector<MessageOrderIdentity>> sequences;
    sequences.reserve(seed.source_sequences.size());
    for (const auto& sequence : seed.source_sequences) {
        std::vector<MessageOrderIdentity> translated;
        for (const MessageOrderIdentity& identity : sequence) {
            std::optional<SignFaceRef> face = face_context;
            // A seed of the whole sign comes without a face, so each manual identity is given the
            // face its own message sits on, provided that face belongs to the source sign.
            // Otherwise `face` stays empty and the call below drops the identity.
            if (const auto* manual = identity.get_if<MessageOrderIdentity::Manual>(); manual && !face_context) {
                const sign_msg::SignMsgType* message = sign_messages.find(manual->sign_msg_key);
                if (message != nullptr && message->sfk().sign == source_sign) face = message->sfk();
            }
            auto copy = remap_level_copy_message_order_identity(identity, face, point_mapping, manual_key_mapping);
            if (!copy) return std::unexpected(std::move(copy).error());
            if (*copy) translated.push_back(std::move(**copy));
        }
        sequences.push_back(std::move(translated));
    }
    return MessageOrderMigrationSeed::create(std::move(sequences));
}

// Gathers the identities of the source sign's automatic messages, in source ids, not copied ones.
// Without `face_idx` all the sign's faces count. Messages that yield no identity are skipped, and
// two messages with the same identity leave one entry.
std::set<MessageOrderIdentity> Model::level_copy_live_automatic_message_order_identities(
    const SignKey& source_sign, std::optional<std::uint8_t> face_idx) const {
    std::set<MessageOrderIdentity> live;
    for (const SignFaceRef& face : sign_messages.faces_of_sign(source_sign)) {
        if (face_idx && face.face_idx != *face_idx) continue;
        for (const sign_msg::SignMsgMap::Entry& entry : sign_messages.entries_for_face(face)) {
            if (!entry.message->is_automatic()) continue;
            if (auto identity = entry.message->message_order_identity(entry.key)) live.insert(std::move(*identity));
        }
    }
    return live;
}

Result<std::vector<MessageOrderIdentity>> Model::remap_level_copy_message_order_sequence(
    std::span<const MessageOrderIdentity> sequence, const SignFaceRef& source_face,
    const std::set<MessageOrderIdentity>& live_identities, const LevelCopyPointIdMap& point_mapping,
    const LevelCopyMessageKeyMap& manual_key_mapping) const {
    std::vector<MessageOrderIdentity> translated;
    for (const MessageOrderIdentity& identity : sequence) {
        // The live set holds source identities, so the test has to come before translation. It
        // also keeps a stale automatic identity from failing the copy over a point without a
        // clone. Manual identities are not in that set and go on to their own check in the
        // translation.
        if (!identity.is<MessageOrderIdentity::Manual>() && !live_identities.contains(identity)) continue;
        auto copy = remap_level_copy_message_order_identity(identity, source_face, point_mapping, manual_key_mapping);
        if (!copy) return std::unexpected(std::move(copy).error());
        if (*copy) translated.push_back(std::move(**copy));
    }
    return translated;
}

// Reads the model without changing it; `copy_sign` only names the result and its faces. The first
// failing seed or order ends the work, and no partial snapshot is returned.
Result<SignMessageOrderSnapshot> Model::level_copy_message_order_snapshot(
    const SignKey& source_sign, const SignKey& copy_sign, const LevelCopyPointIdMap& point_mapping,
    const LevelCopyMessageKeyMap& manual_key_mapping) const {
    const sign::Sign* source = signs.get(source_sign);
    if (source == nullptr) return fail("Source sign {:?} disappeared during level copy", source_sign);
    // Starts with the source's own migration state, which stays as it is when there is no pending
    // seed to translate.
    SignMessageOrderSnapshot copy{copy_sign, source->message_order_migration, {}};
    if (const auto& pending = source->message_order_migration.pending_seed) {
        auto seed = remap_level_copy_message_order_seed(*pending, source_sign, std::nullopt, point_mapping,
                                                        manual_key_mapping);
        if (!seed) return std::unexpected(std::move(seed).error());
        copy.migration = SignMessageOrderMigrationState::create(source->message_order_migration.regeneration_unresolved,
                                                                std::move(*seed));
    }
    for (const sign::SignFace& face : source->faces) {
        const SignFaceRef source_face{source_sign, face.face_idx};
        SignFaceMessageOrderSnapshot target{SignFaceRef{copy_sign, face.face_idx}, std::nullopt,
                                            face.message_order_migration};
        if (face.manual_message_order) {
            // Liveness is taken per face: an automatic identity that lives only on face 1 does not
            // survive in the order of face 0.
            const auto live = level_copy_live_automatic_message_order_identities(source_sign, face.face_idx);
            auto order = remap_level_copy_message_order_sequence(*face.manual_message_order, source_face, live,
                                                                 point_mapping, manual_key_mapping);
            if (!order) return std::unexpected(std::move(order).error());
            // When every identity was dropped, the target keeps the none set above instead of an
            // empty order.
            if (!order->empty()) target.manual_message_order = std::move(*order);
        }
        if (const auto& suspended = face.message_order_migration.suspended_seed) {
            auto seed = remap_level_copy_message_order_seed(*suspended, source_sign, source_face, point_mapping,
                                                            manual_key_mapping);
            if (!seed) return std::unexpected(std::move(seed).error());
            // Replaces the state copied from the face, whose seed still names source points and
            // messages.
            target.migration = message_order_migration::FaceMessageOrderMigrationState::suspended(std::move(*seed));
        }
        copy.faces.push_back(std::move(target));
    }
    return copy;
}

}  // namespace lib_model::model
