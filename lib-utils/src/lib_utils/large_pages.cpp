/*
 * Shrinks a range inward to 2 MiB boundaries and passes what is left to madvise on Linux;
 * elsewhere does nothing.
 */
#include "lib_utils/large_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lib_utils {

void advise_large_pages(void* begin, std::size_t bytes) noexcept {
#if defined(__linux__)
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    const std::uintptr_t end = (start + bytes) / kLargePageBytes * kLargePageBytes;
    // 2 MiB starting at 1 MiB gives first = end = 2 MiB, so no whole page; with end below first,
    // the unsigned end - first would wrap.
    if (bytes < kLargePageBytes || end <= first) return;
    // A refusal leaves ordinary pages.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

}  // namespace lib_utils
