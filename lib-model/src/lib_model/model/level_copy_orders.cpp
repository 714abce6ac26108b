#include "lib_model/model/level_copy_orders.hpp"

#include <set>

#include <fmt/format.h>

#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model {
using message_order_migration::FaceMessageOrderMigrationState;
using message_order_migration::MessageOrderMigrationSeed;
using message_order_migration::SignMessageOrderMigrationState;
using message_sorting::MessageOrderIdentity;
using lib_utils::fail;
using lib_utils::Result;

namespace {

using Translated = Result<std::optional<MessageOrderIdentity>>;

struct Translator {
    const Model& model;
    const LevelCopyPointIdMap& points;
    const LevelCopyMessageKeyMap& keys;

    // The copy of a point, none when the point is gone, or the error.
    Result<std::optional<PathPointId>> point(const PathPointId& id) const {
        if (auto it = points.find(id); it != points.end()) return std::optional<PathPointId>(it->second);
        if (!model.pathpoint_index_by_id(id)) return std::optional<PathPointId>();
        return fail("Can't clone message ordering: live target point {} has no clone mapping", id.uuid().to_string());
    }

    Translated routed(const std::vector<PathPointId>& covered, bool direction) const {
        std::vector<PathPointId> copies;
        copies.reserve(covered.size());
        for (const PathPointId& id : covered) {
            auto copy = point(id);
            if (!copy) return std::unexpected(std::move(copy).error());
            if (!*copy) return std::optional<MessageOrderIdentity>();
            copies.push_back(**copy);
        }
        return std::optional(direction ? MessageOrderIdentity::dir_auto(std::move(copies))
                                       : MessageOrderIdentity::nav_auto(std::move(copies)));
    }

    Translated identity(const MessageOrderIdentity& identity, const std::optional<SignFaceRef>& face) const {
        using I = MessageOrderIdentity;
        return std::visit(
            lib_utils::overloaded{
                [&](const I::DirAuto& d) { return routed(d.covered_target_point_ids, true); },
                [&](const I::NavAuto& n) { return routed(n.covered_target_point_ids, false); },
                [&](const I::IdAuto& i) -> Translated {
                    auto copy = point(i.target_point_id);
                    if (!copy) return std::unexpected(std::move(copy).error());
                    if (!*copy) return std::optional<MessageOrderIdentity>();
                    return std::optional(I::id_auto(**copy));
                },
                [&](const I::Manual& m) -> Translated {
                    const sign_msg::SignMsgType* message = model.sign_messages.find(m.sign_msg_key);
                    if (message == nullptr || !face || !(message->sfk() == *face)) {
                        return std::optional<MessageOrderIdentity>();
                    }
                    if (message->is_automatic()) {
                        return fail(
                            "Can't clone message ordering: live manual identity {} does not reference a manual message",
                            m.sign_msg_key);
                    }
                    const auto copy = keys.find(m.sign_msg_key);
                    if (copy == keys.end()) {
                        return fail("Can't clone message ordering: live manual message {} has no clone mapping",
                                    m.sign_msg_key);
                    }
                    return std::optional(I::manual(copy->second));
                },
            },
            identity.kind());
    }

    // `face` none: a sign's pending seed, whose manual identities take their message's
    // face when the message is on `sign`.
    Result<MessageOrderMigrationSeed> seed(const MessageOrderMigrationSeed& seed, const SignKey& sign,
                                           const std::optional<SignFaceRef>& face) const {
        std::vector<std::vector<MessageOrderIdentity>> sequences;
        for (const auto& sequence : seed.source_sequences) {
            std::vector<MessageOrderIdentity> copies;
            for (const MessageOrderIdentity& item : sequence) {
                std::optional<SignFaceRef> context = face;
                if (const auto* manual = item.get_if<MessageOrderIdentity::Manual>(); manual && !face) {
                    const sign_msg::SignMsgType* message = model.sign_messages.find(manual->sign_msg_key);
                    if (message != nullptr && message->sfk().sign == sign) context = message->sfk();
                }
                auto copy = identity(item, context);
                if (!copy) return std::unexpected(std::move(copy).error());
                if (*copy) copies.push_back(std::move(**copy));
            }
            sequences.push_back(std::move(copies));
        }
        return MessageOrderMigrationSeed::create(std::move(sequences));
    }

    std::set<MessageOrderIdentity> live_automatic(const SignFaceRef& face) const {
        std::set<MessageOrderIdentity> live;
        for (const auto& entry : model.sign_messages.entries_for_face(face)) {
            if (!entry.message->is_automatic()) continue;
            if (auto id = entry.message->message_order_identity(entry.key)) live.insert(std::move(*id));
        }
        return live;
    }

    Result<std::vector<MessageOrderIdentity>> sequence(const std::vector<MessageOrderIdentity>& order,
                                                       const SignFaceRef& face) const {
        const std::set<MessageOrderIdentity> live = live_automatic(face);
        std::vector<MessageOrderIdentity> copies;
        for (const MessageOrderIdentity& item : order) {
            if (!item.is<MessageOrderIdentity::Manual>() && !live.contains(item)) continue;
            auto copy = identity(item, face);
            if (!copy) return std::unexpected(std::move(copy).error());
            if (*copy) copies.push_back(std::move(**copy));
        }
        return copies;
    }
};

}  // namespace

Result<LevelCopySignOrderState> level_copy_sign_order_state(const Model& model, const SignKey& source_sign,
                                                            const LevelCopyPointIdMap& point_id_map,
                                                            const LevelCopyMessageKeyMap& message_key_map) {
    const sign::Sign* source = model.signs.get(source_sign);
    if (source == nullptr) return fail("Source sign {:?} disappeared during level copy", source_sign);
    const Translator translate{model, point_id_map, message_key_map};

    LevelCopySignOrderState state;
    std::optional<MessageOrderMigrationSeed> pending;
    if (const auto& seed = source->message_order_migration.pending_seed) {
        auto copy = translate.seed(*seed, source_sign, std::nullopt);
        if (!copy) return std::unexpected(std::move(copy).error());
        if (!copy->source_sequences.empty()) pending = std::move(*copy);
    }
    const bool unresolved = source->message_order_migration.regeneration_unresolved || pending.has_value();
    state.migration = SignMessageOrderMigrationState{unresolved, std::move(pending)};

    for (const sign::SignFace& face : source->faces) {
        const SignFaceRef ref{source_sign, face.face_idx};
        LevelCopyFaceOrderState copy{face.face_idx, std::nullopt, face.message_order_migration};
        if (face.manual_message_order) {
            auto order = translate.sequence(*face.manual_message_order, ref);
            if (!order) return std::unexpected(std::move(order).error());
            if (!order->empty()) copy.manual_message_order = std::move(*order);
        }
        if (const auto& suspended = face.message_order_migration.suspended_seed) {
            auto seed = translate.seed(*suspended, source_sign, ref);
            if (!seed) return std::unexpected(std::move(seed).error());
            copy.migration = FaceMessageOrderMigrationState::suspended(std::move(*seed));
        }
        state.faces.push_back(std::move(copy));
    }
    return state;
}

}  // namespace lib_model::model
