// The GUI's font atlas and start-up.
//
//   build/bench/gui_bench                       (headless benchmarks)
//   xvfb-run -a build/bench/gui_bench           (with BM_StartToFirstFrame)
//
// BM_AtlasStart: the atlas the planner builds at start: the text styles' fonts
// (Inter with Noto Sans Symbols 2 merged behind it at 11, 13, 14 and 18 points,
// headings in Inter Bold) holding Latin-1 and the English catalogue's characters.
// Peer BM_AtlasToolkitDefault: the toolkit's plain way, Inter alone at the same
// sizes with the toolkit's default (Latin) range.
//
// BM_AtlasCjkLabels: a Chinese interface (the SC face in every family) whose views
// have shown 300 Chinese labels of 4 to 10 characters spread over the whole
// ideograph block (the hardest shape: few shared characters); the time of the
// rebuild that adds their glyphs. Peer BM_AtlasCjkCommonRange: the toolkit's usual
// way of making Chinese readable, the full common-Chinese range (2,500 ideographs)
// rasterised at every size.
//
// BM_StartToFirstFrame: the main window opened, the application built (localisation,
// storage, image loaders, fonts, updater) and the first frame drawn and presented;
// skipped without a display. Under Xvfb most of it is the software OpenGL driver's (creating the GL
// context, compiling shaders on the first draw): BM_StartWithoutWindow is the same
// start-up with the window system and the driver left out (a headless GUI context,
// the application built, its first frame run), i.e. the planner's own share.
//
// Peak memory: run one benchmark under /usr/bin/time -v with --benchmark_filter.

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <limits>
#include <thread>

#include <sys/resource.h>
#include <string>
#include <vector>

#include "hospital_model.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_utils/utf8.hpp"

namespace {

using F = lib_gui::fonts::UniversalFallbackFont;
constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

// 300 labels of 4 to 10 ideographs from U+4E00–U+9FA5 (a fixed pseudo-random walk).
std::vector<std::string> chinese_labels() {
    std::vector<std::string> labels;
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFFF;
    };
    for (int i = 0; i < 300; ++i) {
        std::string label;
        const int length = 4 + static_cast<int>(next() % 7);
        for (int c = 0; c < length; ++c) lib_utils::append_utf8(label, 0x4E00 + next() % (0x9FA5 - 0x4E00));
        labels.push_back(std::move(label));
    }
    return labels;
}

void BM_AtlasStart(benchmark::State& state) {
    auto ctx = lib_gui::Context::create();
    lib_gui::fonts::install_fonts(*ctx, {}, {});
    lib_gui::i18n::install(*ctx, lib_gui::i18n::fallback_context());
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    lib_gui::fonts::FontAtlas::BuildOutcome outcome;
    for (auto _ : state) outcome = ctx->fonts().build(atlas, kNoLimit);
    state.counters["fonts"] = static_cast<double>(outcome.fonts);
    state.counters["glyphs"] = static_cast<double>(ctx->fonts().noted_count());
    state.counters["texture_kib"] = outcome.width * outcome.height * 4 / 1024.0;
}
BENCHMARK(BM_AtlasStart)->Unit(benchmark::kMillisecond);

void BM_AtlasToolkitDefault(benchmark::State& state) {
    ImGuiContext* ctx = ImGui::CreateContext();
    const auto inter = lib_gui::fonts::inter_regular();
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        ImFontAtlas atlas;
        atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
        for (float size : {11.0f, 13.0f, 14.0f, 18.0f}) {
            ImFontConfig config;
            config.FontDataOwnedByAtlas = false;  // the toolkit copies the bytes then
            atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(inter.bytes.data()),
                                       static_cast<int>(inter.bytes.size()), size, &config);
        }
        atlas.Build();
        unsigned char* pixels = nullptr;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    state.counters["texture_kib"] = width * height * 4 / 1024.0;
    ImGui::DestroyContext(ctx);
}
BENCHMARK(BM_AtlasToolkitDefault)->Unit(benchmark::kMillisecond);

void BM_AtlasCjkLabels(benchmark::State& state) {
    const std::vector<std::string> labels = chinese_labels();
    std::size_t glyphs = 0;
    lib_gui::fonts::FontAtlas::BuildOutcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        auto ctx = lib_gui::Context::create();
        lib_gui::fonts::install_fonts(*ctx, {}, std::vector{F::SC});
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        ctx->fonts().build(atlas, kNoLimit);  // the Chinese interface before the labels
        const std::size_t before = ctx->fonts().noted_count();
        for (const std::string& label : labels) ctx->note_text(label);
        glyphs = ctx->fonts().noted_count() - before;
        state.ResumeTiming();
        outcome = ctx->fonts().build(atlas, kNoLimit);
        state.PauseTiming();
        ctx.reset();
        state.ResumeTiming();
    }
    state.counters["new_characters"] = static_cast<double>(glyphs);
    state.counters["fonts"] = static_cast<double>(outcome.fonts);
    state.counters["texture_kib"] = outcome.width * outcome.height * 4 / 1024.0;
}
BENCHMARK(BM_AtlasCjkLabels)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AtlasCjkCommonRange(benchmark::State& state) {
    ImGuiContext* ctx = ImGui::CreateContext();
    const auto inter = lib_gui::fonts::inter_regular();
    const auto sc = lib_gui::fonts::fallback_font(F::SC);
    if (!sc) {
        state.SkipWithError("no Chinese face");
        return;
    }
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        ImFontAtlas atlas;
        atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
        for (float size : {11.0f, 13.0f, 14.0f, 18.0f}) {
            ImFontConfig config;
            config.FontDataOwnedByAtlas = true;  // shared bytes, so no copy of the collection
            atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(inter.bytes.data()),
                                       static_cast<int>(inter.bytes.size()), size, &config);
            atlas.ConfigData.back().FontDataOwnedByAtlas = false;
            config.MergeMode = true;
            config.FontNo = static_cast<int>(sc->face_index);
            atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(sc->bytes.data()),
                                       static_cast<int>(sc->bytes.size()), size, &config,
                                       atlas.GetGlyphRangesChineseSimplifiedCommon());
            atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        }
        atlas.Build();
        unsigned char* pixels = nullptr;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    state.counters["texture_kib"] = width * height * 4 / 1024.0;
    ImGui::DestroyContext(ctx);
}
BENCHMARK(BM_AtlasCjkCommonRange)->Unit(benchmark::kMillisecond)->Iterations(3);

// A window that is not there (the start-up without the window system).
class NoWindow final : public lib_ovx::window::WindowCommands {
public:
    void set_title(std::string_view) override {}
    bool close_requested() override { return false; }
    void cancel_close() override {}
    void close() override {}
    void raise() override {}
    std::vector<lib_ovx::window::DroppedFile> dropped_files() override { return {}; }
};

lib_ovx::app::AppServices services(std::shared_ptr<lib_ovx::window::WindowCommands> window) {
    lib_ovx::app::AppServices services;
    services.window = std::move(window);
    return services;
}

void BM_StartWithoutWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto ctx = lib_gui::Context::create();
        ImGui::GetIO().DisplaySize = ImVec2(1800, 1100);
        auto app = lib_ovx::app::App::try_new_with_startup_path(*ctx, std::nullopt, std::nullopt,
                                                                services(std::make_shared<NoWindow>()));
        ctx->prepare_frame();
        ctx->begin_frame();
        (*app)->ui(*ctx);
        ctx->end_frame();
        state.PauseTiming();
        app->reset();
        ctx.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartWithoutWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartToFirstFrame(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    for (auto _ : state) {
        auto window = lib_ovx::main_window::MainWindow::open(lib_ovx::main_window::WindowOptions{});
        if (!window) {
            state.SkipWithError(window.error().message.c_str());
            return;
        }
        auto app = lib_ovx::app::App::try_new_with_startup_path(window->gui(), std::nullopt, std::nullopt,
                                                                services(lib_ovx::app::main_window_commands(*window)));
        window->run_frame([&](lib_gui::Context& ctx) { (*app)->ui(ctx); });
        state.PauseTiming();
        app->reset();
        window = lib_utils::fail("closed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The hospital project (bench/hospital_model.hpp) as a file in the temporary folder;
// made when an earlier run has not left it there.
const std::filesystem::path& hospital_file() {
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path() / "ovx-bench-hospital-idle.ovx";
        if (std::filesystem::exists(file)) return file;
        const auto envelope = lib_project::wire::latest_envelope(
            lib_project::meta::Meta::new_project(),
            lib_utils::Shared<lib_project::wire::Model>::make(bench_hospital::make_hospital_model()),
            lib_utils::Shared<lib_project::wire::Settings>::make());
        if (!lib_project::wire::save_project_file(file, envelope)) std::abort();
        return file;
    }();
    return path;
}

// An idle planner: the application in a real window, left alone for two seconds once
// it has settled, showing its start screen or (with `project`) the project in the
// planner's dock with its level tab. cpu_percent is the process's CPU time over that
// wall time (goal: none), frames the frames drawn meanwhile (the peer: a loop drawing at
// display rate would draw about 120).
void idle_loop(benchmark::State& state, const std::optional<std::filesystem::path>& project) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    auto window = lib_ovx::main_window::MainWindow::open(lib_ovx::main_window::WindowOptions{});
    if (!window) {
        state.SkipWithError(window.error().message.c_str());
        return;
    }
    auto with = services(lib_ovx::app::main_window_commands(*window));
    const auto repaint = window->gui().repaint();
    with.tasks->waker()->set([repaint] { repaint->request(); });
    auto app = lib_ovx::app::App::try_new_with_startup_path(window->gui(), std::nullopt, project, std::move(with));
    int frames = 0;
    const auto draw = [&](lib_gui::Context& ctx) {
        (*app)->ui(ctx);
        ++frames;
    };
    window->run(draw, 3);  // settles (the frames drawn without waiting after start-up)
    if (project) {
        // Frames until the project is in the dock, and three more: asked for here, since
        // a window left alone draws nothing.
        int after = 0;
        while (after < 3) {
            window->gui().request_repaint();
            window->run_frame(draw);
            if (!(*app)->projects.empty()) ++after;
        }
    }
    const auto cpu_seconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        frames = 0;
        std::atomic<bool> done{false};
        // Ends the idle time: wakes the loop once two seconds have passed.
        std::thread alarm([&] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            done = true;
            repaint->request();
        });
        const double cpu_start = cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        while (!done) window->run_frame(draw);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = cpu_seconds() - cpu_start;
        alarm.join();
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["frames"] = frames;
    app->reset();
}

void BM_IdleLoop(benchmark::State& state) { idle_loop(state, std::nullopt); }
BENCHMARK(BM_IdleLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IdleLoopWithProject(benchmark::State& state) { idle_loop(state, hospital_file()); }
BENCHMARK(BM_IdleLoopWithProject)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
