// Message order snapshots of faces, signs and the project; applying a pair of them
// (after checking that the model still matches the `before` side) and restoring one;
// whether a sign, a face or the project has manual order state to reset.

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "lib_model/model/model.hpp"

namespace lib_model::model {

using lib_utils::fail;
using lib_utils::Result;
using lib_utils::Status;
using message_sorting::SignFaceMessageOrderSnapshot;
using message_sorting::SignMessageOrderSnapshot;

namespace {

constexpr std::string_view kScopesDoNotMatch = "Message order snapshot scopes do not match";

SignFaceMessageOrderSnapshot face_snapshot(const SignKey& sign, const sign::SignFace& face) {
    return {SignFaceRef{sign, face.face_idx}, face.manual_message_order, face.message_order_migration};
}

SignMessageOrderSnapshot sign_snapshot(const SignKey& key, const sign::Sign& sign) {
    SignMessageOrderSnapshot snapshot{key, sign.message_order_migration, {}};
    snapshot.faces.reserve(sign.faces.size());
    for (const sign::SignFace& face : sign.faces) snapshot.faces.push_back(face_snapshot(key, face));
    return snapshot;
}

// Small ascending lists stand for sets here: a sign has a handful of faces and a
// command names a handful of signs.

// The face references of a snapshot, ascending; none when one repeats.
std::optional<std::vector<SignFaceRef>> face_set(const SignMessageOrderSnapshot& snapshot) {
    std::vector<SignFaceRef> faces;
    faces.reserve(snapshot.faces.size());
    for (const auto& face : snapshot.faces) faces.push_back(face.sign_face);
    std::sort(faces.begin(), faces.end());
    if (std::adjacent_find(faces.begin(), faces.end()) != faces.end()) return std::nullopt;
    return faces;
}

// The sign's faces as references, ascending, each once.
std::vector<SignFaceRef> sign_face_set(const SignKey& key, const sign::Sign& sign) {
    std::vector<SignFaceRef> faces;
    faces.reserve(sign.faces.size());
    for (const sign::SignFace& face : sign.faces) faces.push_back(SignFaceRef{key, face.face_idx});
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

// The snapshots' signs, ascending; none when one repeats.
std::optional<std::vector<SignKey>> sign_set(std::span<const SignMessageOrderSnapshot> snapshots) {
    std::vector<SignKey> signs;
    signs.reserve(snapshots.size());
    for (const auto& s : snapshots) signs.push_back(s.sign);
    std::sort(signs.begin(), signs.end());
    if (std::adjacent_find(signs.begin(), signs.end()) != signs.end()) return std::nullopt;
    return signs;
}

// Writes a checked snapshot into the sign (every face it names exists).
void write_snapshot(sign::Sign& sign, const SignMessageOrderSnapshot& snapshot) {
    sign.message_order_migration = snapshot.migration;
    for (const SignFaceMessageOrderSnapshot& face : snapshot.faces) {
        sign::SignFace* target = sign.face_mut(face.sign_face.face_idx);
        if (target == nullptr) continue;  // not reached: the snapshot was checked against the sign
        target->set_manual_message_order(face.manual_message_order);
        target->message_order_migration = face.owned_migration();
    }
}

}  // namespace

Result<SignFaceMessageOrderSnapshot> Model::message_order_snapshot(const SignFaceRef& face) const {
    const sign::Sign* sign = signs.get(face.sign);
    const sign::SignFace* found = sign != nullptr ? sign->face(face.face_idx) : nullptr;
    if (found == nullptr) return fail("Sign face not found");
    return face_snapshot(face.sign, *found);
}

Result<SignMessageOrderSnapshot> Model::message_order_snapshot_for_sign(const SignKey& key) const {
    const sign::Sign* sign = signs.get(key);
    if (sign == nullptr) return fail("Sign not found");
    return sign_snapshot(key, *sign);
}

std::vector<SignMessageOrderSnapshot> Model::message_order_snapshots() const {
    std::vector<SignMessageOrderSnapshot> snapshots;
    for (const auto& [key, sign] : signs) {
        if (can_reset_sign_message_order(key)) snapshots.push_back(sign_snapshot(key, sign));
    }
    std::sort(snapshots.begin(), snapshots.end(),
              [](const auto& a, const auto& b) { return a.sign < b.sign; });
    return snapshots;
}

Status Model::apply_message_order_snapshots(std::span<const SignMessageOrderSnapshot> before,
                                            std::span<const SignMessageOrderSnapshot> after) {
    // 1. The same signs on both sides, none twice.
    const auto before_signs = sign_set(before);
    const auto after_signs = sign_set(after);
    if (!before_signs || !after_signs || *before_signs != *after_signs) return fail("{}", kScopesDoNotMatch);
    // 2. The model still holds the `before` state.
    for (const auto& s : before) {
        auto current = message_order_snapshot_for_sign(s.sign);
        if (!current) return std::unexpected(std::move(current).error());
        if (!(*current == s)) return fail("Sign message order changed before command execution");
    }
    // 3. The same faces on both sides of each sign, none twice.
    for (const auto& a : after) {
        const auto b = std::find_if(before.begin(), before.end(), [&](const auto& s) { return s.sign == a.sign; });
        const auto after_faces = face_set(a);
        const auto before_faces = face_set(*b);
        if (!after_faces || !before_faces || *after_faces != *before_faces) return fail("{}", kScopesDoNotMatch);
    }
    // 4. Each `before` snapshot equals the sign's current state, so every face exists.
    for (const auto& a : after) write_snapshot(*signs.get_mut(a.sign), a);
    return {};
}

Status Model::apply_signface_message_order_snapshot(const SignFaceMessageOrderSnapshot& before,
                                                    const SignFaceMessageOrderSnapshot& after,
                                                    bool refuse_when_unresolved) {
    if (!(before.sign_face == after.sign_face)) return fail("{}", kScopesDoNotMatch);
    sign::Sign* sign = signs.get_mut(before.sign_face.sign);
    if (sign == nullptr) return fail("Sign not found");
    if (refuse_when_unresolved && sign->message_order_migration.regeneration_unresolved) {
        return fail("Sign message regeneration is unresolved");
    }
    auto current = message_order_snapshot(before.sign_face);
    if (!current) return std::unexpected(std::move(current).error());
    if (!(*current == before)) return fail("Sign face message order changed before command execution");
    // The current snapshot was taken, so the face exists.
    sign::SignFace* face = sign->face_mut(after.sign_face.face_idx);
    face->set_manual_message_order(after.manual_message_order);
    face->message_order_migration = after.owned_migration();
    return {};
}

Status Model::restore_message_order_snapshot_for_sign(const SignMessageOrderSnapshot& snapshot) {
    sign::Sign* sign = signs.get_mut(snapshot.sign);
    if (sign == nullptr) return fail("Sign not found");
    const auto named = face_set(snapshot);
    if (!named || *named != sign_face_set(snapshot.sign, *sign)) {
        return fail("Message order snapshot does not match the sign faces");
    }
    write_snapshot(*sign, snapshot);
    return {};
}

std::vector<SignMessageOrderSnapshot> Model::message_order_snapshots_at_pathpoint(const PathPointId& point) const {
    std::vector<SignMessageOrderSnapshot> snapshots;
    for (const SignKey& key : signs.keys_at_point(point)) snapshots.push_back(sign_snapshot(key, *signs.get(key)));
    return snapshots;
}

Status Model::restore_message_order_snapshots(std::span<const SignMessageOrderSnapshot> snapshots) {
    for (const SignMessageOrderSnapshot& snapshot : snapshots) {
        const sign::Sign* sign = signs.get(snapshot.sign);
        if (sign == nullptr) return fail("Sign not found");
        const auto named = face_set(snapshot);
        if (!named || *named != sign_face_set(snapshot.sign, *sign)) {
            return fail("Message order snapshot does not match the sign faces");
        }
    }
    for (const SignMessageOrderSnapshot& snapshot : snapshots) write_snapshot(*signs.get_mut(snapshot.sign), snapshot);
    return {};
}

bool Model::can_reset_sign_message_order(const SignKey& key) const {
    const sign::Sign* sign = signs.get(key);
    if (sign == nullptr) return false;
    if (sign->message_order_migration.pending_seed) return true;
    return std::any_of(sign->faces.begin(), sign->faces.end(), [](const sign::SignFace& face) {
        return face.manual_message_order.has_value() || face.message_order_migration.suspended_seed.has_value();
    });
}

bool Model::can_reset_signface_message_order(const SignFaceRef& ref) const {
    const sign::Sign* sign = signs.get(ref.sign);
    if (sign == nullptr || sign->message_order_migration.regeneration_unresolved) return false;
    const sign::SignFace* face = sign->face(ref.face_idx);
    if (face == nullptr) return false;
    return face->manual_message_order.has_value() || face->message_order_migration.suspended_seed.has_value();
}

bool Model::can_reset_project_message_order() const {
    return std::any_of(signs.begin(), signs.end(),
                       [&](const auto& entry) { return can_reset_sign_message_order(entry.first); });
}

}  // namespace lib_model::model
