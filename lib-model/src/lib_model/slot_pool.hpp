#pragma once
// Memory for the many small blocks of the model's largest containers (the sign-message
// map's hundreds of thousands of nodes, a large network's incidence lists), taken from
// large blocks instead of one allocation each.
//
// `SlotPool<Bytes, Align>` hands out slots of one size. Slots come from blocks of
// `graph::kLargeBlockBytes` (after a first block of 256 KiB, so that a pool little used
// takes no large page), which start on a large page (lib_model/graph/large_blocks.hpp),
// so that filling a freshly opened project's map takes one page fault per 2 MiB where
// the system offers large pages, instead of one per 4 KiB. Each thread carves its slots
// from a span of a block of its own and keeps the slots it frees in a list of its own;
// full lists and the spans go through one shared place under a lock, a few hundred slots
// at a time, so threads that build maps side by side rarely meet. A slot freed on one
// thread is taken again by any thread. A thread that ends hands its slots back. The
// blocks are kept for the life of the process: a map freed leaves its slots for the
// next one (a project opened again, a regeneration's new map).
//
// `PooledNodeAllocator<T>` gives a node-based standard container its single nodes from
// the pool of their size (anything else from the global allocation functions);
// `PooledSmallAllocator<T>` gives a container any block of up to `kPooledSmallBytes`
// from the pool of its size rounded up to 16 bytes (a list of a few entries, such as a
// graph node's incidence list), larger ones from the global allocation functions. They
// hold no state, so all of each kind are equal and nodes and lists move freely between
// containers.

#include <cstddef>
#include <memory>
#include <new>

namespace lib_model {

namespace slot_pool_detail {

struct FreeSlot {
    FreeSlot* next;
};

// One pool's state shared by every thread (made once, never freed: threads may end
// after the process's statics).
struct Shared;
[[nodiscard]] Shared* make_shared_state(std::size_t slot_bytes);

// What one thread holds of a pool. Trivially destroyed, so that it stays readable
// while the thread's other objects are destroyed; what it holds goes back to the
// shared state when the thread ends (`ended` is set then, and from then on every
// slot freed on the thread goes back at once).
struct Local {
    FreeSlot* free = nullptr;
    std::size_t free_count = 0;
    std::byte* span = nullptr;
    std::byte* span_end = nullptr;
    bool armed = false;  // the hand-back at the thread's end is set up
    bool ended = false;
};

// A slot once the thread's list and span are empty: a list some thread handed back,
// or a new span (the hand-back at the thread's end set up on first use).
[[nodiscard]] void* take_slow(Shared& shared, Local& local);
// Hands the thread's list of freed slots to the shared state.
void hand_back(Shared& shared, Local& local) noexcept;

// Slots freed on a thread before its list goes to the shared state.
inline constexpr std::size_t kListSlots = 512;

// A block of 1 to `kPooledSmallBytes` bytes from the pool of its size rounded up to 16
// bytes, and back.
[[nodiscard]] void* take_small(std::size_t bytes);
void give_back_small(void* block, std::size_t bytes) noexcept;

}  // namespace slot_pool_detail

inline constexpr std::size_t kPooledSmallBytes = 256;

// The bytes every pool holds without handing them out: the slots given back to its
// shared state and the unused rest of its newest block (what threads keep for
// themselves, under 256 KiB and 512 slots each, is not counted). What a step may take
// without the process's heap growing.
[[nodiscard]] std::size_t pooled_idle_bytes();

template <std::size_t Bytes, std::size_t Align>
class SlotPool {
    static_assert(Bytes >= sizeof(slot_pool_detail::FreeSlot) && Bytes % Align == 0);
    static_assert(Align <= alignof(std::max_align_t));

public:
    static constexpr std::size_t kSlotBytes = Bytes;

    [[nodiscard]] static void* take() {
        slot_pool_detail::Local& local = local_;
        if (local.free != nullptr) {
            slot_pool_detail::FreeSlot* slot = local.free;
            local.free = slot->next;
            --local.free_count;
            return slot;
        }
        if (local.span != local.span_end) {
            void* slot = local.span;
            local.span += Bytes;
            return slot;
        }
        return slot_pool_detail::take_slow(shared(), local);
    }

    static void give_back(void* slot) noexcept {
        slot_pool_detail::Local& local = local_;
        auto* freed = static_cast<slot_pool_detail::FreeSlot*>(slot);
        freed->next = local.free;
        local.free = freed;
        if (++local.free_count >= slot_pool_detail::kListSlots || local.ended) {
            slot_pool_detail::hand_back(shared(), local);
        }
    }

private:
    static slot_pool_detail::Shared& shared() {
        static slot_pool_detail::Shared* const state = slot_pool_detail::make_shared_state(Bytes);
        return *state;
    }
    static constinit inline thread_local slot_pool_detail::Local local_{};
};

template <class T>
struct PooledNodeAllocator {
    using value_type = T;
    using Pool = SlotPool<(sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T), alignof(T)>;

    PooledNodeAllocator() = default;
    template <class U>
    PooledNodeAllocator(const PooledNodeAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n == 1) return static_cast<T*>(Pool::take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1) {
            Pool::give_back(p);
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }

    template <class U>
    bool operator==(const PooledNodeAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
struct PooledSmallAllocator {
    static_assert(alignof(T) <= 16);
    using value_type = T;

    PooledSmallAllocator() = default;
    template <class U>
    PooledSmallAllocator(const PooledSmallAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n <= kPooledSmallBytes / sizeof(T)) return static_cast<T*>(slot_pool_detail::take_small(n * sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n <= kPooledSmallBytes / sizeof(T)) {
            slot_pool_detail::give_back_small(p, n * sizeof(T));
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }

    template <class U>
    bool operator==(const PooledSmallAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace lib_model
