// The universal text decision: texts the toolkit can draw never reach the renderer;
// the others are rendered with a request built from the toolkit's font metrics.
#include "lib_gui/toolkit/text/universal_text.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib_gui/testing/fake_texture_uploader.hpp"

namespace universal_text_test {

using lib_geometry::Color32;
using lib_gui::text::UniversalFallbackFont;
using enum lib_gui::fonts::UniversalFallbackFont;

TEST(UniversalText, RequestFromTheToolkitMetrics) {
    // JP stands twice on purpose: the request must carry the list as given, so removing repeats is
    // not part of building it.
    const std::vector<UniversalFallbackFont> fonts{JP, JP, SC};
    const lib_gui::text::UniversalTextMetrics metrics{13.0f, 16.0f, 1.5f};
    struct Case {
        float max_width, expected;
    };
    // The width is raised to at least 1: 0, -3 and 0.5 all become 1, while 1 stays as it is and
    // 250.25 passes through without rounding.
    const Case cases[] = {{0.0f, 1.0f}, {-3.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {250.25f, 250.25f}};
    for (const Case& c : cases) {
        const auto r = lib_gui::text::universal_bidi_request("出口", fonts, c.max_width, metrics, Color32(1, 2, 3, 4));
        EXPECT_EQ(r.max_width, c.expected);
        EXPECT_EQ(r.text, "出口");
        EXPECT_EQ(std::vector<UniversalFallbackFont>(r.fonts.begin(), r.fonts.end()), fonts);  // unchanged
        EXPECT_EQ(r.font_size, 13.0f);
        EXPECT_EQ(r.line_height, 16.0f);
        EXPECT_EQ(r.pixels_per_point, 1.5f);
        EXPECT_EQ(r.color, Color32(1, 2, 3, 4));
    }
}

TEST(UniversalText, ToolkitFontSizesBecomeEmSizes) {
    // Inter's ascender and descender span 3408 of its 2816 units per em.
    using lib_gui::text::UniversalTextMetrics;
    // For a toolkit size of 16 this is 16 * 2816 / 3408, about 13.22: the em is smaller than the
    // height the toolkit's size describes.
    EXPECT_FLOAT_EQ(UniversalTextMetrics::em_size_of_toolkit_size(16.0f), 16.0f * 2816.0f / 3408.0f);
    // Only the font size is converted; the line height and the pixels per point must arrive
    // untouched.
    const auto m = UniversalTextMetrics::from_toolkit(16.0f, 16.0f, 2.0f);
    EXPECT_FLOAT_EQ(m.font_size, 16.0f * 2816.0f / 3408.0f);
    EXPECT_EQ(m.line_height, 16.0f);
    EXPECT_EQ(m.pixels_per_point, 2.0f);
}

TEST(UniversalText, OnlyTextsTheToolkitCantDrawAreRendered) {
    auto uploader = std::make_shared<lib_gui::test_help::FakeTextureUploader>();
    lib_gui::text::BidiTextRenderer renderer(uploader);
    const lib_gui::text::UniversalTextMetrics metrics{13.0f, 16.0f, 1.0f};
    struct Case {
        const char* text;
        std::vector<UniversalFallbackFont> fonts;
        bool rendered;
    };
    // The decision takes both the text and the listed fonts. Latin stays with the toolkit even
    // with six fonts listed, and Arabic is rendered with none. The same hiragana text is rendered
    // with JP but not with SC, and the Hangul and Hebrew texts are not rendered for a font listed
    // for another script.
    const Case cases[] = {
        {"Exit", {Arabic, SC, TC, HK, JP, KR}, false},
        {"مخرج", {}, true},
        {"ひらがな", {SC}, false},
        {"ひらがな", {JP}, true},
        {"出口", {SC}, true},
        {"출구", {JP}, false},
        {"שלום", {Arabic}, false},
    };
    for (const Case& c : cases) {
        // Uploader and renderer are shared by the cases, so uploads are counted from here. The
        // texts expected to be rendered all differ, so no cached texture can hide a missing
        // upload.
        const std::size_t uploads = uploader->images.size();
        auto result = lib_gui::text::render_universal_bidi_text_if_needed(renderer, c.text, metrics,
                                                                         Color32(0, 0, 0, 255), c.fonts, 0.0f);
        // The result has two layers: the outer one tells success from error, the inner one whether
        // there is a texture. A text left to the toolkit is a success with an empty inner value.
        ASSERT_TRUE(result.has_value()) << c.text;
        EXPECT_EQ(result->has_value(), c.rendered) << c.text;
        EXPECT_EQ(uploader->images.size(), uploads + (c.rendered ? 1 : 0)) << c.text;
        if (c.rendered) {
            EXPECT_EQ((*result)->size.x, 1.0f) << c.text;  // max_width 0 counts as 1
        }
    }
    // The renderer's errors come back for the caller to drop.
    uploader->max_size = 4;
    // This text is not in the table above, so a texture kept from an earlier case cannot answer
    // for it and the lowered size limit is really met. The failure shows in the outer layer,
    // unlike a text that needs no rendering.
    auto refused = lib_gui::text::render_universal_bidi_text_if_needed(renderer, "مخرج ٢", metrics,
                                                                      Color32(0, 0, 0, 255), {}, 0.0f);
    EXPECT_FALSE(refused.has_value());
}

}  // namespace universal_text_test
