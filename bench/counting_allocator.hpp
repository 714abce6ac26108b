#pragma once
// A counting global allocator for the benchmarks: linking counting_allocator.cpp into a
// benchmark replaces operator new/delete with versions that track the bytes in use and
// their peak, so a benchmark can report the peak heap of one step.
//
//     const auto scope = bench_memory::PeakScope();   // starts counting from now
//     ... the step ...
//     scope.peak_bytes();                             // the largest growth since
//
// Each thread but the main one hands its count on in steps of 64 KiB, so the figures
// are exact to within that per other running thread. It also counts the blocks of at least `kLargeBlockBytes` (what malloc hands out as
// fresh pages of their own and gives back to the system when freed).

#include <cstdint>

namespace bench_memory {

std::int64_t live_bytes();

inline constexpr std::int64_t kLargeBlockBytes = 128 * 1024;
// Blocks of at least `kLargeBlockBytes` allocated so far, and their bytes.
std::int64_t large_blocks();
std::int64_t large_block_bytes();

class PeakScope {
public:
    PeakScope();
    // The largest number of bytes in use beyond those at the start.
    std::int64_t peak_bytes() const;

private:
    std::int64_t start_;
};

}  // namespace bench_memory
