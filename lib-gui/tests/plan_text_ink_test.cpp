// Plan texts at the small sizes a plan shows them at.
//
// Without a window: the quads the plan's text path draws, each glyph's image rasterised
// at most twice as large as it is drawn and each quad at least a point wide and high.
//
// In a real OpenGL window (the test run provides a virtual display), what a user sees:
// sign codes are drawn through the plan's text path
// (laid out as the labels lay them out, handed to the toolkit sink) one glyph at a time:
// the label is drawn whole and every other glyph made transparent. Each glyph's ink, the
// sum over its cell of how far each pixel lies from the paper towards the text colour,
// is measured at every size from 5 to 16 points in quarter steps, from several origins
// between whole points, and compared with its ink at the size the layout font is baked
// at, scaled by the square of the sizes: a glyph whose strokes fall between the pixels
// the texture is read at loses its ink. With OVX_SMOKE_SHOTS set to a folder, the
// frames are written there as plan_text_ink_<n>.ppm.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/plan/painter/plan_labels.hpp"
#include "lib_gui/plan/painter/shape_sink.hpp"
#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_utils/testing/wait.hpp"

namespace plan_text_ink_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_gui::GuiColor;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// The label box's paper and the sign labels' text colour.
constexpr int kPaper = 250;
constexpr int kText = 40;
// Codes without blanks (every character is a glyph with ink), with the thin strokes of
// "-", "1", ".", "L", "l" and "i".
const std::vector<std::string> kLabels = {"D02-L1.01", "Lil-1.il", "i.l-Ill1"};
// The share of its ink a glyph drawn small must keep at the least.
constexpr double kKept = 0.4;

// Where one drawing of a label goes: a grid of cells, each wider and taller than a
// label at the largest size drawn in it.
struct Grid {
    float cell_width = 0.0f;
    float cell_height = 0.0f;

    std::size_t per_frame() const {
        return static_cast<std::size_t>(kWidth / cell_width) * static_cast<std::size_t>(kHeight / cell_height);
    }
    Pos2 origin(std::size_t slot) const {
        const auto columns = static_cast<std::size_t>(kWidth / cell_width);
        return {cell_width * static_cast<float>(slot % columns), cell_height * static_cast<float>(slot / columns)};
    }
};

struct Drawing {
    std::size_t label = 0;
    std::size_t glyph = 0;
    float size = 0.0f;
    Vec2 offset;
};

// Draws `drawing` at `origin`: its label through the plan's text path, then every glyph
// but the one looked at made transparent (the toolkit draws a text as one quad, four
// vertices, per glyph with ink, in the text's order). False when the vertices are not
// one quad per glyph.
bool draw(lib_gui::Context& ctx, const Drawing& drawing, Pos2 origin) {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const std::string& label = kLabels[drawing.label];
    auto content = lib_gui::plan::painter::layout_plan_text(&ctx, lib_gui::fonts::FontFamily::proportional(), label,
                                                            drawing.size, 12.5f * drawing.size,
                                                            GuiColor::from_rgb(kText, kText, kText));
    const Vec2 at{origin.x + 4.0f + drawing.offset.x, origin.y + 4.0f + drawing.offset.y};
    const int first = list->VtxBuffer.Size;
    lib_gui::plan::painter::ToolkitShapeSink sink(ctx, list);
    for (lib_gui::Shape& shape : content.shapes) {
        lib_gui::translate(shape, at);
        sink.add(shape);
    }
    const int end = list->VtxBuffer.Size;
    if (end - first != 4 * static_cast<int>(label.size())) return false;
    for (int v = first; v < end; ++v) {
        if (static_cast<std::size_t>((v - first) / 4) != drawing.glyph) list->VtxBuffer[v].col &= ~IM_COL32_A_MASK;
    }
    return true;
}

// The ink in the cell at `origin`.
double ink(const lib_gui::testing::Pixels& pixels, const Grid& grid, Pos2 origin) {
    double sum = 0.0;
    for (int y = static_cast<int>(origin.y); y < static_cast<int>(origin.y + grid.cell_height); ++y) {
        for (int x = static_cast<int>(origin.x); x < static_cast<int>(origin.x + grid.cell_width); ++x) {
            const int green = pixels.at(static_cast<float>(x), static_cast<float>(y))[1];
            sum += static_cast<double>(kPaper - green) / static_cast<double>(kPaper - kText);
        }
    }
    return sum;
}

// Every drawing of `drawings`, frame after frame as many as the grid holds; the ink of
// each. Fails the test when a label is not drawn one quad per glyph.
std::vector<double> inks(lib_gui::testing::GlWindow& gl, const std::vector<Drawing>& drawings, const Grid& grid,
                         const std::string& shots) {
    std::vector<double> out;
    for (std::size_t begin = 0; begin < drawings.size(); begin += grid.per_frame()) {
        const std::size_t end = std::min(drawings.size(), begin + grid.per_frame());
        bool one_quad_per_glyph = true;
        const lib_gui::testing::Pixels pixels = gl.shot([&] {
            for (std::size_t i = begin; i < end; ++i) {
                one_quad_per_glyph = draw(gl.ctx(), drawings[i], grid.origin(i - begin)) && one_quad_per_glyph;
            }
        });
        EXPECT_TRUE(one_quad_per_glyph);
        lib_gui::testing::keep_shot(pixels, fmt::format("{}_{}", shots, begin / grid.per_frame()));
        for (std::size_t i = begin; i < end; ++i) out.push_back(ink(pixels, grid, grid.origin(i - begin)));
    }
    return out;
}

// The glyph quads of `label` drawn at `size` through the plan's text path, as the texels
// of the image each one shows per point of the quad, and the quad's size.
struct Quad {
    Vec2 texels_per_point;
    Vec2 size;
};

std::vector<Quad> plan_text_quads(lib_gui::Context& ctx, const std::string& label, float size) {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const int first = list->VtxBuffer.Size;
    auto content = lib_gui::plan::painter::layout_plan_text(&ctx, lib_gui::fonts::FontFamily::proportional(), label,
                                                            size, 12.5f * size, GuiColor::from_rgb(kText, kText, kText));
    lib_gui::plan::painter::ToolkitShapeSink sink(ctx, list);
    for (const lib_gui::Shape& shape : content.shapes) sink.add(shape);
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    std::vector<Quad> quads;
    for (int v = first; v + 3 < list->VtxBuffer.Size; v += 4) {
        const ImDrawVert& a = list->VtxBuffer[v];
        const ImDrawVert& c = list->VtxBuffer[v + 2];
        const Vec2 extent{c.pos.x - a.pos.x, c.pos.y - a.pos.y};
        const Vec2 texels{(c.uv.x - a.uv.x) * static_cast<float>(atlas.TexWidth),
                          (c.uv.y - a.uv.y) * static_cast<float>(atlas.TexHeight)};
        quads.push_back(Quad{{texels.x / extent.x, texels.y / extent.y}, extent});
    }
    return quads;
}

TEST(PlanTextQuads, EveryGlyphComesFromAnImageNearItsSizeOnAQuadOfAPointOrMore) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    lib_gui::fonts::install_fonts(ctx, {}, {});
    // The fonts the plan's texts ask for are built between frames.
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return !ctx.fonts().needs_rebuild(); }, [&] {
        gui.frame([&] { (void)plan_text_quads(ctx, kLabels.front(), 5.0f); });
    }));
    std::vector<std::string> faults;
    gui.frame([&] {
        for (int quarter = 20; quarter <= 192; ++quarter) {
            const float size = 0.25f * static_cast<float>(quarter);
            for (const std::string& label : kLabels) {
                const std::vector<Quad> quads = plan_text_quads(ctx, label, size);
                if (quads.size() != label.size()) faults.push_back(fmt::format("\"{}\" at {}: {} quads", label, size, quads.size()));
                for (std::size_t i = 0; i < std::min(quads.size(), label.size()); ++i) {
                    const Quad& q = quads[i];
                    if (q.texels_per_point.x <= 2.001f && q.texels_per_point.y <= 2.001f && q.size.x >= 1.0f &&
                        q.size.y >= 1.0f) {
                        continue;
                    }
                    faults.push_back(fmt::format("\"{}\" of \"{}\" at {}: {:.2f} x {:.2f} texels a point, {:.2f} x {:.2f} points",
                                                 label[i], label, size, q.texels_per_point.x, q.texels_per_point.y,
                                                 q.size.x, q.size.y));
                }
            }
        }
    });
    std::string listed;
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 12); ++i) listed += "\n  " + faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed;
}

lib_gui::testing::GlWindowOptions paper_window() {
    lib_gui::testing::GlWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "plan text ink";
    options.fonts = true;
    const float paper = static_cast<float>(kPaper) / 255.0f;
    options.clear = {paper, paper, paper};
    return options;
}

TEST(XvfbSmoke, EveryGlyphOfAPlanLabelKeepsItsInkAtSmallSizes) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindow gl(paper_window());
    ASSERT_TRUE(gl.ready()) << gl.failure();
    lib_gui::Context& ctx = gl.ctx();

    const float full_size = lib_gui::plan::painter::kPlanTextBakedSize;
    std::vector<Drawing> full;
    std::vector<Drawing> small;
    const Vec2 offsets[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 0.25f}};
    for (std::size_t label = 0; label < kLabels.size(); ++label) {
        for (std::size_t glyph = 0; glyph < kLabels[label].size(); ++glyph) {
            full.push_back(Drawing{label, glyph, full_size, {}});
            for (int quarter = 20; quarter <= 64; ++quarter) {
                for (const Vec2 offset : offsets) {
                    small.push_back(Drawing{label, glyph, 0.25f * static_cast<float>(quarter), offset});
                }
            }
        }
    }
    const Grid full_grid{320.0f, 80.0f};
    const Grid small_grid{96.0f, 24.0f};

    // The fonts the plan's texts ask for are built between frames.
    ASSERT_TRUE(lib_utils::test_help::wait_until([&] { return !ctx.fonts().needs_rebuild(); }, [&] {
        gl.frame([&] {
            draw(ctx, full.front(), full_grid.origin(0));
            draw(ctx, small.front(), full_grid.origin(1));
        });
    }));
    std::map<std::pair<std::size_t, std::size_t>, double> full_inks;
    const std::vector<double> measured_full = inks(gl, full, full_grid, "plan_text_ink_full");
    for (std::size_t i = 0; i < full.size(); ++i) {
        ASSERT_GT(measured_full[i], 1.0) << kLabels[full[i].label] << " " << full[i].glyph;
        full_inks[{full[i].label, full[i].glyph}] = measured_full[i];
    }

    const std::vector<double> measured = inks(gl, small, small_grid, "plan_text_ink");
    std::vector<std::string> lost;
    for (std::size_t i = 0; i < small.size(); ++i) {
        const Drawing& d = small[i];
        const double scale = static_cast<double>(d.size / full_size);
        const double kept = measured[i] / (full_inks[{d.label, d.glyph}] * scale * scale);
        if (kept >= kKept) continue;
        lost.push_back(fmt::format("\"{}\" of \"{}\" at {} points from ({}, {}) keeps {:.2f} of its ink",
                                   kLabels[d.label][d.glyph], kLabels[d.label], d.size, d.offset.x, d.offset.y, kept));
    }
    std::string listed;
    for (std::size_t i = 0; i < std::min<std::size_t>(lost.size(), 12); ++i) listed += "\n  " + lost[i];
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << small.size() << " glyphs lost their ink:" << listed;
}

}  // namespace

}  // namespace plan_text_ink_test

