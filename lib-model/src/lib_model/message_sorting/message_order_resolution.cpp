// Removing identities from seeds and states, correspondence of identities, resolving a
// seed against a face's new messages, and the exclusion warning (the declarations and
// the rules are in message_order_migration.hpp).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>

#include <fmt/format.h>

#include "lib_model/debug_text.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::message_order_migration {

namespace {

constexpr std::string_view kLogTarget = "lib_model::message_order_migration";

// Whether two lists in normal form (ascending, no repeats) share an id.
bool share_an_id(const std::vector<PathPointId>& a, const std::vector<PathPointId>& b) {
    // Walks both lists once, side by side. For {2, 5, 9} and {4, 5} it steps past 2, then past 4,
    // and finds 5 in both. An empty list ends the loop at once, so it shares nothing with any
    // list.
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) return true;
        // The smaller id cannot appear further on in the other list, because that list ascends.
        // This is why both inputs must be sorted: an unsorted list could have its match stepped
        // over.
        if (*i < *j) {
            ++i;
        } else {
            ++j;
        }
    }
    return false;
}

// Inserts `value` into the ascending list unless it is there; true when inserted.
bool insert_sorted(std::vector<std::uint32_t>& list, std::uint32_t value) {
    // The first element not less than `value` is either the value itself or the place to insert
    // it. Adding 3 to {1, 4} gives {1, 3, 4} and true; adding it again changes nothing and gives
    // false, which lets the caller count distinct entries.
    const auto at = std::lower_bound(list.begin(), list.end(), value);
    if (at != list.end() && *at == value) return false;
    list.insert(at, value);
    return true;
}

}  // namespace

std::optional<MessageOrderMigrationSeed> MessageOrderMigrationSeed::without_identity(
    const MessageOrderIdentity& identity) const {
    std::vector<std::vector<MessageOrderIdentity>> sequences;
    sequences.reserve(source_sequences.size());
    for (const auto& sequence : source_sequences) {
        std::vector<MessageOrderIdentity> kept;
        kept.reserve(sequence.size());
        for (const MessageOrderIdentity& entry : sequence) {
            // Removal goes by equality, not by correspondence: an identity that merely shares a
            // target point with `identity` stays.
            if (!(entry == identity)) kept.push_back(entry);
        }
        sequences.push_back(std::move(kept));
    }
    // `create` drops the sequences that the removal left too short. Taking a out of [a, b] and [a,
    // b, c] leaves [b] and [b, c], and only [b, c] survives.
    MessageOrderMigrationSeed seed = create(std::move(sequences));
    if (seed.source_sequences.empty()) return std::nullopt;
    return seed;
}

SignMessageOrderMigrationState SignMessageOrderMigrationState::without_identity(
    const MessageOrderIdentity& identity) const {
    if (!pending_seed) return *this;
    // The flag is passed through unchanged, so a sign whose last pending sequence disappears here
    // remains unresolved if it was so before.
    return {regeneration_unresolved, pending_seed->without_identity(identity)};
}

FaceMessageOrderMigrationState FaceMessageOrderMigrationState::without_identity(
    const MessageOrderIdentity& identity) const {
    if (!suspended_seed) return *this;
    return {suspended_seed->without_identity(identity), std::nullopt};
}

bool identities_correspond(const MessageOrderIdentity& a, const MessageOrderIdentity& b) {
    using I = MessageOrderIdentity;
    // Also the precondition for the visitor below: with equal indices, `get_if` on `b` finds the
    // alternative held by `a`, so its result can be dereferenced. A DirAuto and a NavAuto never
    // correspond, even when they cover the same point.
    if (a.kind().index() != b.kind().index()) return false;
    return std::visit(lib_utils::overloaded{
                          [&](const I::DirAuto& x) {
                              return share_an_id(x.covered_target_point_ids,
                                                 b.get_if<I::DirAuto>()->covered_target_point_ids);
                          },
                          [&](const I::NavAuto& x) {
                              return share_an_id(x.covered_target_point_ids,
                                                 b.get_if<I::NavAuto>()->covered_target_point_ids);
                          },
                          [&](const I::IdAuto& x) { return x == *b.get_if<I::IdAuto>(); },
                          [&](const I::Manual& x) { return x == *b.get_if<I::Manual>(); },
                      },
                      a.kind());
}

std::optional<std::pair<std::size_t, std::size_t>> correspondence_position_range(
    std::span<const MessageOrderIdentity> sequence, const MessageOrderIdentity& identity) {
    std::optional<std::pair<std::size_t, std::size_t>> range;
    // The range runs from the first match to the last and ignores gaps: matches at positions 1 and
    // 4 give {1, 4} even if 2 and 3 do not correspond.
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (!identities_correspond(sequence[i], identity)) continue;
        if (range) {
            range->second = i;
        } else {
            range.emplace(i, i);
        }
    }
    return range;
}

MessageOrderMigrationResolution resolve_message_order_migration(
    std::span<const std::vector<MessageOrderIdentity>> source_sequences,
    std::span<const MessageOrderIdentityEntry> targets) {
    using Resolution = MessageOrderMigrationResolution;
    const std::size_t n = targets.size();
    // `successors[a]` lists, ascending and without repeats, the target indices that must come
    // after target a. Indices are positions in the automatic order.
    std::vector<std::vector<std::uint32_t>> successors(n);
    std::uint64_t constraint_count = 0;
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> ranges(n);
    for (const auto& sequence : source_sequences) {
        if (sequence.size() < 2) continue;
        // The buffer is shared by all sequences; every entry is overwritten here before it is
        // read, so no range carries over from the previous sequence.
        for (std::size_t i = 0; i < n; ++i) ranges[i] = correspondence_position_range(sequence, targets[i].identity);
        for (std::size_t i = 0; i < n; ++i) {
            if (!ranges[i]) continue;
            for (std::size_t j = i + 1; j < n; ++j) {
                if (!ranges[j]) continue;
                // Only ranges that are fully apart give a constraint: {0, 1} and {2, 2} put i
                // before j, whereas {0, 1} and {1, 2} meet at position 1 and say nothing.
                if (ranges[i]->second < ranges[j]->first) {
                    // A pair ordered the same way by several sequences counts once. Two sequences
                    // that disagree add one edge in each direction, which counts as two and forms
                    // a cycle.
                    if (insert_sorted(successors[i], static_cast<std::uint32_t>(j))) ++constraint_count;
                } else if (ranges[j]->second < ranges[i]->first) {
                    if (insert_sorted(successors[j], static_cast<std::uint32_t>(i))) ++constraint_count;
                }
            }
        }
    }
    if (constraint_count == 0) return Resolution{Resolution::NoConstraints{}};

    std::vector<std::size_t> predecessors(n, 0);
    for (const auto& list : successors) {
        for (const std::uint32_t s : list) ++predecessors[s];
    }
    // A min-heap on the index, so among the targets with no open predecessor the earliest in
    // automatic order comes out first. With targets 0, 1, 2 and the single constraint 2 before 0,
    // the result is 1, 2, 0.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> free;
    for (std::size_t i = 0; i < n; ++i) {
        if (predecessors[i] == 0) free.push(static_cast<std::uint32_t>(i));
    }
    std::vector<MessageOrderIdentity> order;
    order.reserve(n);
    while (!free.empty()) {
        const std::uint32_t next = free.top();
        free.pop();
        order.push_back(targets[next].identity);
        for (const std::uint32_t s : successors[next]) {
            if (--predecessors[s] == 0) free.push(s);
        }
    }
    // Targets on a cycle, and those that must follow them, never get down to zero predecessors and
    // so never enter the heap. A short result thus proves a cycle, and the partial order is
    // discarded.
    if (order.size() < n) return Resolution{Resolution::Unreconcilable{constraint_count}};
    return Resolution{Resolution::Resolved{std::move(order), constraint_count}};
}

void warn_excluded_message_order_migration(std::size_t count) {
    if (count == 0) return;
    // A debug record: the user has already seen the new order; nothing here asks for action.
    OVX_DEBUG(
        "Retained manual message ordering on {} {} could not be applied to the sign type change and did not affect "
        "the new message order. Those messages will use automatic ordering.",
        count, count == 1 ? "sign" : "signs");
}

std::string debug_text(const MessageOrderMigrationResolution& resolution) {
    using R = MessageOrderMigrationResolution;
    using lib_model::debug::debug_text;
    using message_sorting::debug_text;
    return std::visit(lib_utils::overloaded{
                          [](const R::NoConstraints&) { return std::string("NoConstraints"); },
                          [](const R::Resolved& r) {
                              return fmt::format("Resolved {{ order: {}, constraint_count: {} }}", debug_text(r.order),
                                                 r.constraint_count);
                          },
                          [](const R::Unreconcilable& r) {
                              // Doubled braces are literal braces to fmt, so two contradicting
                              // constraints print as "Unreconcilable { constraint_count: 2 }".
                              return fmt::format("Unreconcilable {{ constraint_count: {} }}", r.constraint_count);
                          },
                      },
                      resolution.kind);
}

}  // namespace lib_model::message_order_migration
