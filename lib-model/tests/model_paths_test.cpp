// The model's path operations: what the model adds to the path network (the level move
// of a bound destination, the id maps after reading), and point removal and kind
// changes, which remove the signs at the point first. The network's own operations are
// tested in path_network_test.cpp.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace model_paths_test {

using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::SignFaceRef;
using lib_model::dest_dict::model::Destination;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;
using model_fixture::Pos2;
using model_fixture::SmallModel;

namespace {

// A destination bound to a target point of the ground level.
struct BoundTarget {
    NodeIndex point;
    DestinationId destination;
};

BoundTarget bound_target(SmallModel& m) {
    Destination destination;
    destination.level_key = m.ground;
    destination.level_code = "L0";
    const DestinationId id = m.model.destination_dictionary_mut().insert_destination(destination);
    const NodeIndex point = m.point({1.0f, 1.0f}, PathPointKind::TargetPoint);
    auto& p = **m.model.pathpoint_mut(point);
    p.destination_id = id;
    p.name = "Pharmacy";
    return {point, id};
}

}  // namespace

TEST(ModelPaths, MovingABoundTargetPointMovesItsDestinationToTheLevel) {
    SmallModel m;
    const BoundTarget target = bound_target(m);
    const PathPointId id = m.id_of(target.point);
    m.model.levels.find_mut(m.upper)->code = " L1 ";

    const auto previous = m.model.set_pathpoint_level_key(id, m.upper);
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, m.ground);
    const Destination& moved = *m.model.destination_dictionary.find_destination(target.destination);
    EXPECT_EQ(moved.level_key, m.upper);
    EXPECT_EQ(moved.level_code, " L1 ");  // the code as the level holds it

    // A level that does not exist: refused, nothing moves.
    const auto missing = lib_model::LevelKey::new_v4();
    const auto refused = m.model.set_pathpoint_level_key(id, missing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, fmt::format("Level {} not found", missing.uuid()));
    EXPECT_EQ((*m.model.pathpoint(target.point))->level_key, m.upper);

    // A destination the dictionary no longer holds is left alone.
    m.model.destination_dictionary.destinations.clear();
    EXPECT_TRUE(m.model.set_pathpoint_level_key(id, m.ground));
    EXPECT_EQ((*m.model.pathpoint(target.point))->level_key, m.ground);
}

TEST(ModelPaths, LookupsShowIdsAndIndicesInTheirDebugForms) {
    SmallModel m;
    const PathPointId unknown(*lib_utils::Uuid::parse("50504944-0000-4001-8000-000000000009"));
    EXPECT_EQ(m.model.pathpoint_by_id(unknown).error().message,
              "PathPoint with id PathPointId(50504944-0000-4001-8000-000000000009) not found");
    EXPECT_EQ(m.model.pathpoint(NodeIndex(4)).error().message, "No weight for pathpoint NodeIndex(4) found.");
    EXPECT_EQ(m.model.remove_pathpoint(NodeIndex(4)).error().message, "No weight for pathpoint NodeIndex(4) found.");
    EXPECT_EQ(m.model.set_pathpoint_kind(NodeIndex(4), PathPointKind::PathPoint).error().message,
              "No weight for pathpoint NodeIndex(4) found.");
}

TEST(ModelPaths, RemovingADecisionPointRemovesItsSignsTheirMessagesAndSegments) {
    SmallModel m;
    const auto a = m.point({0.0f, 0.0f});
    const auto b = m.point({5.0f, 0.0f});
    const auto c = m.point({0.0f, 5.0f});
    const auto ab = m.join(a, b);
    const auto bc = m.join(b, c);
    const auto ca = m.join(c, a);
    const auto first = m.sign(b, m.single);
    const auto second = m.sign(b, m.double_sided);
    const auto elsewhere = m.sign(a, m.single);
    (void)m.manual_message(SignFaceRef{first, 0});
    (void)m.manual_message(SignFaceRef{second, 1});
    const auto kept_message = m.manual_message(SignFaceRef{elsewhere, 0});
    const PathPointId b_id = m.id_of(b);
    const auto ab_id = (*m.model.pathsegment(ab))->id;

    const auto removed = m.model.remove_pathpoint(b);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->id, b_id);
    EXPECT_FALSE(m.model.signs.contains(first));
    EXPECT_FALSE(m.model.signs.contains(second));
    EXPECT_TRUE(m.model.signs.contains(elsewhere));
    EXPECT_EQ(m.model.sign_messages.size(), 1u);
    EXPECT_TRUE(m.model.sign_messages.contains(kept_message));
    EXPECT_FALSE(m.model.pathpoint_by_id(b_id));
    EXPECT_FALSE(m.model.pathsegment_index_by_id(ab_id));
    EXPECT_FALSE(m.model.pathsegment(bc));
    EXPECT_TRUE(m.model.pathsegment(ca));
    EXPECT_EQ((*m.model.pathpoint(c))->idx, c.value());  // the others keep their indices

    // The freed slot is reused by the next point, which knows its index.
    const auto next = m.point({9.0f, 9.0f});
    EXPECT_EQ(next, b);
    EXPECT_EQ((*m.model.pathpoint(next))->idx, b.value());
}

TEST(ModelPaths, KindChanges) {
    SmallModel m;
    m.model.default_only_keep_best_route_per_target = false;
    m.model.default_first_hop_consistency_aggregation_guard = true;

    // A decision point with two signs becomes a supportive point: both signs go; back
    // to a decision point: the model's route defaults, no signs.
    const auto decision = m.point({0.0f, 0.0f});
    (void)m.sign(decision, m.single);
    (void)m.sign(decision, m.double_sided);
    EXPECT_EQ(*m.model.set_pathpoint_kind(decision, PathPointKind::PathPoint), PathPointKind::DecisionPoint);
    EXPECT_TRUE(m.model.signs.empty());
    EXPECT_EQ(*m.model.set_pathpoint_kind(decision, PathPointKind::DecisionPoint), PathPointKind::PathPoint);
    const auto& p = **m.model.pathpoint(decision);
    EXPECT_FALSE(p.only_keep_best_route_per_target);
    EXPECT_TRUE(p.first_hop_consistency_aggregation_guard);
    EXPECT_TRUE(m.model.signs.empty());

    // A target point becomes a supportive point: name and binding cleared, the
    // destination stays in the dictionary.
    const BoundTarget target = bound_target(m);
    EXPECT_EQ(*m.model.set_pathpoint_kind(target.point, PathPointKind::PathPoint), PathPointKind::TargetPoint);
    EXPECT_EQ((*m.model.pathpoint(target.point))->name, "");
    EXPECT_FALSE((*m.model.pathpoint(target.point))->destination_id);
    EXPECT_NE(m.model.destination_dictionary.find_destination(target.destination), nullptr);

    // A named supportive point becomes a target point with an empty name.
    const auto named = m.point({2.0f, 2.0f}, PathPointKind::PathPoint);
    (*m.model.pathpoint_mut(named))->name = "Stairs";
    EXPECT_EQ(*m.model.set_pathpoint_kind(named, PathPointKind::TargetPoint), PathPointKind::PathPoint);
    EXPECT_EQ((*m.model.pathpoint(named))->name, "");

    // The same kind changes nothing, not even the route options.
    (*m.model.pathpoint_mut(decision))->only_keep_best_route_per_target = true;
    (void)m.sign(decision, m.single);
    EXPECT_EQ(*m.model.set_pathpoint_kind(decision, PathPointKind::DecisionPoint), PathPointKind::DecisionPoint);
    EXPECT_TRUE((*m.model.pathpoint(decision))->only_keep_best_route_per_target);
    EXPECT_EQ(m.model.signs.size(), 1u);
}

TEST(PathRecords, DebugFormsNameEveryFieldInOrder) {
    lib_model::path::PathSegment segment;
    segment.id = lib_model::PathSegmentId(*lib_utils::Uuid::parse("50534944-0000-4001-8000-000000000005"));
    segment.length = 5.0f;
    segment.idx = 3;
    EXPECT_EQ(debug_text(segment),
              "PathSegment { id: PathSegmentId(50534944-0000-4001-8000-000000000005), length: 5.0, weight: 1.0, "
              "idx: 3 }");
    lib_model::path::PathPoint point;
    point.name = "Hall \"A\"";
    point.kind = PathPointKind::TargetPoint;
    EXPECT_EQ(debug_text(point),
              "PathPoint { id: PathPointId(00000000-0000-0000-0000-000000000000), pos2: [0.0 0.0], kind: TargetPoint, "
              "only_keep_best_route_per_target: true, first_hop_consistency_aggregation_guard: false, "
              "name: \"Hall \\\"A\\\"\", comment: \"\", level_key: LevelKey(00000000-0000-0000-0000-000000000000), "
              "destination_id: None, idx: 0, label_rayon: [0.70710677 -0.70710677] }");
}

}  // namespace model_paths_test
