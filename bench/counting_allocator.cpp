#include "counting_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

#include <malloc.h>
#include <unistd.h>

// Each thread but the main one counts its own allocations and hands the sum to the
// shared count only when it has grown or shrunk by kCountingBatchBytes: threads that
// allocate at the same time do not fight over one counter for every block (that cost
// more processor time than the work on eight threads, and slowed a frame on the main
// thread beside them three times over). The main thread counts every block at once, so
// the peaks of its own steps stay exact; the shared count, and so the peak, is exact to
// within kCountingBatchBytes per other running thread.
namespace {
constexpr std::int64_t kCountingBatchBytes = 64 * 1024;

alignas(64) std::atomic<std::int64_t> g_live{0};
alignas(64) std::atomic<std::int64_t> g_peak{0};
// Large blocks are few: counted on the shared counters at once.
alignas(64) std::atomic<std::int64_t> g_large_blocks{0};
std::atomic<std::int64_t> g_large_block_bytes{0};

void publish(std::int64_t delta) {
    const std::int64_t live = g_live.fetch_add(delta) + delta;
    std::int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

// A thread's count not yet handed on; what is left goes when the thread ends.
struct ThreadCount {
    std::int64_t pending = 0;
    ~ThreadCount() {
        publish(pending);
        pending = 0;
    }
};
thread_local ThreadCount t_count;
// The main thread is the one whose id is the process's.
thread_local const bool t_main_thread = gettid() == getpid();

void note(std::int64_t delta) {
    if (delta >= bench_memory::kLargeBlockBytes) {
        g_large_blocks.fetch_add(1, std::memory_order_relaxed);
        g_large_block_bytes.fetch_add(delta, std::memory_order_relaxed);
    }
    if (t_main_thread) {
        publish(delta);
        return;
    }
    ThreadCount& count = t_count;
    count.pending += delta;
    if (count.pending >= kCountingBatchBytes || count.pending <= -kCountingBatchBytes) {
        publish(count.pending);
        count.pending = 0;
    }
}
}  // namespace

namespace bench_memory {

std::int64_t live_bytes() {
    // The calling thread's own count first, so that its figure is exact.
    publish(std::exchange(t_count.pending, 0));
    return g_live.load();
}

std::int64_t large_blocks() { return g_large_blocks.load(); }
std::int64_t large_block_bytes() { return g_large_block_bytes.load(); }

PeakScope::PeakScope() : start_(live_bytes()) { g_peak.store(start_); }

std::int64_t PeakScope::peak_bytes() const {
    (void)live_bytes();
    return g_peak.load() - start_;
}

}  // namespace bench_memory

// The replacements hand memory from malloc to operator delete, which frees it: the
// pairing is deliberate.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    note(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    note(-static_cast<std::int64_t>(malloc_usable_size(p)));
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
    note(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
