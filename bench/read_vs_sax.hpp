#pragma once
// Reading a stored JSON text into its records, against its peer: a bare RapidJSON SAX
// pass (null handler, encoding checked, memory stream) over the same text, measured
// alternately in the same run.
//
//     BENCHMARK_CAPTURE(read_vs_sax, graph, text, parse, read) or, inside a benchmark,
//     bench_json::read_vs_sax(state, text, [](std::string_view t) { return json::parse(t); },
//                             [](const json::Value& doc) { return json::read<Graph>(doc); });
//
// Counters (times are the thread's processor time): `ratio` (parse + typed reading
// over the bare pass, goal ≤ 1.5),
// `parse_ratio` and `read_ratio` (the two steps alone over the bare pass),
// `peak_heap_MB` and `peak_per_text_byte` (the largest heap growth while parsing and
// reading, goal ≤ 4 per byte, counted by counting_allocator.cpp), `text_MB`.
//
// `bench_json::main` runs the benchmarks with freed memory kept in the process (as a
// planner that has been running keeps it), after one untimed round each, so that the
// figures measure the code rather than the operating system's first touch of fresh
// pages; `FirstTouch` shows that cost for a text's size. OVX_BENCH_FRESH_MEMORY=1
// gives freed memory back instead.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <time.h>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"

namespace bench_json {

// One bare RapidJSON SAX pass over `text`.
void rapidjson_pass(std::string_view text);

// The processor time of the calling thread: on a busy machine it leaves out the time
// the thread waits for a processor, which wall time would count against either side.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec));
    }
};

template <class Parse, class Read>
void read_vs_sax(benchmark::State& state, std::string_view text, Parse parse, Read read) {
    using Clock = ThreadClock;
    {
        // One untimed round.
        rapidjson_pass(text);
        auto document = parse(text);
        benchmark::DoNotOptimize(read(*document));
    }
    Clock::duration bare{};
    Clock::duration parsing{};
    Clock::duration reading{};
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        rapidjson_pass(text);
        const auto b = Clock::now();
        const bench_memory::PeakScope memory;
        auto document = parse(text);
        const auto c = Clock::now();
        auto records = read(*document);
        const auto d = Clock::now();
        peak = std::max(peak, memory.peak_bytes());
        if (!document || !records) state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(records);
        bare += b - a;
        parsing += c - b;
        reading += d - c;
    }
    const auto seconds = [](Clock::duration x) { return std::chrono::duration<double>(x).count(); };
    state.counters["ratio"] = (seconds(parsing) + seconds(reading)) / seconds(bare);
    state.counters["parse_ratio"] = seconds(parsing) / seconds(bare);
    state.counters["read_ratio"] = seconds(reading) / seconds(bare);
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_text_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}

// The bare pass alone, as throughput.
void bare_pass(benchmark::State& state, std::string_view text);

// Touching fresh memory of `size` bytes once per iteration.
void first_touch(benchmark::State& state, std::size_t size);

// Runs the registered benchmarks, keeping freed memory in the process (see above).
int main(int argc, char** argv);

}  // namespace bench_json
