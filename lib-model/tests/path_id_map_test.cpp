#include "lib_model/path/path_id_map.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/uuid.hpp"

namespace path_id_map_test {

using lib_model::PathPointId;
using lib_model::graph::NodeIndex;
using Map = lib_model::path::PathIdMap<PathPointId, NodeIndex>;
using Reference = std::unordered_map<PathPointId, NodeIndex>;

namespace {

// Keys of three kinds: random ids, the fixed ids of older path indices (they differ
// only in their last bytes, so they crowd together unless the table spreads them) and
// the nil id.
std::vector<PathPointId> key_pool(std::mt19937_64& rng, std::size_t random_ids, std::uint32_t legacy_ids) {
    std::vector<PathPointId> keys;
    for (std::size_t i = 0; i < random_ids; ++i) {
        keys.emplace_back(lib_utils::Uuid::from_u64_pair(rng(), rng()));
    }
    for (std::uint32_t i = 0; i < legacy_ids; ++i) {
        keys.emplace_back(lib_model::legacy_keys::uuid_from_index(lib_model::legacy_keys::kPathPointTag, i));
    }
    keys.emplace_back();
    return keys;
}

void expect_same(const Map& map, const Reference& reference, const std::vector<PathPointId>& keys,
                 std::uint64_t seed) {
    ASSERT_EQ(map.size(), reference.size()) << seed;
    EXPECT_EQ(map.empty(), reference.empty()) << seed;
    for (const PathPointId& key : keys) {
        const auto found = map.find(key);
        const auto expected = reference.find(key);
        ASSERT_EQ(found == map.end(), expected == reference.end()) << seed << " " << key.uuid().to_string();
        EXPECT_EQ(map.contains(key), expected != reference.end()) << seed;
        if (expected != reference.end()) {
            EXPECT_EQ(found->first, key) << seed;
            EXPECT_EQ(found->second, expected->second) << seed << " " << key.uuid().to_string();
        }
    }
    std::size_t listed = 0;
    for (const auto& [key, index] : map) {
        ++listed;
        const auto expected = reference.find(key);
        ASSERT_NE(expected, reference.end()) << seed;
        EXPECT_EQ(index, expected->second) << seed;
    }
    EXPECT_EQ(listed, reference.size()) << seed;
}

}  // namespace

// Random runs of additions (new and already mapped ids), removals by id and by entry,
// clears and reserves, checked step by step against the standard hash map: every
// look-up, the listing, copies and equality. Removals in a full table shift the entries
// behind back, also around the table's end.
TEST(PathIdMap, BehavesAsAStandardHashMapUnderRandomChanges) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        std::mt19937_64 rng(seed);
        const std::size_t random_ids = 1 + rng() % 300;
        const auto legacy_ids = static_cast<std::uint32_t>(rng() % 300);
        const std::vector<PathPointId> keys = key_pool(rng, random_ids, legacy_ids);
        Map map;
        Reference reference;
        if (seed % 3 == 0) map.reserve(keys.size());
        for (int step = 0; step < 2000; ++step) {
            const PathPointId& key = keys[rng() % keys.size()];
            const auto roll = rng() % 100;
            if (roll < 55) {
                const NodeIndex index(static_cast<std::uint32_t>(rng() % 1000));
                const auto [it, added] = map.try_emplace(key, index);
                const bool expected_added = reference.try_emplace(key, index).second;
                ASSERT_EQ(added, expected_added) << seed;
                EXPECT_EQ(it->first, key) << seed;
                EXPECT_EQ(it->second, reference.at(key)) << seed;
            } else if (roll < 80) {
                EXPECT_EQ(map.erase(key), reference.erase(key)) << seed;
            } else if (roll < 97) {
                const auto found = map.find(key);
                if (found != map.end()) {
                    map.erase(found);
                    reference.erase(key);
                }
            } else if (roll < 98) {
                map.clear();
                reference.clear();
            } else {
                map.reserve(reference.size() + rng() % 500);
            }
            if (step % 97 == 0) {
                ASSERT_NO_FATAL_FAILURE(expect_same(map, reference, keys, seed));
            }
        }
        ASSERT_NO_FATAL_FAILURE(expect_same(map, reference, keys, seed));

        const Map copy = map;
        EXPECT_EQ(copy, map) << seed;
        ASSERT_NO_FATAL_FAILURE(expect_same(copy, reference, keys, seed));
        Map second_copy = copy;
        const Map moved = std::move(second_copy);
        EXPECT_EQ(moved, map) << seed;
        if (!reference.empty()) {
            Map changed = map;
            const auto [key, index] = *reference.begin();
            changed.erase(key);
            EXPECT_NE(changed, map) << seed;
            changed.try_emplace(key, NodeIndex(index.value() + 1));
            EXPECT_NE(changed, map) << seed;
        }
    }
}

// A table filled to its limit with ids that differ only in their last bytes still finds
// every one of them after half of them were removed in random order.
TEST(PathIdMap, FixedIdsOfOlderIndicesStayReachableThroughRemovals) {
    std::mt19937_64 rng(11);
    Map map;
    Reference reference;
    std::vector<PathPointId> keys;
    for (std::uint32_t i = 0; i < 20'000; ++i) {
        keys.emplace_back(lib_model::legacy_keys::uuid_from_index(lib_model::legacy_keys::kPathPointTag, i));
        map.try_emplace(keys.back(), NodeIndex(i));
        reference.try_emplace(keys.back(), NodeIndex(i));
    }
    std::vector<PathPointId> order = keys;
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t i = 0; i < order.size() / 2; ++i) {
        map.erase(order[i]);
        reference.erase(order[i]);
    }
    expect_same(map, reference, keys, 11);
}

// Mapping a whole list at once gives the entries and the refusals that mapping each
// id in turn gives: lists short and long (grouped in the table's own slots, from 1,000
// here), ids repeated within the list and ids mapped before (a map that is not empty
// maps as listed); random ids and the crowding fixed ids of older indices.
TEST(PathIdMap, AWholeListMapsAsEachIdInTurnWould) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{700}, std::size_t{9000}}) {
            for (const std::size_t grouped_from : {std::size_t{1} << 30, std::size_t{1000}}) {
                std::mt19937_64 rng(seed);
                const std::vector<PathPointId> pool = key_pool(rng, count, static_cast<std::uint32_t>(count));
                std::vector<std::pair<PathPointId, NodeIndex>> listed;
                for (std::uint32_t i = 0; i < 2 * count + 10; ++i) {
                    if (rng() % 2 == 0) continue;  // a hole
                    listed.emplace_back(rng() % 10 == 0 ? pool[rng() % pool.size()] : pool[i % pool.size()],
                                        NodeIndex(i));
                }
                Map one_by_one;
                Map at_once;
                for (std::size_t k = 0; seed % 2 == 1 && k < 3 && k < listed.size(); ++k) {
                    const auto& [id, index] = listed[listed.size() - 1 - k];
                    one_by_one.try_emplace(id, index);
                    at_once.try_emplace(id, index);
                }
                std::vector<NodeIndex> refused_one_by_one;
                for (const auto& [id, index] : listed) {
                    if (!one_by_one.try_emplace(id, index).second) refused_one_by_one.push_back(index);
                }
                const std::vector<NodeIndex> refused = at_once.insert_all(
                    listed.size(),
                    [&](auto&& enter) {
                        for (const auto& [id, index] : listed) enter(id, index);
                    },
                    grouped_from);
                EXPECT_EQ(refused, refused_one_by_one) << seed << " " << count;
                EXPECT_EQ(at_once, one_by_one) << seed << " " << count;
                for (const auto& [id, index] : listed) {
                    ASSERT_NE(at_once.find(id), at_once.end()) << seed;
                    EXPECT_EQ(at_once.find(id)->second, one_by_one.find(id)->second) << seed;
                }
            }
        }
    }
}

}  // namespace path_id_map_test
