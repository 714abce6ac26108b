// The planner's fast form against the plain reference (literal_generation.hpp) on a
// thousand random small projects: route choices and their diagnostics at every point,
// the plans of every sign at every decision point (with the selection overrides), and
// each sign's own final plans before and after the overrides, errors included.

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <cstdint>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "generation_fixtures.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/kept_route_candidates.hpp"
#include "lib_model/generation/auto_select.hpp"
#include "lib_model/generation/resolve_routes.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/generation/staging.hpp"
#include "lib_model/ordering/migration.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/kept_index_checks.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_utils/overloaded.hpp"
#include "literal_generation.hpp"

namespace generation_differential_test {

namespace {

using namespace generation_fixtures;
using lib_model::sign::sign_type::FingerpostConfig;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgIdAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgNavAuto;
using lib_model::sign_msg::SignMsgType;
namespace sm = lib_model::model::sign_messages;

class RandomProject {
public:
    // Every other seed builds a denser project: more targets, destinations and
    // memberships, so that groups gather several leaves on one face.
    explicit RandomProject(std::uint32_t seed) : rng_(seed), dense_(seed % 2 == 0) { build(); }

    TestProject project;
    std::vector<NodeIndex> points;
    std::vector<SignKey> signs;

private:
    std::mt19937_64 rng_;
    bool dense_;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    lib_utils::Uuid uuid() { return lib_utils::Uuid::from_u64_pair(rng_(), rng_()); }
    template <class T>
    const T& one_of(const std::vector<T>& values) {
        return values[static_cast<std::size_t>(pick(0, static_cast<int>(values.size()) - 1))];
    }
    std::optional<float> maybe_distance() {
        if (chance(45)) return std::nullopt;
        if (chance(5)) return std::numeric_limits<float>::infinity();
        return static_cast<float>(pick(1, 9));
    }

    // Messages of an earlier run with the users' overrides: for some of the messages the
    // project would be planned with now, a message of the same route forced on or off.
    void add_earlier_run() {
        auto& p = project;
        sm::GenerationContext context(p.model);
        std::vector<SignMsgType> earlier;
        for (const auto& [index, point] : p.model.paths.nodes()) {
            const auto signs = sm::route_aggregation_plans_for_signs_at_decision_point(context, index);
            if (!signs) continue;
            for (const auto& entry : *signs) {
                for (const auto& plan : entry.plans) {
                    for (const auto* list : {&plan.messages, &plan.overflow_messages}) {
                        for (const auto& m : *list) {
                            const auto* leaf = sm::representative_leaf_candidate_for_aggregated(plan.leaves, m);
                            if (leaf == nullptr || !chance(40)) continue;
                            SignMsgType message;
                            if (entry.sign.id.category == SignCategory::Direction) {
                                SignMsgDirAuto d;
                                d.sfk = plan.sign_face;
                                d.target_point = leaf->target_point_id;
                                d.direction = m.direction.value_or(leaf->direction.value_or(Direction::Forward));
                                d.manual_selected_override = chance(50);
                                message.kind = d;
                            } else {
                                SignMsgNavAuto n;
                                n.sfk = plan.sign_face;
                                n.target_point = leaf->target_point_id;
                                n.manual_selected_override = chance(50);
                                message.kind = n;
                            }
                            earlier.push_back(std::move(message));
                        }
                    }
                }
            }
        }
        for (auto& message : earlier) p.model.sign_messages.insert(SignMsgKey(uuid()), std::move(message));
    }

    void build() {
        auto& p = project;
        p.model.length_unit = chance(80) ? lib_model::units::LengthUnit::Meter : lib_model::units::LengthUnit::Foot;
        p.model.default_group_disclosure_distance_m = static_cast<float>(pick(0, 5));
        const LevelKey other(uuid());

        // Destinations and groups.
        std::vector<DestinationId> destinations;
        for (int i = pick(0, dense_ ? 12 : 7); i > 0; --i) {
            dd::Destination d;
            d.id = DestinationId(uuid());
            d.weight = static_cast<std::uint32_t>(pick(0, 4));
            d.signing_distance_m = maybe_distance();
            d.msg.text = fmt::format("d{}", pick(0, 5));
            destinations.push_back(p.model.destination_dictionary_mut().insert_destination(d));
        }
        std::vector<DestinationGroupId> groups;
        for (int i = pick(0, 6); i > 0 && !destinations.empty(); --i) {
            dd::DestinationGroup g;
            g.id = DestinationGroupId(uuid());
            g.weight = static_cast<std::uint32_t>(pick(0, 5));
            g.signing_distance_m = dense_ && chance(50) ? std::nullopt : maybe_distance();
            g.expand_distance_m = maybe_distance();
            g.is_active = chance(80);
            if (chance(40)) g.expand_on_ambiguity_override = chance(50) ? dd::AmbiguityOverride::Collapse : dd::AmbiguityOverride::Expand;
            g.msg.text = fmt::format("g{}", pick(0, 3));
            const auto id = p.model.destination_dictionary_mut().insert_group(g);
            groups.push_back(id);
            for (const auto& d : destinations) {
                if (chance(dense_ ? 60 : 45)) p.model.destination_dictionary_mut().add_membership({id, d});
            }
            if (chance(10)) p.model.destination_dictionary_mut().add_membership({id, DestinationId(uuid())});
        }
        for (int i = groups.empty() ? 0 : pick(0, 3); i > 0; --i) {
            dd::DestinationNodeRef to = chance(60) ? dd::DestinationNodeRef::group(one_of(groups))
                                                   : (destinations.empty() || chance(20)
                                                          ? dd::DestinationNodeRef::destination(DestinationId(uuid()))
                                                          : dd::DestinationNodeRef::destination(one_of(destinations)));
            p.model.destination_dictionary_mut().add_hierarchy_override({one_of(groups), to});
        }

        // Points on a small grid (many equal lengths), a few on another level.
        const int n = dense_ ? pick(8, 20) : pick(3, 14);
        for (int i = 0; i < n; ++i) {
            const int k = pick(0, 99);
            const PathPointKind kind = k < (dense_ ? 25 : 35) ? PathPointKind::DecisionPoint
                                       : k < (dense_ ? 80 : 75) ? PathPointKind::TargetPoint
                                                : PathPointKind::PathPoint;
            const int side = dense_ ? 6 : 4;
            const Pos2 pos{static_cast<float>(pick(0, side)), static_cast<float>(pick(0, side))};
            const NodeIndex index = p.point(pos, kind, chance(8) ? std::optional(other) : std::nullopt, PathPointId(uuid()));
            auto& point = p.at(index);
            point.only_keep_best_route_per_target = chance(50);
            point.first_hop_consistency_aggregation_guard = chance(50);
            if (kind == PathPointKind::TargetPoint && !destinations.empty() && chance(85)) {
                point.destination_id = chance(8) ? DestinationId(uuid()) : one_of(destinations);
            }
            points.push_back(index);
        }
        for (int i = pick(n - 1, 2 * n); i > 0; --i) {
            const NodeIndex a = one_of(points);
            const NodeIndex b = one_of(points);
            if (a == b || p.model.paths.find_edge(a, b)) continue;
            const auto edge = p.join(a, b, one_of(std::vector<float>{1.0f, 1.0f, 2.0f, 0.5f}), PathSegmentId(uuid()));
            // Now and then a length that is not a number beyond the first hops: no search
            // may use it.
            const auto beyond_first_hop = [&](NodeIndex i) { return p.at(i).kind != PathPointKind::DecisionPoint; };
            if (beyond_first_hop(a) && beyond_first_hop(b) && chance(5)) {
                p.model.paths.edge_weight(edge)->length = std::numeric_limits<float>::quiet_NaN();
            }
        }

        // Sign types.
        std::vector<SignTypeKey> types;
        const std::vector<Direction> directions{Direction::Forward, Direction::Left, Direction::Right,
                                                Direction::Backward};
        for (int t = pick(1, 4); t > 0; --t) {
            const int faces = pick(1, 3);
            std::vector<std::set<Direction>> accepted(static_cast<std::size_t>(faces));
            for (auto& set : accepted) {
                for (const Direction d : directions) {
                    if (chance(50)) set.insert(d);
                }
            }
            const std::uint64_t initial = static_cast<std::uint64_t>(pick(0, 3));
            std::optional<FaceMessageCapacity> capacity =
                FaceMessageCapacity{initial, static_cast<std::uint64_t>(pick(0, 2)), initial + static_cast<std::uint64_t>(pick(0, 3))};
            if (chance(10)) capacity = std::nullopt;
            const auto key = p.flat_type(SignCategory::Direction, accepted, capacity, {});
            if (chance(30)) p.model.sign_types.get_mut(key)->faces.back().message_capacity = std::nullopt;
            types.push_back(key);
        }
        if (chance(50)) {
            FingerpostConfig config;
            config.sensitivity_deg = static_cast<std::uint16_t>(one_of(std::vector<int>{360, 360, 180}));
            config.same_direction_tolerance_deg = static_cast<std::uint16_t>(one_of(std::vector<int>{90, 120, 180}));
            config.max_msg_per_dir = static_cast<std::uint64_t>(pick(1, 3));
            config.max_msg_per_sign = static_cast<std::uint64_t>(pick(1, 5));
            const auto key = p.fingerpost_type(config);
            if (chance(15)) p.model.sign_types.get_mut(key)->fingerpost_config = std::nullopt;
            types.push_back(key);
        }

        // Signs, mostly at decision points.
        const std::vector<SignCategory> categories{SignCategory::Direction, SignCategory::Direction,
                                                   SignCategory::Navigation, SignCategory::Identification};
        for (int s = pick(0, 6); s > 0; --s) {
            std::vector<NodeIndex> decision;
            for (const NodeIndex i : points) {
                if (p.at(i).kind == PathPointKind::DecisionPoint) decision.push_back(i);
            }
            const NodeIndex at = !decision.empty() && chance(75) ? one_of(decision) : one_of(points);
            SignTypeKey type = one_of(types);
            if (chance(4)) type = SignTypeKey(uuid());
            const auto* t = p.model.sign_types.get(type);
            std::optional<std::size_t> face_count;
            if (chance(6)) face_count = (t ? t->faces.size() : 1) + 1;
            const float rotation = static_cast<float>(pick(-8, 8)) * 0.39269908f;
            const SignCategory category = dense_ && chance(40) ? SignCategory::Navigation : one_of(categories);
            signs.push_back(p.sign(type, category, at, rotation, face_count, SignKey(uuid())));
        }
        if (chance(60)) add_earlier_run();
        if (chance(5) && !signs.empty()) {
            // A sign standing at a point the network lacks (a sign changes its point by a
            // new insertion).
            lib_model::sign::Sign moved = *p.model.signs.get(signs.front());
            moved.decision_point = PathPointId(uuid());
            (void)p.model.signs.insert(signs.front(), std::move(moved));
        }

        // Current messages with the users' overrides and manual messages.
        std::vector<PathPointId> targets;
        for (const NodeIndex i : points) {
            if (p.at(i).kind == PathPointKind::TargetPoint) targets.push_back(p.id(i));
        }
        for (const SignKey& key : signs) {
            const auto* sign = p.model.signs.get(key);
            for (const auto& face : sign->faces) {
                const SignFaceRef ref{key, face.face_idx};
                for (int m = pick(0, 3); m > 0 && !targets.empty(); --m) {
                    const PathPointId tp = one_of(targets);
                    const std::optional<bool> override_value =
                        chance(60) ? std::optional<bool>(chance(50)) : std::nullopt;
                    const int kind = pick(0, 3);
                    SignMsgType message;
                    if (kind == 0) {
                        SignMsgDirAuto d;
                        d.sfk = ref;
                        d.target_point = tp;
                        d.direction = one_of(directions);
                        d.manual_selected_override = override_value;
                        message.kind = d;
                    } else if (kind == 1) {
                        SignMsgNavAuto nav;
                        nav.sfk = ref;
                        nav.target_point = tp;
                        nav.manual_selected_override = override_value;
                        message.kind = nav;
                    } else if (kind == 2) {
                        SignMsgIdAuto id;
                        id.sfk = ref;
                        id.target_point = tp;
                        id.manual_selected_override = override_value;
                        message.kind = id;
                    } else {
                        SignMsgManual manual;
                        manual.sfk = ref;
                        manual.selected = chance(70);
                        if (chance(50)) manual.target_point = tp;
                        message.kind = manual;
                    }
                    p.model.sign_messages.insert(SignMsgKey(uuid()), message);
                }
            }
        }
    }
};

template <class T>
::testing::AssertionResult same(const lib_utils::Result<T>& fast, const lib_utils::Result<T>& literal) {
    if (fast.has_value() != literal.has_value()) {
        return ::testing::AssertionFailure()
               << "one failed: " << (fast ? literal.error().message : fast.error().message);
    }
    if (!fast) {
        if (fast.error().message == literal.error().message) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << fast.error().message << " vs " << literal.error().message;
    }
    if (*fast == *literal) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "results differ";
}

TEST(GenerationDifferential, FastPlanningEqualsTheLiteralStepsOnRandomProjects) {
    int decision_points = 0;
    int planned_signs = 0;
    int planned_faces = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const RandomProject random(seed);
        const auto& model = random.project.model;
        sm::GenerationContext context(model);

        for (const auto& [index, point] : model.paths.nodes()) {
            EXPECT_TRUE(same(context.routes().route_choice_availability_for_dp(index),
                             literal_generation::route_choice_availability_for_dp(model, index)));
            EXPECT_TRUE(same(context.routes().available_route_choice_availability_for_dp(index),
                             literal_generation::available_route_choice_availability_for_dp(model, index)));
            // The kept candidates alone, as planning and staging take them.
            const auto literal_available = literal_generation::available_route_choice_availability_for_dp(model, index);
            const auto kept = context.routes().available_route_choice_candidates_for_dp(index);
            ASSERT_EQ(kept.has_value(), literal_available.has_value());
            if (kept) {
                EXPECT_TRUE(*kept == literal_available->candidates);
            }
            EXPECT_TRUE(same(context.routes().route_choice_diagnostics_for_dp_id(point.id),
                             literal_generation::route_choice_diagnostics_for_dp_id(model, point.id)));
            const auto fast = sm::route_aggregation_plans_for_signs_at_decision_point(context, index);
            EXPECT_TRUE(same(fast, literal_generation::route_aggregation_plans_for_signs_at_decision_point(model, index)));
            if (point.kind == PathPointKind::DecisionPoint) ++decision_points;
            if (fast) {
                for (const auto& entry : *fast) {
                    planned_faces += static_cast<int>(entry.plans.size());
                }
            }
        }
        for (const SignKey& key : random.signs) {
            auto fast = sm::route_aggregation_plans_for_sign_final(context, key);
            auto literal = literal_generation::route_aggregation_plans_for_sign_final(model, key);
            EXPECT_TRUE(same(fast, literal));
            if (!fast || !literal) continue;
            ++planned_signs;
            const auto& sign = *model.signs.get(key);
            sm::apply_auto_selection_overrides_for_sign(context, sign, *fast);
            literal_generation::apply_auto_selection_overrides_for_sign(model, sign, *literal);
            EXPECT_TRUE(same(fast, literal));
        }
    }
    // The random projects reach what they are meant to reach.
    EXPECT_GT(decision_points, 400);
    EXPECT_GT(planned_signs, 300);
    EXPECT_GT(planned_faces, 400);
}

// Corridors as a building has them: rows of points, decision points every third one,
// rows joined here and there, so that a point's first hops reach one another's side the
// long way round. Where a point keeps only its best route per target, its later first
// hops search no further than the earlier ones leave them: the kept routes equal the
// literal enumeration's, and so do the diagnostics of every target asked about right
// after them (which must not take those searches). Lengths with ties everywhere, first
// segments that only rounding tells apart, long ones beside short ones (no buckets:
// rounding swallows small differences), signing distances on the edge of a route's
// distance, weights that differ. The searches keep their queues in buckets wherever the
// lengths allow it, and the later first hops of the points that keep their best routes
// actually leave points out (those of the points that keep every route never do).
TEST(GenerationDifferential, KeptRoutesOfCorridorsEqualTheLiteralOnesWhereLaterHopsDeferToEarlierOnes) {
    namespace routing = lib_model::routing;
    const std::vector<std::vector<float>> length_sets{
        {1.0f},
        {1.0f, 2.0f, 0.5f},
        {1e5f, 0.01f, 3.3f, 1e5f + 0.0078125f},
        {3.2f, 3.35f, 2.9f, 4.5f},
        {3.2f, 3.204f, 3.21f, 4.5f},
        {64.0f, std::nextafter(64.0f, 65.0f), 100.0f, 2000.0f}};
    // The one set whose longest length is more than 64 times its shortest.
    constexpr std::size_t kUnbucketed = 2;
    int kept = 0;
    std::uint64_t left_out = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        std::mt19937 random(seed);
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        const std::size_t set = seed % length_sets.size();
        const std::vector<float>& lengths = length_sets[set];
        TestProject p;
        const int rows = pick(2, 5);
        const int columns = pick(8, 24);
        std::vector<std::vector<NodeIndex>> grid(static_cast<std::size_t>(rows));
        std::vector<NodeIndex> decisions;
        std::vector<NodeIndex> targets;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const Pos2 pos{static_cast<float>(c), static_cast<float>(r)};
                NodeIndex n;
                if (c % 3 == 0) {
                    n = p.decision(pos);
                    p.at(n).only_keep_best_route_per_target = pick(0, 5) != 0;
                    decisions.push_back(n);
                } else if (c % 3 == 1 && pick(0, 9) < 7) {
                    std::optional<DestinationId> destination;
                    if (pick(0, 9) < 6) {
                        const float edge = static_cast<float>(pick(2, 12)) * lengths.front();
                        destination = p.destination(1, pick(0, 2) == 0 ? std::optional(edge) : std::nullopt);
                    }
                    n = p.target(pos, destination);
                    targets.push_back(n);
                } else {
                    n = p.support(pos);
                }
                grid[static_cast<std::size_t>(r)].push_back(n);
            }
        }
        const float weights[] = {1.0f, 1.0f, 1.0f, 2.0f, 0.5f};
        const auto join = [&](NodeIndex a, NodeIndex b) {
            const EdgeIndex e = p.join(a, b, weights[random() % std::size(weights)]);
            p.model.paths.edge_weight(e)->length = lengths[random() % lengths.size()];
        };
        for (const auto& row : grid) {
            for (std::size_t c = 1; c < row.size(); ++c) join(row[c - 1], row[c]);
        }
        for (int j = pick(1, rows * 3); j > 0; --j) {
            const auto r = static_cast<std::size_t>(pick(0, rows - 2));
            const auto c = static_cast<std::size_t>(pick(0, columns - 1));
            if (!p.model.paths.find_edge(grid[r][c], grid[r + 1][c])) join(grid[r][c], grid[r + 1][c]);
        }
        const auto& model = p.model;
        routing::RouteChoiceContext context(model);
        const auto literal_all = [&](NodeIndex index) {
            return literal_generation::route_choice_diagnostics_for_dp_id(model, model.paths.node_weight(index)->id);
        };
        for (const NodeIndex index : decisions) {
            const auto expected = literal_generation::available_route_choice_availability_for_dp(model, index);
            ASSERT_TRUE(expected);
            const auto before = context.search_counts();
            const auto made = context.available_route_choice_candidates_for_dp(index);
            ASSERT_TRUE(made);
            EXPECT_TRUE(*made == expected->candidates) << "point " << index.value();
            kept += static_cast<int>(made->size());
            const auto after = context.search_counts();
            if (set != kUnbucketed) {
                EXPECT_EQ(after.in_buckets - before.in_buckets, after.searches - before.searches) << "point " << index.value();
            }
            if (!model.paths.node_weight(index)->only_keep_best_route_per_target) {
                EXPECT_EQ(after.points_left_out, before.points_left_out) << "point " << index.value();
            }
            left_out += after.points_left_out - before.points_left_out;
            // Right after the kept routes: each target's diagnostics (the point's searches
            // made afresh for the first, taken again for the others).
            const auto all = literal_all(index);
            ASSERT_TRUE(all);
            for (const NodeIndex target : targets) {
                const PathPointId& id = model.paths.node_weight(target)->id;
                const auto one = context.route_choice_diagnostics_for_dp_target(model.paths.node_weight(index)->id, id);
                ASSERT_TRUE(one);
                const auto entry = std::find_if(all->begin(), all->end(),
                                                [&](const auto& e) { return e.target_point_id == id; });
                if (entry == all->end()) {
                    EXPECT_FALSE(*one) << "point " << index.value() << ", target " << target.value();
                } else {
                    EXPECT_TRUE(*one && **one == *entry) << "point " << index.value() << ", target " << target.value();
                }
            }
        }
    }
    EXPECT_GT(kept, 1000);
    EXPECT_GT(left_out, 0u);
}

// Two first hops whose segments differ by less than a float step at the routes'
// distances: both routes to the target come out at the same distance, and the lower
// segment id wins, whichever hop is searched first (the shorter segment's). The planner's
// kept candidate is the literal steps' one either way.
TEST(GenerationDifferential, TheBestOfTwoRoutesOnlyRoundingMadeEqualIsTheLiteralOne) {
    const auto low = PathSegmentId(*lib_utils::Uuid::parse("00000000-0000-4000-8000-000000000001"));
    const auto high = PathSegmentId(*lib_utils::Uuid::parse("ffffffff-0000-4000-8000-000000000001"));
    for (const bool shorter_has_lower_id : {false, true}) {
        SCOPED_TRACE(fmt::format("the shorter segment has the lower id: {}", shorter_has_lower_id));
        TestProject p;
        const NodeIndex dp = p.decision({0.0f, 0.0f});
        p.at(dp).only_keep_best_route_per_target = true;
        const NodeIndex a = p.support({1.0f, 0.0f});
        const NodeIndex b = p.support({0.0f, 1.0f});
        const NodeIndex v = p.support({1.0f, 1.0f});
        const NodeIndex t = p.target({7.0f, 1.0f}, p.destination());
        const auto length = [&](EdgeIndex e, float metres) { p.model.paths.edge_weight(e)->length = metres; };
        length(p.join(dp, a, 1.0f, shorter_has_lower_id ? low : high), 1.0f);
        length(p.join(dp, b, 1.0f, shorter_has_lower_id ? high : low), std::nextafter(1.0f, 2.0f));
        length(p.join(a, v), 4.0f);
        length(p.join(b, v), 4.0f);
        length(p.join(v, t), 6.0f);

        sm::GenerationContext context(p.model);
        const auto kept = context.routes().available_route_choice_candidates_for_dp(dp);
        const auto literal = literal_generation::available_route_choice_availability_for_dp(p.model, dp);
        ASSERT_TRUE(kept.has_value());
        ASSERT_TRUE(literal.has_value());
        ASSERT_EQ(kept->size(), 1u);
        EXPECT_EQ(kept->front().first_hop_segment_id, low);
        EXPECT_EQ(kept->front().distance, 11.0f);
        EXPECT_TRUE(*kept == literal->candidates);
    }
}

// Among hundreds of groups, most of them of destinations no point is bound to: the
// groups a face's leaves belong to are then few against all the groups, and the planner
// puts its (group, leaf) pairs in group order pass by pass instead of counting them per
// group. Its plans stay those of the literal steps.
TEST(GenerationDifferential, PlansAmongHundredsOfGroupsEqualTheLiteralSteps) {
    int planned_faces = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        RandomProject random(seed);
        auto& model = random.project.model;
        std::mt19937_64 rng(seed);
        std::vector<DestinationId> known;
        for (const auto& [id, destination] : model.destination_dictionary.iter_destinations()) known.push_back(id);
        auto& dictionary = model.destination_dictionary_mut();
        for (int g = 0; g < 600; ++g) {
            dd::DestinationGroup group;
            group.id = DestinationGroupId(lib_utils::Uuid::from_u64_pair(rng(), rng()));
            group.msg.text = fmt::format("g{}", g % 7);
            const auto id = dictionary.insert_group(group);
            const bool of_known = !known.empty() && rng() % 40 == 0;
            dictionary.add_membership({id, of_known ? known[rng() % known.size()]
                                                    : DestinationId(lib_utils::Uuid::from_u64_pair(rng(), rng()))});
        }
        sm::GenerationContext context(model);
        for (const auto& [index, point] : model.paths.nodes()) {
            const auto fast = sm::route_aggregation_plans_for_signs_at_decision_point(context, index);
            EXPECT_TRUE(same(fast, literal_generation::route_aggregation_plans_for_signs_at_decision_point(model, index)));
            if (!fast) continue;
            for (const auto& entry : *fast) planned_faces += static_cast<int>(entry.plans.size());
        }
    }
    EXPECT_GT(planned_faces, 100);
}

// One target's route choice at a point is that target's entry among all the point's
// diagnostics (none where it has none), errors included: every point and an unknown id
// asked about every point id and an unknown one, of a fresh context and of one that
// answers the other questions in between (the kept candidates of this point or of
// another, whose searches it may take again or must not).
TEST(GenerationDifferential, OneTargetsRouteChoiceIsItsEntryAmongAllOnRandomProjects) {
    namespace routing = lib_model::routing;
    int entries = 0;
    int with_rejected = 0;
    int with_filtered = 0;
    int errors = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const RandomProject random(seed);
        const auto& model = random.project.model;
        sm::GenerationContext context(model);
        std::vector<PathPointId> ids;
        for (const auto& [index, point] : model.paths.nodes()) ids.push_back(point.id);
        ids.push_back(PathPointId(lib_utils::Uuid::from_u64_pair(seed, 7)));

        std::vector<NodeIndex> indices;
        for (const auto& [index, point] : model.paths.nodes()) indices.push_back(index);
        for (std::size_t p = 0; p < ids.size(); ++p) {
            const PathPointId& point = ids[p];
            const auto all = routing::route_choice_diagnostics_for_dp_id(model, point);
            for (std::size_t t = 0; t < ids.size(); ++t) {
                const PathPointId& target = ids[t];
                SCOPED_TRACE(fmt::format("point {} target {}", point, target));
                if (p < indices.size() && t % 3 == 1) {
                    (void)context.routes().available_route_choice_candidates_for_dp(indices[p]);
                } else if (t % 3 == 2) {
                    (void)context.routes().available_route_choice_candidates_for_dp(indices[(p + t) % indices.size()]);
                }
                for (const bool fresh : {false, true}) {
                    const auto one = fresh ? routing::route_choice_diagnostics_for_dp_target(model, point, target)
                                           : context.routes().route_choice_diagnostics_for_dp_target(point, target);
                    ASSERT_EQ(one.has_value(), all.has_value());
                    if (!one) {
                        EXPECT_EQ(one.error().message, all.error().message);
                        ++errors;
                        continue;
                    }
                    const auto found = std::ranges::find(*all, target, &routing::RouteChoiceDiagnostics::target_point_id);
                    const auto expected =
                        found == all->end() ? std::optional<routing::RouteChoiceDiagnostics>{} : std::optional(*found);
                    EXPECT_TRUE(*one == expected) << "fresh context: " << fresh;
                    if (fresh || !expected) continue;
                    ++entries;
                    if (!expected->rejected.empty()) ++with_rejected;
                    if (!expected->filtered.empty()) ++with_filtered;
                }
            }
            // The full diagnostics in between, on the shared context.
            (void)context.routes().route_choice_diagnostics_for_dp_id(point);
        }
    }
    // The random projects reach every kind of entry.
    EXPECT_GT(entries, 1000);
    EXPECT_GT(with_rejected, 100);
    EXPECT_GT(with_filtered, 100);
    EXPECT_GT(errors, 1000);
}

// One context asked for every point's route candidates in turn, every other result held
// to the end and the rest let go at once (the context writes a later point's paths over
// a list nobody holds any more): each result equals a fresh context's, when made and
// again after all the later points.
TEST(GenerationDifferential, RouteCandidatesOfOneContextEqualAFreshContextsWhetherHeldOrLetGo) {
    namespace routing = lib_model::routing;
    using Candidates = std::vector<routing::RouteChoiceCandidate>;
    int held_paths = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const RandomProject random(seed);
        const auto& model = random.project.model;
        routing::RouteChoiceContext context(model);
        std::vector<std::pair<NodeIndex, Candidates>> held;
        const auto fresh = [&](NodeIndex index) {
            routing::RouteChoiceContext own(model);
            auto made = own.available_route_choice_candidates_for_dp(index);
            return made ? std::optional<Candidates>(std::move(*made)) : std::nullopt;
        };
        std::size_t asked = 0;
        for (const auto& [index, point] : model.paths.nodes()) {
            if (point.kind != PathPointKind::DecisionPoint) continue;
            auto made = context.available_route_choice_candidates_for_dp(index);
            const auto expected = fresh(index);
            ASSERT_EQ(made.has_value(), expected.has_value());
            if (!made) continue;
            EXPECT_TRUE(*made == *expected) << "point " << fmt::format("{}", point.id);
            if (asked++ % 2 == 0) held.emplace_back(index, std::move(*made));
        }
        for (const auto& [index, candidates] : held) {
            EXPECT_TRUE(candidates == *fresh(index)) << "held candidates of point " << index.value();
            for (const auto& candidate : candidates) held_paths += candidate.path.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(held_paths, 1000);
}

// A context first searches the part of a level its first decision point reaches; a point
// outside that part makes it number the whole level afresh, even when that point's
// question needs no search. The searches made before belong to the old numbering and
// are not taken again.
TEST(GenerationDifferential, OneTargetsRouteChoiceAfterTheLevelGraphWasRenumbered) {
    namespace routing = lib_model::routing;
    TestProject p;
    // The far part first, so that it takes the lower numbers of the whole level.
    const NodeIndex far = p.decision({20, 0});
    p.join(far, p.target({21, 0}));
    p.join(far, p.support({20, 1}));
    const NodeIndex near = p.decision({0, 0});
    const NodeIndex hop = p.support({1, 0});
    const NodeIndex target = p.target({2, 0});
    const NodeIndex side = p.support({0, 1});
    p.join(near, hop);
    p.join(hop, target);
    p.join(near, side);
    p.join(side, target);
    p.at(near).only_keep_best_route_per_target = false;
    const auto& model = p.model;
    const auto all = routing::route_choice_diagnostics_for_dp_id(model, p.id(near));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    ASSERT_EQ(all->front().rejected.size(), 1u);

    routing::RouteChoiceContext context(model);
    const auto first = context.route_choice_diagnostics_for_dp_target(p.id(near), p.id(target));
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == all->front());
    // The far point with a target it cannot have: the whole level, no search.
    const auto none = context.route_choice_diagnostics_for_dp_target(p.id(far), PathPointId::new_v4());
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    const auto again = context.route_choice_diagnostics_for_dp_target(p.id(near), p.id(target));
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == all->front());
}

}  // namespace

namespace {

// The messages of each face of the project's signs as texts, sorted (installations give
// new messages fresh random keys, so keys are left out), face by face from the index.
std::vector<std::string> messages_by_face(const RandomProject& random) {
    const auto& map = random.project.model.sign_messages;
    std::vector<std::string> out;
    for (const SignKey& key : random.signs) {
        for (const SignFaceRef& face : map.faces_of_sign(key)) {
            std::vector<std::string> texts;
            for (const auto& entry : map.entries_for_face(face)) {
                texts.push_back(lib_model::sign_msg::debug_text(*entry.message));
                if (map.find(entry.key) != entry.message) texts.back() += " (stale index)";
            }
            std::sort(texts.begin(), texts.end());
            out.push_back(fmt::format("face {}: {}", face.face_idx, fmt::join(texts, " | ")));
        }
    }
    std::vector<std::string> all;
    for (const auto& [key, message] : map) all.push_back(lib_model::sign_msg::debug_text(message));
    std::sort(all.begin(), all.end());
    out.push_back(fmt::format("all: {}", fmt::join(all, " | ")));
    return out;
}

}  // namespace

// Installing the regeneration of a few signs in the map itself gives the project the
// whole-map copy gives it: the same messages on the same faces, the same signs reported.
TEST(GenerationDifferential, InstallingInPlaceEqualsInstallingACopyOnRandomProjects) {
    int installed = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        RandomProject in_place(seed);
        RandomProject copied(seed);
        std::mt19937_64 rng(seed);
        std::vector<std::pair<SignKey, bool>> requests;
        for (const SignKey& key : in_place.signs) {
            if (rng() % 2 == 0) requests.emplace_back(key, rng() % 3 != 0);
        }
        if (rng() % 10 == 0) requests.emplace_back(SignKey(lib_utils::Uuid::from_u64_pair(rng(), rng())), true);

        auto stage = [&](RandomProject& random) {
            sm::GenerationContext context(random.project.model);
            return sm::stage_signmsg_generate_for_signs_with_marked_state(context, requests);
        };
        auto staged_in_place = stage(in_place);
        auto staged_copy = stage(copied);
        ASSERT_EQ(staged_in_place.has_value(), staged_copy.has_value());
        if (!staged_in_place) continue;
        staged_copy->whole_project = true;
        const auto a = lib_model::model::install_staged_signmsg_generation(in_place.project.model, std::move(*staged_in_place));
        const auto b = lib_model::model::install_staged_signmsg_generation(copied.project.model, std::move(*staged_copy));
        ASSERT_EQ(a.has_value(), b.has_value());
        if (a) {
            EXPECT_EQ(a->regenerated_signs, b->regenerated_signs);
            EXPECT_EQ(a->migration_summary.has_value(), b->migration_summary.has_value());
            ++installed;
        } else {
            EXPECT_EQ(a.error().message, b.error().message);
        }
        EXPECT_EQ(messages_by_face(in_place), messages_by_face(copied));
        EXPECT_EQ(in_place.project.model.sign_messages.size(), copied.project.model.sign_messages.size());
    }
    EXPECT_GT(installed, 100);
}

namespace {

// The staged faces as text, message by message in their order, so that two stagings
// compare byte for byte.
std::vector<std::string> staged_text(const std::vector<sm::StagedSignFaceMessages>& staged) {
    std::vector<std::string> out;
    for (const auto& face : staged) {
        out.push_back(fmt::format("{} {} {}", lib_model::debug_text(face.sign_face.sign), face.sign_face.face_idx,
                                  face.keep_marked_state));
        for (const auto& message : face.messages) out.push_back(lib_model::sign_msg::debug_text(message));
    }
    return out;
}

}  // namespace

// Planning the points on several threads stages exactly what one thread stages, errors
// included, whatever the number of threads.
TEST(GenerationDifferential, StagingOnThreadsEqualsOneThreadOnRandomProjects) {
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const RandomProject random(seed);
        const bool keep_marked_state = seed % 3 != 0;
        const bool manual_removed = seed % 4 == 0;
        const auto one = sm::stage_signmsg_generate_all_on_threads(random.project.model, keep_marked_state,
                                                                   manual_removed, 1);
        for (const std::size_t threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(fmt::format("{} threads", threads));
            const auto many = sm::stage_signmsg_generate_all_on_threads(random.project.model, keep_marked_state,
                                                                        manual_removed, threads);
            ASSERT_EQ(one.has_value(), many.has_value());
            if (!one) {
                EXPECT_EQ(one.error().message, many.error().message);
                continue;
            }
            EXPECT_TRUE(*one == *many);
            EXPECT_EQ(staged_text(*one), staged_text(*many));
        }
    }
}

// Every staged direction message carries the path of a route of its own sign's point to
// its own target, and the faces of one point hold one copy of each path: messages of one
// point with equal paths share the copy. One thread and several alike.
TEST(GenerationDifferential, StagedMessagesCarryTheirOwnRoutesPathOnRandomProjects) {
    std::size_t checked = 0;
    std::size_t shared_across_faces = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const RandomProject random(seed);
        const auto& model = random.project.model;
        for (const std::size_t threads : {1u, 3u}) {
            SCOPED_TRACE(fmt::format("{} threads", threads));
            const auto staged = sm::stage_signmsg_generate_all_on_threads(model, seed % 3 != 0, false, threads);
            if (!staged) continue;
            // By point: the first message seen with each path, and its face.
            std::map<PathPointId, std::vector<std::pair<const SignMsgDirAuto*, SignFaceRef>>> seen;
            for (const auto& face : *staged) {
                for (const auto& message : face.messages) {
                    const auto* d = std::get_if<SignMsgDirAuto>(&message.kind);
                    if (d == nullptr) continue;
                    const PathPointId& point = model.signs.get(face.sign_face.sign)->decision_point;
                    const auto index = lib_model::model::path_network::pathpoint_index_by_id(model.pathpoint_id_map,
                                                                                           point);
                    ASSERT_TRUE(index.has_value());
                    const auto routes = lib_model::routing::available_route_choice_availability_for_dp(model, *index);
                    ASSERT_TRUE(routes.has_value());
                    const bool own = std::any_of(routes->candidates.begin(), routes->candidates.end(),
                                                 [&](const auto& c) {
                                                     return c.target_point_id == d->target_point && c.path == d->path;
                                                 });
                    EXPECT_TRUE(own) << lib_model::sign_msg::debug_text(message);
                    ++checked;
                    auto& earlier = seen[point];
                    const auto same_path = std::find_if(earlier.begin(), earlier.end(),
                                                        [&](const auto& e) { return e.first->path == d->path; });
                    if (same_path == earlier.end()) {
                        earlier.emplace_back(d, face.sign_face);
                        continue;
                    }
                    EXPECT_EQ(same_path->first->path.ids().data(), d->path.ids().data())
                        << lib_model::sign_msg::debug_text(message);
                    if (same_path->second != face.sign_face) ++shared_across_faces;
                }
            }
        }
    }
    // The random projects reach what they are meant to reach.
    EXPECT_GT(checked, 1000u);
    EXPECT_GT(shared_across_faces, 50u);
}

namespace {

// A traced plan as a plan for messages alone should be: no traces, no covered
// destination lists.
std::vector<lib_model::messaging::RouteAggregationPlan> untraced(std::vector<lib_model::messaging::RouteAggregationPlan> plans) {
    for (auto& plan : plans) {
        plan.traces.clear();
        for (auto* list : {&plan.messages, &plan.overflow_messages}) {
            for (auto& message : *list) message.covered_destination_ids.clear();
        }
    }
    return plans;
}

}  // namespace

// Plans made for messages alone are the traced plans without their traces and covered
// destination lists, counters included (a fingerpost's sign-wide overflow too), before
// and after the selection overrides; staging with them stages what traced plans stage,
// keys of whole runs and of chosen signs alike.
TEST(GenerationDifferential, PlansForMessagesAloneEqualTracedPlansOnRandomProjects) {
    using lib_model::messaging::destination::PlanDetail;
    std::uint64_t sign_wide_overflows = 0;
    std::size_t traces = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const RandomProject random(seed);
        const auto& model = random.project.model;
        sm::GenerationContext traced(model);
        sm::GenerationContext messages_only(model);
        messages_only.set_plan_detail(PlanDetail::MessagesOnly);

        for (const auto& [index, point] : model.paths.nodes()) {
            auto full = sm::route_aggregation_plans_for_signs_at_decision_point(traced, index);
            const auto lean = sm::route_aggregation_plans_for_signs_at_decision_point(messages_only, index);
            ASSERT_EQ(full.has_value(), lean.has_value());
            if (!full) {
                EXPECT_EQ(full.error().message, lean.error().message);
                continue;
            }
            ASSERT_EQ(full->size(), lean->size());
            for (std::size_t s = 0; s < full->size(); ++s) {
                for (const auto& plan : (*full)[s].plans) {
                    traces += plan.traces.size();
                    sign_wide_overflows += plan.sign_wide_overflow_count;
                }
                EXPECT_EQ((*lean)[s].key, (*full)[s].key);
                EXPECT_TRUE(untraced(std::move((*full)[s].plans)) == (*lean)[s].plans);
            }
        }
        for (const SignKey& key : random.signs) {
            auto full = sm::route_aggregation_plans_for_sign_final(traced, key);
            const auto lean = sm::route_aggregation_plans_for_sign_final(messages_only, key);
            ASSERT_EQ(full.has_value(), lean.has_value());
            if (full) {
                EXPECT_TRUE(untraced(std::move(*full)) == *lean);
            }
        }

        for (const bool keep_marked_state : {true, false}) {
            sm::GenerationContext whole(model);
            const auto one = sm::stage_signmsg_generate_all(whole, keep_marked_state);
            const auto lean = sm::stage_signmsg_generate_all_on_threads(model, keep_marked_state, false, 1);
            ASSERT_EQ(one.has_value(), lean.has_value());
            if (one) {
                EXPECT_EQ(staged_text(*one), staged_text(*lean));
            } else {
                EXPECT_EQ(one.error().message, lean.error().message);
            }
        }
        std::vector<std::pair<SignKey, bool>> requests;
        for (const SignKey& key : random.signs) requests.emplace_back(key, seed % 2 == 0);
        sm::GenerationContext chosen(model);
        const auto full = sm::stage_signmsg_generate_for_signs_with_marked_state(chosen, requests);
        sm::GenerationContext chosen_lean(model);
        chosen_lean.set_plan_detail(PlanDetail::MessagesOnly);
        const auto lean = sm::stage_signmsg_generate_for_signs_with_marked_state(chosen_lean, requests);
        ASSERT_EQ(full.has_value(), lean.has_value());
        if (full) {
            EXPECT_EQ(staged_text(full->staged_faces), staged_text(lean->staged_faces));
        }
    }
    // The projects plan traces and hold fingerposts past their sign-wide limit.
    EXPECT_GT(traces, 1500u);
    EXPECT_GT(sign_wide_overflows, 20u);
}

namespace {

// A random project after one generation run, with a manual order (its shown identities
// reversed) on about three in four faces showing two messages or more, and each sign with
// such an order prepared for migration: a whole regeneration then migrates the orders.
struct RegeneratedProject {
    RandomProject random;
    std::size_t ordered_faces = 0;

    explicit RegeneratedProject(std::uint32_t seed) : random(seed) {
        auto& model = random.project.model;
        if (!lib_model::model::signmsg_generate_all_result(model, true, true, 1)) return;
        std::mt19937 rng(seed);
        std::vector<SignKey> ordered;
        for (const SignKey& key : random.signs) {
            const auto* sign = model.signs.get(key);
            if (sign == nullptr) continue;
            for (const auto& face : sign->faces) {
                const lib_model::SignFaceRef ref{key, face.face_idx};
                const auto messages = lib_model::model::ordered_sign_messages(model, ref, true);
                if (!messages || messages->messages.size() < 2 || rng() % 4 == 0) continue;
                std::vector<lib_model::message_sorting::MessageOrderIdentity> order;
                for (auto it = messages->messages.rbegin(); it != messages->messages.rend(); ++it) {
                    if (it->identity) order.push_back(*it->identity);
                }
                model.signs.get_mut(key)->face_mut(face.face_idx)->manual_message_order = std::move(order);
                ++ordered_faces;
                if (ordered.empty() || ordered.back() != key) ordered.push_back(key);
            }
        }
        for (const SignKey& key : ordered) (void)lib_model::model::prepare_sign_message_order_migration(model, key);
    }

    // Everything a regeneration leaves behind, as text: its result, the messages of every
    // face (keys left out: new messages get fresh random ones) and every sign, manual
    // orders and migration states included.
    std::vector<std::string> after_regeneration(bool keep_marked_state, bool keep_manual, std::size_t threads) {
        auto& model = random.project.model;
        std::vector<std::string> out;
        const auto result = lib_model::model::signmsg_generate_all_result(model, keep_marked_state, keep_manual, threads);
        if (!result) {
            out.push_back("error: " + result.error().message);
        } else {
            out.push_back(fmt::format("signs: {}", result->regenerated_signs.size()));
            if (result->migration_summary) {
                const auto [signs, faces] = result->migration_summary->migrated_counts_where([](const SignKey&) { return true; });
                out.push_back(fmt::format("migrated: {} signs, {} faces", signs, faces));
            }
        }
        for (std::string& text : messages_by_face(random)) out.push_back(std::move(text));
        // The fixture draws its sign types' keys at random: those are left out too.
        static const std::regex kSignTypeKey("SignTypeKey\\([0-9a-f-]+\\)");
        for (const SignKey& key : random.signs) {
            if (const auto* sign = model.signs.get(key)) {
                out.push_back(std::regex_replace(lib_model::sign::debug_text(*sign), kSignTypeKey, "SignTypeKey"));
            }
        }
        return out;
    }
};

}  // namespace

// A whole regeneration on several threads (staging, carrying the marked state, the new
// map's nodes, the migration's automatic orders) leaves the project exactly as one
// thread leaves it, manual orders migrated alike, errors included.
TEST(GenerationDifferential, WholeRegenerationOnThreadsEqualsOneThreadOnRandomProjects) {
    std::size_t migrated = 0;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        const bool keep_marked_state = seed % 3 != 0;
        const bool keep_manual = seed % 4 != 0;
        RegeneratedProject reference(seed);
        const auto one = reference.after_regeneration(keep_marked_state, keep_manual, 1);
        for (const auto& line : one) migrated += line.starts_with("migrated: ") ? 1 : 0;
        for (const std::size_t threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(fmt::format("{} threads", threads));
            RegeneratedProject project(seed);
            EXPECT_EQ(project.ordered_faces, reference.ordered_faces);
            EXPECT_EQ(project.after_regeneration(keep_marked_state, keep_manual, threads), one);
        }
    }
    // The random projects reach the migration.
    EXPECT_GT(migrated, 10u);
}

// Installing staged faces on several threads (the faces cut into runs, each run giving
// its messages their new keys and their places among the additions) puts every staged
// message on its face exactly once under a key of its own, as one thread does: faces
// with no messages among the others, fewer faces than runs, none at all. The new keys
// ascend along the installed faces (by sign and face): in key order the new messages
// come face by face, each face's in their staged order.
TEST(GenerationDifferential, InstallationOnThreadsPlacesEveryStagedMessageOnceUnderANewKey) {
    using Faces = std::vector<sm::StagedSignFaceMessages>;
    const std::pair<const char*, Faces (*)(Faces)> shapes[] = {
        {"as staged", [](Faces f) { return f; }},
        {"every other face empty",
         [](Faces f) {
             for (std::size_t i = 0; i < f.size(); i += 2) f[i].messages.clear();
             return f;
         }},
        {"the first face alone",
         [](Faces f) {
             if (f.size() > 1) f.resize(1);
             return f;
         }},
        {"no face", [](Faces) { return Faces{}; }},
    };
    std::size_t placed = 0;
    std::size_t most_faces = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        RandomProject staging(seed);
        auto staged = sm::stage_signmsg_generate_all_on_threads(staging.project.model, seed % 2 == 0, false, 1);
        if (!staged) continue;
        most_faces = std::max(most_faces, staged->size());
        for (const auto& [name, shape] : shapes) {
            SCOPED_TRACE(name);
            const Faces faces = shape(*staged);
            std::size_t staged_messages = 0;
            std::vector<lib_model::SignFaceRef> staged_order;
            Faces by_face = faces;
            std::stable_sort(by_face.begin(), by_face.end(), [](const auto& a, const auto& b) {
                return std::tie(a.sign_face.sign, a.sign_face.face_idx) < std::tie(b.sign_face.sign, b.sign_face.face_idx);
            });
            for (const auto& face : by_face) {
                staged_messages += face.messages.size();
                for (const auto& message : face.messages) staged_order.push_back(message.sfk());
            }
            std::vector<std::string> one;
            for (const std::size_t threads : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(fmt::format("{} threads", threads));
                RandomProject random(seed);
                auto& model = random.project.model;
                std::set<lib_model::SignMsgKey> before;
                for (const auto& [key, message] : model.sign_messages) before.insert(key);
                sm::StagedSignMsgGeneration generation;
                generation.staged_faces = faces;
                generation.keep_manual = true;
                generation.whole_project = true;
                const auto result = lib_model::model::install_staged_signmsg_generation(model, std::move(generation), threads);
                ASSERT_TRUE(result.has_value()) << result.error().message;
                std::size_t fresh = 0;
                std::vector<lib_model::SignFaceRef> key_order;
                for (const auto& [key, message] : model.sign_messages) {
                    if (before.contains(key)) continue;
                    ++fresh;
                    key_order.push_back(message.sfk());
                }
                EXPECT_EQ(fresh, staged_messages);
                EXPECT_EQ(key_order, staged_order);
                placed += fresh;
                if (threads == 1) {
                    one = messages_by_face(random);
                } else {
                    EXPECT_EQ(messages_by_face(random), one);
                }
            }
        }
    }
    EXPECT_GT(placed, 1000u);
    // Some project has more faces than two threads cut runs: runs of several faces.
    EXPECT_GT(most_faces, 8u);
}

namespace {

// Changes to the dictionary, one of each kind that planning reads, made at random.
using DictionaryEdit = void (*)(lib_model::dest_dict::model::DestinationDictionary&, std::mt19937&);

template <class Map>
auto* any_record(Map& map, std::mt19937& rng) {
    if (map.empty()) return static_cast<typename Map::mapped_type*>(nullptr);
    auto it = map.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(rng() % map.size()));
    return &it->second;
}

const std::vector<std::pair<std::string, DictionaryEdit>>& dictionary_edits() {
    namespace dd = lib_model::dest_dict::model;
    static const std::vector<std::pair<std::string, DictionaryEdit>> edits = {
        {"destination weight",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.destinations, rng)) r->weight = r->weight + 1 + rng() % 3;
         }},
        {"destination signing distance",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.destinations, rng)) r->signing_distance_m = static_cast<float>(rng() % 4);
         }},
        {"destination text",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.destinations, rng)) r->msg.text = fmt::format("e{}", rng() % 9);
         }},
        {"group weight",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.groups, rng)) r->weight = r->weight + 1 + rng() % 3;
         }},
        {"group active",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.groups, rng)) r->is_active = !r->is_active;
         }},
        {"group signing distance",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.groups, rng)) r->signing_distance_m = static_cast<float>(rng() % 4);
         }},
        {"group expand distance",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.groups, rng)) r->expand_distance_m = static_cast<float>(rng() % 6);
         }},
        {"group ambiguity choice",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.groups, rng)) {
                 r->expand_on_ambiguity_override =
                     rng() % 2 == 0 ? dd::AmbiguityOverride::Expand : dd::AmbiguityOverride::Collapse;
             }
         }},
        {"group text",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (auto* r = any_record(d.groups, rng)) r->msg.text = fmt::format("h{}", rng() % 9);
         }},
        {"membership added",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             const auto* g = any_record(d.groups, rng);
             const auto* r = any_record(d.destinations, rng);
             if (g != nullptr && r != nullptr) d.add_membership({g->id, r->id});
         }},
        {"membership removed",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (!d.memberships.empty()) {
                 d.memberships.erase(d.memberships.begin() +
                                     static_cast<std::ptrdiff_t>(rng() % d.memberships.size()));
             }
         }},
        {"hierarchy row added",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             const auto* from = any_record(d.groups, rng);
             const auto* to = any_record(d.groups, rng);
             if (from != nullptr && to != nullptr && from != to) {
                 d.add_hierarchy_override({from->id, dd::DestinationNodeRef::group(to->id)});
             }
         }},
        {"destination removed",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (const auto* r = any_record(d.destinations, rng)) d.destinations.erase(r->id);
         }},
        {"group removed",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (const auto* r = any_record(d.groups, rng)) d.groups.erase(r->id);
         }},
        {"destination put back as it was",
         [](dd::DestinationDictionary& d, std::mt19937& rng) {
             if (const auto* r = any_record(d.destinations, rng)) {
                 const dd::Destination kept = *r;
                 d.destinations.erase(kept.id);
                 (void)d.insert_destination(kept);
             }
         }},
    };
    return edits;
}

}  // namespace

// The dictionary facts a model keeps between runs follow every change of its
// dictionary: after an edit of each kind (made through the model, which gives the
// dictionary a new revision), the facts are made again and equal a fresh build, plans
// made with them equal the literal steps over the changed dictionary, and runs over an
// unchanged dictionary share one set.
TEST(GenerationDifferential, KeptDictionaryFactsFollowEveryDictionaryChange) {
    std::mt19937 rng(5);
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        RandomProject random(seed);
        auto& model = random.project.model;
        const auto& edits = dictionary_edits();
        const auto& [name, edit] = edits[seed % edits.size()];
        SCOPED_TRACE(fmt::format("seed {}, {}", seed, name));
        const float units_per_metre = 1.0f / lib_model::units::meters_per_unit(model.length_unit);
        const auto kept_facts = [&] {
            return model.dictionary_facts->facts(model.destination_dictionary, model.destination_dictionary_revision(),
                                                 units_per_metre);
        };
        {
            // Planned once before the change, so that facts are kept.
            sm::GenerationContext before(model);
            for (const SignKey& key : random.signs) (void)sm::route_aggregation_plans_for_sign_final(before, key);
        }
        const auto kept = kept_facts();
        const std::uint64_t revision = model.destination_dictionary_revision();
        edit(model.destination_dictionary_mut(), rng);
        EXPECT_NE(model.destination_dictionary_revision(), revision);
        sm::GenerationContext context(model);
        for (const auto& [index, point] : model.paths.nodes()) {
            EXPECT_TRUE(same(sm::route_aggregation_plans_for_signs_at_decision_point(context, index),
                             literal_generation::route_aggregation_plans_for_signs_at_decision_point(model, index)));
            EXPECT_TRUE(same(context.routes().route_choice_diagnostics_for_dp_id(point.id),
                             literal_generation::route_choice_diagnostics_for_dp_id(model, point.id)));
        }
        for (const SignKey& key : random.signs) {
            EXPECT_TRUE(same(sm::route_aggregation_plans_for_sign_final(context, key),
                             literal_generation::route_aggregation_plans_for_sign_final(model, key)));
        }
        const auto after = kept_facts();
        EXPECT_NE(after, kept);
        const sm::DictionaryFacts fresh(model.destination_dictionary, units_per_metre);
        EXPECT_TRUE(after->dictionary == fresh.dictionary);
        EXPECT_EQ(after->membership_groups, fresh.membership_groups);
        EXPECT_EQ(after->units_per_metre, fresh.units_per_metre);
        // Unchanged since: the same facts again.
        EXPECT_EQ(kept_facts(), after);
    }
}

namespace {

// One change of what the route search's level graphs are built from, as a user's edit
// makes it: the path network (points, segments, kinds, lengths, levels), the
// dictionary's signing distances and the length unit.
using KeptGraphEdit = void (*)(RandomProject&, std::mt19937_64&);

NodeIndex any_point(const RandomProject& random, std::mt19937_64& rng) {
    return random.points[rng() % random.points.size()];
}

const std::vector<std::pair<std::string, KeptGraphEdit>>& kept_graph_edits() {
    static const std::vector<std::pair<std::string, KeptGraphEdit>> kEdits{
        {"nothing", [](RandomProject&, std::mt19937_64&) {}},
        {"a point turns target or path point",
         [](RandomProject& r, std::mt19937_64& rng) {
             auto point = r.project.model.pathpoint_mut(any_point(r, rng));
             if (!point || (*point)->kind == PathPointKind::DecisionPoint) return;
             (*point)->kind = (*point)->kind == PathPointKind::TargetPoint ? PathPointKind::PathPoint
                                                                              : PathPointKind::TargetPoint;
         }},
        {"a point moves to another level",
         [](RandomProject& r, std::mt19937_64& rng) {
             auto point = r.project.model.pathpoint_mut(any_point(r, rng));
             if (point) (*point)->level_key = LevelKey(lib_utils::Uuid::from_u64_pair(rng(), 1));
         }},
        {"a segment's length changes",
         [](RandomProject& r, std::mt19937_64& rng) {
             const auto bound = r.project.model.paths.edge_bound();
             if (bound == 0) return;
             if (auto* segment = r.project.model.paths.edge_weight(EdgeIndex(static_cast<std::uint32_t>(rng() % bound)))) {
                 segment->length = static_cast<float>(rng() % 9) + 0.5f;
             }
         }},
        {"a segment goes",
         [](RandomProject& r, std::mt19937_64& rng) {
             const auto bound = r.project.model.paths.edge_bound();
             if (bound != 0) (void)r.project.model.remove_pathsegment(EdgeIndex(static_cast<std::uint32_t>(rng() % bound)));
         }},
        {"a segment is added",
         [](RandomProject& r, std::mt19937_64& rng) {
             const NodeIndex a = any_point(r, rng);
             const NodeIndex b = any_point(r, rng);
             if (a != b && !r.project.model.paths.find_edge(a, b)) (void)r.project.model.add_pathsegment(a, b);
         }},
        {"a path point goes",
         [](RandomProject& r, std::mt19937_64& rng) {
             const NodeIndex at = any_point(r, rng);
             const auto* point = r.project.model.paths.node_weight(std::as_const(at));
             if (point != nullptr && point->kind == PathPointKind::PathPoint) (void)r.project.model.remove_pathpoint(at);
         }},
        {"a destination's signing distance changes",
         [](RandomProject& r, std::mt19937_64& rng) {
             auto& dictionary = r.project.model.destination_dictionary_mut();
             if (dictionary.destinations.empty()) return;
             auto it = dictionary.destinations.begin();
             std::advance(it, static_cast<std::ptrdiff_t>(rng() % dictionary.destinations.size()));
             it->second.signing_distance_m = static_cast<float>(rng() % 6);
         }},
        {"the length unit changes",
         [](RandomProject& r, std::mt19937_64&) {
             auto& unit = r.project.model.length_unit;
             unit = unit == lib_model::units::LengthUnit::Meter ? lib_model::units::LengthUnit::Foot
                                                                 : lib_model::units::LengthUnit::Meter;
         }},
        // What the routes of a decision point depend on beside the level graphs.
        {"a segment's weight changes",
         [](RandomProject& r, std::mt19937_64& rng) {
             const auto bound = r.project.model.paths.edge_bound();
             if (bound == 0) return;
             if (auto* segment = r.project.model.paths.edge_weight(EdgeIndex(static_cast<std::uint32_t>(rng() % bound)))) {
                 segment->weight = static_cast<float>(rng() % 4) * 0.5f;
             }
         }},
        {"a decision point keeps only its best route per target, or every route",
         [](RandomProject& r, std::mt19937_64& rng) {
             auto point = r.project.model.pathpoint_mut(any_point(r, rng));
             if (point && (*point)->kind == PathPointKind::DecisionPoint) {
                 (*point)->only_keep_best_route_per_target = !(*point)->only_keep_best_route_per_target;
             }
         }},
        {"a target point is bound to another destination or to none",
         [](RandomProject& r, std::mt19937_64& rng) {
             const auto& destinations = r.project.model.destination_dictionary.destinations;
             auto point = r.project.model.pathpoint_mut(any_point(r, rng));
             if (!point || (*point)->kind != PathPointKind::TargetPoint) return;
             if (destinations.empty() || rng() % 3 == 0) {
                 (*point)->destination_id.reset();
                 return;
             }
             auto it = destinations.begin();
             std::advance(it, static_cast<std::ptrdiff_t>(rng() % destinations.size()));
             (*point)->destination_id = it->first;
         }},
        {"a group's signing distance changes",
         [](RandomProject& r, std::mt19937_64& rng) {
             auto& dictionary = r.project.model.destination_dictionary_mut();
             if (dictionary.groups.empty()) return;
             auto it = dictionary.groups.begin();
             std::advance(it, static_cast<std::ptrdiff_t>(rng() % dictionary.groups.size()));
             it->second.signing_distance_m = static_cast<float>(rng() % 6);
         }},
    };
    return kEdits;
}

// Stages `sign` with what the model keeps between runs and with a fresh context and
// expects the same: the same error, or the same staged faces (counted in `staged`).
void expect_kept_staging_equals_fresh(lib_model::model::Model& model, SignKey sign, int& staged) {
    auto kept = lib_model::model::stage_signmsg_generate_for_sign_with_marked_state(model, sign, true);
    sm::GenerationContext context(model);
    auto fresh = sm::stage_signmsg_generate_for_sign_with_marked_state(context, sign, true);
    ASSERT_EQ(kept.has_value(), fresh.has_value());
    if (!kept) {
        EXPECT_EQ(kept.error().message, fresh.error().message);
        return;
    }
    EXPECT_EQ(staged_text(kept->staged_faces), staged_text(fresh->staged_faces));
    ++staged;
}

}  // namespace

// Staging one sign with the level graphs the model keeps between runs stages what a
// fresh context stages, after every kind of change of what the graphs were built from,
// errors included: as the product runs it (the kept graphs trusted by their revisions)
// and with the kept index checks on (every graph taken also compared with a fresh one).
TEST(GenerationDifferential, StagingWithKeptLevelGraphsEqualsAFreshContextAfterEveryEdit) {
    const bool checks = lib_model::kept_index_checks();
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "kept index checks on" : "kept index checks off");
        lib_model::set_kept_index_checks(checked);
        int staged = 0;
        for (std::uint32_t seed = 1; seed <= 120; ++seed) {
            SCOPED_TRACE(fmt::format("seed {}", seed));
            RandomProject random(seed);
            if (random.points.empty() || random.signs.empty()) continue;
            std::mt19937_64 rng(seed);
            auto& model = random.project.model;
            for (int round = 0; round < 12; ++round) {
                const auto& [name, edit] = kept_graph_edits()[rng() % kept_graph_edits().size()];
                SCOPED_TRACE(name);
                edit(random, rng);
                for (int k = 0; k < 3; ++k) {
                    const SignKey sign = random.signs[rng() % random.signs.size()];
                    ASSERT_NO_FATAL_FAILURE(expect_kept_staging_equals_fresh(model, sign, staged));
                }
            }
        }
        EXPECT_GT(staged, 1000);
    }
    lib_model::set_kept_index_checks(checks);
}

// Staging signs through the route candidates the model keeps for the last few decision
// points stages what a fresh context stages, after every kind of change of what the
// routes depend on (the path network, the dictionary, the length unit), errors included:
// a few signs staged again and again between the edits, so that most stagings take
// kept candidates, as the product runs it and with the kept index checks on (every
// kept list handed out also compared with a fresh one).
TEST(GenerationDifferential, StagingWithKeptRouteCandidatesEqualsAFreshContextAfterEveryEdit) {
    const bool checks = lib_model::kept_index_checks();
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "kept index checks on" : "kept index checks off");
        lib_model::set_kept_index_checks(checked);
        int staged = 0;
        int with_kept_points = 0;
        for (std::uint32_t seed = 1; seed <= 120; ++seed) {
            SCOPED_TRACE(fmt::format("seed {}", seed));
            RandomProject random(seed);
            if (random.points.empty() || random.signs.empty()) continue;
            std::mt19937_64 rng(seed * 7919);
            auto& model = random.project.model;
            // Two signs of the project, staged over and over.
            const std::array<SignKey, 2> chosen{random.signs[rng() % random.signs.size()],
                                                random.signs[rng() % random.signs.size()]};
            for (int round = 0; round < 16; ++round) {
                const auto& [name, edit] = kept_graph_edits()[rng() % kept_graph_edits().size()];
                SCOPED_TRACE(name);
                edit(random, rng);
                for (int k = 0; k < 4; ++k) {
                    const SignKey sign = chosen[rng() % chosen.size()];
                    ASSERT_NO_FATAL_FAILURE(expect_kept_staging_equals_fresh(model, sign, staged));
                    if (model.kept_route_candidates->kept_points() > 0) ++with_kept_points;
                }
            }
            EXPECT_LE(model.kept_route_candidates->kept_points(), sm::KeptRouteCandidates::kKeptPoints);
        }
        EXPECT_GT(staged, 1000);
        // Most stagings ran with kept points (the signs at decision points).
        EXPECT_GT(with_kept_points, staged / 2);
    }
    lib_model::set_kept_index_checks(checks);
}

// The representative leaf that staging looks up through a plan's leaves indexed by
// target is the one the plain scan over the leaves picks, for every message of every
// plan of random projects (ties between equally good leaves included).
TEST(GenerationDifferential, IndexedRepresentativeLeafIsThePlainScansOnRandomProjects) {
    int looked_up = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        RandomProject random(seed);
        sm::GenerationContext context(random.project.model);
        for (const NodeIndex point : random.points) {
            const auto signs = sm::route_aggregation_plans_for_signs_at_decision_point(context, point);
            if (!signs) continue;
            for (const auto& entry : *signs) {
                for (const auto& plan : entry.plans) {
                    const sm::RepresentativeLeaves indexed(plan.leaves);
                    for (const auto* list : {&plan.messages, &plan.overflow_messages}) {
                        for (const auto& message : *list) {
                            EXPECT_EQ(indexed.find(message),
                                      sm::representative_leaf_candidate_for_aggregated(plan.leaves, message));
                            ++looked_up;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(looked_up, 1000);
}

}  // namespace generation_differential_test
