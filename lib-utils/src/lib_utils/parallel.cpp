#include "lib_utils/parallel.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "lib_utils/parallel_workers.hpp"

namespace lib_utils {

namespace {

// oneTBB's arena for calls of `helpers` + 1 workers: at most `helpers` of oneTBB's
// threads in it at once, none of its places kept for outside threads (callers never
// enter it). Made on first use and kept for the process, as oneTBB's threads are. Their
// stacks are oneTBB's default 4 MiB, half a started thread's (the regeneration and the
// report bundle run in them), which also lets a process short of address space start
// them: oneTBB ends the process when it cannot start one.
oneapi::tbb::task_arena& arena_for(std::size_t helpers) {
    static std::mutex mutex;
    static auto* const arenas = new std::map<std::size_t, oneapi::tbb::task_arena*>;
    const std::lock_guard lock(mutex);
    oneapi::tbb::task_arena*& arena = (*arenas)[helpers];
    if (arena == nullptr) arena = new oneapi::tbb::task_arena(static_cast<int>(helpers), 0);
    return *arena;
}

// One call's workers on oneTBB's threads: the tasks hold it, so that one that starts
// after the call returned finds it closed and leaves at once.
struct ArenaCall {
    std::mutex mutex;
    std::condition_variable ended;
    const parallel_workers::Run* run = nullptr;  // the caller's, while open
    std::size_t next_worker = 1;
    std::size_t running = 0;
    bool closed = false;
};

// Workers 1 .. workers - 1 as tasks of oneTBB's arena for the count, the caller's
// thread as worker 0. The caller waits only for runs that started, never for a task
// still queued: a task waits for no other item, so calls inside items (on any thread)
// always end, and no thread takes up another call's run while it waits in its own.
void on_arena_workers(std::size_t workers, const parallel_workers::Run& run) {
    const auto call = std::make_shared<ArenaCall>();
    call->run = &run;
    oneapi::tbb::task_arena& arena = arena_for(workers - 1);
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            arena.enqueue([call] {
                std::size_t taken = 0;
                {
                    const std::lock_guard lock(call->mutex);
                    if (call->closed) return;
                    taken = call->next_worker++;
                    ++call->running;
                }
                (*call->run)(taken);
                const std::lock_guard lock(call->mutex);
                if (--call->running == 0) call->ended.notify_all();
            });
        } catch (const std::bad_alloc&) {
            break;  // the items go to the workers already asked for
        }
    }
    run(0);
    std::unique_lock lock(call->mutex);
    call->closed = true;
    call->ended.wait(lock, [&] { return call->running == 0; });
}

// Whether the calling thread runs below the main thread's priority (a higher niceness).
bool below_main_thread_priority() {
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno != 0) return false;
    const int main = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0) return false;
    return own > main;
}

}  // namespace

std::size_t hardware_threads() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

void parallel_for_each(std::size_t count, std::size_t threads,
                       const std::function<void(std::size_t worker, std::size_t item)>& work) {
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    // oneTBB's threads keep the priority they started with: a caller set below the
    // frames gets threads of its own, which take its priority.
    const bool own_threads = workers > 1 && below_main_thread_priority();
    parallel_workers::for_each_item(count, workers, work,
                                    own_threads ? parallel_workers::on_own_threads : on_arena_workers);
}

}  // namespace lib_utils
