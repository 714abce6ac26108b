// The inspection label's message rows in several scripts, laid out and painted in a
// headless frame whose textures keep their pixels: a row's text is drawn exactly as
// wide as it was measured, what is drawn of a rendered text holds ink from its left
// to its right edge (no empty band, no empty draw), and the label stays about as
// wide as its texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/plan/painter/inspection_labels.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/textures.hpp"

namespace inspection_label_scripts_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::ImageShape;
using lib_gui::Shape;
using lib_gui::TextShape;
using lib_gui::views::inspection::SignOverlayData;
using lib_gui::views::inspection::SignOverlayFaceSection;
using lib_gui::views::inspection::SignOverlayRow;
namespace labels = lib_gui::plan::painter;
namespace fonts = lib_gui::fonts;

// Textures that keep their pixels, so a test can look at what a shape draws.
class KeptTextures final : public lib_gui::TextureBackend {
public:
    struct Image {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> rgba;
    };

    explicit KeptTextures(std::map<std::uint64_t, Image>& images) : images_(images) {}
    std::uint64_t create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override {
        images_[++next_] = Image{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
        return next_;
    }
    void destroy(std::uint64_t texture) override { images_.erase(texture); }
    std::uint32_t max_texture_size() const override { return 4096; }

private:
    std::map<std::uint64_t, Image>& images_;
    std::uint64_t next_ = 0;
};

// The columns of the texture region `uv` holding a pixel that is not transparent:
// the first and last, in pixels from the region's left edge; nothing when none does.
struct InkColumns {
    float first = 0.0f;
    float last = 0.0f;  // one past the last inked column
    float region_width = 0.0f;
};

std::optional<InkColumns> ink_columns(const KeptTextures::Image& image, const Rect& uv) {
    const auto x0 = static_cast<std::uint32_t>(std::lround(uv.min.x * static_cast<float>(image.width)));
    const auto x1 = static_cast<std::uint32_t>(std::lround(uv.max.x * static_cast<float>(image.width)));
    const auto y0 = static_cast<std::uint32_t>(std::lround(uv.min.y * static_cast<float>(image.height)));
    const auto y1 = static_cast<std::uint32_t>(std::lround(uv.max.y * static_cast<float>(image.height)));
    std::optional<std::uint32_t> first;
    std::uint32_t last = 0;
    for (std::uint32_t x = x0; x < std::min(x1, image.width); ++x) {
        for (std::uint32_t y = y0; y < std::min(y1, image.height); ++y) {
            if (image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] == 0) continue;
            if (!first) first = x;
            last = x + 1;
            break;
        }
    }
    if (!first) return std::nullopt;
    return InkColumns{static_cast<float>(*first - x0), static_cast<float>(last - x0), static_cast<float>(x1 - x0)};
}

struct ScriptRow {
    const char* label;
    const char* text;
    bool rendered;  // drawn from the shared text renderer's texture
};

constexpr ScriptRow kScriptRows[] = {
    {"Latin", "Main entrance", false},
    {"Arabic", "\u0645\u062e\u0631\u062c \u0627\u0644\u0637\u0648\u0627\u0631\u0626", true},
    {"Chinese", "\u7535\u68af\u548c\u697c\u68af", true},
    {"Latin then Arabic", "Exit \u0645\u062e\u0631\u062c", true},
    {"Arabic then Latin", "\u0645\u062e\u0631\u062c Exit 2", true},
};

constexpr float kScriptLabelFontSize = 12.0f;  // c = 15

struct ScriptFixture {
    std::map<std::uint64_t, KeptTextures::Image> images;
    lib_gui::testing::Headless gui;
    std::vector<fonts::UniversalFallbackFont> font_order{fonts::kCompleteFontOrder.begin(),
                                                         fonts::kCompleteFontOrder.end()};
    ScriptFixture() { gui.ctx().set_texture_backend(std::make_unique<KeptTextures>(images)); }

    labels::InspectionLabelStyle style() {
        return {labels::InspectionLabelMetrics::of(kScriptLabelFontSize, lib_gui::GuiColor::from_rgb(200, 0, 0),
                                                   lib_gui::Visuals::light()),
                lib_gui::views::WalkingDistanceFormat{}, font_order};
    }
};

SignOverlayRow script_row(const char* text) {
    SignOverlayRow row;
    row.display_text = text;
    row.selected = true;
    row.distance = 12.0f;
    return row;
}

}  // namespace

TEST(InspectionLabelScripts, RowTextsAreDrawnAsWideAsMeasuredAndHoldInk) {
    ScriptFixture f;
    const auto style = f.style();
    const float c = style.metrics.c;
    for (const auto& script : kScriptRows) {
        SCOPED_TRACE(script.label);
        std::optional<labels::SignSectionLayout> section;
        f.gui.frame([&] {
            section = labels::layout_sign_section(&f.gui.ctx(), SignOverlayFaceSection{"A", {script_row(script.text)}, 1},
                                                  style, false);
        });
        ASSERT_TRUE(section);
        ASSERT_EQ(section->rows.size(), 1u);
        const labels::LabelContent& message = section->rows[0].message;
        ASSERT_EQ(message.shapes.size(), 1u);
        // A text of a dozen characters: a dozen font sizes at most, never the
        // renderer's whole box.
        EXPECT_GT(message.size.x, 0.0f);
        EXPECT_LT(message.size.x, 12.0f * c);

        const auto* image = std::get_if<ImageShape>(&message.shapes[0]);
        ASSERT_EQ(image != nullptr, script.rendered);
        if (image == nullptr) {
            const auto* text = std::get_if<TextShape>(&message.shapes[0]);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, script.text);
            continue;
        }
        EXPECT_FLOAT_EQ(image->rect.width(), message.size.x);
        EXPECT_FLOAT_EQ(image->rect.min.x, 0.0f);
        const auto kept = f.images.find(image->texture.value);
        ASSERT_NE(kept, f.images.end());
        const auto ink = ink_columns(kept->second, image->uv);
        ASSERT_TRUE(ink) << "the drawn region of the texture is empty";
        // The ink reaches from the drawn region's left edge to its right edge.
        EXPECT_LE(ink->first, 1.0f);
        EXPECT_GE(ink->last, ink->region_width - 1.0f);
    }
}

TEST(InspectionLabelScripts, TheLabelKeepsItsRowTextsInsideAndStaysNarrow) {
    ScriptFixture f;
    const auto style = f.style();
    const float c = style.metrics.c;
    for (const auto& script : kScriptRows) {
        SCOPED_TRACE(script.label);
        SignOverlayData data;
        data.title = "D01";
        data.sections.push_back(SignOverlayFaceSection{"A", {script_row(script.text)}, 1});
        labels::RecordingShapeSink sink;
        f.gui.frame([&] {
            (void)labels::paint_sign_inspection_label(&f.gui.ctx(), sink, std::nullopt, data,
                                                      {Pos2{100.0f, 100.0f}, Vec2{10.0f, 10.0f}}, style,
                                                      lib_gui::Visuals::light());
        });
        // The body is the first rectangle as wide as the label (after the shadow, when
        // there is one): the largest rectangle that is not the shadow.
        std::optional<Rect> body;
        for (const Shape& shape : sink.shapes) {
            const auto* rect = std::get_if<lib_gui::RectShape>(&shape);
            if (rect != nullptr && rect->stroke.width > 0.0f) body = rect->rect;
        }
        ASSERT_TRUE(body);
        EXPECT_LT(body->width(), 20.0f * c);
        std::size_t images = 0;
        for (const Shape& shape : sink.shapes) {
            const auto* image = std::get_if<ImageShape>(&shape);
            if (image == nullptr || image->uv == Rect{Pos2{0.0f, 0.0f}, Pos2{1.0f, 1.0f}}) continue;  // icons
            ++images;
            EXPECT_GE(image->rect.min.x, body->min.x);
            EXPECT_LE(image->rect.max.x, body->max.x);
        }
        EXPECT_EQ(images, script.rendered ? 1u : 0u);
    }
}

}  // namespace inspection_label_scripts_test
