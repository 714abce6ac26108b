#pragma once
// `KeptRouteCandidates`: the route candidates of the last few decision points that
// sign-by-sign staging planned, kept between generation runs
// (`Model::kept_route_candidates`), so that a command at a point planned a moment ago
// (placing a second sign there, retyping, moving or removing one, the undo of any of
// them) does not search the point's routes again.
//
// A point's candidates are the sorted, filtered list that
// `routing::RouteChoiceContext::available_route_choice_candidates_for_dp` gives: they
// depend on the path network, the dictionary (signing distances) and the length unit
// alone, never on the signs or their messages. They are handed out while the path
// network's and the dictionary's revisions and the unit are those they were made at
// (every change of either takes a new revision: lib_model/graph/revision.hpp,
// `Model::destination_dictionary_mut`); any other state drops all of them at the next
// call. At most `kKeptPoints` points are kept, the one used longest ago goes first.
// A list handed out is shared and never changes.
//
// With the kept index checks on (lib_model/kept_index_checks.hpp) every kept list
// handed out is compared with one made afresh, and a difference (a change that skipped
// a revision) stops the program. Callers hold the model lock (read or write); several
// threads under the read lock may call at once (a mutex of its own, a leaf under the
// model lock, held only to look up and to keep, never during a search).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lib_model/graph/index.hpp"
#include "lib_model/routing/route_choice.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::routing {
class RouteChoiceContext;
}

namespace lib_model::model::sign_messages {

using RouteCandidateList = std::shared_ptr<const std::vector<routing::RouteChoiceCandidate>>;

class KeptRouteCandidates {
public:
    static constexpr std::size_t kKeptPoints = 8;

    // The candidates of the decision point at `point`: the kept list when it holds,
    // else the one `routes` makes (kept for later; an error is returned and nothing kept).
    // `routes` is a context over `model`.
    [[nodiscard]] lib_utils::Result<RouteCandidateList> candidates(const Model& model, routing::RouteChoiceContext& routes,
                                                                   graph::NodeIndex point) const;

    // The number of points kept now (for tests).
    std::size_t kept_points() const;

private:
    struct Entry {
        graph::NodeIndex point;
        RouteCandidateList candidates;
    };
    // Drops everything unless the model is in the state the lists were made from.
    void follow(const Model& model) const;

    mutable std::mutex mutex_;
    mutable std::vector<Entry> entries_;  // the most recently used last
    // The state the lists were made from.
    mutable std::uint64_t paths_revision_ = 0;
    mutable std::uint64_t dictionary_revision_ = 0;
    mutable float meters_per_unit_ = 0.0f;
};

}  // namespace lib_model::model::sign_messages
