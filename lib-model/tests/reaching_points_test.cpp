// The decision points that target points reach within their signing limits
// (lib_model/routing/reaching_points.hpp): a few graphs where the walk's rules decide
// (a limit just met, just missed, a first segment whose length is not a number, a first
// hop off the level, a negative length), and random projects where every route the route
// choices keep must come from a decision point the walk reached.

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "generation_fixtures.hpp"
#include "lib_model/routing/reaching_points.hpp"
#include "lib_model/routing/route_choices.hpp"

namespace reaching_points_test {

namespace {

using namespace generation_fixtures;
using lib_model::routing::decision_points_reaching;
using lib_model::routing::TargetReach;

std::set<NodeIndex> as_set(const std::optional<std::vector<NodeIndex>>& points) {
    return points ? std::set<NodeIndex>(points->begin(), points->end()) : std::set<NodeIndex>{};
}

// A corridor on one level: a target, then decision points 3, 6 and 9 units on, and a
// decision point of another level joined to the target by a segment 4 units long.
struct Corridor {
    TestProject p;
    NodeIndex target;
    NodeIndex near;   // 3
    NodeIndex mid;    // 6
    NodeIndex far;    // 9
    NodeIndex above;  // another level, 4
    Corridor() {
        target = p.target({0, 0});
        near = p.decision({3, 0});
        mid = p.decision({6, 0});
        far = p.decision({9, 0});
        above = p.point({0, 4}, PathPointKind::DecisionPoint, LevelKey(*lib_utils::Uuid::parse(
                                                                  "11111111-0000-4000-8000-000000000002")));
        p.join(target, near);
        p.join(near, mid);
        p.join(mid, far);
        p.join(target, above);
    }
};

TEST(ReachingPoints, TheLimitDecidesAlongTheLevelAndForAFirstHopOffIt) {
    struct Case {
        const char* name;
        std::optional<float> limit;
        std::vector<int> reached;  // 0 near, 1 mid, 2 far, 3 above
    };
    const Case cases[] = {
        {"no limit: the whole level and the first hop off it", std::nullopt, {0, 1, 2, 3}},
        {"a limit met exactly", 6.0f, {0, 1, 3}},
        {"a limit just short", 5.99f, {0, 3}},
        {"a limit below the first hop off the level", 3.5f, {0}},
        {"a limit that is not finite", std::numeric_limits<float>::infinity(), {0, 1, 2, 3}},
        {"a limit below every distance", 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corridor corridor;
        const NodeIndex points[] = {corridor.near, corridor.mid, corridor.far, corridor.above};
        std::set<NodeIndex> expected;
        for (const int i : c.reached) expected.insert(points[i]);
        const TargetReach reach[] = {{corridor.target, c.limit}};
        EXPECT_EQ(as_set(decision_points_reaching(corridor.p.model.paths, reach)), expected);
    }
}

TEST(ReachingPoints, AFirstSegmentWithoutALengthReachesFromAnyDistance) {
    Corridor corridor;
    // A decision point beside the far one, joined by a segment whose length is not a
    // number: its routes through the far point are never set aside.
    const NodeIndex beside = corridor.p.decision({9, 3});
    const auto edge = corridor.p.join(corridor.far, beside);
    corridor.p.model.paths.edge_weight(edge)->length = std::numeric_limits<float>::quiet_NaN();
    const TargetReach reach[] = {{corridor.target, 3.0f}};
    EXPECT_EQ(as_set(decision_points_reaching(corridor.p.model.paths, reach)),
              (std::set<NodeIndex>{corridor.near, beside}));
}

TEST(ReachingPoints, ANegativeLengthWithinALimitCannotBeBounded) {
    Corridor corridor;
    corridor.p.model.paths.edge_weight(*corridor.p.model.paths.find_edge(corridor.near, corridor.mid))->length = -1.0f;
    const TargetReach limited[] = {{corridor.target, 4.0f}};
    EXPECT_FALSE(decision_points_reaching(corridor.p.model.paths, limited).has_value());
    // Beyond every limit it is never met.
    const TargetReach short_limit[] = {{corridor.target, 1.0f}};
    EXPECT_TRUE(decision_points_reaching(corridor.p.model.paths, short_limit).has_value());
}

TEST(ReachingPoints, APointThatIsNoTargetReachesNothing) {
    Corridor corridor;
    const TargetReach reach[] = {{corridor.mid, std::nullopt}};
    EXPECT_EQ(as_set(decision_points_reaching(corridor.p.model.paths, reach)), std::set<NodeIndex>{});
}

// Random projects on two levels with lengths that do not add up exactly in floats (a
// limit is often the exact distance of a route, so a route on the limit must count).
class RandomNetwork {
public:
    explicit RandomNetwork(std::uint32_t seed) : rng_(seed) { build(); }

    TestProject p;
    std::vector<NodeIndex> points;
    std::vector<NodeIndex> targets;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

private:
    std::mt19937 rng_;

    void build() {
        const LevelKey other(*lib_utils::Uuid::parse("11111111-0000-4000-8000-000000000003"));
        const int n = pick(6, 24);
        for (int i = 0; i < n; ++i) {
            const int k = pick(0, 99);
            const PathPointKind kind = k < 35   ? PathPointKind::DecisionPoint
                                       : k < 70 ? PathPointKind::TargetPoint
                                                : PathPointKind::PathPoint;
            const Pos2 pos{static_cast<float>(pick(0, 40)) * 0.37f, static_cast<float>(pick(0, 40)) * 0.29f};
            const NodeIndex index = p.point(pos, kind, chance(15) ? std::optional(other) : std::nullopt);
            points.push_back(index);
            if (kind == PathPointKind::TargetPoint) {
                targets.push_back(index);
                p.at(index).destination_id = p.destination(1, std::nullopt);
            }
            p.at(index).only_keep_best_route_per_target = chance(50);
        }
        for (int i = pick(n - 1, 2 * n); i > 0; --i) {
            const NodeIndex a = points[static_cast<std::size_t>(pick(0, n - 1))];
            const NodeIndex b = points[static_cast<std::size_t>(pick(0, n - 1))];
            if (a == b || p.model.paths.find_edge(a, b)) continue;
            const auto edge = p.join(a, b);
            if (chance(4)) p.model.paths.edge_weight(edge)->length = std::numeric_limits<float>::quiet_NaN();
        }
    }
};

TEST(ReachingPoints, EveryRouteTheRouteChoicesKeepComesFromAPointReached) {
    int routes = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        RandomNetwork net(seed);
        auto& model = net.p.model;
        // Each target's limit: none, a random one, or the exact distance of one of its
        // routes found without limits.
        std::vector<std::pair<NodeIndex, PathPointId>> decision_points;
        for (const NodeIndex i : net.points) {
            if (net.p.at(i).kind == PathPointKind::DecisionPoint) decision_points.emplace_back(i, net.p.id(i));
        }
        std::vector<float> route_distances;
        {
            lib_model::routing::RouteChoiceContext unlimited(model);
            for (const auto& [index, id] : decision_points) {
                const auto found = unlimited.route_choice_availability_for_dp(index);
                ASSERT_TRUE(found.has_value());
                for (const auto& route : found->candidates) route_distances.push_back(route.distance);
            }
        }
        std::vector<TargetReach> reaches;
        for (const NodeIndex target : net.targets) {
            const DestinationId destination = *net.p.at(target).destination_id;
            std::optional<float> limit;
            if (!route_distances.empty() && net.chance(50)) {
                const int last = static_cast<int>(route_distances.size()) - 1;
                limit = route_distances[static_cast<std::size_t>(net.pick(0, last))];
            } else if (net.chance(60)) {
                limit = static_cast<float>(net.pick(0, 30)) * 0.41f;
            }
            model.destination_dictionary_mut().destinations.at(destination).signing_distance_m = limit;
            if (net.chance(80)) reaches.push_back({target, limit});
        }
        const auto reached = decision_points_reaching(model.paths, reaches);
        ASSERT_TRUE(reached.has_value());
        const std::set<NodeIndex> found = as_set(reached);
        std::set<PathPointId> asked;
        for (const TargetReach& reach : reaches) asked.insert(net.p.id(reach.target));
        lib_model::routing::RouteChoiceContext limited(model);
        for (const auto& [index, id] : decision_points) {
            const auto kept = limited.route_choice_availability_for_dp(index);
            ASSERT_TRUE(kept.has_value());
            for (const auto& route : kept->candidates) {
                if (!asked.contains(route.target_point_id)) continue;
                ++routes;
                EXPECT_TRUE(found.contains(index))
                    << "decision point " << index.value() << " keeps a route of " << route.distance << " to target "
                    << route.target_point_id.uuid().to_string() << " but was not reached";
            }
        }
    }
    // The random projects hold routes to check.
    EXPECT_GT(routes, 1000);
}

}  // namespace

}  // namespace reaching_points_test
