// Carrying messages and message orders over to a copied level's signs.

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "message_ordering_fixture.hpp"

namespace message_order_level_copy_test {

using namespace ordering_fixture;
using message_order_migration::FaceMessageOrderMigrationState;
using message_order_migration::MessageOrderMigrationSeed;
using message_order_migration::MessageOrderMigrationTerminalDiagnostic;
using message_order_migration::SignMessageOrderMigrationState;
using model::LevelCopyMessageKeyMap;
using model::LevelCopyPointIdMap;

namespace {

// A source sign S with two faces; points 1 and 2 copied (as 12 and 11, so that the
// copies come in the other order), point 5 live but not copied, point 3 gone. Manual
// messages 20 (face 0, copied as 40), 21 (face 1, copied as 41), 22 (face 0, not
// copied), 23 (another sign); an automatic message 24 on face 0.
struct LevelCopy : Project {
    PathPointId p1 = point(1, "One");
    PathPointId p2 = point(2, "Two");
    // Only the id is made here; no point is added to the project. That sets it apart from the
    // point below, which exists but has no entry in the copy map: the first leads to a dropped
    // identity, the second to an error.
    PathPointId gone = numbered<PathPointId>(3, 3);
    PathPointId live = point(5, "Live");
    PathPointId c1 = point(12);
    PathPointId c2 = point(11);
    SignKey s = sign(1, 2);
    SignKey other = sign(2);
    SignFaceRef f0{s, 0};
    SignFaceRef f1{s, 1};
    SignMsgKey m0 = manual(20, f0, std::nullopt);
    SignMsgKey m1 = manual(21, f1, std::nullopt);
    SignMsgKey uncopied = manual(22, f0, std::nullopt);
    SignMsgKey foreign = manual(23, {other, 0}, std::nullopt);
    // This message covers both points, so its identity names p1 and p2 together. An identity for
    // p1 alone does not match it.
    SignMsgKey automatic = dir(24, f0, p1, 1.0f, Direction::Left, true, {p1, p2});
    // Both maps are incomplete on purpose. The live point and message 22 have no entry, which is
    // what provokes the errors about a missing clone mapping.
    LevelCopyPointIdMap points{{p1, c1}, {p2, c2}};
    LevelCopyMessageKeyMap keys{{m0, msg_key(40)}, {m1, msg_key(41)}};

    // The tests write the translated pair both as c2, c1 and as c1, c2 and expect the same
    // identity, so the order of the ids passed in does not matter.
    MessageOrderIdentity dir_of(std::vector<PathPointId> ids) const { return MessageOrderIdentity::dir_auto(ids); }

    // The translation as text: "dropped", the error, or the identity's debug form.
    std::string remap(const MessageOrderIdentity& identity, std::optional<SignFaceRef> face) const {
        // The result has two layers: the outer one tells an error from success, the inner optional
        // tells a dropped identity from a translated one. Hence the double dereference for the
        // text.
        auto r = model.remap_level_copy_message_order_identity(identity, face, points, keys);
        if (!r) return r.error().message;
        return *r ? message_sorting::debug_text(**r) : "dropped";
    }
};

}  // namespace

// The rule behind the table: whatever no longer exists is dropped silently, while something that
// still exists but was not copied is an error, since dropping it would lose part of the order
// unnoticed.
TEST(MessageOrderLevelCopy, IdentitiesTranslateDropOrFail) {
    LevelCopy p;
    using I = MessageOrderIdentity;
    const std::string live_text = p.live.uuid().to_string();
    struct Case {
        MessageOrderIdentity identity;
        std::optional<SignFaceRef> face;
        std::string expected;
    };
    // A manual identity translates only when the given face is the one its message sits on;
    // another face, or none, drops it. Key 99 belongs to no message and is dropped as well.
    // Messages 22 and 24 exist, so they fail instead: one has no copy, the other is not a manual
    // message. Their ids in the expected texts end in 16 and 18, the hexadecimal forms of 22 and
    // 24.
    const Case cases[] = {
        {p.dir_of({p.p1, p.p2}), std::nullopt, message_sorting::debug_text(p.dir_of({p.c2, p.c1}))},
        {I::nav_auto({p.p2}), std::nullopt, message_sorting::debug_text(I::nav_auto({p.c2}))},
        {p.dir_of({p.p1, p.gone}), std::nullopt, "dropped"},
        // The gone point comes first: the identity is dropped before the live one is met.
        {p.dir_of({p.gone, p.live}), std::nullopt, "dropped"},
        {p.dir_of({p.p1, p.live}), std::nullopt,
         "Can't clone message ordering: live target point " + live_text + " has no clone mapping"},
        {I::id_auto(p.p1), std::nullopt, message_sorting::debug_text(I::id_auto(p.c1))},
        {I::id_auto(p.gone), std::nullopt, "dropped"},
        {I::id_auto(p.live), std::nullopt,
         "Can't clone message ordering: live target point " + live_text + " has no clone mapping"},
        {I::manual(p.m0), p.f0, message_sorting::debug_text(I::manual(msg_key(40)))},
        {I::manual(p.m0), p.f1, "dropped"},
        {I::manual(p.m0), std::nullopt, "dropped"},
        {I::manual(msg_key(99)), p.f0, "dropped"},
        {I::manual(p.uncopied), p.f0,
         "Can't clone message ordering: live manual message (00000000-0000-0000-0000-000000000116) has no clone "
         "mapping"},
        {I::manual(p.automatic), p.f0,
         "Can't clone message ordering: live manual identity (00000000-0000-0000-0000-000000000118) does not "
         "reference a manual message"},
    };
    for (const Case& c : cases) EXPECT_EQ(p.remap(c.identity, c.face), c.expected) << debug_text(c.identity);
}

TEST(MessageOrderLevelCopy, SeedsAndManualOrders) {
    LevelCopy p;
    using I = MessageOrderIdentity;
    const auto M0 = I::manual(p.m0), M1 = I::manual(p.m1), F = I::manual(p.foreign);
    const auto A = I::id_auto(p.p1), B = I::id_auto(p.p2), G = I::id_auto(p.gone);
    // Without a face context a manual identity takes its message's face on the sign.
    const auto seed = MessageOrderMigrationSeed::create({{M0, M1, F, G}, {A, G}, {B, M1}});
    auto pending = p.model.remap_level_copy_message_order_seed(seed, p.s, std::nullopt, p.points, p.keys);
    ASSERT_TRUE(pending);
    const auto N0 = I::manual(msg_key(40)), N1 = I::manual(msg_key(41));
    // In the first sequence the message of the other sign and the gone point fall out, leaving 40
    // and 41. The second keeps only one entry and disappears. The third keeps both of its entries.
    EXPECT_EQ(*pending, MessageOrderMigrationSeed::create({{N0, N1}, {I::id_auto(p.c2), N1}}));
    // With face 0 as context the manual identity of face 1 is dropped too, and every
    // sequence shrinks below two.
    auto on_face = p.model.remap_level_copy_message_order_seed(seed, p.s, p.f0, p.points, p.keys);
    ASSERT_TRUE(on_face);
    // What is left is 40 alone, the copy of p1 alone and the copy of p2 alone. The result is a
    // seed without sequences, not an error.
    EXPECT_TRUE(on_face->source_sequences.empty());
    // One live point without a mapping fails the whole seed; the valid entry beside it is not
    // kept.
    const auto bad = MessageOrderMigrationSeed::create({{A, I::id_auto(p.live)}});
    EXPECT_FALSE(p.model.remap_level_copy_message_order_seed(bad, p.s, std::nullopt, p.points, p.keys));

    // A manual order keeps manual identities and the automatic ones still on the face.
    const auto live = p.model.level_copy_live_automatic_message_order_identities(p.s, 0);
    // Only the automatic message 24 counts; the manual messages 20 and 22 on the same face are not
    // in the set. Face 1 has manual messages only, so its set is empty, and asking for all faces
    // gives the same set as face 0.
    EXPECT_EQ(live, (std::set{p.dir_of({p.p1, p.p2})}));
    EXPECT_TRUE(p.model.level_copy_live_automatic_message_order_identities(p.s, 1).empty());
    EXPECT_EQ(p.model.level_copy_live_automatic_message_order_identities(p.s, std::nullopt), live);
    // An automatic identity must be in the live set to be kept, so p1 alone is skipped here
    // although the seed above translated it. The unknown key 98 is dropped. Message 20 appears
    // twice and stays twice: this translation does not remove repeats.
    const std::vector order{A, M0, p.dir_of({p.p1, p.p2}), I::manual(msg_key(98)), M0,
                            I::id_auto(p.live)};  // the live point is skipped: no such message on the face
    auto translated = p.model.remap_level_copy_message_order_sequence(order, p.f0, live, p.points, p.keys);
    ASSERT_TRUE(translated);
    EXPECT_EQ(*translated, (std::vector{N0, p.dir_of({p.c1, p.c2}), N0}));
}

// Builds the order state for a copied sign as a snapshot, with identities already translated, and
// then restores it on the copy.
TEST(MessageOrderLevelCopy, TheCopiedSignsOrderState) {
    LevelCopy p;
    using I = MessageOrderIdentity;
    // No sign with this key exists yet. The snapshot only carries the key, so it can be built
    // before the copied sign is added.
    const SignKey copy = sign_key(7);
    const auto M0 = I::manual(p.m0), M1 = I::manual(p.m1);
    p.face_of(p.f0).manual_message_order = std::vector{I::manual(msg_key(97)), M0, p.dir_of({p.p1, p.p2})};
    p.face_of(p.f0).message_order_migration.terminal_diagnostic =
        MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled;
    p.face_of(p.f1).message_order_migration =
        FaceMessageOrderMigrationState::suspended(MessageOrderMigrationSeed::create({{M1, I::id_auto(p.p1)}}));
    // Every sequence of the pending seed shrinks below two: no seed, still unresolved.
    p.sign_of(p.s).message_order_migration =
        SignMessageOrderMigrationState::create(true, MessageOrderMigrationSeed::create({{M0, I::id_auto(p.gone)}}));

    auto snapshot = p.model.level_copy_message_order_snapshot(p.s, copy, p.points, p.keys);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->sign, copy);
    // The gone point leaves one entry in the sequence, so the seed vanishes, but the flag stays
    // set. The copy still counts as unresolved, just without a seed.
    EXPECT_EQ(snapshot->migration, (SignMessageOrderMigrationState{true, std::nullopt}));
    ASSERT_EQ(snapshot->faces.size(), 2u);
    EXPECT_EQ(snapshot->faces[0].sign_face, (SignFaceRef{copy, 0}));
    // The unknown key 97 is dropped; the other two entries keep their relative order.
    EXPECT_EQ(snapshot->faces[0].manual_message_order,
              (std::vector{I::manual(msg_key(40)), p.dir_of({p.c1, p.c2})}));
    EXPECT_TRUE(snapshot->faces[0].migration.terminal_diagnostic.has_value());
    EXPECT_EQ(snapshot->faces[1].migration.suspended_seed,
              MessageOrderMigrationSeed::create({{I::manual(msg_key(41)), I::id_auto(p.c1)}}));
    EXPECT_EQ(snapshot->faces[1].manual_message_order, std::nullopt);

    // Installed on the copy through a restore.
    p.sign(7, 2);
    // The sign is added with two faces first, matching the two face entries of the snapshot that
    // is restored on it.
    ASSERT_TRUE(p.model.restore_message_order_snapshot_for_sign(*snapshot));
    EXPECT_EQ(*p.model.message_order_snapshot_for_sign(copy), *snapshot);

    // A manual order whose entries are all gone gives no order; an error stops the copy.
    p.face_of(p.f0).manual_message_order = std::vector{I::manual(msg_key(97)), I::id_auto(p.p2)};
    // Key 97 is unknown, and no message on face 0 has the identity of p2 alone. With nothing left
    // the order is absent, not an empty list.
    EXPECT_EQ(p.model.level_copy_message_order_snapshot(p.s, copy, p.points, p.keys)->faces[0].manual_message_order,
              std::nullopt);
    // Message 22 still exists but has no copy, so the snapshot fails as a whole even though
    // message 20 could be translated.
    p.face_of(p.f0).manual_message_order = std::vector{I::manual(p.uncopied), M0};
    EXPECT_FALSE(p.model.level_copy_message_order_snapshot(p.s, copy, p.points, p.keys));
    EXPECT_EQ(p.model.level_copy_message_order_snapshot(sign_key(9), copy, p.points, p.keys).error().message,
              fmt::format("Source sign {:?} disappeared during level copy", sign_key(9)));
}

// Covers the copying of the messages themselves. The clone functions take the new face, points and
// provenance from the caller and carry the remaining fields over.
TEST(MessageOrderLevelCopy, MessageCopies) {
    LevelCopy p;
    const auto provenance = RoutedMessageOrderProvenance::create({p.p1, p.p2}, 4.5f);
    const LevelCopyPointIdMap& points = p.points;
    // An empty result means that the point has no copy. One such point makes the whole provenance
    // fail, as the check with the live point shows; it is not reduced to the points that could be
    // mapped.
    auto mapper = [&](const PathPointId& id) -> std::optional<PathPointId> {
        const auto it = points.find(id);
        return it == points.end() ? std::nullopt : std::optional(it->second);
    };
    const auto remapped = provenance.try_remap_target_point_ids(mapper);
    ASSERT_TRUE(remapped);
    EXPECT_EQ(remapped->covered_target_point_ids, (std::vector{p.c2, p.c1}));  // sorted again
    EXPECT_EQ(remapped->priority_weight, 4.5f);
    EXPECT_EQ(RoutedMessageOrderProvenance::create({p.p1, p.live}, 1.0f).try_remap_target_point_ids(mapper),
              std::nullopt);

    // The flags are given a mix of true and false, so that a value which is swapped or not carried
    // over shows up in the comparison.
    SignMsgDirAuto d;
    d.sfk = p.f0;
    d.target_point = p.p1;
    d.distance = 12.5f;
    d.path = {p.live, p.p1};
    d.direction = Direction::Right;
    d.selected = true;
    d.auto_selected = false;
    d.manual_selected_override = true;
    d.linked_override_active = true;
    d.order_provenance = provenance;
    const SignFaceRef to{sign_key(7), 0};
    const SignMsgDirAuto copied = d.clone_for_level_copy(to, p.c1, {p.c1}, std::nullopt, remapped);
    // Starting from the original and replacing four fields states the rule exactly: everything
    // else must come through unchanged. The path is taken as passed in, here shortened to c1, and
    // is not translated from the old one.
    SignMsgDirAuto expected = d;
    expected.sfk = to;
    expected.target_point = p.c1;
    expected.path = {p.c1};
    expected.order_provenance = remapped;
    EXPECT_EQ(copied, expected);

    SignMsgNavAuto n;
    n.sfk = p.f0;
    n.target_point = p.p2;
    n.distance = 3.0f;
    n.destination_display_ref = dest_dict::model::DestinationNodeRef::destination(numbered<DestinationId>(1));
    n.auto_selected = true;
    n.order_provenance = provenance;
    // Passing no value clears the field; it does not mean that the old value is kept. Both the
    // display reference and the provenance are set on the original and must be absent in the copy.
    const SignMsgNavAuto nav_copy = n.clone_for_level_copy(to, p.c2, std::nullopt, std::nullopt);
    SignMsgNavAuto nav_expected = n;
    nav_expected.sfk = to;
    nav_expected.target_point = p.c2;
    nav_expected.destination_display_ref.reset();
    nav_expected.order_provenance.reset();
    EXPECT_EQ(nav_copy, nav_expected);
}

}  // namespace message_order_level_copy_test
