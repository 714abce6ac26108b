#pragma once
// The timeline of a run, for benchmarks that want to see where a run's time goes: the
// steps a run marks (`timeline::Step`, nested), each with its wall time and the
// processor time and page faults of the thread that marked it, and every call of the
// pool (`parallel_for_each`) made meanwhile, with each worker's start and end, the time
// it spent in its items, how many it took and its own processor time (user and system)
// and page faults.
//
// Off unless a recorder is installed (`install_recorder`); off, a step costs one atomic
// load. Steps are marked on one thread at a time (the thread that drives the run); the
// pool's workers report through the pool itself. The recorder must outlive its
// installation.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lib_utils::timeline {

// The processor time and page faults of the calling thread so far.
struct ThreadUsage {
    double user_ms = 0;
    double system_ms = 0;
    std::int64_t minor_faults = 0;  // faults that found their page in memory (first touches)
    std::int64_t major_faults = 0;

    ThreadUsage operator-(const ThreadUsage& o) const {
        return {user_ms - o.user_ms, system_ms - o.system_ms, minor_faults - o.minor_faults,
                major_faults - o.major_faults};
    }
};
[[nodiscard]] ThreadUsage this_thread_usage();

// One worker of a pool call.
struct WorkerSpan {
    std::size_t worker = 0;
    std::size_t items = 0;
    double start_ms = 0;  // since the recorder was installed
    double end_ms = 0;
    double busy_ms = 0;   // inside its items
    ThreadUsage usage;    // of its thread, over its share
};

// A step, or a pool call (`workers` not empty).
struct Span {
    std::string name;
    std::size_t depth = 0;  // steps open around it
    double start_ms = 0;
    double end_ms = 0;
    ThreadUsage usage;  // of the thread that marked it
    std::vector<WorkerSpan> workers;
};

class Recorder {
public:
    Recorder();
    // Every span so far, in the order they began.
    [[nodiscard]] std::vector<Span> spans() const;
    // The spans as a table, one line per span (a pool call's line sums its workers'
    // processor time and page faults) and one per worker of a pool call.
    [[nodiscard]] std::string text() const;
    void clear();

    // For the marks: milliseconds since the recorder was installed.
    [[nodiscard]] double now_ms() const;
    std::size_t open(std::string_view name);
    void close(std::size_t span, const ThreadUsage& usage);
    void add_pool(std::size_t count, std::vector<WorkerSpan> workers, double start_ms, const ThreadUsage& usage);

private:
    mutable std::mutex mutex_;
    std::int64_t origin_ns_ = 0;
    std::size_t depth_ = 0;
    std::vector<Span> spans_;
};

// Installs `recorder` (nullptr: recording off). Not while a recorded run is under way.
void install_recorder(Recorder* recorder);
[[nodiscard]] Recorder* installed_recorder();

// Marks a step of a run for its lifetime.
class Step {
public:
    explicit Step(std::string_view name);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    Recorder* recorder_ = nullptr;
    std::size_t span_ = 0;
    ThreadUsage start_usage_;
};

}  // namespace lib_utils::timeline
