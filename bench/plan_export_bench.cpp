// The plan documents of one large level (bench/hospital_model.hpp with one level of
// 5,000 path points — 600 target points, 800 decision points — and 6,000 segments, and
// 1,500 signs of two- and multi-faced types at its decision points: about 30,000
// elements with every layer and label on).
//
// Goals: its plan SVG ≤ 100 ms (BM_PlanSvg); its PDF ≤ 3 s with the export font set
// reused (BM_PlanPdf, the set built before timing); the first build of the font set
// reported apart (BM_ExportFontSetBuild, a fresh set each iteration). Counters:
// document bytes, peak_heap_KB (largest heap growth of one iteration).
//
// BM_HospitalLevelPdfVsSvg: the largest level (most path points and signs) of the
// full-size hospital file (bench/hospital_file.hpp, about 283 MB, made once in the build
// folder), every layer and label on, as "Export report" draws it. Each sample is a new
// process that reads the file as the planner opens it, makes the export font set and
// the report text context once, then makes the level's plan SVG and its plan PDF by
// turns (the first of each untimed), `kHospitalRounds` times. Goal: the PDF ≤ 150 ms.
// Counters (over all samples): svg_ms and pdf_ms (the step's processor time, all the
// process's threads together: on a loaded machine, what the step itself costs; min and
// median), svg_wall_ms and
// pdf_wall_ms (medians), pdf_over_svg (median PDF over median SVG), pdf_through_svg_ms
// (the PDF made as before: the written SVG converted by librsvg, once a sample; median),
// tree_ms_median (the element tree alone, which both documents are made from),
// peak_rss_MB (the
// child's peak, the opened project included), level_points, level_signs, svg_KB, pdf_KB.
// With OVX_BENCH_DUMP=<folder> the child writes the two documents there, and the PDF
// librsvg makes of the SVG beside them.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "counting_allocator.hpp"
#include "hospital_file.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_project/file/wire.hpp"
#include "lib_gui/plan/exporter/plan_document.hpp"
#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_i18n/catalogues.hpp"
#include "plan_level_model.hpp"

namespace {

// The project read from `file` as the planner's open reads it.
lib_project::wire::ProjectPayload read_hospital_project(const std::filesystem::path& file) {
    const std::string text = bench_large_file::file_text(file);
    auto envelope = lib_project::wire::read_project_file(text);
    if (!envelope) throw std::runtime_error("cannot read " + file.string() + ": " + envelope.error().message);
    return std::move(envelope->data.payload);
}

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

// ---------------------------------------------------------------------------
// The hospital's largest level, in fresh processes.

constexpr int kHospitalRounds = 5;
constexpr int kHospitalSamples = 3;

double process_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double wall_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The level with the most path points and signs.
LevelKey largest_level(const Model& model, std::size_t& points, std::size_t& signs) {
    std::map<LevelKey, std::pair<std::size_t, std::size_t>> counts;
    for (const auto& node : model.paths.nodes()) ++counts[node.weight.level_key].first;
    for (const auto* entry : model.levels.ordered_iter()) {
        for ([[maybe_unused]] const auto& sign : model.signs_iter_for_level(entry->first)) ++counts[entry->first].second;
    }
    LevelKey best = counts.begin()->first;
    for (const auto& [level, count] : counts) {
        if (count.first + count.second > counts[best].first + counts[best].second) best = level;
    }
    points = counts[best].first;
    signs = counts[best].second;
    return best;
}

void write_dump(const std::string& name, const void* data, std::size_t size) {
    const char* folder = std::getenv("OVX_BENCH_DUMP");
    if (folder == nullptr) return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The child: prints one line per round ("svg_cpu svg_wall pdf_cpu pdf_wall"), then
// "end points signs svg_bytes pdf_bytes peak_rss_kb".
int run_hospital_child(const std::string& file) {
    auto project = read_hospital_project(file);
    static const lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    auto report = catalogues.report_with_locale("en-GB", "en-GB");
    if (!report) return 1;
    std::size_t points = 0;
    std::size_t signs = 0;
    ex::PlanExportOptions options;
    options.report_context = std::make_shared<const lib_i18n::ReportContext>(std::move(*report));
    auto& flags = options.settings;
    flags.include_signs = flags.include_paths = true;
    flags.include_target_points = flags.include_target_labels = flags.include_target_associations = true;
    flags.include_decision_points = flags.include_decision_labels = flags.include_decision_associations = true;
    const LevelKey level = largest_level(*project.model.read(), points, signs);
    const ex::PlanSource source{level, project.model, project.settings};
    (void)ex::export_font_set();
    std::size_t svg_bytes = 0;
    std::size_t pdf_bytes = 0;
    const char* rounds_asked = std::getenv("OVX_BENCH_ROUNDS");  // more rounds for a profile
    const int rounds = rounds_asked != nullptr ? std::max(1, std::atoi(rounds_asked)) : kHospitalRounds;
    for (int round = 0; round <= rounds; ++round) {
        const double c0 = process_ms();
        const double w0 = wall_ms();
        auto svg = ex::export_to_svg_string_with_options(source, options);
        const double c1 = process_ms();
        const double w1 = wall_ms();
        auto pdf = ex::export_to_pdf_bytes_with_options(source, options);
        const double c2 = process_ms();
        const double w2 = wall_ms();
        // The element tree alone, which both documents are made from.
        auto tree = ex::build_plan_document(source, options, ex::PlanDrawingPlace::Beside);
        const double c3 = process_ms();
        if (!tree) return 1;
        if (!svg || !pdf) {
            std::fprintf(stderr, "%s\n", (!svg ? svg.error() : pdf.error()).what().c_str());
            return 1;
        }
        svg_bytes = svg->size();
        pdf_bytes = pdf->size();
        if (round == 0) {
            write_dump("hospital-level.svg", svg->data(), svg->size());
            write_dump("hospital-level.pdf", pdf->data(), pdf->size());
            // The PDF as the plan's SVG converted by librsvg gives it (the route the
            // direct drawing replaced), timed once, to compare with.
            const double r0 = process_ms();
            auto converted = lib_utils::image::svg_to_pdf(
                {reinterpret_cast<const std::uint8_t*>(svg->data()), svg->size()}, ex::export_font_set());
            const double r1 = process_ms();
            if (converted) {
                write_dump("hospital-level-from-svg.pdf", converted->data(), converted->size());
                std::printf("route %.6f\n", r1 - r0);
            }
            continue;
        }
        std::printf("%.6f %.6f %.6f %.6f %.6f\n", c1 - c0, w1 - w0, c2 - c1, w2 - w1, c3 - c2);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("end %zu %zu %zu %zu %ld\n", points, signs, svg_bytes, pdf_bytes, usage.ru_maxrss);
    std::fflush(stdout);
    std::_Exit(0);
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_HospitalLevelPdfVsSvg(benchmark::State& state) {
    const std::string file = bench_hospital_file::hospital_project_file().string();
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<double> svg_cpu, svg_wall, pdf_cpu, pdf_wall, svg_route, tree_cpu;
    double rss_mb = 0;
    std::size_t points = 0, signs = 0, svg_bytes = 0, pdf_bytes = 0;
    for (auto _ : state) {
        for (int sample = 0; sample < kHospitalSamples; ++sample) {
            const std::string command = fmt::format("'{}' --hospital-child '{}'", self, file);
            FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) throw std::runtime_error("cannot start " + command);
            char line[256];
            bool ended = false;
            while (std::fgets(line, sizeof line, pipe) != nullptr) {
                double a = 0, b = 0, c = 0, d = 0, e = 0;
                long rss = 0;
                if (std::sscanf(line, "route %lf", &a) == 1) {
                    svg_route.push_back(a);
                } else if (std::sscanf(line, "end %zu %zu %zu %zu %ld", &points, &signs, &svg_bytes, &pdf_bytes, &rss) == 5) {
                    rss_mb = std::max(rss_mb, static_cast<double>(rss) / 1024.0);
                    ended = true;
                } else if (std::sscanf(line, "%lf %lf %lf %lf %lf", &a, &b, &c, &d, &e) == 5) {
                    tree_cpu.push_back(e);
                    svg_cpu.push_back(a);
                    svg_wall.push_back(b);
                    pdf_cpu.push_back(c);
                    pdf_wall.push_back(d);
                }
            }
            pclose(pipe);
            if (!ended) {
                state.SkipWithError("the child failed");
                return;
            }
        }
    }
    state.counters["svg_ms"] = *std::min_element(svg_cpu.begin(), svg_cpu.end());
    state.counters["svg_ms_median"] = median_of(svg_cpu);
    state.counters["pdf_ms"] = *std::min_element(pdf_cpu.begin(), pdf_cpu.end());
    state.counters["pdf_ms_median"] = median_of(pdf_cpu);
    state.counters["svg_wall_ms"] = median_of(svg_wall);
    state.counters["pdf_wall_ms"] = median_of(pdf_wall);
    state.counters["pdf_over_svg"] = median_of(pdf_cpu) / median_of(svg_cpu);
    if (!svg_route.empty()) state.counters["pdf_through_svg_ms"] = median_of(svg_route);
    state.counters["tree_ms_median"] = median_of(tree_cpu);
    state.counters["peak_rss_MB"] = rss_mb;
    state.counters["level_points"] = static_cast<double>(points);
    state.counters["level_signs"] = static_cast<double>(signs);
    state.counters["svg_KB"] = static_cast<double>(svg_bytes) / 1e3;
    state.counters["pdf_KB"] = static_cast<double>(pdf_bytes) / 1e3;
}
BENCHMARK(BM_HospitalLevelPdfVsSvg)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--hospital-child") return run_hospital_child(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
