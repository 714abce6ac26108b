// The stored form of a large raster drawing: image -> archive bytes -> image, and the
// whole JSON step: image -> JSON text of the stored form -> image; and the import of an
// oversized drawing: file bytes -> decoded image shrunk to 8000 pixels a side.
#include <benchmark/benchmark.h>

#include <cstring>

#include <fmt/core.h>

#include <string>

#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/stored_image.hpp"
#include "lib_utils/image/stored_image_json.hpp"
#include "lib_utils/json.hpp"

using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

namespace {

// A 7000 × 5000 floor drawing: white paper, a grid of dark walls every 50 pixels,
// thinner lines between them and a band of shaded rooms, as scanned plans look.
DynamicImage floor_drawing(PixelLayout layout) {
    // Raw sizes follow from these sides: 35 MB for L8, 105 MB for Rgb8 and 140 MB for Rgba8. The
    // shading cells of 700 × 500 fit ten times each way.
    const std::uint32_t width = 7000, height = 5000;
    DynamicImage image = DynamicImage::blank(width, height, layout);
    // Doubles as the pixel stride below, which holds for layouts with one byte a channel, as L8,
    // Rgb8 and Rgba8 are; a deeper layout would need bytes_per_pixel.
    const int channels = lib_utils::image::channel_count(layout);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t v = 255;
            // The first match wins, so walls take priority over thin lines and lines over shading.
            // Pixel (50, 5) has 50 % 50 = 0 and becomes 30, though 50 % 10 = 0 would also make it
            // a thin line; (5, 5) lies in cell 0 + 0 and becomes 235; (705, 5) lies in cell 1 + 0
            // and stays 255.
            if (x % 50 < 3 || y % 50 < 3) v = 30;
            else if (x % 10 == 0 || y % 10 == 0) v = 180;
            else if ((x / 700 + y / 500) % 3 == 0) v = 235;
            std::uint8_t* p = image.pixels.data() + (std::size_t{y} * width + x) * channels;
            for (int c = 0; c < channels; ++c) p[c] = v;
            // The loop above wrote the grey value into alpha too; this makes the pixel opaque
            // again.
            if (channels == 4) p[3] = 255;
        }
    }
    return image;
}

void BM_StoreDrawing(benchmark::State& state, PixelLayout layout) {
    const DynamicImage image = floor_drawing(layout);
    std::size_t size = 0;
    for (auto _ : state) {
        auto archive = lib_utils::image::store_dynamic_image(image);
        if (!archive) state.SkipWithError(archive.error().what().c_str());
        size = archive->size();
        benchmark::DoNotOptimize(archive);
    }
    state.counters["archive_MB"] = static_cast<double>(size) / 1e6;
    // The rate counts raw pixels, not the archive: 140 MB an iteration for Rgba8, to be set beside
    // archive_MB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixels.size()));
}

void BM_RestoreDrawing(benchmark::State& state, PixelLayout layout) {
    // The archive is made once, outside the timing; the drawing it came from is a temporary and is
    // gone before the first iteration.
    const auto archive = lib_utils::image::store_dynamic_image(floor_drawing(layout));
    for (auto _ : state) {
        auto image = lib_utils::image::restore_dynamic_image(*archive);
        if (!image) state.SkipWithError(image.error().what().c_str());
        benchmark::DoNotOptimize(image);
    }
    state.counters["archive_MB"] = static_cast<double>(archive->size()) / 1e6;
}

// Image -> JSON text (the archive as an array of byte values) -> parsed document ->
// image, as saving and opening a project does for one level's drawing.
void BM_DrawingThroughJson(benchmark::State& state, PixelLayout layout) {
    const DynamicImage image = floor_drawing(layout);
    std::size_t text_size = 0;
    for (auto _ : state) {
        // Made anew for each pass, because finish() below takes the writer as an rvalue and uses
        // it up.
        lib_utils::json::Writer w;
        if (auto s = lib_utils::image::serialize_dynamic_image(image, w); !s) {
            state.SkipWithError(s.error().what().c_str());
            // SkipWithError marks the run as failed but does not leave the loop body; the break
            // keeps the next lines from using a result that is not there.
            break;
        }
        auto text = std::move(w).finish();
        text_size = text->size();
        auto document = lib_utils::json::parse(*text);
        if (!document) {
            state.SkipWithError(document.error().text().c_str());
            break;
        }
        auto back = lib_utils::image::deserialize_dynamic_image(*document);
        if (!back) {
            state.SkipWithError(back.error().text().c_str());
            break;
        }
        benchmark::DoNotOptimize(back);
    }
    state.counters["json_MB"] = static_cast<double>(text_size) / 1e6;
    // Measured over pixels, as in BM_StoreDrawing, so the two rates compare directly; json_MB
    // gives the text's own size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixels.size()));
}

// Reading alone: JSON text of the stored form -> image.
void BM_DrawingFromJson(benchmark::State& state, PixelLayout layout) {
    lib_utils::json::Writer w;
    (void)lib_utils::image::serialize_dynamic_image(floor_drawing(layout), w);
    const std::string text = *std::move(w).finish();
    for (auto _ : state) {
        auto document = lib_utils::json::parse(text);
        auto back = lib_utils::image::deserialize_dynamic_image(*document);
        if (!back) state.SkipWithError(back.error().text().c_str());
        benchmark::DoNotOptimize(back);
    }
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
}

// Importing a 12000 × 6000 scan: decoding the file, then the nearest-neighbour shrink
// to 8000 × 4000 (a binary anymap, so that the decoder's own cost stays small).
void BM_ImportOversizedDrawing(benchmark::State& state, PixelLayout layout) {
    // The lambda runs once, and the smaller drawing is freed when it returns, so only the enlarged
    // one stays in memory.
    const DynamicImage image = [&] {
        DynamicImage large = floor_drawing(layout);  // 7000 × 5000, tiled up to 12000 × 6000
        DynamicImage out = DynamicImage::blank(12000, 6000, layout);
        const std::size_t bpp = static_cast<std::size_t>(lib_utils::image::bytes_per_pixel(layout));
        for (std::uint32_t y = 0; y < out.height; ++y) {
            for (std::uint32_t x = 0; x < out.width; ++x) {
                // The modulo repeats the drawing: column 7000 reads column 0 and row 5999 reads
                // row 999. Both its sides are multiples of 50, so the wall grid runs on across the
                // seam.
                const std::size_t from = (std::size_t{y % large.height} * large.width + x % large.width) * bpp;
                std::memcpy(out.pixels.data() + (std::size_t{y} * out.width + x) * bpp, large.pixels.data() + from, bpp);
            }
        }
        return out;
    }();
    // P5 is the binary grey anymap and P6 the binary RGB one; the maximum of 255 means one byte a
    // sample, and a single newline ends the header. For L8 this gives "P5 12000 6000 255". Pass
    // only L8 or Rgb8, since P6 expects three samples a pixel.
    const std::string header = fmt::format("P{} {} {} 255\n", layout == PixelLayout::L8 ? 5 : 6, image.width, image.height);
    lib_utils::Bytes file(header.begin(), header.end());
    file.insert(file.end(), image.pixels.begin(), image.pixels.end());
    for (auto _ : state) {
        auto imported = lib_utils::image::load_and_optimize_image(file);
        if (!imported) state.SkipWithError(imported.error().what().c_str());
        benchmark::DoNotOptimize(imported);
    }
    // Counts the pixels read, not the smaller image produced.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixels.size()));
}

}  // namespace

// The fixed count of three replaces the library's own search for a count that fills its minimum
// time.
BENCHMARK_CAPTURE(BM_ImportOversizedDrawing, grey_12000x6000, PixelLayout::L8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ImportOversizedDrawing, rgb_12000x6000, PixelLayout::Rgb8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_StoreDrawing, rgba_7000x5000, PixelLayout::Rgba8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RestoreDrawing, rgba_7000x5000, PixelLayout::Rgba8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_StoreDrawing, rgb_7000x5000, PixelLayout::Rgb8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RestoreDrawing, rgb_7000x5000, PixelLayout::Rgb8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_StoreDrawing, grey_7000x5000, PixelLayout::L8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RestoreDrawing, grey_7000x5000, PixelLayout::L8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DrawingThroughJson, rgba_7000x5000, PixelLayout::Rgba8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DrawingFromJson, rgba_7000x5000, PixelLayout::Rgba8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DrawingThroughJson, grey_7000x5000, PixelLayout::L8)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
