/*
 * Answers a request in up to three steps: a look-up under the mutex, a search by `routes` with the
 * mutex free, and storing under the mutex again. Both locked steps begin with `follow`, so entries
 * made from one model state never stand beside those of another. Two threads that miss the same
 * point both search; the second to store finds the point kept and adds nothing.
 */
#include "lib_model/generation/kept_route_candidates.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

#include "lib_model/kept_index_checks.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/routing/route_choices.hpp"

namespace lib_model::model::sign_messages {

void KeptRouteCandidates::follow(const Model& model) const {
    const std::uint64_t paths_revision = model.paths.revision().value();
    const std::uint64_t dictionary_revision = model.destination_dictionary_revision();
    const float meters_per_unit = units::meters_per_unit(model.length_unit);
    // In a new object the zeros may match by chance, which does no harm as there are no entries
    // yet.
    if (paths_revision == paths_revision_ && dictionary_revision == dictionary_revision_ &&
        meters_per_unit == meters_per_unit_) {
        return;
    }
    entries_.clear();
    paths_revision_ = paths_revision;
    dictionary_revision_ = dictionary_revision;
    meters_per_unit_ = meters_per_unit;
}

lib_utils::Result<RouteCandidateList> KeptRouteCandidates::candidates(const Model& model,
                                                                      routing::RouteChoiceContext& routes,
                                                                      graph::NodeIndex point) const {
    RouteCandidateList kept;
    {
        const std::lock_guard lock(mutex_);
        follow(model);
        const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.point == point; });
        if (at != entries_.end()) {
            // Copying the pointer under the lock keeps the list alive for this caller even if
            // another thread drops the entry next.
            kept = at->candidates;
            // The most recently used goes last.
            std::rotate(at, at + 1, entries_.end());
        }
    }
    if (kept) {
        if (kept_index_checks()) {
            // A fresh search that fails trips the assert too, because a list is kept only after a
            // successful search.
            const auto fresh = routes.available_route_choice_candidates_for_dp(point);
            assert(fresh && *fresh == *kept &&
                   "kept route candidates differ from the path network: a change skipped a revision");
            (void)fresh;
        }
        return kept;
    }
    auto made = routes.available_route_choice_candidates_for_dp(point);
    if (!made) return std::unexpected(std::move(made).error());
    auto list = std::make_shared<const std::vector<routing::RouteChoiceCandidate>>(std::move(*made));
    const std::lock_guard lock(mutex_);
    follow(model);
    // Another thread may have kept the point meanwhile.
    if (std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.point == point; })) {
        // Hits move to the back, so the front is the least recently used: with 8 points kept, a
        // ninth drops the first.
        if (entries_.size() == kKeptPoints) entries_.erase(entries_.begin());
        entries_.push_back({point, list});
    }
    return RouteCandidateList(std::move(list));
}

std::size_t KeptRouteCandidates::kept_points() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace lib_model::model::sign_messages
