/*
 * Pins down how the identity used to order sign messages is normalised, compared, hashed, stored
 * as JSON and printed. An identity is one of four kinds: DirAuto and NavAuto hold a list of target
 * points, IdAuto a single target and Manual a message key. The routed provenance record pairs such
 * a list with a priority weight. Lists are sorted and freed of repeats both when built in code and
 * when read from JSON, so equality, hashing and written text do not depend on input order. Reading
 * accepts more forms than writing produces, and error texts are matched word for word.
 */
#include "lib_model/message_sorting/message_order_identity.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace message_order_identity_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::message_sorting;
using json_text::read_error;
using json_text::write;

namespace {

// The ids ascend from kA to kC, and the sorted lists and the order test below rely on that.
const PathPointId kA(*lib_utils::Uuid::parse("33333333-3333-4333-8333-333333333333"));
const PathPointId kB(*lib_utils::Uuid::parse("44444444-4444-4444-8444-444444444444"));
const PathPointId kC(*lib_utils::Uuid::parse("55555555-5555-4555-8555-555555555555"));
const SignMsgKey kKey(*lib_utils::Uuid::parse("66666666-6666-4666-8666-666666666666"));

// The same ids as kA and kB in text form, for splicing into raw JSON, so each pair must be changed
// together.
constexpr const char* kAText = "33333333-3333-4333-8333-333333333333";
constexpr const char* kBText = "44444444-4444-4444-8444-444444444444";

// A failed read is recorded with its text and error, then a default identity is returned so that
// the calling test can go on. A fatal ASSERT would not compile here, because the function returns
// a value.
MessageOrderIdentity read_identity(const std::string& text) {
    auto identity = json::from_text<MessageOrderIdentity>(text);
    EXPECT_TRUE(identity.has_value()) << text << "\n" << (identity ? "" : identity.error().text());
    return identity ? *identity : MessageOrderIdentity{};
}

}  // namespace

// The input kB, kA, kB is held as kA, kB: sorted, with the repeat dropped.
TEST(MessageOrderIdentity, RoutedListsAreHeldInNormalForm) {
    const MessageOrderIdentity dir = MessageOrderIdentity::dir_auto({kB, kA, kB});
    ASSERT_TRUE(dir.is<MessageOrderIdentity::DirAuto>());
    EXPECT_EQ(dir.get_if<MessageOrderIdentity::DirAuto>()->covered_target_point_ids, (std::vector<PathPointId>{kA, kB}));
    EXPECT_EQ(dir, MessageOrderIdentity::dir_auto({kA, kB}));
    // The same targets under another kind make a different identity.
    EXPECT_NE(dir, MessageOrderIdentity::nav_auto({kB, kA, kB}));
    // Equal identities must hash alike, or lookups in unordered containers would miss them.
    EXPECT_EQ(std::hash<MessageOrderIdentity>{}(dir), std::hash<MessageOrderIdentity>{}(MessageOrderIdentity::dir_auto({kA, kB})));

    const auto provenance = RoutedMessageOrderProvenance::create({kC, kA, kC, kB}, 2.5f);
    EXPECT_EQ(provenance.covered_target_point_ids, (std::vector<PathPointId>{kA, kB, kC}));
    EXPECT_EQ(provenance.priority_weight, 2.5f);
}

// The kind decides first, in the order DirAuto, NavAuto, IdAuto, Manual. Within a kind, lists
// compare element by element with a prefix coming first, so kA, kB, kC precedes kB alone although
// it is longer. The Manual entry reuses the id of kA and still sorts after IdAuto of kB, which
// shows that the kind outweighs the id.
TEST(MessageOrderIdentity, TotalOrder) {
    // Ascending, each strictly before the next.
    const std::vector<MessageOrderIdentity> ascending{
        MessageOrderIdentity::dir_auto({}),
        MessageOrderIdentity::dir_auto({kA, kB}),
        MessageOrderIdentity::dir_auto({kA, kB, kC}),
        MessageOrderIdentity::dir_auto({kB}),
        MessageOrderIdentity::nav_auto({kA}),
        MessageOrderIdentity::id_auto(kA),
        MessageOrderIdentity::id_auto(kB),
        MessageOrderIdentity::manual(SignMsgKey(kA.uuid())),
    };
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_LT(ascending[i], ascending[i + 1]) << debug_text(ascending[i]) << " vs " << debug_text(ascending[i + 1]);
    }
}

// Text must come back character for character, so the list in the first sample is already in
// sorted order.
TEST(MessageOrderIdentity, StoredFormsRoundTrip) {
    const std::string texts[] = {
        std::string(R"({"DirAuto":{"covered_target_point_ids":[")") + kAText + R"(",")" + kBText + R"("]}})",
        R"({"NavAuto":{"covered_target_point_ids":[]}})",
        std::string(R"({"IdAuto":{"target_point_id":")") + kAText + R"("}})",
        R"({"Manual":{"sign_msg_key":"66666666-6666-4666-8666-666666666666"}})",
    };
    for (const std::string& text : texts) EXPECT_EQ(write(read_identity(text)), text);
    EXPECT_EQ(write(MessageOrderIdentity::dir_auto({})), R"({"DirAuto":{"covered_target_point_ids":[]}})");
    EXPECT_EQ(read_identity(R"({"DirAuto":{"covered_target_point_ids":[]}})"), MessageOrderIdentity::dir_auto({}));
    // The weight is written in its short float form, 0.1, and not with the extra digits that
    // widening the float to a double would show.
    EXPECT_EQ(write(RoutedMessageOrderProvenance::create({kB, kA}, 0.1f)),
              std::string(R"({"covered_target_point_ids":[")") + kAText + R"(",")" + kBText +
                  R"("],"priority_weight":0.1})");
}

TEST(MessageOrderIdentity, ReadingAcceptsMoreThanIsWritten) {
    // Unsorted with a repeat; an extra inner member; the inner array form; legacy keys.
    EXPECT_EQ(read_identity(std::string(R"({"DirAuto":{"x":1,"covered_target_point_ids":[")") + kBText + R"(",")" +
                            kAText + R"(",")" + kBText + R"("]}})"),
              MessageOrderIdentity::dir_auto({kA, kB}));
    EXPECT_EQ(read_identity(std::string(R"({"IdAuto":[")") + kAText + R"("]})"), MessageOrderIdentity::id_auto(kA));
    // A bare number is accepted as a target id and turned into a fixed UUID pattern, with the 7 in
    // the last group. Equal numbers must keep giving equal ids.
    const MessageOrderIdentity legacy_target = read_identity(R"({"IdAuto":{"target_point_id":7}})");
    ASSERT_TRUE(legacy_target.is<MessageOrderIdentity::IdAuto>());
    EXPECT_EQ(legacy_target.get_if<MessageOrderIdentity::IdAuto>()->target_point_id.uuid().to_string(),
              "50504944-0000-4001-8000-000000000007");
    // For an old key made of two numbers, the last UUID group holds both: version 3 in its first
    // four digits and idx 7 in the remaining eight.
    EXPECT_EQ(read_identity(R"({"Manual":{"sign_msg_key":{"idx":7,"version":3}}})"),
              MessageOrderIdentity::manual(SignMsgKey(*lib_utils::Uuid::parse("534d4b59-0000-4001-8000-000300000007"))));

    // Members may come in either order, a whole number is accepted as the weight, and the list is
    // sorted on reading.
    auto provenance = json::from_text<RoutedMessageOrderProvenance>(
        std::string(R"({"priority_weight":3,"covered_target_point_ids":[")") + kBText + R"(",")" + kAText + R"("]})");
    ASSERT_TRUE(provenance.has_value());
    EXPECT_EQ(provenance->priority_weight, 3.0f);
    EXPECT_EQ(provenance->covered_target_point_ids, (std::vector<PathPointId>{kA, kB}));
    // The record may also be an array, with the values in field order: targets first, then the
    // weight.
    EXPECT_TRUE(json::from_text<RoutedMessageOrderProvenance>(R"([[],1.5])").has_value());
}

TEST(MessageOrderIdentity, ReadErrors) {
    EXPECT_EQ(read_error<MessageOrderIdentity>(R"({"dirAuto":{"covered_target_point_ids":[]}})"),
              "unknown variant `dirAuto`, expected one of `DirAuto`, `NavAuto`, `IdAuto`, `Manual`");
    // A kind name given as a bare string is refused, because each kind must carry its content.
    EXPECT_EQ(read_error<MessageOrderIdentity>(R"("Manual")"), "invalid type: unit variant, expected struct variant");
    EXPECT_EQ(read_error<MessageOrderIdentity>("{}"), "invalid value: map, expected map with a single key");
    // Two kinds in one object fail with the same text as an empty object: exactly one key is
    // required.
    EXPECT_EQ(read_error<MessageOrderIdentity>(
                  R"({"IdAuto":{"target_point_id":7},"Manual":{"sign_msg_key":{"idx":7,"version":3}}})"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(read_error<MessageOrderIdentity>(R"({"IdAuto":{}})"), "missing field `target_point_id`");
    // A repeated member is an error even when both values agree, unlike an unknown extra member,
    // which is ignored.
    EXPECT_EQ(read_error<MessageOrderIdentity>(R"({"IdAuto":{"target_point_id":7,"target_point_id":7}})"),
              "duplicate field `target_point_id`");
    EXPECT_EQ(read_error<MessageOrderIdentity>(R"({"DirAuto":{"covered_target_point_ids":{}}})"),
              "invalid type: map, expected a sequence");
    EXPECT_EQ(read_error<MessageOrderIdentity>(R"({"DirAuto":5})"),
              "invalid type: integer `5`, expected struct variant RawMessageOrderIdentity::DirAuto");
    // The array form of a kind needs exactly one element, so an empty array fails on its length.
    EXPECT_EQ(read_error<MessageOrderIdentity>(R"({"Manual":[]})"),
              "invalid length 0, expected struct variant RawMessageOrderIdentity::Manual with 1 elements");
    EXPECT_EQ(read_error<RoutedMessageOrderProvenance>(R"({"covered_target_point_ids":[]})"),
              "missing field `priority_weight`");
    // A number inside a string is not converted to a weight.
    EXPECT_EQ(read_error<RoutedMessageOrderProvenance>(R"({"covered_target_point_ids":[],"priority_weight":"1"})"),
              "invalid type: string \"1\", expected f32");
    EXPECT_EQ(read_error<RoutedMessageOrderProvenance>("[[]]"),
              "invalid length 1, expected struct RawRoutedMessageOrderProvenance with 2 elements");
}

TEST(MessageOrderIdentity, DebugForms) {
    EXPECT_EQ(debug_text(MessageOrderIdentity::dir_auto({kA})),
              "DirAuto { covered_target_point_ids: [PathPointId(33333333-3333-4333-8333-333333333333)] }");
    EXPECT_EQ(debug_text(MessageOrderIdentity::manual(kKey)),
              "Manual { sign_msg_key: SignMsgKey(66666666-6666-4666-8666-666666666666) }");
    // A whole-number weight keeps its decimal point in debug text, and an empty list prints as
    // bare brackets.
    EXPECT_EQ(debug_text(RoutedMessageOrderProvenance::create({}, 1.0f)),
              "RoutedMessageOrderProvenance { covered_target_point_ids: [], priority_weight: 1.0 }");
}

}  // namespace message_order_identity_test
