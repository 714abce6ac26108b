/*
 * Checks the free functions that edit a path graph and the two maps from ids to graph indices, on
 * small networks built in memory. Each test fills a Network, passes the handle from net() to the
 * operations, and then reads the graph and maps directly. Most of the editing tests end in
 * expect_consistent, which demands that graph and maps still describe the same elements. Tests
 * that write into the graph behind the maps, or read it from JSON, call rebuild_path_id_maps
 * before they look at ids. Expected error and log texts are compared word for word, so rewording a
 * message means changing them here too.
 */
#include "lib_model/model/path_network.hpp"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "lib_utils/json.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace path_network_test {

using lib_geometry::Pos2;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::PathSegmentId;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_utils::Uuid;
namespace pn = lib_model::model::path_network;
namespace levels = lib_model::level::levels;
using pn::PathPoint;
using pn::PathPointKind;
using pn::PathSegment;

namespace {

// The first test spells this id out inside an expected log line, so both texts have to change
// together.
const LevelKey kGround(*Uuid::parse("8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f"));
const LevelKey kFirst(*Uuid::parse("1e2d3c4b-5a69-4788-97a6-b5c4d3e2f100"));

// A path network as the model holds it: the graph and its two id maps.
struct Network {
    pn::PathGraph paths;
    pn::PathPointIdMap points;
    pn::PathSegmentIdMap segments;

    // The handle refers to the three members: what an operation changes through it is seen
    // afterwards in paths, points and segments. It must not outlive this Network.
    pn::PathNetwork net() { return {paths, points, segments}; }

    // Passes no id, so the operation generates one, which the point map then turns into the index.
    // Both results are dereferenced unchecked; use this only where adding must succeed.
    NodeIndex add(Pos2 pos, const LevelKey& level = kGround) {
        auto id = pn::add_pathpoint_at_level_pos2_id(net(), level, std::nullopt, pos);
        return *pn::pathpoint_index_by_id(points, *id);
    }
    // Unchecked as well. Pairs that are expected to be refused go to add_pathsegment directly, so
    // that the error can be read.
    EdgeIndex join(NodeIndex a, NodeIndex b) { return *pn::add_pathsegment(net(), a, b); }
    // The first star opens the result, the second follows the pointer inside it, so the reference
    // is into the graph itself and shows later edits.
    const PathPoint& point(NodeIndex n) const { return **pn::pathpoint(paths, n); }
    const PathSegment& segment(EdgeIndex e) const { return **pn::pathsegment(paths, e); }

    // Every element is mapped from its id to its index and knows that index; the maps
    // hold nothing else.
    void expect_consistent() const {
        // Equal sizes together with the lookups below rule out stale entries: if every element is
        // found under its own id and the counts match, no entry is left over.
        EXPECT_EQ(points.size(), paths.node_count());
        EXPECT_EQ(segments.size(), paths.edge_count());
        for (const auto& n : paths.nodes()) {
            EXPECT_EQ(n.weight.idx, n.index.value());
            auto it = points.find(n.weight.id);
            // ASSERT leaves this function only, which protects the dereference of it below; the
            // calling test carries on after the failure.
            ASSERT_NE(it, points.end());
            EXPECT_EQ(it->second, n.index);
        }
        for (const auto& e : paths.edges()) {
            EXPECT_EQ(e.weight.idx, e.index.value());
            // Searching the segment map takes a helper built from the graph, whereas the point map
            // is searched by id alone. That is why pathsegment_index_by_id wants the graph as well
            // as the map.
            EXPECT_EQ(segments.find(e.weight.id, lib_model::path::segment_id_at(paths)), e.index);
        }
    }
};

// Success yields "(ok)", so an operation that wrongly succeeds shows up as a text mismatch instead
// of an access to an error that is not there.
std::string error_of(const auto& result) { return result ? std::string("(ok)") : result.error().message; }

}  // namespace

TEST(PathNetwork, AddingAPointGivesItAnIdItsIndexAndAMapEntry) {
    // Has to be in place before the first operation, because the check further down compares the
    // complete list of captured lines.
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    Network n;
    PathPoint p;
    p.pos2 = {1.5f, 2.0f};
    p.level_key = kGround;
    // The idx of the passed point is not an input: 99 goes in, and the stored point carries 0, the
    // slot it was given.
    p.idx = 99;
    const NodeIndex i = *pn::add_pathpoint(n.net(), p);
    EXPECT_EQ(i, NodeIndex(0));
    EXPECT_FALSE(n.point(i).id.is_nil());
    EXPECT_EQ(n.point(i).id.uuid().version(), 4u);
    EXPECT_EQ(n.point(i).idx, 0u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "TRACE|lib_model::model::path_network|PathPoint NodeIndex(0) created at [1.5 2.0] on "
                               "Level LevelKey(8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f)"}));

    // A given id is kept; one that already names a point is replaced, with a warning.
    const PathPointId given(*Uuid::parse("2f0e4c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b"));
    const PathPointId kept = *pn::add_pathpoint_at_level_pos2_id(n.net(), kFirst, given, {3.0f, 4.0f});
    EXPECT_EQ(kept, given);
    // Drops the lines logged so far, so that front() below is the first line of the next call. It
    // also pins that the warning precedes whatever else that call logs.
    log.clear();
    const PathPointId other = *pn::add_pathpoint_at_level_pos2_id(n.net(), kFirst, given, {5.0f, 6.0f});
    EXPECT_NE(other, given);
    EXPECT_EQ(log.lines().front(),
              "WARN|lib_model::model::path_network|Duplicate PathPointId detected; generating a new one");
    n.expect_consistent();

    // The contested id still leads to its first holder at (3, 4); the point added second got the
    // new id. The checks that follow pin the values of fields that the call has no argument for.
    const PathPoint& q = **pn::pathpoint_by_id(n.paths, n.points, given);
    EXPECT_EQ(q.kind, PathPointKind::PathPoint);
    EXPECT_TRUE(q.only_keep_best_route_per_target);
    EXPECT_FALSE(q.first_hop_consistency_aggregation_guard);
    EXPECT_EQ(q.pos2, (Pos2{3.0f, 4.0f}));
    EXPECT_EQ(q.level_key, kFirst);
    // A diagonal of length one, as 0.7071 squared is about 0.5 for each component.
    EXPECT_EQ(q.label_rayon, (lib_geometry::Vec2{0.70710677f, -0.70710677f}));
    EXPECT_TRUE(q.name.empty() && q.comment.empty() && !q.destination_id);
}

TEST(PathNetwork, LookupsReportMissingElementsInTheirDebugForms) {
    Network n;
    // Two points take slots 0 and 1, so the indices 5, 7, 8 and 9 used in such small networks name
    // nothing.
    const NodeIndex a = n.add({0, 0}), b = n.add({1, 0});
    const EdgeIndex e = n.join(a, b);
    const PathPointId a_id = n.point(a).id;
    (void)pn::remove_pathsegment(n.net(), e);
    // A map entry pointing at a vacant slot can only come from outside the operations.
    n.points[PathPointId(*Uuid::parse("00000000-0000-4000-8000-00000000000b"))] = NodeIndex(7);

    // The reading and the changing lookup word the same failure differently for points, while the
    // two segment lookups share one wording.
    EXPECT_EQ(error_of(pn::pathpoint(n.paths, NodeIndex(5))), "No weight for pathpoint NodeIndex(5) found.");
    EXPECT_EQ(error_of(pn::pathpoint_mut(n.paths, NodeIndex(5))), "No node or its weight for index NodeIndex(5) found.");
    // EdgeIndex(0) was valid until the removal above. A vacated slot is reported just like
    // EdgeIndex(9), which never existed.
    EXPECT_EQ(error_of(pn::pathsegment(n.paths, e)), "No edge or its weight for index EdgeIndex(0) found.");
    EXPECT_EQ(error_of(pn::pathsegment_mut(n.paths, EdgeIndex(9))), "No edge or its weight for index EdgeIndex(9) found.");
    EXPECT_EQ(error_of(pn::pathsegment_endpoints(n.paths, e)), "No endpoints for path segment EdgeIndex(0) found.");
    const PathPointId unknown(*Uuid::parse("00000000-0000-4000-8000-00000000000a"));
    EXPECT_EQ(error_of(pn::pathpoint_by_id(n.paths, n.points, unknown)),
              "PathPoint with id PathPointId(00000000-0000-4000-8000-00000000000a) not found");
    // Here the id is in the map but its index is vacant, so the message comes from the graph
    // lookup and not from the id lookup. The two steps of pathpoint_by_id fail with different
    // texts.
    EXPECT_EQ(error_of(pn::pathpoint_by_id(n.paths, n.points,
                                           PathPointId(*Uuid::parse("00000000-0000-4000-8000-00000000000b")))),
              "No weight for pathpoint NodeIndex(7) found.");
    EXPECT_EQ(error_of(pn::pathsegment_index_by_id(n.paths, n.segments, PathSegmentId(unknown.uuid()))),
              "PathSegment with id PathSegmentId(00000000-0000-4000-8000-00000000000a) not found");
    EXPECT_EQ(*pn::pathpoint_index_by_id(n.points, a_id), a);
}

TEST(PathNetwork, SegmentsJoinTwoDistinctPointsOnceWithTheirRoundedLength) {
    Network n;
    // From o, the point p gives a 3-4-5 triangle and q the square root of 2. A float holds 0.0625
    // exactly, so r gives a true tie at the third decimal, where rounding to even would yield
    // 0.062.
    const NodeIndex o = n.add({0, 0}), p = n.add({3, 4}), q = n.add({1, 1}), r = n.add({0.0625f, 0});
    const EdgeIndex op = n.join(o, p);
    EXPECT_EQ(n.segment(op).length, 5.0f);
    EXPECT_EQ(n.segment(op).weight, 1.0f);
    // 1.41421 is cut to three decimals, so stored lengths can be compared exactly with short
    // literals.
    EXPECT_EQ(n.segment(n.join(o, q)).length, 1.414f);
    // 62.5 thousandths round away from zero.
    EXPECT_EQ(n.segment(n.join(o, r)).length, 0.063f);
    EXPECT_EQ(*pn::pathsegment_endpoints(n.paths, op), (pn::SegmentEnds{o, p}));

    // In order: a loop on one point, a pair already joined, the same pair reversed, and an index
    // without a point. The third shows that direction does not make a segment distinct.
    const std::pair<NodeIndex, NodeIndex> refused[] = {{o, o}, {o, p}, {p, o}, {o, NodeIndex(9)}};
    for (const auto& [a, b] : refused) {
        EXPECT_EQ(error_of(pn::add_pathsegment(n.net(), a, b)), "Error adding path segment");
    }
    // Only the segments to p, q and r remain; the four refusals left nothing behind in the graph
    // or, by the next check, in the maps.
    EXPECT_EQ(n.paths.edge_count(), 3u);
    n.expect_consistent();
}

TEST(PathNetwork, SegmentsRestoredWithTheirDataKeepIdAndWeight) {
    Network n;
    const NodeIndex a = n.add({0, 0}), b = n.add({0, 2}), c = n.add({2, 0});
    const PathPointId ida = n.point(a).id, idb = n.point(b).id, idc = n.point(c).id;
    const PathSegmentId sid(*Uuid::parse("6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
    // Of the data handed in, only the id and the weight 3.5 survive. The length 99 gives way to
    // the distance between (0, 0) and (0, 2), which is 2, and idx 42 to the slot really taken.
    EXPECT_EQ(*pn::add_pathsegment_with_data(n.net(), ida, idb, PathSegment{sid, 99.0f, 3.5f, 42}), sid);
    const EdgeIndex e = *pn::pathsegment_index_by_id(n.paths, n.segments, sid);
    EXPECT_EQ(n.segment(e), (PathSegment{sid, 2.0f, 3.5f, e.value()}));

    // A repeated pair has its own message here, even with its ends swapped, whereas
    // add_pathsegment uses one text for every refusal. A loop still gets the general text.
    EXPECT_EQ(error_of(pn::add_pathsegment_with_data(n.net(), idb, ida, PathSegment{})), "Path segment already exists");
    EXPECT_EQ(error_of(pn::add_pathsegment_with_data(n.net(), ida, ida, PathSegment{})), "Error adding path segment");
    const PathPointId unknown(*Uuid::parse("00000000-0000-4000-8000-00000000000a"));
    EXPECT_EQ(error_of(pn::add_pathsegment_with_data(n.net(), ida, unknown, PathSegment{})),
              "PathPoint with id PathPointId(00000000-0000-4000-8000-00000000000a) not found");
    // The three failed calls added no edge, including the one whose second end could not be
    // resolved.
    EXPECT_EQ(n.paths.edge_count(), 1u);

    // A nil id gets a new one.
    const PathSegmentId fresh = *pn::add_pathsegment_with_data(n.net(), idc, ida, PathSegment{});
    EXPECT_FALSE(fresh.is_nil());
    EXPECT_EQ(n.segment(*pn::pathsegment_index_by_id(n.paths, n.segments, fresh)).length, 2.0f);
    n.expect_consistent();
}

TEST(PathNetwork, MovingAPointUpdatesOnlyTheSegmentsTouchingIt) {
    Network n;
    // A chain a-b-c-d: moving b touches ab and bc, while cd shares no end with b.
    const NodeIndex a = n.add({0, 0}), b = n.add({1, 0}), c = n.add({5, 5}), d = n.add({6, 5});
    const EdgeIndex ab = n.join(a, b), bc = n.join(b, c), cd = n.join(c, d);
    n.paths.edge_weight(cd)->length = 123.0f;  // stale on purpose: must stay untouched
    EXPECT_EQ(*pn::move_pathpoint(n.paths, b, {0, 3}), b);
    EXPECT_EQ(n.point(b).pos2, (Pos2{0, 3}));
    EXPECT_EQ(n.segment(ab).length, 3.0f);
    // From (0, 3) to (5, 5) is the square root of 25 + 4, about 5.38516, stored as 5.385.
    EXPECT_EQ(n.segment(bc).length, 5.385f);
    EXPECT_EQ(n.segment(cd).length, 123.0f);
    EXPECT_EQ(error_of(pn::move_pathpoint(n.paths, NodeIndex(8), {0, 0})),
              "No node or its weight for index NodeIndex(8) found.");

    ASSERT_TRUE(pn::update_all_pathsegment_length(n.paths));
    // The full update replaces the planted 123 with the distance from (5, 5) to (6, 5).
    EXPECT_EQ(n.segment(cd).length, 1.0f);
    EXPECT_EQ(*pn::update_pathsegment_length(n.paths, ab), 3.0f);
    EXPECT_EQ(error_of(pn::update_pathsegment_length(n.paths, EdgeIndex(7))),
              "No endpoints for path segment EdgeIndex(7) found.");
}

TEST(PathNetwork, RemovingSegmentsAndPointsFreesTheirIdsAndKeepsOtherIndices) {
    Network n;
    const NodeIndex a = n.add({0, 0}), b = n.add({1, 0}), c = n.add({2, 0});
    const EdgeIndex ab = n.join(a, b), bc = n.join(b, c);
    const PathSegmentId ab_id = n.segment(ab).id, bc_id = n.segment(bc).id;

    // A full copy, so the comparison below covers every node and edge and shows that removing an
    // absent segment alters nothing.
    const pn::PathGraph before = n.paths;
    EXPECT_FALSE(pn::remove_pathsegment(n.net(), EdgeIndex(5)));
    EXPECT_EQ(n.paths, before);
    // The removed segment is handed back. Repeating the call finds an empty slot and returns
    // nothing, so a double removal is harmless.
    EXPECT_EQ(pn::remove_pathsegment(n.net(), ab)->id, ab_id);
    EXPECT_FALSE(pn::remove_pathsegment(n.net(), ab));
    EXPECT_FALSE(pn::pathsegment_index_by_id(n.paths, n.segments, ab_id));
    n.expect_consistent();

    // Read before the removal, since the slot of b is vacant afterwards and point(b) would have
    // nothing to return.
    const PathPointId b_id = n.point(b).id;
    // Removing b also takes bc, the one segment still attached to it, out of both the graph and
    // the segment map; otherwise an edge would be left with a missing end.
    const PathPoint removed = *pn::remove_pathpoint_with_segments(n.net(), b);
    EXPECT_EQ(removed.id, b_id);
    EXPECT_FALSE(pn::pathpoint_index_by_id(n.points, b_id));
    EXPECT_FALSE(pn::pathsegment_index_by_id(n.paths, n.segments, bc_id));
    EXPECT_EQ(n.paths.edge_count(), 0u);
    // Indices are stable: c stays at 2 after b at 1 is gone, so indices held elsewhere for other
    // points remain valid.
    EXPECT_EQ(n.point(c).idx, 2u);
    EXPECT_EQ(error_of(pn::remove_pathpoint_with_segments(n.net(), b)), "Error removing pathpoint NodeIndex(1)");
    // The next point takes the freed index and knows it.
    const NodeIndex d = n.add({9, 9});
    // The reverse of that stability: an index kept for a removed point may later name a different
    // one. Ids do not have this problem.
    EXPECT_EQ(d, b);
    EXPECT_EQ(n.point(d).idx, 1u);
    n.expect_consistent();
}

TEST(PathNetwork, MovingAPointToAnotherLevelTellsTheModelAboutItsDestination) {
    // The operation looks the new level up here, both to reject unknown keys and to hand the level
    // itself to the hook.
    levels::Levels all;
    all.insert_with_key(kGround, levels::Level::new_level("L0", "", lib_model::units::LengthUnit::Meter, 0.0f));
    all.insert_with_key(kFirst, levels::Level::new_level("L1", "", lib_model::units::LengthUnit::Meter, 3.0f));
    Network n;
    const NodeIndex t = n.add({1, 1});
    // Edited in place because add() yields an ordinary point without a destination, and the hook
    // is only of interest for a target that has one.
    PathPoint& target = *n.paths.node_weight(t);
    target.kind = PathPointKind::TargetPoint;
    target.destination_id = DestinationId(*Uuid::parse("0b7f9a2e-3c4d-4e5f-8a6b-7c8d9e0f1a2b"));
    const PathPointId id = target.id;

    std::vector<std::string> calls;
    // Records each call as text, so the checks see both how often the hook ran and with which
    // destination, key and level.
    const pn::TargetPointLevelChanged hook = [&](const DestinationId& d, const LevelKey& level,
                                                 const levels::Level& to) {
        calls.push_back(fmt::format("{} {} {}", d, level.uuid().to_string(), to.code));
    };
    // The return value is the level the point had before, not the new one. Moving to the current
    // level therefore returns that same level, and the hook stays silent.
    EXPECT_EQ(*pn::set_pathpoint_level_key(n.net(), all, id, kFirst, hook), kGround);
    EXPECT_EQ(n.point(t).level_key, kFirst);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "0b7f9a2e-3c4d-4e5f-8a6b-7c8d9e0f1a2b 1e2d3c4b-5a69-4788-97a6-b5c4d3e2f100 L1"}));
    // Already there: nothing happens.
    EXPECT_EQ(*pn::set_pathpoint_level_key(n.net(), all, id, kFirst, hook), kFirst);
    EXPECT_EQ(calls.size(), 1u);

    const LevelKey missing(*Uuid::parse("00000000-0000-4000-8000-0000000000ff"));
    EXPECT_EQ(error_of(pn::set_pathpoint_level_key(n.net(), all, id, missing, hook)),
              "Level 00000000-0000-4000-8000-0000000000ff not found");
    // The unknown level was refused before the point was changed.
    EXPECT_EQ(n.point(t).level_key, kFirst);
    EXPECT_EQ(error_of(pn::set_pathpoint_level_key(n.net(), all, PathPointId(missing.uuid()), kGround, hook)),
              "PathPoint with id PathPointId(00000000-0000-4000-8000-0000000000ff) not found");

    // A supportive point has no destination to move.
    const NodeIndex s = n.add({2, 2});
    // The point itself does move, as the returned former level shows; only the hook is skipped.
    EXPECT_EQ(*pn::set_pathpoint_level_key(n.net(), all, n.point(s).id, kFirst, hook), kGround);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(PathNetwork, RebuildingTheMapsGivesFixedIdsToNilIdsAndNewIdsToLaterDuplicates) {
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    Network n;
    // Nodes go straight into the graph, past the operations, so they have nil ids and no map
    // entries, the state a rebuild must repair.
    for (int i = 0; i < 8; ++i) (void)n.paths.add_node(PathPoint{});
    (void)n.paths.add_edge(NodeIndex(0), NodeIndex(1), PathSegment{});
    (void)n.paths.add_edge(NodeIndex(1), NodeIndex(2), PathSegment{});
    const PathPointId shared(*Uuid::parse("2f0e4c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b"));
    // Leaves nodes 0 and 3 with nil ids and gives 2 and 7 the same one; the others are unique.
    // Edges 0 and 2 likewise share an id below, while edge 1 stays nil.
    for (std::uint32_t i : {1u, 2u, 4u, 5u, 6u, 7u}) {
        n.paths.node_weight(NodeIndex(i))->id = i == 2 || i == 7 ? shared : PathPointId::new_v4();
    }
    (void)n.paths.add_edge(NodeIndex(2), NodeIndex(3), PathSegment{});
    const PathSegmentId shared_segment(*Uuid::parse("7a0e4c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5c"));
    n.paths.edge_weight(EdgeIndex(0))->id = shared_segment;
    n.paths.edge_weight(EdgeIndex(2))->id = shared_segment;
    n.paths.edge_weight(EdgeIndex(1))->length = 7.5f;
    n.points[PathPointId::new_v4()] = NodeIndex(3);  // stale entries go

    pn::rebuild_path_id_maps(n.net());
    // A nil id is replaced by one made from a constant pattern and the element's index at the end:
    // node 3 ends in 3. Points and segments differ in the first group, so equal indices do not
    // produce equal ids.
    EXPECT_EQ(fmt::format("{}", n.point(NodeIndex(0)).id), "50504944-0000-4001-8000-000000000000");
    EXPECT_EQ(fmt::format("{}", n.point(NodeIndex(3)).id), "50504944-0000-4001-8000-000000000003");
    EXPECT_EQ(fmt::format("{}", n.segment(EdgeIndex(1)).id), "50534944-0000-4001-8000-000000000001");
    // The lower index keeps a shared id and the later holder gets a new one, so references to the
    // id go on meaning node 2.
    EXPECT_EQ(n.point(NodeIndex(2)).id, shared);
    EXPECT_NE(n.point(NodeIndex(7)).id, shared);
    EXPECT_EQ(n.points.at(shared), NodeIndex(2));
    EXPECT_EQ(n.segment(EdgeIndex(0)).id, shared_segment);
    EXPECT_NE(n.segment(EdgeIndex(2)).id, shared_segment);
    EXPECT_EQ(n.segment(EdgeIndex(1)).length, 7.5f);  // lengths are not recomputed
    // One warning per duplicate, points before segments. Filling nil ids is not reported.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARN|lib_model::model::path_network|Duplicate PathPointId detected; generating a new "
                               "one",
                               "WARN|lib_model::model::path_network|Duplicate PathSegmentId detected; generating a new "
                               "one"}));
    n.expect_consistent();

    // A second run changes nothing.
    const pn::PathGraph once = n.paths;
    pn::rebuild_path_id_maps(n.net());
    EXPECT_EQ(n.paths, once);
    n.expect_consistent();
}

TEST(PathNetwork, PointsOfALevelInAscendingIndex) {
    Network n;
    // The point on the other level sits between the two wanted ones, so the result has to skip an
    // index and not just stop early.
    const NodeIndex a = n.add({0, 0}, kFirst);
    n.add({1, 0}, kGround);
    const NodeIndex c = n.add({2, 0}, kFirst);
    std::vector<NodeIndex> found;
    for (const auto& [index, point] : pn::pathpoint_iter_for_level(n.paths, kFirst)) {
        found.push_back(index);
        EXPECT_EQ(point->level_key, kFirst);
    }
    EXPECT_EQ(found, (std::vector<NodeIndex>{a, c}));
    // A key that no point carries gives an empty range, not an error.
    EXPECT_TRUE(pn::pathpoint_iter_for_level(n.paths, LevelKey()).empty());
}

TEST(PathNetwork, AReadGraphGetsItsIdsWhenTheMapsAreRebuilt) {
    // A point without id in slot 4 (slots 0 to 3 vacant) and a segment without id.
    const std::string text =
        R"({"nodes":[{"pos2":{"x":0,"y":0},"kind":"DecisionPoint","name":"","comment":"",)"
        R"("level_key":"8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f","idx":4},)"
        R"({"id":7,"pos2":{"x":3,"y":4},"kind":"PathPoint","name":"","comment":"",)"
        R"("level_key":"8d2c1f4e-7a3b-4c5d-9e6f-0a1b2c3d4e5f","idx":99}],)"
        R"("node_holes":[0,1,2,3],"edge_property":"undirected","edges":[null,[4,5,{"length":5.0,"idx":1}]]})";
    Network n;
    // Reading fills the graph only. Until the rebuild, both maps are empty and no lookup by id can
    // succeed.
    n.paths = *lib_utils::json::from_text<pn::PathGraph>(text);
    EXPECT_TRUE(n.points.empty());
    pn::rebuild_path_id_maps(n.net());
    EXPECT_EQ(fmt::format("{}", n.point(NodeIndex(4)).id), "50504944-0000-4001-8000-000000000004");
    // The older numeric id 7 names the fixed id of index 7, wherever the point sits.
    EXPECT_EQ(fmt::format("{}", n.point(NodeIndex(5)).id), "50504944-0000-4001-8000-000000000007");
    // The text claimed idx 99; after the rebuild the point knows its real slot, the one after the
    // four holes and node 4.
    EXPECT_EQ(n.point(NodeIndex(5)).idx, 5u);
    // The leading null in the edge list keeps slot 0 vacant, so the segment has index 1 and its
    // fixed id ends in 1.
    EXPECT_EQ(fmt::format("{}", n.segment(EdgeIndex(1)).id), "50534944-0000-4001-8000-000000000001");
    n.expect_consistent();
    // New points fill the vacant slots from the highest down.
    EXPECT_EQ(n.add({1, 1}), NodeIndex(3));
}

}  // namespace path_network_test
