// The report bundle of the whole hospital (bench/hospital_model.hpp: 30 levels, 60,000
// path points, 4,000 signs, six messages a face), as "Export report" builds it before
// the save panel opens: every level ticked for its location plan, the BoQ and the
// message schedule; the report context made for the export; the plans made by the
// planner's own plan exporter (lib_gui/reports/plan_export.hpp), one level at a time; the
// bundle written in memory.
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

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/reports/report_bundle.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_gui/reports/plan_export.hpp"
#include "lib_utils/zip_archive.hpp"

namespace {

struct BundleBenchProject {
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    std::vector<lib_model::LevelKey> levels;
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    lib_gui::reports::PlanExporter plans;
    bool first_done = false;
};

BundleBenchProject& bundle_project() {
    static BundleBenchProject* made = [] {
        auto* p = new BundleBenchProject;
        p->model = lib_model::commands::ModelHandle(bench_hospital::make_hospital_model());
        for (const auto* entry : p->model.read()->levels.ordered_iter()) p->levels.push_back(entry->first);
        p->plans = lib_gui::reports::project_plan_exporter(p->model, p->settings);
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
    request.plans = &p.plans;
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

}  // namespace

BENCHMARK_MAIN();
