// A level's drawing in a real OpenGL window (the test run provides a virtual
// display): an SVG drawing is imported through the open panel, calibrated by dragging
// a rectangle and confirming, shown on the plan, then recalibrated; a PNG drawing is
// imported and its calibration cancelled. With OVX_SMOKE_SHOTS set to a folder, the
// calibration view and the plan are written there as PPM pictures.
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/testing/wait.hpp"

#include <GL/gl.h>

namespace level_drawing_smoke_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::UiMode;
using lib_model::commands::level::LevelCmd;
using lib_model::level::drawing::CalibrationInput;
using lib_model::messenger::Msg;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// A floor plan: a pale floor, walls and three coloured rooms.
const std::string kFloorSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="1000">
<rect width="1600" height="1000" fill="#f4f1e8"/>
<rect x="60" y="60" width="1480" height="880" fill="none" stroke="#333" stroke-width="16"/>
<rect x="100" y="100" width="500" height="380" fill="#9cc3e6" stroke="#333" stroke-width="8"/>
<rect x="660" y="100" width="840" height="380" fill="#f2c38f" stroke="#333" stroke-width="8"/>
<rect x="100" y="560" width="700" height="340" fill="#a7d7a2" stroke="#333" stroke-width="8"/>
<line x1="100" y1="520" x2="1500" y2="520" stroke="#888" stroke-width="4" stroke-dasharray="20 12"/>
</svg>)";

// A 4 × 3 red RGB PNG.
const std::vector<std::uint8_t> kPng{
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x3b, 0x96, 0x39, 0x91, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x47, 0x0c, 0x38, 0x39, 0x00, 0xf5, 0x31, 0x0b, 0xf5,
    0x35, 0x7b, 0xfb, 0x82, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A window of the test's size cleared in a dark grey, with a GUI context and the
// toolkit's renderer, or (`gui` false) the window and its OpenGL context alone.
lib_gui::testing::GlWindowOptions plan_window(bool gui = true, std::array<float, 3> clear = {0.1f, 0.1f, 0.12f}) {
    lib_gui::testing::GlWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "level drawing";
    options.gui = gui;
    options.clear = clear;
    return options;
}

// A drawing texture sent in bands of rows holds the image, row for row: read back from
// the graphics system and compared with the pixels (RGB rows widened to opaque RGBA),
// and with the same image sent whole.
TEST(XvfbSmoke, ADrawingTextureSentInBandsHoldsTheImage) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindow gl(plan_window(false));
    ASSERT_TRUE(gl.ready()) << gl.failure();
    using lib_utils::image::DynamicImage;
    using lib_utils::image::PixelLayout;
    constexpr std::uint32_t kBandedWidth = 1501;  // odd: RGB rows of any length
    constexpr std::uint32_t kBandedHeight = 1003;
    auto registry = lib_gui::TextureRegistry::create(lib_gui::make_opengl_texture_backend());
    const auto texture_pixels = [](lib_gui::TextureId id) {
        std::vector<std::uint8_t> pixels(std::size_t{kBandedWidth} * kBandedHeight * 4);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id.value));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    };
    for (const PixelLayout layout : {PixelLayout::Rgba8, PixelLayout::Rgb8}) {
        SCOPED_TRACE(lib_utils::image::layout_name(layout));
        auto image = std::make_shared<DynamicImage>(DynamicImage::blank(kBandedWidth, kBandedHeight, layout));
        const std::size_t channels = layout == PixelLayout::Rgb8 ? 3 : 4;
        for (std::uint32_t y = 0; y < kBandedHeight; ++y) {
            for (std::uint32_t x = 0; x < kBandedWidth; ++x) {
                std::uint8_t* p = image->pixels.data() + (std::size_t{y} * kBandedWidth + x) * channels;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>(x / 256 + y / 256 * 8);
                if (channels == 4) p[3] = static_cast<std::uint8_t>(255 - (x + y) % 7);
            }
        }
        const std::vector<std::uint8_t> want = lib_utils::image::to_rgba8(*image).pixels;

        auto banded = registry->begin_banded_upload("banded", image);
        ASSERT_TRUE(banded) << banded.error().message;
        int bands = 0;
        while (!banded->complete() && bands < 100) {
            auto sent = registry->continue_banded_upload(*banded, std::size_t{kBandedWidth} * channels * 97);
            ASSERT_TRUE(sent) << sent.error().message;
            ++bands;
        }
        EXPECT_EQ(bands, 11);  // 97 rows a band
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(texture_pixels(banded->texture().id()) == want);

        auto whole = registry->upload_handle("whole", *image);
        ASSERT_TRUE(whole) << whole.error().message;
        EXPECT_TRUE(texture_pixels(whole->id()) == want);
    }
}

// A drawing cut into tiles looks as the same drawing in one texture: both are drawn with
// the toolkit's painter, magnified, at 1:1 on whole and half points, reduced, stretched
// unevenly and far larger than the window, and read back. Magnified and at 1:1 they are
// the same pixel for pixel. Otherwise a channel may be off by one (two where the alpha
// blends it), in a few places: each quad's texture coordinates are interpolated in floats
// of their own, and the software sampler keeps 8 bits of a texel position's fraction, so
// a position on the edge of a step may land one step apart. A seam would be far more:
// neighbouring pixels of this drawing differ by up to 255.
TEST(XvfbSmoke, ATiledDrawingLooksAsTheSameDrawingInOneTexture) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindow gl(plan_window(true, {0.1f, 0.3f, 0.12f}));
    ASSERT_TRUE(gl.ready()) << gl.failure();
    using lib_utils::image::DynamicImage;
    using lib_utils::image::PixelLayout;
    const auto& registry = gl.ctx().textures();
    ASSERT_TRUE(registry);
    // Draws `paint` on the background of one frame and reads the window back.
    const auto drawn = [&](const std::function<void(lib_gui::Painter&)>& paint) {
        return gl.shot([&] {
                     lib_gui::Painter painter(gl.ctx(), ImGui::GetBackgroundDrawList());
                     paint(painter);
                 }).rgb;
    };
    const Rect unit{{0.0f, 0.0f}, {1.0f, 1.0f}};
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t tile_side;
        Rect rect;
        bool exact;  // else: channels at most 2 apart in at most 1 % of the values
    };
    const Case cases[] = {
        {301, 203, 64, Rect{{17.3f, 11.6f}, {17.3f + 301 * 3.2f, 11.6f + 203 * 3.2f}}, true},  // magnified
        {301, 203, 64, Rect{{100.0f, 100.0f}, {401.0f, 303.0f}}, true},                          // 1:1
        {301, 203, 64, Rect{{100.5f, 100.5f}, {401.5f, 303.5f}}, true},                          // 1:1 between pixels
        {301, 203, 64, Rect{{40.2f, 60.7f}, {40.2f + 301 * 0.37f, 60.7f + 203 * 0.37f}}, false},  // reduced
        {301, 203, 64, Rect{{5.0f, 300.0f}, {995.0f, 340.0f}}, false},                             // stretched unevenly
        {301, 203, 64, Rect{{-2000.7f, -1500.2f}, {2500.0f, 2000.0f}}, false},                     // far larger
        {40, 30, 3, Rect{{3.1f, 2.9f}, {3.1f + 40 * 17.5f, 2.9f + 30 * 17.5f}}, true},          // one-pixel tiles
    };
    const auto nothing = drawn([](lib_gui::Painter&) {});
    std::uint32_t seed = 12345;
    for (const PixelLayout layout : {PixelLayout::Rgba8, PixelLayout::Rgb8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << lib_utils::image::layout_name(layout) << " " << c.width << " x "
                                            << c.height << " in tiles of " << c.tile_side << " over " << c.rect.min.x
                                            << ", " << c.rect.min.y);
            auto image = std::make_shared<DynamicImage>(DynamicImage::blank(c.width, c.height, layout));
            for (std::uint8_t& byte : image->pixels) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                byte = static_cast<std::uint8_t>(seed >> 24);
            }
            auto whole = registry->upload_handle("whole", *image);
            ASSERT_TRUE(whole) << whole.error().message;
            auto tiled = registry->begin_tiled_upload("tiled", image, c.tile_side);
            ASSERT_TRUE(tiled) << tiled.error().message;
            for (int i = 0; i < 10000 && !tiled->complete(); ++i) {
                auto sent = registry->continue_tiled_upload(*tiled, 4096);
                ASSERT_TRUE(sent) << sent.error().message;
            }
            ASSERT_TRUE(tiled->complete());
            ASSERT_GT(tiled->texture().textures.size(), 1u);
            const auto one = drawn([&](lib_gui::Painter& painter) { painter.image(whole->id(), c.rect, unit); });
            const auto tiles = drawn([&](lib_gui::Painter& painter) { painter.tiled_image(tiled->texture(), c.rect); });
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            std::size_t differ = 0;
            std::size_t first = one.size();
            int most = 0;
            for (std::size_t i = 0; i < one.size(); ++i) {
                if (one[i] != tiles[i]) {
                    ++differ;
                    first = std::min(first, i);
                    most = std::max(most, std::abs(int{one[i]} - int{tiles[i]}));
                }
            }
            const std::string where = fmt::format("{} values differ, by up to {}, the first at x {}, y {}", differ,
                                                  most, first / 3 % kWidth, first / 3 / kWidth);
            if (c.exact) {
                EXPECT_EQ(differ, 0u) << where;
            } else {
                EXPECT_LE(most, 2) << where;
                EXPECT_LE(differ, one.size() / 100) << where;
            }
            EXPECT_TRUE(one != nothing);  // the drawing is on the screen
        }
    }
}

TEST(XvfbSmoke, ALevelDrawingIsImportedCalibratedAndRecalibrated) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindow gl(plan_window());
    ASSERT_TRUE(gl.ready()) << gl.failure();

    const auto dir = std::filesystem::temp_directory_path() / ("ovx-drawing-smoke-" + lib_utils::Uuid::new_v4().to_string());
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "floor.svg") << kFloorSvg;
    std::ofstream(dir / "photo.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kPng.data()), static_cast<std::streamsize>(kPng.size()));
    auto dialogs = std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    lib_utils::file_dialog::install_file_dialogs(dialogs);

    model_fixture::SmallModel small;
    const auto level = small.ground;
    lib_model::commands::ModelHandle model(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    settings.write()->project.fit_to_screen = true;
    lib_model::messenger::MsgDispatcher dispatcher;
    LevelViewport vp(level, model, settings, dispatcher);
    auto listener = dispatcher.add_sender();
    auto probe = dispatcher.add_sender();
    auto [tx, passes] = lib_utils::channel<int>();
    dispatcher.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
    // Executes the level commands the viewport sent, as the project would.
    const auto execute_sent = [&] {
        int executed = 0;
        probe.notify_dispatcher(Msg{Msg::SignMsgTextSourceUpdated{}});
        for (bool done = false; !done;) {
            while (auto envelope = listener.try_recv_with_sender()) {
                if (envelope->sender == probe.id()) {
                    done = true;
                    continue;
                }
                if (const auto* command = envelope->msg.get_if<Msg::ExecuteLevelCommand>()) {
                    EXPECT_TRUE(lib_model::commands::level::execute(command->command, model, {}).has_value());
                    ++executed;
                }
            }
            if (!done && !passes.recv_timeout(std::chrono::seconds(20))) break;
        }
        vp.drawing().mark_dirty();  // as the drawing's announcement does
        return executed;
    };

    {
        lib_gui::Context* ctx = &gl.ctx();
        double longest_frame = 0.0;
        const auto frame = [&](Pos2 mouse, bool primary = false) {
            const auto start = std::chrono::steady_clock::now();
            gl.frame(
                [&] {
                    ImGui::SetNextWindowPos(ImVec2(0, 0));
                    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                    ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                    vp.ui(*ctx);
                    ImGui::End();
                },
                lib_gui::testing::Input{ImVec2(mouse.x, mouse.y), primary});
            longest_frame = std::max(longest_frame,
                                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
        const auto keep = [&](std::string_view name) { lib_gui::testing::keep_shot(gl.pixels(), name); };
        const auto calibration = [&]() -> std::optional<CalibrationInput> {
            const auto mode = vp.ui_mode();
            if (!mode || !mode->is<UiMode::Calibration>()) return std::nullopt;
            return mode->get_if<UiMode::Calibration>()->input;
        };
        const auto wait_until = [&](const std::function<bool()>& done) {
            return lib_utils::test_help::wait_until(done, [&] { frame({5, 5}); });
        };

        frame({500, 350});
        longest_frame = 0.0;  // the first frame builds the font atlas
        // Import the SVG: the frames go on while it is read and rasterised.
        dialogs->answer(dir / "floor.svg");
        vp.level_pick_and_load_drawing(*ctx);
        ASSERT_TRUE(wait_until([&] { return calibration().has_value(); }));
        for (int i = 0; i < 3; ++i) frame({5, 5});
        ASSERT_TRUE(calibration()->show_description_modal);
        keep("drawing_help");
        // Past the help, drag a rectangle over the drawing.
        auto input = *calibration();
        input.show_description_modal = false;
        vp.set_ui_mode(*ctx, UiMode{UiMode::Calibration{input}});
        frame({5, 5});
        ASSERT_TRUE(calibration()->calibration_input_image);
        const Rect drawn = calibration()->calibration_input_image->ss_drawing_rect;
        const Pos2 from = drawn.min + Vec2{drawn.width() * 0.1f, drawn.height() * 0.1f};
        const Pos2 to = drawn.min + Vec2{drawn.width() * 0.6f, drawn.height() * 0.7f};
        frame(from);
        frame(from, true);
        for (int step = 1; step <= 8; ++step) frame(from + (to - from) * (step / 8.0f), true);
        frame(to, false);
        frame(to, false);
        ASSERT_TRUE(calibration());
        ASSERT_TRUE(calibration()->ss_c_rect);
        input = *calibration();
        input.ms_c_rect_size = Vec2{12.0f, 8.0f};
        vp.set_ui_mode(*ctx, UiMode{UiMode::Calibration{input}});
        frame({5, 5});
        keep("drawing_calibration");
        // The red frame is on the screen.
        bool red_band = false;
        for (float y = 0.0f; y < drawn.min.y; y += 1.0f) {
            const auto band = gl.pixel_at(kWidth * 0.25f, y);
            red_band = red_band || (band[0] > 200 && band[1] < 60 && band[2] < 60);
        }
        EXPECT_TRUE(red_band);

        vp.confirm_calibration(*ctx, *calibration());
        EXPECT_FALSE(vp.ui_mode());
        EXPECT_EQ(execute_sent(), 1);
        {
            const auto read = model.read();
            const auto& drawing = read->levels.find(level)->drawing;
            ASSERT_TRUE(drawing && drawing->dc);
            EXPECT_FLOAT_EQ(drawing->dc->ms_c_rect_size.x, 12.0f);
        }
        ASSERT_TRUE(wait_until([&] { return !vp.drawing().texture_building() && vp.drawing().current_texture().has_value(); }));
        frame({5, 5});
        frame({5, 5});
        keep("drawing_plan");
        // The plan shows the drawing: the pale floor in the middle of the level.
        Rect level_rect;
        {
            const auto read = model.read();
            level_rect = read->levels.find(level)->ms_rect;
        }
        const Pos2 floor = vp.view().model_to_screen({level_rect.min.x + level_rect.width() * 0.5f,
                                                   level_rect.min.y + level_rect.height() * 0.48f});
        const auto pale = gl.pixel_at(floor.x, floor.y);
        EXPECT_GT(pale[0], 200);
        EXPECT_GT(pale[1], 200);

        // Recalibrate: the old rectangle and size come back, confirm is enabled.
        CalibrationInput again;
        again.recalibration = true;
        again.ms_mu = model.read()->length_unit;
        vp.set_ui_mode(*ctx, UiMode{UiMode::Calibration{again}});
        ASSERT_TRUE(wait_until([&] { return calibration() && calibration()->ss_c_rect; }));
        EXPECT_EQ(calibration()->ms_c_rect_size, (Vec2{12.0f, 8.0f}));
        vp.confirm_calibration(*ctx, *calibration());
        EXPECT_EQ(execute_sent(), 1);

        // A PNG import, its calibration cancelled: the SVG drawing stays.
        dialogs->answer(dir / "photo.png");
        vp.level_pick_and_load_drawing(*ctx);
        ASSERT_TRUE(wait_until([&] { return calibration().has_value(); }));
        EXPECT_EQ(vp.drawing().texture_size(), (Vec2{4, 3}));
        vp.exit_ui_mode(*ctx);
        EXPECT_EQ(execute_sent(), 0);
        ASSERT_TRUE(wait_until([&] { return !vp.drawing().texture_building() && vp.drawing().current_texture().has_value(); }));
        EXPECT_EQ(vp.drawing().texture_size(), (Vec2{1600, 1000}));
        std::printf("longest frame during the imports: %.1f ms\n", longest_frame * 1000.0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace

}  // namespace level_drawing_smoke_test
