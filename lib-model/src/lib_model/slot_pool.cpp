#include "lib_model/slot_pool.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "lib_model/graph/large_blocks.hpp"

namespace lib_model::slot_pool_detail {

namespace {
// The part of a block one thread carves its slots from before it asks again.
constexpr std::size_t kSpanBytes = std::size_t{256} << 10;

struct FreeList {
    FreeSlot* head = nullptr;
    std::size_t count = 0;
};
}  // namespace

struct Shared {
    std::mutex mutex;
    std::size_t slot_bytes = 0;
    std::size_t listed_slots = 0;  // in `lists`
    std::size_t span_bytes = 0;
    // Lists of freed slots handed back by the threads, each taken whole.
    std::vector<FreeList> lists;
    // The unused rest of the newest block.
    std::byte* next = nullptr;
    std::byte* end = nullptr;

    // `bytes` (a whole number of slots) from the newest block, or from a new one.
    // Called under the lock.
    std::byte* carve(std::size_t bytes) {
        if (static_cast<std::size_t>(end - next) < bytes) {
            // A pool's first block is one span, in ordinary pages: a pool little used
            // (a small project, a rare size) takes no large page.
            const std::size_t block_bytes = next == nullptr ? span_bytes : std::max(graph::kLargeBlockBytes, span_bytes);
            next = static_cast<std::byte*>(graph::allocate_large_block(block_bytes));
            end = next + block_bytes / slot_bytes * slot_bytes;
        }
        std::byte* carved = next;
        next += bytes;
        return carved;
    }
};

namespace {

// Gives every pool's slots of this thread back when the thread ends.
struct ThreadEnd {
    std::vector<std::pair<Shared*, Local*>> pools;

    ~ThreadEnd() {
        for (auto& [shared, local] : pools) {
            // The rest of the span becomes freed slots.
            for (std::byte* slot = local->span; slot != local->span_end; slot += shared->slot_bytes) {
                auto* freed = reinterpret_cast<FreeSlot*>(slot);
                freed->next = local->free;
                local->free = freed;
                ++local->free_count;
            }
            local->span = local->span_end = nullptr;
            local->ended = true;
            if (local->free != nullptr) hand_back(*shared, *local);
        }
    }
};

void arm(Shared& shared, Local& local) {
    thread_local ThreadEnd thread_end;
    thread_end.pools.emplace_back(&shared, &local);
    local.armed = true;
}

// Every pool made, for `pooled_idle_bytes`.
struct Pools {
    std::mutex mutex;
    std::vector<Shared*> all;
};
Pools& pools() {
    static Pools* const pools = new Pools;  // never freed, as the pools it lists
    return *pools;
}

}  // namespace

Shared* make_shared_state(std::size_t slot_bytes) {
    auto* shared = new Shared;
    shared->slot_bytes = slot_bytes;
    shared->span_bytes = std::max<std::size_t>(1, kSpanBytes / slot_bytes) * slot_bytes;
    const std::lock_guard lock(pools().mutex);
    pools().all.push_back(shared);
    return shared;
}

void* take_slow(Shared& shared, Local& local) {
    if (!local.armed && !local.ended) arm(shared, local);
    const std::lock_guard lock(shared.mutex);
    if (!shared.lists.empty()) {
        FreeList& list = shared.lists.back();
        FreeSlot* slot = list.head;
        if (local.ended) {
            // A thread past its end takes single slots and keeps nothing.
            list.head = slot->next;
            --shared.listed_slots;
            if (--list.count == 0) shared.lists.pop_back();
            return slot;
        }
        local.free = slot->next;
        local.free_count = list.count - 1;
        shared.listed_slots -= list.count;
        shared.lists.pop_back();
        return slot;
    }
    if (local.ended) return shared.carve(shared.slot_bytes);
    std::byte* span = shared.carve(shared.span_bytes);
    local.span = span + shared.slot_bytes;
    local.span_end = span + shared.span_bytes;
    return span;
}

void hand_back(Shared& shared, Local& local) noexcept {
    FreeList list{local.free, local.free_count};
    local.free = nullptr;
    local.free_count = 0;
    const std::lock_guard lock(shared.mutex);
    shared.lists.push_back(list);  // a few dozen bytes per 512 slots
    shared.listed_slots += list.count;
}

namespace {
template <std::size_t... Class>
void* take_small_of(std::size_t index, std::index_sequence<Class...>) {
    using Take = void* (*)();
    static constexpr Take kTake[] = {&SlotPool<(Class + 1) * 16, 16>::take...};
    return kTake[index]();
}
template <std::size_t... Class>
void give_back_small_of(void* block, std::size_t index, std::index_sequence<Class...>) noexcept {
    using GiveBack = void (*)(void*) noexcept;
    static constexpr GiveBack kGiveBack[] = {&SlotPool<(Class + 1) * 16, 16>::give_back...};
    kGiveBack[index](block);
}
using SmallClasses = std::make_index_sequence<kPooledSmallBytes / 16>;

std::size_t small_class(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / 16; }
}  // namespace

void* take_small(std::size_t bytes) { return take_small_of(small_class(bytes), SmallClasses{}); }

void give_back_small(void* block, std::size_t bytes) noexcept {
    give_back_small_of(block, small_class(bytes), SmallClasses{});
}

}  // namespace lib_model::slot_pool_detail

namespace lib_model {

std::size_t pooled_idle_bytes() {
    using slot_pool_detail::pools;
    std::size_t idle = 0;
    const std::lock_guard lock(pools().mutex);
    for (slot_pool_detail::Shared* shared : pools().all) {
        const std::lock_guard pool_lock(shared->mutex);
        idle += shared->listed_slots * shared->slot_bytes + static_cast<std::size_t>(shared->end - shared->next);
    }
    return idle;
}

}  // namespace lib_model
