// Message order snapshots of faces, signs and the project; applying a pair of them
// (after checking that the model still matches the `before` side) and restoring one;
// whether a sign, a face or the project has manual order state to reset.

#include <algorithm>
#include <array>
#include <cstddef>
#include <ranges>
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

// A list of face references held in place when short (as a sign's faces are), on the
// heap beyond that: checking a snapshot against its sign makes none.
class FaceList {
public:
    explicit FaceList(std::size_t size) : size_(size) {
        if (size > small_.size()) large_.resize(size);
    }

    std::span<SignFaceRef> items() { return size_ > small_.size() ? std::span(large_) : std::span(small_).first(size_); }
    std::span<const SignFaceRef> items() const {
        return size_ > small_.size() ? std::span(large_) : std::span(small_).first(size_);
    }
    // Sorted, then repeats dropped; whether there were any.
    bool sort_and_drop_repeats() {
        const std::span<SignFaceRef> all = items();
        std::sort(all.begin(), all.end());
        const auto end = std::unique(all.begin(), all.end());
        const bool repeats = end != all.end();
        size_ = static_cast<std::size_t>(end - all.begin());
        if (!large_.empty()) large_.resize(size_);
        return repeats;
    }

    friend bool operator==(const FaceList& a, const FaceList& b) { return std::ranges::equal(a.items(), b.items()); }

private:
    std::array<SignFaceRef, 8> small_{};
    std::vector<SignFaceRef> large_;
    std::size_t size_ = 0;
};

// The face references of a snapshot, ascending; none when one repeats.
std::optional<FaceList> face_set(const SignMessageOrderSnapshot& snapshot) {
    FaceList faces(snapshot.faces.size());
    std::ranges::transform(snapshot.faces, faces.items().begin(), &SignFaceMessageOrderSnapshot::sign_face);
    if (faces.sort_and_drop_repeats()) return std::nullopt;
    return faces;
}

// The sign's faces as references, ascending, each once.
FaceList sign_face_set(const SignKey& key, const sign::Sign& sign) {
    FaceList faces(sign.faces.size());
    std::ranges::transform(sign.faces, faces.items().begin(),
                           [&](const sign::SignFace& face) { return SignFaceRef{key, face.face_idx}; });
    (void)faces.sort_and_drop_repeats();  // a repeat counts once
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

Result<std::vector<SignMessageOrderSnapshot>> Model::message_order_snapshots_with_beside(const SignKey& key) const {
    const sign::Sign* sign = signs.get(key);
    if (sign == nullptr) return fail("Sign not found");
    const std::span<const SignKey> at_point = signs.keys_at_point(sign->decision_point);
    std::vector<SignMessageOrderSnapshot> snapshots;
    snapshots.reserve(at_point.size() + 1);
    snapshots.push_back(sign_snapshot(key, *sign));
    for (const SignKey& beside : at_point) {
        if (beside == key) continue;
        if (const sign::Sign* other = signs.get(beside)) snapshots.push_back(sign_snapshot(beside, *other));
    }
    return snapshots;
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

Status Model::remove_message_order_identity(const SignFaceRef& face,
                                            const message_sorting::MessageOrderIdentity& identity) {
    sign::Sign* sign = signs.get_mut(face.sign);
    if (sign == nullptr) return fail("Sign not found");
    const SignMessageOrderSnapshot before = sign_snapshot(face.sign, *sign);
    const SignMessageOrderSnapshot after = before.without_identity(face, identity);
    // The checks of applying the pair: the sign's faces named once on both sides, the
    // same on both (the model holds `before`, taken just now).
    const auto after_faces = face_set(after);
    const auto before_faces = face_set(before);
    if (!after_faces || !before_faces || *after_faces != *before_faces) return fail("{}", kScopesDoNotMatch);
    write_snapshot(*sign, after);
    return {};
}

std::vector<SignMessageOrderSnapshot> Model::message_order_snapshots_at_pathpoint(const PathPointId& point) const {
    std::vector<SignMessageOrderSnapshot> snapshots;
    for (const SignKey& key : signs.keys_at_point(point)) snapshots.push_back(sign_snapshot(key, *signs.get(key)));
    return snapshots;
}

Status Model::restore_message_order_snapshots(std::span<const SignMessageOrderSnapshot> snapshots) {
    // Each sign looked up once: the checks keep where it stands for the writing.
    std::vector<sign::Sign*> found;
    found.reserve(snapshots.size());
    for (const SignMessageOrderSnapshot& snapshot : snapshots) {
        sign::Sign* sign = signs.get_mut(snapshot.sign);
        if (sign == nullptr) return fail("Sign not found");
        const auto named = face_set(snapshot);
        if (!named || *named != sign_face_set(snapshot.sign, *sign)) {
            return fail("Message order snapshot does not match the sign faces");
        }
        found.push_back(sign);
    }
    for (std::size_t i = 0; i < snapshots.size(); ++i) write_snapshot(*found[i], snapshots[i]);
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
