/*
 * Supplies the untyped parse that typed reading is measured against, the page-touch measurement,
 * and an entry point that sets the allocator's policy before a benchmark runs.
 */
#include "read_vs_sax.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <malloc.h>
#include <sys/mman.h>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace bench_json {
namespace {
struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {};
}  // namespace

void rapidjson_pass(std::string_view text) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(text.data(), text.size());
    // A parse error goes unreported: the reader stops there, so a malformed text would make the
    // pass look faster than it is.
    auto result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    benchmark::DoNotOptimize(result);
}

void bare_pass(benchmark::State& state, std::string_view text) {
    for (auto _ : state) rapidjson_pass(text);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void first_touch(benchmark::State& state, std::size_t size) {
    for (auto _ : state) {
        void* fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        // The mapping only reserves addresses; writing makes the kernel supply the pages, and
        // unmapping each round makes the next one pay again.
        std::memset(fresh, 1, size);
        benchmark::ClobberMemory();
        munmap(fresh, size);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

int main(int argc, char** argv) {
    // Only the variable's presence counts, so even a value of 0 selects fresh memory.
    if (std::getenv("OVX_BENCH_FRESH_MEMORY") == nullptr) {
        // With no mmap-backed blocks, large buffers come from the heap, where the threshold below
        // keeps freed memory from being trimmed.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_json
