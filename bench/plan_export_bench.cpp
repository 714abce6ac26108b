// The plan documents of one large level (bench/hospital_model.hpp with one level of
// 5,000 path points — 600 target points, 800 decision points — and 6,000 segments, and
// 1,500 signs of two- and multi-faced types at its decision points: about 30,000
// elements with every layer and label on).
//
// Goals: its plan SVG ≤ 100 ms (BM_PlanSvg); its PDF ≤ 3 s with the export font set
// reused (BM_PlanPdf, the set built before timing); the first build of the font set
// reported apart (BM_ExportFontSetBuild, a fresh set each iteration). Counters:
// document bytes, peak_heap_KB (largest heap growth of one iteration).

#include <benchmark/benchmark.h>

#include <vector>

#include "counting_allocator.hpp"
#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "plan_level_model.hpp"

namespace {

namespace ex = lib_gui::plan::exporter;
using lib_model::LevelKey;
using lib_model::model::Model;

struct PlanExportBenchScene {
    LevelKey level;
    ex::PlanSource source;
    ex::PlanExportOptions options;
    PlanExportBenchScene() {
        source.model = lib_model::commands::ModelHandle(bench_plan_level::make_plan_level_model(level));
        source.level = level;
        auto& flags = options.settings;
        flags.include_signs = flags.include_paths = true;
        flags.include_target_points = flags.include_target_labels = flags.include_target_associations = true;
        flags.include_decision_points = flags.include_decision_labels = flags.include_decision_associations = true;
    }
};

PlanExportBenchScene& plan_export_scene() {
    static PlanExportBenchScene built;
    return built;
}

void BM_PlanSvg(benchmark::State& state) {
    auto& s = plan_export_scene();
    std::int64_t peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        auto svg = ex::export_to_svg_string_with_options(s.source, s.options);
        if (!svg) state.SkipWithError(svg.error().what().c_str());
        bytes = svg ? svg->size() : 0;
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(svg);
    }
    state.counters["document_KB"] = static_cast<double>(bytes) / 1e3;
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
}
BENCHMARK(BM_PlanSvg)->Unit(benchmark::kMillisecond);

void BM_PlanPdf(benchmark::State& state) {
    auto& s = plan_export_scene();
    (void)ex::export_font_set();  // built once, before timing
    std::int64_t peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        auto pdf = ex::export_to_pdf_bytes_with_options(s.source, s.options);
        if (!pdf) state.SkipWithError(pdf.error().what().c_str());
        bytes = pdf ? pdf->size() : 0;
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["document_KB"] = static_cast<double>(bytes) / 1e3;
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
}
BENCHMARK(BM_PlanPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportFontSetBuild(benchmark::State& state) {
    for (auto _ : state) {
        lib_utils::image::ExportFontDb db;
        ex::load_export_fonts_into_font_db(db);
        auto set = lib_utils::image::ExportFontSet::build(db);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_ExportFontSetBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
