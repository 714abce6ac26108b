// Sign-message planning on small hand-made projects: the worked cases of route choices,
// signing limits, group depths, capacity steps, the fingerpost limit and the selection
// overrides (the random comparisons live in generation_differential_test.cpp).

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "generation_fixtures.hpp"
#include "lib_model/planner/destination/planner.hpp"
#include "lib_model/generation/aggregate.hpp"
#include "lib_model/generation/auto_select.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/routing/route_choices.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace sign_message_planning_test {

namespace {

using namespace generation_fixtures;
using lib_model::messaging::AggregationReason;
using lib_model::messaging::RouteAggregatedMessage;
using lib_model::messaging::RouteAggregationPlan;
using lib_model::messaging::RouteAggregationTraceDetail;
using lib_model::messaging::RouteLeafCandidate;
using lib_model::routing::RouteChoiceFilterReason;
using lib_model::routing::RouteChoiceRejectReason;
using lib_model::sign::sign_type::FingerpostConfig;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgManual;
namespace sm = lib_model::model::sign_messages;
namespace planner = lib_model::messaging::destination;
namespace routing = lib_model::routing;

// A decision point with two segments (weights 2.0 and 1.0) both leading to one target.
struct TwoWays {
    // Both ways are 10 + 10 = 20 long, so distance cannot separate them and the weight of the
    // first segment has to decide.
    TestProject p;
    NodeIndex dp, a, b, t;
    EdgeIndex heavy, light;
    TwoWays() {
        dp = p.decision({0, 0});
        a = p.support({0, 10});
        b = p.support({10, 0});
        t = p.target({10, 10}, p.destination(5));
        heavy = p.join(dp, a, 2.0f);
        light = p.join(dp, b, 1.0f);
        // The second legs take the default weight on both ways. The segment lengths are updated
        // only after all four joins, since the route distances checked below depend on them.
        p.join(a, t);
        p.join(b, t);
        (void)p.model.update_all_pathsegment_length();
    }
};

TEST(RouteChoices, TheHeavierFirstSegmentWinsAndTheOtherIsRejectedOrFiltered) {
    for (const bool keep_best : {false, true}) {
        TwoWays w;
        // The setting belongs to the decision point and is made before either query, so both see
        // the same rule. A new project in each pass keeps the two cases apart.
        w.p.at(w.dp).only_keep_best_route_per_target = keep_best;
        const auto availability = routing::available_route_choice_availability_for_dp(w.p.model, w.dp);
        ASSERT_TRUE(availability);
        const auto diagnostics = routing::route_choice_diagnostics_for_dp_id(w.p.model, w.p.id(w.dp));
        ASSERT_TRUE(diagnostics);
        // There is one entry although two routes exist, because both lead to the same target.
        ASSERT_EQ(diagnostics->size(), 1u);
        const auto& d = diagnostics->front();
        EXPECT_EQ(d.accepted.first_hop_weight, 2.0f);
        EXPECT_EQ(d.accepted.distance, 20.0f);
        if (keep_best) {
            // With the setting on, the lighter route is taken out of the candidates. It is
            // therefore reported as filtered, and nothing is left to be rejected.
            ASSERT_EQ(availability->candidates.size(), 1u);
            ASSERT_EQ(availability->filtered.size(), 1u);
            // The reason carries the weight and distance of the route that was kept, 2.0 and 20,
            // not the 1.0 of the one filtered out.
            EXPECT_EQ(availability->filtered[0].reason,
                      (RouteChoiceFilterReason{RouteChoiceFilterReason::KeepBestRoutePerTarget{2.0f, 20.0f}}));
            EXPECT_TRUE(d.rejected.empty());
            EXPECT_EQ(d.filtered.size(), 1u);
        } else {
            // With the setting off, both routes remain candidates, the heavier one in front. The
            // lighter one only loses the comparison, so it counts as rejected.
            ASSERT_EQ(availability->candidates.size(), 2u);
            EXPECT_EQ(availability->candidates[0].first_hop_weight, 2.0f);
            ASSERT_EQ(d.rejected.size(), 1u);
            // The winner's weight comes first, then that of the rejected route.
            EXPECT_EQ(d.rejected[0].reason,
                      (RouteChoiceRejectReason{RouteChoiceRejectReason::FirstHopWeight{2.0f, 1.0f}}));
            EXPECT_TRUE(d.filtered.empty());
        }
    }
}

TEST(RouteChoices, SigningLimitIsTheSmallestFiniteValueOfActiveGroupsAndTheDestination) {
    TestProject p;
    // The destination allows 200, the active group 100 and the inactive one 50. The smallest value
    // that counts is 100; if the inactive group were read, the result would be 50.
    const auto d = p.destination(1, 200.0f);
    const auto active = p.group({d});
    const auto inactive = p.group({d});
    p.group_record(active).signing_distance_m = 100.0f;
    p.group_record(inactive).signing_distance_m = 50.0f;
    p.group_record(inactive).is_active = false;
    EXPECT_EQ(routing::effective_destination_signing_distance_in_model_units(p.model, d), 100.0f);

    TestProject mm;
    // The limits are given in metres and returned in model units, so 500 becomes about 500000
    // here, while the 100 above came back unchanged.
    mm.model.length_unit = lib_model::units::LengthUnit::Millimeter;
    const auto far = mm.destination(1, 500.0f);
    // Not-a-number stands for a limit that was not set. With no group to supply one either, the
    // result is empty rather than a number.
    const auto unset = mm.destination(1, std::numeric_limits<float>::quiet_NaN());
    // 500 / 0.001f in 32-bit floats: 499999.97.
    EXPECT_FLOAT_EQ(*routing::effective_destination_signing_distance_in_model_units(mm.model, far), 500000.0f);
    EXPECT_EQ(routing::effective_destination_signing_distance_in_model_units(mm.model, unset), std::nullopt);
}

TEST(DestinationPlanner, GroupsThatContainEachOtherGetFiniteDepths) {
    TestProject p;
    const auto d1 = p.destination();
    const auto d2 = p.destination();
    const auto a = p.group({d1});
    const auto b = p.group({d2});
    auto& dictionary = p.model.destination_dictionary_mut();
    // The two overrides put b under a and a under b, so a walk that followed children without
    // remembering where it had been would not end.
    dictionary.add_hierarchy_override({a, lib_model::dest_dict::model::DestinationNodeRef::group(b)});
    dictionary.add_hierarchy_override({b, lib_model::dest_dict::model::DestinationNodeRef::group(a)});
    const auto groups = planner::PlannerGroups::build(dictionary, 1.0f);
    const auto depth_of = [&](const lib_model::DestinationGroupId& id) {
        for (const auto& c : groups->contexts) {
            if (c.group_id == id) return c.depth;
        }
        // A value outside the expected depths, so a group missing from the contexts fails the
        // checks. It is spelled as a 64-bit value because both returns of the lambda must have the
        // same type.
        return std::uint64_t{99};
    };
    // The group met first (lower id) is the outer one of the walk.
    const auto first = std::min(a, b);
    const auto second = std::max(a, b);
    // Depth counts from the inside outwards: the inner group has 1 and the group around it 1 + 1 =
    // 2. The link back to the outer group adds nothing.
    EXPECT_EQ(depth_of(first), 2u);
    EXPECT_EQ(depth_of(second), 1u);
    EXPECT_EQ(groups->contexts.front().group_id, first);
}

// Leaves handed to the planner in any order, a target listed twice, with or without a
// leaf whose destination the dictionary lacks, in a small and a large dictionary: the
// covered id lists of messages and traces still come ascending without repeats,
// whatever the order.
TEST(DestinationPlanner, IdListsAreSetsWhateverTheOrderOfTheLeaves) {
    // The extra destinations appear in no leaf. They only make the dictionary large, so that both
    // sizes must give the same lists.
    for (const int others : {0, 3000}) {
        TestProject p;
        for (int i = 0; i < others; ++i) (void)p.destination();
        const auto d1 = p.destination();
        const auto d2 = p.destination();
        (void)p.group({d1, d2});
        // All leaves share this hop and one direction, so only their destinations decide which of
        // them can be combined. The fixed ids make t1, t2 and t3 ascend in that order.
        const PathPointId hop(lib_utils::Uuid::from_u64_pair(1, 1));
        const PathPointId t1(lib_utils::Uuid::from_u64_pair(2, 1));
        const PathPointId t2(lib_utils::Uuid::from_u64_pair(2, 2));
        const auto leaf = [&](const PathPointId& target, const lib_model::DestinationId& destination, float distance) {
            RouteLeafCandidate l;
            l.target_point_id = target;
            l.first_hop_point_id = hop;
            l.distance = distance;
            l.destination_id = destination;
            l.direction = Direction::Forward;
            return l;
        };
        const PathPointId t3(lib_utils::Uuid::from_u64_pair(2, 3));
        // This id is never added to the dictionary, so its leaf belongs to no group.
        const lib_model::DestinationId stranger(lib_utils::Uuid::from_u64_pair(9, 9));
        const auto planner = planner::DestinationPlanner::create(p.model.destination_dictionary, {}, 1.0f);
        for (const bool with_stranger : {false, true}) {
            // Both orders hold the same three leaves. Target t1 comes twice, at distances 40 and
            // 50, so the lists below must drop one repeat as well as sort.
            std::vector<std::vector<RouteLeafCandidate>> orders = {
                {leaf(t2, d2, 30.0f), leaf(t1, d1, 40.0f), leaf(t1, d1, 50.0f)},
                {leaf(t1, d1, 50.0f), leaf(t2, d2, 30.0f), leaf(t1, d1, 40.0f)},
            };
            if (with_stranger) {
                for (auto& leaves : orders) leaves.push_back(leaf(t3, stranger, 10.0f));
            }
            // Declared inside this loop so that plans are compared only between orders of the same
            // leaves, not between the cases with and without the stranger.
            std::optional<RouteAggregationPlan> first;
            for (const auto& leaves : orders) {
                const auto plan = planner.aggregate({SignKey{}, 0}, PathPointId{}, leaves, {}, {});
                ASSERT_EQ(plan.groups_collapsed, 1u);
                // The two grouped destinations share one message, and the stranger keeps a message
                // of its own.
                ASSERT_EQ(plan.messages.size(), with_stranger ? 2u : 1u);
                ASSERT_EQ(plan.traces.size(), 1u);
                // Found by its two covered targets, so the check does not depend on where the
                // planner puts the group message.
                const auto group_message =
                    std::find_if(plan.messages.begin(), plan.messages.end(),
                                 [](const auto& m) { return m.covered_target_point_ids.size() == 2; });
                ASSERT_NE(group_message, plan.messages.end());
                const std::vector<PathPointId> targets{t1, t2};
                // The dictionary hands out the ids of d1 and d2, so either may be the smaller one.
                const std::vector<lib_model::DestinationId> destinations{std::min(d1, d2), std::max(d1, d2)};
                EXPECT_EQ(group_message->covered_target_point_ids, targets);
                EXPECT_EQ(group_message->covered_destination_ids, destinations);
                EXPECT_EQ(plan.traces[0].covered_target_point_ids, targets);
                EXPECT_EQ(plan.traces[0].covered_destination_ids, destinations);
                // Counts leaves, not targets: the repeated t1 is included, so this is 3 while the
                // target list has two ids.
                EXPECT_EQ(plan.traces[0].covered_leaf_count, 3u);
                for (const auto& message : plan.messages) {
                    if (message.covered_target_point_ids == std::vector<PathPointId>{t3}) {
                        EXPECT_EQ(message.covered_destination_ids, std::vector<lib_model::DestinationId>{stranger});
                    }
                }
                if (first) {
                    EXPECT_EQ(plan.messages, first->messages);
                }
                first = plan;
            }
        }
    }
}

// Leaf items that tie on every field the retention and output orders read (same weight,
// distance, destination and first hop): the capacity keeps the first of the items sorted
// stably for retention, and each list comes sorted stably for output from there, so tied
// items keep their earlier order; the overflow's traces come in retention order. Checked
// against those stable sorts on random faces of few distinct values, every capacity from
// none kept to all, traced and for messages alone.
TEST(DestinationPlanner, CapacityKeepsTiedItemsInTheirStableOrders) {
    TestProject p;
    const std::vector<lib_model::DestinationId> destinations{p.destination(), p.destination(), p.destination()};
    const std::vector<PathPointId> hops{PathPointId(lib_utils::Uuid::from_u64_pair(1, 2)),
                                        PathPointId(lib_utils::Uuid::from_u64_pair(1, 1))};
    int overflowing_plans = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        // The output of mt19937 is fixed by the standard and a plain remainder is taken from it,
        // so a seed gives the same faces on any platform. Library distributions would not promise
        // that.
        const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        // Gives 8 to 31 leaves.
        std::vector<RouteLeafCandidate> leaves(8 + pick(24));
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            RouteLeafCandidate& leaf = leaves[i];
            // The target is in neither sort key, so it shows which of several tied items was kept
            // and where it ended up.
            leaf.target_point_id = PathPointId(lib_utils::Uuid::from_u64_pair(2, random()));
            leaf.first_hop_point_id = hops[pick(hops.size())];
            // Two distances, two weights, three destinations and two hops make 2 * 2 * 3 * 2 = 24
            // combinations, so faces with more than 24 leaves are certain to hold ties and smaller
            // ones often do.
            leaf.distance = pick(2) == 0 ? 5.0f : 10.0f;
            leaf.priority_weight = pick(3) == 0 ? 2.0f : 1.0f;
            leaf.destination_id = destinations[pick(destinations.size())];
            leaf.direction = Direction::Forward;
        }
        // Goes one past the number of leaves, so that the cases of an exactly full face and of a
        // face with room to spare are covered too.
        for (std::uint64_t capacity = 0; capacity <= leaves.size() + 1; ++capacity) {
            for (const auto detail : {planner::PlanDetail::Traced, planner::PlanDetail::MessagesOnly}) {
                SCOPED_TRACE(fmt::format("seed {}, {} leaves, capacity {}, traced {}", seed, leaves.size(), capacity,
                                         detail == planner::PlanDetail::Traced));
                lib_model::messaging::RouteDisclosurePolicy policy;
                policy.capacity = capacity;
                // The variable has the same name as the namespace alias. The planner:: in its own
                // arguments still finds the namespace, because a name before :: is looked up among
                // namespaces and types only.
                const planner::DestinationPlanner planner(
                    p.model.destination_dictionary, policy,
                    planner::PlannerGroups::build(p.model.destination_dictionary, 1.0f), detail);
                const auto plan = planner.aggregate({SignKey{}, 0}, PathPointId{}, leaves, {}, {});
                // No groups: one item per leaf, in the planner's leaf order.
                const auto& items = plan.leaves;
                ASSERT_EQ(items.size(), leaves.size());
                // The weight is negated so that heavier items sort first. An item of weight 2.0 at
                // distance 10 therefore goes before one of weight 1.0 at distance 5, since -2 <
                // -1; distance only decides between equal weights.
                const auto retention_key = [&](std::size_t i) {
                    return std::make_tuple(-items[i].priority_weight, items[i].distance, items[i].destination_id,
                                           items[i].first_hop_point_id);
                };
                // Output goes by hop first, then nearer, then heavier. It reads the same four
                // fields as the retention key, so items that tie in one order also tie in the
                // other.
                const auto output_key = [&](std::size_t i) {
                    return std::make_tuple(items[i].first_hop_point_id, items[i].distance, -items[i].priority_weight,
                                           items[i].destination_id);
                };
                std::vector<std::size_t> order(items.size());
                std::iota(order.begin(), order.end(), std::size_t{0});
                const bool overflows = items.size() > capacity;
                // When everything fits there is nothing to choose, so the items go to the output
                // sort straight from leaf order.
                if (overflows) {
                    std::stable_sort(order.begin(), order.end(),
                                     [&](std::size_t a, std::size_t b) { return retention_key(a) < retention_key(b); });
                }
                // The minimum keeps the cut inside the list: with 8 leaves and a capacity of 9 it
                // falls at the end and the overflow is empty.
                const auto cut = order.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(capacity, order.size()));
                std::vector<std::size_t> retained(order.begin(), cut);
                std::vector<std::size_t> overflow(cut, order.end());
                // Copied before the next loop sorts the overflow for output, because the traces
                // are expected in retention order.
                const std::vector<std::size_t> overflow_by_retention = overflow;
                for (auto* list : {&retained, &overflow}) {
                    std::stable_sort(list->begin(), list->end(),
                                     [&](std::size_t a, std::size_t b) { return output_key(a) < output_key(b); });
                }
                // Without groups a message covers a single leaf, so each expected list holds one
                // target.
                const auto targets_of = [&](const std::vector<std::size_t>& positions) {
                    std::vector<std::vector<PathPointId>> targets;
                    for (const std::size_t i : positions) targets.push_back({items[i].target_point_id});
                    return targets;
                };
                const auto shown_targets = [](const std::vector<RouteAggregatedMessage>& messages) {
                    std::vector<std::vector<PathPointId>> targets;
                    for (const auto& m : messages) targets.push_back(m.covered_target_point_ids);
                    return targets;
                };
                EXPECT_EQ(shown_targets(plan.messages), targets_of(retained));
                EXPECT_EQ(shown_targets(plan.overflow_messages), targets_of(overflow));
                EXPECT_EQ(plan.face_overflow_count, overflow.size());
                // The overflow targets are expected by position in plan.leaves, which is neither
                // the retention nor the output order, so the positions are sorted again.
                std::vector<std::size_t> overflowed = overflow;
                std::sort(overflowed.begin(), overflowed.end());
                std::vector<PathPointId> overflow_targets;
                for (const std::size_t i : overflowed) overflow_targets.push_back(items[i].target_point_id);
                EXPECT_EQ(plan.overflow_target_point_ids, overflow_targets);
                if (detail == planner::PlanDetail::Traced) {
                    std::vector<std::vector<PathPointId>> traced;
                    for (const auto& trace : plan.traces) traced.push_back(trace.covered_target_point_ids);
                    EXPECT_EQ(traced, targets_of(overflow_by_retention));
                    // With a capacity of 0 no item is kept, so there is no last one to compare
                    // with, and capacity - 1 would wrap around.
                    if (capacity > 0 && overflows) {
                        // The cutoff is the last item kept in retention order. It is read from
                        // order, which the output sorts leave alone because they work on copies.
                        const auto& last = items[order[capacity - 1]];
                        for (const auto& trace : plan.traces) {
                            const auto* detail_of = trace.detail.get_if<RouteAggregationTraceDetail::CapacityOverflow>();
                            ASSERT_NE(detail_of, nullptr);
                            ASSERT_TRUE(detail_of->cutoff.has_value());
                            EXPECT_EQ(detail_of->cutoff->distance, last.distance);
                            EXPECT_EQ(detail_of->cutoff->priority_weight, last.priority_weight);
                        }
                    }
                } else {
                    EXPECT_TRUE(plan.traces.empty());
                }
                if (overflows && capacity > 0) ++overflowing_plans;
            }
        }
    }
    // Guards against a loop that checks next to nothing. With at least 8 leaves there are 7 or
    // more overflowing capacities above 0, so 40 seeds and two detail levels give at least 40 * 7
    // * 2 = 560 plans.
    EXPECT_GT(overflowing_plans, 500);
}

TEST(AggregationPlans, CapacityGrowsByStepsAndMissingCapacityLogsAtDebug) {
    TestProject p;
    const NodeIndex dp = p.decision({0, 0});
    // The capacity starts at 4, grows by 2 and stops at 8. The type lists one face only, so face
    // index 1, asked about further down, has none.
    const auto type = p.flat_type(SignCategory::Direction, {{Direction::Forward}}, FaceMessageCapacity{4, 2, 8});
    const SignKey key = p.sign(type, SignCategory::Direction, dp, 0.0f, 2);
    SignMsgManual manual;
    manual.sfk = {key, 0};
    manual.selected = true;
    p.message({manual});
    sm::GenerationContext context(p.model);
    const auto& sign = *p.model.signs.get(key);
    std::vector<std::optional<std::uint64_t>> capacities;
    for (std::uint64_t step = 0; step < 4; ++step) {
        capacities.push_back(sm::route_disclosure_policy_for_signface(context, {key, 0}, sign, step).capacity);
    }
    // Steps 0 to 3 give 4, 6, 8 and again 8, since 10 is above the maximum. The selected manual
    // message takes one slot each time, which leaves 3, 5, 7 and 7.
    EXPECT_EQ(capacities, (std::vector<std::optional<std::uint64_t>>{3, 5, 7, 7}));

    // Installed just before the call under test, so the single captured line belongs to that call.
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    const auto beyond = sm::route_disclosure_policy_for_signface(context, {key, 1}, sign, 0);
    // An unknown capacity is reported as no value, which is different from a capacity of 0.
    EXPECT_EQ(beyond.capacity, std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    // Calling rfind with position 0 tests whether the line starts with this text. The rest of the
    // line is left open.
    EXPECT_EQ(log.lines()[0].rfind("DEBUG|lib_model::model::sign_messages::aggregate|Missing message capacity", 0), 0u)
        << log.lines()[0];
}

// Builds a message for a single target, leaving the fields that the selection tests do not look at
// on their defaults.
RouteAggregatedMessage message_to(const PathPointId& target, float weight, const PathPointId& hop) {
    RouteAggregatedMessage m;
    m.covered_target_point_ids = {target};
    m.first_hop_point_id = hop;
    m.priority_weight = weight;
    m.direction = Direction::Forward;
    return m;
}

TEST(AutomaticSelection, FingerpostKeepsTheBestMessagesWithinTheSignWideLimit) {
    TestProject p;
    const NodeIndex dp = p.decision({0, 0});
    FingerpostConfig config;
    config.same_direction_tolerance_deg = 90;
    // The limit covers the whole sign, manual messages included: 6 less the two manual ones below
    // leaves four slots for six automatic messages. The limit per direction is 3, as many as each
    // plan holds.
    config.max_msg_per_sign = 6;
    config.max_msg_per_dir = 3;
    const auto type = p.fingerpost_type(config);
    const SignKey key = p.sign(type, SignCategory::Direction, dp);
    for (int i = 0; i < 2; ++i) {
        SignMsgManual manual;
        manual.sfk = {key, static_cast<std::uint8_t>(i)};
        manual.selected = true;
        p.message({manual});
    }
    std::vector<RouteAggregationPlan> plans(2);
    const PathPointId hop(lib_utils::Uuid::from_u64_pair(1, 1));
    for (std::uint8_t f = 0; f < 2; ++f) {
        plans[f].sign_face = {key, f};
        for (int i = 0; i < 3; ++i) {
            // The face number goes into the first half of the id, so no target is shared between
            // the two arms.
            const PathPointId target(lib_utils::Uuid::from_u64_pair(10 + f, static_cast<std::uint64_t>(i)));
            plans[f].messages.push_back(message_to(target, static_cast<float>(10 * (f + 1) + i), hop));
        }
    }
    sm::GenerationContext context(p.model);
    // The plans are changed in place, and all faces of the sign are passed together because the
    // weakest messages are sought across both arms.
    sm::enforce_fingerpost_signwide_capacity(context, key, *p.model.signs.get(key), plans);
    // Weights 10, 11, 12 on the first arm and 20, 21, 22 on the second: the four best stay.
    ASSERT_EQ(plans[0].messages.size(), 1u);
    EXPECT_EQ(plans[0].messages[0].priority_weight, 12.0f);
    EXPECT_EQ(plans[1].messages.size(), 3u);
    ASSERT_EQ(plans[0].overflow_messages.size(), 2u);
    EXPECT_EQ(plans[0].overflow_messages[0].reason, AggregationReason::Capacity);
    EXPECT_EQ(plans[0].sign_wide_overflow_count, 2u);
    // Using at instead of [] makes a missing trace fail the test with an exception rather than
    // read past the end.
    const auto* overflow = plans[0].traces.at(0).detail.get_if<RouteAggregationTraceDetail::CapacityOverflow>();
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->max, 6u);
    // Counts the two manual messages together with the four automatic ones that stay, so it equals
    // the maximum.
    EXPECT_EQ(overflow->retained, 6u);
    EXPECT_EQ(overflow->overflowed, 2u);
    EXPECT_TRUE(overflow->sign_wide);
    // The cutoff is the weakest automatic message that was kept, the one of weight 12 on the first
    // arm.
    EXPECT_EQ(overflow->cutoff->priority_weight, 12.0f);
}

TEST(AutomaticSelection, AForcedOnMessageTakesTheSlotOfTheWeakestSelectedOne) {
    TestProject p;
    const NodeIndex dp = p.decision({0, 0});
    const auto type = p.flat_type(SignCategory::Direction, {{Direction::Forward}});
    const SignKey key = p.sign(type, SignCategory::Direction, dp);
    const SignFaceRef face{key, 0};
    const PathPointId hop(lib_utils::Uuid::from_u64_pair(1, 1));
    const PathPointId ta(lib_utils::Uuid::from_u64_pair(2, 1));
    const PathPointId tb(lib_utils::Uuid::from_u64_pair(2, 2));
    const PathPointId tc(lib_utils::Uuid::from_u64_pair(2, 3));
    RouteAggregationPlan plan;
    plan.sign_face = face;
    for (const auto& t : {ta, tb, tc}) {
        RouteLeafCandidate leaf;
        leaf.target_point_id = t;
        leaf.first_hop_point_id = hop;
        leaf.direction = Direction::Forward;
        plan.leaves.push_back(leaf);
    }
    // The state as the capacity step would leave it: two messages selected, and the one to tc,
    // with the lowest weight, overflowing.
    plan.messages = {message_to(ta, 9.0f, hop), message_to(tb, 8.0f, hop)};
    plan.overflow_messages = {message_to(tc, 1.0f, hop)};
    // The override is not part of the plan. It is picked up from this message in the model, which
    // has the same face, target and direction as the overflowing one.
    SignMsgDirAuto earlier;
    earlier.sfk = face;
    earlier.target_point = tc;
    earlier.direction = Direction::Forward;
    earlier.manual_selected_override = true;
    p.message({earlier});

    std::vector<RouteAggregationPlan> plans{plan};
    sm::GenerationContext context(p.model);
    sm::apply_auto_selection_overrides_for_sign(context, *p.model.signs.get(key), plans);
    const auto& result = plans[0];
    // The number of shown messages stays at two. The message to tc comes in, and tb with weight 8
    // gives way because ta has 9.
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(result.messages[0].covered_target_point_ids[0], tc);
    EXPECT_EQ(result.messages[0].manual_selected_override, true);
    // It is shown because of the override and not by its own weight, so it does not count as
    // automatically selected.
    EXPECT_FALSE(result.messages[0].auto_selected);
    EXPECT_EQ(result.messages[1].covered_target_point_ids[0], ta);
    ASSERT_EQ(result.overflow_messages.size(), 1u);
    EXPECT_EQ(result.overflow_messages[0].covered_target_point_ids[0], tb);
    // Marks that tb lost its place to an override.
    EXPECT_TRUE(result.overflow_messages[0].linked_override_active);
    // The list of overflowing targets has to follow the swap: it now names tb and no longer tc.
    EXPECT_EQ(result.overflow_target_point_ids, std::vector<PathPointId>{tb});
}

// The overrides a face can inherit are read from its current messages; the lists of the
// last faces asked about are kept. Asked for more faces than are kept, over and over and
// in a mixed order, every answer is still the face's own list.
TEST(GenerationContext, FaceOverridesAreEachFacesOwnHoweverManyFacesAreAsked) {
    TestProject p;
    // Five more than the context keeps, so some lists must be dropped and read again in the course
    // of the test.
    constexpr std::size_t kFaces = sm::GenerationContext::kListedFaces + 5;
    std::vector<lib_model::SignFaceRef> faces;
    std::vector<PathPointId> targets;
    for (std::size_t f = 0; f < kFaces; ++f) {
        // Two neighbouring numbers share a sign: 4 and 5 give faces 0 and 1 of sign 2. Lists kept
        // by sign alone would mix them up.
        const lib_model::SignFaceRef face{SignKey(lib_utils::Uuid::from_u64_pair(7, f / 2)),
                                          static_cast<std::uint8_t>(f % 2)};
        faces.push_back(face);
        targets.push_back(PathPointId(lib_utils::Uuid::from_u64_pair(8, f)));
        SignMsgDirAuto shown;
        shown.sfk = face;
        shown.target_point = targets.back();
        shown.direction = Direction::Left;
        // True for 0, 3, 6 and so on, false for the rest. An override of false is still an
        // override and must be listed, unlike the missing one below.
        shown.manual_selected_override = f % 3 == 0;
        (void)p.model.sign_messages.insert(lib_model::SignMsgKey(lib_utils::Uuid::from_u64_pair(9, f)), {shown});
        SignMsgDirAuto plain = shown;  // no override: not listed
        plain.target_point = PathPointId(lib_utils::Uuid::from_u64_pair(10, f));
        plain.manual_selected_override = std::nullopt;
        (void)p.model.sign_messages.insert(lib_model::SignMsgKey(lib_utils::Uuid::from_u64_pair(11, f)), {plain});
    }
    sm::GenerationContext context(p.model);
    std::vector<std::size_t> asked;
    for (int round = 0; round < 3; ++round) {
        // The middle round goes through the faces in steps of seven, wrapping at the end, so
        // successive requests are not neighbours. The rounds before and after it go in plain
        // order.
        for (std::size_t f = 0; f < kFaces; ++f) asked.push_back(round == 1 ? (f * 7) % kFaces : f);
    }
    for (const std::size_t f : asked) {
        const auto overrides = context.face_overrides(faces[f]);
        // A face has two messages in the model, so a size of 1 also shows that the one without an
        // override was skipped.
        ASSERT_EQ(overrides.size(), 1u) << f;
        EXPECT_EQ(overrides[0].target, targets[f]) << f;
        EXPECT_EQ(overrides[0].direction, Direction::Left) << f;
        EXPECT_EQ(overrides[0].value, f % 3 == 0) << f;
    }
    // This sign has no messages at all, so the answer must be empty and not a list left over from
    // another face.
    const lib_model::SignFaceRef bare{SignKey(lib_utils::Uuid::from_u64_pair(12, 0)), 0};
    EXPECT_TRUE(context.face_overrides(bare).empty());
}

}  // namespace

}  // namespace sign_message_planning_test
