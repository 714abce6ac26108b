#include "lib_model/graph/large_blocks.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lib_model::graph {

void* allocate_large_block(std::size_t bytes) {
    if (bytes < kLargeBlockBytes) return ::operator new(bytes);
    void* block = ::operator new(bytes, std::align_val_t(kLargePageBytes));
#if defined(__linux__)
    // Advice only: a refusal leaves ordinary pages.
    (void)madvise(block, bytes / kLargePageBytes * kLargePageBytes, MADV_HUGEPAGE);
#endif
    return block;
}

void free_large_block(void* block, std::size_t bytes) noexcept {
    if (bytes < kLargeBlockBytes) {
        ::operator delete(block);
    } else {
        ::operator delete(block, std::align_val_t(kLargePageBytes));
    }
}

}  // namespace lib_model::graph
