// Signs in the model: creation and removal, numbering and codes, the queries, and the
// text a message shows.

#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_model/bus/msg.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace model_signs_test {

using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignTypeKey;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::graph::NodeIndex;
using lib_model::messenger::Msg;
using lib_model::path::PathPointKind;
using lib_model::sign::SignIdReenumerationScope;
using lib_model::sign::SignPrototype;
using lib_model::sign_msg::SignMsgType;
using model_fixture::Listener;
using model_fixture::SmallModel;

namespace {

// The result is dereferenced without a check, so the key must belong to a sign in the model.
std::string code(const SmallModel& m, const SignKey& key) { return *m.model.sign_display_code(key); }

// Position and rotation stay at their defaults; tests that depend on them set them afterwards. The
// point must still exist, because its id is looked up here.
SignPrototype prototype_at(const SmallModel& m, NodeIndex at, const SignTypeKey& type) {
    SignPrototype prototype;
    prototype.sign_type_key = type;
    prototype.decision_point = m.id_of(at);
    return prototype;
}

}  // namespace

// The next number is one above the highest in use for the same type and level, so removing a sign
// in the middle does not free its number.
TEST(ModelSigns, NumbersCountUpPerTypeAndLevelWithoutFillingGaps) {
    SmallModel m;
    const auto at = m.point({0.0f, 0.0f});
    const auto upstairs = m.point({0.0f, 0.0f}, PathPointKind::DecisionPoint, &m.upper);
    const auto one = m.sign(at, m.single);
    EXPECT_EQ(code(m, one), "D01-L0.01");
    const auto two = m.sign(at, m.single);
    EXPECT_EQ(code(m, two), "D01-L0.02");
    // Another level or another type starts at 1.
    EXPECT_EQ(code(m, m.sign(upstairs, m.single)), "D01-L1.01");
    EXPECT_EQ(code(m, m.sign(at, m.double_sided)), "D02-L0.01");

    // 1 and 3 in use: the next is 4; with 3 removed instead of 2, the next is 3 again.
    const auto three = m.sign(at, m.single);
    // Numbers 1, 2 and 3 are in use before this. Without 2 the highest is still 3, so the next
    // sign gets 4.
    ASSERT_TRUE(m.model.sign_remove(two));
    EXPECT_EQ(code(m, m.sign(at, m.single)), "D01-L0.04");
    ASSERT_TRUE(m.model.sign_remove(three));
    (void)one;

    // Codes pad to two digits and grow beyond them.
    auto id = *m.model.sign_make_id(m.single, m.ground);
    // The id is changed without storing a sign under it, which shows that the code is derived from
    // the id alone: type code, level code and number.
    id.first.num = 7;
    EXPECT_EQ(*m.model.sign_id_code(id.first), "D01-L0.07");
    id.first.num = 100;
    EXPECT_EQ(*m.model.sign_id_code(id.first), "D01-L0.100");
}

// What the prototype leaves out comes from elsewhere: the faces and category from the sign type,
// the level from the decision point.
TEST(ModelSigns, CreationBuildsTheSignFromThePrototype) {
    SmallModel m;
    const auto at = m.point({2.0f, 3.0f});
    SignPrototype prototype = prototype_at(m, at, m.double_sided);
    prototype.pos = {2.5f, 3.5f};
    prototype.rot = std::numbers::pi_v<float> / 2.0f;
    const SignKey key = *sign_new_from_prototype(m.model, prototype);
    const auto& sign = *m.model.signs.get(key);
    // The rotation is stored with its sign reversed, so a quarter turn of π/2 in the prototype
    // becomes -π/2 in the sign.
    EXPECT_EQ(sign.rot, -std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(sign.pos2, (lib_geometry::Pos2{2.5f, 3.5f}));
    EXPECT_EQ(sign.decision_point, m.id_of(at));
    ASSERT_EQ(sign.faces.size(), 2u);
    // A face's index equals its position in the list, counted from 0. Face references rely on this
    // number.
    EXPECT_EQ(sign.faces[1].face_idx, 1);
    EXPECT_FALSE(sign.faces[1].manual_message_order);
    // The label direction has unit length, with both parts at 1/√2.
    EXPECT_EQ(sign.label_rayon, (lib_geometry::Vec2{0.70710677f, 0.70710677f}));
    EXPECT_EQ(sign.drawing_id, "");
    EXPECT_EQ(sign.id.category, lib_model::sign::sign_type::SignCategory::Direction);
    // The prototype names no level. The id takes it from the decision point, which lies on the
    // ground level.
    EXPECT_EQ(sign.id.lk, m.ground);

    // A key already in use: the sign under it is replaced.
    const SignKey again = *sign_new_from_prototype_with_key(m.model, prototype_at(m, at, m.single), key);
    EXPECT_EQ(again, key);
    EXPECT_EQ(m.model.signs.size(), 1u);
    // The replacement is built from its own type: the two faces of the old sign give way to the
    // single face of the new one.
    EXPECT_EQ(m.model.signs.get(key)->faces.size(), 1u);
}

// Creation has to check the type, the point and the level before it stores or announces anything.
TEST(ModelSigns, RefusedCreationsChangeNothing) {
    SmallModel m;
    const auto at = m.point({0.0f, 0.0f});
    const auto gone = m.point({1.0f, 0.0f});
    // The prototype is made while the point still exists, as the id cannot be looked up later. The
    // removal that follows leaves it with an id that leads nowhere.
    SignPrototype at_gone = prototype_at(m, gone, m.single);
    ASSERT_TRUE(m.model.remove_pathpoint(gone));
    const SignTypeKey unknown_type = SignTypeKey::new_v4();
    SignPrototype unknown_level = prototype_at(m, at, m.single);
    const auto nowhere = m.point({5.0f, 5.0f}, PathPointKind::DecisionPoint, nullptr);
    const auto unknown_level_key = lib_model::LevelKey::new_v4();
    (*m.model.pathpoint_mut(nowhere))->level_key = unknown_level_key;
    // This prototype is redirected to a point that does exist but whose level key belongs to no
    // level, so the lookup fails one step later than with the removed point.
    unknown_level.decision_point = m.id_of(nowhere);

    struct Case {
        SignPrototype prototype;
        std::string error;
    };
    const Case cases[] = {
        {prototype_at(m, at, m.faceless), "SignType has no faces"},
        {at_gone, fmt::format("PathPoint with id {:?} not found", at_gone.decision_point)},
        {prototype_at(m, at, unknown_type), fmt::format("Can't get SignCategory for SignType {}", unknown_type)},
        {unknown_level, fmt::format("Can't get Level with key {:?}", unknown_level_key)},
    };
    // The listener is in place before the refused calls, so an announcement from one of them would
    // be waiting ahead of the next real one.
    Listener listener(m.model);
    for (const Case& c : cases) {
        const auto created = sign_new_from_prototype(m.model, c.prototype);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error().message, c.error);
    }
    EXPECT_TRUE(m.model.signs.empty());
    EXPECT_TRUE(m.model.sign_messages.empty());
    // Nothing was announced: the first message to arrive is the next creation's.
    const SignKey made = m.sign(at, m.single);
    const auto got = listener.take(1);
    ASSERT_EQ(got.size(), 1u);
    // A leftover message from a refused creation would arrive first and differ from this one.
    EXPECT_EQ(got[0], (Msg{Msg::SignCreated{made}}));
}

TEST(ModelSigns, InsideAnOpenBatchCreationOnlyMarksTheMessagesOutdated) {
    SmallModel m;
    const auto at = m.point({0.0f, 0.0f});
    (void)m.sign(at, m.single);
    // The starting point for comparison: a creation outside a batch leaves neither flag set.
    EXPECT_FALSE(m.model.sign_msgs_state_dirty);
    EXPECT_FALSE(m.model.signmsg_batch.read()->refresh_needed);

    // The batch is opened by setting the depth by hand. Nothing closes it, so the flags can be
    // read before a refresh clears them.
    m.model.signmsg_batch.write()->depth = 1;
    (void)m.sign(at, m.single);
    EXPECT_TRUE(m.model.sign_msgs_state_dirty);
    // Two flags are raised: the model's own mark that its messages are outdated, and the batch's
    // mark that a refresh is due.
    EXPECT_TRUE(m.model.signmsg_batch.read()->refresh_needed);
    EXPECT_TRUE(m.model.sign_messages.empty());
}

// A sign's messages refer to its faces, so they must go with it, whatever their kind and face.
TEST(ModelSigns, RemovalTakesEveryMessageOfItsFacesAndIsAnnounced) {
    SmallModel m;
    Listener listener(m.model);
    const auto at = m.point({0.0f, 0.0f});
    const SignKey key = m.sign(at, m.double_sided);
    const SignKey other = m.sign(at, m.single);
    (void)m.manual_message(SignFaceRef{key, 0});
    (void)m.manual_message(SignFaceRef{key, 1});
    // An automatic message is inserted by hand next to the manual one on face 1, so a removal that
    // looked at manual messages alone would leave it behind.
    lib_model::sign_msg::SignMsgIdAuto automatic;
    automatic.sfk = SignFaceRef{key, 1};
    (void)m.model.sign_messages.insert(lib_model::SignMsgKey::new_v4(), SignMsgType{automatic});
    const auto kept = m.manual_message(SignFaceRef{other, 0});

    const auto refs = m.model.sign_remove(key);
    ASSERT_TRUE(refs);
    // The removed faces are returned in index order, for the caller to use once the sign itself is
    // gone.
    EXPECT_EQ(*refs, (std::vector{SignFaceRef{key, 0}, SignFaceRef{key, 1}}));
    EXPECT_EQ(m.model.sign_messages.size(), 1u);
    EXPECT_TRUE(m.model.sign_messages.contains(kept));
    // A second removal is an error and not a silent success.
    EXPECT_EQ(m.model.sign_remove(key).error().message, "Sign not found");
    EXPECT_EQ(m.model.sign_display_code(key).error().message, "Sign not found");

    const auto got = listener.take(3);
    // Messages arrive in the order of the operations. The listener was created before the signs,
    // so both creations come ahead of the removal.
    EXPECT_EQ(got,
              (std::vector{Msg{Msg::SignCreated{key}}, Msg{Msg::SignCreated{other}}, Msg{Msg::SignRemoved{key}}}));
}

TEST(ModelSigns, FaceCodesAddTheFaceSuffixOfTheType) {
    SmallModel m;
    const auto at = m.point({0.0f, 0.0f});
    const SignKey single = m.sign(at, m.single);
    const SignKey both = m.sign(at, m.double_sided);
    EXPECT_EQ(*m.model.signface_display_code_with_suffix({single, 0}), "D01-L0.01");
    // The type's second face adds the letter B, while the single-sided sign above gets no suffix.
    EXPECT_EQ(*m.model.signface_display_code_with_suffix({both, 1}), "D02-L0.01B");
    m.model.sign_types.get_mut(m.double_sided)->faces[0].face_name = "  North ";
    // A face name replaces the letter. It is trimmed and follows the number directly, with no
    // separator.
    EXPECT_EQ(*m.model.signface_display_code_with_suffix({both, 0}), "D02-L0.01North");
    (void)m.model.sign_types.remove(m.double_sided);
    // The sign is still in the model, but its type is gone. The error names the missing type,
    // unlike the next one, where the sign itself is unknown.
    EXPECT_EQ(m.model.signface_display_code_with_suffix({both, 0}).error().message, "SignType not found");
    EXPECT_EQ(m.model.signface_display_code_with_suffix({SignKey::new_v4(), 0}).error().message, "Sign not found");
}

TEST(ModelSigns, QueriesGoByTheDecisionPointAndListInKeyOrder) {
    SmallModel m;
    const auto a = m.point({0.0f, 0.0f});
    const auto b = m.point({1.0f, 0.0f});
    const auto up = m.point({0.0f, 0.0f}, PathPointKind::DecisionPoint, &m.upper);
    std::vector<SignKey> at_a;
    // Even rounds make single-sided signs and odd ones double-sided, three of each. With random
    // keys, six signs match key order by chance in just 1 of 720 orders, so a missing sort would
    // hardly go unnoticed.
    for (int i = 0; i < 6; ++i) at_a.push_back(m.sign(a, i % 2 ? m.double_sided : m.single));
    const SignKey at_b = m.sign(b, m.double_sided);
    const SignKey upstairs = m.sign(up, m.single);

    std::vector<SignKey> ground = at_a;
    ground.push_back(at_b);
    // The expected lists are sorted by key because the signs were collected in the order of their
    // creation.
    std::sort(ground.begin(), ground.end());
    std::sort(at_a.begin(), at_a.end());
    EXPECT_EQ(m.model.sign_keys_for_level(m.ground), ground);
    EXPECT_EQ(m.model.sign_keys_for_pathpoint(m.id_of(a)), at_a);
    EXPECT_EQ(m.model.sign_faces_iter_for_level(m.ground).size(), 11u);  // 3 × 1 + 3 × 2 + 2
    // The 11 faces of the ground level and the one of the sign upstairs.
    EXPECT_EQ(m.model.sign_faces_iter().size(), 12u);
    const std::vector<SignFaceRef> faces_at_b{SignFaceRef{at_b, 0}, SignFaceRef{at_b, 1}};
    EXPECT_EQ(m.model.signface_refs_for_pathpoint(m.id_of(b)), faces_at_b);
    EXPECT_EQ(m.model.sign_face_refs_for_sign(at_b), faces_at_b);
    // An unknown sign has no faces to list, which is an empty result and not an error.
    EXPECT_TRUE(m.model.sign_face_refs_for_sign(SignKey::new_v4()).empty());
    EXPECT_EQ(m.model.sign_level_key(upstairs), m.upper);

    // A sign whose decision point is gone has no level and is on no level's list, but
    // a renumbering counts it under its id's level.
    const auto upstairs_id = m.id_of(up);
    (void)m.model.paths.remove_node(up);
    // The node was taken from the network directly, which leaves the model's id map alone, so the
    // entry is erased by hand. Removing the point through the model would have removed the sign as
    // well.
    m.model.pathpoint_id_map.erase(upstairs_id);
    EXPECT_FALSE(m.model.sign_level_key(upstairs));
    EXPECT_TRUE(m.model.sign_keys_for_level(m.upper).empty());
    using Scope = SignIdReenumerationScope;
    EXPECT_EQ(m.model.sign_reenumerate_count(Scope{Scope::PerLevel{m.upper}}), 1u);
    // The three single-sided signs at the first point. The sign upstairs has the same type but
    // another level in its id.
    EXPECT_EQ(m.model.sign_reenumerate_count(Scope{Scope::PerSignTypeAndLevel{m.single, m.ground}}), 3u);
    // Six signs at the first point, one at the second and the one whose point is gone: 8.
    EXPECT_EQ(m.model.sign_reenumerate_count(Scope{Scope::Project{}}), 8u);
}

// A message shows its destination's label if there is one, then the target point's text, and last
// a fixed placeholder. Texts are trimmed on the way.
TEST(ModelSigns, WhatAMessageShows) {
    SmallModel m;
    Destination named;
    named.msg.text = "  Pharmacy ";
    const auto pharmacy = m.model.destination_dictionary_mut().insert_destination(named);
    // This destination is in the dictionary but has no text. It must be passed over in the same
    // way as one that cannot be found.
    const auto unnamed = m.model.destination_dictionary_mut().insert_destination(Destination{});
    const auto target = m.point({0.0f, 0.0f}, PathPointKind::TargetPoint);
    (*m.model.pathpoint_mut(target))->name = " Stairs ";
    const auto target_id = m.id_of(target);
    const DestinationNodeRef to_pharmacy{DestinationNodeRef::Destination{pharmacy}};
    const DestinationNodeRef to_unnamed{DestinationNodeRef::Destination{unnamed}};
    const DestinationNodeRef to_removed{DestinationNodeRef::Destination{lib_model::DestinationId::new_v4()}};

    lib_model::sign_msg::SignMsgManual manual;
    EXPECT_EQ(m.model.sign_message_content(SignMsgType{manual}), std::nullopt);
    // With neither a source nor a target point there is no content, and the display text alone
    // adds the placeholder. Callers that must tell the two apart need sign_message_content.
    EXPECT_EQ(m.model.sign_message_display_text(SignMsgType{manual}), "Unknown target point");
    manual.target_point = target_id;
    EXPECT_EQ(m.model.sign_message_display_text(SignMsgType{manual}), "Stairs");
    manual.source = to_removed;  // unresolved: falls back to the target point
    EXPECT_EQ(m.model.sign_message_display_text(SignMsgType{manual}), "Stairs");
    manual.source = to_pharmacy;
    // The target point is still set, so this shows that a destination with a label takes
    // precedence over it.
    EXPECT_EQ(m.model.sign_message_display_text(SignMsgType{manual}), "Pharmacy");

    lib_model::sign_msg::SignMsgDirAuto direction;
    direction.target_point = target_id;
    direction.destination_display_ref = to_unnamed;  // no main message: no label
    EXPECT_EQ(m.model.destination_node_label(to_unnamed), std::nullopt);
    // Automatic direction messages follow the same fallback, with their display reference in the
    // role of the manual source.
    EXPECT_EQ(m.model.sign_message_display_text(SignMsgType{direction}), "Stairs");

    // A target point bound to a destination shows the destination's label.
    (*m.model.pathpoint_mut(target))->destination_id = pharmacy;
    // The point's own name is still " Stairs ", which it showed before it was bound; the binding
    // now wins over it.
    EXPECT_EQ(m.model.signmsg_target_content(target_id), "Pharmacy");
    // An unknown point gives no content; the placeholder belongs to the display text.
    EXPECT_EQ(m.model.signmsg_target_content(lib_model::PathPointId::new_v4()), std::nullopt);
}

}  // namespace model_signs_test
