#pragma once
// Route choices at a decision point: every route that leaves a decision point through
// one of its path segments and reaches a target point on the decision point's level,
// the routes set aside by their destination's signing distance or because the point
// keeps only its best route per target, and the diagnostics per target.
//
// Enumeration. The walks and searches never enter the decision point itself nor a point
// on another level; every other point (decision, target, supportive) is passable. For
// each segment of the decision point in ascending edge index (a segment back to the
// point itself yields nothing), the far end is the first-hop point, always looked at
// even when it lies on another level (nothing beyond it is then). Every target point
// that a depth-first walk from the first-hop point visits gets one route when a path to
// it exists: `distance` = the shortest path's cost (the sum of segment lengths, a
// segment whose length is not a number never used) + the first segment's length, and
// `path` = the decision point followed by that path. Among equally short paths the
// search's tie rule (lib_model/graph/search.hpp) picks one, so the path is a fixed
// function of the graph. One single-source search per first-hop point serves all its
// targets; the raw candidates come in the walk's order.
//
// Signing distance: the smallest finite `signing_distance_m` among the destination's
// active groups and the destination itself (IEEE total order), in model units (metres
// divided by the length unit's metres per unit). A route longer than it is filtered; an
// equal one stays, and so does any comparison with NaN. Targets without a bound
// destination are never filtered.
//
// Availability: the candidates sorted stably by `cmp_route_choice_candidates`; where the
// decision point keeps only its best route per target, the others of each target follow
// the signing-distance entries in `filtered`, in sorted order.
//
// Diagnostics: one entry per target that kept a route, in ascending target id; the
// first route is accepted, each other one rejected by first-hop weight, by distance at
// equal weight, or by the segment id tie-break; `filtered` is the target's filtered
// routes sorted by preference.
//
// Errors (from the path network lookups): "No weight for pathpoint {} found.",
// "No edge or its weight for index {} found.", "PathPoint with id {} not found". A point
// that is not a decision point yields empty lists and no diagnostics.
//
// `RouteChoiceContext` answers these for one unchanged model and keeps what repeated
// calls share: the membership index, each destination's signing limit, the search's
// working memory and, for the kept candidates, each level's compact graph
// (lib_model/routing/level_graph.hpp) searched in its place: first only the part of the
// level the first decision point asked about reaches, the whole level once a point
// outside that part asks. A generation run makes one for the whole run; the free functions make
// a fresh one per call. Not for use from two threads at once. The membership index is
// built from the model's dictionary on first use, or taken from `membership_source`
// when one is given (an index kept for a dictionary equal to the model's).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/graph/search.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/routing/level_graph.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::routing {

using graph::NodeIndex;

class RouteChoiceContext;

// The level graphs (with their points' signing limits) one context built, kept for the
// next context over the same model (`Model::kept_level_graphs`): a context given them
// takes them when the path network, the dictionary and the length unit are in the state
// they were built from (the graph's and the dictionary's revisions), otherwise it drops
// them; either way it hands back what it holds when it ends. One context at a time holds
// them (a second one finds them taken and builds its own). With the kept index checks on
// (lib_model/kept_index_checks.hpp) every graph taken is compared with one built afresh,
// and a difference (a change that skipped the revision) stops the program.
class KeptLevelGraphs {
public:
    KeptLevelGraphs();
    ~KeptLevelGraphs();
    KeptLevelGraphs(const KeptLevelGraphs&) = delete;
    KeptLevelGraphs& operator=(const KeptLevelGraphs&) = delete;

private:
    friend class RouteChoiceContext;
    struct Held;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Held> held_;
};

class RouteChoiceContext {
public:
    // Hands out the membership index of a dictionary equal to the model's.
    using MembershipSource = std::function<std::shared_ptr<const dest_dict::model::MembershipIndex>()>;

    // With `kept`, the level graphs kept there are taken when they still hold, and what
    // this context holds is kept there when it ends. Without a membership source, the
    // index of the dictionary facts the model keeps serves when they are current
    // (lib_model/generation/dictionary_facts.hpp), else one is made on first use.
    explicit RouteChoiceContext(const model::Model& model, MembershipSource membership_source = {},
                                const KeptLevelGraphs* kept = nullptr);
    ~RouteChoiceContext();
    RouteChoiceContext(const RouteChoiceContext&) = delete;
    RouteChoiceContext& operator=(const RouteChoiceContext&) = delete;

    const model::Model& model() const { return model_; }
    // The dictionary's membership queries, built on first use.
    const dest_dict::model::MembershipIndex& memberships();
    // The project's length unit in metres.
    float meters_per_unit() const { return meters_per_unit_; }

    // The raw enumeration, candidates in discovery order.
    [[nodiscard]] lib_utils::Result<RouteChoiceAvailability> route_choice_availability_for_dp(NodeIndex index);
    // Sorted, with the keep-best filter applied.
    [[nodiscard]] lib_utils::Result<RouteChoiceAvailability> available_route_choice_availability_for_dp(
        NodeIndex index);
    // The candidates of the sorted, filtered list alone (what planning uses): the same
    // list, built without the walk and with paths only for the routes kept.
    [[nodiscard]] lib_utils::Result<std::vector<RouteChoiceCandidate>> available_route_choice_candidates_for_dp(
        NodeIndex index);
    // The same list written into `out` (emptied first, its room kept), for a caller that
    // reuses one list from point to point; `out` is empty after a failure.
    [[nodiscard]] lib_utils::Status available_route_choice_candidates_for_dp_into(
        NodeIndex index, std::vector<RouteChoiceCandidate>& out);
    [[nodiscard]] std::optional<float> effective_destination_signing_distance_in_model_units(
        const DestinationId& destination);
    [[nodiscard]] lib_utils::Result<std::vector<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_id(
        const PathPointId& decision_point);
    // The diagnostics of one target: the entry of `route_choice_diagnostics_for_dp_id`
    // for `target`, none when it has none, and the same errors. Only the routes to that
    // target are made: one search per first hop over the level's compact graph (those
    // of the last decision point searched are taken again when it is this one), the
    // paths of that target alone.
    [[nodiscard]] lib_utils::Result<std::optional<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_target(
        const PathPointId& decision_point, const PathPointId& target);

    // What the searches of first hops over a level's compact graph have done in this
    // context so far (a level without a target point runs none).
    struct SearchCounts {
        std::uint64_t searches = 0;
        std::uint64_t in_buckets = 0;       // those that kept their queue in buckets
        // The points settled and searched no further from, since an earlier first hop of
        // the same decision point had reached them at no higher cost.
        std::uint64_t points_left_out = 0;
    };
    const SearchCounts& search_counts() const { return search_counts_; }

private:
    const model::Model& model_;
    float meters_per_unit_;
    MembershipSource membership_source_;
    std::shared_ptr<const dest_dict::model::MembershipIndex> memberships_;
    std::unordered_map<DestinationId, std::optional<float>> signing_limits_;
public:
    // A level's compact graph and each of its points' signing limit (targets only).
    struct Level {
        LevelGraph graph;
        std::vector<std::optional<float>> limits;
    };

private:
    void take_kept_levels();
    // The graphs taken against fresh ones (kept index checks), at the first use.
    void check_kept_levels();
    void keep_levels();
    const Level& level(const LevelKey& key);
    // A graph of the level holding `point`, on the level `key`: the kept one when it
    // holds the point, else the part of the level the point reaches when none is kept,
    // else the whole level.
    const Level& level_reaching(const LevelKey& key, NodeIndex point);
    const Level& add_level(const LevelKey& key, LevelGraph graph);
    // Adds what a search just run did to the counts.
    void count_search(const LevelSearch& search);

    graph::ShortestPaths<float> search_;
    std::vector<NodeIndex> targets_;
    std::vector<PathPointId> reversed_;
    std::unordered_map<LevelKey, Level> levels_;   // built on first use
    std::vector<std::uint32_t> local_of_slot_;     // node slot -> local number in its level
    std::vector<LevelSearch> hop_searches_;        // one per first hop
    std::vector<std::uint64_t> search_keys_;       // the queue of the search running
    SearchCounts search_counts_;
    // The decision point whose first hops `hop_searches_` hold, over the level graph of
    // `hops_level_build_` (the count of graphs built when they were searched).
    std::optional<NodeIndex> hops_searched_for_;
    std::uint64_t hops_level_build_ = 0;
    std::uint64_t level_builds_ = 0;
    const KeptLevelGraphs* kept_levels_ = nullptr;
    std::unique_lock<std::mutex> kept_lock_;  // held while this context holds the kept graphs
    bool check_kept_ = false;

    // A decision point's first hop, and one of its routes.
    struct Hop {
        const path::PathSegment* segment;
        const path::PathPoint* point;
        std::int32_t weight_key;  // the segment's weight as its total-order number
        std::size_t point_slot;  // the first-hop point's node slot
    };
    struct Route {
        const PathPointId* target;
        std::uint32_t point;  // local number; kNoLocalPoint for a first hop off the level
        std::uint32_t hop;
        float distance;
    };
    // Working memory of the kept candidates, reused from call to call.
    std::vector<Hop> hops_;
    std::vector<std::uint32_t> searched_hops_;  // the first hops on the level, in the order searched
    std::vector<const LevelSearch*> ahead_;     // the searches a first hop's search defers to
    std::vector<Route> off_level_;              // the routes of first hops off the level
    std::vector<Route> group_;                  // the routes to one target
    std::vector<Route> kept_;
    std::vector<PathPointId> path_a_;
    std::vector<PathPointId> path_b_;
    // The last shared list of the candidates' paths and its room: written over by the
    // next call when no path of it is held any more (the whole project's planning drops
    // each point's candidates before it asks for the next point's), so that the list
    // stays in memory already at hand instead of a new block of tens of kilobytes per
    // decision point.
    std::shared_ptr<PathPointId[]> paths_;
    std::size_t paths_room_ = 0;
    // Room for `size` ids, every one to be written before it is read.
    std::shared_ptr<PathPointId[]> paths_for_overwrite(std::size_t size);
};

// The signing limit of `destination` in model units: the smallest finite
// `signing_distance_m` among its own record and those of its active recorded groups
// among `groups` (the groups its membership rows name), in IEEE total order, divided by
// `meters_per_unit`; none without one. What the route choices filter by, for callers
// that hold the dictionary and its memberships apart from a context.
[[nodiscard]] std::optional<float> destination_signing_limit(const dest_dict::model::DestinationDictionary& dictionary,
                                                             std::span<const DestinationGroupId> groups,
                                                             const DestinationId& destination,
                                                             float meters_per_unit);

// The same operations on a fresh context.
[[nodiscard]] lib_utils::Result<RouteChoiceAvailability> available_route_choice_availability_for_dp(
    const model::Model& model, NodeIndex index);
[[nodiscard]] std::optional<float> effective_destination_signing_distance_in_model_units(
    const model::Model& model, const DestinationId& destination);
[[nodiscard]] lib_utils::Result<std::vector<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_id(
    const model::Model& model, const PathPointId& decision_point);
[[nodiscard]] lib_utils::Result<std::optional<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_target(
    const model::Model& model, const PathPointId& decision_point, const PathPointId& target);

}  // namespace lib_model::routing
