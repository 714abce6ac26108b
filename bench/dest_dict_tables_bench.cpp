// The dictionary editor's two tables and its ZIP export at full scale.
//
// - Tables/Hospital25k: one headless frame of both tables (the group tree table with its
//   header and the destinations table, at 1600 × 1000 points, rows already built) over
//   25,000 destinations, 3,000 groups and 60,000 memberships on a 120,000-point model.
//   Only the rows in view are built; the scrolled-to-the-end variant draws the last rows
//   of both tables. The peer in the same run is the whole editor frame (toolbar, subset
//   bar, layout and both tables, rows kept from the previous frame).
// - Export/Zip1MB: the dictionary's ZIP bundle of a dictionary whose two CSV files come to
//   about 1 MB: the archive alone (Deflate level 6, the export's setting) from CSV files
//   built once (and written 32 KiB at a time into a writer that compresses each piece
//   as it is written), the CSV files alone, both one after the other, and the whole
//   export as the planner runs it (`WholeExport`: the CSV text compressed while it is
//   written).
//   Peers in the same run: the same archive at Deflate levels 1 and 9.
// - Import/Hospital25k: the import of the 25k dictionary's own bundle (its destinations
//   and memberships CSV files zipped at level 6) into the same model: the archive read
//   and inflated as the loader does, then the import plan built (`BundleAndPlan`, the
//   path a user's import takes up to the dialog), against the plan alone from bytes
//   already inflated (`PlanAlone`) and the archive read alone (`ReadArchive`).
// Every benchmark reports the peak heap of one iteration (peak_heap_MB); the export's
// benchmarks also the processor time of all threads (cpu_ms_all_threads) and the page
// faults (page_faults) per iteration, and the minimum over repetitions.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/editors/dest_dict_editor/destination_table.hpp"
#include "lib_gui/editors/dest_dict_editor/dictionary_export.hpp"
#include "lib_gui/editors/dest_dict_editor/dictionary_import.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/group_tree_table.hpp"
#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_model/bus/bus.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/parallel.hpp"
#include "lib_utils/zip_archive.hpp"

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
using lib_model::model::Model;

Model make_hospital_25k() {
    bench_hospital::HospitalOptions o;
    o.points = 120'000;
    o.segments = 150'000;
    o.bound_targets = 8'000;
    o.destinations = 25'000;
    o.groups = 3'000;
    o.group_depth = 4;
    o.members_per_group = 20;
    o.hierarchy_rows = 0;
    o.signs = 8'000;
    o.manual_names_destinations = true;
    return bench_hospital::make_hospital_model(o);
}

// The editor over the 25k model with its rows built once.
struct TablesFixture {
    lib_gui::testing::Headless gui{ImVec2(1600, 1000)};
    lib_model::messenger::MsgDispatcher dispatcher;
    dde::DestinationDictionaryEditor editor;
    dde::ViewData data;
    std::vector<dde::GroupTreeSelection> nodes;
    std::vector<lib_model::DestinationId> ids;

    TablesFixture()
        : editor(dde::DestinationDictionaryEditor::new_with_settings(
              dde::ModelHandle::make(make_hospital_25k()),
              dde::SettingsHandle::make(lib_settings::settings::Settings{}), dispatcher)) {
        data = editor.collect_view_data(false);
        for (const auto& row : data.group_rows) nodes.push_back(row.node());
        for (const auto& row : data.destination_rows) ids.push_back(row.id);
    }
    void frame(std::optional<std::size_t> group_scroll, std::optional<std::size_t> destination_scroll) {
        gui.window_frame([&] {
            const auto columns = dde::visible_columns(false);
            ImGui::BeginChild("groups", ImVec2(0.0f, 420.0f));
            const dde::GroupBucketArgs group_args{editor.widget_id("de2_groups_table"), 420.0f, group_scroll, columns,
                                                  &data.group_rows, false, nodes, true, ids};
            (void)dde::show_group_bucket(gui.ctx(), editor, group_args);
            ImGui::EndChild();
            ImGui::BeginChild("destinations", ImVec2(0.0f, 0.0f));
            const dde::DestinationBucketArgs destination_args{editor.widget_id("de2_destinations_table"),
                                                              destination_scroll, columns, &data.destination_rows,
                                                              false, ids, true};
            (void)dde::show_destination_bucket(gui.ctx(), editor, destination_args);
            ImGui::EndChild();
        });
    }
};

TablesFixture& tables() {
    static TablesFixture fixture;
    return fixture;
}

void report_rows(benchmark::State& state, const TablesFixture& f, std::int64_t peak) {
    state.counters["group_rows"] = static_cast<double>(f.data.group_rows.size());
    state.counters["destination_rows"] = static_cast<double>(f.data.destination_rows.size());
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void run_tables(benchmark::State& state, bool at_end) {
    TablesFixture& f = tables();
    if (at_end) {
        // One frame scrolls both tables to their last rows; later frames stay there.
        f.frame(f.data.group_rows.size() - 1, f.data.destination_rows.size() - 1);
    }
    for (int i = 0; i < 3; ++i) f.frame(std::nullopt, std::nullopt);
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        f.frame(std::nullopt, std::nullopt);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_rows(state, f, peak);
}

void Tables_Hospital25k_Top(benchmark::State& state) { run_tables(state, false); }
BENCHMARK(Tables_Hospital25k_Top)->Unit(benchmark::kMillisecond);
void Tables_Hospital25k_ScrolledToTheEnd(benchmark::State& state) { run_tables(state, true); }
BENCHMARK(Tables_Hospital25k_ScrolledToTheEnd)->Unit(benchmark::kMillisecond);

// The peer: the whole editor frame in its window, rows kept from the last frame.
void EditorFrame_Hospital25k_Cached(benchmark::State& state) {
    TablesFixture& f = tables();
    bool open = true;
    const auto draw = [&] { f.editor.show_window(f.gui.ctx(), open); };
    for (int i = 0; i < 3; ++i) f.gui.frame(draw);
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        f.gui.frame(draw);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_rows(state, f, peak);
}
BENCHMARK(EditorFrame_Hospital25k_Cached)->Unit(benchmark::kMillisecond);

// --- The ZIP export ----------------------------------------------------------------------

// An export benchmark's rounds: each round's step (`measure`) with the heap it takes at
// its peak and the processor time of every thread of the process and its page faults
// over the step; `report` gives them per round.
struct ExportRounds {
    double cpu_ms = 0;
    double faults = 0;
    std::int64_t peak = 0;

    static std::pair<double, double> now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        return {ms(usage.ru_utime) + ms(usage.ru_stime), static_cast<double>(usage.ru_minflt + usage.ru_majflt)};
    }
    template <class Step>
    auto measure(Step&& step) {
        const auto scope = bench_memory::PeakScope();
        const auto start = now();
        auto result = step();
        const auto end = now();
        cpu_ms += end.first - start.first;
        faults += end.second - start.second;
        peak = std::max(peak, scope.peak_bytes());
        return result;
    }
    void report(benchmark::State& state) const {
        const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["cpu_ms_all_threads"] = cpu_ms / n;
        state.counters["page_faults"] = faults / n;
        state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    }
};

double export_min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// A dictionary whose destinations and memberships CSV files come to about 1 MB.
const Model& export_model() {
    static const Model m = [] {
        bench_hospital::HospitalOptions o;
        o.points = 5'000;
        o.segments = 6'000;
        o.removed_points = 50;
        o.signs = 400;
        o.destinations = 6'000;
        o.groups = 600;
        o.group_depth = 4;
        o.members_per_group = 12;
        o.hierarchy_rows = 0;
        return bench_hospital::make_hospital_model(o);
    }();
    return m;
}

std::vector<lib_model::dest_dict::csv::CsvFile> export_files() {
    auto collected =
        dde::collect_dictionary_export(export_model(), lib_settings::settings::Settings{}, dde::DictionaryExportKind::Bundle);
    if (!collected) return {};
    return std::move(collected->files);
}

std::size_t csv_bytes(const std::vector<lib_model::dest_dict::csv::CsvFile>& files) {
    std::size_t sum = 0;
    for (const auto& f : files) sum += f.bytes.size();
    return sum;
}

const lib_utils::zip::DosDateTime kExportBenchTime = lib_utils::zip::dos_date_time_utc(std::time_t{1'767'225'600});

void Export_Zip1MB_Archive(benchmark::State& state) {
    const auto files = export_files();
    std::size_t archive = 0;
    ExportRounds rounds;
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = files;
        state.ResumeTiming();
        auto zipped = rounds.measure([&] {
            return dde::zip_dictionary_export(std::move(copy), kExportBenchTime, dde::DictionaryExportKind::Bundle);
        });
        if (!zipped) state.SkipWithError("the archive failed");
        archive = zipped ? zipped->size() : 0;
        benchmark::DoNotOptimize(zipped);
    }
    state.counters["csv_MB"] = static_cast<double>(csv_bytes(files)) / 1e6;
    state.counters["zip_MB"] = static_cast<double>(archive) / 1e6;
    rounds.report(state);
}
BENCHMARK(Export_Zip1MB_Archive)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", export_min_of);

// The same archive from the same files written into their entries 32 KiB at a time by
// a writer compressing each piece as it is written (the export's writer), without
// the CSV text being made meanwhile.
void Export_Zip1MB_ArchiveWrittenInParts(benchmark::State& state) {
    const auto files = export_files();
    std::size_t archive = 0;
    ExportRounds rounds;
    for (auto _ : state) {
        auto zipped = rounds.measure([&] {
            lib_utils::zip::ZipWriter writer({.pieces_in_background = lib_utils::hardware_threads()});
            for (const auto& file : files) {
                lib_utils::zip::EntryOptions options;
                options.compression_level = 6;
                options.modified = kExportBenchTime;
                if (!writer.start_entry(file.name, std::move(options))) state.SkipWithError("no entry");
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
                for (std::size_t at = 0; at < file.bytes.size(); at += std::size_t{32} << 10) {
                    const std::size_t n = std::min(std::size_t{32} << 10, file.bytes.size() - at);
                    if (!writer.write(std::span<const std::uint8_t>(bytes + at, n))) state.SkipWithError("no write");
                }
            }
            return writer.finish();
        });
        if (!zipped) state.SkipWithError("the archive failed");
        archive = zipped ? zipped->size() : 0;
        benchmark::DoNotOptimize(zipped);
    }
    state.counters["zip_MB"] = static_cast<double>(archive) / 1e6;
    rounds.report(state);
}
BENCHMARK(Export_Zip1MB_ArchiveWrittenInParts)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", export_min_of);

void Export_Zip1MB_CsvFiles(benchmark::State& state) {
    std::size_t bytes = 0;
    ExportRounds rounds;
    for (auto _ : state) {
        auto files = rounds.measure([] { return export_files(); });
        bytes = csv_bytes(files);
        benchmark::DoNotOptimize(files);
    }
    state.counters["csv_MB"] = static_cast<double>(bytes) / 1e6;
    rounds.report(state);
}
BENCHMARK(Export_Zip1MB_CsvFiles)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", export_min_of);

void Export_Zip1MB_CsvAndArchive(benchmark::State& state) {
    ExportRounds rounds;
    for (auto _ : state) {
        auto zipped = rounds.measure([] {
            return dde::zip_dictionary_export(export_files(), kExportBenchTime, dde::DictionaryExportKind::Bundle);
        });
        if (!zipped) state.SkipWithError("the archive failed");
        benchmark::DoNotOptimize(zipped);
    }
    rounds.report(state);
}
BENCHMARK(Export_Zip1MB_CsvAndArchive)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", export_min_of);

// The export as the planner runs it: the destinations CSV written straight into its
// entry (its pieces compressed meanwhile), the memberships CSV on a thread of its own,
// then the archive finished. The same archive as the files first, then the archive
// (`CsvAndArchive`).
void Export_Zip1MB_WholeExport(benchmark::State& state) {
    std::size_t archive = 0;
    ExportRounds rounds;
    for (auto _ : state) {
        auto zipped = rounds.measure([&]() -> lib_utils::Result<lib_utils::Bytes> {
            auto started = dde::start_dictionary_export(export_model(), lib_settings::settings::Settings{},
                                                        dde::DictionaryExportKind::Bundle, kExportBenchTime);
            if (!started) return std::unexpected(started.error());
            return dde::finish_dictionary_export(*started, dde::DictionaryExportKind::Bundle);
        });
        if (!zipped) {
            state.SkipWithError(zipped.error().message.c_str());
            break;
        }
        archive = zipped->size();
        benchmark::DoNotOptimize(zipped);
    }
    state.counters["zip_MB"] = static_cast<double>(archive) / 1e6;
    rounds.report(state);
}
BENCHMARK(Export_Zip1MB_WholeExport)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", export_min_of);

// Peers: the same entries at another Deflate level.
void Export_Zip1MB_ArchiveAtLevel(benchmark::State& state) {
    const auto files = export_files();
    const auto level = static_cast<std::uint32_t>(state.range(0));
    std::size_t archive = 0;
    for (auto _ : state) {
        lib_utils::zip::ZipWriter writer;
        for (const auto& file : files) {
            lib_utils::zip::EntryOptions options;
            options.compression_level = level;
            options.modified = kExportBenchTime;
            if (!writer.start_entry(file.name, std::move(options))) state.SkipWithError("no entry");
            lib_utils::Bytes bytes(file.bytes.begin(), file.bytes.end());
            if (!writer.write(std::move(bytes))) state.SkipWithError("no write");
        }
        auto zipped = writer.finish();
        if (!zipped) state.SkipWithError("the archive failed");
        archive = zipped ? zipped->size() : 0;
        benchmark::DoNotOptimize(zipped);
    }
    state.counters["zip_MB"] = static_cast<double>(archive) / 1e6;
}
BENCHMARK(Export_Zip1MB_ArchiveAtLevel)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond);

// --- The import of a full bundle ---------------------------------------------------------

const Model& import_model() {
    static const Model m = make_hospital_25k();
    return m;
}

// The 25k dictionary's bundle as the export writes it.
const lib_utils::Bytes& import_bundle() {
    static const lib_utils::Bytes bundle = [] {
        auto collected = dde::collect_dictionary_export(import_model(), lib_settings::settings::Settings{},
                                                        dde::DictionaryExportKind::Bundle);
        if (!collected) return lib_utils::Bytes{};
        auto zipped =
            dde::zip_dictionary_export(std::move(collected->files), kExportBenchTime, dde::DictionaryExportKind::Bundle);
        return zipped ? std::move(*zipped) : lib_utils::Bytes{};
    }();
    return bundle;
}

dde::DestinationImportLoadResult load_bundle() {
    return dde::load_destination_import(lib_utils::file_loader::LoadOutcome(
        lib_utils::file_loader::LoadedFile{"hospital-destinations.zip", import_bundle()}));
}

void report_import(benchmark::State& state, const dde::DestinationImportLoadResult& loaded, std::int64_t peak) {
    std::size_t csv = 0;
    if (loaded) {
        if (loaded->payloads.destinations_csv) csv += loaded->payloads.destinations_csv->size();
        if (loaded->payloads.memberships_csv) csv += loaded->payloads.memberships_csv->size();
    }
    state.counters["csv_MB"] = static_cast<double>(csv) / 1e6;
    state.counters["zip_MB"] = static_cast<double>(import_bundle().size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void Import_Hospital25k_BundleAndPlan(benchmark::State& state) {
    (void)import_bundle();
    std::int64_t peak = 0;
    dde::DestinationImportLoadResult last = load_bundle();
    if (!last) state.SkipWithError(last.error().message.c_str());
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        auto loaded = load_bundle();
        if (!loaded) {
            state.SkipWithError("the bundle was not read");
            break;
        }
        auto plan = dde::build_import_plan(import_model(), *loaded, true, false);
        benchmark::DoNotOptimize(plan);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_import(state, last, peak);
}
BENCHMARK(Import_Hospital25k_BundleAndPlan)->Unit(benchmark::kMillisecond);

void Import_Hospital25k_PlanAlone(benchmark::State& state) {
    const dde::DestinationImportLoadResult loaded = load_bundle();
    if (!loaded) {
        state.SkipWithError("the bundle was not read");
        return;
    }
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        auto plan = dde::build_import_plan(import_model(), *loaded, true, false);
        benchmark::DoNotOptimize(plan);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_import(state, loaded, peak);
}
BENCHMARK(Import_Hospital25k_PlanAlone)->Unit(benchmark::kMillisecond);

void Import_Hospital25k_ReadArchive(benchmark::State& state) {
    std::int64_t peak = 0;
    dde::DestinationImportLoadResult last;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        last = load_bundle();
        benchmark::DoNotOptimize(last);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_import(state, last, peak);
}
BENCHMARK(Import_Hospital25k_ReadArchive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
