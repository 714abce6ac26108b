#pragma once
// The destination planner: for one sign face, which destinations the face announces one
// by one and which as one destination-group message, within the face's capacity.
//
// Groups (`PlannerGroups`, built once per dictionary and unit and shared by every
// planner of a generation run):
// - effective hierarchy: the hierarchy derived from the member sets
//   (lib_model/dest_dict/hierarchy.hpp) with every group given an entry, plus the
//   override rows whose both ends exist, appended unless already listed; each list then
//   sorted (destinations before groups, by id) without repeats;
// - depth: 0 for a group without group children, else 1 + its deepest group child,
//   visiting the groups in id order; a group met again while it is being visited counts
//   0, which cuts cycles (A and B children of each other: A, visited first, gets 2, B 1);
// - one `GroupContext` per group, active or not, sorted stably by
//   `group_disclosure_order` (lib_model/planner/destination/scoring.hpp); distances
//   are metres × `units_per_metre`.
//
// `aggregate` runs the passes over a face's leaves:
// 1. the leaves sorted stably by `cmp_leaf_candidate`, one item per leaf;
// 2. disclosure, group by group from the top of the hierarchy, for groups with two or
//    more member destinations and leaves on the face whose items the group covers
//    without straddling (`groups_considered` counts these): partial sign coverage
//    (the face lacks some of the group's sign-wide targets) and a sibling first-hop
//    conflict leave the group expanded with a trace; two or more first hops expand it
//    when the group's override or else the policy says so (items keep their leaves,
//    those passed through get reason `Ambiguity`), otherwise a suppression is traced;
//    then an active group collapses into one item unless its representative distance
//    exceeds its signing distance or lies below its expansion threshold;
// 3. while the items exceed the capacity: the best merge of one group's items (a group
//    with two or more destinations, active, not in conflict, covering two or more items
//    without straddling, within its signing distance, on one first hop where mixed
//    merges are forbidden), ranked by `cmp_merge_candidate_scores`, every round traced
//    with all its candidates, until none is left;
// 4. the items beyond the capacity by `cmp_item_for_retention` overflow (each traced
//    with the cutoff of the last retained item); both lists in `cmp_item_for_output`
//    order become the plan's messages.
// The working list always holds every leaf in exactly one item. Traces come in the
// order decided. The passes never fail.
//
// Plans for messages alone (`PlanDetail::MessagesOnly`): the same plan without its
// traces and without the messages' covered destination lists (empty), for callers that
// turn plans into sign messages and read neither; every other list and counter is the
// same as the traced plan's. Traced is the default.
//
// Capacity steps: the first two passes do not depend on the capacity, so
// `prepare` runs them once and `finish` runs the last two for one capacity; a plan is
// `finish(prepare(...))`, the same as `aggregate`. The capacity rounds do not depend on
// the capacity either, only where they stop: `finish_for_capacities` plans a face for
// its growing capacity steps with one run of the rounds.
//
// The supporting operations below are those the passes are described with; the passes
// themselves work on a leaf-to-item map so that a group's covering items cost one look
// per leaf of the group.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/planner/destination/planner_types.hpp"
#include "lib_model/planner/id_index.hpp"
#include "lib_model/planner/plan.hpp"
#include "lib_model/planner/route_candidates.hpp"
#include "lib_model/sign/sign_face_ref.hpp"

namespace lib_model::messaging::destination {

// Per group, a list of path point ids, ascending without repeats.
using GroupPointMap = std::map<DestinationGroupId, std::vector<PathPointId>>;

// The groups of one dictionary as planners see them.
struct PlannerGroups {
    std::vector<GroupContext> contexts;  // in disclosure order
    // The dictionary's destinations and the groups' member destinations, numbered in
    // ascending id order.
    IdIndex<DestinationId> destinations;
    // The contexts of destination n: `context_list[context_starts[n] ..
    // context_starts[n + 1])`, by ascending position in `contexts`.
    std::vector<std::uint32_t> context_starts;
    std::vector<std::uint32_t> context_list;

    // Each destination's contexts, by ascending position in `contexts` (none for a
    // destination of no group).
    std::span<const std::uint32_t> contexts_for(const DestinationId& destination) const {
        return contexts_of(destinations.find(destination));
    }
    // The same by the destination's number (kNone: none).
    std::span<const std::uint32_t> contexts_of(std::uint32_t n) const {
        if (n == IdIndex<DestinationId>::kNone) return {};
        return std::span<const std::uint32_t>(context_list).subspan(context_starts[n],
                                                                    context_starts[n + 1] - context_starts[n]);
    }

    static std::shared_ptr<const PlannerGroups> build(const dest_dict::model::DestinationDictionary& dictionary,
                                                      float units_per_metre);
    // The same over the dictionary's membership index, when the caller has one already.
    static std::shared_ptr<const PlannerGroups> build(const dest_dict::model::DestinationDictionary& dictionary,
                                                      float units_per_metre,
                                                      const dest_dict::model::MembershipIndex& memberships);
};

// The effective hierarchy children of every group (see the banner).
[[nodiscard]] std::map<DestinationGroupId, std::vector<DestinationNodeRef>> effective_hierarchy_children(
    const dest_dict::model::DestinationDictionary& dictionary);

// A representative route of several leaves.
struct RepresentativeRoute {
    std::optional<Direction> direction;
    PathPointId first_hop_point_id;
    float distance = 0.0f;
    bool operator==(const RepresentativeRoute&) const = default;
};

// One face after the passes that do not depend on the capacity.
// The kind of spare lists (lib_model/planner/spare_lists.hpp) that hold a face's leaves:
// the leaves handed to `prepare`, the prepared face's and the plan's.
struct FaceLeavesUse;

struct PreparedFace {
    SignFaceRef sign_face;
    PathPointId decision_point_id;
    std::vector<RouteLeafCandidate> leaves;  // sorted
    std::vector<PlannerItem> items;          // after disclosure, in list order
    std::vector<RouteAggregationTrace> traces;
    std::uint64_t groups_considered = 0;
    std::uint64_t groups_collapsed = 0;
    std::uint64_t ambiguity_expansions = 0;
    // The capacity merges' possible groups (positions in the contexts) with their leaves.
    struct MergeGroup {
        std::uint32_t context = 0;
        std::vector<std::uint64_t> leaf_indices;
        PlannerItem item;
        RouteAggregationMergeCandidateTrace trace;  // `reduction` set per round
    };
    std::vector<MergeGroup> merge_groups;
    // Each leaf's target and destination ranked among the face's distinct ones by
    // ascending id, so that the id sets of traces and messages sort as small numbers.
    struct IdRanks {
        static constexpr std::uint32_t kNone = IdIndex<DestinationId>::kNone;
        std::vector<std::uint32_t> target_of_leaf;
        std::vector<PathPointId> targets;                // by rank
        std::vector<std::uint32_t> destination_of_leaf;  // kNone without a destination
        std::vector<DestinationId> destinations;         // by rank
    };
    IdRanks ranks;
    bool expand_on_ambiguity = true;
    bool mixed_first_hop_merges_forbidden = false;
};

// What a plan holds beside its messages.
enum class PlanDetail : std::uint8_t { Traced, MessagesOnly };

class DestinationPlanner {
public:
    // A planner with its own group contexts.
    static DestinationPlanner create(const dest_dict::model::DestinationDictionary& dictionary,
                                     RouteDisclosurePolicy policy, float units_per_metre);
    // A planner over shared group contexts of `dictionary`.
    DestinationPlanner(const dest_dict::model::DestinationDictionary& dictionary, RouteDisclosurePolicy policy,
                       std::shared_ptr<const PlannerGroups> groups, PlanDetail detail = PlanDetail::Traced);

    const RouteDisclosurePolicy& policy() const { return policy_; }
    PlanDetail detail() const { return detail_; }
    const dest_dict::model::DestinationDictionary& dictionary() const { return *dictionary_; }

    [[nodiscard]] RouteAggregationPlan aggregate(const SignFaceRef& sign_face, const PathPointId& decision_point_id,
                                                 std::vector<RouteLeafCandidate> leaves,
                                                 const GroupPointMap& required_targets_by_group,
                                                 const GroupPointMap& sibling_first_hops_by_group) const;
    [[nodiscard]] PreparedFace prepare(const SignFaceRef& sign_face, const PathPointId& decision_point_id,
                                       std::vector<RouteLeafCandidate> leaves,
                                       const GroupPointMap& required_targets_by_group,
                                       const GroupPointMap& sibling_first_hops_by_group) const;
    // The plan of a prepared face under this planner's policy, which must agree with
    // the preparing planner's in everything but the capacity.
    [[nodiscard]] RouteAggregationPlan finish(const PreparedFace& face) const;
    // The same, taking the prepared face's lists over.
    [[nodiscard]] RouteAggregationPlan finish(PreparedFace&& face) const;
    // The plan of a prepared face for the first of a rising chain of capacities (at
    // least one, ascending) under which nothing overflows, or else for the last; this
    // planner's policy gives everything but the capacity. It equals `finish` under that
    // capacity: the capacity rounds run once, for the smallest capacity, and those of a
    // larger one are the first of them, up to where its items fit.
    [[nodiscard]] RouteAggregationPlan finish_for_capacities(const PreparedFace& face,
                                                             std::span<const std::uint64_t> capacities) const;
    [[nodiscard]] RouteAggregationPlan finish_for_capacities(PreparedFace&& face,
                                                             std::span<const std::uint64_t> capacities) const;

    // --- Supporting operations ---------------------------------------------------------
    static std::optional<RepresentativeRoute> representative_route_for_indices(
        std::span<const std::uint64_t> leaf_indices, std::span<const RouteLeafCandidate> leaves,
        bool allow_mixed_first_hops);
    static std::optional<PlannerItem> build_aggregated_item(const DestinationNodeRef& display_ref,
                                                            std::vector<std::uint64_t> leaf_indices,
                                                            AggregationReason reason,
                                                            std::span<const RouteLeafCandidate> leaves,
                                                            float start_weight, bool allow_mixed_first_hops);

private:
    // `owned`, when given, is `face`, whose lists the plan takes over.
    RouteAggregationPlan finish_prepared(const PreparedFace& face, PreparedFace* owned,
                                         std::span<const std::uint64_t> capacities) const;

    const dest_dict::model::DestinationDictionary* dictionary_;
    RouteDisclosurePolicy policy_;
    std::shared_ptr<const PlannerGroups> groups_;
    PlanDetail detail_ = PlanDetail::Traced;
};

}  // namespace lib_model::messaging::destination
