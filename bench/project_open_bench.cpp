// Opening and saving a large project file as a planner meets it: the first open in a new
// process, next to a bare RapidJSON SAX pass over the same file in a new process of its
// own; warm figures (the same process again) beside them, labelled Warm.
//
// The files (bench/large_project_file.hpp, made once and kept in the build folder):
// `network`, 100,000 small path points and 500,000 segments (about 68 MB); `messages`, a
// hospital-like project of 6,000 signs and their messages over a network of 60,000
// points; `hospital`, the hospital project at full size (bench/hospital_file.hpp, about
// 283 MB, 247,000 messages).
//
// Fresh figures: each sample is a new process started from this one (no memory of this
// process reaches it; the step and its peer run one after the other, in either order
// by turns): it reads the file into fresh memory, as the planner's loader
// does, then times only the step (its processor time, which counts the page faults of
// fresh memory and leaves out waiting for a processor on a busy machine; wall times
// beside), and reports its peak resident size (the file's text included) and the page
// faults taken during the step (open_faults, sax_faults: medians).
// - FreshOpen: `read_project_file`, against the SAX pass: open_ms and sax_ms (min and
//   median), ratio_min and ratio_median (goal ≤ 1.5), open_rss_MB and rss_per_file_byte
//   (goal ≤ 2), sax_rss_MB; rss_growth_per_file_byte, how far the step's peak resident
//   size rose above the resident size it started at (the file's text already read),
//   per byte of the file (goal ≤ 0.6 on the hospital), and the same for the SAX pass.
// - FreshOpenThroughDocument: the same through the file's document (`json::parse`,
//   then `json::read`), the way files were read before: the reader replaced.
// - FreshSave: `write_project_file` of the opened project into fresh memory: save_MBps
//   (min, median; goal ≥ 200).
// - FreshSaveToFile: `save_project_file`, the planner's save, which hands the text to
//   the file piece by piece through the atomic write (the temporary file, its flush to
//   the disk, the rename): save_MBps (processor time, min and median) and
//   save_wall_MBps (wall time, waiting for the disk included).
// Every fresh benchmark reports touch_MBps: how fast this machine touches fresh memory
// (a new process writing a fresh mapping of the file's size once).
// Warm figures: WarmOpen (opening again and again in this process, alternating with the
// SAX pass; ratio goal ≤ 1.5), WarmSave (MB/s), with project_heap_MB, the heap the
// opened project keeps.
//
// Nothing here changes how the allocator keeps or returns memory.

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>

#include <malloc.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "hospital_file.hpp"
#include "large_project_file.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_project/project/document.hpp"
#include "lib_utils/json.hpp"

namespace wire = lib_project::wire;
namespace json = lib_utils::json;

namespace {

struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {};

bool rapidjson_pass(const std::string& text) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(text.data(), text.size());
    return !reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler).IsError();
}

double process_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

using File = const std::filesystem::path& (*)();

const std::filesystem::path& network_file() {
    static const std::filesystem::path path = bench_large_file::network_project_file();
    return path;
}

const std::filesystem::path& message_file() {
    static const std::filesystem::path path = bench_large_file::message_project_file();
    return path;
}

const std::filesystem::path& hospital_file() {
    static const std::filesystem::path path = bench_hospital_file::hospital_project_file();
    return path;
}

// ---------------------------------------------------------------------------
// The child process: `--child <step> <file>` or `--child touch <bytes>`; prints the
// step's processor seconds, wall seconds, peak resident kilobytes, bytes written, the
// page faults taken during the step and the resident kilobytes at its start.
long resident_kb() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long faults_so_far() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

int run_step(const std::string& step, const std::string& argument) {
    long faults = 0;
    long resident_before = 0;
    double cpu = 0;
    double wall = 0;
    std::size_t written = 0;
    bool ok = true;
    if (step == "touch") {
        resident_before = resident_kb();
        faults = faults_so_far();
        const std::size_t size = std::stoull(argument);
        const double c0 = process_seconds();
        const double w0 = wall_seconds();
        void* fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ok = fresh != MAP_FAILED;
        if (ok) std::memset(fresh, 1, size);
        cpu = process_seconds() - c0;
        wall = wall_seconds() - w0;
        written = size;
    } else {
        const std::string text = bench_large_file::file_text(argument);
        std::optional<wire::ProjectEnvelope> opened;
        if (step == "save" || step == "savefile") {
            auto envelope = wire::read_project_file(text);
            ok = envelope.has_value();
            if (ok) opened.emplace(std::move(*envelope));
        }
        resident_before = resident_kb();
        faults = faults_so_far();
        const double c0 = process_seconds();
        const double w0 = wall_seconds();
        // Each step stops its clocks before what it made is freed. Under callgrind
        // (--collect-atstart=no) only the step's instructions are counted.
        CALLGRIND_TOGGLE_COLLECT;
        const auto stop_clocks = [&] {
            CALLGRIND_TOGGLE_COLLECT;
            cpu = process_seconds() - c0;
            wall = wall_seconds() - w0;
        };
        if (step == "sax") {
            ok = rapidjson_pass(text);
            stop_clocks();
        } else if (step == "open") {
            auto envelope = wire::read_project_file(text);
            ok = envelope.has_value();
            benchmark::DoNotOptimize(envelope);
            stop_clocks();
        } else if (step == "load") {
            auto document = lib_project::project::read_project_document(
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            ok = document.has_value();
            benchmark::DoNotOptimize(document);
            stop_clocks();
        } else if (step == "document") {
            auto document = json::parse(text);
            ok = document.has_value();
            if (ok) {
                auto envelope = json::read<wire::ProjectEnvelope>(*document);
                ok = envelope.has_value();
                benchmark::DoNotOptimize(envelope);
            }
            stop_clocks();
        } else if (step == "savefile" && ok) {
            const std::filesystem::path target =
                std::filesystem::path(OVX_BENCH_DATA_DIR) / fmt::format("saved-{}.ovx", getpid());
            ok = wire::save_project_file(target, *opened).has_value();
            stop_clocks();
            written = ok ? static_cast<std::size_t>(std::filesystem::file_size(target)) : 0;
            std::filesystem::remove(target);
        } else if (step == "save" && ok) {
            auto saved = wire::write_project_file(*opened);
            ok = saved.has_value();
            written = ok ? saved->size() : 0;
            stop_clocks();
        } else {
            ok = false;
        }
    }
    faults = faults_so_far() - faults;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d %.9f %.9f %ld %zu %ld %ld\n", ok ? 1 : 0, cpu, wall, usage.ru_maxrss, written, faults,
                resident_before);
    std::fflush(stdout);
    // The process ends here: what it built is not freed step by step.
    std::_Exit(0);
}

struct Sample {
    double cpu = 0;
    double wall = 0;
    double rss_mb = 0;
    double rss_growth_mb = 0;  // the peak above the resident size at the step's start
    std::size_t written = 0;
    double faults = 0;
};

Sample in_fresh_process(const std::string& step, const std::string& argument) {
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = fmt::format("'{}' --child {} '{}'", self, step, argument);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot start " + command);
    int ok = 0;
    long rss_kb = 0;
    long faults = 0;
    long before_kb = 0;
    Sample s;
    const int fields = std::fscanf(pipe, "%d %lf %lf %ld %zu %ld %ld", &ok, &s.cpu, &s.wall, &rss_kb, &s.written,
                                   &faults, &before_kb);
    pclose(pipe);
    s.faults = static_cast<double>(faults);
    if (fields != 7 || ok != 1) throw std::runtime_error("the step failed: " + command);
    s.rss_mb = static_cast<double>(rss_kb) / 1024.0;
    s.rss_growth_mb = static_cast<double>(rss_kb - before_kb) / 1024.0;
    return s;
}

double min_of(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void touch_rate(benchmark::State& state, std::size_t bytes) {
    std::vector<double> rates;
    for (int i = 0; i < 3; ++i) {
        const Sample s = in_fresh_process("touch", std::to_string(bytes));
        rates.push_back(static_cast<double>(bytes) / 1e6 / s.wall);
    }
    state.counters["touch_MBps"] = median_of(rates);
}

// The step against the SAX pass, each sample two new processes.
void fresh_against_sax(benchmark::State& state, File file, const std::string& step) {
    const std::string path = file().string();
    const auto file_bytes = static_cast<double>(std::filesystem::file_size(file()));
    std::vector<double> cpu, sax_cpu, wall, sax_wall, rss, sax_rss, growth, sax_growth, faults, sax_faults;
    bool sax_first = true;
    for (auto _ : state) {
        // Each pair is taken in turn in either order: a new process can run faster or
        // slower for what the one before it left behind in the system.
        const Sample first = in_fresh_process(sax_first ? "sax" : step, path);
        const Sample second = in_fresh_process(sax_first ? step : "sax", path);
        const Sample& sax = sax_first ? first : second;
        const Sample& s = sax_first ? second : first;
        sax_first = !sax_first;
        state.SetIterationTime(s.cpu);
        cpu.push_back(s.cpu * 1e3);
        wall.push_back(s.wall * 1e3);
        rss.push_back(s.rss_mb);
        sax_cpu.push_back(sax.cpu * 1e3);
        sax_wall.push_back(sax.wall * 1e3);
        sax_rss.push_back(sax.rss_mb);
        growth.push_back(s.rss_growth_mb);
        sax_growth.push_back(sax.rss_growth_mb);
        faults.push_back(s.faults);
        sax_faults.push_back(sax.faults);
    }
    state.counters["open_faults"] = median_of(faults);
    state.counters["sax_faults"] = median_of(sax_faults);
    state.counters["open_ms_min"] = min_of(cpu);
    state.counters["open_ms_median"] = median_of(cpu);
    state.counters["sax_ms_min"] = min_of(sax_cpu);
    state.counters["sax_ms_median"] = median_of(sax_cpu);
    state.counters["ratio_min"] = min_of(cpu) / min_of(sax_cpu);
    state.counters["ratio_median"] = median_of(cpu) / median_of(sax_cpu);
    state.counters["open_wall_ms_min"] = min_of(wall);
    state.counters["sax_wall_ms_min"] = min_of(sax_wall);
    state.counters["open_rss_MB"] = median_of(rss);
    state.counters["sax_rss_MB"] = median_of(sax_rss);
    state.counters["rss_per_file_byte"] = median_of(rss) * 1024.0 * 1024.0 / file_bytes;
    state.counters["rss_growth_per_file_byte"] = median_of(growth) * 1024.0 * 1024.0 / file_bytes;
    state.counters["sax_rss_growth_per_file_byte"] = median_of(sax_growth) * 1024.0 * 1024.0 / file_bytes;
    state.counters["file_MB"] = file_bytes / 1e6;
    touch_rate(state, static_cast<std::size_t>(file_bytes));
}

}  // namespace

static void FreshOpen(benchmark::State& state, File file) { fresh_against_sax(state, file, "open"); }
BENCHMARK_CAPTURE(FreshOpen, network, network_file)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreshOpen, messages, message_file)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreshOpen, hospital, hospital_file)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The planner's loader: `read_project_document` (the file read, then made ready for the
// project to be built on the main thread).
static void FreshLoad(benchmark::State& state, File file) { fresh_against_sax(state, file, "load"); }
BENCHMARK_CAPTURE(FreshLoad, hospital, hospital_file)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

static void FreshOpenThroughDocument(benchmark::State& state, File file) {
    fresh_against_sax(state, file, "document");
}
BENCHMARK_CAPTURE(FreshOpenThroughDocument, network, network_file)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreshOpenThroughDocument, messages, message_file)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

static void FreshSave(benchmark::State& state, File file) {
    const std::string path = file().string();
    std::vector<double> rates, cpu, rss;
    for (auto _ : state) {
        const Sample s = in_fresh_process("save", path);
        state.SetIterationTime(s.cpu);
        rates.push_back(static_cast<double>(s.written) / 1e6 / s.cpu);
        cpu.push_back(s.cpu * 1e3);
        rss.push_back(s.rss_mb);
    }
    state.counters["save_MBps_min"] = min_of(rates);
    state.counters["save_MBps_median"] = median_of(rates);
    state.counters["save_ms_min"] = min_of(cpu);
    state.counters["save_ms_median"] = median_of(cpu);
    state.counters["save_rss_MB"] = median_of(rss);
    touch_rate(state, static_cast<std::size_t>(std::filesystem::file_size(file())));
}
BENCHMARK_CAPTURE(FreshSave, network, network_file)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreshSave, messages, message_file)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

static void FreshSaveToFile(benchmark::State& state, File file) {
    const std::string path = file().string();
    std::vector<double> rates, wall_rates, rss;
    for (auto _ : state) {
        const Sample s = in_fresh_process("savefile", path);
        state.SetIterationTime(s.cpu);
        rates.push_back(static_cast<double>(s.written) / 1e6 / s.cpu);
        wall_rates.push_back(static_cast<double>(s.written) / 1e6 / s.wall);
        rss.push_back(s.rss_mb);
    }
    state.counters["save_MBps_min"] = min_of(rates);
    state.counters["save_MBps_median"] = median_of(rates);
    state.counters["save_wall_MBps_min"] = min_of(wall_rates);
    state.counters["save_wall_MBps_median"] = median_of(wall_rates);
    state.counters["save_rss_MB"] = median_of(rss);
    touch_rate(state, static_cast<std::size_t>(std::filesystem::file_size(file())));
}
BENCHMARK_CAPTURE(FreshSaveToFile, network, network_file)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FreshSaveToFile, messages, message_file)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

static void WarmOpen(benchmark::State& state, File file) {
    const std::string text = bench_large_file::file_text(file());
    std::vector<double> cpu, sax_cpu;
    double kept = 0;
    for (auto _ : state) {
        const double a = process_seconds();
        if (!rapidjson_pass(text)) state.SkipWithError("the file is not JSON");
        const double b = process_seconds();
        const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        auto opened = wire::read_project_file(text);
        const double c = process_seconds();
        if (!opened) state.SkipWithError("the project did not open");
        kept = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd - before) / 1e6;
        state.SetIterationTime(c - b);
        cpu.push_back((c - b) * 1e3);
        sax_cpu.push_back((b - a) * 1e3);
    }
    state.counters["open_ms_min"] = min_of(cpu);
    state.counters["open_ms_median"] = median_of(cpu);
    state.counters["sax_ms_min"] = min_of(sax_cpu);
    state.counters["sax_ms_median"] = median_of(sax_cpu);
    state.counters["ratio_min"] = min_of(cpu) / min_of(sax_cpu);
    state.counters["ratio_median"] = median_of(cpu) / median_of(sax_cpu);
    state.counters["project_heap_MB"] = kept;
}
BENCHMARK_CAPTURE(WarmOpen, network, network_file)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WarmOpen, messages, message_file)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

static void WarmSave(benchmark::State& state, File file) {
    const auto opened = *wire::read_project_file(bench_large_file::file_text(file()));
    std::vector<double> rates;
    for (auto _ : state) {
        const double a = process_seconds();
        auto saved = wire::write_project_file(opened);
        const double b = process_seconds();
        if (!saved) state.SkipWithError("the project did not save");
        state.SetIterationTime(b - a);
        rates.push_back(static_cast<double>(saved->size()) / 1e6 / (b - a));
    }
    state.counters["save_MBps_min"] = min_of(rates);
    state.counters["save_MBps_median"] = median_of(rates);
}
BENCHMARK_CAPTURE(WarmSave, network, network_file)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WarmSave, messages, message_file)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// Once: the file opened writes the same bytes.
static void RoundTrip(benchmark::State& state, File file) {
    const std::string text = bench_large_file::file_text(file());
    for (auto _ : state) {
        auto again = wire::write_project_file(*wire::read_project_file(text));
        if (!again || *again != text) state.SkipWithError("the project did not write back the same bytes");
    }
}
BENCHMARK_CAPTURE(RoundTrip, network, network_file)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTrip, messages, message_file)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTrip, hospital, hospital_file)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") return run_step(argv[2], argv[3]);
    // The files are made before anything is timed.
    (void)network_file();
    (void)message_file();
    (void)hospital_file();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
