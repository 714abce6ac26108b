#include "lib_model/path/path_id_index.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/uuid.hpp"

namespace path_id_index_test {

// An id whose hash takes only five values: every lookup meets entries with the same
// hash bits and must tell them apart by their ids.
struct CrowdedId {
    std::uint32_t value = 0;
    bool operator==(const CrowdedId&) const = default;
};

}  // namespace path_id_index_test

template <>
struct std::hash<path_id_index_test::CrowdedId> {
    std::size_t operator()(const path_id_index_test::CrowdedId& id) const noexcept { return id.value % 5; }
};

namespace path_id_index_test {

using lib_model::PathSegmentId;
using lib_model::graph::EdgeIndex;

namespace {

// Random ids, the fixed ids of older path indices (they differ only in their last
// bytes) and the nil id.
std::vector<PathSegmentId> segment_ids(std::mt19937_64& rng, std::size_t count) {
    std::vector<PathSegmentId> ids;
    for (std::size_t i = 0; i < count; ++i) ids.emplace_back(lib_utils::Uuid::from_u64_pair(rng(), rng()));
    for (std::uint32_t i = 0; i < count; ++i) {
        ids.emplace_back(lib_model::legacy_keys::uuid_from_index(lib_model::legacy_keys::kPathSegmentTag, i));
    }
    ids.emplace_back();
    return ids;
}

std::vector<CrowdedId> crowded_ids(std::mt19937_64&, std::size_t count) {
    std::vector<CrowdedId> ids;
    for (std::uint32_t i = 0; i < 2 * count; ++i) ids.push_back({i * 7});
    return ids;
}

// Elements at indices, each holding an id, entered in the index as the path network
// does (the element first, then its entry; a refused id leaves the element out), and
// removed (the element first, then its entry). Checked against a standard map from id
// to index, step by step: every lookup, the size, copies and equality.
template <class Id>
void random_run(std::uint64_t seed, std::vector<Id> (*make_ids)(std::mt19937_64&, std::size_t)) {
    using Index = lib_model::path::PathIdIndex<Id, EdgeIndex>;
    std::mt19937_64 rng(seed);
    const std::vector<Id> ids = make_ids(rng, 1 + rng() % 200);
    constexpr std::uint32_t kIndices = 600;
    std::vector<std::optional<Id>> held(kIndices);  // the element at each index
    const auto id_at = [&](EdgeIndex e) -> const Id& {
        EXPECT_TRUE(held[e.slot()].has_value()) << seed << " an entry without its element";
        return *held[e.slot()];
    };
    Index index;
    std::unordered_map<Id, EdgeIndex> reference;
    if (seed % 3 == 0) index.reserve(ids.size());

    const auto expect_same = [&] {
        ASSERT_EQ(index.size(), reference.size()) << seed;
        EXPECT_EQ(index.empty(), reference.empty()) << seed;
        for (const Id& id : ids) {
            const auto expected = reference.find(id);
            const std::optional<EdgeIndex> found = index.find(id, id_at);
            ASSERT_EQ(found.has_value(), expected != reference.end()) << seed;
            if (found) {
                EXPECT_EQ(*found, expected->second) << seed;
            }
            EXPECT_EQ(index.contains(id, id_at), found.has_value()) << seed;
        }
    };

    for (int step = 0; step < 3000; ++step) {
        const EdgeIndex at(static_cast<std::uint32_t>(rng() % kIndices));
        const auto roll = rng() % 100;
        if (roll < 55) {
            if (held[at.slot()]) continue;
            const Id& id = ids[rng() % ids.size()];
            held[at.slot()] = id;
            const bool added = index.try_emplace(id, at, id_at);
            ASSERT_EQ(added, reference.try_emplace(id, at).second) << seed;
            if (!added) held[at.slot()].reset();
        } else if (roll < 90) {
            if (!held[at.slot()]) {
                // Nothing entered for this index: removing it under any id changes nothing.
                EXPECT_FALSE(index.erase(ids[rng() % ids.size()], at)) << seed;
                continue;
            }
            const Id id = *held[at.slot()];
            held[at.slot()].reset();
            ASSERT_TRUE(index.erase(id, at)) << seed;
            reference.erase(id);
            EXPECT_FALSE(index.erase(id, at)) << seed;
        } else if (roll < 91) {
            index.clear();
            reference.clear();
            for (auto& element : held) element.reset();
        } else if (roll < 93) {
            index.reserve(reference.size() + rng() % 700);
        } else {
            // An entered id given with an index that holds nothing removes nothing.
            const auto it = reference.begin();
            if (it != reference.end() && !held[at.slot()]) {
                EXPECT_FALSE(index.erase(it->first, at)) << seed;
            }
        }
        if (step % 101 == 0) {
            ASSERT_NO_FATAL_FAILURE(expect_same());
        }
    }
    ASSERT_NO_FATAL_FAILURE(expect_same());

    const Index copy = index;
    EXPECT_EQ(copy, index) << seed;
    Index second_copy = copy;
    const Index moved = std::move(second_copy);
    EXPECT_EQ(moved, index) << seed;
    Index grown = index;
    grown.reserve(4 * reference.size() + 100);  // more slots, the same entries
    EXPECT_EQ(grown, index) << seed;
    if (!reference.empty()) {
        Index changed = index;
        const auto [id, at] = *reference.begin();
        ASSERT_TRUE(changed.erase(id, at));
        EXPECT_NE(changed, index) << seed;
        EXPECT_NE(index, changed) << seed;
    }
}

}  // namespace

// Random runs of additions (new ids and ids entered already), removals, clears and
// reserves, for real segment ids and for ids whose hashes crowd together; removals in
// a full table shift the entries behind back, also around the table's end.
TEST(PathIdIndex, BehavesAsAStandardHashMapUnderRandomChanges) {
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        ASSERT_NO_FATAL_FAILURE(random_run<PathSegmentId>(seed, segment_ids));
        ASSERT_NO_FATAL_FAILURE(random_run<CrowdedId>(seed, crowded_ids));
    }
}

// A large index filled to its limit with fixed ids of older indices finds every one
// after half of them were removed in random order, and reads only the ids of elements
// it holds.
TEST(PathIdIndex, FixedIdsOfOlderIndicesStayReachableThroughRemovals) {
    std::mt19937_64 rng(11);
    constexpr std::uint32_t kCount = 20'000;
    std::vector<std::optional<PathSegmentId>> held(kCount);
    const auto id_at = [&](EdgeIndex e) -> const PathSegmentId& {
        EXPECT_TRUE(held[e.slot()].has_value());
        return *held[e.slot()];
    };
    lib_model::path::PathIdIndex<PathSegmentId, EdgeIndex> index;
    index.reserve(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        held[i] = PathSegmentId(lib_model::legacy_keys::uuid_from_index(lib_model::legacy_keys::kPathSegmentTag, i));
        ASSERT_TRUE(index.try_emplace(*held[i], EdgeIndex(i), id_at));
    }
    std::vector<std::uint32_t> order(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t k = 0; k < kCount / 2; ++k) {
        const std::uint32_t i = order[k];
        const PathSegmentId id = *held[i];
        held[i].reset();
        ASSERT_TRUE(index.erase(id, EdgeIndex(i)));
    }
    EXPECT_EQ(index.size(), kCount / 2);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        const PathSegmentId id(lib_model::legacy_keys::uuid_from_index(lib_model::legacy_keys::kPathSegmentTag, i));
        const auto found = index.find(id, id_at);
        EXPECT_EQ(found.has_value(), held[i].has_value()) << i;
        if (found) {
            EXPECT_EQ(*found, EdgeIndex(i));
        }
    }
}

// Entering a whole list at once gives the entries and the refusals that entering each
// element in turn gives: lists short and long (grouped in the table's own slots), ids
// repeated within the list and ids entered before, for real ids and for ids whose
// hashes crowd together (so that entering runs into the grouped entries not read yet);
// a graph's indices with holes, listed in ascending order.
template <class Id>
void whole_list_run(std::uint64_t seed, std::size_t count, std::vector<Id> (*make_ids)(std::mt19937_64&, std::size_t),
                    std::size_t grouped_from) {
    using Index = lib_model::path::PathIdIndex<Id, EdgeIndex>;
    std::mt19937_64 rng(seed);
    const std::vector<Id> pool = make_ids(rng, count);
    std::vector<std::optional<Id>> held(2 * count + 10);
    std::vector<EdgeIndex> listed;
    for (std::uint32_t i = 0; i < held.size(); ++i) {
        if (rng() % 2 == 0) continue;  // a hole
        // Mostly new ids, some repeated.
        held[i] = rng() % 10 == 0 ? pool[rng() % pool.size()] : pool[i % pool.size()];
        listed.push_back(EdgeIndex(i));
    }
    const auto id_at = [&](EdgeIndex e) -> const Id& { return *held[e.slot()]; };
    Index one_by_one;
    Index at_once;
    // For odd seeds, a few entered before (from the last elements, whose ids the list
    // repeats): a list given to an index that is not empty is entered as listed.
    for (std::size_t k = 0; seed % 2 == 1 && k < 3 && k < listed.size(); ++k) {
        const EdgeIndex e = listed[listed.size() - 1 - k];
        one_by_one.try_emplace(id_at(e), e, id_at);
        at_once.try_emplace(id_at(e), e, id_at);
    }
    std::vector<EdgeIndex> refused_one_by_one;
    for (const EdgeIndex e : listed) {
        if (!one_by_one.try_emplace(id_at(e), e, id_at)) refused_one_by_one.push_back(e);
    }
    const std::vector<EdgeIndex> refused = at_once.insert_all(
        listed.size(),
        [&](auto&& enter) {
            for (const EdgeIndex e : listed) enter(e, id_at(e));
        },
        id_at, grouped_from);
    EXPECT_EQ(refused, refused_one_by_one) << seed << " " << count;
    EXPECT_EQ(at_once, one_by_one) << seed << " " << count;
    for (const EdgeIndex e : listed) {
        EXPECT_EQ(at_once.find(id_at(e), id_at), one_by_one.find(id_at(e), id_at)) << seed;
    }
}

TEST(PathIdIndex, AWholeListEntersAsEachElementInTurnWould) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        // Lists of about `count` elements, entered as listed and grouped (from 1,000
        // here; a real table is grouped from megabytes on).
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{700}, std::size_t{9000}}) {
            for (const std::size_t grouped_from : {std::size_t{1} << 30, std::size_t{1000}}) {
                ASSERT_NO_FATAL_FAILURE(whole_list_run<PathSegmentId>(seed, count, segment_ids, grouped_from));
            }
        }
        // Five groups hold everything.
        ASSERT_NO_FATAL_FAILURE(whole_list_run<CrowdedId>(seed, 1500, crowded_ids, 1000));
    }
}

}  // namespace path_id_index_test
