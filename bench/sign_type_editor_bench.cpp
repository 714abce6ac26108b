// The Sign Type Manager at the size of a large project: 400 sign types.
//
//   build/bench/sign_type_editor_bench
//
// BM_SignTypeManagerFrame: one headless frame (toolkit frame begun and ended, no
// renderer) of the manager's window over 400 sign types whose codes share prefixes
// and differ in case and number width (D1 … D400, LOBBY-A…, i-…), so the collation
// order (root collation with numbers) has real work; a multi-sided type with eight
// faces is selected, so the details form, the face editor and its preview are drawn.
// The list shows its rows through a clipper. Peer BM_SignTypeManagerFrameUncached: the
// same frame with the model's revision moved before each frame, so the collation order
// and the code check are computed again every frame, as they would be without the
// per-revision cache. BM_SignTypeManagerOpen: a new manager and its first frame (the
// order sorted once), as the user meets it when opening the window.
//
// BM_FingerpostPreviewFrame: one frame of the face editor over a fingerpost type with
// 72 faces (5° sectors, the whole circle: 36 wedges, 72 boundaries, the circle and the
// post), the fingerpost controls beside it. Peer BM_BareFrame: the same window empty.
//
// Each reports the heap the measured step takes at its peak ("peak_kib").

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

#include <fmt/core.h>

#include "counting_allocator.hpp"
#include "headless_context.hpp"
#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/messenger.hpp"

namespace {

namespace ste = lib_gui::editors::sign_type_editor;
using ste::FaceConfiguration;
using ste::SignCategory;
using ste::SignType;

constexpr int kTypes = 400;

std::unique_ptr<lib_gui::Context> headless_context() { return bench_textures::headless_context(1440.0f, 1000.0f); }

template <class Draw>
void frame(lib_gui::Context& ctx, Draw&& draw) {
    ctx.prepare_frame();
    ctx.begin_frame();
    draw();
    ctx.end_frame();
}

// 400 types; returns the key of the multi-sided one to select.
lib_model::SignTypeKey fill(lib_model::model::Model& model) {
    auto& types = model.sign_types;
    lib_model::SignTypeKey selected;
    for (int i = 0; i < kTypes; ++i) {
        const SignCategory category = i % 3 == 0 ? SignCategory::Direction
                                      : i % 3 == 1 ? SignCategory::Identification
                                                   : SignCategory::Navigation;
        const FaceConfiguration configuration = i == kTypes / 2 ? FaceConfiguration::MultiSided
                                                : i % 7 == 0    ? FaceConfiguration::DoubleSidedFlat
                                                                : FaceConfiguration::SingleSided;
        const auto key = types.create_new(std::nullopt, category, configuration, std::nullopt);
        SignType& type = *types.get_mut(key);
        switch (i % 4) {
            case 0: type.code = fmt::format("D{}", i); break;
            case 1: type.code = fmt::format("LOBBY-A{:03}", i); break;
            case 2: type.code = fmt::format("i-{}", i); break;
            default: type.code = fmt::format("Lobby-a{}", i); break;
        }
        if (i % 2 == 0) type.short_description = fmt::format("Corridor {} junction", i);
        if (configuration == FaceConfiguration::MultiSided) {
            for (int f = 4; f < 8; ++f) {
                auto face = type.faces.front();
                face.face_name = SignType::default_face_name_for_idx(static_cast<std::uint64_t>(f));
                face.rot_relative = 0.3f * static_cast<float>(f);
                type.faces.push_back(face);
            }
            selected = key;
        }
    }
    return selected;
}

struct Manager {
    std::unique_ptr<lib_gui::Context> ctx = headless_context();
    lib_model::commands::ModelHandle model;
    ste::SettingsHandle settings{lib_settings::settings::Settings{}};
    lib_model::messenger::MsgDispatcher dispatcher;
    std::unique_ptr<ste::SignTypeEditor> editor;
    lib_model::SignTypeKey selected;
    bool open = true;

    Manager() {
        lib_model::model::Model m;
        selected = fill(m);
        model = lib_model::commands::ModelHandle(std::move(m));
        editor = std::make_unique<ste::SignTypeEditor>(model, settings, dispatcher);
        editor->select_signtype(selected);
    }
    void frame() {
        ::frame(*ctx, [&] { editor->show_window(*ctx, open); });
    }
};

void BM_SignTypeManagerFrame(benchmark::State& state) {
    Manager m;
    for (int i = 0; i < 4; ++i) m.frame();  // fonts, icons and the order ready
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        m.frame();
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_kib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_SignTypeManagerFrame)->Unit(benchmark::kMicrosecond);

void BM_SignTypeManagerFrameUncached(benchmark::State& state) {
    Manager m;
    for (int i = 0; i < 4; ++i) m.frame();
    std::int64_t peak = 0;
    for (auto _ : state) {
        { auto moved = m.model.write(); }  // a new revision: nothing cached holds
        const bench_memory::PeakScope scope;
        m.frame();
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_kib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_SignTypeManagerFrameUncached)->Unit(benchmark::kMicrosecond);

void BM_SignTypeManagerOpen(benchmark::State& state) {
    Manager m;
    for (int i = 0; i < 4; ++i) m.frame();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        m.editor = std::make_unique<ste::SignTypeEditor>(m.model, m.settings, m.dispatcher);
        m.editor->select_signtype(m.selected);
        m.frame();
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_kib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_SignTypeManagerOpen)->Unit(benchmark::kMicrosecond);

struct Fingerpost {
    std::unique_ptr<lib_gui::Context> ctx = headless_context();
    SignType type = SignType::create(SignCategory::Direction, "FP", 1,
                                     {.face_configuration = FaceConfiguration::FingerPost});
    ste::SignFaceEditor editor;
    std::vector<ste::sign_face_editor::DirectionPresentation> directions =
        lib_model::message_sorting::default_direction_presentations();
    bool changed = false;

    template <class Body>
    void frame(Body&& body) {
        ::frame(*ctx, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 400));
            ImGui::Begin("faces", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            body();
            ImGui::End();
        });
    }
};

void BM_FingerpostPreviewFrame(benchmark::State& state) {
    Fingerpost f;
    const auto body = [&] { f.editor.show(*f.ctx, f.type, f.directions, f.changed); };
    for (int i = 0; i < 4; ++i) f.frame(body);
    if (f.type.faces.size() != 72) state.SkipWithError("not a 72-face fingerpost");
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        f.frame(body);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_kib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_FingerpostPreviewFrame)->Unit(benchmark::kMicrosecond);

void BM_BareFrame(benchmark::State& state) {
    Fingerpost f;
    const auto body = [] {};
    for (int i = 0; i < 4; ++i) f.frame(body);
    for (auto _ : state) f.frame(body);
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
