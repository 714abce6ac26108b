/*
 * Records named spans of time, with processor time and page faults, and prints them as a table. A
 * `Step` looks up the installed recorder, opens a span when it is built and closes it when it
 * goes; a pool call adds its span in one piece once it is over. Times are milliseconds since the
 * recorder's origin. The span list and the nesting depth are changed under the recorder's mutex.
 */
#include "lib_utils/run_timeline.hpp"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>

#include <fmt/format.h>

namespace lib_utils::timeline {

namespace {

// Not owned: whoever installs a recorder must keep it alive while it is installed or a `Step`
// still uses it. Null means that nothing is recorded.
std::atomic<Recorder*> g_run_timeline_recorder{nullptr};

// The steady clock never jumps back, but its epoch is arbitrary, so only differences mean
// something.
std::int64_t run_timeline_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 2 s and 500000 µs give 2000 + 500 = 2500 ms.
double run_timeline_ms(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

}  // namespace

// Counts the calling thread alone, so the two readings of a difference must come from the same
// thread.
ThreadUsage this_thread_usage() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return {};
    return {run_timeline_ms(usage.ru_utime), run_timeline_ms(usage.ru_stime), usage.ru_minflt, usage.ru_majflt};
}

Recorder::Recorder() : origin_ns_(run_timeline_clock_ns()) {}

std::vector<Span> Recorder::spans() const {
    const std::lock_guard lock(mutex_);
    return spans_;
}

// Restarts the clock and the nesting too, so the next step begins near 0 ms at the left margin.
void Recorder::clear() {
    const std::lock_guard lock(mutex_);
    spans_.clear();
    depth_ = 0;
    origin_ns_ = run_timeline_clock_ns();
}

double Recorder::now_ms() const { return static_cast<double>(run_timeline_clock_ns() - origin_ns_) / 1e6; }

// Returns an index, since a pointer would dangle when the list grows. The end equals the start
// until `close()`, so a step still open prints with no length. An outer step gets depth 0, one
// inside it 1.
std::size_t Recorder::open(std::string_view name) {
    const double start = now_ms();
    const std::lock_guard lock(mutex_);
    spans_.push_back({std::string(name), depth_++, start, start, {}, {}});
    return spans_.size() - 1;
}

void Recorder::close(std::size_t span, const ThreadUsage& usage) {
    // Read before locking, so that waiting for the mutex is not counted in the span.
    const double end = now_ms();
    const std::lock_guard lock(mutex_);
    if (span >= spans_.size()) return;  // cleared meanwhile
    spans_[span].end_ms = end;
    spans_[span].usage = usage;
    // After a `clear()` the depth may already be 0 and must not go below it.
    if (depth_ > 0) --depth_;
}

// Takes the current depth without raising it, so the pool is indented as a child of the step open
// around it.
void Recorder::add_pool(std::size_t count, std::vector<WorkerSpan> workers, double start_ms, const ThreadUsage& usage) {
    const double end = now_ms();
    const std::lock_guard lock(mutex_);
    spans_.push_back({fmt::format("pool: {} items", count), depth_, start_ms, end, usage, std::move(workers)});
}

std::string Recorder::text() const {
    // Works on a copy, so the mutex is not held while formatting.
    const std::vector<Span> all = spans();
    std::string out = fmt::format("{:<52} {:>9} {:>9} {:>9} {:>8} {:>8} {:>7}\n", "span", "start_ms", "wall_ms",
                                  "busy_ms", "user_ms", "sys_ms", "faults");
    for (const Span& span : all) {
        const std::string name = std::string(span.depth * 2, ' ') + span.name;
        // A pool call's line sums its workers (the caller among them).
        double busy = 0;
        // A pool's own usage covers just the caller, who is also worker 0; starting from zero
        // avoids counting that share twice. Workers busy for 3 and 4 ms show as 7.00, which can
        // exceed the wall time.
        ThreadUsage usage = span.workers.empty() ? span.usage : ThreadUsage{};
        for (const WorkerSpan& w : span.workers) {
            busy += w.busy_ms;
            usage.user_ms += w.usage.user_ms;
            usage.system_ms += w.usage.system_ms;
            usage.minor_faults += w.usage.minor_faults;
        }
        out += fmt::format("{:<52} {:>9.2f} {:>9.2f} {:>9} {:>8.1f} {:>8.1f} {:>7}\n", name, span.start_ms,
                           span.end_ms - span.start_ms, span.workers.empty() ? std::string("") : fmt::format("{:.2f}", busy),
                           usage.user_ms, usage.system_ms, usage.minor_faults);
        for (const WorkerSpan& w : span.workers) {
            out += fmt::format("{:<52} {:>9.2f} {:>9.2f} {:>9.2f} {:>8.1f} {:>8.1f} {:>7}\n",
                               fmt::format("{}  worker {} ({} items)", std::string(span.depth * 2, ' '), w.worker,
                                           w.items),
                               w.start_ms, w.end_ms - w.start_ms, w.busy_ms, w.usage.user_ms, w.usage.system_ms,
                               w.usage.minor_faults);
        }
    }
    return out;
}

// Release here pairs with acquire below: a thread that sees the pointer also sees the recorder
// fully built.
void install_recorder(Recorder* recorder) { g_run_timeline_recorder.store(recorder, std::memory_order_release); }

Recorder* installed_recorder() { return g_run_timeline_recorder.load(std::memory_order_acquire); }

// The recorder is looked up once and kept, so the span is closed on the same one even if another
// is installed meanwhile.
Step::Step(std::string_view name) : recorder_(installed_recorder()) {
    if (recorder_ == nullptr) return;
    start_usage_ = this_thread_usage();
    span_ = recorder_->open(name);
}

// The usage is read before `close()` is entered, so the closing work is not charged to the step.
Step::~Step() {
    if (recorder_ == nullptr) return;
    recorder_->close(span_, this_thread_usage() - start_usage_);
}

}  // namespace lib_utils::timeline
