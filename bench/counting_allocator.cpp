#include "counting_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace {
// The bytes in use and their peak, each on a cache line of its own.
alignas(64) std::atomic<std::int64_t> g_live{0};
alignas(64) std::atomic<std::int64_t> g_peak{0};

void add_live(std::int64_t bytes) {
    const std::int64_t live = g_live.fetch_add(bytes) + bytes;
    std::int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

// The main thread counts every block in the shared counters at once. Any other thread
// keeps a balance of its own and hands it over once it passes this many bytes either
// way, and when the thread ends: threads that allocate at once do not all write one
// shared counter per block, which made each of them (and the main thread beside them)
// wait on that counter's cache line far longer than the allocation takes. A threaded
// step's peak may miss up to this many bytes per thread besides the main one.
constexpr std::int64_t kThreadBalanceBytes = 64 << 10;

struct ThreadBalance {
    std::int64_t bytes = 0;
    ~ThreadBalance() {
        if (bytes != 0) add_live(std::exchange(bytes, 0));
    }
};

// The main thread is the one whose id is the process's.
thread_local const bool t_main_thread = gettid() == getpid();
thread_local ThreadBalance t_balance;

void note(std::int64_t bytes) {
    if (t_main_thread) {
        add_live(bytes);
        return;
    }
    ThreadBalance& balance = t_balance;
    balance.bytes += bytes;
    if (balance.bytes >= kThreadBalanceBytes || balance.bytes <= -kThreadBalanceBytes) {
        add_live(std::exchange(balance.bytes, 0));
    }
}

void note_alloc(std::size_t size) { note(static_cast<std::int64_t>(size)); }
}  // namespace

namespace bench_memory {

std::int64_t live_bytes() { return g_live.load(); }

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
    note_alloc(malloc_usable_size(p));
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
