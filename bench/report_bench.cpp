// The report panes and files at hospital scale (30 levels, 4,000 signs of the hospital
// model, six messages a face):
//
//   build/bench/report_bench
//
// BM_BoqRebuild: the sign bill of quantities of 300 sign types over 3,000 signs (the
// signs' types spread over the 300), with and without a level filter; peer
// BM_BoqCountPerType: counting each type by its own scan of every sign.
// BM_BoqCsv: the whole BoQ file, compatible dialect.
// BM_ScheduleRebuild/threads: the message schedule pane's rows over every face of the
// model, its faces ordered on that many threads (1, 2, 4) or split as the pane splits
// them (0: the machine's threads, at most 8; counter "threads").
// BM_ScheduleFirstRebuild: the same rows as the pane first builds them, once, with
// whatever the process sets up on first use (collators, the model's texts); meaningful
// alone in a fresh process:
//   report_bench --benchmark_filter=BM_ScheduleFirstRebuild --benchmark_repetitions=1
// BM_ScheduleFrame/signs: one headless frame of the schedule table over the rows of a
// model of that many signs (the rows in view found by prefix sums): 4,000 signs as
// above, and 9,750 signs for the goal's 18,000 rows; counter "rows".
// BM_FontCheck: the report font check of 30 levels × 3,000 labels (distinct texts).
//
// Each reports the heap the measured step takes at its peak ("peak_kib").

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <map>
#include <memory>
#include <optional>

#include "counting_allocator.hpp"
#include "headless_context.hpp"
#include "hospital_model.hpp"
#include "lib_gui/reports/csv.hpp"
#include "lib_gui/reports/message_schedule.hpp"
#include "lib_gui/reports/sign_boq.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/views/export_fonts.hpp"

namespace {

using lib_model::SignKey;

struct ReportProject {
    lib_model::commands::ModelHandle handle;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    std::vector<lib_model::LevelKey> half_of_levels;
};

// The hospital model with 3,000 signs and 300 sign types, the signs' types spread over them.
ReportProject& report_project() {
    static ReportProject* made = [] {
        auto* p = new ReportProject;
        lib_model::model::Model m = bench_hospital::make_hospital_model({.signs = 3'000});
        using namespace lib_model;
        std::vector<SignTypeKey> types;
        for (const auto& [key, type] : m.sign_types) types.push_back(key);
        while (types.size() < 300) {
            types.push_back(m.sign_types.create_new(std::nullopt, sign::sign_type::SignCategory::Direction,
                                                    sign::sign_type::FaceConfiguration::SingleSided, std::nullopt));
        }
        std::size_t n = 0;
        std::vector<SignKey> keys;
        for (const auto& [key, sign] : m.signs) keys.push_back(key);
        for (const SignKey& key : keys) {
            auto id = m.signs.get(key)->id;
            id.stk = types[n++ % types.size()];
            (void)m.signs.set_id(key, id, m.signs.get(key)->id_code);
        }
        std::size_t i = 0;
        for (const auto& [key, level] : m.levels.iter()) {
            if (i++ % 2 == 0) p->half_of_levels.push_back(key);
        }
        p->handle = lib_model::commands::ModelHandle(std::move(m));
        return p;
    }();
    return *made;
}

// A hospital model whose signs keep their own types, for the schedule (every face lists
// its six messages): 4,000 signs give about 7,400 rows, 9,750 signs about 18,000.
ReportProject& schedule_project(std::size_t signs = 4'000) {
    static std::map<std::size_t, ReportProject*> made;
    ReportProject*& project = made[signs];
    if (project == nullptr) {
        project = new ReportProject;
        project->handle = lib_model::commands::ModelHandle(bench_hospital::make_hospital_model({.signs = signs}));
    }
    return *project;
}

void report_bench_peak(benchmark::State& state, const bench_memory::PeakScope& scope) {
    state.counters["peak_kib"] = static_cast<double>(scope.peak_bytes()) / 1024.0;
}

void BM_BoqRebuild(benchmark::State& state) {
    ReportProject& p = report_project();
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_gui::reports::sign_boq::SignBoq boq(p.handle, p.settings, dispatcher.add_sender());
    const auto filter = state.range(0) == 1 ? std::optional(p.half_of_levels) : std::nullopt;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        // Setting the filter lets the counts go: reading the rows counts every sign again.
        boq.set_level_filter(filter);
        benchmark::DoNotOptimize(boq.rows().data());
    }
    report_bench_peak(state, peak);
    state.counters["types"] = static_cast<double>(boq.rows().size());
    state.counters["signs"] = static_cast<double>(p.handle.read()->signs.size());
}
BENCHMARK(BM_BoqRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: each type counted by a scan of every sign.
void BM_BoqCountPerType(benchmark::State& state) {
    ReportProject& p = report_project();
    const auto model = p.handle.read();
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (const auto& [key, type] : model->sign_types) {
            for (const auto& [sign_key, sign] : model->signs) total += sign.id.stk == key;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BoqCountPerType)->Unit(benchmark::kMillisecond);

void BM_BoqCsv(benchmark::State& state) {
    ReportProject& p = report_project();
    std::size_t bytes = 0;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        auto csv = lib_gui::reports::csv::bill_of_quantities_csv(p.handle, p.settings, std::nullopt, nullptr, std::nullopt);
        bytes = csv ? csv->size() : 0;
        benchmark::DoNotOptimize(csv);
    }
    report_bench_peak(state, peak);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BoqCsv)->Unit(benchmark::kMillisecond);

void BM_ScheduleRebuild(benchmark::State& state) {
    ReportProject& p = schedule_project();
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_gui::reports::message_schedule::MessageSchedule schedule(p.handle, p.settings, dispatcher.add_sender());
    auto split = lib_gui::reports::message_schedule::default_ordering_split();
    if (state.range(0) > 0) split.threads = static_cast<std::size_t>(state.range(0));
    schedule.set_ordering_split(split);
    schedule.rebuild_rows();
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        schedule.rebuild_rows();
        benchmark::DoNotOptimize(schedule.rows().data());
    }
    report_bench_peak(state, peak);
    state.counters["faces"] = static_cast<double>(schedule.rows().size());
    state.counters["threads"] = static_cast<double>(split.threads);
}
BENCHMARK(BM_ScheduleRebuild)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ScheduleFirstRebuild(benchmark::State& state) {
    ReportProject& p = schedule_project();
    lib_model::messenger::MsgDispatcher dispatcher;
    std::optional<lib_gui::reports::message_schedule::MessageSchedule> schedule;
    for (auto _ : state) {
        // The pane builds its rows when it is made.
        schedule.emplace(p.handle, p.settings, dispatcher.add_sender());
        benchmark::DoNotOptimize(schedule->rows().data());
    }
    state.counters["faces"] = static_cast<double>(schedule->rows().size());
}
BENCHMARK(BM_ScheduleFirstRebuild)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScheduleFrame(benchmark::State& state) {
    ReportProject& p = schedule_project(static_cast<std::size_t>(state.range(0)));
    const auto ctx = bench_textures::headless_context(1200.0f, 900.0f);
    lib_model::messenger::MsgDispatcher dispatcher;
    auto table = lib_gui::reports::message_schedule::MessageSchedule::new_table_view(p.handle, p.settings, dispatcher);
    const auto frame = [&] {
        ctx->prepare_frame();
        ctx->begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 800));
        ImGui::Begin("pane");
        table.show_ui(*ctx);
        ImGui::End();
        ctx->end_frame();
    };
    frame();
    frame();
    const bench_memory::PeakScope peak;
    for (auto _ : state) frame();
    report_bench_peak(state, peak);
    std::size_t lines = 0;
    {
        auto* guard = &table;
        for (const auto& row : guard->source().rows()) lines += row.line_count;
        state.counters["rows"] = static_cast<double>(guard->display_order().size());
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ScheduleFrame)->Arg(4'000)->Arg(9'750)->Unit(benchmark::kMicrosecond);

void BM_FontCheck(benchmark::State& state) {
    std::vector<std::string> labels;
    labels.reserve(30 * 3'000);
    for (int level = 0; level < 30; ++level) {
        for (int i = 0; i < 3'000; ++i) labels.push_back(fmt::format("L{:02} Ward {} – Réception {}", level, i, i * 7));
    }
    (void)lib_gui::views::validate_text("first opening of the faces");
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        std::size_t failed = 0;
        for (const std::string& label : labels) failed += !lib_gui::views::validate_text(label).has_value();
        benchmark::DoNotOptimize(failed);
    }
    report_bench_peak(state, peak);
    state.counters["labels"] = static_cast<double>(labels.size());
}
BENCHMARK(BM_FontCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
