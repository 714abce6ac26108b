// Drawings made to exhaust the planner, each taken through every path a drawing goes:
// the import (the loader thread's work: read, decoded or rasterised), the picture of a
// level's stored drawing (a project opened, its level shown), and the level's plan as
// SVG and as PDF (the export font set built before timing). Every input must end within
// 10 s and 1 GB, taken in or refused with a reason.
//
//   build/bench/hostile_drawing_bench --benchmark_filter='Import/svg_entity_50k$'
//
// One input and one path a process, to see its time and peak memory:
//
//   for b in $(build/bench/hostile_drawing_bench --benchmark_list_tests); do
//     /usr/bin/time -f "$b %e s %M KB" build/bench/hostile_drawing_bench --benchmark_filter="^$b\$"
//   done
//
// The inputs (made here, as an attacker would write them):
//   svg_entity_50k     200 KB: a 50 KB entity used 50,000 times in one text (2.5 GB)
//   svg_entity_10k     40 KB: a 10 KB entity used 10,000 times in one text (100 MB)
//   svg_entity_1mb     4 KB: an entity making one text of 1 MB, within every other cap
//   svg_plain_1mb      1 MB: one plain text of a million characters
//   svg_labels_26x     417 KB: 14,000 labels of one 780-character entity (26 times)
//   jpeg_3000_scans    33 KB: a progressive JPEG of 8192 x 8192 pixels in 3,000 scans
//   bmp_top_down       a top-down BMP of 65535 x -65535 pixels (a stored drawing only)
// and, for the other side of the limits, two drawings every path takes in:
//   svg_at_the_limits  labels of 500 characters, 100,000 characters in all (the most
//                      the limits let through, the worst case of laying texts out)
//   svg_floor_plan     a floor plan of 1,000 rooms with two labels each
//
// Counters: refused (1 when the path refused the input), reason_chars (the refusal's
// length; its text is logged once). Peak memory is the process's (/usr/bin/time).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/plan_export.hpp"
#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/plan/viewport/drawing/level_drawing.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/image/stored_image.hpp"
#include "lib_utils/image/xml_document.hpp"
#include "lib_utils/zip_archive.hpp"
#include "lib_utils/testing/hostile_images.hpp"

namespace {

using lib_model::level::drawing::Drawing;
using lib_model::level::drawing::DrawingImage;
using lib_utils::Bytes;
using lib_utils::test_help::progressive_jpeg;
namespace ex = lib_gui::plan::exporter;

std::string times(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string svg_with_entity(std::size_t entity_chars, const std::string& body) {
    return "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY e '" + std::string(entity_chars, 'x') +
           "'>]><svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'>" + body + "</svg>";
}

// A 16-bit BMP header of `width` x `height` pixels (negative: rows top-down), no pixels.
Bytes bmp_header(std::int32_t width, std::int32_t height) {
    Bytes out{'B', 'M'};
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u32(54);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(16);
    for (int i = 0; i < 6; ++i) u32(0);
    return out;
}

struct HostileInput {
    const char* name;
    const char* file;  // the imported file's name
    std::function<Bytes()> make;
};

const std::vector<HostileInput>& hostile_inputs() {
    static const std::vector<HostileInput> inputs{
        {"svg_entity_50k", "plan.svg",
         [] { return bytes_of(svg_with_entity(50'000, "<text x='10' y='20'>" + times("&e;", 50'000) + "</text>")); }},
        {"svg_entity_10k", "plan.svg",
         [] { return bytes_of(svg_with_entity(10'000, "<text x='10' y='20'>" + times("&e;", 10'000) + "</text>")); }},
        {"svg_entity_1mb", "plan.svg",
         [] { return bytes_of(svg_with_entity(1'000, "<text x='10' y='20'>" + times("&e;", 1'000) + "</text>")); }},
        {"svg_plain_1mb", "plan.svg",
         [] {
             return bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'><text x='10' y='20'>" +
                             std::string(1'000'000, 'x') + "</text></svg>");
         }},
        {"svg_labels_26x", "plan.svg",
         [] {
             std::string body;
             for (int i = 0; i < 14'000; ++i) body += fmt::format("<text x='{}' y='{}'>&e;</text>", i % 800, i / 800);
             return bytes_of(svg_with_entity(780, body));
         }},
        {"jpeg_3000_scans", "plan.jpg", [] { return progressive_jpeg(8192, 3000); }},
        {"bmp_top_down", "", [] { return bmp_header(65535, -65535); }},
        {"svg_at_the_limits", "plan.svg",
         [] {
             std::string body;
             const std::string run(lib_utils::image::kMaxDrawingTextRunChars, 'x');
             for (std::uint64_t i = 0; i < lib_utils::image::kMaxDrawingTextChars / run.size(); ++i) {
                 body += fmt::format("<text x='0' y='{}' font-size='4'>{}</text>", 5 + i * 4, run);
             }
             return bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='600'>" + body + "</svg>");
         }},
        {"svg_floor_plan", "plan.svg",
         [] {
             std::string body;
             for (int room = 0; room < 1'000; ++room) {
                 const int x = (room % 40) * 100;
                 const int y = (room / 40) * 80;
                 body += fmt::format(
                     "<rect x='{}' y='{}' width='96' height='76' fill='none' stroke='#333'/>"
                     "<text x='{}' y='{}' font-size='10'>Room {:04}</text>"
                     "<text x='{}' y='{}' font-size='8'>Consulting room</text>",
                     x, y, x + 6, y + 20, room, x + 6, y + 36);
             }
             return bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='2000'>" + body + "</svg>");
         }},
    };
    return inputs;
}

// The drawing as a project keeps it: an SVG's bytes, or a raster entry decoded as a
// project is opened.
lib_utils::Result<Drawing> stored_drawing(const HostileInput& input, const Bytes& bytes) {
    if (std::string_view(input.file).ends_with(".svg")) {
        return Drawing{DrawingImage::svg(lib_utils::share_bytes(Bytes(bytes))), std::nullopt};
    }
    lib_utils::zip::ZipWriter writer;
    if (auto started = writer.start_entry(lib_utils::image::kDynamicImageEntryName); !started) {
        return std::unexpected(started.error());
    }
    if (auto written = writer.write(bytes); !written) return std::unexpected(written.error());
    auto archive = writer.finish();
    if (!archive) return std::unexpected(archive.error());
    auto image = lib_utils::image::restore_dynamic_image(*archive);
    if (!image) return std::unexpected(image.error());
    return Drawing{DrawingImage::dyn_image(std::move(*image)), std::nullopt};
}

// A level 40 m x 20 m holding the drawing, its plan made with its drawing alone.
struct HostileLevel {
    lib_model::LevelKey level = lib_model::LevelKey::new_v4();
    ex::PlanSource source;
    explicit HostileLevel(Drawing drawing) {
        lib_model::model::Model model;
        auto made = lib_model::level::levels::Level::new_level("L0", "Ground", lib_model::units::LengthUnit::Meter, 0.0f);
        made.ms_rect = lib_geometry::Rect{{0.0f, 0.0f}, {40.0f, 20.0f}};
        made.drawing = std::move(drawing);
        model.levels.insert_with_key(level, std::move(made));
        source.level = level;
        source.model = lib_model::commands::ModelHandle(std::move(model));
    }
};

void count_outcome(benchmark::State& state, const HostileInput& input, const char* path, bool refused,
                   const std::string& reason) {
    state.counters["refused"] = refused ? 1.0 : 0.0;
    state.counters["reason_chars"] = static_cast<double>(reason.size());
    static std::vector<std::string> told;
    const std::string key = std::string(input.name) + path;
    for (const auto& seen : told) {
        if (seen == key) return;
    }
    told.push_back(key);
    std::fprintf(stderr, "%s %s: %s\n", input.name, path, refused ? reason.c_str() : "taken in");
}

void BM_Import(benchmark::State& state, const HostileInput* input) {
    const Bytes bytes = input->make();
    lib_model::model::Model model;
    const lib_model::LevelKey level = lib_model::LevelKey::new_v4();
    model.levels.insert_with_key(
        level, lib_model::level::levels::Level::new_level("L0", "Ground", lib_model::units::LengthUnit::Meter, 0.0f));
    const lib_model::commands::ModelHandle handle(std::move(model));
    for (auto _ : state) {
        lib_utils::file_loader::LoadOutcome outcome(lib_utils::file_loader::LoadedFile{input->file, bytes});
        auto loaded = lib_gui::plan::viewport::load_drawing_for_level(1, std::move(outcome), handle, level);
        const auto* undecodable = loaded.get_if<lib_gui::plan::viewport::DrawingLoadOutcome::Undecodable>();
        count_outcome(state, *input, "import", undecodable != nullptr, undecodable ? undecodable->error.message : "");
        benchmark::DoNotOptimize(loaded);
    }
}

void BM_StoredPicture(benchmark::State& state, const HostileInput* input) {
    const Bytes bytes = input->make();
    for (auto _ : state) {
        auto drawing = stored_drawing(*input, bytes);
        if (!drawing) {
            count_outcome(state, *input, "stored picture (project open)", true, drawing.error().message);
            continue;
        }
        auto picture = lib_gui::plan::viewport::drawing_texture_image(drawing->image);
        count_outcome(state, *input, "stored picture", !picture, picture ? "" : picture.error().message);
        benchmark::DoNotOptimize(picture);
    }
}

void BM_PlanSvg(benchmark::State& state, const HostileInput* input) {
    const Bytes bytes = input->make();
    for (auto _ : state) {
        auto drawing = stored_drawing(*input, bytes);
        if (!drawing) {
            count_outcome(state, *input, "plan SVG (project open)", true, drawing.error().message);
            continue;
        }
        HostileLevel level(std::move(*drawing));
        auto svg = ex::export_to_svg_string_with_options(level.source, ex::PlanExportOptions{});
        count_outcome(state, *input, "plan SVG", !svg, svg ? "" : svg.error().message);
        benchmark::DoNotOptimize(svg);
    }
}

void BM_PlanPdf(benchmark::State& state, const HostileInput* input) {
    const Bytes bytes = input->make();
    (void)ex::export_font_set();  // built once, before timing
    for (auto _ : state) {
        auto drawing = stored_drawing(*input, bytes);
        if (!drawing) {
            count_outcome(state, *input, "plan PDF (project open)", true, drawing.error().message);
            continue;
        }
        HostileLevel level(std::move(*drawing));
        auto pdf = ex::export_to_pdf_bytes_with_options(level.source, ex::PlanExportOptions{});
        count_outcome(state, *input, "plan PDF", !pdf, pdf ? "" : pdf.error().message);
        benchmark::DoNotOptimize(pdf);
    }
}

[[maybe_unused]] const bool registered = [] {
    for (const HostileInput& input : hostile_inputs()) {
        if (*input.file != '\0') {
            benchmark::RegisterBenchmark(fmt::format("Import/{}", input.name).c_str(), BM_Import, &input)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
        benchmark::RegisterBenchmark(fmt::format("StoredPicture/{}", input.name).c_str(), BM_StoredPicture, &input)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(fmt::format("PlanSvg/{}", input.name).c_str(), BM_PlanSvg, &input)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(fmt::format("PlanPdf/{}", input.name).c_str(), BM_PlanPdf, &input)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
