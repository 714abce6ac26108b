#include "lib_model/slot_pool.hpp"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace slot_pool_test {

using lib_model::PooledNodeAllocator;
using lib_model::PooledSmallAllocator;
using lib_model::SlotPool;

// Slots of a size no other test or container uses.
using Pool = SlotPool<200, 8>;

// Every slot handed out at one time is its own: no two overlap, each keeps what was
// written into it until it is given back; slots given back are taken again before the
// pool grows.
TEST(SlotPool, SlotsHandedOutAtOnceNeverOverlapAndFreedOnesAreTakenAgain) {
    std::vector<void*> held;
    for (int i = 0; i < 20000; ++i) {  // several spans, more than one block
        void* slot = Pool::take();
        std::memset(slot, i & 0xFF, Pool::kSlotBytes);
        held.push_back(slot);
    }
    std::set<std::uintptr_t> starts;
    for (void* slot : held) starts.insert(reinterpret_cast<std::uintptr_t>(slot));
    ASSERT_EQ(starts.size(), held.size());
    for (auto it = starts.begin(); std::next(it) != starts.end(); ++it) {
        ASSERT_GE(*std::next(it) - *it, Pool::kSlotBytes);
        ASSERT_EQ(*it % 8, 0u);
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(held[i]);
        ASSERT_EQ(bytes[0], i & 0xFF);
        ASSERT_EQ(bytes[Pool::kSlotBytes - 1], i & 0xFF);
    }
    // All of them back (many lists' worth), then as many taken: they come from the
    // slots given back, apart from the rest of the span the thread was carving.
    const std::set<void*> given(held.begin(), held.end());
    const std::size_t idle_before = lib_model::pooled_idle_bytes();
    for (void* slot : held) Pool::give_back(slot);
    // What went to the shared state is idle; the thread keeps fewer than 512 for itself.
    const std::size_t idle_after = lib_model::pooled_idle_bytes();
    EXPECT_LE(idle_after - idle_before, held.size() * Pool::kSlotBytes);
    EXPECT_GT(idle_after - idle_before, (held.size() - 512) * Pool::kSlotBytes);
    std::size_t fresh = 0;
    for (void*& slot : held) {
        slot = Pool::take();
        fresh += given.count(slot) == 0;
    }
    EXPECT_LE(fresh, (std::size_t{256} << 10) / Pool::kSlotBytes);
    // Taken again, they are no longer idle.
    EXPECT_LE(lib_model::pooled_idle_bytes(), idle_before + 512 * Pool::kSlotBytes);
    for (void* slot : held) Pool::give_back(slot);
}

// Threads that build and free maps side by side, each freeing nodes another made, and
// then end: every map keeps its values, and the slots the ended threads held (their
// lists and spans) are taken again by the threads after them.
TEST(SlotPool, ThreadsShareThePoolAndHandTheirSlotsBackWhenTheyEnd) {
    using Map = std::map<std::uint64_t, std::uint64_t, std::less<>,
                         PooledNodeAllocator<std::pair<const std::uint64_t, std::uint64_t>>>;
    constexpr int kThreads = 6;
    constexpr std::uint64_t kPerThread = 30000;
    const auto round = [&](std::vector<Map>& maps) {
        std::vector<Map> built(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // The map the thread before it built in the last round goes here.
                if (!maps.empty()) maps[(t + 1) % kThreads].clear();
                for (std::uint64_t i = 0; i < kPerThread; ++i) built[t].emplace(i * kThreads + t, i ^ t);
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) {
            ASSERT_EQ(built[t].size(), kPerThread);
            std::uint64_t i = 0;
            for (const auto& [key, value] : built[t]) {
                ASSERT_EQ(key, i * kThreads + t);
                ASSERT_EQ(value, i ^ t);
                ++i;
            }
        }
        maps = std::move(built);
    };
    std::vector<Map> maps;
    std::set<const void*> first_round_nodes;
    round(maps);
    for (const Map& map : maps) {
        for (const auto& entry : map) first_round_nodes.insert(&entry);
    }
    round(maps);  // built while the first round's maps were freed
    round(maps);
    std::size_t reused = 0;
    for (const Map& map : maps) {
        for (const auto& entry : map) reused += first_round_nodes.count(&entry);
    }
    // The third round is built from the first round's nodes, freed in the second.
    EXPECT_GT(reused, first_round_nodes.size() / 2);
    // Nodes move between maps as the standard allows for equal allocators.
    Map one;
    Map other;
    one.emplace(1, 2);
    other.insert(one.extract(1));
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(other.at(1), 2u);
}

// Lists of every length from none to past the pooled size grow, shrink, are copied and
// swapped, keeping their values; the blocks of each size class come back to be taken
// again.
TEST(SlotPool, SmallListsOfEverySizeKeepTheirValuesAcrossThePooledSize) {
    using List = std::vector<std::uint32_t, PooledSmallAllocator<std::uint32_t>>;
    constexpr std::size_t kPast = lib_model::kPooledSmallBytes / sizeof(std::uint32_t) + 20;
    std::vector<List> lists(500);
    const auto value = [](std::size_t list, std::size_t i) { return static_cast<std::uint32_t>(list * 1000 + i); };
    for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t l = 0; l < lists.size(); ++l) {
            const std::size_t length = (l * 7 + round * 13) % kPast;
            lists[l].clear();
            if (l % 3 == 0) lists[l].shrink_to_fit();
            for (std::size_t i = 0; i < length; ++i) lists[l].push_back(value(l, i));
            if (l % 5 == 0) lists[l].insert(lists[l].begin(), value(l, 999));
        }
        std::vector<List> copies(lists.begin(), lists.end());
        for (std::size_t l = 0; l + 1 < copies.size(); l += 2) copies[l].swap(copies[l + 1]);
        for (std::size_t l = 0; l < lists.size(); ++l) {
            const List& list = lists[l];
            ASSERT_EQ(list, copies[l ^ 1]) << l;  // swapped in pairs
            std::size_t i = 0;
            if (l % 5 == 0 && !list.empty()) {
                ASSERT_EQ(list[0], value(l, 999));
                i = 1;
            }
            for (std::size_t at = 0; i < list.size(); ++i, ++at) ASSERT_EQ(list[i], value(l, at)) << l;
        }
    }
}

}  // namespace slot_pool_test
