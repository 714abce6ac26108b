// The drawing import of a level with an 8000 × 6000 PNG floor drawing.
//
//   build/bench/drawing_import_bench --benchmark_repetitions=5
//
// Goals:
// - BM_DrawingPngLoad: the loader thread's work (the file decoded, the colour image
//   made) ≤ 2 s. Its parts: BM_DrawingPngDecode (the decoding alone) against the peer
//   BM_DrawingPngDecodeStb (stb_image decoding the same file, as every PNG was before).
// - The upload ≤ 100 ms a frame: BM_DrawingTextureUploadGlBanded sends the texture in
//   the bands the level viewport sends, one a frame (the drawing's 8-bit RGB rows, which
//   the driver widens), and reports the whole upload, the texture's creation (its
//   first frame, "create_ms") and its longest band ("longest_band_ms"), each finished
//   with glFinish as its frame would be; BM_DrawingTextureUploadGl sends it whole as
//   RGBA in one call. BM_DrawingTextureUploadGlTiled/<side> sends it as the level
//   viewport does: tiles of at most <side> pixels a side (the viewport's is
//   kDrawingTileSide), one tile's texture made a frame and its rows sent in the viewport's
//   bands, and reports the whole upload, its longest frame ("longest_frame_ms"; in the
//   repetition's first upload, before the allocator keeps freed tiles' memory for
//   reuse: "first_upload_longest_frame_ms"), its first ("first_frame_ms") and the frames
//   ("frames"). Under Xvfb that is
//   Mesa's software renderer; all three are skipped without a display. Peer:
//   BM_DrawingTextureUploadCopy, the registry's own steps with a backend that only
//   copies the pixels once.
//
// Each reports the heap its step takes at its peak ("peak_kib"; memory from malloc
// inside C libraries such as stb_image is not counted).

#include <benchmark/benchmark.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "counting_allocator.hpp"
#include "lib_gui/plan/viewport/drawing/texture_upload.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/png_encode.hpp"

namespace {

using lib_gui::plan::viewport::DrawingLoadOutcome;

// The pixels the level viewport sends a frame.
constexpr std::size_t kBenchBandBytes = lib_gui::plan::viewport::kDrawingUploadBandBytes;

void report_peak(benchmark::State& state, const bench_memory::PeakScope& scope) {
    state.counters["peak_kib"] = static_cast<double>(scope.peak_bytes()) / 1024.0;
}

// An 8000 × 6000 floor drawing as a PNG file: white paper, dark walls every 50 pixels,
// thinner lines between them and shaded rooms.
const lib_utils::Bytes& large_png() {
    static const lib_utils::Bytes* made = [] {
        const int w = 8000, h = 6000;
        auto image = lib_utils::image::DynamicImage::blank(w, h, lib_utils::image::PixelLayout::Rgb8);
        auto& pixels = image.pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t v = 255;
                if (x % 50 < 3 || y % 50 < 3) {
                    v = 30;
                } else if (x % 10 == 0 || y % 10 == 0) {
                    v = 180;
                } else if ((x / 700 + y / 500) % 3 == 0) {
                    v = 235;
                }
                std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * w + x) * 3;
                p[0] = p[1] = p[2] = v;
            }
        }
        return new lib_utils::Bytes(*lib_utils::image::encode_png(image));
    }();
    return *made;
}

struct BenchLevel {
    lib_model::commands::ModelHandle model{lib_model::model::Model{}};
    lib_model::LevelKey level = lib_model::LevelKey::new_v4();
};

DrawingLoadOutcome load_large_png() {
    static BenchLevel level;
    lib_utils::file_loader::LoadOutcome outcome(lib_utils::file_loader::LoadedFile{"plan.png", large_png()});
    return lib_gui::plan::viewport::load_drawing_for_level(1, std::move(outcome), level.model, level.level);
}

void BM_DrawingPngLoad(benchmark::State& state) {
    const lib_utils::Bytes& png = large_png();
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        auto loaded = load_large_png();
        if (!loaded.is<DrawingLoadOutcome::Loaded>()) state.SkipWithError("the drawing did not load");
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["png_MB"] = static_cast<double>(png.size()) / 1e6;
    report_peak(state, peak);
}
BENCHMARK(BM_DrawingPngLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawingPngDecode(benchmark::State& state) {
    const lib_utils::Bytes& png = large_png();
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        auto image = lib_utils::image::decode_image(png);
        if (!image) state.SkipWithError(image.error().what().c_str());
        benchmark::DoNotOptimize(image);
    }
    report_peak(state, peak);
}
BENCHMARK(BM_DrawingPngDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawingPngDecodeStb(benchmark::State& state) {
    const lib_utils::Bytes& png = large_png();
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 0);
        if (pixels == nullptr) state.SkipWithError("stb_image refused the drawing");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(BM_DrawingPngDecodeStb)->Unit(benchmark::kMillisecond)->Iterations(3);

// The image the loader hands to the texture: the drawing's own 8-bit RGB pixels.
std::shared_ptr<const lib_utils::image::DynamicImage> large_texture_image() {
    static const auto image = [] {
        auto loaded = load_large_png();
        auto* done = loaded.get_if<DrawingLoadOutcome::Loaded>();
        return done != nullptr && done->image ? *done->image : std::make_shared<const lib_utils::image::DynamicImage>();
    }();
    return image;
}

// The same pixels as 8-bit RGBA, as whole uploads took them.
const lib_utils::image::DynamicImage& large_rgba_image() {
    static const auto image = lib_utils::image::to_rgba8(*large_texture_image());
    return image;
}

// Copies the pixels once, as a driver takes them.
class CopyingTextures final : public lib_gui::TextureBackend {
public:
    std::uint64_t create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t> rgba) override {
        copy_.assign(rgba.begin(), rgba.end());
        return ++next_;
    }
    void destroy(std::uint64_t) override { copy_.clear(); }
    std::uint32_t max_texture_size() const override { return 16384; }

private:
    std::vector<std::uint8_t> copy_;
    std::uint64_t next_ = 0;
};

// Whole uploads; `gl`: finished with glFinish.
void upload_loop(benchmark::State& state, const std::shared_ptr<lib_gui::TextureRegistry>& registry, bool gl) {
    const auto& image = large_rgba_image();
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        auto texture = registry->upload("plan.png", image);
        if (!texture) {
            state.SkipWithError(texture.error().what().c_str());
            break;
        }
        if (gl) glFinish();
        state.PauseTiming();
        registry->release(*texture);
        state.ResumeTiming();
    }
    state.counters["megapixels"] = static_cast<double>(image.width) * image.height / 1e6;
    report_peak(state, peak);
}

void BM_DrawingTextureUploadCopy(benchmark::State& state) {
    upload_loop(state, lib_gui::TextureRegistry::create(std::make_unique<CopyingTextures>()), false);
}
BENCHMARK(BM_DrawingTextureUploadCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

// A hidden window with an OpenGL 3.3 context, as the planner's.
class GlContext {
public:
    GlContext() {
        if (glfwInit() != GLFW_TRUE) return;
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window_ = glfwCreateWindow(64, 64, "upload", nullptr, nullptr);
        if (window_ != nullptr) glfwMakeContextCurrent(window_);
    }
    ~GlContext() {
        if (window_ != nullptr) glfwDestroyWindow(window_);
        glfwTerminate();
    }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    explicit operator bool() const { return window_ != nullptr; }

private:
    GLFWwindow* window_ = nullptr;
};

void BM_DrawingTextureUploadGl(benchmark::State& state) {
    GlContext gl;
    if (!gl) {
        state.SkipWithError("no display for an OpenGL 3.3 context");
        return;
    }
    upload_loop(state, lib_gui::TextureRegistry::create(lib_gui::make_opengl_texture_backend()), true);
}
BENCHMARK(BM_DrawingTextureUploadGl)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrawingTextureUploadGlBanded(benchmark::State& state) {
    GlContext gl;
    if (!gl) {
        state.SkipWithError("no display for an OpenGL 3.3 context");
        return;
    }
    auto registry = lib_gui::TextureRegistry::create(lib_gui::make_opengl_texture_backend());
    const auto image = large_texture_image();
    double longest_band = 0.0;
    double longest_create = 0.0;
    std::size_t bands = 0;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        bands = 0;
        auto begin_at = std::chrono::steady_clock::now();
        auto upload = registry->begin_banded_upload("plan.png", image);
        if (!upload) {
            state.SkipWithError(upload.error().what().c_str());
            break;
        }
        glFinish();
        longest_create =
            std::max(longest_create, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_at).count());
        while (!upload->complete()) {
            const auto band_at = std::chrono::steady_clock::now();
            if (auto sent = registry->continue_banded_upload(*upload, kBenchBandBytes); !sent) {
                state.SkipWithError(sent.error().what().c_str());
                break;
            }
            glFinish();
            ++bands;
            longest_band = std::max(longest_band,
                                    std::chrono::duration<double>(std::chrono::steady_clock::now() - band_at).count());
        }
        state.PauseTiming();
        *upload = {};
        state.ResumeTiming();
    }
    state.counters["bands"] = static_cast<double>(bands);
    state.counters["longest_band_ms"] = longest_band * 1000.0;
    state.counters["create_ms"] = longest_create * 1000.0;
    report_peak(state, peak);
}
BENCHMARK(BM_DrawingTextureUploadGlBanded)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrawingTextureUploadGlTiled(benchmark::State& state) {
    GlContext gl;
    if (!gl) {
        state.SkipWithError("no display for an OpenGL 3.3 context");
        return;
    }
    auto registry = lib_gui::TextureRegistry::create(lib_gui::make_opengl_texture_backend());
    const auto image = large_texture_image();
    const auto tile_side = static_cast<std::uint32_t>(state.range(0));
    double longest_frame = 0.0;
    double first_frame = 0.0;
    double first_upload_longest_frame = 0.0;  // of the repetition's first upload
    std::size_t frames = 0;
    std::size_t tiles = 0;
    bool first_upload = true;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        frames = 0;
        auto upload = registry->begin_tiled_upload("plan.png", image, tile_side);
        if (!upload) {
            state.SkipWithError(upload.error().what().c_str());
            break;
        }
        while (!upload->complete()) {
            const auto frame_at = std::chrono::steady_clock::now();
            if (auto sent = registry->continue_tiled_upload(*upload, kBenchBandBytes); !sent) {
                state.SkipWithError(sent.error().what().c_str());
                break;
            }
            glFinish();
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - frame_at).count();
            if (frames == 0) first_frame = std::max(first_frame, took);
            longest_frame = std::max(longest_frame, took);
            if (first_upload) first_upload_longest_frame = std::max(first_upload_longest_frame, took);
            ++frames;
        }
        first_upload = false;
        tiles = upload->tiles_made();
        state.PauseTiming();
        *upload = {};
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["longest_frame_ms"] = longest_frame * 1000.0;
    state.counters["first_frame_ms"] = first_frame * 1000.0;
    state.counters["first_upload_longest_frame_ms"] = first_upload_longest_frame * 1000.0;
    report_peak(state, peak);
}
BENCHMARK(BM_DrawingTextureUploadGlTiled)
    ->Arg(lib_gui::plan::viewport::kDrawingTileSide)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
