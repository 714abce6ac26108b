// The sign inspector and the message schedule at hospital scale: 3,000 signs of the
// hospital model plus 200 fingerposts of 72 faces (5° sectors) with six manual messages
// on every face, about 20,000 faces and 120,000 stored messages in all.
//
//   build/bench/sign_face_messages_bench
//
// BM_WholeSignRows/Fingerpost72, BM_WholeSignRows/FourFaces: the rows of the whole-sign
// table of one sign prepared as every frame prepares them (the face index hands each
// face its messages). Peer BM_WholeSignRowsScanPerFace: the same with each face's
// messages found by a scan of the whole message map, as without the face index.
// BM_FacePaneFrame: one headless frame of the sign-face pane on a fingerpost face.
// BM_MessageScheduleCsv: the message schedule of 6,000 faces with six shown messages
// each (36,000 message lines), rows and bytes.
//
// Each reports the heap the measured step takes at its peak ("peak_kib").

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <optional>

#include "counting_allocator.hpp"
#include "headless_context.hpp"
#include "hospital_model.hpp"
#include "lib_gui/editors/sign_messages/message_rows.hpp"
#include "lib_gui/editors/sign_messages/sign_face_pane.hpp"
#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"

namespace {

namespace si = lib_gui::editors::sign_messages;
using lib_model::SignFaceRef;
using lib_model::SignKey;

struct Project {
    lib_model::commands::ModelHandle handle;
    std::vector<SignKey> fingerposts;
    SignKey four_faces;
};

// The hospital model with 3,000 signs and the 200 fingerposts added at its decision points.
Project& project() {
    static Project* made = [] {
        auto* p = new Project;
        lib_model::model::Model m =
            bench_hospital::make_hospital_model({.signs = 3'000});
        using namespace lib_model;
        const auto type = m.sign_types.create_new(std::nullopt, sign::sign_type::SignCategory::Direction,
                                                  sign::sign_type::FaceConfiguration::FingerPost, std::nullopt);
        auto* post = m.sign_types.get_mut(type);
        post->fingerpost_config->same_direction_tolerance_deg = 5;
        post->fingerpost_rebuild_faces();
        std::vector<dest_dict::model::DestinationNodeRef> sources;
        for (const auto& [id, d] : m.destination_dictionary.iter_destinations()) {
            sources.push_back(dest_dict::model::DestinationNodeRef::destination(id));
        }
        std::vector<sign::Sign> existing;
        for (const auto& [key, sign] : m.signs) existing.push_back(sign);
        std::size_t n = 0;
        for (std::size_t s = 0; s < 200; ++s) {
            const sign::Sign& at = existing[s * 7 % existing.size()];
            sign::SignPrototype prototype;
            prototype.category = sign::sign_type::SignCategory::Direction;
            prototype.sign_type_key = type;
            prototype.decision_point = at.decision_point;
            prototype.pos = at.pos2;
            auto id = m.sign_make_id(type, at.id.lk);
            const auto key = SignKey(lib_utils::Uuid::from_u64_pair(0x4000 | (s << 16), 0x8000'0000'0000'0000ull | s));
            (void)m.signs.insert(key, sign::Sign::from_prototype(prototype, id->first, id->second, post->faces.size()));
            p->fingerposts.push_back(key);
            for (std::uint8_t f = 0; f < post->faces.size(); ++f) {
                for (int k = 0; k < 6; ++k) {
                    sign_msg::SignMsgManual manual;
                    manual.sfk = {key, f};
                    manual.source = sources[n++ % sources.size()];
                    manual.direction = sign::sign_type::enums::Direction::Forward;
                    manual.selected = true;
                    (void)m.sign_messages.insert(SignMsgKey::new_v4(), sign_msg::SignMsgType{manual});
                }
            }
        }
        for (const auto& [key, sign] : m.signs) {
            if (sign.faces.size() == 4) {
                p->four_faces = key;
                break;
            }
        }
        p->handle = lib_model::commands::ModelHandle(std::move(m));
        return p;
    }();
    return *made;
}

void report_peak(benchmark::State& state, const bench_memory::PeakScope& scope) {
    state.counters["peak_kib"] = static_cast<double>(scope.peak_bytes()) / 1024.0;
}

void BM_WholeSignRows(benchmark::State& state) {
    const Project& p = project();
    const auto model = p.handle.read();
    const SignKey sign = state.range(0) == 72 ? p.fingerposts.front() : p.four_faces;
    const auto scope = si::SignMessageTableScope::whole_sign(sign);
    const auto& ui = lib_gui::i18n::fallback_context();
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        auto rows = si::build_inspector_rows(*model, scope, ui);
        benchmark::DoNotOptimize(rows);
    }
    report_peak(state, peak);
    state.counters["messages"] = static_cast<double>(model->sign_messages.size());
}
BENCHMARK(BM_WholeSignRows)->Arg(72)->Arg(4)->Unit(benchmark::kMicrosecond);

// The peer: each face's messages found by scanning the whole map first.
void BM_WholeSignRowsScanPerFace(benchmark::State& state) {
    const Project& p = project();
    const auto model = p.handle.read();
    const SignKey sign = state.range(0) == 72 ? p.fingerposts.front() : p.four_faces;
    const auto scope = si::SignMessageTableScope::whole_sign(sign);
    const auto& ui = lib_gui::i18n::fallback_context();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& face : model->sign_face_refs_for_sign(sign)) {
            for (const auto& [key, message] : model->sign_messages) found += message.sfk() == face;
        }
        auto rows = si::build_inspector_rows(*model, scope, ui);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_WholeSignRowsScanPerFace)->Arg(72)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_FacePaneFrame(benchmark::State& state) {
    Project& p = project();
    const lib_model::commands::ModelHandle& handle = p.handle;
    const auto ctx = bench_textures::headless_context(1200.0f, 900.0f);
    lib_model::messenger::MsgDispatcher dispatcher;
    si::SignFaceTabVc pane(handle, si::SettingsHandle(lib_settings::settings::Settings{}), dispatcher,
                           SignFaceRef{p.fingerposts.front(), 3});
    {
        auto* source = &pane.table().source();
        source->reset_for_scope(si::SignMessageTableScope::one_face({p.fingerposts.front(), 3}));
    }
    const auto frame = [&] {
        ctx->prepare_frame();
        ctx->begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 800));
        ImGui::Begin("pane");
        pane.show_ui(*ctx);
        ImGui::End();
        ctx->end_frame();
    };
    frame();
    const bench_memory::PeakScope peak;
    for (auto _ : state) frame();
    report_peak(state, peak);
}
BENCHMARK(BM_FacePaneFrame)->Unit(benchmark::kMicrosecond);

void BM_MessageScheduleCsv(benchmark::State& state) {
    const Project& p = project();
    const auto model = p.handle.read();
    // The first 6,000 fingerpost faces (six shown manual messages each).
    std::vector<SignFaceRef> faces;
    for (const SignKey& sign : p.fingerposts) {
        for (const auto& face : model->sign_face_refs_for_sign(sign)) {
            if (faces.size() < 6'000) faces.push_back(face);
        }
    }
    lib_settings::user::UserSettings settings;
    std::size_t bytes = 0;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        auto rows = lib_gui::reports::export_for_signfaces(*model, faces);
        auto csv = lib_gui::reports::write_csv_buffer_with_context(settings, std::move(rows), std::nullopt, nullptr);
        bytes = csv ? csv->size() : 0;
        benchmark::DoNotOptimize(csv);
    }
    report_peak(state, peak);
    state.counters["faces"] = static_cast<double>(faces.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MessageScheduleCsv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
