// A level's drawing in its viewport: importing it (the open panel, the loader thread,
// the outcome taken by the viewport), its texture, and its calibration (the view's
// placement, the rectangle and size rules, confirming).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "level_viewport_harness.hpp"
#include "lib_gui/plan/viewport/drawing/calibration_view.hpp"
#include "lib_gui/plan/viewport/drawing/texture_upload.hpp"
#include "lib_gui/testing/fake_texture_backend.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/testing/wait.hpp"

namespace level_viewport_drawing_test {

namespace {

using namespace viewport_testing;
using lib_utils::test_help::wait_until;
using lib_gui::plan::viewport::calibration_confirmable;
using lib_gui::plan::viewport::calibration_frame_box;
using lib_gui::plan::viewport::calibration_image_placement;
using lib_gui::plan::viewport::calibration_rect_large_enough;
using lib_gui::plan::viewport::calibration_shown_size;
using lib_gui::plan::viewport::kCalibrationSizeEpsilon;
using lib_gui::plan::viewport::kDrawingTileSide;
using lib_model::commands::level::LevelCmd;
using lib_model::level::drawing::CalibrationInput;
using lib_model::level::drawing::CalibrationInputImage;
using lib_model::level::drawing::Drawing;
using lib_model::level::drawing::DrawingImage;
using lib_utils::file_dialog::ScriptedFileDialogs;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;

// A 4 × 3 red RGB PNG.
const std::vector<std::uint8_t> kPng{
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x3b, 0x96, 0x39, 0x91, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x47, 0x0c, 0x38, 0x39, 0x00, 0xf5, 0x31, 0x0b, 0xf5,
    0x35, 0x7b, 0xfb, 0x82, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// At 16000 × 4000 the picture is twice the 8000 allowed a side, so both sides are halved and the
// tests expect a texture of 8000 × 2000. Its first 60 bytes also serve as a truncated file: they
// end just after the word height, inside the opening tag.
const std::string kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16000" height="4000"><rect width="16000" height="4000" fill="#08f"/></svg>)";
// A small drawing, gzip-compressed, whose trailer states 1000 bytes.
const std::vector<std::uint8_t> kLyingGzip{
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xb3, 0x29, 0x2e, 0x4b, 0x57, 0xa8, 0xc8, 0xcd, 0xc9,
    0x2b, 0xb6, 0x55, 0xca, 0x28, 0x29, 0x29, 0xb0, 0xd2, 0xd7, 0x2f, 0x2f, 0x2f, 0xd7, 0x2b, 0x37, 0xd6, 0xcb, 0x2f,
    0x4a, 0xd7, 0x37, 0x32, 0x30, 0x30, 0xd0, 0x07, 0xaa, 0x50, 0x52, 0x28, 0xcf, 0x4c, 0x29, 0xc9, 0xb0, 0x55, 0x32,
    0x51, 0x52, 0xc8, 0x48, 0xcd, 0x4c, 0xcf, 0x28, 0xb1, 0x55, 0x32, 0x56, 0xb2, 0xb3, 0x29, 0x4a, 0x4d, 0x2e, 0xc1,
    0x2a, 0xa5, 0x6f, 0x67, 0x03, 0xd2, 0x67, 0x07, 0x00, 0xb5, 0x98, 0xdf, 0xbc, 0xe8, 0x03, 0x00, 0x00};

// A drawing whose entity makes one label of 3,000 characters: librsvg reads it, the
// planner's limits do not.
const std::string kLongLabelSvg = "<!DOCTYPE svg [<!ENTITY e '" + std::string(1000, 'x') +
                                  "'>]><svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                                  "<text y='10'>&e;&e;&e;</text></svg>";

// True when one captured line contains the text. Two texts checked one after the other may
// therefore be found in different lines, and their order in the log is not tested.
bool logged(const lib_utils::test_help::CaptureLogger& log, std::string_view text) {
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// Holds a viewport over a one-off model, with fake textures, scripted file panels and a temporary
// folder. The fake backend writes into live_ and contents_, so tests can count and read textures
// without a graphics device. Work on other threads is reached by running frames until the viewport
// reports that it is done.
class DrawingFixture {
public:
    // make_model runs while h_ is being constructed and assigns ground_, so ground_ has to be
    // declared, and therefore constructed, before h_.
    explicit DrawingFixture(std::optional<Drawing> level_drawing = std::nullopt) : h_(make_model(level_drawing), ground_) {
        // The backend is set before the first frame, so that the font atlas is recorded in live_
        // and contents_ like the textures that follow it.
        h_.ctx().set_texture_backend(
            std::make_unique<lib_gui::test_help::FakeTextures>(live_, 16384, nullptr, &contents_));
        // An empty frame makes the font atlas. Its texture is then part of the baseline and drops
        // out of live_textures().
        h_.gui().frame([] {});
        baseline_ = live_.size();
        lib_utils::file_dialog::install_file_dialogs(dialogs_);
        // The random part of the name keeps fixtures that exist at the same time, in this process
        // or another, out of one another's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("ovx-drawing-" + lib_utils::Uuid::new_v4().to_string());
        std::filesystem::create_directories(dir_);
    }
    ~DrawingFixture() {
        // With an error code remove_all reports a failure instead of throwing, which matters in a
        // destructor: an exception leaving it would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    Harness& h() { return h_; }
    ScriptedFileDialogs& dialogs() { return *dialogs_; }
    const LevelKey& ground() const { return ground_; }
    // Drawing textures alive (the font atlas is one texture from the start).
    std::size_t live_textures() const { return live_.size() - baseline_; }
    // Every texture made so far (the font atlas's too), with its pixels.
    const std::map<std::uint64_t, lib_gui::test_help::FakeTextureContent>& contents() const { return contents_; }

    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is handed out. The length comes from the view, so zero bytes inside the
    // content are written too.
    std::filesystem::path file(const std::string& name, std::string_view bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A path in the fixture's folder where no file is.
    std::filesystem::path missing(const std::string& name) const { return dir_ / name; }
    std::filesystem::path png(const std::string& name) {
        return file(name, std::string_view(reinterpret_cast<const char*>(kPng.data()), kPng.size()));
    }

    // Starts an import answered with `path` (none: cancelled) and runs frames until the
    // viewport has taken the loader's outcome.
    void import(std::optional<std::filesystem::path> path) {
        // The answer is queued before the frame, because the panel is asked for inside
        // level_pick_and_load_drawing.
        dialogs_->answer(std::move(path));
        h_.gui().frame([&] { h_.vp().level_pick_and_load_drawing(h_.ctx()); });
        // The loader works on its own thread, and its outcome is taken only when a frame calls
        // take_loaded_drawings, so the wait has to keep running frames. Leaving LoadingDrawing
        // marks the end: for Calibration after a success, for no mode after a failure. A cancelled
        // panel leaves no mode at all, which meets the condition as well.
        const bool answered = wait_until(
            [&] {
                const auto mode = h_.mode();
                return !mode || !mode->is<UiMode::LoadingDrawing>();
            },
            [&] { h_.gui().frame([&] { h_.vp().take_loaded_drawings(h_.ctx()); }); });
        // This failure is not fatal: the test goes on, and its later checks then show the state
        // the viewport was left in.
        if (!answered) ADD_FAILURE() << "the loader never answered";
    }
    // The texture, waiting for a build on the builder thread.
    std::optional<lib_gui::TextureId> texture() {
        // Overwritten by each frame, so the caller gets the answer of the last one. A texture that
        // is still incomplete in the first frame is thus returned once the build has ended.
        std::optional<lib_gui::TextureId> got;
        const auto frame = [&] { h_.gui().frame([&] { got = h_.vp().drawing().texture(h_.ctx()); }); };
        // A build is started from inside texture(). Without this frame texture_building() could be
        // false merely because nothing had begun, and the wait would end too early.
        frame();
        if (!wait_until([&] { return !h_.vp().drawing().texture_building(); }, frame)) {
            ADD_FAILURE() << "the texture was never built";
        }
        return got;
    }
    // Returns a copy of the input, or nothing in any other mode. Changing the copy does not reach
    // the viewport until it is given back through set_ui_mode.
    std::optional<CalibrationInput> calibration() {
        const auto mode = h_.mode();
        if (!mode || !mode->is<UiMode::Calibration>()) return std::nullopt;
        return mode->get_if<UiMode::Calibration>()->input;
    }

private:
    // Called from the constructor's initialiser list, before h_ and the members declared after it
    // exist, so it may touch no member of these. It records the ground level's key for the tests
    // and moves the finished model out.
    Model make_model(const std::optional<Drawing>& drawing) {
        model_fixture::SmallModel small;
        ground_ = small.ground;
        // An import must take over the level's unit; the import test compares the calibration's
        // unit with this one.
        small.model.length_unit = lib_model::units::LengthUnit::Centimeter;
        if (drawing) small.model.levels.find_mut(ground_)->drawing = drawing;
        return std::move(small.model);
    }

    // The order of these members matters. ground_ is filled while h_ is constructed, and live_ and
    // contents_ are used by the texture backend that h_ owns, so they have to be constructed
    // before it and destroyed after it.
    LevelKey ground_;
    std::set<std::uint64_t> live_;
    std::map<std::uint64_t, lib_gui::test_help::FakeTextureContent> contents_;
    // The number of textures alive after the first empty frame, subtracted in live_textures().
    std::size_t baseline_ = 0;
    Harness h_;
    std::shared_ptr<ScriptedFileDialogs> dialogs_ = std::make_shared<ScriptedFileDialogs>();
    std::filesystem::path dir_;
};

// A blank drawing that differs from another only by its size. Two calls with the same size give
// equal drawings, which the confirmation test uses to recognise the drawing inside a command.
Drawing raster(std::uint32_t w, std::uint32_t h) {
    Drawing drawing;
    drawing.image = DrawingImage::dyn_image(DynamicImage::blank(w, h, PixelLayout::Rgb8));
    return drawing;
}

TEST(LevelDrawingImport, OutcomesOfAnImport) {
    struct Case {
        std::string name;
        std::string file;  // empty: the panel is cancelled
        // Empty together with a file name means that the path is picked but no file is written
        // there.
        std::string bytes;
        bool calibrating;
        // Empty when no texture may exist after the import.
        std::optional<lib_gui::plan::viewport::Vec2> texture_size;
        // Texts that must each occur somewhere in the log; the next field lists those that must
        // not. A shortened text such as "notice-drawing" rules out the loading, loaded and failed
        // notices at once.
        std::vector<std::string> notices;
        std::vector<std::string> absent;
    };
    // The length is passed explicitly because the bytes contain zeros, at which a string built
    // from the bare pointer would end.
    const std::string png(reinterpret_cast<const char*>(kPng.data()), kPng.size());
    const std::string lying_gzip(reinterpret_cast<const char*>(kLyingGzip.data()), kLyingGzip.size());
    // The bmp case carries the bytes of the valid PNG, so its refusal can come from the extension
    // alone. The cases with damaged content keep a listed extension for the opposite reason: there
    // the content has to be what fails.
    const std::vector<Case> cases{
        {"a PNG drawing", "plan.png", png, true, Vec2{4, 3},
         {"notice-drawing-loading", "\"L0\"", "\"plan.png\"", "notice-drawing-loaded"}, {"notice-drawing-load-failed"}},
        {"an SVG, its extension in capitals, rasterised at most 8000 a side", "plan.SVG", kSvg, true, Vec2{8000, 2000},
         {"notice-drawing-loaded"}, {"notice-drawing-load-failed"}},
        {"an image that does not decode", "broken.png", "not an image", false, std::nullopt,
         {"notice-drawing-load-failed", "\"broken.png\""}, {"notice-drawing-loaded"}},
        {"an extension outside the list", "plan.bmp", png, false, std::nullopt,
         {"notice-drawing-load-failed", "Unsupported file extension"}, {"notice-drawing-loaded"}},
        // Drawings whose image cannot be made are refused as the file is read.
        {"an SVG cut short in its download", "truncated_download.svg", kSvg.substr(0, 60), false, std::nullopt,
         {"notice-drawing-load-failed", "\"truncated_download.svg\""}, {"notice-drawing-loaded"}},
        {"an error page saved as a drawing", "plan.svg",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Not Found</title></head><body>Gone</body></html>",
         false, std::nullopt, {"notice-drawing-load-failed"}, {"notice-drawing-loaded"}},
        {"a compressed drawing whose length field lies", "plan.svg", lying_gzip, false, std::nullopt,
         {"notice-drawing-load-failed", "the compressed drawing is damaged"}, {"notice-drawing-loaded"}},
        // Drawings beyond the planner's own limits are refused before librsvg reads them.
        {"an SVG whose entity makes one label of 3,000 characters", "plan.svg", kLongLabelSvg, false, std::nullopt,
         {"notice-drawing-load-failed", "a text of the document holds more than 500 characters"},
         {"notice-drawing-loaded"}},
        {"a cancelled panel: no notice, no mode, no error", "", "", false, std::nullopt, {}, {"notice-drawing", "ERROR|"}},
        {"a picked file that is gone: an error, no notice, no mode", "gone.png", "", false, std::nullopt,
         {"ERROR|", "Can't open the file gone.png"}, {"notice-drawing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so no mode, waiting drawing or texture of one case can
        // satisfy the checks of the next.
        DrawingFixture f;
        auto& log = lib_utils::test_help::CaptureLogger::install();
        // Drops the lines of the earlier cases and of the fixture's own set-up; otherwise a notice
        // from a previous import could be found here.
        log.clear();
        std::optional<std::filesystem::path> picked;
        // Three situations come from two fields: no name cancels the panel, a name without bytes
        // picks a file that does not exist, and a name with bytes writes the file first.
        if (!c.file.empty()) picked = c.bytes.empty() ? f.missing(c.file) : f.file(c.file, c.bytes);
        f.import(picked);
        const auto shown = f.dialogs().shown();
        // Fatal, since the next lines index the first panel. It also shows that a failed or
        // cancelled import does not open a second one.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].filter.extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "tiff", "svg"}));
        EXPECT_EQ(shown[0].filter.name, "Images");
        const auto input = f.calibration();
        EXPECT_EQ(input.has_value(), c.calibrating);
        // The drawing waits in the viewport exactly as long as there is a calibration to confirm;
        // a refused import may leave neither behind.
        EXPECT_EQ(f.h().vp().drawing().has_pending(), c.calibrating);
        if (c.calibrating) {
            // The state a first calibration starts from: the description is open, nothing is
            // copied from an older calibration, no rectangle is drawn yet, and sizes are in the
            // level's unit.
            EXPECT_TRUE(input->show_description_modal);
            EXPECT_FALSE(input->recalibration);
            EXPECT_FALSE(input->ss_c_rect);
            EXPECT_EQ(input->ms_mu, lib_model::units::LengthUnit::Centimeter);
        } else {
            EXPECT_FALSE(f.h().mode());
        }
        if (c.calibrating) (void)f.texture();  // a large drawing goes up over several frames
        // After a refused import no texture was asked for, and the import itself must not have
        // produced one either.
        EXPECT_EQ(f.h().vp().drawing().current_texture().has_value(), c.texture_size.has_value());
        if (c.texture_size) {
            EXPECT_EQ(f.h().vp().drawing().texture_size(), *c.texture_size);
        }
        for (const auto& text : c.notices) EXPECT_TRUE(logged(log, text)) << text;
        for (const auto& text : c.absent) EXPECT_FALSE(logged(log, text)) << text;
        // The model never has the imported drawing before its calibration is confirmed.
        EXPECT_FALSE(f.h().model().read()->levels.find(f.ground())->drawing);
    }
}

// A waiting drawing takes the place of the level's own in the viewport, so one that outlived a
// failed import would be shown as if it belonged to the level. Three sizes tell the sources apart:
// 8 × 6 is the level's, 4 × 3 the first import's, and the second import has none.
TEST(LevelDrawingImport, ANewImportDiscardsTheDrawingAnEarlierOneLeftWaiting) {
    DrawingFixture f(raster(8, 6));
    EXPECT_EQ(f.texture().has_value(), true);
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{8, 6}));  // the level's own drawing
    f.import(f.png("first.png"));
    ASSERT_TRUE(f.h().vp().drawing().has_pending());
    // No frame has asked for the texture since the import, yet the size already has to be the
    // waiting drawing's.
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{4, 3}));
    // The second import fails: the first drawing is not shown in place of the level's.
    f.import(f.file("second.png", "garbage"));
    // A failed import also discards what the earlier one left and ends the calibration that
    // belonged to it.
    EXPECT_FALSE(f.h().vp().drawing().has_pending());
    EXPECT_FALSE(f.h().mode());
    // Asking again builds from the level's drawing, which neither import has changed.
    EXPECT_TRUE(f.texture());
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{8, 6}));
}

TEST(LevelDrawingTexture, BuiltOnceFromTheLevelAndRebuiltWhenDirty) {
    DrawingFixture f;
    EXPECT_FALSE(f.texture());  // no drawing: no texture, no message
    EXPECT_EQ(f.live_textures(), 0u);
    {
        // The block ends the write access before the next frame needs the model.
        auto model = f.h().model().write();
        model->levels.find_mut(f.ground())->drawing = raster(10, 5);
    }
    // The viewport does not compare the model's drawing with the one it built from. Whoever
    // changes the drawing has to call mark_dirty, or the old state stays on screen.
    EXPECT_FALSE(f.texture());  // nothing says the drawing changed
    f.h().vp().drawing().mark_dirty();
    const auto first = f.texture();
    ASSERT_TRUE(first);
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{10, 5}));
    // The same id shows that the finished texture was reused; a rebuild would have made another.
    EXPECT_EQ(f.texture(), first);  // kept
    EXPECT_EQ(f.live_textures(), 1u);
    {
        auto model = f.h().model().write();
        Drawing svg;
        svg.image = DrawingImage::svg(lib_utils::share_bytes(std::vector<std::uint8_t>(kSvg.begin(), kSvg.end())));
        model->levels.find_mut(f.ground())->drawing = svg;
    }
    f.h().vp().drawing().mark_dirty();
    ASSERT_TRUE(f.texture());
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{8000, 2000}));
    // The old one was freed; the new one is tiles.
    EXPECT_EQ(f.live_textures(), lib_gui::texture_tiles(8000, 2000, kDrawingTileSide).size());
}

// A level's own drawing beyond the planner's limits (kept in a project) shows no
// picture, and the user is told once, by one notice naming the level.
TEST(LevelDrawingTexture, AStoredDrawingBeyondTheLimitsShowsNothingAndOneNotice) {
    auto& log = lib_utils::test_help::CaptureLogger::install();
    log.clear();
    Drawing stored;
    stored.image = DrawingImage::svg(lib_utils::share_bytes(std::vector<std::uint8_t>(kLongLabelSvg.begin(), kLongLabelSvg.end())));
    DrawingFixture f(stored);
    EXPECT_FALSE(f.texture());
    // The failure has to be remembered. If it were not, a viewport that asks in each frame would
    // repeat the build and the notice each time.
    EXPECT_FALSE(f.texture());  // not built again, not told again
    std::vector<std::string> notices;
    for (const std::string& line : log.lines()) {
        if (line.find("notice-level-drawing-unreadable") != std::string::npos) notices.push_back(line);
    }
    // Exactly one is required, and the lines below read the first entry.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].starts_with("ERROR|")) << notices[0];
    EXPECT_NE(notices[0].find("\"L0\""), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("a text of the document holds more than 500 characters"), std::string::npos)
        << notices[0];
    // The refusal is told in the user's notice and must not be logged a second time as a general
    // build error.
    EXPECT_FALSE(logged(log, "Can't build the drawing texture"));
    EXPECT_EQ(f.live_textures(), 0u);
}

// A drawing of 8-bit RGB pixels that differ from their neighbours.
Drawing patterned_raster(std::uint32_t w, std::uint32_t h) {
    DynamicImage image = DynamicImage::blank(w, h, PixelLayout::Rgb8);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
    Drawing drawing;
    drawing.image = DrawingImage::dyn_image(std::move(image));
    return drawing;
}

// The drawing textures made so far (the font atlas is made before).
std::size_t textures_made(DrawingFixture& f) { return f.contents().size() - 1; }

// Runs frames until the viewport has made `count` drawing textures (the image is made
// on the builder thread first), checking that no frame makes more than one.
std::optional<lib_gui::TextureId> frames_until_made(DrawingFixture& f, std::size_t count) {
    std::optional<lib_gui::TextureId> shown;
    (void)wait_until([&] { return textures_made(f) >= count; },
                     [&] {
                         const std::size_t before = textures_made(f);
                         f.h().gui().frame([&] { shown = f.h().vp().drawing().texture(f.h().ctx()); });
                         // At most one new texture a frame also means that the wait cannot run
                         // past the count, so the exact comparison after it is fair.
                         EXPECT_LE(textures_made(f), before + 1);
                     });
    EXPECT_EQ(textures_made(f), count);
    return shown;
}

// Each tile's texture holds the drawing's pixels of its rectangle, each row written once.
void expect_tiles_hold_the_drawing(DrawingFixture& f, const Drawing& drawing) {
    const auto* raster = drawing.image.get_if<lib_model::level::drawing::DynImage>();
    ASSERT_TRUE(raster != nullptr && raster->image);
    const DynamicImage& image = *raster->image;
    const auto tiles = lib_gui::texture_tiles(image.width, image.height, kDrawingTileSide);
    const auto& live = f.h().ctx().textures();
    // The shown texture is the first tile's; the others follow it, made in order.
    ASSERT_TRUE(f.h().vp().drawing().current_texture());
    std::uint64_t id = f.h().vp().drawing().current_texture()->value;
    for (const auto& tile : tiles) {
        SCOPED_TRACE(testing::Message() << "tile at " << tile.shown.x << ", " << tile.shown.y);
        ASSERT_TRUE(live->contains(lib_gui::TextureId{id}));
        // The id moves on here, once per tile, so the list of tiles and the textures are walked in
        // the same order.
        const auto& content = f.contents().at(id++);
        ASSERT_EQ(content.width, tile.texture.width);
        ASSERT_EQ(content.height, tile.texture.height);
        // Counted per row, so both a row left out and a row sent twice at the border of two bands
        // are found.
        EXPECT_TRUE(std::ranges::all_of(content.row_writes, [](int n) { return n == 1; }));
        // Ends both loops at the first difference, so a wrong tile gives one failure instead of
        // one for each pixel.
        bool same = true;
        for (std::uint32_t y = 0; y < tile.texture.height && same; ++y) {
            for (std::uint32_t x = 0; x < tile.texture.width && same; ++x) {
                // The tile's rectangle is located in the whole image, whose rows are image.width
                // pixels of 3 bytes. In a 4096 pixel wide image, x 1 and y 2 of a tile starting at
                // (0, 0) lie at byte (2 * 4096 + 1) * 3 = 24579. The y offset is widened first so
                // that the product is not computed in 32 bits.
                const std::uint8_t* want =
                    image.pixels.data() + ((std::size_t{tile.texture.y} + y) * image.width + tile.texture.x + x) * 3;
                // The texture's own rows are as wide as the tile and have 4 bytes a pixel. The
                // source has no alpha, so the fourth byte must be opaque.
                const std::uint8_t* got = content.rgba.data() + (std::size_t{y} * tile.texture.width + x) * 4;
                same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2] && got[3] == 255;
            }
        }
        EXPECT_TRUE(same);
    }
}

TEST(LevelDrawingTexture, ALargeDrawingGoesUpATileAFrameAndShowsOnceComplete) {
    // Tiles small enough for one band each: a tile a frame.
    const Drawing drawing = patterned_raster(4096, 1400);
    const std::size_t tiles = lib_gui::texture_tiles(4096, 1400, kDrawingTileSide).size();
    // With two tiles or fewer no frame would lie between the first tile and the last, and the loop
    // below would not test an incomplete texture.
    ASSERT_GT(tiles, 2u);
    DrawingFixture f(drawing);
    f.h().vp().drawing().mark_dirty();
    EXPECT_FALSE(frames_until_made(f, 1));  // not shown while tiles are missing
    EXPECT_TRUE(f.h().vp().drawing().texture_building());
    std::optional<lib_gui::TextureId> shown;
    // Starts at 2 because the first tile was made above. From here the image is ready, so each
    // frame must add exactly one tile, and the texture must be handed out in the frame that adds
    // the last.
    for (std::size_t made = 2; made <= tiles; ++made) {
        // Asked twice in a frame, the viewport still makes one tile.
        f.h().gui().frame([&] {
            shown = f.h().vp().drawing().texture(f.h().ctx());
            // The limit counts frames, not calls; a second call must neither send another tile nor
            // lose the answer.
            shown = f.h().vp().drawing().texture(f.h().ctx());
        });
        EXPECT_EQ(textures_made(f), made);
        EXPECT_EQ(shown.has_value(), made == tiles) << made;
    }
    ASSERT_TRUE(shown);
    EXPECT_FALSE(f.h().vp().drawing().texture_building());
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{4096, 1400}));
    EXPECT_EQ(f.live_textures(), tiles);
    expect_tiles_hold_the_drawing(f, drawing);
    // Kept: no further texture is made.
    EXPECT_EQ(f.texture(), shown);
    EXPECT_EQ(textures_made(f), tiles);
}

// A texture released from outside in the middle of an upload leaves a hole that later tiles cannot
// fill. The viewport has to notice it, free what remains, and start over with new textures.
TEST(LevelDrawingTexture, ATextureReleasedDuringItsUploadIsBuiltAgain) {
    auto& log = lib_utils::test_help::CaptureLogger::install();
    log.clear();
    const Drawing drawing = patterned_raster(4096, 3000);
    const std::size_t tiles = lib_gui::texture_tiles(4096, 3000, kDrawingTileSide).size();
    DrawingFixture f(drawing);
    f.h().vp().drawing().mark_dirty();
    (void)frames_until_made(f, 2);
    // The map is ordered by id and two tiles exist, so the last key is the second tile and the one
    // before it the first.
    const std::uint64_t released = f.contents().rbegin()->first - 1;  // the first tile
    f.h().ctx().textures()->release(lib_gui::TextureId{released});
    // Waits through the abandoned upload and the new build; both count as building.
    const auto shown = f.texture();
    ASSERT_TRUE(shown);
    // The new upload has its own ids, so the released one cannot come back as the shown texture.
    EXPECT_NE(shown->value, released);
    EXPECT_TRUE(logged(log, "was released"));
    // Two tiles of the abandoned upload plus a complete new set. A third old tile would make the
    // sum one larger.
    EXPECT_EQ(textures_made(f), 2u + tiles);  // no third tile for the old upload; all anew
    EXPECT_EQ(f.live_textures(), tiles);      // the old upload's other tile was freed
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{4096, 3000}));
    expect_tiles_hold_the_drawing(f, drawing);
}

TEST(LevelDrawingTexture, ANewerBuildCancelsAnUploadOnItsWay) {
    DrawingFixture f(patterned_raster(4096, 3000));
    f.h().vp().drawing().mark_dirty();
    (void)frames_until_made(f, 2);
    const Drawing small = patterned_raster(10, 5);
    // The write access ends with this statement, before the frame below reads the model.
    f.h().model().write()->levels.find_mut(f.ground())->drawing = small;
    f.h().vp().drawing().mark_dirty();
    // The frame that sees the mark sends its step of the old upload, then drops it.
    f.h().gui().frame([&] { (void)f.h().vp().drawing().texture(f.h().ctx()); });
    // Two tiles from before and the one this frame still sent. All three are gone right after it,
    // as the next line checks, since the new drawing replaces them.
    EXPECT_EQ(textures_made(f), 3u);
    EXPECT_EQ(f.live_textures(), 0u);
    ASSERT_TRUE(f.texture());
    EXPECT_EQ(f.h().vp().drawing().texture_size(), (Vec2{10, 5}));
    // Three old tiles and the single texture of the 10 × 5 drawing.
    EXPECT_EQ(textures_made(f), 4u);  // the old upload made nothing more
    EXPECT_EQ(f.live_textures(), 1u);
    expect_tiles_hold_the_drawing(f, small);
}

TEST(LevelDrawingCalibration, RectangleAndSizeRules) {
    struct RectCase {
        Rect rect;
        bool large;
    };
    // The width must exceed 200 and the height 100: exactly 200 × 150 and 300 × 100 are refused,
    // 201 × 101 is accepted. The last case has its corners swapped, as when dragging up and to the
    // left, and counts by its extent.
    for (const auto& c : std::vector<RectCase>{{Rect{{0, 0}, {200, 150}}, false},
                                               {Rect{{0, 0}, {201, 101}}, true},
                                               {Rect{{0, 0}, {300, 100}}, false},
                                               {Rect{{201, 101}, {0, 0}}, true}}) {
        EXPECT_EQ(calibration_rect_large_enough(c.rect), c.large) << c.rect.max.x << " " << c.rect.max.y;
    }
    struct SizeCase {
        std::string name;
        bool rect;
        std::optional<Vec2> size;
        bool confirmable;
    };
    // The limit itself is excluded: a side equal to the epsilon is refused, while 1e-30 passes.
    // One bad side is enough to refuse the size, and a size without a rectangle does not count.
    const std::vector<SizeCase> cases{
        {"no size yet", true, std::nullopt, false},
        {"no rectangle", false, Vec2{30, 20}, false},
        {"both sides", true, Vec2{30, 20}, true},
        {"a zero width", true, Vec2{0, 20}, false},
        {"a zero height", true, Vec2{30, 0}, false},
        {"a width of epsilon", true, Vec2{kCalibrationSizeEpsilon, 20}, false},
        {"tiny but above epsilon", true, Vec2{1e-30f, 1e-30f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalibrationInput input;
        // 300 × 200 passes the size rule for rectangles, so the outcome depends on the fields
        // under test.
        if (c.rect) input.ss_c_rect = Rect{{0, 0}, {300, 200}};
        input.ms_c_rect_size = c.size;
        EXPECT_EQ(calibration_confirmable(input), c.confirmable);
    }
}

// The size fields and dimension labels offer the size entered or copied from the
// calibration being redone, in the level's unit; never the rectangle's screen points
// (which a one-field edit would store as a length).
TEST(LevelDrawingCalibration, TheShownSizeIsTheEnteredOneOrNothing) {
    struct Case {
        std::string name;
        std::optional<Vec2> entered;
        Vec2 shown;
    };
    const std::vector<Case> cases{
        {"a new rectangle, no size yet", std::nullopt, Vec2{0, 0}},
        {"a size entered", Vec2{30, 20}, Vec2{30, 20}},
        {"a recalibration's copied size", Vec2{12.5f, 4}, Vec2{12.5f, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalibrationInput input;
        // The rectangle is set in all cases. If its points were used as a fallback, the first case
        // would give 716 × 489 instead of 0 × 0.
        input.ss_c_rect = Rect{{100, 100}, {816, 589}};  // 716 × 489 screen points
        input.ms_c_rect_size = c.entered;
        EXPECT_EQ(calibration_shown_size(input), c.shown);
    }
}

TEST(LevelDrawingCalibration, PlacementOfTheDrawingInThePane) {
    struct Case {
        Rect pane;
        Vec2 texture;
        Rect frame;
    };
    // The frame of a 1000 × 600 drawing has the shape 1075 × 660 and is fitted and centred. In a
    // pane 2150 wide it keeps its size and starts at (2150 - 1075) / 2 = 537.5. In the last pane,
    // 537.5 × 990, it is halved to 537.5 × 330 and starts at 10 + (990 - 330) / 2 = 340.
    for (const auto& c : std::vector<Case>{
             {Rect{{0, 0}, {1075, 660}}, Vec2{1000, 600}, Rect{{0, 0}, {1075, 660}}},
             {Rect{{0, 0}, {2150, 660}}, Vec2{1000, 600}, Rect{{537.5f, 0}, {1612.5f, 660}}},
             {Rect{{10, 10}, {547.5f, 1000}}, Vec2{1000, 600}, Rect{{10, 340}, {547.5f, 670}}},
         }) {
        EXPECT_EQ(calibration_frame_box(c.pane, c.texture), c.frame);
    }
    // 75 points stay free at the left and right and 60 at the top and bottom: 1150 - 150 = 1000
    // and 720 - 120 = 600, so the drawing fits at zoom 1.
    const CalibrationInputImage placed = calibration_image_placement(Rect{{0, 0}, {1150, 720}}, Vec2{1000, 600});
    EXPECT_EQ(placed, (CalibrationInputImage{Rect{{75, 60}, {1075, 660}}, Vec2{1000, 600}, 1.0f}));
    // Here the width decides: (650 - 150) / 1000 = 0.5, while the height would allow more. The
    // drawing becomes 500 × 300 points and is centred vertically at (1000 - 300) / 2 = 350.
    const CalibrationInputImage half = calibration_image_placement(Rect{{0, 0}, {650, 1000}}, Vec2{1000, 600});
    EXPECT_EQ(half.ss_drawing_zoom, 0.5f);
    EXPECT_EQ(half.ss_drawing_rect, (Rect{{75, 350}, {575, 650}}));

    // 300 × 200 drawing pixels entered as 30 × 20 units: 10 pixels a unit, the
    // rectangle's bottom-left corner at (0, 0).
    Drawing drawing = raster(1000, 600);
    CalibrationInput input;
    input.calibration_input_image = placed;
    // In drawing pixels this is the rectangle less the placement's corner (75, 60) at zoom 1, so
    // (100, 100) to (400, 300).
    input.ss_c_rect = Rect{{175, 160}, {475, 360}};
    input.ms_c_rect_size = Vec2{30, 20};
    const auto dc = drawing.calibrate(input);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->ds_c_rect, (Rect{{100, 100}, {400, 300}}));
    EXPECT_EQ(dc->ds_origin, (Vec2{100, 300}));
    // The whole drawing in units around that origin: 100 pixels to its left give -10 and 900 to
    // its right give 90. The 600 pixels of height are split evenly, 300 above and 300 below, which
    // gives -30 and 30.
    EXPECT_EQ(dc->ms_rect, (Rect{{-10, -30}, {90, 30}}));
}

// Confirming has two forms, chosen by whether an import is waiting. A waiting drawing is sent
// together with its calibration in one command, so the level does not hold it uncalibrated in
// between; without one, the calibration is sent alone.
TEST(LevelDrawingCalibration, ConfirmSendsOneLevelCommand) {
    struct Case {
        std::string name;
        bool pending;
    };
    for (const auto& c : std::vector<Case>{{"an imported drawing is installed and calibrated", true},
                                           {"the level's drawing is recalibrated", false}}) {
        SCOPED_TRACE(c.name);
        // The level has a drawing of another size in both cases, so the command's drawing shows
        // whether the waiting one was taken.
        DrawingFixture f(raster(100, 60));
        if (c.pending) f.h().vp().drawing().hold_pending(raster(40, 30));
        CalibrationInput input;
        input.ss_c_rect = Rect{{0, 0}, {300, 200}};
        input.ms_c_rect_size = Vec2{3, 2};
        f.h().vp().set_ui_mode(f.h().ctx(), UiMode{UiMode::Calibration{input}});
        f.h().vp().confirm_calibration(f.h().ctx(), input);
        EXPECT_FALSE(f.h().mode());
        EXPECT_TRUE(f.h().vp().drawing().calibration_committed());
        EXPECT_FALSE(f.h().vp().drawing().has_pending());
        // Installing an import changes the level's picture, so the texture must be built again. A
        // recalibration keeps the pixels and with them the texture.
        EXPECT_EQ(f.h().vp().drawing().texture_dirty(), c.pending);
        const auto sent = of_kind<Msg::ExecuteLevelCommand>(f.h().sent());
        ASSERT_EQ(sent.size(), 1u);  // no removal: leaving the mode discards nothing
        if (c.pending) {
            const auto* command = sent[0].command.get_if<LevelCmd::ImportAndCalibrateDrawing>();
            // Fatal, because the pointer is empty when the command is of another kind and is read
            // below.
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(command->level, f.ground());
            EXPECT_EQ(*command->drawing, raster(40, 30));
            EXPECT_EQ(*command->calibration, input);
        } else {
            const auto* command = sent[0].command.get_if<LevelCmd::DrawingCalibration>();
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(*command->calibration, input);
        }
    }
}

// A rectangle is stored in screen points, so it has a meaning only for the placement it was drawn
// on. When the pane changes, the placement changes with it, and both the rectangle and the size
// entered for it have to go.
TEST(LevelDrawingCalibration, TheViewPlacesTheDrawingAndStartsAnewWhenThePaneChanges) {
    DrawingFixture f;
    f.h().vp().drawing().hold_pending(raster(40, 30));
    CalibrationInput input;
    input.ss_c_rect = Rect{{0, 0}, {300, 200}};  // from a placement no longer valid
    input.ms_c_rect_size = Vec2{3, 2};
    f.h().vp().set_ui_mode(f.h().ctx(), UiMode{UiMode::Calibration{input}});
    const auto frame = [&](Rect pane) {
        const auto one = [&] {
            f.h().gui().window_frame([&] { f.h().vp().run_frame(f.h().ctx(), pane, lib_gui::Response{}, FrameInput{}); });
        };
        // One frame comes first to let the view ask for the texture; the wait then repeats the
        // same frame until the build has ended.
        one();
        EXPECT_TRUE(wait_until([&] { return !f.h().vp().drawing().texture_building(); }, one));
    };
    frame(Rect{{0, 0}, {1000, 700}});
    // The second call gives the view a frame that begins with the texture already complete,
    // whichever frame of the first call finished it.
    frame(Rect{{0, 0}, {1000, 700}});
    auto shown = f.calibration();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->calibration_input_image);
    EXPECT_EQ(shown->calibration_input_image->ds_drawing_size, (Vec2{40, 30}));
    EXPECT_FALSE(shown->ss_c_rect);  // reset with the new placement
    EXPECT_FALSE(shown->ms_c_rect_size);
    // Kept for the comparison after the resize; shown is edited below but its placement is not.
    const auto first_place = shown->calibration_input_image;

    // An accepted rectangle and size survive frames at the same placement...
    shown->ss_c_rect = Rect{shown->calibration_input_image->ss_drawing_rect.min,
                            shown->calibration_input_image->ss_drawing_rect.min + Vec2{250, 150}};
    shown->ms_c_rect_size = Vec2{5, 3};
    // shown is a copy, so the edited input has to be set as a new mode to take effect.
    f.h().vp().set_ui_mode(f.h().ctx(), UiMode{UiMode::Calibration{*shown}});
    frame(Rect{{0, 0}, {1000, 700}});
    EXPECT_TRUE(f.calibration()->ss_c_rect);
    EXPECT_EQ(f.calibration()->ms_c_rect_size, (Vec2{5, 3}));
    // ...and are dropped when the pane is resized.
    frame(Rect{{0, 0}, {900, 700}});
    // The drop affects the input only: the mode itself goes on, and the user draws a new
    // rectangle.
    ASSERT_TRUE(f.calibration());
    EXPECT_NE(f.calibration()->calibration_input_image, first_place);
    EXPECT_FALSE(f.calibration()->ss_c_rect);
    EXPECT_FALSE(f.calibration()->ms_c_rect_size);
}

TEST(LevelDrawingCalibration, TabMovesFromTheWidthToTheHeightInTheConfirmationDialog) {
    // "18" typed into x:, Tab, "12", Enter, as the window records the strokes.
    DrawingFixture f;
    f.h().vp().drawing().hold_pending(raster(40, 30));
    f.h().vp().set_ui_mode(f.h().ctx(), UiMode{UiMode::Calibration{CalibrationInput{}}});
    const Rect pane{{0, 0}, {1000, 700}};
    const auto draw = lib_gui::testing::in_full_window(
        [&] { f.h().vp().run_frame(f.h().ctx(), pane, lib_gui::Response{}, FrameInput{}); });
    // The texture is built on its thread.
    (void)wait_until([&] { return f.calibration() && f.calibration()->calibration_input_image; },
                     [&] { f.h().gui().frame(draw); });
    // Taken after the placement exists. A rectangle set earlier would be cleared when the view
    // first places the drawing.
    auto input = f.calibration();
    ASSERT_TRUE(input && input->calibration_input_image);
    // The description is closed and a large enough rectangle of 250 × 150 is set, which is the
    // state the confirmation dialog needs.
    input->show_description_modal = false;
    const Pos2 corner = input->calibration_input_image->ss_drawing_rect.min;
    input->ss_c_rect = Rect{corner, corner + Vec2{250, 150}};
    f.h().vp().set_ui_mode(f.h().ctx(), UiMode{UiMode::Calibration{*input}});
    // The dialog sizes itself over its first frames: its width field once it stays put.
    std::optional<lib_gui::testing::DrawnText> x_field;
    // Two successive frames with the label in the same place end the search, since a click aimed
    // at a moving dialog could miss. The limit of 100 frames keeps a dialog that never settles
    // from hanging the test; one that is not drawn leaves x_field empty and fails below.
    for (int i = 0; i < 100; ++i) {
        f.h().gui().frame(draw);
        const auto now = lib_gui::testing::find_drawn_text("x:", "##clb_confirmation", false);
        if (now && x_field && now->rect == x_field->rect) break;
        x_field = now;
    }
    ASSERT_TRUE(x_field) << "the dialog's width field";
    f.h().gui().click(ImVec2(x_field->center().x, x_field->center().y), draw, false);
    // Without this frame the first digit could arrive before the text field has the keyboard.
    f.h().gui().frame(draw);  // its text field opens with the keyboard

    lib_gui::testing::KeyStrokes keys;
    keys.type("18");
    keys.press(lib_gui::Key::Tab);
    keys.type("12");
    keys.press(lib_gui::Key::Enter);
    // The strokes are handed over as one recording, so Tab has to move the keyboard on before the
    // next digits are delivered.
    f.h().gui().raw_frames(draw, keys);
    // Enter finishes the height field but must not confirm the calibration, so the mode is still
    // there to be read.
    ASSERT_TRUE(f.calibration());
    EXPECT_EQ(f.calibration()->ms_c_rect_size, (Vec2{18, 12}));
}

// Neither the level nor an import provides a drawing here, so there is nothing to calibrate and
// the view has to leave the mode by itself.
TEST(LevelDrawingCalibration, WithoutAnyDrawingTheModeEnds) {
    DrawingFixture f;
    f.h().vp().set_ui_mode(f.h().ctx(), UiMode{UiMode::Calibration{CalibrationInput{}}});
    // The mode may end in any of these frames; it is checked after the last one, which also shows
    // that it does not come back.
    for (int i = 0; i < 3; ++i) {
        f.h().gui().window_frame(
            [&] { f.h().vp().run_frame(f.h().ctx(), Rect{{0, 0}, {800, 600}}, lib_gui::Response{}, FrameInput{}); });
    }
    EXPECT_FALSE(f.h().mode());
}

}  // namespace

}  // namespace level_viewport_drawing_test
