/*
 * Checks how a face's rotation and a path segment give a direction, how signs are numbered and
 * selected by scope, how a sign is stored as JSON, and how the map of signs answers lookups. The
 * direction tests go through two small helpers that turn a result into a plain value or an error
 * text. The storage tests start from one complete sign text and cut or replace pieces of it, so
 * that text has to stay in exactly the form the writer produces. The map tests apply random
 * changes and after each one compare the map's quick answers with a walk over all its signs.
 */
#include "lib_model/sign/sign.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_geometry/plan.hpp"
#include "lib_model/sign/sign_map.hpp"

namespace sign_test {

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::sign;
using json_text::read_error;
using json_text::write;
using lib_geometry::Pos2;
using lib_geometry::Vec2;

namespace {

// Fixed keys, so that stored texts and error messages can be compared letter by letter. kTypeW and
// kLevelB2 are the type and level inside kSignText, and kSignA is the key the stored map uses.
const SignTypeKey kTypeW(*lib_utils::Uuid::parse("11111111-1111-4111-8111-111111111111"));
const SignTypeKey kTypeD(*lib_utils::Uuid::parse("11111111-1111-4111-8111-222222222222"));
const LevelKey kLevelB2(*lib_utils::Uuid::parse("22222222-2222-4222-8222-222222222222"));
const LevelKey kLevelL0(*lib_utils::Uuid::parse("22222222-2222-4222-8222-333333333333"));
const SignKey kSignA(*lib_utils::Uuid::parse("55555555-5555-4555-8555-555555555555"));
const SignKey kSignB(*lib_utils::Uuid::parse("55555555-5555-4555-8555-666666666666"));

// Kept as floats so that std::nextafter moves exactly one representable step away from the value
// under test.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kThreeQuarterPi = 2.3561945f;
constexpr float kFiveQuarterPi = 3.926991f;
constexpr float kSevenQuarterPi = 5.4977875f;

const Pos2 kOrigin{0.0f, 0.0f};
const Pos2 kAlongX{1.0f, 0.0f};
const Pos2 kAlongY{0.0f, 1.0f};
const Pos2 kAlongMinusX{-1.0f, 0.0f};
const Pos2 kAlongMinusY{0.0f, -1.0f};

// Fails the test when there is no direction, then returns a filler so the remaining cases still
// run. No table here expects TurnAroundClockwise, so the filler cannot pass for a right answer.
Direction direction(float rotation, Pos2 to) {
    auto d = Sign::direction_for_ps(rotation, kOrigin, to);
    EXPECT_TRUE(d.has_value()) << rotation << ": " << (d ? "" : d.error().message);
    return d ? *d : Direction::TurnAroundClockwise;
}

// The placeholder for success makes an unexpected direction show up as a text mismatch, instead of
// reading an error that does not exist.
std::string direction_error(float rotation, Pos2 from, Pos2 to) {
    auto d = Sign::direction_for_ps(rotation, from, to);
    return d ? "(no error)" : d.error().message;
}

// A complete sign as the project file holds it.
constexpr const char* kSignText =
    R"({"id":{"stk":"11111111-1111-4111-8111-111111111111","category":"Direction",)"
    R"("lk":"22222222-2222-4222-8222-222222222222","num":7},"id_code":"W-B2.07",)"
    R"("dp_idx":"33333333-3333-4333-8333-333333333333","pos2":{"x":1.5,"y":-2.25},"rot":0.7853982,)"
    R"("faces":[{"face_idx":0,"manual_message_order":null,)"
    R"("message_order_migration":{"suspended_seed":null,"terminal_diagnostic":null}},)"
    R"({"face_idx":1,"manual_message_order":[{"IdAuto":{"target_point_id":"44444444-4444-4444-8444-444444444444"}}],)"
    R"("message_order_migration":{"suspended_seed":null,"terminal_diagnostic":"ConstraintsCouldNotBeReconciled"}}],)"
    R"("message_order_migration":{"regeneration_unresolved":true,"pending_seed":null},)"
    R"("label_rayon":{"x":-1.0,"y":0.0},"drawing_id":"A-101"})";

// On a failed read the test is already marked as failed and gets a default sign, so callers can
// use the result without checking it.
Sign read_sign(const std::string& text) {
    auto sign = json::from_text<Sign>(text);
    EXPECT_TRUE(sign.has_value()) << text << "\n" << (sign ? "" : sign.error().text());
    return sign ? *sign : Sign{};
}

}  // namespace

// A sign turned almost a full circle whose face is turned a quarter further looks past
// -2π: the face still has a direction (the one a quarter turn gives), never an error.
TEST(SignDirection, FacesTurnedPastAFullCircleStillHaveADirection) {
    struct Case {
        float sign_rotation;
        float rot_relative;
        Pos2 to;
        Direction expected;
    };
    const Case cases[] = {
        {-6.1f, -kHalfPi, kAlongX, Direction::Left},         // looks near -2π - π/2
        {-6.1f, kPi, kAlongMinusX, Direction::Forward},       // within ±2π: unchanged
        {6.2f, kPi, kAlongMinusX, Direction::Forward},        // past +2π
        {-3.0f, -kPi, kAlongX, Direction::Forward},           // -6.14: within, unchanged
    };
    for (const Case& c : cases) {
        // First case: -6.1 - 1.5708 = -7.6708 lies below -2π; one full turn up it is -1.3876.
        // Measured from 0 to 2π that is 4.8956, between 5π/4 and 7π/4, which gives Left.
        const float rotation = Sign::face_rotation(c.sign_rotation, c.rot_relative);
        // Direction_for_ps refuses angles outside one turn, so this bound is what lets a face
        // turned far round still get a direction.
        EXPECT_LE(std::fabs(rotation), kTwoPi) << c.sign_rotation << " " << c.rot_relative;
        EXPECT_EQ(direction(rotation, c.to), c.expected) << c.sign_rotation << " " << c.rot_relative;
    }
    // Compared exactly: a sum already within a full turn comes back bit for bit, with no rounding
    // from a reduction.
    EXPECT_EQ(Sign::face_rotation(-3.0f, -kPi), -3.0f + -kPi);
}

TEST(SignDirection, TheFourAxesAtRotationZero) {
    EXPECT_EQ(direction(0.0f, kAlongX), Direction::Forward);
    // The face looks along +x and angles grow towards +y, so +y is on its left and -y on its
    // right.
    EXPECT_EQ(direction(0.0f, kAlongY), Direction::Left);
    EXPECT_EQ(direction(0.0f, kAlongMinusY), Direction::Right);
    EXPECT_EQ(direction(0.0f, kAlongMinusX), Direction::Backward);
}

TEST(SignDirection, BoundariesAreClassifiedExactlyAsWritten) {
    // With a segment along +x the angle between face and segment is the rotation itself.
    struct Case {
        float rotation;
        Direction expected;
    };
    // The sectors are [0; π/4] Forward, (π/4; 3π/4) Right, [3π/4; 5π/4] Backward, (5π/4; 7π/4)
    // Left and [7π/4; 2π] Forward. The boundaries belong to Forward and Backward, so one float
    // step past π/4 is already Right. Right comes from a positive rotation because the face turns
    // towards +y while the segment stays on +x. A whole turn either way is still accepted.
    const Case cases[] = {
        {kQuarterPi, Direction::Forward},
        {std::nextafter(kQuarterPi, 10.0f), Direction::Right},
        {std::nextafter(kThreeQuarterPi, 0.0f), Direction::Right},
        {kThreeQuarterPi, Direction::Backward},
        {kFiveQuarterPi, Direction::Backward},
        {std::nextafter(kFiveQuarterPi, 10.0f), Direction::Left},
        {std::nextafter(kSevenQuarterPi, 0.0f), Direction::Left},
        {kSevenQuarterPi, Direction::Forward},
        {kTwoPi, Direction::Forward},
        {-kTwoPi, Direction::Forward},
    };
    for (const Case& c : cases) EXPECT_EQ(direction(c.rotation, kAlongX), c.expected) << c.rotation;
}

TEST(SignDirection, TinyAndNegativeRotationsAreNormalised) {
    const Pos2 axes[] = {kAlongX, kAlongY, kAlongMinusX, kAlongMinusY};
    for (Pos2 to : axes) {
        // Floats near 2π are about 0.00000048 apart, so this tiny negative angle plus a full turn
        // rounds to 2π itself. The upper end of the range therefore has to be included, or a face
        // looking almost exactly along +x would get an error.
        EXPECT_EQ(direction(-0.00000005f, to), direction(0.0f, to));
        EXPECT_EQ(direction(-0.0f, to), direction(0.0f, to));
        // The same angle a full turn apart: -1.5707964 + 6.2831855 = 4.712389.
        EXPECT_EQ(direction(-1.5707964f, to), direction(4.712389f, to));
    }
    // -π/2 looks along -y: a segment along +x turns towards +y by π/2.
    EXPECT_EQ(direction(-1.5707964f, kAlongX), Direction::Left);
    EXPECT_EQ(direction(-1.5707964f, kAlongMinusY), Direction::Forward);
}

TEST(SignDirection, RotationsBeyondOneTurnFailWithTheAngleInPlainForm) {
    // The segment is at angle 0, so the difference is 7, above 2π; it is refused rather than
    // wrapped to 0.717.
    EXPECT_EQ(direction_error(7.0f, kOrigin, kAlongX),
              "Angle 7 between the signface and pathsegment is not within the range [0;2*PI]");
    // One float step beyond the accepted 2π. The message carries enough digits to tell the two
    // apart.
    EXPECT_EQ(direction_error(std::nextafter(kTwoPi, 10.0f), kOrigin, kAlongX),
              "Angle 6.283186 between the signface and pathsegment is not within the range [0;2*PI]");
    // The message shows the angle reached, not the rotation passed in: -13 raised by two full
    // turns is -13 + 12.566371 = -0.43362904, which is still negative.
    EXPECT_EQ(direction_error(-13.0f, kOrigin, kAlongX),
              "Angle -0.43362904 between the signface and pathsegment is not within the range [0;2*PI]");

    // Rotation 7 against a segment at exactly 1 radian: h = 6, within the range.
    const Pos2 at_one_radian{std::cos(1.0f), std::sin(1.0f)};
    // The case depends on the segment's angle being exactly 1, so this is asserted before the
    // difference 7 - 1 = 6 is relied on.
    ASSERT_EQ(lib_geometry::angle_to_x_2pi(kOrigin, at_one_radian), 1.0f);
    // The limit applies to the difference between face and segment, not to the rotation: 7 alone
    // is more than a turn, but 6 lies between 7π/4 and 2π and so is Forward.
    EXPECT_EQ(direction(7.0f, at_one_radian), Direction::Forward);
}

TEST(SignDirection, NonFiniteInputsAreRangeErrorsNotADirection) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with both ends of the range. A check for "below 0 or above 2π" would let
    // it through to a direction; only a check for being inside the range stops it.
    EXPECT_EQ(direction_error(nan, kOrigin, kAlongX),
              "Angle NaN between the signface and pathsegment is not within the range [0;2*PI]");
    EXPECT_EQ(direction_error(inf, kOrigin, kAlongX),
              "Angle inf between the signface and pathsegment is not within the range [0;2*PI]");
    // Adding full turns to minus infinity leaves it unchanged, so it reaches the message as it
    // came in.
    EXPECT_EQ(direction_error(-inf, kOrigin, kAlongX),
              "Angle -inf between the signface and pathsegment is not within the range [0;2*PI]");
    // The bad value can also come from the segment: a NaN coordinate makes its angle NaN, even
    // with a good rotation.
    EXPECT_EQ(direction_error(0.0f, kOrigin, Pos2{nan, 1.0f}),
              "Angle NaN between the signface and pathsegment is not within the range [0;2*PI]");
}

TEST(SignId, IdentifierCodes) {
    // The number is padded to at least two digits and never cut: 5 gives 05, while 100 keeps all
    // three.
    EXPECT_EQ(id_code("W", "B2", 5), "W-B2.05");
    EXPECT_EQ(id_code("W", "B2", 100), "W-B2.100");
    EXPECT_EQ(id_code("D1", "L0", 7), "D1-L0.07");
    EXPECT_EQ(id_code("D1", "L0", 123), "D1-L0.123");
    EXPECT_EQ(id_code("D1", "L0", 0), "D1-L0.00");
}

TEST(SignId, NumberingTakesOneMoreThanTheHighestOfTheTypeOnTheLevel) {
    const std::vector<SignId> ids{
        {kTypeW, SignCategory::Direction, kLevelB2, 1},
        {kTypeW, SignCategory::Direction, kLevelB2, 2},
        {kTypeW, SignCategory::Direction, kLevelB2, 5},
        {kTypeD, SignCategory::Direction, kLevelL0, 40},
        {kTypeW, SignCategory::Direction, kLevelL0, 9},
    };
    // Type W on B2 has 1, 2 and 5: the next is 5 + 1 = 6, and the gap at 3 and 4 is not filled.
    EXPECT_EQ(next_sign_num(ids, kTypeW, kLevelB2), 6u);
    // The 40 of type D is on another level and does not count, so numbering starts at 1, as it
    // does for an empty list below.
    EXPECT_EQ(next_sign_num(ids, kTypeD, kLevelB2), 1u);
    EXPECT_EQ(next_sign_num(ids, kTypeW, kLevelL0), 10u);
    EXPECT_EQ(next_sign_num(std::vector<SignId>{}, kTypeW, kLevelL0), 1u);

    SignMap map;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Sign sign;
        sign.id = ids[i];
        map.insert(SignKey::new_v4(), sign);
    }
    // The map holds the same ids under random keys, so its answer has to match the list's whatever
    // the order of the signs.
    EXPECT_EQ(next_sign_num(map, kTypeW, kLevelB2), 6u);

    // The largest number has no successor: no number is wrapped around to 0.
    const std::vector<SignId> full{{kTypeW, SignCategory::Direction, kLevelB2, 4294967295u}};
    auto next = next_sign_num(full, kTypeW, kLevelB2);
    ASSERT_FALSE(next.has_value());
    EXPECT_EQ(next.error().message,
              "No sign number left after 4294967295 for SignTypeKey(11111111-1111-4111-8111-111111111111) on "
              "LevelKey(22222222-2222-4222-8222-222222222222)");
    // The map gives the same answer and the same error.
    Sign last;
    // The map still holds 1, 2 and 5 for this type and level. The added sign becomes the highest
    // and blocks further numbers, although lower ones are free.
    last.id = full.front();
    map.insert(SignKey::new_v4(), last);
    auto next_in_map = next_sign_num(map, kTypeW, kLevelB2);
    ASSERT_FALSE(next_in_map.has_value());
    EXPECT_EQ(next_in_map.error().message, next.error().message);
}

TEST(SignIdReenumerationScope, WhichSignsAreInScope) {
    using S = SignIdReenumerationScope;
    struct Case {
        S scope;
        // The expected answer for each pairing of type W or D with level B2 or L0, in the order
        // the loop checks them.
        bool w_b2, w_l0, d_b2, d_l0;
    };
    const Case cases[] = {
        {S{S::PerSignTypeAndLevel{kTypeW, kLevelB2}}, true, false, false, false},
        {S{S::PerSignType{kTypeW}}, true, true, false, false},
        {S{S::PerLevel{kLevelB2}}, true, false, true, false},
        {S{S::Project{}}, true, true, true, true},
    };
    for (const Case& c : cases) {
        const std::string name = debug_text(c.scope);
        EXPECT_EQ(c.scope.includes(kTypeW, kLevelB2), c.w_b2) << name;
        EXPECT_EQ(c.scope.includes(kTypeW, kLevelL0), c.w_l0) << name;
        EXPECT_EQ(c.scope.includes(kTypeD, kLevelB2), c.d_b2) << name;
        EXPECT_EQ(c.scope.includes(kTypeD, kLevelL0), c.d_l0) << name;
    }
    Sign sign;
    // The overload for a sign reads type and level from its id. The category is not part of any
    // scope, so Navigation does not keep this sign out.
    sign.id = {kTypeD, SignCategory::Navigation, kLevelB2, 3};
    EXPECT_TRUE(S{S::PerLevel{kLevelB2}}.includes(sign));
    EXPECT_FALSE(S{S::PerSignType{kTypeW}}.includes(sign));
    EXPECT_EQ(debug_text(S{S::PerLevel{kLevelB2}}), "PerLevel { lk: LevelKey(22222222-2222-4222-8222-222222222222) }");
}

TEST(Sign, MadeFromAPrototype) {
    const SignPrototype prototype{SignCategory::Direction, kTypeW, PathPointId::new_v4(), Pos2{1.0f, 2.0f},
                                  Pos2{3.0f, 4.0f}, 0.5f};
    const SignId id{kTypeW, SignCategory::Direction, kLevelB2, 5};
    const Sign sign = Sign::from_prototype(prototype, id, "W-B2.05", 2);
    EXPECT_EQ(sign.id, id);
    EXPECT_EQ(sign.id_code, "W-B2.05");
    EXPECT_EQ(sign.decision_point, prototype.decision_point);
    // Of the prototype's two positions the sign takes the second, not (1, 2).
    EXPECT_EQ(sign.pos2, (Pos2{3.0f, 4.0f}));
    // The rotation changes sign on the way from prototype to sign: 0.5 becomes -0.5.
    EXPECT_EQ(sign.rot, -0.5f);
    ASSERT_EQ(sign.faces.size(), 2u);
    // Each face record is made with the index of its place in the list, which the reader later
    // insists on.
    EXPECT_EQ(sign.faces[1], SignFace::create(1));
    EXPECT_EQ(sign.message_order_migration, SignMessageOrderMigrationState{});
    // The default label direction is the unit vector halfway between +x and +y; each part is √½,
    // about 0.7071.
    EXPECT_EQ(sign.label_rayon, (Vec2{0.70710677f, 0.70710677f}));
    EXPECT_EQ(sign.drawing_id, "");
    // Face indices are one byte: a type with more faces gets records for the first 256.
    EXPECT_EQ(Sign::from_prototype(prototype, id, "", 300).faces.size(), 256u);
}

TEST(SignStoredForm, ACompleteSignRoundTrips) {
    const Sign sign = read_sign(kSignText);
    EXPECT_EQ(sign.id, (SignId{kTypeW, SignCategory::Direction, kLevelB2, 7}));
    EXPECT_EQ(sign.pos2, (Pos2{1.5f, -2.25f}));
    // 0.7853982 is short, yet reads back to the same float, which the round trip below depends on.
    EXPECT_EQ(sign.rot, 0.7853982f);
    ASSERT_EQ(sign.faces.size(), 2u);
    EXPECT_TRUE(sign.faces[1].manual_message_order.has_value());
    EXPECT_TRUE(sign.message_order_migration.regeneration_unresolved);
    EXPECT_EQ(sign.label_rayon, (Vec2{-1.0f, 0.0f}));
    EXPECT_EQ(sign.drawing_id, "A-101");
    // The text has to match exactly, including the order of members and the form of numbers, so a
    // change to the written form shows up here first.
    EXPECT_EQ(write(sign), kSignText);
}

TEST(SignStoredForm, OptionalMembersUnknownMembersAndOlderForms) {
    // No label direction and no migration state; an unknown member; a path point given
    // by its older index; the keys of the id in their legacy slot form.
    const Sign sign = read_sign(
        R"({"future":{"a":[1]},"id":{"stk":{"idx":3,"version":1},"category":"Navigation","lk":[2,4],"num":1},)"
        R"("id_code":"N-L.01","dp_idx":5,"pos2":{"x":0,"y":0},"rot":0,"faces":[],"drawing_id":""})");
    // A missing label direction becomes the same default that a sign made from a prototype gets.
    EXPECT_EQ(sign.label_rayon, (Vec2{0.70710677f, 0.70710677f}));
    EXPECT_EQ(sign.message_order_migration, SignMessageOrderMigrationState{});
    // The old index 5 ends up in the last digits of a fixed key. The result depends on the index
    // alone, so other references to the same old point can still be matched.
    EXPECT_EQ(sign.decision_point.uuid().to_string(), "50504944-0000-4001-8000-000000000005");
    // The version goes in the upper part of the last group and the index in the lower: idx 3,
    // version 1 gives 0001 00000003. The array form has the index first, so [2,4] gives 0004
    // 00000002.
    EXPECT_EQ(sign.id.stk.uuid().to_string(), "5349544b-0000-4001-8000-000100000003");
    EXPECT_EQ(sign.id.lk.uuid().to_string(), "4c564c4b-0000-4001-8000-000400000002");
    // Saving brings an old file to the current form: the unknown member is dropped, the keys are
    // written as full ids, the defaults are spelled out and 0 becomes 0.0.
    EXPECT_EQ(write(sign),
              R"({"id":{"stk":"5349544b-0000-4001-8000-000100000003","category":"Navigation",)"
              R"("lk":"4c564c4b-0000-4001-8000-000400000002","num":1},"id_code":"N-L.01",)"
              R"("dp_idx":"50504944-0000-4001-8000-000000000005","pos2":{"x":0.0,"y":0.0},"rot":0.0,"faces":[],)"
              R"("message_order_migration":{"regeneration_unresolved":false,"pending_seed":null},)"
              R"("label_rayon":{"x":0.70710677,"y":0.70710677},"drawing_id":""})");

    // A pending seed read with the flag cleared passes through the normalisation.
    const Sign pending = read_sign(
        R"({"id":[ "11111111-1111-4111-8111-111111111111","Direction","22222222-2222-4222-8222-222222222222",1],)"
        R"("id_code":"","dp_idx":"33333333-3333-4333-8333-333333333333","pos2":[0,0],"rot":0,"faces":[],)"
        R"("message_order_migration":{"regeneration_unresolved":false,"pending_seed":{"source_sequences":)"
        R"([[{"IdAuto":{"target_point_id":"44444444-4444-4444-8444-444444444444"}},)"
        R"({"Manual":{"sign_msg_key":"66666666-6666-4666-8666-666666666666"}}]]}},"drawing_id":""})");
    // A pending seed implies unresolved work, so the flag is raised on reading although the file
    // says false. This text also gives the id and the position as arrays.
    EXPECT_TRUE(pending.message_order_migration.regeneration_unresolved);
    EXPECT_TRUE(pending.message_order_migration.pending_seed.has_value());
}

TEST(SignStoredForm, ArrayForms) {
    // Without names the values are told apart by place alone, so they follow the order in which
    // the members are written. The single face is just [0], its index with the rest left to
    // defaults.
    const std::string nine =
        R"([{"stk":"11111111-1111-4111-8111-111111111111","category":"Direction",)"
        R"("lk":"22222222-2222-4222-8222-222222222222","num":2},"W-B2.02","33333333-3333-4333-8333-333333333333",)"
        R"({"x":1,"y":2},0.5,[[0]],{"regeneration_unresolved":false,"pending_seed":null},{"x":0,"y":1},"d"])";
    const Sign sign = read_sign(nine);
    EXPECT_EQ(sign.id.num, 2u);
    EXPECT_EQ(sign.faces, std::vector<SignFace>{SignFace::create(0)});
    EXPECT_EQ(sign.label_rayon, (Vec2{0.0f, 1.0f}));
    EXPECT_EQ(sign.drawing_id, "d");

    // Cutting at the last comma drops "d" and leaves 8 values. The object form may omit the label
    // direction and migration state, but the array form needs all nine places.
    EXPECT_EQ(read_error<Sign>(nine.substr(0, nine.rfind(',')) + "]"),
              "invalid length 8, expected struct Sign with 9 elements");
    // Replaces the closing bracket with one more value. Too many values are refused with a
    // different message from too few.
    EXPECT_EQ(read_error<Sign>(nine.substr(0, nine.size() - 1) + ",1]"),
              "invalid length 10, expected fewer elements in array");
    EXPECT_EQ(read_error<Sign>("[]"), "invalid length 0, expected struct Sign with 9 elements");
    EXPECT_EQ(read_error<SignId>(R"(["11111111-1111-4111-8111-111111111111","Direction",)"
                                 R"("22222222-2222-4222-8222-222222222222"])"),
              "invalid length 3, expected struct SignId with 4 elements");
}

TEST(SignStoredForm, ReadErrors) {
    const std::string text = kSignText;
    // Cuts from one member's name up to the next one's, so next has to be the member that directly
    // follows in kSignText; otherwise more than one would go missing.
    auto without = [&](const std::string& member, const std::string& next) {
        const auto at = text.find("\"" + member + "\":");
        const auto end = text.find("\"" + next + "\":");
        return text.substr(0, at) + text.substr(end);
    };
    // The last member has no follower to cut up to, so its leading comma is cut with it and the
    // brace is put back.
    EXPECT_EQ(read_error<Sign>(text.substr(0, text.find(",\"drawing_id\"")) + "}"), "missing field `drawing_id`");
    EXPECT_EQ(read_error<Sign>(without("rot", "faces")), "missing field `rot`");
    EXPECT_EQ(read_error<Sign>(without("id_code", "dp_idx")), "missing field `id_code`");
    // Puts a second rot in front of the text without its opening brace. Neither value silently
    // wins.
    EXPECT_EQ(read_error<Sign>("{\"rot\":1," + text.substr(1)), "duplicate field `rot`");
    EXPECT_EQ(read_error<Sign>(R"("sign")"), "invalid type: string \"sign\", expected struct Sign");
    EXPECT_EQ(read_error<SignId>("7"), "invalid type: integer `7`, expected struct SignId");
    EXPECT_EQ(read_error<SignId>(R"({"stk":"11111111-1111-4111-8111-111111111111","category":"Direction",)"
                                 R"("lk":"22222222-2222-4222-8222-222222222222"})"),
              "missing field `num`");
    // Category names are matched with their exact case, so a lower-case first letter is an unknown
    // variant.
    EXPECT_EQ(read_error<SignId>(R"({"stk":"11111111-1111-4111-8111-111111111111","category":"direction",)"
                                 R"("lk":"22222222-2222-4222-8222-222222222222","num":1})"),
              "unknown variant `direction`, expected one of `Navigation`, `Direction`, `Identification`");
    EXPECT_EQ(read_error<SignId>(R"({"stk":"11111111-1111-4111-8111-111111111111","category":"Direction",)"
                                 R"("lk":"22222222-2222-4222-8222-222222222222","num":-1})"),
              "invalid value: integer `-1`, expected u32");
}

TEST(SignStoredForm, EachFaceStandsAtItsOwnIndex) {
    // Faces are found by position, so a face record elsewhere than at its own index
    // would make every lookup name another face: such a file is refused.
    const std::string text = kSignText;
    std::string swapped = text;
    // 12 is the length of "face_idx":0 with its quotes, so exactly this member is replaced, digit
    // included.
    swapped.replace(swapped.find("\"face_idx\":0"), 12, "\"face_idx\":9");
    EXPECT_EQ(read_error<Sign>(swapped), "invalid value: face_idx `9` at position 0, expected 0");
    // Here both faces claim index 0. The one at position 1 is reported, since the first stands
    // where it should.
    std::string repeated = text;
    repeated.replace(repeated.find("\"face_idx\":1"), 12, "\"face_idx\":0");
    EXPECT_EQ(read_error<Sign>(repeated), "invalid value: face_idx `0` at position 1, expected 1");

    const Sign sign = read_sign(text);
    ASSERT_NE(sign.face(1), nullptr);
    EXPECT_EQ(sign.face(1)->face_idx, 1);
    // Two faces means indices 0 and 1; an index past the end gives null rather than reading
    // outside the list.
    EXPECT_EQ(sign.face(2), nullptr);
    Sign changed = sign;
    ASSERT_NE(changed.face_mut(0), nullptr);
    // The pointer leads to the sign's own record, so writing through it changes the sign and not a
    // copy.
    EXPECT_EQ(changed.face_mut(0), &changed.faces[0]);
    EXPECT_EQ(changed.face_mut(255), nullptr);
}

TEST(SignStoredForm, NumbersBeyondTheFloatRangeAreRefused) {
    // Such a number reads as infinity, which could never be saved again.
    const std::string text = kSignText;
    // If the text to replace is not found, std::string::replace throws on the npos position, so a
    // pattern that no longer fits kSignText cannot pass unnoticed.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    EXPECT_EQ(read_error<Sign>(replaced("\"rot\":0.7853982", "\"rot\":1e39")),
              "invalid value: floating point `1e39`, expected a finite f32");
    EXPECT_EQ(read_error<Sign>(replaced("\"y\":-2.25", "\"y\":-4e38")),
              "invalid value: floating point `-4e38`, expected a finite f32");
    // 1e300 would fit a double; the limit is that of the 32-bit float the value is stored in.
    EXPECT_EQ(read_error<Sign>(replaced("\"x\":-1.0", "\"x\":1e300")),
              "invalid value: floating point `1e300`, expected a finite f32");
    // The largest finite float is still accepted, which puts the limit just above it. The text
    // "(read)" stands for a read without error.
    EXPECT_EQ(read_error<Sign>(replaced("\"rot\":0.7853982", "\"rot\":3.4028235e38")), "(read)");
}

TEST(SignMap, LookupReplacementRemoval) {
    SignMap map;
    Sign first;
    first.id_code = "first";
    Sign second;
    second.id_code = "second";
    EXPECT_FALSE(map.insert(kSignA, first).has_value());
    // Inserting under a key already in use replaces the sign and hands back the old one, so the
    // caller can tell a replacement from an addition.
    auto replaced = map.insert(kSignA, second);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->id_code, "first");
    ASSERT_NE(map.get(kSignA), nullptr);
    EXPECT_EQ(map.get(kSignA)->id_code, "second");
    EXPECT_EQ(map.get(kSignB), nullptr);
    // Edits in place a field that neither keys_at_point nor highest_num depends on. Ids are
    // changed through set_id instead, which the last test here covers.
    map.get_mut(kSignA)->drawing_id = "x";
    EXPECT_EQ(map.size(), 1u);
    std::size_t seen = 0;
    for (const auto& [key, sign] : map.iter()) {
        EXPECT_EQ(key, kSignA);
        EXPECT_EQ(sign.drawing_id, "x");
        ++seen;
    }
    EXPECT_EQ(seen, 1u);
    // Removal hands back the removed sign; a second removal finds nothing and says so instead of
    // failing.
    EXPECT_EQ(map.remove(kSignA)->id_code, "second");
    EXPECT_FALSE(map.remove(kSignA).has_value());
    EXPECT_TRUE(map.empty());
}

TEST(SignMap, StoredForm) {
    const std::string one = std::string(R"({"55555555-5555-4555-8555-555555555555":)") + kSignText + "}";
    auto map = json::from_text<SignMap>(one);
    ASSERT_TRUE(map.has_value()) << map.error().text();
    ASSERT_EQ(map->size(), 1u);
    EXPECT_EQ(map->get(kSignA)->id_code, "W-B2.07");
    EXPECT_EQ(write(*map), one);

    // The same key twice is refused: one of the signs would be lost.
    std::string later = kSignText;
    // The second sign differs from the first, so keeping either one would lose data that the file
    // holds.
    later.replace(later.find("W-B2.07"), 7, "W-B2.08");
    auto twice = json::from_text<SignMap>(std::string(R"({"55555555-5555-4555-8555-555555555555":)") + kSignText +
                                          R"(,"55555555-5555-4555-8555-555555555555":)" + later + "}");
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().message, "duplicate key `55555555-5555-4555-8555-555555555555` in `signs`");

    EXPECT_TRUE(json::from_text<SignMap>("{}")->empty());
    EXPECT_EQ(write(SignMap{}), "{}");
    // Only the refusal is checked here, not its wording: a key has to be a valid id.
    EXPECT_NE(read_error<SignMap>(std::string(R"({"sign-1":)") + kSignText + "}"), "(read)");
    EXPECT_EQ(read_error<SignMap>("[]"), "invalid type: sequence, expected a map");
}

TEST(SignMap, TheSignsOfAPointFollowInsertionsReplacementsAndRemovals) {
    // Random insertions (some replacing a sign at another point), removals and clears,
    // each followed by a check of every point against a walk over all signs.
    std::mt19937 random(7);
    std::vector<SignKey> keys;
    // The first half of a key repeats every five signs, so the keys' sorted order differs from the
    // order in which they are made here.
    for (std::uint64_t i = 0; i < 24; ++i) keys.push_back(SignKey(lib_utils::Uuid::from_u64_pair(i % 5, i * 7919)));
    std::vector<PathPointId> points;
    for (std::uint64_t i = 0; i < 5; ++i) points.push_back(PathPointId(lib_utils::Uuid::from_u64_pair(99, i)));
    SignMap map;
    const auto check = [&](int step) {
        // Every point is checked, not just the one touched, because a replacement can move a sign
        // away from one point and onto another.
        for (const PathPointId& point : points) {
            std::vector<SignKey> walked;
            for (const auto& [key, sign] : map) {
                if (sign.decision_point == point) walked.push_back(key);
            }
            const auto indexed = map.keys_at_point(point);
            // Comparing as lists also fixes the order: the keys of a point have to come in the
            // order in which the map walks its signs.
            ASSERT_EQ(std::vector<SignKey>(indexed.begin(), indexed.end()), walked) << "step " << step;
        }
    };
    for (int step = 0; step < 600; ++step) {
        const SignKey& key = keys[random() % keys.size()];
        // Of 20 outcomes, 0 to 11 insert (60 %), 12 to 18 remove (35 %) and 19 clears (5 %). With
        // only 24 keys, many insertions hit a key already in use.
        const int what = static_cast<int>(random() % 20);
        if (what < 12) {
            Sign sign;
            sign.decision_point = points[random() % points.size()];
            map.insert(key, sign);
        } else if (what < 19) {
            (void)map.remove(key);
        } else {
            map.clear();
        }
        check(step);
    }
    // A copy carries its own index.
    const SignMap copy = map;
    for (const PathPointId& point : points) {
        const auto a = copy.keys_at_point(point);
        const auto b = map.keys_at_point(point);
        EXPECT_EQ(std::vector<SignKey>(a.begin(), a.end()), std::vector<SignKey>(b.begin(), b.end()));
    }
}

TEST(SignMap, TheHighestNumberOfATypeOnALevelFollowsEveryChange) {
    // Random insertions (new signs and replacements), id changes, removals and clears,
    // each followed by a check of every type and level against a walk over all signs,
    // and of the next number the map hands out.
    std::mt19937 random(11);
    std::vector<SignKey> keys;
    for (std::uint64_t i = 0; i < 30; ++i) keys.push_back(SignKey(lib_utils::Uuid::from_u64_pair(i % 4, i * 104729)));
    // The largest key sorts last among the signs of a type and level with equal numbers.
    keys.push_back(SignKey(lib_utils::Uuid::from_u64_pair(std::numeric_limits<std::uint64_t>::max(),
                                                          std::numeric_limits<std::uint64_t>::max())));
    std::vector<SignTypeKey> types;
    std::vector<LevelKey> levels;
    for (std::uint64_t i = 0; i < 3; ++i) {
        types.push_back(SignTypeKey(lib_utils::Uuid::from_u64_pair(50, i)));
        levels.push_back(LevelKey(lib_utils::Uuid::from_u64_pair(60, i)));
    }
    const auto any_id = [&] {
        SignId id;
        id.stk = types[random() % types.size()];
        id.lk = levels[random() % levels.size()];
        // Numbers from 0 to 5 make ties common, so removing one sign often leaves another with the
        // same highest number.
        id.num = static_cast<std::uint32_t>(random() % 6);
        // About one id in fifty gets the largest number, so the case with no successor also
        // arises, and ends again, in the middle of the run.
        if (random() % 50 == 0) id.num = std::numeric_limits<std::uint32_t>::max();
        return id;
    };
    SignMap map;
    const auto check = [&](int step) {
        for (const SignTypeKey& stk : types) {
            for (const LevelKey& lk : levels) {
                // A type and level without signs counts as 0, so the first number handed out is 1.
                std::uint32_t walked = 0;
                for (const auto& [key, sign] : map) {
                    if (sign.id.stk == stk && sign.id.lk == lk) walked = std::max(walked, sign.id.num);
                }
                // The highest number has to be able to fall: if signs hold 2 and 5 and the 5 is
                // removed or moved to another type, the answer becomes 2.
                ASSERT_EQ(map.highest_num(stk, lk), walked) << "step " << step;
                const auto next = next_sign_num(map, stk, lk);
                if (walked == std::numeric_limits<std::uint32_t>::max()) {
                    ASSERT_FALSE(next.has_value()) << "step " << step;
                } else {
                    ASSERT_TRUE(next.has_value()) << "step " << step;
                    ASSERT_EQ(*next, walked + 1) << "step " << step;
                }
            }
        }
    };
    for (int step = 0; step < 800; ++step) {
        const SignKey& key = keys[random() % keys.size()];
        // Of 30 outcomes, 14 insert, 8 change an id, 7 remove and 1 clears.
        const int what = static_cast<int>(random() % 30);
        if (what < 14) {
            Sign sign;
            sign.id = any_id();
            map.insert(key, sign);
        } else if (what < 22) {
            // Taken before the call, since set_id has to report whether the key was there. For an
            // absent key it returns false and must not add a sign, which the check after the step
            // would show as a wrong highest number.
            const bool present = map.contains(key);
            EXPECT_EQ(map.set_id(key, any_id(), "X-1.01"), present);
            if (present) {
                // The code is replaced together with the id, so the two do not drift apart.
                EXPECT_EQ(map.get(key)->id_code, "X-1.01");
            }
        } else if (what < 29) {
            (void)map.remove(key);
        } else {
            map.clear();
        }
        check(step);
    }
    // A copy carries its own index.
    const SignMap copy = map;
    for (const SignTypeKey& stk : types) {
        for (const LevelKey& lk : levels) EXPECT_EQ(copy.highest_num(stk, lk), map.highest_num(stk, lk));
    }
}

}  // namespace sign_test
