#include "counting_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_large_blocks{0};
std::atomic<std::int64_t> g_large_block_bytes{0};

void note_alloc(std::size_t size) {
    if (static_cast<std::int64_t>(size) >= bench_memory::kLargeBlockBytes) {
        g_large_blocks.fetch_add(1, std::memory_order_relaxed);
        g_large_block_bytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    }
    const std::int64_t live = g_live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}
}  // namespace

namespace bench_memory {

std::int64_t live_bytes() { return g_live.load(); }
std::int64_t large_blocks() { return g_large_blocks.load(); }
std::int64_t large_block_bytes() { return g_large_block_bytes.load(); }

PeakScope::PeakScope() : start_(g_live.load()) { g_peak.store(start_); }

std::int64_t PeakScope::peak_bytes() const { return g_peak.load() - start_; }

}  // namespace bench_memory

// The replacements hand memory from malloc to operator delete, which frees it: the
// pairing is deliberate.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    note_alloc(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

// The same for blocks with a stated alignment (the path network's large arrays ask for
// one).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size, std::align_val_t align) {
    void* p = std::aligned_alloc(static_cast<std::size_t>(align), size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    note_alloc(malloc_usable_size(p));
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
