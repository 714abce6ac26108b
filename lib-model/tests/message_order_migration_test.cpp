/*
 * Checks the small state types that carry a message order through a sign change: how they are
 * built, read from JSON, written back and printed for debugging. Building and reading must agree
 * on the same rules, so texts are parsed and compared with values made by the constructors. A seed
 * keeps only sequences of at least two entries, and a seed without sequences counts as none. A
 * sign with a seed is unresolved, and a face that has a seed carries no terminal diagnostic.
 */
#include "lib_model/message_sorting/message_order_migration.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace message_order_migration_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::message_order_migration;
using json_text::read_error;
using json_text::write;

namespace {

// These constants build on one another: the identities need the ids, and the seed texts need the
// identity texts. Within one source file they are initialised from top to bottom, so their order
// must be kept.
const PathPointId kA(*lib_utils::Uuid::parse("33333333-3333-4333-8333-333333333333"));
const PathPointId kB(*lib_utils::Uuid::parse("44444444-4444-4444-8444-444444444444"));
const MessageOrderIdentity kIdA = MessageOrderIdentity::id_auto(kA);
const MessageOrderIdentity kIdB = MessageOrderIdentity::id_auto(kB);

const std::string kA1 = R"({"IdAuto":{"target_point_id":"33333333-3333-4333-8333-333333333333"}})";
const std::string kB1 = R"({"IdAuto":{"target_point_id":"44444444-4444-4444-8444-444444444444"}})";
const std::string kSeedAB = R"({"source_sequences":[[)" + kA1 + "," + kB1 + "]]}";
// One sequence has a single entry and the other is empty. Neither can order anything, so reading
// this text gives a seed that counts as none.
const std::string kSeedShort = R"({"source_sequences":[[)" + kA1 + "],[]]}";

template <class T>
T read_ok(const std::string& text) {
    // A failed read is reported together with the input and the error text, and a default value is
    // returned so that the remaining cases still run. T must therefore be default constructible.
    auto value = json::from_text<T>(text);
    EXPECT_TRUE(value.has_value()) << text << "\n" << (value ? "" : value.error().text());
    return value ? *value : T{};
}

}  // namespace

TEST(MessageOrderMigration, ConstructorsNormalise) {
    // Of the four sequences, the single entry and the empty one are removed. The other two stay in
    // their given order although they contradict each other; conflicts are not settled when a seed
    // is built.
    const auto seed = MessageOrderMigrationSeed::create({{kIdA}, {kIdA, kIdB}, {}, {kIdB, kIdA}});
    EXPECT_EQ(seed.source_sequences, (std::vector<std::vector<MessageOrderIdentity>>{{kIdA, kIdB}, {kIdB, kIdA}}));

    const auto empty_seed = MessageOrderMigrationSeed::create({{kIdA}});
    EXPECT_TRUE(empty_seed.source_sequences.empty());

    // An empty seed is discarded and leaves the flag as passed. A real seed forces the flag to
    // true even when false is given, so a pending seed on a resolved sign can't be built this way.
    EXPECT_EQ(SignMessageOrderMigrationState::create(false, empty_seed), (SignMessageOrderMigrationState{false, {}}));
    EXPECT_EQ(SignMessageOrderMigrationState::create(true, empty_seed), (SignMessageOrderMigrationState{true, {}}));
    EXPECT_EQ(SignMessageOrderMigrationState::create(false, seed), (SignMessageOrderMigrationState{true, seed}));
    EXPECT_EQ(SignMessageOrderMigrationState::create(false, std::nullopt), SignMessageOrderMigrationState{});

    EXPECT_EQ(FaceMessageOrderMigrationState::suspended(seed), (FaceMessageOrderMigrationState{seed, std::nullopt}));
    EXPECT_EQ(FaceMessageOrderMigrationState::suspended(empty_seed), FaceMessageOrderMigrationState{});
}

TEST(MessageOrderMigration, SignStateReadsThroughTheNormalisation) {
    struct Case {
        std::string text;
        SignMessageOrderMigrationState expected;
    };
    const auto seed = MessageOrderMigrationSeed::create({{kIdA, kIdB}});
    // Missing fields take their defaults, unknown fields are ignored, and an array is read by
    // position with missing trailing entries allowed. Where a usable seed comes with an explicit
    // false, the seed wins and the flag becomes true.
    const Case cases[] = {
        {"{}", {}},
        {R"({"regeneration_unresolved":true})", {true, {}}},
        {R"({"regeneration_unresolved":false,"pending_seed":)" + kSeedAB + "}", {true, seed}},
        {R"({"pending_seed":)" + kSeedShort + "}", {false, {}}},
        {R"({"regeneration_unresolved":false,"pending_seed":{}})", {false, {}}},
        {"[true]", {true, {}}},
        {"[false," + kSeedAB + "]", {true, seed}},
        {R"({"pending_seed":null,"extra":[1,2]})", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_ok<SignMessageOrderMigrationState>(c.text), c.expected) << c.text;

    // Absent values are written as null and not left out, and the flag is written as it stands
    // after normalisation.
    EXPECT_EQ(write(SignMessageOrderMigrationState{}), R"({"regeneration_unresolved":false,"pending_seed":null})");
    EXPECT_EQ(write(SignMessageOrderMigrationState::create(false, seed)),
              R"({"regeneration_unresolved":true,"pending_seed":)" + kSeedAB + "}");
}

TEST(MessageOrderMigration, FaceStateReadsThroughTheNormalisation) {
    using D = MessageOrderMigrationTerminalDiagnostic;
    struct Case {
        std::string text;
        FaceMessageOrderMigrationState expected;
    };
    const auto seed = MessageOrderMigrationSeed::create({{kIdA, kIdB}});
    // The order of the two steps matters: the seed is reduced first, and only then does a
    // remaining seed displace the diagnostic. The other way round, the short seed would erase a
    // diagnostic and leave nothing in its place. The diagnostic itself may be a plain string or an
    // object with one key and a null value.
    const Case cases[] = {
        {"{}", {}},
        {R"({"terminal_diagnostic":"ConstraintsCouldNotBeReconciled"})", {std::nullopt, D::ConstraintsCouldNotBeReconciled}},
        {R"({"terminal_diagnostic":{"ConstraintsCouldNotBeReconciled":null}})",
         {std::nullopt, D::ConstraintsCouldNotBeReconciled}},
        // A seed beside a diagnostic: the seed wins.
        {R"({"suspended_seed":)" + kSeedAB + R"(,"terminal_diagnostic":"ConstraintsCouldNotBeReconciled"})",
         {seed, std::nullopt}},
        // A seed without sequences is none; the diagnostic read beside it stays.
        {R"({"suspended_seed":)" + kSeedShort + R"(,"terminal_diagnostic":"ConstraintsCouldNotBeReconciled"})",
         {std::nullopt, D::ConstraintsCouldNotBeReconciled}},
        {"[" + kSeedAB + "]", {seed, std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_ok<FaceMessageOrderMigrationState>(c.text), c.expected) << c.text;

    EXPECT_EQ(write(FaceMessageOrderMigrationState{}), R"({"suspended_seed":null,"terminal_diagnostic":null})");
    EXPECT_EQ(write(FaceMessageOrderMigrationState{std::nullopt, D::ConstraintsCouldNotBeReconciled}),
              R"({"suspended_seed":null,"terminal_diagnostic":"ConstraintsCouldNotBeReconciled"})");
    EXPECT_EQ(write(FaceMessageOrderMigrationState::suspended(seed)),
              R"({"suspended_seed":)" + kSeedAB + R"(,"terminal_diagnostic":null})");
}

// Reading is lenient about missing and unknown fields but strict about the rest: a repeated field,
// an array that is too long, or null for the flag is an error, although leaving the flag out is
// not. The expected texts name types with a Raw prefix, so those names are part of what is
// checked.
TEST(MessageOrderMigration, ReadErrors) {
    EXPECT_EQ(read_error<FaceMessageOrderMigrationState>(R"({"terminal_diagnostic":"Cycle"})"),
              "unknown variant `Cycle`, expected `ConstraintsCouldNotBeReconciled`");
    EXPECT_EQ(read_error<SignMessageOrderMigrationState>("5"),
              "invalid type: integer `5`, expected struct RawSignMessageOrderMigrationState");
    EXPECT_EQ(read_error<FaceMessageOrderMigrationState>(R"("x")"),
              "invalid type: string \"x\", expected struct RawFaceMessageOrderMigrationState");
    EXPECT_EQ(read_error<MessageOrderMigrationSeed>("true"),
              "invalid type: boolean `true`, expected struct RawMessageOrderMigrationSeed");
    EXPECT_EQ(read_error<SignMessageOrderMigrationState>("[true,null,1]"),
              "invalid length 3, expected fewer elements in array");
    EXPECT_EQ(read_error<SignMessageOrderMigrationState>(R"({"regeneration_unresolved":true,"regeneration_unresolved":true})"),
              "duplicate field `regeneration_unresolved`");
    EXPECT_EQ(read_error<SignMessageOrderMigrationState>(R"({"regeneration_unresolved":null})"),
              "invalid type: null, expected a boolean");
}

TEST(MessageOrderMigration, DebugForms) {
    EXPECT_EQ(debug_text(SignMessageOrderMigrationState{}),
              "SignMessageOrderMigrationState { regeneration_unresolved: false, pending_seed: None }");
    EXPECT_EQ(debug_text(FaceMessageOrderMigrationState{
                  std::nullopt, MessageOrderMigrationTerminalDiagnostic::ConstraintsCouldNotBeReconciled}),
              "FaceMessageOrderMigrationState { suspended_seed: None, terminal_diagnostic: "
              "Some(ConstraintsCouldNotBeReconciled) }");
    // The same identity twice still makes a sequence of two, so it is kept. Building a seed counts
    // entries and does not look for repeats.
    EXPECT_EQ(debug_text(MessageOrderMigrationSeed::create({{kIdA, kIdA}})),
              "MessageOrderMigrationSeed { source_sequences: [[IdAuto { target_point_id: "
              "PathPointId(33333333-3333-4333-8333-333333333333) }, IdAuto { target_point_id: "
              "PathPointId(33333333-3333-4333-8333-333333333333) }]] }");
}

}  // namespace message_order_migration_test
