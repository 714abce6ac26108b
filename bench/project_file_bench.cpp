// Saving and opening a whole project file of a hospital-scale project
// (bench/hospital_model.hpp scaled to 40 levels, 120,000 path points, 160,000 segments,
// about 24,000 sign faces with 250,000 messages and 25,000 destinations), with the
// default settings and metadata.
//
// Figures reported as counters:
// - Write: bytes_per_second of the file's text (goal: at least 200 MB/s);
// - OpenVsRapidJson/ratio: reading the file into its envelope (the parse and the
//   project's model, settings and metadata built from it) divided by a bare RapidJSON
//   SAX pass (null handler) over the same text, measured alternately in the same run
//   (goal: at most 1.5); parse_ratio and read_ratio split it;
// - Open: peak_heap_MB and peak_per_file_byte, the largest heap growth while opening,
//   counted by the replaced global allocator (counting_allocator.cpp) (goal: at most 4
//   bytes per file byte), and project_heap_MB, what the opened project keeps;
// - RoundTrip checks once that the file opened writes the same bytes.
//
// The shell's share, on a project whose file is about 50 MB (kFiftyMegabytes):
// - OpenWhileFramesRun: the application opens the file by path while its frame loop runs
//   headless, frame after frame; longest_frame_ms is the longest frame (goal: at most
//   100 ms: the loader thread reads and parses, the main thread only builds and installs
//   the project), against open_ms, the whole open from the request to the installed
//   project (the peer: what one frame would take if the main thread did it all);
//   peak_heap_MB the peak heap while opening; install_frame_ms the frame that builds and
//   installs the project, first_shown_frames_ms the longest of the three after it (the
//   project in the planner's dock, its level tab drawn from the install on);
// - SaveSnapshot: the snapshot a save takes on the main thread (goal: at most 5 ms),
//   against SnapshotToBytes, the save thread's writing of the same snapshot.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_ovx/app.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/json.hpp"

#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

namespace wire = lib_project::wire;

namespace {

using bench_hospital::kHospital;

const wire::ProjectEnvelope& project() {
    static const wire::ProjectEnvelope built = wire::latest_envelope(
        lib_project::meta::Meta::new_project(),
        lib_utils::Shared<wire::Model>::make(bench_hospital::make_hospital_model(kHospital)),
        lib_utils::Shared<wire::Settings>::make());
    return built;
}

const std::string& text() {
    static const std::string t = *wire::write_project_file(project());
    return t;
}

struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {};

void rapidjson_pass(const std::string& t) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(t.data(), t.size());
    auto result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    benchmark::DoNotOptimize(result);
}

void describe(benchmark::State& state) {
    const auto model = project().data.payload.model.read();
    std::size_t faces = 0;
    for (const auto& [key, sign] : model->signs) faces += sign.faces.size();
    state.counters["file_MB"] = static_cast<double>(text().size()) / 1e6;
    state.counters["points"] = static_cast<double>(model->paths.node_count());
    state.counters["segments"] = static_cast<double>(model->paths.edge_count());
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["messages"] = static_cast<double>(model->sign_messages.size());
    state.counters["destinations"] = static_cast<double>(model->destination_dictionary.destinations.size());
}

}  // namespace

static void Write(benchmark::State& state) {
    (void)text();  // built before timing
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = wire::write_project_file(project());
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    describe(state);
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

static void RapidJsonNullHandler(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) rapidjson_pass(t);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(RapidJsonNullHandler)->Unit(benchmark::kMillisecond);

static void Open(benchmark::State& state) {
    const std::string& t = text();
    std::int64_t peak = 0;
    std::int64_t kept = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        const std::int64_t before = bench_memory::live_bytes();
        auto opened = wire::read_project_file(t);
        if (!opened) state.SkipWithError("the project did not open");
        peak = std::max(peak, memory.peak_bytes());
        kept = bench_memory::live_bytes() - before;
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(t.size());
    state.counters["project_heap_MB"] = static_cast<double>(kept) / 1e6;
}
BENCHMARK(Open)->Unit(benchmark::kMillisecond);

// The parse, the reading from the document and the bare pass, alternately.
static void OpenVsRapidJson(benchmark::State& state) {
    const std::string& t = text();
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{};
    Clock::duration parse{};
    Clock::duration read{};
    for (auto _ : state) {
        const auto a = Clock::now();
        rapidjson_pass(t);
        const auto b = Clock::now();
        auto document = lib_utils::json::parse(t);
        const auto c = Clock::now();
        auto opened = lib_utils::json::read<wire::ProjectEnvelope>(*document);
        const auto d = Clock::now();
        benchmark::DoNotOptimize(opened);
        bare += b - a;
        parse += c - b;
        read += d - c;
    }
    const auto seconds = [](Clock::duration x) { return std::chrono::duration<double>(x).count(); };
    state.counters["ratio"] = (seconds(parse) + seconds(read)) / seconds(bare);
    state.counters["parse_ratio"] = seconds(parse) / seconds(bare);
    state.counters["read_ratio"] = seconds(read) / seconds(bare);
}
BENCHMARK(OpenVsRapidJson)->Unit(benchmark::kMillisecond);

// Once: the file opened writes the same bytes.
static void RoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        auto again = wire::write_project_file(*wire::read_project_file(text()));
        if (!again || *again != text()) state.SkipWithError("the project did not write back the same bytes");
    }
}
BENCHMARK(RoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// About 50 MB: the hospital's network with few signs, since each sign made gets its
// generated messages (a few thousand on such a network: most of the file).
constexpr bench_hospital::HospitalOptions kFiftyMegabytes{
    .levels = 30,
    .points = 90'000,
    .segments = 112'000,
    .removed_points = 600,
    .signs = 25,
    .messages_per_face = 6,
    .destinations = 6'000,
    .groups = 100,
    .members_per_group = 5,
    .hierarchy_rows = 20,
};

// The file, in the temporary folder; made when an earlier run has not left it there.
const std::filesystem::path& fifty_megabyte_file() {
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path() / "ovx-bench-hospital-50mb.ovx";
        if (std::filesystem::exists(file)) return file;
        const auto envelope = wire::latest_envelope(
            lib_project::meta::Meta::new_project(),
            lib_utils::Shared<wire::Model>::make(bench_hospital::make_hospital_model(kFiftyMegabytes)),
            lib_utils::Shared<wire::Settings>::make());
        if (!wire::save_project_file(file, envelope)) std::abort();
        return file;
    }();
    return path;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class NoWindow final : public lib_ovx::window::WindowCommands {
public:
    void set_title(std::string_view) override {}
    bool close_requested() override { return false; }
    void cancel_close() override {}
    void close() override {}
    void raise() override {}
    std::vector<lib_ovx::window::DroppedFile> dropped_files() override { return {}; }
};

}  // namespace

// Opens the file while frames run, into the planner's dock with its level tab, whose
// first frames draw the level's plan.
static void open_while_frames_run(benchmark::State& state) {
    const auto& file = fifty_megabyte_file();
    using Clock = std::chrono::steady_clock;
    double longest = 0.0;
    double install_frame = 0.0;
    double first_shown = 0.0;
    double open = 0.0;
    std::int64_t peak = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ctx = lib_gui::Context::create();
        ImGui::GetIO().DisplaySize = ImVec2(1800, 1100);
        // As the window's renderer does: a level's plan may take more than 64K vertices.
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        lib_ovx::app::AppServices services;
        services.window = std::make_shared<NoWindow>();
        auto app = std::move(*lib_ovx::app::App::try_new_with_startup_path(*ctx, std::nullopt, std::nullopt,
                                                                          std::move(services)));
        const auto frame = [&] {
            const auto start = Clock::now();
            ctx->prepare_frame();
            ctx->begin_frame();
            app->ui(*ctx);
            ctx->end_frame();
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        frame();  // the first frame builds the font atlas
        state.ResumeTiming();

        const bench_memory::PeakScope memory;
        const auto start = Clock::now();
        app->request_project_action(*ctx, lib_ovx::app::PendingProjectAction{
                                              lib_ovx::app::PendingProjectAction::Open{file}});
        double slowest = 0.0;
        double installing = 0.0;
        int count = 0;
        while (app->projects.empty()) {
            installing = frame();
            slowest = std::max(slowest, installing);
            ++count;
        }
        open = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        double shown = 0.0;
        for (int i = 0; i < 3; ++i) shown = std::max(shown, frame());
        slowest = std::max(slowest, shown);
        longest = std::max(longest, slowest);
        install_frame = std::max(install_frame, installing);
        first_shown = std::max(first_shown, shown);
        frames = count;
        peak = std::max(peak, memory.peak_bytes());

        state.PauseTiming();
        app.reset();
        ctx.reset();
        state.ResumeTiming();
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["install_frame_ms"] = install_frame;
    state.counters["first_shown_frames_ms"] = first_shown;
    state.counters["open_ms"] = open;
    state.counters["frames_while_opening"] = frames;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

static void OpenWhileFramesRun(benchmark::State& state) { open_while_frames_run(state); }
BENCHMARK(OpenWhileFramesRun)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

std::unique_ptr<lib_project::project::Project>& snapshot_project() {
    static std::unique_ptr<lib_project::project::Project> project = [] {
        const std::string text = read_text(fifty_megabyte_file());
        auto document = lib_project::project::read_project_document(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (!document) std::abort();
        return lib_project::project::Project::from_document(std::move(*document), std::nullopt);
    }();
    return project;
}

}  // namespace

static void SaveSnapshot(benchmark::State& state) {
    auto& project = snapshot_project();
    for (auto _ : state) {
        auto snapshot = project->save_snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(SaveSnapshot)->Unit(benchmark::kMicrosecond);

static void SnapshotToBytes(benchmark::State& state) {
    auto snapshot = snapshot_project()->save_snapshot();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = snapshot->to_bytes();
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(SnapshotToBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
