#pragma once
// Asking the system to back memory with large pages (2 MiB).
//
// `advise_large_pages(begin, bytes)` asks it for the whole large pages that lie inside
// the range: on Linux, transparent huge pages, which a system may give to a range that
// asks for them, so that first writing a large block takes one page fault per 2 MiB
// instead of one per 4 KiB. Advice only: where the system has no large pages, none
// free, or another system, the memory stays as it is. The range must be memory of the
// caller's own that stays mapped while it is used.

#include <cstddef>

namespace lib_utils {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

void advise_large_pages(void* begin, std::size_t bytes) noexcept;

}  // namespace lib_utils
