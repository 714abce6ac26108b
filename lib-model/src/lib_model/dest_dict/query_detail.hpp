#pragma once
// What the dictionary's own membership queries and `MembershipIndex` share: the
// listing order (ids without a record first, then by the record's sort key in byte
// order, then by id; repeats dropped) and the level codes of a group's members.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace lib_model::dest_dict::model {
struct Destination;
}

namespace lib_model::dest_dict::model::detail {

// The trimmed, non-empty `level_code`s of the records (nullptr: no record), in byte
// order without repeats.
std::vector<std::string> level_codes_of_records(std::span<const Destination* const> records);

// Sorts `ids` into listing order and drops repeats. `key_of(id)` gives the record's
// sort key as `const std::string*`, nullptr when the id has no record; it is asked
// once per distinct id and the text must stay alive until the call returns.
template <class Id, class KeyOf>
void sort_in_listing_order(std::vector<Id>& ids, KeyOf&& key_of) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() < 2) return;
    std::vector<const std::string*> keys;
    keys.reserve(ids.size());
    for (const Id& id : ids) keys.push_back(key_of(id));
    std::vector<std::size_t> order(ids.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::string* ka = keys[a];
        const std::string* kb = keys[b];
        if ((ka == nullptr) != (kb == nullptr)) return ka == nullptr;
        if (ka != nullptr && *ka != *kb) return *ka < *kb;
        return ids[a] < ids[b];
    });
    std::vector<Id> sorted;
    sorted.reserve(ids.size());
    for (std::size_t i : order) sorted.push_back(ids[i]);
    ids = std::move(sorted);
}

}  // namespace lib_model::dest_dict::model::detail
