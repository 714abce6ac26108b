// The bidirectional text renderer with 40-character labels mixing Arabic and Latin
// ("مخرج الطوارئ - Emergency Exit, الطابق 12"), at 13 points and scale 2.
//
// Figures:
// - CacheHit: one cached label fetched (the renderer holding 256 labels), ns per text;
//   peer: the same text looked up in a plain std::unordered_map<std::string, int>.
// - FirstRender: a label never rendered before, with the font system and its glyph
//   images already made by earlier labels (a view showing its next label): shaping,
//   bidirectional reordering, rasterising into RGBA, hashing and the hand-over to
//   the uploader (a stand-in that keeps nothing; the GPU copy is not measured).
// - FirstRenderColdRenderer: the same with a new renderer each time (font system
//   opened, every glyph rasterised anew).
// - Peer: bare HarfBuzz shaping of the label in Noto Sans Arabic plus FreeType
//   rasterising of each glyph, without bidi, fallback, caches or an image.
// - TallLabelFirstCall: a label of 5,000 such lines (too tall for a texture of 16384
//   pixels at scale 2) asked for the first time: refused without layout, and the
//   refusal cached (each round another colour, so another key).
// - TallLabelRepeatCall: the same tall label asked again (a view's next frame): the
//   cached refusal.
// - peak_rss_MB: the process's largest resident size so far (getrusage).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "lib_gui/toolkit/fonts/font_data.hpp"
#include "lib_gui/toolkit/text/bidi_text_renderer.hpp"

namespace {

using lib_gui::text::BidiTextRenderer;
using lib_gui::text::BidiTextRequest;
using lib_gui::fonts::UniversalFallbackFont;

struct NullUploader final : lib_res::TextureUploader {
    std::uint64_t next = 0;
    lib_utils::Result<lib_res::TextureId> upload(std::string_view, const lib_utils::image::DynamicImage& image) override {
        benchmark::DoNotOptimize(image.pixels.data());
        return lib_res::TextureId{++next};
    }
    void release(lib_res::TextureId) override {}
    std::uint32_t max_texture_size() const override { return 16384; }
};

// Label n: 40 characters for n in 10..99.
std::string label(int n) { return "مخرج الطوارئ - Emergency Exit, الطابق " + std::to_string(n); }

const std::vector<UniversalFallbackFont> kFonts{UniversalFallbackFont::Arabic, UniversalFallbackFont::SC};

BidiTextRequest request_for(const std::string& text) {
    return {text, kFonts, 320.0f, 13.0f, 16.0f, lib_geometry::Color32(230, 230, 230, 255), 2.0f};
}

void report_memory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void CacheHit(benchmark::State& state) {
    BidiTextRenderer renderer(std::make_shared<NullUploader>());
    std::vector<std::string> texts;
    for (int i = 0; i < 256; ++i) texts.push_back(label(10 + i % 90) + (i < 90 ? "" : i < 180 ? " " : "  "));
    for (const auto& t : texts) (void)renderer.render(request_for(t));
    std::size_t i = 0;
    for (auto _ : state) {
        auto hit = renderer.render(request_for(texts[i]));
        benchmark::DoNotOptimize(hit);
        i = (i + 1) & 255;
    }
    if (renderer.texture_count() != 256) state.SkipWithError("labels were evicted");
    report_memory(state);
}
BENCHMARK(CacheHit);

void CacheHitPeerUnorderedMap(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    std::vector<std::string> texts;
    for (int i = 0; i < 256; ++i) texts.push_back(label(10 + i % 90) + (i < 90 ? "" : i < 180 ? " " : "  "));
    for (const auto& t : texts) map.emplace(t, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        auto found = map.find(texts[i]);
        benchmark::DoNotOptimize(found);
        i = (i + 1) & 255;
    }
}
BENCHMARK(CacheHitPeerUnorderedMap);

void FirstRender(benchmark::State& state) {
    BidiTextRenderer renderer(std::make_shared<NullUploader>());
    for (int n = 10; n < 100; ++n) (void)renderer.render(request_for(label(n)));  // glyphs seen
    // Distinct labels: the colour's red channel varies, so every request is new.
    std::uint32_t round = 0;
    const std::string text = label(42);
    for (auto _ : state) {
        BidiTextRequest r = request_for(text);
        r.color.rgba[0] = static_cast<std::uint8_t>(round);
        r.max_width = 320.0f + static_cast<float>(round >> 8);
        ++round;
        auto result = renderer.render(r);
        if (!result) state.SkipWithError(result.error().what().c_str());
        benchmark::DoNotOptimize(result);
    }
    report_memory(state);
}
BENCHMARK(FirstRender)->Unit(benchmark::kMicrosecond);

void FirstRenderColdRenderer(benchmark::State& state) {
    const std::string text = label(42);
    auto uploader = std::make_shared<NullUploader>();
    for (auto _ : state) {
        BidiTextRenderer renderer(uploader);
        auto result = renderer.render(request_for(text));
        if (!result) state.SkipWithError(result.error().what().c_str());
        benchmark::DoNotOptimize(result);
    }
    report_memory(state);
}
BENCHMARK(FirstRenderColdRenderer)->Unit(benchmark::kMicrosecond);

// 5,000 labels, one a line.
std::string tall_label() {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += label(10 + i % 90) + "\n";
    text.pop_back();
    return text;
}

void TallLabelFirstCall(benchmark::State& state) {
    BidiTextRenderer renderer(std::make_shared<NullUploader>());
    const std::string text = tall_label();
    std::uint32_t round = 0;
    for (auto _ : state) {
        BidiTextRequest r = request_for(text);
        r.color.rgba[0] = static_cast<std::uint8_t>(round);
        r.max_width = 320.0f + static_cast<float>(round >> 8);
        ++round;
        auto result = renderer.render(r);
        if (result) state.SkipWithError("the tall label was rendered");
        benchmark::DoNotOptimize(result);
    }
    report_memory(state);
}
BENCHMARK(TallLabelFirstCall)->Unit(benchmark::kMicrosecond);

void TallLabelRepeatCall(benchmark::State& state) {
    BidiTextRenderer renderer(std::make_shared<NullUploader>());
    const std::string text = tall_label();
    (void)renderer.render(request_for(text));
    for (auto _ : state) {
        auto result = renderer.render(request_for(text));
        if (result) state.SkipWithError("the tall label was rendered");
        benchmark::DoNotOptimize(result);
    }
    report_memory(state);
}
BENCHMARK(TallLabelRepeatCall)->Unit(benchmark::kMicrosecond);

// The literal reference: one HarfBuzz call and FreeType's rasteriser per glyph.
void FirstRenderPeerBareShapeAndRaster(benchmark::State& state) {
    const auto font = lib_gui::fonts::noto_sans_arabic();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()), 0, &face);
    FT_Set_Char_Size(face, 0, 26 * 64, 72, 72);
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font.bytes.data()),
                                     static_cast<unsigned>(font.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hb_face = hb_face_create(blob, 0);
    hb_font_t* hb_font = hb_font_create(hb_face);
    hb_font_set_scale(hb_font, 26 * 64, 26 * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    const std::string text = label(42);
    for (auto _ : state) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hb_font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
            FT_Load_Glyph(face, infos[g].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(hb_font);
    hb_face_destroy(hb_face);
    hb_blob_destroy(blob);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    report_memory(state);
}
BENCHMARK(FirstRenderPeerBareShapeAndRaster)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
