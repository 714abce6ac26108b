/*
 * Allocation and release each choose plain or page-aligned memory from the byte count alone, so
 * blocks carry no header.
 */
#include "lib_model/graph/large_blocks.hpp"

#include "lib_utils/large_pages.hpp"

namespace lib_model::graph {

void* allocate_large_block(std::size_t bytes) {
    if (bytes < kLargeBlockBytes) return ::operator new(bytes);
    // Keeps the rounding below from wrapping to a tiny size.
    if (bytes > static_cast<std::size_t>(-1) - kLargePageBytes) throw std::bad_alloc();
    // With 2 MiB pages, 3 MiB becomes 4 MiB.
    const std::size_t pages = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    void* block = ::operator new(pages, std::align_val_t(kLargePageBytes));
    lib_utils::advise_large_pages(block, pages);
    return block;
}

void free_large_block(void* block, std::size_t bytes) noexcept {
    // Pass the size given at allocation: aligned new must be paired with aligned delete.
    if (bytes < kLargeBlockBytes) {
        ::operator delete(block);
    } else {
        ::operator delete(block, std::align_val_t(kLargePageBytes));
    }
}

}  // namespace lib_model::graph
