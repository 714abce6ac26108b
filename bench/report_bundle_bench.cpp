// The report bundle of the whole hospital (bench/hospital_model.hpp: 30 levels, 60,000
// path points, 4,000 signs, six messages a face), as "Export report" builds it before
// the save panel opens: every level ticked for its location plan, the BoQ and the
// message schedule; the report context made for the export; the plans made by the
// planner's own plan exporter (lib_gui/plan/exporter/project_plan_exporter.hpp) on the
// machine's threads; the bundle written in memory.
//
//   build/bench/report_bundle_bench --benchmark_repetitions=5
//
// BM_ReportBundle/0: the stored plan options as a new user has them (PDF, signs only).
// BM_ReportBundle/1: the hardest shape: PDF and SVG, every layer and label.
//
// Goal: peak memory ≤ 2 × the bundle's size. Counters:
// - bundle_KB: the archive's size; entries: plans and CSV files in it;
// - peak_heap_KB: the largest growth of the heap the program's own allocations hold
//   during one bundle (the counting allocator: what librsvg, cairo and libzip take
//   with malloc is not in it), and peak_heap_per_bundle: that over bundle_KB;
// - peak_rss_KB: the growth of the process's resident memory at its peak during the
//   first bundle of the run (the kernel's high-water mark, reset just before), which
//   does hold the libraries' allocations; peak_rss_per_bundle: that over bundle_KB;
// - first_ms: the wall time of the first bundle of the process (the export font set
//   and the report faces are made then, once per process).
//
// BM_HospitalBundle/threads: the full-size hospital file (bench/hospital_file.hpp, 40
// levels, about 283 MB, made once in the build folder), PDF and SVG of every level with
// every layer and label, the BoQ and the message schedule of every level, as the user
// meets it: each sample a new process that reads the file as the planner opens it,
// then builds the bundle once with the plans made on `threads` threads (1: the process
// kept on one processor, so that nothing of it runs beside). Goals: ≤ 25 s on one
// thread, ≤ 5 s on 8. Counters (median over the samples; min beside): bundle_s (wall),
// bundle_cpu_s (processor time of the process during the bundle), peak_rss_MB (the
// child's peak, the open project included) and bundle_rss_MB (the growth of the peak
// during the bundle), bundle_MB, entries; the ZIP step against its peer: zip_s, the
// planner's ZIP writer making an archive of the bundle's entries (read back from it)
// on the same threads, and zip6_s, `zip -6` (Info-ZIP, one thread) archiving the same
// entries written to a folder (skipped when zip is not installed).
// With OVX_BENCH_TIMELINE set, a child prints the bundle's timeline (lib_utils/run_timeline.hpp:
// its steps, each pool call's workers with their processor time) to standard error:
//   OVX_BENCH_TIMELINE=1 build-bench/bench/report_bundle_bench --hospital-child <file> 8
// BM_HospitalBundle/threads:8/tbb:1: the same with the pool of threads on oneTBB (the
// program report_bundle_bench_tbb, built beside this one when oneTBB is installed), to
// weigh the planner's own pool against it.

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "counting_allocator.hpp"
#include "hospital_file.hpp"
#include "hospital_model.hpp"
#include "lib_gui/plan/exporter/project_plan_exporter.hpp"
#include "lib_gui/reports/report_bundle.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_project/file/wire.hpp"
#include "lib_utils/run_timeline.hpp"
#include "lib_utils/zip_archive.hpp"

namespace {

// The project read from `file` as the planner's open reads it.
lib_project::wire::ProjectPayload read_hospital_project(const std::filesystem::path& file) {
    const std::string text = bench_large_file::file_text(file);
    auto envelope = lib_project::wire::read_project_file(text);
    if (!envelope) throw std::runtime_error("cannot read " + file.string() + ": " + envelope.error().message);
    return std::move(envelope->data.payload);
}

struct BundleBenchProject {
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    std::vector<lib_model::LevelKey> levels;
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    std::unique_ptr<const lib_gui::reports::PlanExporter> plans;
    bool first_done = false;
};

BundleBenchProject& bundle_project() {
    static BundleBenchProject* made = [] {
        auto* p = new BundleBenchProject;
        p->model = lib_model::commands::ModelHandle(bench_hospital::make_hospital_model());
        for (const auto* entry : p->model.read()->levels.ordered_iter()) p->levels.push_back(entry->first);
        p->plans = std::make_unique<const lib_gui::plan::exporter::ProjectPlanExporter>(p->model, p->settings);
        return p;
    }();
    return *made;
}

// Resident memory in KiB from /proc/self/status ("VmRSS:" now, "VmHWM:" its peak).
std::int64_t bundle_bench_status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::stoll(line.substr(field.size()));
    }
    return 0;
}

// Sets the peak resident memory back to the current one.
void bundle_bench_reset_peak_rss() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// One export as the report dialog makes it; the bundle's bytes.
lib_utils::Result<lib_gui::reports::ReportBundle> build_bench_bundle(BundleBenchProject& p) {
    auto report = p.catalogues.report_with_locale("en-GB", "en-GB");
    if (!report) return lib_utils::fail("{}", report.error().display());
    lib_gui::reports::ReportBundleRequest request;
    request.model = p.model;
    request.settings = p.settings;
    request.plan_levels = p.levels;
    request.boq_levels = p.levels;
    request.schedule_levels = p.levels;
    request.report = &*report;
    request.started = std::time(nullptr);
    request.plans = p.plans.get();
    return lib_gui::reports::build_report_bundle(request);
}

void BM_ReportBundle(benchmark::State& state) {
    BundleBenchProject& p = bundle_project();
    {
        auto settings = p.settings.write();
        settings->report_export = {};
        if (state.range(0) == 1) {
            auto& flags = settings->report_export;
            flags.export_to_svg = flags.export_to_pdf = true;
            flags.include_signs = flags.include_paths = true;
            flags.include_target_points = flags.include_target_labels = flags.include_target_associations = true;
            flags.include_decision_points = flags.include_decision_labels = flags.include_decision_associations =
                true;
        }
    }
    if (!p.first_done) {
        p.first_done = true;
        const std::int64_t rss_before = bundle_bench_status_kib("VmRSS:");
        bundle_bench_reset_peak_rss();
        const auto start = std::chrono::steady_clock::now();
        auto first = build_bench_bundle(p);
        const auto end = std::chrono::steady_clock::now();
        if (!first) {
            state.SkipWithError(first.error().what().c_str());
            return;
        }
        const double size_kb = static_cast<double>(first->archive.size()) / 1e3;
        const double rss_kb = static_cast<double>(bundle_bench_status_kib("VmHWM:") - rss_before) * 1.024;
        state.counters["first_ms"] = std::chrono::duration<double, std::milli>(end - start).count();
        state.counters["peak_rss_KB"] = rss_kb;
        state.counters["peak_rss_per_bundle"] = rss_kb / size_kb;
    }
    std::int64_t peak = 0;
    std::size_t bytes = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        auto bundle = build_bench_bundle(p);
        if (!bundle) {
            state.SkipWithError(bundle.error().what().c_str());
            break;
        }
        peak = std::max(peak, scope.peak_bytes());
        bytes = bundle->archive.size();
        state.PauseTiming();
        if (auto reader = lib_utils::zip::ZipReader::open(bundle->archive)) entries = reader->entry_count();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bundle);
    }
    state.counters["bundle_KB"] = static_cast<double>(bytes) / 1e3;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
    state.counters["peak_heap_per_bundle"] = bytes == 0 ? 0.0 : static_cast<double>(peak) / static_cast<double>(bytes);
}
BENCHMARK(BM_ReportBundle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The full-size hospital in fresh processes.

constexpr int kHospitalBundleSamples = 3;

double process_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The bundle as the report dialog asks for it, every layer and label on.
lib_utils::Result<lib_gui::reports::ReportBundle> hospital_bundle(lib_project::wire::ProjectPayload& project,
                                                                  const lib_gui::reports::PlanExporter& plans,
                                                                  const lib_i18n::ReportContext& report,
                                                                  std::size_t threads) {
    {
        auto& flags = project.settings.write()->report_export;
        flags = {};
        flags.export_to_svg = flags.export_to_pdf = true;
        flags.include_signs = flags.include_paths = true;
        flags.include_target_points = flags.include_target_labels = flags.include_target_associations = true;
        flags.include_decision_points = flags.include_decision_labels = flags.include_decision_associations = true;
    }
    std::vector<lib_model::LevelKey> levels;
    for (const auto* entry : project.model.read()->levels.ordered_iter()) levels.push_back(entry->first);
    lib_gui::reports::ReportBundleRequest request;
    request.model = project.model;
    request.settings = project.settings;
    request.plan_levels = levels;
    request.boq_levels = levels;
    request.schedule_levels = levels;
    request.report = &report;
    request.started = std::time(nullptr);
    request.plans = &plans;
    request.threads = threads;
    return lib_gui::reports::build_report_bundle(request);
}

// `zip -6` of the entries written to a fresh folder; its wall seconds, or -1.
double zip6_seconds(const std::vector<std::pair<std::string, lib_utils::Bytes>>& entries) {
    if (std::system("command -v zip > /dev/null 2>&1") != 0) return -1.0;
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("ovx-bundle-peer-{}", getpid());
    std::filesystem::create_directories(folder / "in");
    std::string names;
    for (const auto& [name, bytes] : entries) {
        std::ofstream out(folder / "in" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        names += " '" + name + "'";
    }
    const std::string command = fmt::format("cd '{}' && zip -6 -q -X ../peer.zip{}", (folder / "in").string(), names);
    const double start = wall_seconds();
    const int status = std::system(command.c_str());
    const double seconds = wall_seconds() - start;
    std::filesystem::remove_all(folder);
    return status == 0 ? seconds : -1.0;
}

// The child: prints "bundle_wall bundle_cpu peak_rss_kb bundle_rss_kb bundle_bytes
// entries zip_wall zip6_wall".
int run_hospital_child(const std::string& file, std::size_t threads) {
    if (threads == 1) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    auto project = read_hospital_project(file);
    const lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    auto report = catalogues.report_with_locale("en-GB", "en-GB");
    if (!report) return 1;
    const lib_gui::plan::exporter::ProjectPlanExporter plans(project.model, project.settings);
    const std::int64_t rss_before = bundle_bench_status_kib("VmRSS:");
    bundle_bench_reset_peak_rss();
    // With OVX_BENCH_TIMELINE set, where the bundle's time goes goes to standard error.
    lib_utils::timeline::Recorder recorder;
    if (std::getenv("OVX_BENCH_TIMELINE") != nullptr) lib_utils::timeline::install_recorder(&recorder);
    const double c0 = process_seconds();
    const double w0 = wall_seconds();
    auto bundle = hospital_bundle(project, plans, *report, threads);
    const double bundle_wall = wall_seconds() - w0;
    const double bundle_cpu = process_seconds() - c0;
    lib_utils::timeline::install_recorder(nullptr);
    if (std::getenv("OVX_BENCH_TIMELINE") != nullptr) std::fputs(recorder.text().c_str(), stderr);
    const std::int64_t bundle_rss = bundle_bench_status_kib("VmHWM:") - rss_before;
    if (!bundle) {
        std::fprintf(stderr, "%s\n", bundle.error().what().c_str());
        return 1;
    }
    // The ZIP step again, from the bundle's own entries, and its peer.
    std::vector<std::pair<std::string, lib_utils::Bytes>> entries;
    auto reader = lib_utils::zip::ZipReader::open(bundle->archive);
    if (!reader) return 1;
    for (std::uint64_t i = 0; i < reader->entry_count(); ++i) {
        auto info = reader->entry(i);
        auto bytes = reader->read(i, std::uint64_t{1} << 32);
        if (!info || !bytes) return 1;
        entries.emplace_back(info->name, std::move(*bytes));
    }
    const double z0 = wall_seconds();
    lib_utils::zip::ZipWriter zip;
    for (const auto& [name, bytes] : entries) {
        if (!zip.add_entry(name, lib_utils::zip::EntryOptions{}, bytes)) return 1;
    }
    auto again = std::move(zip).finish();
    const double zip_wall = wall_seconds() - z0;
    if (!again) return 1;
    const double zip6 = zip6_seconds(entries);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %.6f %ld %lld %zu %zu %.6f %.6f\n", bundle_wall, bundle_cpu, usage.ru_maxrss,
                static_cast<long long>(bundle_rss), bundle->archive.size(), entries.size(), zip_wall, zip6);
    std::fflush(stdout);
    std::_Exit(0);
}

double bundle_median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// This program with its pool of threads on oneTBB (bench/pool_on_tbb.cpp), beside it
// when oneTBB is installed.
std::optional<std::string> bundle_tbb_program() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const auto program = self.parent_path() / "report_bundle_bench_tbb";
    if (self.filename() == program.filename() || !std::filesystem::exists(program)) return std::nullopt;
    return program.string();
}

void BM_HospitalBundle(benchmark::State& state) {
    const std::string file = bench_hospital_file::hospital_project_file().string();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    if (state.range(1) == 1) {
        const auto tbb = bundle_tbb_program();
        if (!tbb) {
            state.SkipWithError("report_bundle_bench_tbb is not beside this program (oneTBB not installed)");
            return;
        }
        self = *tbb;
    }
    std::vector<double> wall, cpu, rss, growth, zip, zip6;
    double bytes = 0;
    double entries = 0;
    for (auto _ : state) {
        for (int sample = 0; sample < kHospitalBundleSamples; ++sample) {
            const std::string command = fmt::format("'{}' --hospital-child '{}' {}", self, file, state.range(0));
            FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) throw std::runtime_error("cannot start " + command);
            double w = 0, c = 0, zw = 0, z6 = 0;
            long peak = 0;
            long long grew = 0;
            std::size_t size = 0, count = 0;
            const int fields = std::fscanf(pipe, "%lf %lf %ld %lld %zu %zu %lf %lf", &w, &c, &peak, &grew, &size,
                                           &count, &zw, &z6);
            pclose(pipe);
            if (fields != 8) {
                state.SkipWithError("the child failed");
                return;
            }
            wall.push_back(w);
            cpu.push_back(c);
            rss.push_back(static_cast<double>(peak) / 1024.0);
            growth.push_back(static_cast<double>(grew) / 1024.0);
            zip.push_back(zw);
            zip6.push_back(z6);
            bytes = static_cast<double>(size);
            entries = static_cast<double>(count);
        }
    }
    state.counters["bundle_s"] = bundle_median(wall);
    state.counters["bundle_s_min"] = *std::min_element(wall.begin(), wall.end());
    state.counters["bundle_cpu_s"] = bundle_median(cpu);
    state.counters["peak_rss_MB"] = bundle_median(rss);
    state.counters["bundle_rss_MB"] = bundle_median(growth);
    state.counters["bundle_MB"] = bytes / 1e6;
    state.counters["entries"] = entries;
    state.counters["zip_s"] = bundle_median(zip);
    state.counters["zip6_s"] = bundle_median(zip6);
}
BENCHMARK(BM_HospitalBundle)
    ->ArgNames({"threads", "tbb"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--hospital-child") {
        return run_hospital_child(argv[2], static_cast<std::size_t>(std::stoul(argv[3])));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
