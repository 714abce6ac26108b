// Correspondence of identities, resolving a seed against a face's new messages,
// removing identities from seeds and states, and the exclusion warning.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace message_order_resolution_test {

using namespace lib_model;
using namespace lib_model::message_order_migration;
using message_sorting::MessageOrderIdentityEntry;
using Resolution = MessageOrderMigrationResolution;

namespace {

// Puts n in the last of sixteen bytes and leaves the rest zero, so the same number gives an equal
// id on each call. Separately built identities can therefore overlap: dir({1, 2}) and dir({2, 3})
// both hold point(2).
PathPointId point(std::uint8_t n) {
    lib_utils::Uuid::Bytes bytes{};
    bytes[15] = n;
    return PathPointId(lib_utils::Uuid::from_bytes(bytes));
}

MessageOrderIdentity id(std::uint8_t n) { return MessageOrderIdentity::id_auto(point(n)); }
MessageOrderIdentity dir(std::vector<std::uint8_t> points) {
    std::vector<PathPointId> ids;
    for (auto n : points) ids.push_back(point(n));
    return MessageOrderIdentity::dir_auto(ids);
}

// Targets in automatic order (keys are not looked at by the resolution).
std::vector<MessageOrderIdentityEntry> targets(std::vector<MessageOrderIdentity> identities) {
    std::vector<MessageOrderIdentityEntry> out;
    for (auto& identity : identities) out.push_back({std::move(identity), SignMsgKey::new_v4()});
    return out;
}

}  // namespace

// Two identities correspond when they are of the same kind and agree: the routed ones (dir, nav)
// need one covered point in common, the others the same point or key. An empty dir shares no
// point, so it does not correspond even to another empty one.
TEST(MessageOrderResolution, Correspondence) {
    const SignMsgKey k = SignMsgKey::new_v4();
    struct Case {
        MessageOrderIdentity a, b;
        bool corresponds;
    };
    const Case cases[] = {
        {dir({1, 2}), dir({2, 3}), true},
        {dir({1, 2}), dir({3, 4}), false},
        {dir({1}), MessageOrderIdentity::nav_auto({point(1)}), false},
        {dir({}), dir({}), false},
        {MessageOrderIdentity::nav_auto({point(1), point(5)}), MessageOrderIdentity::nav_auto({point(5)}), true},
        {id(1), id(1), true},
        {id(1), id(2), false},
        {id(1), dir({1}), false},
        {MessageOrderIdentity::manual(k), MessageOrderIdentity::manual(k), true},
        {MessageOrderIdentity::manual(k), MessageOrderIdentity::manual(SignMsgKey::new_v4()), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identities_correspond(c.a, c.b), c.corresponds) << debug_text(c.a) << " / " << debug_text(c.b);
        // Swaps the arguments, so that each pair of the table is checked in both directions.
        EXPECT_EQ(identities_correspond(c.b, c.a), c.corresponds);
    }
    // dir({1, 2}) shares point 1 with positions 0 and 3 and point 2 with position 2. The result is
    // the first and last of these, both included, so {0, 3} also spans id(7) at position 1, which
    // does not correspond. A single match gives equal ends, no match gives nullopt.
    const std::vector sequence{dir({1}), id(7), dir({2, 9}), dir({1, 3})};
    EXPECT_EQ(correspondence_position_range(sequence, dir({1, 2})), (std::pair<std::size_t, std::size_t>{0, 3}));
    EXPECT_EQ(correspondence_position_range(sequence, id(7)), (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_EQ(correspondence_position_range(sequence, id(8)), std::nullopt);
}

TEST(MessageOrderResolution, SeedsAgainstNewMessages) {
    using Sequences = std::vector<std::vector<MessageOrderIdentity>>;
    const auto A = id(1), B = id(2), C = id(3), X = id(9);
    struct Case {
        const char* what;
        Sequences seed;
        std::vector<MessageOrderIdentity> automatic;
        Resolution expected;
    };
    // A resolved result holds the new order and the number of distinct constraints, one for each
    // ordered pair: {A, B, C} gives A-B, A-C and B-C, hence 3. In the second case B must precede
    // A, so A waits; of X and B, X is earlier in the automatic order and goes first, giving X, B,
    // A. In the repeated case A-B and B-C count once each, and A before C follows from the two.
    const Case cases[] = {
        {"the old order comes back", {{A, B, C}}, {C, A, B}, {Resolution::Resolved{{A, B, C}, 3}}},
        {"a free message keeps its early place", {{B, A}}, {A, X, B}, {Resolution::Resolved{{X, B, A}, 1}}},
        {"one known message orders nothing", {{A, X}}, {A, B}, {Resolution::NoConstraints{}}},
        {"contradicting sequences", {{A, B}, {B, A}}, {A, B}, {Resolution::Unreconcilable{2}}},
        {"repeated constraints count once", {{A, B}, {A, B}, {B, C}}, {C, B, A}, {Resolution::Resolved{{A, B, C}, 2}}},
        {"sequences shorter than two are ignored", {{B}, {}}, {A, B}, {Resolution::NoConstraints{}}},
        // The routed message covering 1 and 3 spans positions 0 to 2: the message
        // corresponding to position 1 gets no constraint against it; 4 comes after both.
        {"a routed message spanning others",
         {{dir({1}), dir({2}), dir({3}), dir({4})}},
         {dir({4}), dir({2}), dir({1, 3})},
         {Resolution::Resolved{{dir({2}), dir({1, 3}), dir({4})}, 2}}},
    };
    for (const Case& c : cases) {
        const auto got = resolve_message_order_migration(c.seed, targets(c.automatic));
        EXPECT_EQ(got, c.expected) << c.what << ": " << debug_text(got);
    }
}

TEST(MessageOrderResolution, RemovingAnIdentity) {
    const auto A = id(1), B = id(2), C = id(3);
    const auto seed = MessageOrderMigrationSeed::create({{A, B, C}, {B, A}, {C, A}});
    // Dropping C shortens the last sequence to {A}, which orders nothing and is left out; the two
    // contradicting sequences stay.
    EXPECT_EQ(seed.without_identity(C), MessageOrderMigrationSeed::create({{A, B}, {B, A}}));
    // Here {B, A} and {C, A} shrink to one entry each, so {B, C} alone remains.
    EXPECT_EQ(seed.without_identity(A), MessageOrderMigrationSeed::create({{B, C}}));
    // Both sequences fall to one entry, and a seed with no sequence left is reported as nullopt,
    // not as an empty seed.
    EXPECT_EQ(MessageOrderMigrationSeed::create({{A, B}, {C, A}}).without_identity(A), std::nullopt);
    EXPECT_EQ(seed.without_identity(id(9)), seed);

    const auto sign_state = SignMessageOrderMigrationState::create(true, MessageOrderMigrationSeed::create({{A, B}}));
    // Losing the seed does not settle the sign: the unresolved flag stays true.
    EXPECT_EQ(sign_state.without_identity(A), (SignMessageOrderMigrationState{true, std::nullopt}));
    const SignMessageOrderMigrationState unresolved_alone{true, std::nullopt};
    EXPECT_EQ(unresolved_alone.without_identity(A), unresolved_alone);

    const auto suspended = FaceMessageOrderMigrationState::suspended(seed);
    // This suspended state holds nothing besides its seed, so losing that makes it equal to the
    // default state.
    EXPECT_EQ(FaceMessageOrderMigrationState::suspended(MessageOrderMigrationSeed::create({{A, B}})).without_identity(A),
              FaceMessageOrderMigrationState{});
    EXPECT_EQ(suspended.without_identity(C).suspended_seed, MessageOrderMigrationSeed::create({{A, B}, {B, A}}));
    const FaceMessageOrderMigrationState terminal{std::nullopt,
                                                  MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled};
    // The diagnostic is not tied to an identity, so removing one leaves it in place.
    EXPECT_EQ(terminal.without_identity(A), terminal);
}

TEST(MessageOrderResolution, ExclusionWarning) {
    // Must be installed before the first warning, since the test compares the complete list of
    // captured lines.
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    warn_excluded_message_order_migration(0);
    EXPECT_TRUE(log.lines().empty());
    warn_excluded_message_order_migration(1);
    warn_excluded_message_order_migration(3);
    const std::string tail =
        " could not be applied to the sign type change and did not affect the new message order. Those messages "
        "will use automatic ordering.";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "DEBUG|lib_model::message_order_migration|Retained manual message ordering on 1 sign" +
                                   tail,
                               "DEBUG|lib_model::message_order_migration|Retained manual message ordering on 3 signs" +
                                   tail,
                           }));
}

}  // namespace message_order_resolution_test
