// Level copy: the copied network, signs, orders and messages, destination cloning,
// and failures that leave the model as it was.

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace model_level_copy_test {

namespace {

using lib_geometry::Pos2;
using lib_model::PathPointId;
using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;
using lib_model::level::levels::LevelDestinationCloneOptions;
using lib_model::level::levels::LevelDestinationHandling;
using lib_model::level::levels::LevelDestinationMessageTransform;
using lib_model::level::levels::LevelPrototype;
using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::path::PathPointKind;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgIdAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgType;

// Ground: decision point D with a two-faced sign, target points T1 and T2, a supportive
// point P; segments D-T1, D-P, P-T2. The upper level has one point U.
struct CopyModel : model_fixture::SmallModel {
    // The points are listed in the order they are created. Later tests rely on it when they pick
    // copies by position: 0 is the copy of d, 1 of t1, 2 of t2 and 3 of p.
    lib_model::graph::NodeIndex d, t1, t2, p, u;
    SignKey signed_key;
    LevelPrototype prototype;

    CopyModel() {
        d = point({0, 0});
        t1 = point({5, 0}, PathPointKind::TargetPoint);
        t2 = point({0, 5}, PathPointKind::TargetPoint);
        p = point({0, 2}, PathPointKind::PathPoint);
        u = point({1, 1}, PathPointKind::TargetPoint, &upper);
        (*model.pathpoint_mut(t1))->name = "Lift";
        join(d, t1);
        join(d, p);
        join(p, t2);
        signed_key = sign(d, double_sided);
        // The id is copied, changed and handed back through set_id. Number 7 ends up as the "07"
        // in the copied sign's code.
        auto renumbered = model.signs.get(signed_key)->id;
        renumbered.num = 7;
        (void)model.signs.set_id(signed_key, renumbered, model.signs.get(signed_key)->id_code);
        model.sign_types.get_mut(double_sided)->code = "W1";
        // Starts from the ground level's own values, so both the code and the elevation must be
        // changed: a copy that shares either with an existing level is refused.
        prototype = LevelPrototype::from(*model.levels.find(ground));
        prototype.code = "L2";
        prototype.ms_elevation = 8.0f;
    }

    // The key is new on each call, so a test that names the message in an order, or removes it
    // later, must keep the returned key.
    SignMsgKey add(SignMsgType message) {
        const auto key = SignMsgKey::new_v4();
        (void)model.sign_messages.insert(key, std::move(message));
        return key;
    }
};

// Options for a copy that also clones destinations, with the default transform unless one is
// given. Tests that want the plain copy pass {} instead.
LevelDestinationCloneOptions clone(LevelDestinationMessageTransform transform = {}) {
    return {LevelDestinationHandling::CloneDestinations, std::move(transform)};
}

TEST(LevelCopy, CopiesNetworkAndSigns) {
    CopyModel m;
    auto copied = m.model.level_insert_by_copying(m.ground, m.prototype, {});
    ASSERT_TRUE(copied) << copied.error().message;
    EXPECT_TRUE(copied->changes.empty());
    const auto level = copied->level;
    EXPECT_EQ(m.model.levels.find(level)->code, "L2");

    const auto copies = m.model.pathpoint_iter_for_level(level);
    // The ground level has four points; U is on the upper level and must not be copied.
    ASSERT_EQ(copies.size(), 4u);
    const auto sources = m.model.pathpoint_iter_for_level(m.ground);
    // Copies and sources come in the same relative order, so they can be compared pair by pair.
    // Position, kind and name must match, while the id must be new.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const auto& [index, copy] = copies[i];
        const auto* source = sources[i].second;
        EXPECT_EQ(copy->pos2, source->pos2);
        EXPECT_EQ(copy->kind, source->kind);
        EXPECT_EQ(copy->name, source->name);
        EXPECT_NE(copy->id, source->id);
        // The point's own idx, its place in the graph and the id map must all agree, otherwise a
        // lookup by id would reach a different point.
        EXPECT_EQ(copy->idx, index.value());
        EXPECT_EQ(*m.model.pathpoint_index_by_id(copy->id), index);
    }
    // Three segments on the ground level and three copies of them.
    EXPECT_EQ(m.model.paths.edge_count(), 6u);
    for (const auto& edge : m.model.paths.edges()) {
        EXPECT_EQ(*m.model.pathsegment_index_by_id(edge.weight.id), edge.index);
        // Both ends lie on one level for the sources and the copies alike. A copied segment still
        // tied to a source point would fail here.
        EXPECT_EQ((*m.model.pathpoint(edge.first))->level_key, (*m.model.pathpoint(edge.second))->level_key);
    }

    const auto signs = m.model.sign_keys_for_level(level);
    ASSERT_EQ(signs.size(), 1u);
    const auto& sign = *m.model.signs.get(signs[0]);
    // "W1" is the sign type's code, "L2" the new level's code and "07" the kept number 7 padded to
    // two digits.
    EXPECT_EQ(sign.id_code, "W1-L2.07");
    EXPECT_EQ(sign.id.num, 7u);
    EXPECT_EQ(sign.id.lk, level);
    EXPECT_TRUE(m.model.sign_msgs_state_dirty);
}

TEST(LevelCopy, EmptyLevelCopiesTheDrawingOnly) {
    CopyModel m;
    // The upper level gets a drawing and then loses its only point, so the drawing is all there is
    // to copy.
    m.model.levels.find_mut(m.upper)->drawing = lib_model::level::levels::Drawing{};
    (void)m.model.remove_pathpoint(m.u);
    LevelPrototype prototype = LevelPrototype::from(*m.model.levels.find(m.upper));
    prototype.code = "L3";
    prototype.ms_elevation = 12.0f;
    auto copied = m.model.level_insert_by_copying(m.upper, prototype, clone());
    ASSERT_TRUE(copied);
    EXPECT_TRUE(m.model.levels.find(copied->level)->drawing);
    // No point or sign was added, so the sign messages stay up to date, in contrast to the copy of
    // the ground level above.
    EXPECT_FALSE(m.model.sign_msgs_state_dirty);
}

TEST(LevelCopy, FailuresChangeNothing) {
    CopyModel m;
    // The serialized text serves as a snapshot: comparing it later reveals a change in whatever
    // part of the model is written out.
    const std::string before = json_text::write(m.model);
    LevelPrototype clash = m.prototype;
    // The elevation stays at 8, which no level uses, so the code alone causes this refusal.
    clash.code = "L1";
    EXPECT_EQ(m.model.level_insert_by_copying(m.ground, clash, {}).error().message,
              "Level with the same code or elevation already exists");
    EXPECT_TRUE(m.model.level_insert_by_copying(lib_model::LevelKey::new_v4(), m.prototype, {})
                    .error()
                    .message.starts_with("Can't copy from level LevelKey("));

    // A manual order naming a live point that is not copied.
    auto& face = m.model.signs.get_mut(m.signed_key)->faces[0];
    face.manual_message_order = std::vector{MessageOrderIdentity::id_auto(m.id_of(m.u))};
    // The order entry counts as live only because this message exists on the same face. An entry
    // whose message is gone does not block the copy, as the second face in MessagesAndOrders
    // shows.
    SignMsgIdAuto live{{m.signed_key, 0}, m.id_of(m.u)};
    const auto live_key = m.add(SignMsgType{live});
    // A new snapshot is needed, as the order and the message just added are part of the model's
    // text.
    const std::string with_order = json_text::write(m.model);
    EXPECT_EQ(m.model.level_insert_by_copying(m.ground, m.prototype, {}).error().message,
              "Can't clone message ordering: live target point " + m.id_of(m.u).uuid().to_string() +
                  " has no clone mapping");
    EXPECT_EQ(json_text::write(m.model), with_order);
    // The order and its message are taken out again so that the next refusal has a single cause.
    face.manual_message_order.reset();
    (void)m.model.sign_messages.remove(live_key);

    // A sign whose type is gone.
    const auto type = *m.model.sign_types.remove(m.double_sided);
    const std::string without_type = json_text::write(m.model);
    EXPECT_TRUE(m.model.level_insert_by_copying(m.ground, m.prototype, {})
                    .error()
                    .message.starts_with("Can't clone sign with missing SignType SignTypeKey("));
    EXPECT_EQ(json_text::write(m.model), without_type);
    (void)m.model.sign_types.insert(m.double_sided, type);
    // With each setup undone, the text must equal the first snapshot again. This shows that
    // neither the refusals nor the restoring steps left anything behind.
    EXPECT_EQ(json_text::write(m.model), before);

    // The destination step fails: the target point is bound to a destination that has
    // no record. The copy is refused as a whole.
    (*m.model.pathpoint_mut(m.t2))->destination_id = lib_model::DestinationId::new_v4();
    const std::string bound = json_text::write(m.model);
    auto failed = m.model.level_insert_by_copying(m.ground, m.prototype, clone());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              "Destination " + (*m.model.pathpoint(m.t2))->destination_id->uuid().to_string() + " not found");
    EXPECT_EQ(json_text::write(m.model), bound);
    // Ground and upper only; the refused level is not left in the list.
    EXPECT_EQ(m.model.levels.size(), 2u);
}

TEST(LevelCopy, MessagesAndOrders) {
    CopyModel m;
    const SignFaceRef f0{m.signed_key, 0};
    SignMsgDirAuto decided{f0, m.id_of(m.t2), 4.0f, {m.id_of(m.d), m.id_of(m.p), m.id_of(m.t2)}};
    // An explicit false is a decision by hand, just as true would be. It is what gets this message
    // copied, while the undecided one below is left out.
    decided.manual_selected_override = false;
    decided.order_provenance =
        lib_model::message_sorting::RoutedMessageOrderProvenance::create({m.id_of(m.t2), m.id_of(m.t1)}, 2.0f);
    m.add(SignMsgType{decided});
    SignMsgDirAuto undecided{f0, m.id_of(m.t1), 5.0f, {m.id_of(m.d), m.id_of(m.t1)}};
    undecided.order_provenance = lib_model::message_sorting::RoutedMessageOrderProvenance::create({m.id_of(m.t1)}, 1.0f);
    const auto undecided_key = m.add(SignMsgType{undecided});
    // Both references lie outside the copied level: U is on the upper level and the source names a
    // destination with no record. A plain copy must carry both over unchanged.
    SignMsgManual elsewhere{f0};
    elsewhere.target_point = m.id_of(m.u);
    elsewhere.source = DestinationNodeRef::destination(lib_model::DestinationId::new_v4());
    const auto manual_key = m.add(SignMsgType{elsewhere});
    auto& face = m.model.signs.get_mut(m.signed_key)->faces[0];
    face.manual_message_order = std::vector{MessageOrderIdentity::manual(manual_key),
                                            MessageOrderIdentity::dir_auto({m.id_of(m.t1)})};
    // The second face's order names a manual message that no longer exists.
    m.model.signs.get_mut(m.signed_key)->faces[1].manual_message_order =
        std::vector{MessageOrderIdentity::manual(SignMsgKey::new_v4())};
    (void)undecided_key;

    auto copied = m.model.level_insert_by_copying(m.ground, m.prototype, {});
    ASSERT_TRUE(copied) << copied.error().message;
    const SignKey copy = m.model.sign_keys_for_level(copied->level)[0];
    const auto entries = m.model.sign_messages.entries_for_face({copy, 0});
    ASSERT_EQ(entries.size(), 2u);  // the decided one and the manual one
    const SignMsgManual* manual = nullptr;
    const SignMsgDirAuto* dir = nullptr;
    SignMsgKey manual_copy_key;
    // The keys are new on each run, so the entries are told apart by message kind and not by
    // position.
    for (const auto& e : entries) {
        if (auto* x = e.message->get_if<SignMsgManual>()) {
            manual = x;
            manual_copy_key = e.key;
        }
        if (auto* x = e.message->get_if<SignMsgDirAuto>()) dir = x;
    }
    ASSERT_TRUE(manual && dir);
    EXPECT_EQ(manual->target_point, m.id_of(m.u));  // not copied: unchanged
    EXPECT_EQ(manual->source, elsewhere.source);
    EXPECT_EQ(dir->manual_selected_override, false);
    EXPECT_EQ(dir->distance, 4.0f);
    const auto copies = m.model.pathpoint_iter_for_level(copied->level);
    const PathPointId copy_d = copies[0].second->id, copy_t1 = copies[1].second->id, copy_t2 = copies[2].second->id,
                      copy_p = copies[3].second->id;
    EXPECT_EQ(dir->target_point, copy_t2);
    // The source path d, p, t2 becomes the copies at positions 0, 3 and 2, since p was created
    // after t2.
    EXPECT_EQ(dir->path.to_vector(), (std::vector{copy_d, copy_p, copy_t2}));
    ASSERT_TRUE(dir->order_provenance);
    auto covered = std::vector{copy_t1, copy_t2};
    // The provenance keeps its covered points sorted by id. The copies have new ids, so which of
    // the two comes first is not known beforehand.
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(dir->order_provenance->covered_target_point_ids, covered);

    const auto& faces = m.model.signs.get(copy)->faces;
    // The manual entry takes the key of the copied message, and the direction entry is mapped from
    // t1 to its copy. That entry survives although the undecided message for t1 was not copied.
    EXPECT_EQ(faces[0].manual_message_order,
              (std::vector{MessageOrderIdentity::manual(manual_copy_key), MessageOrderIdentity::dir_auto({copy_t1})}));
    // The only entry named a message that does not exist, so the copied face has no manual order
    // at all instead of an empty one.
    EXPECT_FALSE(faces[1].manual_message_order);
}

TEST(LevelCopy, ClonesDestinationsAndBindsTheCopies) {
    CopyModel m;
    auto& dict = m.model.destination_dictionary_mut();
    Destination lift;
    lift.msg = MessageAtom{MessageAtomMode::Text, "Lift", std::nullopt};
    Destination atrium;
    atrium.msg = MessageAtom{MessageAtomMode::Integer, "12", 12};
    const auto lift_id = dict.insert_destination(lift);
    const auto atrium_id = dict.insert_destination(atrium);
    DestinationGroup group;
    // Holds two numbers on purpose: 12 is also the number of a member destination, while 7 belongs
    // to no destination in this test.
    group.msg = MessageAtom{MessageAtomMode::Text, "Rooms 12 and 7", std::nullopt};
    const auto group_id = dict.insert_group(group);
    dict.add_membership({group_id, atrium_id});
    ASSERT_TRUE(m.model.set_pathpoint_destination_id(m.id_of(m.t1), lift_id));
    ASSERT_TRUE(m.model.set_pathpoint_destination_id(m.id_of(m.t2), atrium_id));
    SignMsgManual names_group{{m.signed_key, 0}};
    // The ground level refers to the group through this message, so the copy needs a group of its
    // own to point to.
    names_group.source = DestinationNodeRef::group(group_id);
    m.add(SignMsgType{names_group});
    EXPECT_TRUE(m.model.level_copy_clone_has_numeric_messages(m.ground));
    // The upper level's only point has no destination, so there is no number to offset there.
    EXPECT_FALSE(m.model.level_copy_clone_has_numeric_messages(m.upper));

    auto copied = m.model.level_insert_by_copying(
        m.ground, m.prototype, clone({LevelDestinationMessageTransform::OffsetNumeric{100}}));
    ASSERT_TRUE(copied) << copied.error().message;
    const auto& changes = copied->changes;
    ASSERT_EQ(changes.destinations.size(), 2u);
    // 12 + 100 = 112. Lift was inserted first, yet the numbered destination takes index 0 and Lift
    // index 1, which the checks below depend on.
    EXPECT_EQ(changes.destinations[0].msg.integer, 112);  // numbers sort first
    EXPECT_EQ(changes.destinations[1].msg.text, "Lift");
    EXPECT_EQ(changes.destinations[1].level_code, "L2");
    ASSERT_EQ(changes.groups.size(), 1u);
    // Only the 12 follows its destination to 112. Offsetting each number in the text would have
    // given "Rooms 112 and 107".
    EXPECT_EQ(changes.groups[0].msg.text, "Rooms 112 and 7");
    EXPECT_EQ(changes.memberships,
              (std::vector<lib_model::dest_dict::model::DestinationGroupMembership>{
                  {changes.groups[0].id, changes.destinations[0].id}}));

    const auto copies = m.model.pathpoint_iter_for_level(copied->level);
    EXPECT_EQ(copies[1].second->destination_id, changes.destinations[1].id);
    // The source point is named "Lift", but its copy is bound to a cloned destination and has an
    // empty name. The plain copy in CopiesNetworkAndSigns keeps the name.
    EXPECT_EQ(copies[1].second->name, "");
    EXPECT_EQ(copies[2].second->destination_id, changes.destinations[0].id);
    EXPECT_EQ(dict.find_destination(changes.destinations[1].id)->level_key, copied->level);
    EXPECT_EQ((*m.model.pathpoint(m.t1))->destination_id, lift_id);  // the source keeps its binding

    const SignKey copy = m.model.sign_keys_for_level(copied->level)[0];
    const auto entries = m.model.sign_messages.entries_for_face({copy, 0});
    ASSERT_EQ(entries.size(), 1u);
    // When destinations are cloned, the message's source moves to the new group. Left on the old
    // one, the copied sign would still name the ground level's group.
    EXPECT_EQ(entries[0].message->get_if<SignMsgManual>()->source, DestinationNodeRef::group(changes.groups[0].id));
}

}  // namespace

}  // namespace model_level_copy_test
