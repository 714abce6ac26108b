// Message order snapshots: taking, deriving, applying with the staleness and scope
// checks, restoring, and the reset queries.

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "message_ordering_fixture.hpp"

namespace message_order_snapshot_test {

using namespace ordering_fixture;
using message_order_migration::FaceMessageOrderMigrationState;
using message_order_migration::MessageOrderMigrationSeed;
using message_order_migration::MessageOrderMigrationTerminalDiagnostic;
using message_order_migration::SignMessageOrderMigrationState;
using message_sorting::SignFaceMessageOrderSnapshot;
using message_sorting::SignMessageOrderSnapshot;

namespace {

const MessageOrderIdentity kA = MessageOrderIdentity::id_auto(numbered<PathPointId>(1, 3));
const MessageOrderIdentity kB = MessageOrderIdentity::id_auto(numbered<PathPointId>(2, 3));
const MessageOrderIdentity kC = MessageOrderIdentity::id_auto(numbered<PathPointId>(3, 3));
const MessageOrderMigrationSeed kSeedABC = MessageOrderMigrationSeed::create({{kA, kB, kC}});

// Two signs of two faces; the first with a manual order, a suspended seed, a terminal
// diagnostic and a pending seed.
struct TwoSigns : Project {
    // Both signs have two faces, with indices 0 and 1, so index 2 serves below as a face that does
    // not exist.
    SignKey first = sign(1, 2);
    SignKey second = sign(2, 2);
    // Face 0 of the second sign is left untouched, and its face 1 gets a diagnostic but no order
    // or seed. The second sign therefore has nothing to reset, which the snapshot list and the
    // reset queries below depend on.
    TwoSigns() {
        face_of({first, 0}).manual_message_order = std::vector{kA, kB};
        face_of({first, 1}).message_order_migration = FaceMessageOrderMigrationState::suspended(kSeedABC);
        face_of({second, 1}).message_order_migration.terminal_diagnostic =
            MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled;
        sign_of(first).message_order_migration = SignMessageOrderMigrationState::create(true, kSeedABC);
    }
    // The result is dereferenced at once, so the key must belong to a sign of the model; checks of
    // unknown signs call the model directly. The snapshot is returned by value, so later changes
    // to the model do not reach it.
    SignMessageOrderSnapshot snapshot(SignKey key) const { return *model.message_order_snapshot_for_sign(key); }
};

// Gives success and failure one text form, so a single EXPECT_EQ checks the outcome and shows the
// actual message when it differs.
std::string error_of(const lib_utils::Status& status) { return status ? "ok" : status.error().message; }

}  // namespace

TEST(MessageOrderSnapshots, TakenFromTheModel) {
    TwoSigns p;
    const SignMessageOrderSnapshot first = p.snapshot(p.first);
    EXPECT_EQ(first.sign, p.first);
    EXPECT_EQ(first.migration, SignMessageOrderMigrationState::create(true, kSeedABC));
    ASSERT_EQ(first.faces.size(), 2u);
    EXPECT_EQ(first.faces[0], (SignFaceMessageOrderSnapshot{{p.first, 0}, std::vector{kA, kB}, {}}));
    EXPECT_EQ(first.faces[1].sign_face, (SignFaceRef{p.first, 1}));
    EXPECT_EQ(first.faces[1].migration.suspended_seed, kSeedABC);
    // A snapshot of one face equals that face's entry in the snapshot of its sign.
    EXPECT_EQ(*p.model.message_order_snapshot({p.first, 1}), first.faces[1]);
    EXPECT_EQ(p.model.message_order_snapshot({p.first, 2}).error().message, "Sign face not found");
    // The query for a face reports a missing sign as a missing face; the query for a sign has its
    // own message.
    EXPECT_EQ(p.model.message_order_snapshot({sign_key(9), 0}).error().message, "Sign face not found");
    EXPECT_EQ(p.model.message_order_snapshot_for_sign(sign_key(9)).error().message, "Sign not found");

    // Only signs with something to reset, in key order.
    const auto all = p.model.message_order_snapshots();
    // The second sign holds a terminal diagnostic alone, which is not something to reset, so it is
    // left out.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
    Project none;
    none.sign(1);
    EXPECT_TRUE(none.model.message_order_snapshots().empty());
}

TEST(MessageOrderSnapshots, ClearedAndWithoutIdentity) {
    TwoSigns p;
    const SignMessageOrderSnapshot first = p.snapshot(p.first);
    // Clearing drops manual orders and seeds but keeps what is not an order: the unresolved flag
    // of the sign and the terminal diagnostic of a face.
    const SignMessageOrderSnapshot cleared = first.cleared();
    EXPECT_EQ(cleared.migration, (SignMessageOrderMigrationState{true, std::nullopt}));
    for (const auto& face : cleared.faces) {
        EXPECT_EQ(face.manual_message_order, std::nullopt);
        EXPECT_EQ(face.migration.suspended_seed, std::nullopt);
    }
    EXPECT_EQ(p.snapshot(p.second).cleared().faces[1].migration.terminal_diagnostic,
              MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled);

    // The identity is taken from the named face and from the sign's pending seed, but not from
    // other faces. Face 0 goes from {A, B} to {A}, and one entry orders nothing, so its manual
    // order disappears. The pending seed goes from {A, B, C} to {A, C}, while the suspended seed
    // of face 1 still holds B.
    const SignMessageOrderSnapshot without_b = first.without_identity({p.first, 0}, kB);
    EXPECT_EQ(without_b.faces[0].manual_message_order, std::nullopt);  // one entry left
    EXPECT_EQ(without_b.faces[1], first.faces[1]);                     // another face
    EXPECT_EQ(without_b.migration.pending_seed, MessageOrderMigrationSeed::create({{kA, kC}}));
    const auto face_without_c = first.faces[1].without_identity(kC);
    EXPECT_EQ(face_without_c.migration.suspended_seed, MessageOrderMigrationSeed::create({{kA, kB}}));
    EXPECT_EQ(face_without_c.owned_migration(), face_without_c.migration);
}

TEST(MessageOrderSnapshots, ApplyingAPairAndItsReverse) {
    TwoSigns p;
    const std::vector before{p.snapshot(p.first), p.snapshot(p.second)};
    // The pair changes both signs in different ways: the first loses its orders and seeds, the
    // second gains a manual order on a face that had none.
    std::vector after{before[0].cleared(), before[1]};
    after[1].faces[0].manual_message_order = std::vector{kC, kA};
    ASSERT_TRUE(p.model.apply_message_order_snapshots(before, after));
    EXPECT_EQ(p.snapshot(p.first), after[0]);
    EXPECT_EQ(p.snapshot(p.second), after[1]);
    // Undo, then redo.
    ASSERT_TRUE(p.model.apply_message_order_snapshots(after, before));
    EXPECT_EQ(p.snapshot(p.first), before[0]);
    EXPECT_EQ(p.snapshot(p.second), before[1]);
    ASSERT_TRUE(p.model.apply_message_order_snapshots(before, after));
    EXPECT_EQ(p.snapshot(p.first), after[0]);
    // Empty lists are accepted as a change of nothing.
    EXPECT_TRUE(p.model.apply_message_order_snapshots({}, {}));
}

TEST(MessageOrderSnapshots, ApplyingChecksEverythingBeforeChangingAnything) {
    TwoSigns p;
    const std::vector before{p.snapshot(p.first), p.snapshot(p.second)};
    const std::vector after{before[0].cleared(), before[1].cleared()};
    // Takes the snapshot by value, so the lists it is built from stay unchanged. With index 2 it
    // adds a face the sign does not have, with index 0 it names an existing face a second time.
    auto with_face = [](SignMessageOrderSnapshot s, std::uint8_t face_idx) {
        s.faces.push_back({{s.sign, face_idx}, std::nullopt, {}});
        return s;
    };
    // The second sign changed in between: nothing is applied, the first sign neither.
    std::vector stale = before;
    // The model has no manual order on this face, so a before state that claims one no longer
    // matches it.
    stale[1].faces[0].manual_message_order = std::vector{kB, kA};
    struct Case {
        std::vector<SignMessageOrderSnapshot> before;
        std::vector<SignMessageOrderSnapshot> after;
        const char* error;
    };
    // The scope errors come from comparing the two lists: different lengths, one sign twice,
    // different signs, a face found in after alone, a face named twice. When before and after both
    // name face 2 their scopes agree, and the mismatch shows up against the model, so the message
    // is the one for a changed order.
    const Case cases[] = {
        {stale, after, "Sign message order changed before command execution"},
        {before, {after[0]}, "Message order snapshot scopes do not match"},
        {{before[0], before[0]}, {after[0], after[0]}, "Message order snapshot scopes do not match"},
        {{before[0]}, {after[1]}, "Message order snapshot scopes do not match"},
        {before, {after[0], with_face(after[1], 2)}, "Message order snapshot scopes do not match"},
        {before, {after[0], with_face(after[1], 0)}, "Message order snapshot scopes do not match"},
        {{with_face(before[0], 2)}, {with_face(after[0], 2)}, "Sign message order changed before command execution"},
        {{SignMessageOrderSnapshot{sign_key(9), {}, {}}}, {SignMessageOrderSnapshot{sign_key(9), {}, {}}},
         "Sign not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(p.model.apply_message_order_snapshots(c.before, c.after)), c.error);
        // Checking both signs after each refusal shows that no part was written. It also lets the
        // cases share one project, as each starts from the same state.
        EXPECT_EQ(p.snapshot(p.first), before[0]);
        EXPECT_EQ(p.snapshot(p.second), before[1]);
    }
}

TEST(MessageOrderSnapshots, ApplyingOneFace) {
    TwoSigns p;
    const auto before = *p.model.message_order_snapshot({p.second, 0});
    auto after = before;
    after.manual_message_order = std::vector{kB, kC};
    // Differs from before in the face index, so the two snapshots describe different faces and the
    // scope check refuses them.
    auto elsewhere = after;
    elsewhere.sign_face.face_idx = 1;
    EXPECT_EQ(error_of(p.model.apply_signface_message_order_snapshot(before, elsewhere, false)),
              "Message order snapshot scopes do not match");
    auto stale = before;
    stale.manual_message_order = std::vector{kA, kB};
    EXPECT_EQ(error_of(p.model.apply_signface_message_order_snapshot(stale, after, false)),
              "Sign face message order changed before command execution");
    // The last argument asks for a refusal while the sign's regeneration is unresolved. The second
    // sign is not in that state, so the change goes through.
    ASSERT_TRUE(p.model.apply_signface_message_order_snapshot(before, after, true));
    EXPECT_EQ(*p.model.message_order_snapshot({p.second, 0}), after);

    // The first sign awaits regeneration: refused when asked to.
    const auto first_before = *p.model.message_order_snapshot({p.first, 0});
    auto first_after = first_before;
    first_after.manual_message_order.reset();
    EXPECT_EQ(error_of(p.model.apply_signface_message_order_snapshot(first_before, first_after, true)),
              "Sign message regeneration is unresolved");
    // The same pair is accepted once the last argument is false, although the sign is still
    // unresolved.
    ASSERT_TRUE(p.model.apply_signface_message_order_snapshot(first_before, first_after, false));
    EXPECT_EQ(*p.model.message_order_snapshot({p.first, 0}), first_after);
    // The missing sign is named in both snapshots, so their scopes agree and the lookup of the
    // sign is what fails.
    auto missing = before;
    missing.sign_face.sign = sign_key(9);
    EXPECT_EQ(error_of(p.model.apply_signface_message_order_snapshot(missing, missing, false)), "Sign not found");
}

TEST(MessageOrderSnapshots, RestoringASign) {
    TwoSigns p;
    const SignMessageOrderSnapshot original = p.snapshot(p.first);
    // Restoring takes the wanted state alone, with no before state to compare, so it replaces
    // whatever order the sign holds. The faces must still match those of the sign.
    ASSERT_TRUE(p.model.restore_message_order_snapshot_for_sign(original.cleared()));
    EXPECT_EQ(p.snapshot(p.first), original.cleared());
    ASSERT_TRUE(p.model.restore_message_order_snapshot_for_sign(original));
    EXPECT_EQ(p.snapshot(p.first), original);

    // The sign gained a face since: refused, nothing changed.
    p.sign_of(p.first).faces.push_back(sign::SignFace::create(2));
    // Taken again after the third face was added, since the original snapshot no longer describes
    // the sign.
    const auto now = p.snapshot(p.first);
    EXPECT_EQ(error_of(p.model.restore_message_order_snapshot_for_sign(original.cleared())),
              "Message order snapshot does not match the sign faces");
    EXPECT_EQ(p.snapshot(p.first), now);
    // Three entries for three faces, but face 1 is named twice and face 2 is absent. Comparing the
    // counts would not notice this; each face has to be matched.
    auto twice = now;
    twice.faces[2] = twice.faces[1];
    EXPECT_EQ(error_of(p.model.restore_message_order_snapshot_for_sign(twice)),
              "Message order snapshot does not match the sign faces");
    EXPECT_EQ(error_of(p.model.restore_message_order_snapshot_for_sign({sign_key(9), {}, {}})), "Sign not found");
}

// Taking an identity out of a face's order is applying the pair (the sign's snapshot,
// that snapshot without the identity), with its errors.
TEST(MessageOrderSnapshots, TakingAnIdentityOutIsApplyingThePair) {
    struct Case {
        const char* name;
        SignFaceRef face;
        MessageOrderIdentity identity;
    };
    // Supplies the sign keys for the table. They can be used on the projects built in the loop
    // because each TwoSigns creates its signs with the same numbers.
    const TwoSigns names;
    // In the first case {A, B} keeps one entry and the manual order goes. In the third the sign
    // holds no identity at all, so the pair is equal and applying it still succeeds. In the last,
    // face 0 keeps its manual order with A, while the suspended seed of face 1 and the pending
    // seed both become {B, C}.
    const std::vector<Case> cases = {
        {"from a manual order, one entry left", {names.first, 0}, kB},
        {"from a suspended seed and the pending seed", {names.first, 1}, kC},
        {"an identity the face does not hold", {names.second, 0}, kA},
        {"from the face without the order", {names.first, 1}, kA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two projects with equal starting states, one for each way of making the change, so the
        // results can be compared directly.
        TwoSigns applied;
        TwoSigns taken;
        const SignMessageOrderSnapshot before = applied.snapshot(c.face.sign);
        const SignMessageOrderSnapshot after = before.without_identity(c.face, c.identity);
        ASSERT_TRUE(applied.model.apply_message_order_snapshots(std::span(&before, 1), std::span(&after, 1)));
        ASSERT_TRUE(taken.model.remove_message_order_identity(c.face, c.identity));
        EXPECT_EQ(taken.snapshot(taken.first), applied.snapshot(applied.first));
        // The sign that was not named is compared as well, which would reveal a change that spread
        // to it.
        EXPECT_EQ(taken.snapshot(taken.second), applied.snapshot(applied.second));
    }
    TwoSigns p;
    EXPECT_EQ(error_of(p.model.remove_message_order_identity({sign_key(9), 0}, kA)), "Sign not found");
    // A sign naming one face twice: refused as applying the pair refuses it, unchanged.
    p.sign_of(p.second).faces.push_back(sign::SignFace::create(1));
    // The sign now lists faces 0, 1 and 1. It holds no identity, so the removal would change
    // nothing, yet the repeated face is refused all the same.
    const SignMessageOrderSnapshot twice = p.snapshot(p.second);
    const SignMessageOrderSnapshot without = twice.without_identity({p.second, 0}, kA);
    EXPECT_EQ(error_of(p.model.apply_message_order_snapshots(std::span(&twice, 1), std::span(&without, 1))),
              "Message order snapshot scopes do not match");
    EXPECT_EQ(error_of(p.model.remove_message_order_identity({p.second, 0}, kA)),
              "Message order snapshot scopes do not match");
    EXPECT_EQ(p.snapshot(p.second), twice);
}

// A sign's snapshot with those of the other signs at its point, in the point's order.
TEST(MessageOrderSnapshots, TakenWithTheSignsBeside) {
    TwoSigns p;
    // Placed at a different decision point from the other two signs, so it has none beside it and
    // its result holds its own snapshot alone.
    sign::Sign elsewhere;
    elsewhere.decision_point = numbered<PathPointId>(7, 3);
    elsewhere.faces.push_back(sign::SignFace::create(0));
    (void)p.model.signs.insert(sign_key(3), std::move(elsewhere));
    for (const SignKey& key : {p.first, p.second, sign_key(3)}) {
        const auto taken = p.model.message_order_snapshots_with_beside(key);
        ASSERT_TRUE(taken);
        // The requested sign comes first whatever its place at the point; the others follow in the
        // order of keys_at_point, with the sign itself skipped there.
        std::vector<SignMessageOrderSnapshot> expected{p.snapshot(key)};
        for (const SignKey& beside : p.model.signs.keys_at_point(p.sign_of(key).decision_point)) {
            if (beside != key) expected.push_back(p.snapshot(beside));
        }
        EXPECT_EQ(*taken, expected);
    }
    // Fixed sizes back up the computed expectation: the first two signs share a point, the third
    // stands alone.
    EXPECT_EQ(p.model.message_order_snapshots_with_beside(p.first)->size(), 2u);
    EXPECT_EQ(p.model.message_order_snapshots_with_beside(sign_key(3))->size(), 1u);
    EXPECT_EQ(p.model.message_order_snapshots_with_beside(sign_key(9)).error().message, "Sign not found");
}

// Restoring several signs checks them all first, signs of many faces as of few.
TEST(MessageOrderSnapshots, RestoringSeveralSignsOfFewAndManyFaces) {
    for (const std::size_t faces : {std::size_t{2}, std::size_t{12}}) {
        SCOPED_TRACE(faces);
        Project p;
        const SignKey one = p.sign(1, faces);
        const SignKey two = p.sign(2, faces);
        std::vector<SignMessageOrderSnapshot> original{*p.model.message_order_snapshot_for_sign(one),
                                                       *p.model.message_order_snapshot_for_sign(two)};
        std::vector<SignMessageOrderSnapshot> changed = original;
        // Changes the last face of one sign and the first of the other, so both ends of the face
        // list are written.
        changed[0].faces.back().manual_message_order = std::vector{kA, kB};
        changed[1].faces.front().manual_message_order = std::vector{kC, kA};
        ASSERT_TRUE(p.model.restore_message_order_snapshots(changed));
        EXPECT_EQ(*p.model.message_order_snapshot_for_sign(one), changed[0]);
        EXPECT_EQ(*p.model.message_order_snapshot_for_sign(two), changed[1]);
        // The second names a face twice: refused, and the first is not written either.
        std::vector<SignMessageOrderSnapshot> faulty = original;
        // The number of entries stays right, but the last one now names the first face, leaving
        // the last face without an entry.
        faulty[1].faces.back().sign_face = faulty[1].faces.front().sign_face;
        EXPECT_EQ(error_of(p.model.restore_message_order_snapshots(faulty)),
                  "Message order snapshot does not match the sign faces");
        // The first entry of the refused list is valid and differs from the present state, so a
        // write made before the second was checked would show here.
        EXPECT_EQ(*p.model.message_order_snapshot_for_sign(one), changed[0]);
        ASSERT_TRUE(p.model.restore_message_order_snapshots(original));
        EXPECT_EQ(*p.model.message_order_snapshot_for_sign(one), original[0]);
    }
}

TEST(MessageOrderSnapshots, ResetQueries) {
    TwoSigns p;
    EXPECT_TRUE(p.model.can_reset_sign_message_order(p.first));
    EXPECT_FALSE(p.model.can_reset_sign_message_order(p.second));  // a terminal diagnostic only
    EXPECT_FALSE(p.model.can_reset_sign_message_order(sign_key(9)));
    EXPECT_TRUE(p.model.can_reset_project_message_order());
    // The first sign is unresolved: none of its faces can be reset, even with an order.
    EXPECT_FALSE(p.model.can_reset_signface_message_order({p.first, 0}));
    // The default state removes the unresolved flag and the pending seed together. What remains on
    // the faces, a manual order on 0 and a suspended seed on 1, then decides each answer.
    p.sign_of(p.first).message_order_migration = {};
    EXPECT_TRUE(p.model.can_reset_signface_message_order({p.first, 0}));
    EXPECT_TRUE(p.model.can_reset_signface_message_order({p.first, 1}));  // suspended seed
    EXPECT_FALSE(p.model.can_reset_signface_message_order({p.second, 1}));
    EXPECT_FALSE(p.model.can_reset_signface_message_order({p.first, 2}));

    // A pending seed alone is enough for the sign.
    Project q;
    const SignKey s = q.sign(1);
    // A project whose sign has neither orders nor seeds offers nothing to reset.
    EXPECT_FALSE(q.model.can_reset_project_message_order());
    q.sign_of(s).message_order_migration = SignMessageOrderMigrationState::create(true, kSeedABC);
    EXPECT_TRUE(q.model.can_reset_sign_message_order(s));
}

}  // namespace message_order_snapshot_test
