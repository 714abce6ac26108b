/*
 * Checks a sign face's optional manual message order and its migration state, both in memory and
 * as JSON. Setting an order replaces the previous one and leaves the migration state untouched.
 * Reading accepts an object or a positional array and fills in omitted trailing parts, while
 * writing spells out every member. Throughout, no order and an empty order are different values.
 */
#include "lib_model/sign/sign_face.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace sign_face_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::sign;
using json_text::read_error;
using json_text::write;
using lib_model::message_order_migration::MessageOrderMigrationSeed;

namespace {

const PathPointId kA(*lib_utils::Uuid::parse("33333333-3333-4333-8333-333333333333"));
const PathPointId kB(*lib_utils::Uuid::parse("44444444-4444-4444-8444-444444444444"));

// The two orders hold the same identities in opposite sequence, so a merge that kept the earlier
// arrangement would be told apart from a true replacement.
const std::vector<MessageOrderIdentity> kOrderAB{MessageOrderIdentity::id_auto(kA),
                                                  MessageOrderIdentity::id_auto(kB)};
const std::vector<MessageOrderIdentity> kOrderBA{MessageOrderIdentity::id_auto(kB),
                                                  MessageOrderIdentity::id_auto(kA)};

// Text of a migration state with nothing pending; it is written out in full even when the face
// never had a migration.
constexpr const char* kDefaultMigration = R"({"suspended_seed":null,"terminal_diagnostic":null})";

// A failed read is recorded with the text and its error, and a default face is returned so that
// the calling test can carry on with its other cases.
SignFace read_face(const std::string& text) {
    auto face = json::from_text<SignFace>(text);
    EXPECT_TRUE(face.has_value()) << text << "\n" << (face ? "" : face.error().text());
    return face ? *face : SignFace{};
}

}  // namespace

TEST(SignFace, SettingTheManualOrderReplacesItOutright) {
    SignFace face = SignFace::create(2);
    EXPECT_EQ(face.face_idx, 2);
    EXPECT_FALSE(face.manual_message_order.has_value());

    face.set_manual_message_order(kOrderAB);
    face.set_manual_message_order(kOrderBA);
    EXPECT_EQ(face.manual_message_order, kOrderBA);

    face.set_manual_message_order(std::nullopt);
    EXPECT_FALSE(face.manual_message_order.has_value());
    // Clearing an order that is already absent has no further effect.
    face.set_manual_message_order(std::nullopt);
    EXPECT_FALSE(face.manual_message_order.has_value());

    // The migration state is left as it was, a suspended seed included.
    face.message_order_migration = FaceMessageOrderMigrationState::suspended(MessageOrderMigrationSeed::create({kOrderAB}));
    // Has to be a copy, since the next call works on the face itself and a reference would compare
    // equal to whatever it left.
    const FaceMessageOrderMigrationState before = face.message_order_migration;
    face.set_manual_message_order(kOrderAB);
    EXPECT_EQ(face.message_order_migration, before);
    // Without this the comparison above would also hold if no seed had been stored in the first
    // place.
    EXPECT_TRUE(face.message_order_migration.suspended_seed.has_value());
}

TEST(SignFace, StoredFormsRead) {
    struct Case {
        std::string text;
        std::uint8_t face_idx;
        // nullopt stands for a missing or null order; an empty vector stands for a stored [].
        std::optional<std::vector<MessageOrderIdentity>> order;
        bool suspended;
    };
    const std::string ab =
        R"([{"IdAuto":{"target_point_id":"33333333-3333-4333-8333-333333333333"}},)"
        R"({"IdAuto":{"target_point_id":"44444444-4444-4444-8444-444444444444"}}])";
    const std::string seed = R"({"suspended_seed":{"source_sequences":[)" + ab + R"(]},"terminal_diagnostic":null})";
    // Only face_idx is required. Object members may come in any sequence and unknown ones are
    // skipped, whereas the array is positional: index, order, migration state. "[3]" therefore
    // leaves the last two at their defaults, and "[3,[],seed]" needs the [] to reach the third
    // place.
    const Case cases[] = {
        {R"({"face_idx":1})", 1, std::nullopt, false},
        {R"({"face_idx":1,"manual_message_order":null})", 1, std::nullopt, false},
        {R"({"face_idx":255,"manual_message_order":[]})", 255, std::vector<MessageOrderIdentity>{}, false},
        {R"({"other":true,"manual_message_order":)" + ab + R"(,"face_idx":0})", 0, kOrderAB, false},
        {R"({"face_idx":0,"message_order_migration":)" + seed + "}", 0, std::nullopt, true},
        {"[3]", 3, std::nullopt, false},
        {"[3,null]", 3, std::nullopt, false},
        {"[3," + ab + "]", 3, kOrderAB, false},
        {"[3,[]," + seed + "]", 3, std::vector<MessageOrderIdentity>{}, true},
    };
    for (const Case& c : cases) {
        const SignFace face = read_face(c.text);
        EXPECT_EQ(face.face_idx, c.face_idx) << c.text;
        EXPECT_EQ(face.manual_message_order, c.order) << c.text;
        EXPECT_EQ(face.message_order_migration.suspended_seed.has_value(), c.suspended) << c.text;
        EXPECT_FALSE(face.message_order_migration.terminal_diagnostic.has_value()) << c.text;
    }
}

TEST(SignFace, AlwaysWrittenWithAllThreeMembers) {
    EXPECT_EQ(write(SignFace::create(1)),
              std::string(R"({"face_idx":1,"manual_message_order":null,"message_order_migration":)") +
                  kDefaultMigration + "}");
    SignFace empty_order = SignFace::create(0);
    // An empty list must be written as [] and not null, otherwise reading it back would turn an
    // empty order into no order.
    empty_order.set_manual_message_order(std::vector<MessageOrderIdentity>{});
    const std::string empty_text =
        std::string(R"({"face_idx":0,"manual_message_order":[],"message_order_migration":)") + kDefaultMigration + "}";
    EXPECT_EQ(write(empty_order), empty_text);
    EXPECT_EQ(read_face(empty_text), empty_order);

    // Covers what the reading cases leave out, a manual message identity and a terminal
    // diagnostic, by requiring the text to survive reading and writing unchanged.
    const std::string full =
        R"({"face_idx":2,"manual_message_order":[{"Manual":{"sign_msg_key":"66666666-6666-4666-8666-666666666666"}}],)"
        R"("message_order_migration":{"suspended_seed":null,"terminal_diagnostic":"ConstraintsCouldNotBeReconciled"}})";
    EXPECT_EQ(write(read_face(full)), full);
}

TEST(SignFace, ReadErrors) {
    EXPECT_EQ(read_error<SignFace>(R"({"manual_message_order":null})"), "missing field `face_idx`");
    // 256 is one past the largest index an eight-bit field holds; 255 is accepted above.
    EXPECT_EQ(read_error<SignFace>(R"({"face_idx":256})"), "invalid value: integer `256`, expected u8");
    EXPECT_EQ(read_error<SignFace>(R"({"face_idx":1,"face_idx":2})"), "duplicate field `face_idx`");
    // An array may stop early but can't be empty, because the index has no default; a fourth
    // element is refused too.
    EXPECT_EQ(read_error<SignFace>("[]"), "invalid length 0, expected struct SignFace with 3 elements");
    EXPECT_EQ(read_error<SignFace>("[1,null,{},null]"), "invalid length 4, expected fewer elements in array");
    EXPECT_EQ(read_error<SignFace>(R"("face")"), "invalid type: string \"face\", expected struct SignFace");
    EXPECT_EQ(read_error<SignFace>("null"), "invalid type: null, expected struct SignFace");
    // Leaving the migration state out is allowed but null is not, unlike manual_message_order,
    // where null means no order.
    EXPECT_EQ(read_error<SignFace>(R"({"face_idx":1,"message_order_migration":null})"),
              "invalid type: null, expected struct RawFaceMessageOrderMigrationState");
}

TEST(SignFace, DebugForm) {
    // Absent values print as None, and the nested migration state is printed in full.
    EXPECT_EQ(debug_text(SignFace::create(3)),
              "SignFace { face_idx: 3, manual_message_order: None, message_order_migration: "
              "FaceMessageOrderMigrationState { suspended_seed: None, terminal_diagnostic: None } }");
}

}  // namespace sign_face_test
