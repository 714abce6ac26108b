// Generation runs end to end on small projects: the whole-project run, the run for
// chosen signs, and a regeneration that carries manual orders.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generation_fixtures.hpp"
#include <fmt/format.h>

#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/generation/staging.hpp"
#include "lib_model/ordering/migration.hpp"

namespace sign_message_generation_test {

namespace {

using namespace generation_fixtures;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgIdAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgType;
namespace mom = lib_model::message_order_migration;

const std::set<Direction> kAll{Direction::Forward,  Direction::Left,     Direction::Right,     Direction::Backward,
                               Direction::UpLeft,   Direction::UpRight,  Direction::DownLeft,  Direction::DownRight};

// A decision point with three targets around it, a direction sign (one face, room for
// two messages) standing there, a navigation sign at the first target and a direction
// sign with a manual message on a supportive point.
struct Crossing {
    // The indexes and keys below are handles into this project, so they only make sense together
    // with the p of the same Crossing.
    TestProject p;
    NodeIndex dp, t1, t2, t3, side;
    SignKey direction, navigation, aside;
    Crossing() {
        dp = p.decision({0, 0});
        t1 = p.target({0, 20}, p.destination(3));
        t2 = p.target({20, 0}, p.destination(2));
        t3 = p.target({-20, 0}, p.destination(1));
        side = p.support({0, -20});
        // Every target lies one segment of length 20 from dp, so three routes leave the decision
        // point. The supportive point is joined as well but carries no destination, so it adds no
        // message.
        for (const NodeIndex t : {t1, t2, t3, side}) p.join(dp, t);
        // The capacity holds the start, the growth per step and the maximum. With {2, 0, 2} the
        // face stays at two messages at any step, so three targets leave one message overflowing.
        const auto two = p.flat_type(SignCategory::Direction, {kAll}, FaceMessageCapacity{2, 0, 2});
        const auto nav = p.flat_type(SignCategory::Navigation, {kAll});
        direction = p.sign(two, SignCategory::Direction, dp);
        navigation = p.sign(nav, SignCategory::Navigation, t1);
        aside = p.sign(two, SignCategory::Direction, side);
    }
    // Adds a manual message to face 0 of the sign. It is selected because a selected manual
    // message takes a slot of the face's capacity, which the removal test relies on.
    SignMsgKey manual_on(const SignKey& sign) {
        SignMsgManual manual;
        manual.sfk = {sign, 0};
        manual.direction = Direction::Forward;
        manual.selected = true;
        return p.message({manual});
    }
};

// Visits whatever kind the message holds, so each alternative of the variant must have a selected
// field. It takes a pointer so that it can be passed to count_if over the result of on_face.
bool shown_message(const SignMsgType* m) {
    return std::visit([](const auto& kind) { return kind.selected; }, m->kind);
}

// The pointers refer to messages stored in the model, so ask again after a run has changed them. A
// face without messages gives an empty list.
std::vector<const SignMsgType*> on_face(const lib_model::model::Model& model, const SignFaceRef& face) {
    std::vector<const SignMsgType*> out;
    for (const auto& [key, message] : model.sign_messages) {
        if (message.sfk() == face) out.push_back(&message);
    }
    return out;
}

// What each message shows, without keys and ids (two projects built alike draw different
// ids), sorted: the kind, the selection state and the target's weight.
std::vector<std::string> contents(const lib_model::model::Model& model) {
    std::vector<std::string> out;
    for (const auto& [key, message] : model.sign_messages) {
        const auto v = message.visibility_state();
        // Stays 0 for messages of another kind and for automatic ones without order provenance.
        float weight = 0.0f;
        if (const auto* d = message.get_if<SignMsgDirAuto>(); d && d->order_provenance) {
            weight = d->order_provenance->priority_weight;
        }
        out.push_back(fmt::format("{} {} {} {}", message.kind.index(), lib_model::sign_msg::debug_text(v),
                                  shown_message(&message), weight));
    }
    // The messages need not come in the same order in both projects. Repeated lines are kept, so
    // comparing two lists also compares how many messages there are.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SignMessageGeneration, WholeProjectRunStagesDecisionAndTargetPointsAndKeepsSupportivePointSigns) {
    Crossing c;
    c.manual_on(c.aside);
    // Set by hand, so that the check below shows the run itself clears it.
    c.p.model.sign_msgs_state_dirty = true;
    const auto result = signmsg_generate_all_result(c.p.model, true, true);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_FALSE(c.p.model.sign_msgs_state_dirty);
    EXPECT_FALSE(result->migration_summary);
    // The sign on the supportive point is left out, although it carries a message. The keys are
    // not known in advance, so the expected list is sorted to match the ascending order of the
    // result.
    std::vector<SignKey> expected{c.direction, c.navigation};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(result->regenerated_signs, expected);

    const auto shown = on_face(c.p.model, {c.direction, 0});
    ASSERT_EQ(shown.size(), 3u);  // two shown, one overflowing
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), shown_message), 2);
    const auto id = on_face(c.p.model, {c.navigation, 0});
    ASSERT_EQ(id.size(), 1u);
    ASSERT_TRUE(id[0]->get_if<SignMsgIdAuto>());
    EXPECT_EQ(id[0]->get_if<SignMsgIdAuto>()->target_point, c.p.id(c.t1));
    EXPECT_TRUE(id[0]->get_if<SignMsgIdAuto>()->selected);
    // The manual message is still there because the run did not touch this sign.
    EXPECT_EQ(on_face(c.p.model, {c.aside, 0}).size(), 1u);
}

// Removing everything and then generating must give what one "remove all and
// regenerate" run gives: the manual message the run deletes takes no capacity, and a
// hidden override of a deleted message is not inherited.
TEST(SignMessageGeneration, RemoveAllAndRegenerateEqualsRemovingFirst) {
    // Leaves a model with automatic messages, one manual message and one hidden override. A
    // failing ASSERT in here returns from the lambda only, not from the test that calls it.
    const auto prepared = [](Crossing& c) {
        ASSERT_TRUE(signmsg_generate_all(c.p.model, true, true));
        c.manual_on(c.direction);
        // Hide the first shown automatic message of the direction sign.
        for (const auto& [key, message] : c.p.model.sign_messages) {
            const auto* m = message.get_if<SignMsgDirAuto>();
            if (m && m->sfk.sign == c.direction && m->selected) {
                // The key is copied before modify_each runs, so the comparison inside does not
                // depend on a reference into the container being changed.
                const SignMsgKey hidden = key;
                c.p.model.sign_messages.modify_each([&](const SignMsgKey& k, SignMsgType& changed) {
                    if (k != hidden) return;
                    auto* d = changed.get_if<SignMsgDirAuto>();
                    // Both fields change together: the override records the choice and selected is
                    // the state that follows from it.
                    d->manual_selected_override = false;
                    d->selected = false;
                });
                // Leaves the loop right after the change, so it does not go on iterating over a
                // container that was just modified, and only one message gets hidden.
                break;
            }
        }
    };
    Crossing together;
    prepared(together);
    ASSERT_TRUE(signmsg_generate_all(together.p.model, false, false));

    Crossing apart;
    prepared(apart);
    apart.p.model.sign_messages = {};
    ASSERT_TRUE(signmsg_generate_all(apart.p.model, false, false));

    EXPECT_EQ(contents(together.p.model), contents(apart.p.model));
    const auto face = on_face(together.p.model, {together.direction, 0});
    // Had the deleted manual message still counted against the capacity of two, only one automatic
    // message would be shown here.
    EXPECT_EQ(std::count_if(face.begin(), face.end(), shown_message), 2);
}

TEST(SignMessageGeneration, ChosenSignsRunStagesEachFaceOnceWhateverThePoint) {
    Crossing c;
    const auto two = c.p.flat_type(SignCategory::Direction, {kAll});
    const SignKey second_aside = c.p.sign(two, SignCategory::Direction, c.side);
    const SignKey second = c.p.sign(two, SignCategory::Direction, c.dp);
    c.manual_on(c.aside);
    // Placed by hand so that the run on the supportive point has an automatic message to remove.
    c.p.message({SignMsgDirAuto{.sfk = {second_aside, 0}, .target_point = c.p.id(c.t1), .selected = true}});

    // Two direction signs on a supportive point: one joint staging, automatic messages gone.
    const auto aside = signmsg_generate_for_signs_with_marked_state(c.p.model,
        std::vector<std::pair<SignKey, bool>>{{c.aside, true}, {second_aside, true}, {c.aside, false}});
    ASSERT_TRUE(aside) << aside.error().message;
    // Three entries were passed but two signs come back: c.aside was listed twice, with different
    // marks, and is staged once.
    std::vector<SignKey> expected{c.aside, second_aside};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(aside->regenerated_signs, expected);
    EXPECT_EQ(on_face(c.p.model, {c.aside, 0}).size(), 1u);  // the manual message
    EXPECT_TRUE(on_face(c.p.model, {second_aside, 0}).empty());

    // One direction sign of a decision point regenerates all of them.
    const std::vector<SignKey> one{c.direction};
    const auto at_dp = signmsg_generate_for_signs_with_marked_state(c.p.model, one, true);
    ASSERT_TRUE(at_dp) << at_dp.error().message;
    // The sign that was not asked for is regenerated too because it stands at the same decision
    // point. The signs at the supportive point are not.
    expected = {c.direction, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(at_dp->regenerated_signs, expected);
    EXPECT_FALSE(on_face(c.p.model, {second, 0}).empty());

    const SignKey missing = SignKey::new_v4();
    // The valid sign comes first, so the request would have work to do before it reaches the
    // missing one.
    const std::vector<SignKey> gone{c.direction, missing};
    const auto before = contents(c.p.model);
    const auto failed = signmsg_generate_for_signs_with_marked_state(c.p.model, gone, true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Can't get sign for signface " + fmt::format("{:?}", missing));
    // One unknown sign fails the whole request, and the messages of the valid sign stay as they
    // were.
    EXPECT_EQ(contents(c.p.model), before);
}

TEST(SignMessageGeneration, StagingOneFaceTwiceIsRefused) {
    const SignKey key = SignKey::new_v4();
    lib_model::model::sign_messages::StagedSignMsgGeneration staged;
    // Face 1 appears first and last, with face 0 between them and a different flag, so neither
    // comparing neighbours as given nor comparing whole entries would find the repeat.
    staged.staged_faces = {{{}, true, {key, 1}}, {{}, true, {key, 0}}, {{}, false, {key, 1}}};
    const auto normalized = staged.normalize();
    ASSERT_FALSE(normalized);
    EXPECT_EQ(normalized.error().message, "Sign message generation staged duplicate replacement for SignFaceRef { sign: " +
                                              fmt::format("{:?}", key) + ", face_idx: 1 }");
}

// A manual order survives a regeneration, and one seeded for migration (as a sign-type
// change leaves it) is re-applied to the new messages.
TEST(SignMessageGeneration, RegenerationRoundTripKeepsManualOrders) {
    Crossing c;
    // The sign of the Crossing shows two messages at most. This type, made without an explicit
    // capacity, has room for all three, so the order covers every target.
    const auto big = c.p.flat_type(SignCategory::Direction, {kAll});
    auto retyped = c.p.model.signs.get(c.direction)->id;
    retyped.stk = big;
    ASSERT_TRUE(c.p.model.signs.set_id(c.direction, retyped, c.p.model.signs.get(c.direction)->id_code));
    ASSERT_TRUE(signmsg_generate_all(c.p.model, true, true));
    const SignFaceRef face{c.direction, 0};
    std::vector<lib_model::message_sorting::MessageOrderIdentity> order;
    for (const auto& [key, message] : c.p.model.sign_messages) {
        if (message.sfk() == face && shown_message(&message)) order.push_back(*message.message_order_identity(key));
    }
    ASSERT_EQ(order.size(), 3u);
    // Reversed so that the order to be kept differs from the one in which the messages were
    // collected.
    std::reverse(order.begin(), order.end());
    c.p.model.signs.get_mut(c.direction)->faces[0].set_manual_message_order(order);

    // No migration has been seeded yet, so the order has to survive by itself and no summary is
    // reported.
    auto plain = signmsg_generate_all_result(c.p.model, true, true);
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_FALSE(plain->migration_summary);
    EXPECT_EQ(c.p.model.signs.get(c.direction)->faces[0].manual_message_order, order);

    ASSERT_TRUE(prepare_sign_message_order_migration(c.p.model, c.direction));
    // Cleared after the preparation, so that the flag found set below comes from the run.
    c.p.model.model_dirty = false;
    auto migrated = signmsg_generate_all_result(c.p.model, true, true);
    ASSERT_TRUE(migrated) << migrated.error().message;
    ASSERT_TRUE(migrated->migration_summary);
    // The predicate accepts all signs. One sign with a single face was seeded, so both counts are
    // 1.
    EXPECT_EQ(migrated->migration_summary->migrated_counts_where([](const SignKey&) { return true; }),
              (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_TRUE(c.p.model.model_dirty);
    const auto& sign = *c.p.model.signs.get(c.direction);
    EXPECT_FALSE(sign.message_order_migration.regeneration_unresolved);
    EXPECT_EQ(sign.faces[0].manual_message_order, order);
}

}  // namespace

}  // namespace sign_message_generation_test
