/*
 * Replaces the ids of a face's route leaves by small dense ranks, so that the ids covered by a
 * group of leaves can be collected as a set of bits and read back in rank order without repeats.
 * One of the ranking functions has to fill `IdRanks` first; `IdSets` then answers from those
 * ranks, and the trace and message builders take their covered id lists from it. The `IdSets`
 * methods share one bit buffer that they overwrite, so a single object can't serve two threads at
 * once.
 */
#include "lib_model/planner/destination/leaf_ids.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "lib_utils/float_order.hpp"

namespace lib_model::messaging::destination {

namespace {

// Ranks (see `PreparedFace::IdRanks`) of the ids `id_of(leaf)` points at (nullptr: none).
template <class Id, class IdOf>
void rank_ids(std::size_t leaf_count, IdOf id_of, std::vector<std::uint32_t>& rank_of_leaf, std::vector<Id>& by_rank) {
    // `rank_of_leaf` is reset here, but `by_rank` is only appended to, so it must come in empty or
    // the ranks would be offset by its old entries.
    rank_of_leaf.assign(leaf_count, IdRanks::kNone);
    std::vector<std::pair<unsigned __int128, std::uint32_t>> keyed;
    keyed.reserve(leaf_count);
    for (std::uint32_t i = 0; i < leaf_count; ++i) {
        if (const Id* id = id_of(i)) keyed.emplace_back(id->as_u128(), i);
    }
    // Sorting by id value brings equal ids together, and the leaf number kept in the pair leads
    // back to the leaf.
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        // A new rank starts only where the id differs from the one before. Leaves with ids 7, 3, 7
        // sort to 3, 7, 7, giving `by_rank` {3, 7} and leaf ranks 1, 0, 1.
        if (k == 0 || keyed[k].first != keyed[k - 1].first) by_rank.push_back(*id_of(keyed[k].second));
        rank_of_leaf[keyed[k].second] = static_cast<std::uint32_t>(by_rank.size() - 1);
    }
}

}  // namespace

// Takes `order[i]` as the rank of leaf i, with no sorting or comparing of ids. `order` must hold
// each of 0..n-1 once, or some entry of `targets` is left unwritten. Leaves sharing a target would
// get separate ranks, and `IdSets` would then list that target twice.
void rank_targets_in_order(std::span<const RouteLeafCandidate> sorted, std::span<const std::size_t> order,
                           IdRanks& ranks) {
    ranks.target_of_leaf.resize(sorted.size());
    ranks.targets.resize(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ranks.target_of_leaf[i] = static_cast<std::uint32_t>(order[i]);
        ranks.targets[order[i]] = sorted[i].target_point_id;
    }
}

void rank_targets(std::span<const RouteLeafCandidate> leaves, IdRanks& ranks) {
    rank_ids(leaves.size(), [&](std::size_t i) { return &leaves[i].target_point_id; }, ranks.target_of_leaf,
             ranks.targets);
}

// Ranks destinations through their numbers in `groups`, which spares sorting the 128-bit ids. The
// result matches the id order of `rank_ids` only as long as those numbers ascend with the ids.
// `ranks.destinations` is appended to and must come in empty; leaves without a destination keep
// `kNone`.
void rank_destinations(const PlannerGroups& groups, std::span<const RouteLeafCandidate> leaves, IdRanks& ranks,
                       std::vector<std::uint32_t>& planner_numbers) {
    planner_numbers.clear();
    std::vector<std::uint32_t>& numbers = ranks.destination_of_leaf;
    numbers.assign(leaves.size(), IdRanks::kNone);
    // The working lists (`thread_local`) are this thread's, reused from face to face.
    thread_local std::vector<std::uint32_t> distinct;
    distinct.clear();
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (!leaves[i].destination_id) continue;
        numbers[i] = groups.destinations.find(*leaves[i].destination_id);
        // One destination unknown to `groups` makes the numbers useless for the whole face.
        // `rank_ids` starts over and resets the partly filled `numbers`, while `planner_numbers`
        // stays empty.
        if (numbers[i] == IdRanks::kNone) {
            const auto id_of = [&](std::size_t k) {
                return leaves[k].destination_id ? &*leaves[k].destination_id : nullptr;
            };
            rank_ids(leaves.size(), id_of, ranks.destination_of_leaf, ranks.destinations);
            return;
        }
        distinct.push_back(numbers[i]);
    }
    // Copied now because the steps below overwrite `numbers` in place with ranks.
    planner_numbers = numbers;
    const std::size_t words = (groups.destinations.size() + 63) / 64;
    // The bit set costs a pass over every word, however few leaves there are, so a small face in a
    // large plan sorts instead. With 10 leaves the limit is 56 words: 3584 destinations still use
    // bits, 3585 need 57 words and sort.
    if (words > 4 * leaves.size() + 16) {
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        ranks.destinations.reserve(distinct.size());
        for (const std::uint32_t n : distinct) ranks.destinations.push_back(groups.destinations.id(n));
        for (std::uint32_t& n : numbers) {
            if (n != IdRanks::kNone) {
                // `distinct` holds every number that is not `kNone`, so the search always lands on
                // n itself and its position is the rank.
                const auto at = std::lower_bound(distinct.begin(), distinct.end(), n);
                n = static_cast<std::uint32_t>(at - distinct.begin());
            }
        }
        return;
    }
    // Few numbers for the leaves: a set of bits, its words' counts giving the ranks.
    thread_local std::vector<std::uint64_t> bits;
    bits.assign(words, 0);
    for (const std::uint32_t n : distinct) bits[n / 64] |= std::uint64_t{1} << (n % 64);
    thread_local std::vector<std::uint32_t> before;
    before.assign(words, 0);  // set bits in the earlier words
    std::uint32_t count = 0;
    for (std::size_t w = 0; w < words; ++w) {
        before[w] = count;
        // `word & (word - 1)` drops the lowest set bit, so the numbers come out ascending.
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
            ranks.destinations.push_back(groups.destinations.id(
                static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word)))));
        }
        count += static_cast<std::uint32_t>(std::popcount(bits[w]));
    }
    for (std::uint32_t& n : numbers) {
        if (n == IdRanks::kNone) continue;
        // The rank is the count of set bits below n. For numbers 3, 5 and 70, 5 has one lower bit
        // in its word and gets rank 1; 70 lies in word 1, where `before` is 2 and no lower bit is
        // set, so it gets rank 2.
        const std::uint64_t lower = (std::uint64_t{1} << (n % 64)) - 1;
        n = before[n / 64] + static_cast<std::uint32_t>(std::popcount(bits[n / 64] & lower));
    }
}

std::vector<PathPointId> IdSets::targets(std::span<const std::uint64_t> leaves) {
    return ids(leaves, ranks_.target_of_leaf, ranks_.targets);
}

std::vector<DestinationId> IdSets::destinations(std::span<const std::uint64_t> leaves) {
    return ids(leaves, ranks_.destination_of_leaf, ranks_.destinations);
}

// Compares without building the list. `ids` must be in rank order and free of repeats to match;
// the same ids in another order give false.
bool IdSets::targets_are(std::span<const std::uint64_t> leaves, std::span<const PathPointId> ids) {
    const std::vector<PathPointId>& by_rank = ranks_.targets;
    mark(leaves, ranks_.target_of_leaf, by_rank.size());
    std::size_t next = 0;
    for (std::size_t w = 0; w < bits_.size(); ++w) {
        for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1) {
            const PathPointId& id = by_rank[w * 64 + static_cast<std::size_t>(std::countr_zero(word))];
            if (next == ids.size() || ids[next] != id) return false;
            ++next;
        }
    }
    // Catches an `ids` that continues after the last marked rank.
    return next == ids.size();
}

void IdSets::mark(std::span<const std::uint64_t> leaves, const std::vector<std::uint32_t>& rank_of_leaf,
                  std::size_t rank_count) {
    bits_.assign((rank_count + 63) / 64, 0);
    for (const std::uint64_t leaf : leaves) {
        const std::uint32_t rank = rank_of_leaf[leaf];
        if (rank != IdRanks::kNone) bits_[rank / 64] |= std::uint64_t{1} << (rank % 64);
    }
}

template <class Id>
std::vector<Id> IdSets::ids(std::span<const std::uint64_t> leaves, const std::vector<std::uint32_t>& rank_of_leaf,
                            const std::vector<Id>& by_rank) {
    // A single leaf needs neither the bits nor a pass over their words.
    if (leaves.size() == 1) {
        const std::uint32_t rank = rank_of_leaf[leaves.front()];
        if (rank == IdRanks::kNone) return {};
        return {by_rank[rank]};
    }
    // The ranks as a set of bits: read in order, they come ascending without repeats.
    bits_.assign((by_rank.size() + 63) / 64, 0);
    std::size_t count = 0;
    for (const std::uint64_t leaf : leaves) {
        const std::uint32_t rank = rank_of_leaf[leaf];
        if (rank == IdRanks::kNone) continue;
        std::uint64_t& word = bits_[rank / 64];
        const std::uint64_t bit = std::uint64_t{1} << (rank % 64);
        // Counts a rank only when its bit is first set, so the reservation below fits the result
        // exactly.
        count += (word & bit) == 0 ? 1 : 0;
        word |= bit;
    }
    std::vector<Id> result;
    result.reserve(count);
    for (std::size_t w = 0; w < bits_.size(); ++w) {
        for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1) {
            result.push_back(by_rank[w * 64 + static_cast<std::size_t>(std::countr_zero(word))]);
        }
    }
    return result;
}

RouteAggregationTrace trace_with_ids(std::vector<DestinationId> destinations, std::vector<PathPointId> targets,
                                     std::span<const std::uint64_t> leaf_indices,
                                     std::optional<DestinationNodeRef> display_ref, TraceStage stage,
                                     AggregationReason reason, float start_weight, RouteAggregationTraceDetail detail,
                                     std::span<const RouteLeafCandidate> leaves) {
    RouteAggregationTrace trace;
    trace.detail = std::move(detail);
    trace.covered_destination_ids = std::move(destinations);
    trace.covered_target_point_ids = std::move(targets);
    trace.covered_leaf_count = leaf_indices.size();
    trace.priority_weight = start_weight;
    // Infinity lets the first leaf's distance win the minimum, and it remains when there are no
    // leaves. `start_weight` likewise acts as a floor: from 1.0, leaf weights 0.5 and 2.0 give
    // 2.0.
    trace.distance = std::numeric_limits<float>::infinity();
    for (const std::uint64_t i : leaf_indices) {
        trace.priority_weight = lib_utils::max_ignoring_nan(trace.priority_weight, leaves[i].priority_weight);
        trace.distance = lib_utils::min_ignoring_nan(trace.distance, leaves[i].distance);
    }
    trace.stage = stage;
    trace.display_ref = std::move(display_ref);
    trace.reason = reason;
    return trace;
}

// `leaves` must be the list the ranks in `sets` were made from, since the same indices are used
// for both.
RouteAggregationTrace trace_for(IdSets& sets, std::span<const std::uint64_t> leaf_indices,
                                std::optional<DestinationNodeRef> display_ref, TraceStage stage,
                                AggregationReason reason, float start_weight, RouteAggregationTraceDetail detail,
                                std::span<const RouteLeafCandidate> leaves) {
    return trace_with_ids(sets.destinations(leaf_indices), sets.targets(leaf_indices), leaf_indices,
                          std::move(display_ref), stage, reason, start_weight, std::move(detail), leaves);
}

// Distance and weight are taken from the item as they stand, not recomputed from its leaves as in
// `trace_with_ids`. Without `with_destinations` the destination list is left untouched and only
// targets are collected.
RouteAggregatedMessage message_for(IdSets& sets, const PlannerItem& item, bool with_destinations) {
    RouteAggregatedMessage message;
    if (with_destinations) message.covered_destination_ids = sets.destinations(item.leaf_indices);
    message.covered_target_point_ids = sets.targets(item.leaf_indices);
    message.first_hop_point_id = item.first_hop_point_id;
    message.distance = item.distance;
    message.priority_weight = item.priority_weight;
    message.auto_selected = false;
    message.linked_override_active = false;
    message.destination_display_ref = item.display_ref;
    message.manual_selected_override = std::nullopt;
    message.reason = item.reason;
    message.direction = item.direction;
    return message;
}

}  // namespace lib_model::messaging::destination
