// A level viewport's paste and copy as image at full scale.
//
// Goals:
//   - a paste of 2,000 path points, 2,000 segments and 500 signs builds its commands
//     ≤ 5 ms: BM_PasteBuildCommands (the commands alone) and BM_PasteFromClipboard (the
//     viewport's whole paste: the shared buffer cloned, the sign types checked under
//     the model's read lock, the commands built and sent on the bus); peer: reading the
//     same content from its payload text (BM_PastePayloadRead), which a paste from
//     another program does first.
//   - copy as image at the 4096-pixel cap ≤ 1 s: BM_CopyAsImage/wide_* (a 5000 × 1000
//     selection at 2 pixels per point: 4096 × 820) and BM_CopyAsImage/square_* (3000 ×
//     3000: 4096 × 4096, the hardest case), each a plan of 2,000 points, 2,000
//     segments, 500 signs and 200 labels, drawn in one pass and in bands on the
//     machine's threads (wall time); peer: the same SVG drawn by the drawing texture's
//     fit to 4096 pixels (BM_SvgFitPeer). The whole command as the Edit menu runs it on
//     a viewport of the dock (the exporter's SVG of the selection, drawn straight into
//     the image, put on the clipboard): BM_CopySelectionAsImage/wide and /square (wall time), a level
//     of 2,000 points (a third of them target points with their labels), 2,000
//     segments and 500 signs, all selected, spread over 6000 × 1200 and 3000 × 3000
//     points; peers: the same SVG drawn into a canvas of its own and copied (as it was
//     first written) and in bands on the machine's threads (BM_CopySelectionAsImagePeer).
// Counters: peak_heap_KB (largest heap growth in one iteration), pixels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "counting_allocator.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/plan/exporter/selection_export.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/plan/viewport/selection/plan_clipboard.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/image/export_font_scope.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/parallel.hpp"

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::Clipboard;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::viewport::SelectionSvg;
using lib_model::path::PathPointKind;

// The SVG copy as image draws of a viewport's selection, in the default interface texts.
lib_utils::Result<SelectionSvg> viewport_selection_svg(const LevelViewport& viewport) {
    const auto model = viewport.model().read();
    const auto settings = viewport.settings().read();
    return lib_gui::plan::exporter::selection_svg({viewport.selection(), viewport.level_key(), viewport.view()}, *model,
                                                  *settings, lib_gui::i18n::fallback_context());
}

// 2,000 points (every third a decision point, some named, some with a comment or a
// turned label), 2,000 segments (most weighted), 500 signs of `sign_type`.
Clipboard make_paste_clipboard(const lib_model::SignTypeKey& sign_type) {
    Clipboard c;
    for (int i = 0; i < 2000; ++i) {
        c.pathpoints.push_back({i % 7 == 0 ? "Room " + std::to_string(i) : "", i % 11 == 0 ? "near the lifts" : "",
                                lib_model::PathPointId::new_v4(), Pos2{0.037f * i, 12.5f + 0.013f * i},
                                i % 5 == 0 ? Vec2{0.0f, 1.0f} : Vec2{0.70710677f, -0.70710677f},
                                i % 3 == 0 ? PathPointKind::DecisionPoint : PathPointKind::PathPoint});
    }
    for (int i = 0; i < 2000; ++i) {
        c.pathsegments.push_back({lib_model::PathSegmentId::new_v4(), c.pathpoints[i].id,
                                  c.pathpoints[(i + 1) % 2000].id, 1.0f + 0.1f * (i % 5)});
    }
    for (int i = 0; i < 500; ++i) {
        const auto& dp = c.pathpoints[static_cast<std::size_t>(i) * 3];
        c.signs.push_back({sign_type, dp.id, dp.pos, dp.pos + Vec2{0.4f, 0.3f}, 0.7853982f,
                           lib_model::sign::sign_type::enums::SignCategory::Direction, lib_model::SignKey::new_v4(),
                           i % 2 == 0 ? Vec2{-1.0f, 0.0f} : Vec2{0.70710677f, 0.70710677f}});
    }
    c.compute_bounds();
    return c;
}

// A project with one level and one sign type, and a viewport of the level.
struct PasteScene {
    lib_model::LevelKey level = lib_model::LevelKey::new_v4();
    lib_model::SignTypeKey sign_type;
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    std::unique_ptr<LevelViewport> vp;

    PasteScene() {
        {
            auto m = model.write();
            m->levels.insert_with_key(level, lib_model::level::levels::Level::new_level(
                                                 "L0", "Ground", lib_model::units::LengthUnit::Meter, 0.0f));
            sign_type = m->sign_types.create_new("D", lib_model::sign::sign_type::SignCategory::Direction,
                                                 lib_model::sign::sign_type::FaceConfiguration::SingleSided,
                                                 std::nullopt);
        }
        vp = std::make_unique<LevelViewport>(level, model, settings, dispatcher);
        set_view(*vp, lib_gui::plan::viewport::ViewTransform{Vec2{10, -10}, Vec2{100, 900}});
        set_needs_initial_fit(*vp, false);
        *plan_clipboard(*vp) = make_paste_clipboard(sign_type);
    }
};

void BM_PasteBuildCommands(benchmark::State& state) {
    PasteScene scene;
    const Clipboard c = *plan_clipboard(*scene.vp);
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        auto paste = lib_gui::plan::viewport::build_paste_commands(
            c, scene.level, Vec2{1, 1}, [&](const lib_model::SignTypeKey& key) { return key == scene.sign_type; });
        benchmark::DoNotOptimize(paste);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_PasteBuildCommands)->Unit(benchmark::kMillisecond);

void BM_PasteFromClipboard(benchmark::State& state) {
    PasteScene scene;
    // The bus's project end, drained outside the timing so that the queue stays short.
    auto project = scene.dispatcher.add_sender();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        scene.vp->paste_from_clipboard(Rect{{0, 0}, {1600, 900}});
        peak = std::max(peak, scope.peak_bytes());
        state.PauseTiming();
        while (project.try_recv()) {
        }
        state.ResumeTiming();
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_PasteFromClipboard)->Unit(benchmark::kMillisecond);

void BM_PastePayloadRead(benchmark::State& state) {
    const std::string text = *make_paste_clipboard(lib_model::SignTypeKey::new_v4()).to_payload_string();
    for (auto _ : state) benchmark::DoNotOptimize(Clipboard::from_payload_string(text));
}
BENCHMARK(BM_PastePayloadRead)->Unit(benchmark::kMillisecond);

// A plan selection as the exporter might draw it: a background, 2,000 segments, 2,000
// points, 500 signs and 200 labels over a `width` × `height` drawing.
SelectionSvg make_selection_svg(float width, float height) {
    std::string svg = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\">"
        "<rect width=\"{}\" height=\"{}\" fill=\"#ffffff\"/>",
        width, height, width, height, width, height);
    const auto at = [&](int i, int salt) {
        const float x = std::fmod(37.0f * static_cast<float>(i) + 11.0f * static_cast<float>(salt), width);
        const float y = std::fmod(53.0f * static_cast<float>(i) + 7.0f * static_cast<float>(salt), height);
        return Pos2{x, y};
    };
    for (int i = 0; i < 2000; ++i) {
        const Pos2 a = at(i, 0);
        const Pos2 b = at(i + 1, 0);
        svg += fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"#3060ff\" stroke-width=\"3\"/>", a.x,
                           a.y, b.x, b.y);
    }
    for (int i = 0; i < 2000; ++i) {
        const Pos2 p = at(i, 0);
        svg += fmt::format("<circle cx=\"{}\" cy=\"{}\" r=\"6\" fill=\"#202020\" stroke=\"#ffffff\"/>", p.x, p.y);
    }
    for (int i = 0; i < 500; ++i) {
        const Pos2 p = at(i, 3);
        svg += fmt::format("<rect x=\"{}\" y=\"{}\" width=\"24\" height=\"12\" fill=\"#e0a000\" "
                           "transform=\"rotate(30 {} {})\"/>",
                           p.x, p.y, p.x, p.y);
    }
    for (int i = 0; i < 200; ++i) {
        const Pos2 p = at(i, 5);
        svg += fmt::format("<text x=\"{}\" y=\"{}\" font-family=\"Inter\" font-size=\"14\">Room {}</text>", p.x, p.y, i);
    }
    svg += "</svg>";
    return SelectionSvg{std::move(svg), width, height};
}

void BM_CopyAsImage(benchmark::State& state, float width, float height, std::size_t threads) {
    const SelectionSvg selection = make_selection_svg(width, height);
    std::int64_t peak = 0;
    double pixels = 0.0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        auto image = lib_gui::plan::viewport::rasterize_selection_image(
            selection, 2.0f, lib_utils::image::SvgBands{threads, nullptr});
        if (!image) {
            state.SkipWithError(image.error().message.c_str());
            return;
        }
        pixels = static_cast<double>(image->width) * image->height;
        benchmark::DoNotOptimize(image);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["pixels"] = pixels;
}
BENCHMARK_CAPTURE(BM_CopyAsImage, wide_one_pass, 5000.0f, 1000.0f, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CopyAsImage, square_one_pass, 3000.0f, 3000.0f, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CopyAsImage, wide_bands, 5000.0f, 1000.0f, lib_utils::hardware_threads())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CopyAsImage, square_bands, 3000.0f, 3000.0f, lib_utils::hardware_threads())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A level holding 2,000 points on a `width_m` × `height_m` area shown at 10 points per
// metre, the segments joining them in a ring and 500 signs, everything selected, the
// viewport's SVG source the plan exporter's (as the dock gives it).
struct PlanSelectionScene {
    PasteScene base;
    std::unique_ptr<lib_gui::Context> ctx = lib_gui::Context::create();

    PlanSelectionScene(float width_m, float height_m) {
        ctx->set_pixels_per_point(2.0f);
        std::vector<lib_model::graph::NodeIndex> points;
        std::vector<lib_model::graph::EdgeIndex> edges;
        std::vector<lib_model::SignKey> signs;
        {
            auto m = base.model.write();
            for (int i = 0; i < 2000; ++i) {
                const float x = std::fmod(37.0f * static_cast<float>(i) / 10.0f, width_m);
                const float y = std::fmod(53.0f * static_cast<float>(i) / 10.0f, height_m);
                const auto id = m->add_pathpoint_at_level_pos2_id(base.level, std::nullopt, Pos2{x, y});
                const auto index = *m->pathpoint_index_by_id(*id);
                (*m->pathpoint_mut(index))->kind = i % 3 == 0 ? PathPointKind::TargetPoint
                                                   : i % 3 == 1 ? PathPointKind::DecisionPoint
                                                                : PathPointKind::PathPoint;
                points.push_back(index);
            }
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (auto edge = m->add_pathsegment(points[i], points[(i + 1) % points.size()])) edges.push_back(*edge);
            }
            for (int i = 0; i < 500; ++i) {
                const auto at = points[static_cast<std::size_t>(i) * 3 + 1];
                lib_model::sign::SignPrototype prototype;
                prototype.sign_type_key = base.sign_type;
                prototype.decision_point = (*m->pathpoint(at))->id;
                prototype.pos = (*m->pathpoint(at))->pos2 + Vec2{0.4f, 0.3f};
                prototype.rot = 0.5f;
                if (auto key = lib_model::model::sign_new_from_prototype(*m, prototype)) signs.push_back(*key);
            }
        }
        for (const auto point : points) base.vp->set_pp_selected(point, true);
        for (const auto edge : edges) base.vp->set_ps_selected(edge, true);
        for (const auto& key : signs) base.vp->select_sign(key);
        set_view(*base.vp, lib_gui::plan::viewport::ViewTransform{Vec2{10, -10}, Vec2{0, height_m * 10.0f}});
    }
};

void BM_CopySelectionAsImage(benchmark::State& state, float width_m, float height_m) {
    PlanSelectionScene scene(width_m, height_m);
    auto clipboard = std::make_shared<lib_utils::clipboard::MemoryClipboard>();
    lib_utils::clipboard::install_clipboard(clipboard);
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        scene.base.vp->copy_selection_as_image(*scene.ctx);
        peak = std::max(peak, scope.peak_bytes());
    }
    const auto image = clipboard->image();
    if (!image) {
        state.SkipWithError("no image was copied");
        return;
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["pixels"] = static_cast<double>(image->width) * image->height;
    state.counters["width"] = image->width;
    state.counters["height"] = image->height;
    lib_utils::clipboard::install_clipboard(nullptr);
}
BENCHMARK_CAPTURE(BM_CopySelectionAsImage, wide, 600.0f, 120.0f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CopySelectionAsImage, square, 300.0f, 300.0f)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peers: the same command's SVG drawn as before, into a canvas of its own that is then
// copied into the image (`threads` 0), or in bands on `threads` threads.
void BM_CopySelectionAsImagePeer(benchmark::State& state, float width_m, float height_m, std::size_t threads) {
    PlanSelectionScene scene(width_m, height_m);
    const auto& fonts = lib_gui::plan::exporter::export_font_set();
    double pixels = 0.0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        auto svg = viewport_selection_svg(*scene.base.vp);
        if (!svg) {
            state.SkipWithError(svg.error().message.c_str());
            return;
        }
        const auto plan = lib_gui::plan::viewport::copy_image_plan(svg->width, svg->height,
                                                                   scene.ctx->pixels_per_point());
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(svg->svg.data()),
                                                  svg->svg.size());
        const lib_utils::image::SvgScaledCanvas canvas{plan.width, plan.height, plan.scale};
        auto image = [&] {
            if (threads > 0) {
                return lib_utils::image::rasterize_svg_in_bands(bytes, canvas, lib_utils::image::SvgAlpha::Premultiplied,
                                                                lib_utils::image::SvgBands{threads, &fonts});
            }
            const lib_utils::image::ExportFontScope in_fonts(fonts);
            return lib_utils::image::rasterize_svg(bytes, canvas, lib_utils::image::SvgAlpha::Premultiplied);
        }();
        if (!image) {
            state.SkipWithError(image.error().message.c_str());
            return;
        }
        pixels = static_cast<double>(image->width) * image->height;
        benchmark::DoNotOptimize(image);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["pixels"] = pixels;
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK_CAPTURE(BM_CopySelectionAsImagePeer, wide_own_canvas, 600.0f, 120.0f, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CopySelectionAsImagePeer, square_own_canvas, 300.0f, 300.0f, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CopySelectionAsImagePeer, square_bands, 300.0f, 300.0f, lib_utils::hardware_threads())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SvgFitPeer(benchmark::State& state) {
    const SelectionSvg selection = make_selection_svg(6000.0f, 6000.0f);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(selection.svg.data()),
                                              selection.svg.size());
    for (auto _ : state) {
        auto image = lib_utils::image::rasterize_svg(bytes, lib_utils::image::SvgFit{4096});
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_SvgFitPeer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
