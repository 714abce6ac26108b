// Capturing manual orders at a sign-type change and installing regenerated messages:
// regeneration round trips that keep manual orders, the outcomes, and the failures.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "message_ordering_fixture.hpp"
#include "lib_model/ordering/migration.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"

namespace message_order_installation_test {

using namespace ordering_fixture;
using message_order_migration::FaceMessageOrderMigrationOutcome;
using message_order_migration::FaceMessageOrderMigrationState;
using message_order_migration::MessageOrderMigrationSeed;
using message_order_migration::MessageOrderMigrationTerminalDiagnostic;
using message_order_migration::SignFaceAutomaticMessageOrder;
using message_order_migration::SignMessageOrderMigrationCapture;
using message_order_migration::SignMessageOrderMigrationState;
using Outcome = FaceMessageOrderMigrationOutcome;

namespace {

// A sign of two faces at target points A, B, C, D; face 0 shows direction messages to
// A, B, C (weights 3, 2, 1: automatic order A, B, C).
struct Regeneration : Project {
    // Members are initialised in the order they are declared, so the sign and its points exist
    // before old_keys adds messages that refer to them. Moving old_keys up would use faces and
    // points that are not set yet.
    SignKey s = sign(1, 2);
    SignFaceRef face0{s, 0};
    SignFaceRef face1{s, 1};
    PathPointId a = point(1, "A");
    PathPointId b = point(2, "B");
    PathPointId c = point(3, "C");
    PathPointId d = point(4, "D");
    std::vector<SignMsgKey> old_keys{dir(1, face0, a, 3.0f, Direction::Left), dir(2, face0, b, 2.0f, Direction::Left),
                                     dir(3, face0, c, 1.0f, Direction::Left)};
    // Regenerated messages get keys from 100 upwards, clear of the keys below 100 that the fixture
    // and the tests hand out by hand. A carried-over order therefore can't be matching on message
    // keys; only the identities agree.
    std::uint8_t next_key = 100;

    // The identity is built from the one target point alone, the same single point that
    // regenerated() puts into a message's provenance. That is how an order written down before the
    // regeneration can name messages made after it.
    MessageOrderIdentity to(PathPointId t) const { return MessageOrderIdentity::dir_auto({t}); }

    // The map after regenerating `face` with direction messages to the given points, the
    // first weighing most; messages get fresh keys.
    sign_msg::SignMsgMap regenerated(SignFaceRef face, std::vector<PathPointId> points) {
        // Works on a copy, so the model keeps its old messages until install() swaps the map in.
        // Only the given face is emptied; messages of the other face stay in the map. Naming a
        // point twice makes two messages with different keys but the same identity, which the
        // suspended-seed test relies on.
        sign_msg::SignMsgMap map = model.sign_messages;
        map.remove_for_sfk(face, true);
        float weight = 10.0f;
        for (const PathPointId& t : points) {
            SignMsgDirAuto m;
            m.sfk = face;
            m.target_point = t;
            m.direction = Direction::Left;
            m.selected = true;
            // The postfix decrement hands out the value before lowering it: points A, B, C, D get
            // weights 10, 9, 8, 7, so the order of the argument is the automatic order.
            m.order_provenance = message_sorting::RoutedMessageOrderProvenance::create({t}, weight--);
            (void)map.insert(msg_key(next_key++), {m});
        }
        return map;
    }

    // Builds the automatic orders of the sign, installs, and swaps the map in.
    message_order_migration::MessageOrderMigrationInstallationSummary install(sign_msg::SignMsgMap map) {
        const std::vector<SignKey> installed{s};
        // The orders are computed from the new map, not from model.sign_messages, which still
        // holds the old messages at this point.
        auto orders = automatic_message_orders_for_installation(model, map, installed);
        EXPECT_TRUE(orders) << (orders ? "" : orders.error().message);
        // Processing also takes the map as an argument because the swap comes last. Both calls
        // must see the same map: an order that lacks one of its visible messages is refused, as
        // the failure test shows.
        auto summary = process_message_order_migration_installation_from_map(model, map, *orders);
        EXPECT_TRUE(summary) << (summary ? "" : summary.error().message);
        // From here on shown() reads the regenerated messages. Without this step the checks after
        // install() would still look at the old ones.
        model.sign_messages = std::move(map);
        return summary ? *summary : message_order_migration::MessageOrderMigrationInstallationSummary{};
    }

    // Returns the contents in display order, which for these direction messages are the point
    // names. A failed ordering is reported by the expectation and gives an empty list instead of
    // stopping the test.
    std::vector<std::string> shown(SignFaceRef face) const {
        std::vector<std::string> out;
        const auto ordered = ordered_sign_messages(model, face, true);
        EXPECT_TRUE(ordered);
        if (ordered) {
            for (const auto& m : ordered->messages) out.push_back(m.content);
        }
        return out;
    }
};

}  // namespace

// The whole round trip: the manual order C, A, B is captured as a seed, cleared from the face, and
// rebuilt on messages with new keys. Clearing it matters, because then the pending seed is the
// only place the old order can come from.
TEST(MessageOrderInstallation, ManualOrderSurvivesASignTypeChangeAndRegeneration) {
    Regeneration p;
    p.face_of(p.face0).manual_message_order = std::vector{p.to(p.c), p.to(p.a), p.to(p.b)};
    EXPECT_EQ(p.shown(p.face0), (std::vector<std::string>{"C", "A", "B"}));
    auto capture = prepare_sign_message_order_migration(p.model, p.s);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->seed, MessageOrderMigrationSeed::create({{p.to(p.c), p.to(p.a), p.to(p.b)}}));
    EXPECT_FALSE(capture->excluded_manual_order);
    // Preparing stores the captured seed and this flag on the sign, whereas capturing alone leaves
    // the sign as it was. The flag is what makes the next installation process the sign.
    EXPECT_TRUE(p.sign_of(p.s).message_order_migration.regeneration_unresolved);
    // The new type's faces come without manual orders.
    p.face_of(p.face0).manual_message_order.reset();

    // New messages, new keys, automatic order A, B, C, D.
    const auto summary = p.install(p.regenerated(p.face0, {p.a, p.b, p.c, p.d}));
    // The sign is unresolved, so both faces get an outcome, even face 1, which has no messages.
    // The 3 equals the ordered pairs in the sequence C, A, B: C before A, C before B and A before
    // B.
    EXPECT_EQ(summary.outcomes, (std::vector<Outcome>{{Outcome::Migrated{3, p.face0}}, {Outcome::NoConstraints{p.face1}}}));
    // D is not in the seed, so nothing constrains it; it stays last, where the automatic order A,
    // B, C, D had it.
    EXPECT_EQ(p.shown(p.face0), (std::vector<std::string>{"C", "A", "B", "D"}));
    EXPECT_TRUE(ordered_sign_messages(p.model, p.face0, true)->manual_order_applied);
    // The installation uses up the pending work: flag and seed are both back to their defaults, so
    // the same seed can't be applied a second time.
    EXPECT_EQ(p.sign_of(p.s).message_order_migration, SignMessageOrderMigrationState{});
    // The predicate selects signs. Both numbers are 1 although there are two outcomes, so the face
    // without constraints is not counted as migrated.
    EXPECT_EQ(summary.migrated_counts_where([](const SignKey&) { return true; }), (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_EQ(summary.migrated_counts_where([](const SignKey&) { return false; }), (std::pair<std::size_t, std::size_t>{0, 0}));
    ASSERT_EQ(summary.before_snapshots.size(), 1u);
    EXPECT_TRUE(summary.before_snapshots[0].migration.regeneration_unresolved);
    // The after snapshot was taken before install() swapped the message map in, and it still
    // equals a snapshot taken now.
    EXPECT_EQ(summary.after_snapshots[0], *p.model.message_order_snapshot_for_sign(p.s));

    // A later regeneration without pending work leaves the face's order alone.
    EXPECT_TRUE(automatic_message_orders_for_installation(p.model, p.model.sign_messages, std::vector{p.s})->empty());
}

// The new weights give the automatic order C, A, B, but the seed demands A, B, C. All three
// messages are constrained, so the seed decides the result completely and the automatic order has
// no say.
TEST(MessageOrderInstallation, OldOrderComesBackOverANewAutomaticOrder) {
    Regeneration p;
    p.face_of(p.face0).manual_message_order = std::vector{p.to(p.a), p.to(p.b), p.to(p.c)};
    ASSERT_TRUE(prepare_sign_message_order_migration(p.model, p.s));
    const auto summary = p.install(p.regenerated(p.face0, {p.c, p.a, p.b}));
    EXPECT_EQ(summary.outcomes[0], (Outcome{Outcome::Migrated{3, p.face0}}));
    EXPECT_EQ(p.face_of(p.face0).manual_message_order, (std::vector{p.to(p.a), p.to(p.b), p.to(p.c)}));
    EXPECT_EQ(p.shown(p.face0), (std::vector<std::string>{"A", "B", "C"}));
}

// Each case writes a seed straight into the sign's state instead of capturing it from faces, which
// allows sequences that contradict each other. The seed is then installed on face 0 with the
// listed points.
TEST(MessageOrderInstallation, OutcomesOfASeed) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> seed;  // sequences of point numbers 1..4
        std::vector<int> regenerated;
        Outcome::Kind expected;  // sign_face filled in below
        bool manual_order = false;
        bool terminal = false;
    };
    // In the first case D is not regenerated, so the sequence A, D leaves no pair to enforce. In
    // the second, A before B and B before A can't both hold; both constraints are counted, and a
    // terminal diagnostic is left instead of an order. In the third, C before A is the single
    // constraint, and it can be met.
    const Case cases[] = {
        {"one known message", {{1, 4}}, {1, 2, 3}, Outcome::NoConstraints{}},
        {"contradictions", {{1, 2}, {2, 1}}, {1, 2}, Outcome::Unreconcilable{2, {}}, false, true},
        {"resolved", {{3, 1}}, {1, 2, 3}, Outcome::Migrated{1, {}}, true},
    };
    for (const Case& c : cases) {
        // A new project for each case keeps the order, seed or diagnostic of one case from leaking
        // into the next.
        Regeneration p;
        // The table counts points from 1, hence the n - 1 when indexing this array.
        const PathPointId points[] = {p.a, p.b, p.c, p.d};
        std::vector<std::vector<MessageOrderIdentity>> sequences;
        for (const auto& seq : c.seed) {
            sequences.emplace_back();
            for (int n : seq) sequences.back().push_back(p.to(points[n - 1]));
        }
        p.sign_of(p.s).message_order_migration =
            SignMessageOrderMigrationState::create(true, MessageOrderMigrationSeed::create(sequences));
        std::vector<PathPointId> fresh;
        for (int n : c.regenerated) fresh.push_back(points[n - 1]);
        const auto summary = p.install(p.regenerated(p.face0, fresh));
        ASSERT_FALSE(summary.outcomes.empty()) << c.what;
        Outcome expected{c.expected};
        // The table can't name the face, since the project is created inside the loop. The generic
        // lambda compiles only because every kind of outcome has a sign_face member; a new kind
        // without one would break the build here.
        std::visit([&](auto& o) { o.sign_face = p.face0; }, expected.kind);
        EXPECT_EQ(summary.outcomes[0], expected) << c.what;
        const auto& face = p.face_of(p.face0);
        // None of these outcomes waits for another attempt. Even the contradictory seed is given
        // up, not suspended.
        EXPECT_EQ(face.message_order_migration.suspended_seed, std::nullopt) << c.what;
        EXPECT_EQ(face.message_order_migration.terminal_diagnostic.has_value(), c.terminal) << c.what;
        EXPECT_EQ(face.manual_message_order.has_value(), c.manual_order) << c.what;
    }
}

// Follows a seed that can't be applied yet: it moves from the sign to the face, survives the first
// installation there, and is resolved by the second.
TEST(MessageOrderInstallation, ASuspendedSeedWaitsForValidIdentities) {
    Regeneration p;
    p.face_of(p.face0).manual_message_order = std::vector{p.to(p.c), p.to(p.a)};
    ASSERT_TRUE(prepare_sign_message_order_migration(p.model, p.s));
    // Two new messages share an identity: the seed is kept on the face.
    const auto first = p.install(p.regenerated(p.face0, {p.a, p.a, p.c}));
    ASSERT_EQ(first.outcomes.size(), 2u);
    const auto* suspended = first.outcomes[0].get_if<Outcome::Suspended>();
    ASSERT_NE(suspended, nullptr);
    // Two messages carry the identity of A, but they yield a single diagnostic.
    EXPECT_EQ(suspended->diagnostics.size(), 1u);
    EXPECT_EQ(p.face_of(p.face0).message_order_migration.suspended_seed,
              MessageOrderMigrationSeed::create({{p.to(p.c), p.to(p.a)}}));
    // The sign itself counts as resolved now. The remaining work is known only from the seed on
    // face 0, so a check for work has to look at the faces as well as at the sign's flag.
    EXPECT_FALSE(p.sign_of(p.s).message_order_migration.regeneration_unresolved);
    EXPECT_TRUE(sign_has_message_order_migration_work(p.model, p.s));
    // While the seed waits, the automatic order shows: weights 10, 9, 8 give A, A, C. The wanted C
    // before A is not applied to ambiguous messages.
    EXPECT_EQ(p.shown(p.face0), (std::vector<std::string>{"A", "A", "C"}));

    // The next installation finds valid identities and resolves the seed.
    const auto second = p.install(p.regenerated(p.face0, {p.a, p.c}));
    // Only face 0 reports this time. The sign is no longer unresolved, and face 1 has no seed of
    // its own, so it is left out. The sequence C, A holds one ordered pair, hence the 1.
    EXPECT_EQ(second.outcomes, (std::vector<Outcome>{{Outcome::Migrated{1, p.face0}}}));
    EXPECT_EQ(p.shown(p.face0), (std::vector<std::string>{"C", "A"}));
    EXPECT_FALSE(sign_has_message_order_migration_work(p.model, p.s));
}

TEST(MessageOrderInstallation, UnresolvedWithoutSeedAndUntouchedFaces) {
    // Unresolved without a seed: every face loses its manual order and state, no outcome.
    Regeneration p;
    p.face_of(p.face0).manual_message_order = std::vector{p.to(p.b), p.to(p.a)};
    p.face_of(p.face1).message_order_migration.terminal_diagnostic =
        MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled;
    // Setting the flag by hand without a seed gives the state that preparing a sign with nothing
    // to capture also produces.
    p.sign_of(p.s).message_order_migration.regeneration_unresolved = true;
    const auto summary = p.install(p.regenerated(p.face0, {p.a, p.b}));
    EXPECT_TRUE(summary.outcomes.empty());
    // The sign is reported here in place of face outcomes, so a caller that reads only the
    // outcomes would miss that its orders were cleared.
    EXPECT_EQ(summary.unseeded_signs, std::vector{p.s});
    EXPECT_EQ(p.face_of(p.face0).manual_message_order, std::nullopt);
    EXPECT_EQ(p.face_of(p.face1).message_order_migration, FaceMessageOrderMigrationState{});

    // A resolved sign: a face with a suspended seed is processed, the other face keeps
    // its manual order and terminal diagnostic exactly.
    Regeneration q;
    // These manual messages sit on face 1, and regenerated() empties only face 0, so they are
    // still in the map when it is installed.
    const SignMsgKey m1 = q.manual(50, q.face1, std::nullopt);
    const SignMsgKey m2 = q.manual(51, q.face1, std::nullopt);
    const std::vector manual{q.identity(m2), q.identity(m1)};
    q.face_of(q.face1).manual_message_order = manual;
    q.face_of(q.face1).message_order_migration.terminal_diagnostic =
        MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled;
    // Only the face carries work here; the sign's own flag stays false. That is what limits
    // processing to face 0.
    q.face_of(q.face0).message_order_migration =
        FaceMessageOrderMigrationState::suspended(MessageOrderMigrationSeed::create({{q.to(q.b), q.to(q.a)}}));
    const auto resolved = q.install(q.regenerated(q.face0, {q.a, q.b}));
    EXPECT_EQ(resolved.outcomes, (std::vector<Outcome>{{Outcome::Migrated{1, q.face0}}}));
    EXPECT_EQ(q.face_of(q.face1).manual_message_order, manual);
    EXPECT_TRUE(q.face_of(q.face1).message_order_migration.terminal_diagnostic.has_value());
}

// Shows which entries of a manual order reach the seed, and that a seed already waiting on a face
// or on the sign takes precedence over capturing the manual order again.
TEST(MessageOrderInstallation, Capture) {
    Regeneration p;
    const SignMsgKey hidden = p.dir(4, p.face0, p.d, 0.5f, Direction::Left, false);
    // Face 0: names C twice and a hidden message; face 1: a message without identity.
    p.face_of(p.face0).manual_message_order =
        std::vector{p.to(p.c), p.identity(hidden), p.to(p.a), p.to(p.c), p.to(p.b)};
    SignMsgDirAuto bare;
    bare.sfk = p.face1;
    bare.selected = true;
    p.add(60, {bare});
    const SignMsgKey m = p.manual(61, p.face1, std::nullopt);
    p.face_of(p.face1).manual_message_order = std::vector{p.identity(m), MessageOrderIdentity::id_auto(p.a)};
    auto capture = capture_sign_message_order_migration(p.model, p.s);
    ASSERT_TRUE(capture);
    // Face 0 lists C, the hidden D, A, C, B. The hidden entry goes and the second C is dropped in
    // favour of the first, which leaves C, A, B. Face 1 adds no sequence and accounts for the true
    // flag, which turns false below once that face hands over a suspended seed.
    EXPECT_EQ(*capture, (SignMessageOrderMigrationCapture{
                            MessageOrderMigrationSeed::create({{p.to(p.c), p.to(p.a), p.to(p.b)}}), true}));
    EXPECT_EQ(p.sign_of(p.s).message_order_migration, SignMessageOrderMigrationState{});  // capture changes nothing

    // A suspended seed is taken whole, the face's manual order not looked at.
    const auto waiting = MessageOrderMigrationSeed::create({{p.to(p.d), p.to(p.a)}, {p.to(p.b), p.to(p.c)}});
    p.face_of(p.face1).message_order_migration = FaceMessageOrderMigrationState::suspended(waiting);
    capture = capture_sign_message_order_migration(p.model, p.s);
    // Sequences follow the order of the faces: first the one from face 0, then both from the
    // suspended seed on face 1, kept apart and not merged.
    EXPECT_EQ(capture->seed, MessageOrderMigrationSeed::create({{p.to(p.c), p.to(p.a), p.to(p.b)},
                                                                {p.to(p.d), p.to(p.a)},
                                                                {p.to(p.b), p.to(p.c)}}));
    EXPECT_FALSE(capture->excluded_manual_order);

    // A sign already unresolved hands on its pending seed, and preparing again keeps it.
    ASSERT_TRUE(prepare_sign_message_order_migration(p.model, p.s));
    const auto pending = p.sign_of(p.s).message_order_migration;
    // Changing the manual order to B, A makes the next check meaningful: a second capture from the
    // faces would give a different seed from the pending one.
    p.face_of(p.face0).manual_message_order = std::vector{p.to(p.b), p.to(p.a)};
    auto again = prepare_sign_message_order_migration(p.model, p.s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->seed, pending.pending_seed);
    EXPECT_EQ(p.sign_of(p.s).message_order_migration, pending);

    // Nothing to capture: no seed, unresolved all the same.
    Regeneration q;
    // The sign is marked unresolved even without a seed, so the next installation clears the
    // manual orders of its faces.
    ASSERT_TRUE(prepare_sign_message_order_migration(q.model, q.s));
    EXPECT_EQ(q.sign_of(q.s).message_order_migration, (SignMessageOrderMigrationState{true, std::nullopt}));
    EXPECT_EQ(capture_sign_message_order_migration(q.model, sign_key(9)).error().message, "Sign not found");
    EXPECT_EQ(prepare_sign_message_order_migration(q.model, sign_key(9)).error().message, "Sign not found");
}

// Each rejected installation must leave the sign's order state exactly as it was, so the orders
// have to be checked in full before anything is written.
TEST(MessageOrderInstallation, FailuresChangeNothing) {
    Regeneration p;
    p.face_of(p.face0).manual_message_order = std::vector{p.to(p.c), p.to(p.a)};
    ASSERT_TRUE(prepare_sign_message_order_migration(p.model, p.s));
    const auto map = p.regenerated(p.face0, {p.a, p.b, p.c});
    // The sign is listed twice and sign 9 does not exist, yet two orders come back, one for each
    // face of the sign. Repeats are merged and unknown signs are skipped here, whereas processing
    // rejects both.
    const auto orders = *automatic_message_orders_for_installation(p.model, map, std::vector{p.s, p.s, sign_key(9)});
    ASSERT_EQ(orders.size(), 2u);
    const auto before = *p.model.message_order_snapshot_for_sign(p.s);

    // Holds the same keys as the automatic order in the opposite sequence. It is kept out of the
    // error table because it is accepted at the end: the set of keys must match, not their
    // sequence.
    auto reversed = orders[0];
    std::reverse(reversed.message_keys.begin(), reversed.message_keys.end());
    auto missing_key = orders[0];
    missing_key.message_keys.pop_back();
    struct Case {
        std::vector<SignFaceAutomaticMessageOrder> orders;
        const char* error;
    };
    // The cases are, in turn, a face given twice, a face left out, a face index the sign does not
    // have, a sign that does not exist, and a face order that lacks one visible message.
    const Case cases[] = {
        {{orders[0], orders[1], orders[0]}, "Message-order installation contains a duplicate sign face"},
        {{orders[0]}, "Message-order installation must include every current face of each sign"},
        {{orders[0], orders[1], {{}, {p.s, 2}}}, "Message-order installation must include every current face of each sign"},
        {{orders[0], orders[1], {{}, {sign_key(9), 0}}}, "Sign not found"},
        {{missing_key, orders[1]}, "Automatic message order must include every visible sign-face message"},
    };
    for (const Case& c : cases) {
        auto r = process_message_order_migration_installation_from_map(p.model, map, c.orders);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, c.error);
        // All cases share one project, so a change made by a rejected call would also show up in
        // the comparisons of the cases after it.
        EXPECT_EQ(*p.model.message_order_snapshot_for_sign(p.s), before);
    }
    // Any permutation of the shown messages is accepted as the automatic order.
    EXPECT_TRUE(process_message_order_migration_installation_from_map(p.model, map, std::vector{reversed, orders[1]}));
}

}  // namespace message_order_installation_test
