#pragma once
// The memory of the model's few very large arrays: the graph's node and edge slots and
// the segments' id table, tens of megabytes each on a large network, and the points'
// id map; also the blocks of a read file's route paths and of the message map's nodes.
//
// A block of `kLargeBlockBytes` or more starts on a large-page boundary (2 MiB), takes
// a whole number of large pages (its size rounded up) and the system is asked to back
// it with large pages where it offers them (on Linux, transparent huge pages, which a
// system may give to a range that asks for them), so that filling a freshly opened
// project's arrays takes one page fault per 2 MiB instead of one per 4 KiB. It is
// advice only: where the system has no large pages, or none free, the block is
// ordinary memory. Smaller blocks are ordinary allocations. Nothing else about the
// allocation changes: the same global allocation functions, nothing kept between
// blocks.
//
// `LargeBlockAllocator<T>` hands out such blocks to a standard container; it holds no
// state, so all of them are equal.

#include <cstddef>
#include <new>

#include "lib_utils/large_pages.hpp"

namespace lib_model::graph {

inline constexpr std::size_t kLargePageBytes = lib_utils::kLargePageBytes;
inline constexpr std::size_t kLargeBlockBytes = kLargePageBytes;

[[nodiscard]] void* allocate_large_block(std::size_t bytes);
void free_large_block(void* block, std::size_t bytes) noexcept;

template <class T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocate_large_block(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { free_large_block(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace lib_model::graph
