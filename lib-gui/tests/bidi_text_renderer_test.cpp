// The bidirectional text renderer: layout metrics and pixel bounds of rendered texts,
// the choice of faces, the texture and font-system caches and the texture size cap.
#include "lib_gui/toolkit/text/bidi_text_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "lib_gui/testing/fake_texture_uploader.hpp"
#include "lib_gui/toolkit/text/font_system.hpp"
#include "lib_gui/toolkit/text/universal_text.hpp"

namespace bidi_text_renderer_test {

using lib_geometry::Color32;
using lib_gui::test_help::FakeTextureUploader;
using lib_gui::text::BidiTextRenderer;
using lib_gui::text::BidiTextRequest;
using lib_gui::text::BidiTextTexture;
using lib_gui::text::UniversalFallbackFont;
using lib_utils::image::DynamicImage;
using enum lib_gui::fonts::UniversalFallbackFont;

namespace {

constexpr Color32 kRed(200, 30, 30, 255);

struct Fixture {
    std::shared_ptr<FakeTextureUploader> uploader = std::make_shared<FakeTextureUploader>();
    BidiTextRenderer renderer{uploader};

    BidiTextTexture render(const BidiTextRequest& request) {
        auto result = renderer.render(request);
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().what());
        return result ? *result : BidiTextTexture{};
    }
    const DynamicImage& image_of(const BidiTextTexture& t) const { return uploader->image(t.texture->id()); }
};

// The columns and rows holding a pixel with alpha > 0: [min_x, max_x) × [min_y, max_y).
struct AlphaBox {
    int min_x = -1, max_x = -1, min_y = -1, max_y = -1;
    bool empty() const { return min_x < 0; }
};

AlphaBox alpha_box(const DynamicImage& image) {
    AlphaBox box;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (image.pixels[(std::size_t{y} * image.width + x) * 4 + 3] == 0) continue;
            if (box.empty()) box = {int(x), int(x) + 1, int(y), int(y) + 1};
            box.min_x = std::min(box.min_x, int(x));
            box.max_x = std::max(box.max_x, int(x) + 1);
            box.min_y = std::min(box.min_y, int(y));
            box.max_y = std::max(box.max_y, int(y) + 1);
        }
    }
    return box;
}

const std::vector<UniversalFallbackFont> kAll{Arabic, SC, TC, HK, JP, KR};

std::uint8_t alpha_at(const DynamicImage& image, std::uint32_t x, std::uint32_t y) {
    return image.pixels[(std::size_t{y} * image.width + x) * 4 + 3];
}

// The sum of every pixel's alpha.
std::uint64_t total_ink(const DynamicImage& image) {
    std::uint64_t sum = 0;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) sum += image.pixels[i];
    return sum;
}

bool row_has_ink(const DynamicImage& image, std::uint32_t y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
        if (alpha_at(image, x, y) != 0) return true;
    }
    return false;
}

// Texture rows above the box.
int overhang_px(float overhang_points, float scale) { return int(std::lround(overhang_points * scale)); }

}  // namespace

// The font of a laid-out face: face 0 is Inter (none), then each font of `fonts` in
// its order (every one of them loads in the tests).
std::optional<UniversalFallbackFont> face_font(std::span<const UniversalFallbackFont> fonts, std::uint16_t face) {
    if (face == 0) return std::nullopt;
    EXPECT_LE(face, fonts.size());
    return face <= fonts.size() ? std::optional(fonts[face - 1]) : std::nullopt;
}

TEST(BidiTextRenderer, MetricsAndPixelBoundsOfRenderedTexts) {
    struct Case {
        const char* what;
        const char* text;
        float max_width, scale;
        bool right_aligned;
    };
    const Case cases[] = {
        {"Latin", "Exit / Ausgang 3", 300.0f, 1.0f, false},
        {"Latin at scale 2", "Exit / Ausgang 3", 300.0f, 2.0f, false},
        {"Arabic, right to left", "مخرج الطوارئ", 300.0f, 1.0f, true},
        {"Arabic at scale 1.5", "مخرج الطوارئ", 250.0f, 1.5f, true},
        {"Latin first, then Arabic", "Exit مخرج 3 (north)", 300.0f, 1.0f, false},
        {"Arabic first, then Latin", "مخرج Exit 3", 300.0f, 2.0f, true},
        {"CJK", "出口 非常口 출구 ひらがな", 300.0f, 1.0f, false},
        {"combining marks", "ḁ̊ café", 300.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const BidiTextTexture t = f.render({c.text, kAll, c.max_width, 16.0f, 20.0f, kRed, c.scale});
        const DynamicImage& image = f.image_of(t);
        const auto width_px = static_cast<std::uint32_t>(std::ceil(c.max_width * c.scale));
        const auto height_px = static_cast<std::uint32_t>(std::ceil(20.0f * c.scale));
        const int above = overhang_px(t.overhang_top, c.scale);
        ASSERT_EQ(image.width, width_px);
        ASSERT_EQ(image.height, above + height_px + overhang_px(t.overhang_bottom, c.scale));
        EXPECT_EQ(t.size, lib_geometry::Vec2(float(width_px) / c.scale, float(height_px) / c.scale));
        EXPECT_EQ(t.content_size.y, t.size.y);

        // ink_left is exactly the leftmost column with ink; the ink ends within the
        // rightmost glyph box (content width), which ends with the laid-out line.
        const AlphaBox ink = alpha_box(image);
        ASSERT_FALSE(ink.empty());
        EXPECT_FLOAT_EQ(t.ink_left, float(ink.min_x) / c.scale);
        EXPECT_LE(float(ink.max_x) / c.scale, t.content_size.x);
        // The line is centred in the box: ink above and below the middle, none cut at
        // the texture's top.
        EXPECT_GT(ink.min_y, 0);
        EXPECT_LT(ink.min_y - above, int(height_px) / 2);
        EXPECT_GT(ink.max_y - above, int(height_px) / 2);
        const float line_px = t.line_width * c.scale;
        EXPECT_GT(line_px, 20.0f);
        if (c.right_aligned) {
            EXPECT_NEAR(t.ink_left * c.scale, float(width_px) - line_px, 3.0f);
            EXPECT_GE(t.content_size.x * c.scale, float(width_px) - 2.0f);
        } else {
            EXPECT_LT(t.ink_left * c.scale, 3.0f);
            EXPECT_NEAR(t.content_size.x * c.scale, line_px, 3.0f);
        }
        // Every pixel carries the text colour; only its alpha is the glyph coverage.
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            ASSERT_EQ(Color32(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], 255), kRed);
        }
    }
}

TEST(BidiTextRenderer, EdgeSizesAndEmptyInk) {
    Fixture f;
    // A box of 0.3 points at scale 2 is two pixels wide; zero and negative sizes count as 1.
    BidiTextTexture narrow = f.render({"مخرج", kAll, 0.3f, 16.0f, 20.0f, kRed, 2.0f});
    EXPECT_EQ(f.image_of(narrow).width, 2u);
    EXPECT_EQ(narrow.size.x, 1.0f);
    BidiTextTexture tiny = f.render({"مخرج", kAll, -5.0f, 0.0f, -1.0f, kRed, 0.0f});
    EXPECT_EQ(tiny.size, lib_geometry::Vec2(1.0f, 1.0f));
    BidiTextTexture nan = f.render({"مخرج", kAll, NAN, NAN, NAN, kRed, NAN});
    EXPECT_EQ(nan.size, lib_geometry::Vec2(1.0f, 1.0f));

    // Only spaces: a transparent image, no ink, the narrowest content.
    BidiTextTexture spaces = f.render({"    ", kAll, 100.0f, 16.0f, 20.0f, kRed, 1.0f});
    EXPECT_TRUE(alpha_box(f.image_of(spaces)).empty());
    EXPECT_EQ(spaces.ink_left, 0.0f);
    EXPECT_EQ(spaces.content_size, lib_geometry::Vec2(1.0f, 20.0f));
    EXPECT_GT(spaces.line_width, 0.0f);

    BidiTextTexture empty = f.render({"", kAll, 100.0f, 16.0f, 20.0f, kRed, 1.0f});
    EXPECT_EQ(empty.size, lib_geometry::Vec2(100.0f, 20.0f));
    EXPECT_EQ(empty.line_width, 0.0f);

    // The line height is at least the font size; each line break adds a line, and the
    // last line's width is reported.
    BidiTextTexture lines = f.render({"مخرج\nExit\r\nA", kAll, 100.0f, 16.0f, 10.0f, kRed, 1.0f});
    EXPECT_EQ(lines.size.y, 48.0f);
    EXPECT_LT(lines.line_width, 15.0f);
    const AlphaBox ink = alpha_box(f.image_of(lines));
    EXPECT_LT(ink.min_y - lines.overhang_top, 16);
    EXPECT_GT(ink.max_y - lines.overhang_top, 32);
}

TEST(BidiTextRenderer, FallbackFontsFollowTheListOrderAndEachRegionUsesItsFace) {
    struct Case {
        const char* text;
        std::vector<UniversalFallbackFont> fonts;
        std::vector<std::optional<UniversalFallbackFont>> run_faces;  // visual order
    };
    const Case cases[] = {
        {"Exit", {Arabic, SC}, {std::nullopt}},
        {"直骨", {SC, JP}, {SC}},
        {"直骨", {JP, SC}, {JP}},
        {"출구", {TC, KR}, {TC}},
        {"Exit 出口", {HK}, {std::nullopt, HK}},
        {"مخرج", {SC, Arabic}, {Arabic}},
        {"مخرج", {}, {std::nullopt}},  // nothing covers it: Inter's missing-glyph boxes
        // Left to right: Latin, then the right-to-left part, the number at its left
        // (the space and digit after Arabic stay in its face).
        {"Exit مخرج 3", {Arabic}, {std::nullopt, Arabic, Arabic}},
        {"A\u0301 \u0627\u064E", {Arabic}, {std::nullopt, Arabic}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lib_gui::text::FontSystem system(c.fonts);
        const auto layout = system.layout(c.text, {16.0f, 20.0f});
        ASSERT_EQ(layout.lines.size(), 1u);
        std::vector<std::optional<UniversalFallbackFont>> faces;
        for (const auto& run : layout.runs) faces.push_back(face_font(c.fonts, run.face));
        EXPECT_EQ(faces, c.run_faces);
    }

    // The regional faces reach the rasteriser: 直 and 骨 are drawn differently in
    // Simplified Chinese, Traditional Chinese and Japanese.
    Fixture f;
    std::vector<lib_utils::Bytes> pixels;
    for (UniversalFallbackFont font : {SC, TC, JP}) {
        const std::vector<UniversalFallbackFont> fonts{font};
        const DynamicImage& image = f.image_of(f.render({"直骨", fonts, 80.0f, 32.0f, 40.0f, kRed, 1.0f}));
        EXPECT_FALSE(alpha_box(image).empty());
        pixels.push_back(image.pixels);
    }
    EXPECT_NE(pixels[0], pixels[1]);
    EXPECT_NE(pixels[0], pixels[2]);
    EXPECT_NE(pixels[1], pixels[2]);
}

TEST(BidiTextRenderer, CacheHitsAndKeys) {
    Fixture f;
    const std::vector<UniversalFallbackFont> jp_sc{JP, SC}, sc_jp_sc{SC, JP, SC}, jp_jp_sc{JP, JP, SC};
    BidiTextRequest request{"出口", jp_sc, 100.0f, 16.0f, 20.0f, kRed, 1.0f};

    const BidiTextTexture first = f.render(request);
    const BidiTextTexture again = f.render(request);
    EXPECT_EQ(f.uploader->images.size(), 1u);
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(again.size, first.size);
    EXPECT_EQ(f.renderer.use_counter(), 2u);
    EXPECT_EQ(f.renderer.last_used(request), 2u);

    // Repeats of a font don't make a new key; another order does.
    request.fonts = jp_jp_sc;
    EXPECT_EQ(f.render(request).texture, first.texture);
    request.fonts = sc_jp_sc;
    EXPECT_NE(f.render(request).texture, first.texture);
    EXPECT_EQ(f.renderer.font_system_count(), 2u);
    EXPECT_EQ(f.uploader->images.size(), 2u);

    // Every other key field renders anew.
    const auto renders_anew = [&](auto change) {
        BidiTextRequest changed{"出口", jp_sc, 100.0f, 16.0f, 20.0f, kRed, 1.0f};
        change(changed);
        const std::size_t before = f.uploader->images.size();
        (void)f.render(changed);
        return f.uploader->images.size() == before + 1;
    };
    EXPECT_TRUE(renders_anew([](BidiTextRequest& r) { r.text = "出口 "; }));
    EXPECT_TRUE(renders_anew([](BidiTextRequest& r) { r.max_width = 100.5f; }));
    EXPECT_TRUE(renders_anew([](BidiTextRequest& r) { r.font_size = 17.0f; }));
    EXPECT_TRUE(renders_anew([](BidiTextRequest& r) { r.line_height = 21.0f; }));
    EXPECT_TRUE(renders_anew([](BidiTextRequest& r) { r.color = Color32(0, 0, 0, 255); }));
    EXPECT_TRUE(renders_anew([](BidiTextRequest& r) { r.pixels_per_point = 2.0f; }));
    EXPECT_FALSE(renders_anew([](BidiTextRequest&) {}));
    EXPECT_EQ(f.uploader->images.back().width, 200u);  // the last rendering, at scale 2

    // Texture names come from the key alone: another renderer names the same text alike.
    Fixture other;
    (void)other.render({"出口", jp_sc, 100.0f, 16.0f, 20.0f, kRed, 1.0f});
    EXPECT_EQ(other.uploader->names[0], f.uploader->names[0]);
    EXPECT_TRUE(f.uploader->names[0].starts_with("bidi-text-"));
    EXPECT_EQ(f.uploader->names[0].find_first_not_of("0123456789abcdef", 10), std::string::npos);
    EXPECT_NE(f.uploader->names[0], f.uploader->names[1]);
}

TEST(BidiTextRenderer, LeastRecentlyUsedTexturesAreEvictedAndReleased) {
    Fixture f;
    const std::vector<UniversalFallbackFont> fonts{Arabic};
    std::vector<std::string> texts;
    for (int i = 0; i <= 257; ++i) texts.push_back("مخرج " + std::to_string(i));
    const auto request = [&](int i) { return BidiTextRequest{texts[i], fonts, 120.0f, 16.0f, 20.0f, kRed, 1.0f}; };

    for (int i = 0; i < 256; ++i) (void)f.render(request(i));
    EXPECT_EQ(f.renderer.texture_count(), 256u);
    // Texts 0 and 1 are used again; text 1's texture is also held by the caller.
    (void)f.render(request(0));
    BidiTextTexture held = f.render(request(1));
    EXPECT_EQ(f.uploader->images.size(), 256u);
    EXPECT_TRUE(f.uploader->released.empty());

    // The 257th and 258th texts evict the least recently used: texts 2 and 3.
    (void)f.render(request(256));
    (void)f.render(request(257));
    EXPECT_EQ(f.renderer.texture_count(), 256u);
    EXPECT_EQ(f.uploader->released, (std::vector<std::uint64_t>{3, 4}));
    EXPECT_EQ(f.renderer.last_used(request(2)), 0u);
    EXPECT_NE(f.renderer.last_used(request(0)), 0u);
    EXPECT_NE(f.renderer.last_used(request(1)), 0u);

    // A hit never shrinks the cache; rendering text 2 again uploads it anew and
    // evicts text 4.
    (void)f.render(request(2));
    EXPECT_EQ(f.uploader->images.size(), 259u);
    EXPECT_EQ(f.uploader->released.back(), 5u);

    // A texture stays alive while a caller holds it, even once evicted.
    for (int i = 5; i < 256; ++i) (void)f.render(request(i));
    for (int i = 0; i < 2; ++i) (void)f.render({texts[i], fonts, 130.0f, 16.0f, 20.0f, kRed, 1.0f});
    EXPECT_EQ(f.renderer.last_used(request(1)), 0u);
    const std::uint64_t held_id = held.texture->id().value;
    EXPECT_EQ(std::ranges::count(f.uploader->released, held_id), 0);
    held.texture.reset();
    EXPECT_EQ(std::ranges::count(f.uploader->released, held_id), 1);
}

TEST(BidiTextRenderer, LeastRecentlyUsedFontSystemsAreEvicted) {
    Fixture f;
    // Seventeen distinct font lists (and more).
    std::vector<std::vector<UniversalFallbackFont>> lists;
    for (UniversalFallbackFont a : {Arabic, SC, TC, HK, JP, KR}) {
        for (UniversalFallbackFont b : {Arabic, SC, TC, HK}) {
            if (a != b) lists.push_back({a, b});
        }
    }
    ASSERT_GE(lists.size(), 17u);
    const auto render_with = [&](std::size_t i) { (void)f.render({"مخرج", lists[i], 60.0f, 16.0f, 20.0f, kRed, 1.0f}); };
    for (std::size_t i = 0; i < 16; ++i) render_with(i);
    EXPECT_EQ(f.renderer.font_system_count(), 16u);
    // A hit touches no font system: list 0 stays the least recently used one.
    render_with(0);
    // A miss with list 1 uses its font system again.
    (void)f.render({"مخرج 2", lists[1], 60.0f, 16.0f, 20.0f, kRed, 1.0f});
    render_with(16);
    EXPECT_EQ(f.renderer.font_system_count(), 16u);
    EXPECT_FALSE(f.renderer.has_font_system(lists[0]));
    EXPECT_TRUE(f.renderer.has_font_system(lists[1]));
    EXPECT_TRUE(f.renderer.has_font_system(lists[16]));
}

TEST(BidiTextRenderer, TextsPastTheLargestTextureAreRefusedWithoutAnUpload) {
    Fixture f;
    f.uploader->max_size = 64;
    const std::vector<UniversalFallbackFont> fonts{Arabic};

    // A wide box is narrowed to the largest texture when the text fits in it.
    for (float wide : {1000.0f, INFINITY}) {
        auto fits = f.renderer.render({"مخرج", fonts, wide, 12.0f, 16.0f, kRed, 1.0f});
        ASSERT_TRUE(fits.has_value());
        EXPECT_EQ(fits->size.x, 64.0f);
        EXPECT_GT(fits->ink_left, 0.0f);
    }
    // Too wide, too tall, or too many lines: an error, and nothing handed to the GPU.
    const BidiTextRequest refused[] = {
        {"مخرج الطوارئ مخرج الطوارئ مخرج الطوارئ", fonts, 1000.0f, 12.0f, 16.0f, kRed, 1.0f},
        {"مخرج", fonts, 50.0f, 100.0f, 16.0f, kRed, 1.0f},
        {"a\nb\nc\nd\ne", fonts, 50.0f, 12.0f, 16.0f, kRed, 1.0f},
        {"مخرج", fonts, 50.0f, 12.0f, 16.0f, kRed, 1e30f},
    };
    for (const BidiTextRequest& r : refused) EXPECT_FALSE(f.renderer.render(r).has_value()) << r.text;
    EXPECT_EQ(f.uploader->refused, 0);
    EXPECT_EQ(f.uploader->images.size(), 2u);

    // A failed upload is reported and not cached (the refusals above are).
    f.uploader->fail_uploads = true;
    const BidiTextRequest request{"مخرج", fonts, 40.0f, 12.0f, 16.0f, kRed, 1.0f};
    EXPECT_FALSE(f.renderer.render(request).has_value());
    EXPECT_EQ(f.renderer.last_used(request), 0u);
    f.uploader->fail_uploads = false;
    EXPECT_TRUE(f.renderer.render(request).has_value());
    EXPECT_EQ(f.renderer.texture_count(), 2u + std::size(refused) + 1u);
}

TEST(BidiTextRenderer, TextsOfTooManyLinesAreRefusedBeforeLayoutAndRefusalsAreKept) {
    Fixture f;
    f.uploader->max_size = 64;  // four lines of 16 pixels
    const std::vector<UniversalFallbackFont> fonts{Arabic};
    const auto request = [&](const char* text) { return BidiTextRequest{text, fonts, 50.0f, 12.0f, 16.0f, kRed, 1.0f}; };

    // Lines are counted as the layout breaks them: LF, CR, CR LF, U+0085, U+2028 and
    // U+2029, a final break starting an empty line.
    const char* const too_tall[] = {"a\nb\nc\nd\ne", "a\nb\nc\nd\n", "a\r\rb\n\nc", "\u2028\u2029\u0085\r\n\n"};
    const char* const fitting[] = {"a\nb\nc\nd", "a\r\nb\r\nc\r\nd", "a\u0085b\u2028c\u2029d", "a\rb\r\rd"};
    for (const char* text : too_tall) {
        EXPECT_FALSE(f.renderer.render(request(text)).has_value()) << text;
        // Asked again: the refusal comes from the cache.
        EXPECT_FALSE(f.renderer.render(request(text)).has_value()) << text;
        EXPECT_EQ(f.renderer.last_used(request(text)), f.renderer.use_counter()) << text;
    }
    EXPECT_EQ(f.renderer.font_system_count(), 0u);  // nothing was laid out
    EXPECT_EQ(f.renderer.texture_count(), std::size(too_tall));
    EXPECT_TRUE(f.uploader->images.empty());
    for (const char* text : fitting) {
        auto rendered = f.renderer.render(request(text));
        ASSERT_TRUE(rendered.has_value()) << text;
        EXPECT_EQ(rendered->size.y, 64.0f) << text;
        EXPECT_EQ(f.uploader->images.back().height, 64u) << text;
    }

    // A text too wide for a texture is refused after its layout, once.
    const BidiTextRequest wide{"مخرج الطوارئ مخرج الطوارئ مخرج الطوارئ", fonts, 1000.0f, 12.0f, 16.0f, kRed, 1.0f};
    const std::size_t before = f.renderer.texture_count();
    EXPECT_FALSE(f.renderer.render(wide).has_value());
    EXPECT_FALSE(f.renderer.render(wide).has_value());
    EXPECT_EQ(f.renderer.last_used(wide), f.renderer.use_counter());
    EXPECT_EQ(f.renderer.texture_count(), before + 1);
}

TEST(BidiTextRenderer, LineCountsAreTheLayoutsLines) {
    lib_gui::text::FontSystem system({});
    const char* const texts[] = {
        "", "a", "a\n", "\n\n", "a\r\nb", "a\n\rb", "a\r\r\nb\r", "\u0085\u2028\u2029x", "مخرج\u2029出口",
        // Broken UTF-8 around breaks: a cut sequence ends before the break's bytes.
        "a\xE2\x80\nb", "\xC2\n\xE2\xE2\x80\xA8", "\xF0\xC2\x85\xE2\x80", "\xE2\x80\xA0\x85\xC2",
    };
    for (const char* text : texts) {
        EXPECT_EQ(lib_gui::text::line_count(text), system.layout(text, {16.0f, 20.0f}).lines.size()) << text;
    }
}

TEST(BidiTextRenderer, InkPassingTheLineBoxIsKeptInTheTextureAroundTheBox) {
    // Texts at the toolkit's body size (14 points), whose faces reach past a line box
    // of that height: Arabic descender tails (ج ر و م) and marks, Latin descenders on a
    // line with a CJK face.
    struct Case {
        const char* what;
        const char* text;
        std::vector<UniversalFallbackFont> fonts;
        float scale;
    };
    const Case cases[] = {
        {"Arabic", "مخرج الطوارئ — المصاعد والسلالم", {Arabic}, 1.0f},
        {"Arabic at scale 1.5", "مخرج الطوارئ — المصاعد والسلالم", {Arabic}, 1.5f},
        {"Arabic with marks", "مَخْرَجُ الطَّوَارِئِ", {Arabic}, 2.0f},
        {"Latin beside Japanese", "出口 gjpqy Égypte", {JP}, 1.0f},
        {"Latin beside Japanese at scale 2", "出口 gjpqy Égypte", {JP}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto body = lib_gui::text::UniversalTextMetrics::from_toolkit(14.0f, 14.0f, c.scale);
        Fixture f;
        const BidiTextRequest line{c.text, c.fonts, 400.0f, body.font_size, body.line_height, kRed, c.scale};
        // A box 20 points higher: the glyphs sit 10 points (whole pixels) lower in it,
        // with room to spare.
        BidiTextRequest roomy = line;
        roomy.line_height += 20.0f;
        const BidiTextTexture t = f.render(line);
        const BidiTextTexture r = f.render(roomy);
        const DynamicImage& image = f.image_of(t);
        const DynamicImage& roomy_image = f.image_of(r);

        // The box keeps the line's height; the texture reaches past it.
        EXPECT_EQ(t.size.y, std::ceil(14.0f * c.scale) / c.scale);
        EXPECT_EQ(t.content_size.y, t.size.y);
        const int above = overhang_px(t.overhang_top, c.scale);
        const int box_px = int(std::ceil(14.0f * c.scale));
        ASSERT_EQ(int(image.height), above + box_px + overhang_px(t.overhang_bottom, c.scale));
        EXPECT_GT(image.height, std::uint32_t(box_px));

        // No ink is lost: as much as in the roomy box, none in the first or last row.
        EXPECT_EQ(total_ink(image), total_ink(roomy_image));
        EXPECT_FALSE(row_has_ink(image, 0));
        EXPECT_FALSE(row_has_ink(image, image.height - 1));

        // The glyphs stay where the box puts them: the same pixels as in the roomy box,
        // 10 points higher.
        const int shift = overhang_px(r.overhang_top, c.scale) + int(std::lround(10.0f * c.scale)) - above;
        ASSERT_EQ(image.width, roomy_image.width);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const int roomy_y = int(y) + shift;
            ASSERT_TRUE((roomy_y >= 0 && roomy_y < int(roomy_image.height)) || !row_has_ink(image, y)) << y;
            if (roomy_y < 0 || roomy_y >= int(roomy_image.height)) continue;
            for (std::uint32_t x = 0; x < image.width; ++x) {
                ASSERT_EQ(alpha_at(image, x, y), alpha_at(roomy_image, x, std::uint32_t(roomy_y))) << x << ", " << y;
            }
        }
    }

    // Without ink past the box, the texture is the box.
    Fixture f;
    const BidiTextTexture latin = f.render({"Exit", kAll, 100.0f, 16.0f, 30.0f, kRed, 1.0f});
    EXPECT_EQ(latin.overhang_top, 0.0f);
    EXPECT_EQ(latin.overhang_bottom, 0.0f);
    EXPECT_EQ(f.image_of(latin).height, 30u);
}

TEST(BidiTextRenderer, RunsAreReversedFromTheHighestLevelDownToTheLowestOddLevel) {
    // After LRE (U+202A) in a left-to-right paragraph, text is at level 2 and
    // right-to-left text at level 3. Runs at the levels below the lowest odd level
    // keep their order.
    struct Case {
        const char* what;
        const char* text;
        std::vector<UniversalFallbackFont> fonts;
        std::vector<std::optional<UniversalFallbackFont>> faces;  // from left to right
    };
    const Case cases[] = {
        {"lowest odd level 3", "Exit \u202AGo مخرج", {Arabic}, {std::nullopt, Arabic}},
        {"no odd level", "Exit \u202AGo 出口", {JP}, {std::nullopt, JP}},
        {"lowest odd level 1", "مخرج \u202AGo 出口", {Arabic, JP}, {std::nullopt, JP, Arabic}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lib_gui::text::FontSystem system(c.fonts);
        const auto layout = system.layout(c.text, {16.0f, 20.0f});
        std::vector<std::optional<UniversalFallbackFont>> faces;
        for (const auto& glyph : layout.glyphs) {
            const auto face = face_font(c.fonts, glyph.face);
            if (faces.empty() || faces.back() != face) faces.push_back(face);
        }
        EXPECT_EQ(faces, c.faces);
    }
}

}  // namespace bidi_text_renderer_test
