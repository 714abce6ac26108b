/*
 * Takes a drawing through its whole life: import from file bytes, calibration against a rectangle
 * of known real size, a change of length unit, the stored JSON form, and rendering to an RGBA
 * texture. One worked example, kWorked, links the calibration and stored-form tests: the same six
 * values are computed, fed back as recalibration input, converted to other units and compared with
 * hand-written JSON. The tests share constants and small builders but no changing state, since
 * each makes its own Drawing. Where log lines are checked, the capturing logger is installed
 * before the first call that may log and cleared before the next check.
 */
#include "lib_model/level/drawing.hpp"

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "json_text_helpers.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/stored_images.hpp"

namespace drawing_test {

namespace json = lib_utils::json;
namespace fixtures = lib_utils::test_help::stored_images;
using namespace lib_model::level::drawing;
using lib_utils::Bytes;
using lib_utils::image::DynamicImage;
using lib_utils::image::PixelLayout;
using lib_model::units::LengthUnit;

namespace {

// Copies the characters one for one, embedded zero bytes included, so binary fixtures can be
// written as string literals.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A 2 x 1 grey image as a PGM file: black, white.
const Bytes kGreyPgm = bytes_of(std::string_view("P5 2 1 255\n\x00\xff", 13));

// Starts without a calibration, so a test that needs one assigns `dc` itself or calls calibrate.
Drawing svg_drawing() { return Drawing{DrawingImage::svg(lib_utils::share_bytes(bytes_of(fixtures::kTinySvg))), {}}; }

// The drawing of 1000 x 800 pixels shown at `zoom` with its top-left corner at `at`.
CalibrationInput input_for(Rect ss_rect, Vec2 size, float zoom, Pos2 at, std::optional<Vec2> offset = {}) {
    // Fields not set here keep their defaults. The refusal test relies on this builder giving a
    // complete, valid input which it can then spoil in one place.
    CalibrationInput input;
    input.ss_c_rect = ss_rect;
    input.ms_c_rect_size = size;
    input.ms_offset = offset;
    input.ms_mu = LengthUnit::Meter;
    // The shown rectangle has to agree with the zoom: at zoom 2 and corner (50, 40) it runs to
    // (2050, 1640), which is 1000 x 800 scaled by 2 and then shifted.
    input.calibration_input_image = CalibrationInputImage{
        .ss_drawing_rect = Rect{at, Pos2{at.x + 1000.0f * zoom, at.y + 800.0f * zoom}},
        .ds_drawing_size = Vec2{1000.0f, 800.0f},
        .ss_drawing_zoom = zoom,
    };
    return input;
}

// The rectangle is 200 x 400 pixels and stands for 10 x 20 units, so both axes come to 20 pixels
// per unit. At zoom 1 with the corner at (0, 0), shown positions and drawing positions coincide.
CalibrationInput worked_input() { return input_for({{100.0f, 200.0f}, {300.0f, 600.0f}}, {10.0f, 20.0f}, 1.0f, {0.0f, 0.0f}); }

// Follows from worked_input. The origin is the rectangle's corner at its smallest x and largest y,
// (100, 600), because drawing y grows downwards while model y grows upwards. At 20 pixels per
// unit, x runs from (0 - 100) / 20 = -5 to (1000 - 100) / 20 = 45, and y from (600 - 800) / 20 =
// -10 to (600 - 0) / 20 = 30. An origin offset would be added to both corners.
const DrawingCalibration kWorked{
    .ms_c_mu = LengthUnit::Meter,
    .ms_rect = Rect{{-5.0f, -10.0f}, {45.0f, 30.0f}},
    .ms_origin_offset = Vec2{0.0f, 0.0f},
    .ds_c_rect = Rect{{100.0f, 200.0f}, {300.0f, 600.0f}},
    .ms_c_rect_size = Vec2{10.0f, 20.0f},
    .ds_origin = Vec2{100.0f, 600.0f},
};

// The stored form of kWorked, written by hand.
constexpr std::string_view kWorkedText =
    R"({"ms_c_mu":"Meter","ms_rect":{"min":{"x":-5.0,"y":-10.0},"max":{"x":45.0,"y":30.0}},)"
    R"("ms_origin_offset":{"x":0.0,"y":0.0},"ds_c_rect":{"min":{"x":100.0,"y":200.0},"max":{"x":300.0,"y":600.0}},)"
    R"("ms_c_rect_size":{"x":10.0,"y":20.0},"ds_origin":{"x":100.0,"y":600.0}})";

// Stands in for the graphics side: it keeps a copy of every name and image it is handed, so a test
// can inspect the exact pixels after the call, or see that no upload took place.
struct RecordingUploader final : lib_res::TextureUploader {
    std::vector<std::string> names;
    std::vector<DynamicImage> images;
    lib_utils::Result<lib_res::TextureId> upload(std::string_view name, const DynamicImage& rgba) override {
        names.emplace_back(name);
        images.push_back(rgba);
        // The name was added just above, so ids start at 1 and go up by one with each upload.
        return lib_res::TextureId{names.size()};
    }
    void release(lib_res::TextureId) override {}
    std::uint32_t max_texture_size() const override { return 16384; }
};

// The pixels are row by row with no padding, so their number must be width x height x bytes per
// pixel of the layout, for example 2 x 1 x 3 = 6 for Rgb8.
DynamicImage img(std::uint32_t w, std::uint32_t h, PixelLayout layout, Bytes pixels) {
    return DynamicImage{w, h, layout, std::move(pixels)};
}

}  // namespace

// Import picks the kind of image from the path's extension alone, ignoring case; for raster images
// the bytes then decide the format. The table also covers the edges of what counts as an
// extension: "..svg" has one, ".svg" and "svg" have none, one trailing slash is tolerated, and the
// extension of a parent directory does not count.
TEST(DrawingImport, KindByExtension) {
    struct Case {
        std::optional<std::filesystem::path> path;
        const Bytes* bytes;
        // One field serves for both outcomes, so a case that succeeds when an error was expected,
        // or the reverse, fails on the comparison and shows both texts.
        const char* kind;  // "Svg", "DynImage" or the error
    };
    const Bytes svg = bytes_of(fixtures::kTinySvg);
    const Bytes garbage = bytes_of("not an image");
    // Any other extension is refused with the ones taken.
    constexpr const char* kUnsupported =
        "Unsupported file extension: a drawing is a .png, .jpg, .jpeg, .webp, .tiff or .svg file";
    const Case cases[] = {
        {"Plan.SVG", &svg, "Svg"},
        {"/home/u/plans/floor.1.svg", &svg, "Svg"},
        {"..svg", &svg, "Svg"},
        {"plan.svg/", &svg, "Svg"},
        {"plan.png", &kGreyPgm, "DynImage"},
        {"plan.jpg", &kGreyPgm, "DynImage"},  // the content decides the format
        {"plan.JPEG", &kGreyPgm, "DynImage"},
        {"plan.webp", &kGreyPgm, "DynImage"},
        {"plan.TiFF", &kGreyPgm, "DynImage"},
        {"plan.png", &garbage, "The image format could not be determined"},
        {"plan.tif", &kGreyPgm, kUnsupported},
        {"plan.gif", &kGreyPgm, kUnsupported},
        {"plan.bmp", &kGreyPgm, kUnsupported},
        {"plan", &svg, kUnsupported},
        {"plan.", &svg, kUnsupported},
        {".svg", &svg, kUnsupported},
        {"svg", &svg, kUnsupported},
        {"plans.svg/plan", &svg, kUnsupported},
        {std::filesystem::path(std::string("plan.sv\xff")), &svg, kUnsupported},
        {std::nullopt, &svg, kUnsupported},
    };
    for (const Case& c : cases) {
        // Built before the import so that each failure names its path; the last case has no path
        // to print.
        const std::string label = c.path ? c.path->string() : "(no path)";
        auto drawing = Drawing::from_file_contents(c.path, *c.bytes);
        if (!drawing) {
            EXPECT_EQ(drawing.error().what(), c.kind) << label;
            continue;
        }
        // An import gives the image only; a calibration has to be made afterwards.
        EXPECT_FALSE(drawing->dc.has_value());
        if (drawing->image.is<Svg>()) {
            EXPECT_STREQ("Svg", c.kind) << label;
            // An SVG is kept byte for byte as it was read, whereas a raster image is decoded at
            // once into pixels.
            EXPECT_EQ(*drawing->image.get_if<Svg>()->svg, *c.bytes) << label;
        } else {
            EXPECT_STREQ("DynImage", c.kind) << label;
            EXPECT_EQ(*drawing->image.get_if<DynImage>()->image, img(2, 1, PixelLayout::L8, {0, 255})) << label;
        }
    }
}

TEST(DrawingImport, SvgBeyondTheStoredFormsCapIsRefused) {
    // Such a drawing could be saved but never opened again. Every import has the cap of
    // 512 MiB; here a cap of 16 bytes stands in for it.
    EXPECT_EQ(lib_utils::image::kMaxSvgBytes, std::uint64_t{536870912});
    const std::filesystem::path path("plan.svg");
    // Spaces are no SVG document, yet they are accepted: import checks the length and does not
    // parse the text.
    const Bytes at_cap(16, ' ');
    // The cap is inclusive: 16 bytes pass and 17 are refused.
    auto kept = Drawing::from_file_contents(path, at_cap, 16);
    ASSERT_TRUE(kept.has_value()) << kept.error().what();
    EXPECT_EQ(*kept->image.get_if<Svg>()->svg, at_cap);
    auto refused = Drawing::from_file_contents(path, Bytes(17, ' '), 16);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().what(), "The SVG document is 17 bytes, more than the limit of 16 bytes");
}

// Exact float equality is intended here. The inputs are chosen so that the divisions, by a zoom of
// 1 or 2 and a scale of 20, come out as whole numbers.
TEST(DrawingCalibration, WorkedExamplesBitExact) {
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    Drawing drawing = svg_drawing();
    auto dc = drawing.calibrate(worked_input());
    ASSERT_TRUE(dc.has_value()) << dc.error().what();
    EXPECT_EQ(*dc, kWorked);
    EXPECT_EQ(drawing.dc, kWorked);
    // Checked before the further calibrations below, which would add lines of their own. The size
    // in model space is 1000 / 20 = 50 by 800 / 20 = 40.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "TRACE|lib_model::level::drawing|Drawing size: in model space: [50.0 40.0] in drawing "
                               "space: [1000.0 800.0]",
                               "TRACE|lib_model::level::drawing|Drawing scale: [20.0 20.0]",
                           }));

    // Zoom 2, the drawing's corner at (50, 40): the same calibration.
    const CalibrationInput zoomed = input_for({{250.0f, 440.0f}, {650.0f, 1240.0f}}, {10.0f, 20.0f}, 2.0f, {50.0f, 40.0f});
    EXPECT_EQ(drawing.calibrate(zoomed), kWorked);

    // With the offset (2, 3).
    auto offset = drawing.calibrate(
        input_for({{250.0f, 440.0f}, {650.0f, 1240.0f}}, {10.0f, 20.0f}, 2.0f, {50.0f, 40.0f}, Vec2{2.0f, 3.0f}));
    ASSERT_TRUE(offset.has_value());
    // The offset moves the model rectangle as a whole: -5 + 2 = -3 and -10 + 3 = -7 for one
    // corner, 45 + 2 = 47 and 30 + 3 = 33 for the other. The rectangle in drawing pixels is not
    // affected.
    EXPECT_EQ(offset->ms_rect, (Rect{{-3.0f, -7.0f}, {47.0f, 33.0f}}));
    EXPECT_EQ(offset->ms_origin_offset, (Vec2{2.0f, 3.0f}));
    EXPECT_EQ(offset->ds_c_rect, kWorked.ds_c_rect);
    // A successful calibration returns the result and also replaces the one the drawing held
    // before.
    EXPECT_EQ(drawing.dc, offset);

    // The calibration's unit is the input's.
    CalibrationInput feet = worked_input();
    feet.ms_mu = LengthUnit::Foot;
    // The unit is only a label at this point: the numbers are taken as being in that unit and
    // nothing is converted.
    EXPECT_EQ(drawing.calibrate(feet)->ms_c_mu, LengthUnit::Foot);
}

// A refused calibration must be all or nothing. Each case runs on a drawing without a calibration
// and on one that already has kWorked, and `dc` has to come out just as it went in.
TEST(DrawingCalibration, RefusedInputLeavesTheDrawingUnchanged) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        CalibrationInput input;
        const char* error;
    };
    // Each case starts from a valid input and spoils one thing, so the expected message can only
    // come from that change.
    auto with = [](auto change) {
        CalibrationInput input = worked_input();
        change(input);
        return input;
    };
    // The cases below hold pointers into these strings, so the strings must outlive the table and
    // stay unmodified.
    const std::string zoom = "The drawing's zoom must be greater than zero. Calibration failed.";
    const std::string area = "The calibration rect must have a width and a height. Calibration failed.";
    const std::string size =
        "The calibration rect's size in measurement units must be greater than zero. Calibration failed.";
    const std::string not_finite = "The calibration gives values that are not finite numbers. Calibration failed.";
    // Bad input is told apart from bad results. A zoom, rectangle or real size that is not a
    // positive finite number gets its own message, while an infinite offset or a NaN drawing size
    // is noticed only because the calculated values are not finite. NaN needs care in such checks:
    // it compares false with everything, so a test for "less than or equal to zero" would let it
    // through.
    const Case cases[] = {
        {"no rect", with([](auto& i) { i.ss_c_rect.reset(); }), "No calibration rect present. Calibration failed."},
        {"no size", with([](auto& i) { i.ms_c_rect_size.reset(); }),
         "No calibration rect's size in measurement units present. Calibration failed."},
        {"no image", with([](auto& i) { i.calibration_input_image.reset(); }),
         "No drawing image info present. Calibration failed."},
        {"zero zoom", with([](auto& i) { i.calibration_input_image->ss_drawing_zoom = 0.0f; }), zoom.c_str()},
        {"negative zoom", with([](auto& i) { i.calibration_input_image->ss_drawing_zoom = -1.0f; }), zoom.c_str()},
        {"NaN zoom", with([&](auto& i) { i.calibration_input_image->ss_drawing_zoom = kNaN; }), zoom.c_str()},
        {"infinite zoom", with([&](auto& i) { i.calibration_input_image->ss_drawing_zoom = kInf; }), zoom.c_str()},
        {"zero width", with([](auto& i) { i.ss_c_rect->max.x = i.ss_c_rect->min.x; }), area.c_str()},
        {"zero height", with([](auto& i) { i.ss_c_rect->max.y = i.ss_c_rect->min.y; }), area.c_str()},
        {"point", with([](auto& i) { i.ss_c_rect = Rect{{5.0f, 5.0f}, {5.0f, 5.0f}}; }), area.c_str()},
        {"NaN corner", with([&](auto& i) { i.ss_c_rect->max.x = kNaN; }), area.c_str()},
        {"zero real width", with([](auto& i) { i.ms_c_rect_size->x = 0.0f; }), size.c_str()},
        {"zero real height", with([](auto& i) { i.ms_c_rect_size->y = 0.0f; }), size.c_str()},
        {"negative real size", with([](auto& i) { i.ms_c_rect_size = Vec2{-10.0f, 20.0f}; }), size.c_str()},
        {"infinite real size", with([&](auto& i) { i.ms_c_rect_size->y = kInf; }), size.c_str()},
        {"infinite offset", with([&](auto& i) { i.ms_offset = Vec2{kInf, 0.0f}; }), not_finite.c_str()},
        {"NaN drawing size", with([&](auto& i) { i.calibration_input_image->ds_drawing_size.x = kNaN; }),
         not_finite.c_str()},
        // Finite inputs whose results overflow: a huge real size over a tiny rectangle.
        {"overflow", with([](auto& i) {
             // Each input is finite and greater than zero, but 1e30 units over 1e-30 pixels is
             // 1e60 units per pixel, far above the float maximum of about 3.4e38.
             i.ss_c_rect = Rect{{0.0f, 0.0f}, {1e-30f, 1e-30f}};
             i.ms_c_rect_size = Vec2{1e30f, 1e30f};
         }),
         not_finite.c_str()},
    };
    for (const Case& c : cases) {
        for (const std::optional<DrawingCalibration>& before : {std::optional<DrawingCalibration>{}, std::optional{kWorked}}) {
            Drawing drawing = svg_drawing();
            drawing.dc = before;
            auto result = drawing.calibrate(c.input);
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().what(), c.error) << c.name;
            EXPECT_EQ(drawing.dc, before) << c.name;
        }
    }
}

// The reverse of calibrate: the stored calibration is mapped back onto the drawing as it is placed
// now, so the user can go on from the earlier rectangle. It needs both a calibration and an image
// placement, and leaves the input alone if either is absent.
TEST(DrawingCalibration, RecalibrationInputFromTheCalibration) {
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    Drawing drawing = svg_drawing();
    drawing.dc = kWorked;

    CalibrationInput input;
    input.ss_c_tmp_rect = Rect{{1.0f, 2.0f}, {3.0f, 4.0f}};
    input.ms_mu = LengthUnit::Foot;
    input.recalibration = true;
    input.show_description_modal = true;
    input.calibration_input_image = CalibrationInputImage{Rect{{50.0f, 40.0f}, {2050.0f, 1640.0f}}, Vec2{1000.0f, 800.0f}, 2.0f};
    // Copied before the call, so fields not assigned below must come out unchanged: the temporary
    // rectangle, the unit, the description flag and the image placement.
    CalibrationInput expected = input;
    drawing.initialize_recalibration_input(input);
    // Each corner is multiplied by the zoom and then shifted: 100 x 2 + 50 = 250, 200 x 2 + 40 =
    // 440, 300 x 2 + 50 = 650 and 600 x 2 + 40 = 1240. The origin (100, 600) goes the same way to
    // (250, 1240).
    expected.ss_c_rect = Rect{{250.0f, 440.0f}, {650.0f, 1240.0f}};
    expected.ss_origin = Pos2{250.0f, 1240.0f};
    expected.ms_c_rect_size = Vec2{10.0f, 20.0f};
    expected.ms_offset = Vec2{0.0f, 0.0f};
    // The request flag is cleared once it has been served. Without an image placement, as further
    // down, it stays set.
    expected.recalibration = false;
    EXPECT_EQ(input, expected);
    EXPECT_TRUE(log.lines().empty());

    // Calibrating again from it reproduces the calibration (in the input's unit).
    input.ms_mu = LengthUnit::Meter;
    EXPECT_EQ(drawing.calibrate(input), kWorked);
    // The calibration just made has written trace lines, which would break the check for an empty
    // log below.
    log.clear();

    // No image placement: unchanged, nothing logged.
    CalibrationInput no_image;
    no_image.recalibration = true;
    const CalibrationInput no_image_before = no_image;
    drawing.initialize_recalibration_input(no_image);
    EXPECT_EQ(no_image, no_image_before);
    EXPECT_TRUE(log.lines().empty());

    // Not calibrated yet: a warning, the input unchanged.
    const Drawing fresh = svg_drawing();
    // This input has an image placement, so the missing calibration is the only thing that can
    // stop the call.
    CalibrationInput untouched = expected;
    fresh.initialize_recalibration_input(untouched);
    EXPECT_EQ(untouched, expected);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"WARN|lib_model::level::drawing|Attempted to initialize "
                                                    "re-calibration with a drawing that is not calibrated yet."});
}

// Changing the unit rescales the model-space values and leaves those in drawing pixels, ds_c_rect
// and ds_origin, as they are.
TEST(DrawingCalibration, LengthUnitChanges) {
    Drawing drawing = svg_drawing();
    ASSERT_TRUE(drawing.set_length_unit(LengthUnit::Millimeter).has_value());  // nothing to convert
    EXPECT_FALSE(drawing.dc.has_value());

    drawing.dc = kWorked;
    ASSERT_TRUE(drawing.set_length_unit(LengthUnit::Millimeter).has_value());
    DrawingCalibration mm = kWorked;
    mm.ms_c_mu = LengthUnit::Millimeter;
    // The expected values carry the float rounding of the conversion: 44999.996 and 29999.998 are
    // each one float step below the round number, while 5000 and 10000 come out exactly. A
    // different order of multiplying and dividing could change these last digits.
    mm.ms_rect = Rect{{-5000.0f, -10000.0f}, {44999.996f, 29999.998f}};
    mm.ms_c_rect_size = Vec2{10000.0f, 20000.0f};
    EXPECT_EQ(drawing.dc, mm);

    // The conversion runs even within one unit (the caller skips it when nothing changes).
    Drawing same = svg_drawing();
    same.dc = kWorked;
    same.dc->ms_c_mu = LengthUnit::Millimeter;
    same.dc->ms_c_rect_size = Vec2{15.7f, 1.0f};
    ASSERT_TRUE(same.set_length_unit(LengthUnit::Millimeter).has_value());
    // One float step above 15.7, which shows that a conversion from millimeters to millimeters is
    // not an exact identity. A caller that skipped its own check would let the values drift.
    EXPECT_EQ(same.dc->ms_c_rect_size.x, 15.700001f);

    // An overflow is refused and changes nothing.
    Drawing far = svg_drawing();
    far.dc = kWorked;
    far.dc->ms_c_mu = LengthUnit::Kilometer;
    // 1e33 kilometers are 1e39 millimeters, above the float maximum of about 3.4e38. The other
    // values would convert without trouble, so comparing the whole drawing afterwards shows that
    // no part of the change was kept.
    far.dc->ms_origin_offset = Vec2{1e33f, 0.0f};
    const Drawing before = far;
    auto refused = far.set_length_unit(LengthUnit::Millimeter);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().what(),
              "The drawing's calibration cannot be expressed in Millimeter: a value would not be a finite number");
    EXPECT_EQ(far, before);
}

// Reading accepts an object with named fields or an array in field order; writing gives the
// object. The array also shows that whole numbers without a decimal point are accepted for floats.
TEST(DrawingStoredForm, CalibrationRoundTripsExactly) {
    auto dc = json::from_text<DrawingCalibration>(kWorkedText);
    ASSERT_TRUE(dc.has_value()) << dc.error().text();
    EXPECT_EQ(*dc, kWorked);
    EXPECT_EQ(json_text::write(*dc), kWorkedText);

    // The array form of the six values.
    auto from_array = json::from_text<DrawingCalibration>(
        R"(["Meter",[[-5,-10],[45,30]],[0,0],[[100,200],[300,600]],[10,20],[100,600]])");
    ASSERT_TRUE(from_array.has_value()) << from_array.error().text();
    EXPECT_EQ(*from_array, kWorked);

    using json_text::read_error;
    // Several fields are absent here and the error names the first of them in field order.
    EXPECT_EQ(read_error<DrawingCalibration>(R"({"ms_c_mu":"Meter"})"), "missing field `ms_rect`");
    std::string without_origin(kWorkedText);
    // Erases from the comma to the end of the text, closing brace included, which is why a brace
    // is added back.
    without_origin.erase(without_origin.find(",\"ds_origin\""));
    without_origin += "}";
    EXPECT_EQ(read_error<DrawingCalibration>(without_origin), "missing field `ds_origin`");
    // The repeated field is reported even though other fields are missing too, so it is noticed
    // while the fields are being read.
    EXPECT_EQ(read_error<DrawingCalibration>(R"({"ms_c_mu":"Meter","ms_c_mu":"Meter"})"), "duplicate field `ms_c_mu`");
    EXPECT_EQ(read_error<DrawingCalibration>("7"), "invalid type: integer `7`, expected struct DrawingCalibration");
}

// The stored image is a map with a single key, "Svg" or "DynImage", whose value is an archive
// written as an array of byte numbers.
TEST(DrawingStoredForm, DrawingsWithEitherImageRoundTrip) {
    const std::string svg_text = "{\"image\":{\"Svg\":" + std::string(fixtures::kStoredSvg) + "},\"dc\":" +
                                 std::string(kWorkedText) + "}";
    auto svg = json::from_text<Drawing>(svg_text);
    ASSERT_TRUE(svg.has_value()) << svg.error().text();
    ASSERT_TRUE(svg->image.is<Svg>());
    EXPECT_EQ(*svg->image.get_if<Svg>()->svg, bytes_of(fixtures::kTinySvg));
    EXPECT_EQ(svg->dc, kWorked);

    // A missing "dc" is absent, as is null; the raster form.
    const std::string raster_text = "{\"image\":{\"DynImage\":" + std::string(fixtures::kStoredImage) + "}}";
    auto raster = json::from_text<Drawing>(raster_text);
    ASSERT_TRUE(raster.has_value()) << raster.error().text();
    ASSERT_TRUE(raster->image.is<DynImage>());
    EXPECT_EQ(*raster->image.get_if<DynImage>()->image, img(2, 1, PixelLayout::Rgb8, {255, 0, 0, 0, 0, 255}));
    EXPECT_FALSE(raster->dc.has_value());

    // Written back (the archives are our own now) and read again.
    for (const Drawing& drawing : {*svg, *raster}) {
        const std::string text = json_text::write(drawing);
        const std::string_view name = drawing.image.is<Svg>() ? "Svg" : "DynImage";
        // Only the beginning and the end are compared as text. The archive in between need not
        // match the fixture's bytes; that its content survived is shown by reading it again and
        // comparing the drawings.
        EXPECT_TRUE(text.starts_with("{\"image\":{\"" + std::string(name) + "\":[80,75,3,4,")) << text.substr(0, 40);
        // An absent calibration is written out as null, although a missing "dc" is accepted on
        // reading.
        EXPECT_TRUE(text.ends_with(drawing.dc ? "]},\"dc\":" + std::string(kWorkedText) + "}" : "]},\"dc\":null}"));
        auto again = json::from_text<Drawing>(text);
        ASSERT_TRUE(again.has_value()) << again.error().text();
        EXPECT_EQ(*again, drawing);
    }

    // The array form [image, dc].
    auto from_array = json::from_text<Drawing>("[{\"Svg\":" + std::string(fixtures::kStoredSvg) + "},null]");
    ASSERT_TRUE(from_array.has_value()) << from_array.error().text();
    ASSERT_TRUE(from_array->image.is<Svg>());
    EXPECT_EQ(*from_array->image.get_if<Svg>()->svg, bytes_of(fixtures::kTinySvg));
}

// Covers the errors in the order of nesting: the drawing's own fields, the key that names the kind
// of image, the byte array, and the entry inside the archive.
TEST(DrawingStoredForm, Errors) {
    using json_text::read_error;
    const std::string stored_svg(fixtures::kStoredSvg);
    EXPECT_EQ(read_error<Drawing>(R"({"dc":null})"), "missing field `image`");
    EXPECT_EQ(read_error<Drawing>(R"("plan")"), "invalid type: string \"plan\", expected struct Drawing");
    EXPECT_EQ(read_error<Drawing>("{\"image\":{\"Png\":" + stored_svg + "}}"),
              "unknown variant `Png`, expected `DynImage` or `Svg`");
    EXPECT_EQ(read_error<Drawing>("{\"image\":{\"Svg\":" + stored_svg + ",\"DynImage\":[]}}"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(read_error<Drawing>(R"({"image":"Svg"})"), "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(read_error<Drawing>(R"({"image":{"Svg":"UEsDBBQAAAAIAAAAIVg="}})"),
              "invalid type: string \"UEsDBBQAAAAIAAAAIVg=\", expected a byte array (a sequence of integers from 0 to "
              "255)");
    // The key decides which entry is looked up in the archive. A valid archive stored under the
    // wrong key therefore fails because the entry is not found, in both directions.
    EXPECT_EQ(read_error<Drawing>("{\"image\":{\"DynImage\":" + stored_svg + "}}"), "No such file");
    EXPECT_EQ(read_error<Drawing>("{\"image\":{\"Svg\":" + std::string(fixtures::kStoredImage) + "}}"),
              "Error locating zipped svg data: No such file");
    // The second "image" is null, yet the error is about the repetition and not about the null.
    EXPECT_EQ(read_error<Drawing>("{\"image\":{\"Svg\":" + stored_svg + "},\"image\":null}"),
              "duplicate field `image`");
}

TEST(DrawingTexture, ColourImagesOfEachKind) {
    struct Case {
        const char* name;
        DynamicImage image;
        DynamicImage rgba;
    };
    const std::uint16_t grey16[] = {0, 65535};
    Bytes grey16_bytes(4);
    // Copies two samples of two bytes each in the machine's byte order. The values 0 and 65535
    // look the same in either order, so the expected pixels do not depend on the platform.
    std::memcpy(grey16_bytes.data(), grey16, 4);
    // The uploader is to receive RGBA with 8 bits per channel whatever the drawing's layout. Grey
    // is repeated in the three colours, an existing alpha is kept, a missing one becomes 255, and
    // a 16-bit sample of 65535 becomes 255.
    const Case cases[] = {
        {"grey", img(2, 1, PixelLayout::L8, {0, 200}), img(2, 1, PixelLayout::Rgba8, {0, 0, 0, 255, 200, 200, 200, 255})},
        {"rgb", img(1, 1, PixelLayout::Rgb8, {1, 2, 3}), img(1, 1, PixelLayout::Rgba8, {1, 2, 3, 255})},
        {"grey alpha", img(1, 1, PixelLayout::La8, {9, 7}), img(1, 1, PixelLayout::Rgba8, {9, 9, 9, 7})},
        {"rgba", img(1, 1, PixelLayout::Rgba8, {1, 2, 3, 4}), img(1, 1, PixelLayout::Rgba8, {1, 2, 3, 4})},
        // A 16-bit grey drawing gives a grey texture through the RGBA conversion.
        {"grey 16", img(2, 1, PixelLayout::L16, grey16_bytes),
         img(2, 1, PixelLayout::Rgba8, {0, 0, 0, 255, 255, 255, 255, 255})},
    };
    for (const Case& c : cases) {
        RecordingUploader uploader;
        const DrawingImage image = DrawingImage::dyn_image(c.image);
        auto id = image.create_texture("EG", uploader);
        ASSERT_TRUE(id.has_value()) << c.name;
        EXPECT_EQ(uploader.names, std::vector<std::string>{"EG"});
        ASSERT_EQ(uploader.images.size(), 1u);
        EXPECT_EQ(uploader.images[0], c.rgba) << c.name;
    }

    // SVG: drawn at its size; the left half red, the right half transparent.
    RecordingUploader uploader;
    ASSERT_TRUE(svg_drawing().image.create_texture("OG", uploader).has_value());
    ASSERT_EQ(uploader.images.size(), 1u);
    const DynamicImage& drawn = uploader.images[0];
    EXPECT_EQ(uploader.names, std::vector<std::string>{"OG"});
    EXPECT_EQ(drawn.width, 4u);
    EXPECT_EQ(drawn.height, 2u);
    EXPECT_EQ(drawn.layout, PixelLayout::Rgba8);
    // The first row: 4 pixels of 4 bytes are 16 bytes, two red pixels followed by two fully
    // transparent ones.
    EXPECT_EQ((Bytes(drawn.pixels.begin(), drawn.pixels.begin() + 16)),
              (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DrawingTexture, LargeSvgFitsAndErrorsPassThrough) {
    const auto svg_of_size = [](std::string_view size) {
        return bytes_of(fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" {}><rect width="5" height="5"/></svg>)",
                                    size));
    };
    // Beyond the rasteriser's pixel cap until it is fitted (a longest side of 80 stands in
    // for the 8000 of every drawing shown, below).
    auto drawing = Drawing::from_file_contents(std::filesystem::path("big.svg"),
                                               svg_of_size(R"(width="20000" height="10000")"));
    ASSERT_TRUE(drawing.has_value());
    // The longest side is brought down to the given limit and the other follows in proportion:
    // 20000 x 10000 divided by 250 gives 80 x 40.
    auto big = drawing->image.color_image(80);
    ASSERT_TRUE(big.has_value()) << big.error().what();
    EXPECT_EQ(big->width, 80u);
    EXPECT_EQ(big->height, 40u);
    auto wide = Drawing::from_file_contents(std::filesystem::path("wide.svg"), svg_of_size(R"(width="20000" height="10")"));
    ASSERT_TRUE(wide.has_value());
    // Without an argument the limit is 8000, a factor of 0.4, so the height of 10 becomes 4.
    auto shown = wide->image.color_image();
    ASSERT_TRUE(shown.has_value()) << shown.error().what();
    EXPECT_EQ(shown->width, 8000u);
    EXPECT_EQ(shown->height, 4u);

    RecordingUploader uploader;
    auto broken = Drawing::from_file_contents(std::filesystem::path("broken.svg"), bytes_of("<svg"));
    ASSERT_TRUE(broken.has_value());  // not parsed on import
    auto texture = broken->image.create_texture("EG", uploader);
    ASSERT_FALSE(texture.has_value());
    EXPECT_FALSE(texture.error().what().empty());
    // The rendering error has to come back before the uploader is called, so that no texture is
    // made for a drawing that failed.
    EXPECT_TRUE(uploader.names.empty());

    // An imported SVG is drawn with no base location: files beside it or named by an
    // absolute path never load, inline data does.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ovx-drawing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string red = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"><rect width="2" height="2" fill="red"/></svg>)";
    {
        std::ofstream out(dir / "red.svg", std::ios::binary);
        out << red;
    }
    auto document = [](const std::string& href) {
        return bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="2" height="2">)"
                        R"(<image width="2" height="2" xlink:href=")" + href + R"("/></svg>)");
    };
    // The file does exist and the drawing's own path lies beside it, so each form of reference
    // would show red if it were followed.
    for (const std::string& href : {std::string("red.svg"), (dir / "red.svg").string(), "file://" + (dir / "red.svg").string()}) {
        auto outside = Drawing::from_file_contents(dir / "plan.svg", document(href));
        ASSERT_TRUE(outside.has_value());
        auto drawn = outside->image.color_image();
        ASSERT_TRUE(drawn.has_value()) << drawn.error().what();
        // A reference that is not followed is no error: the drawing still renders, and its 2 x 2
        // pixels of 4 bytes stay zero, which is transparent.
        EXPECT_EQ(drawn->pixels, Bytes(16, 0)) << href;
    }
    std::string encoded;
    // Percent-encodes everything but letters and digits, for example "<" as %3C, because the
    // quotes in the inner document would otherwise end the href attribute. The loop variable is
    // unsigned since std::isalnum is undefined for negative values.
    for (unsigned char c : red) encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    auto inline_data = Drawing::from_file_contents(dir / "plan.svg", document("data:image/svg+xml," + encoded));
    ASSERT_TRUE(inline_data.has_value());
    auto drawn = inline_data->image.color_image();
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ((Bytes(drawn->pixels.begin(), drawn->pixels.begin() + 4)), (Bytes{255, 0, 0, 255}));
    std::filesystem::remove_all(dir);
}

TEST(DrawingTexture, DeepDrawingsFromCadProgramsAreShown) {
    // A floor plan exported from a CAD program nests its groups hundreds deep (654 in a
    // real campus plan), beyond the XML parser's own limit of 256: an imported drawing
    // is shown, not only taken in. Beyond the planner's own cap of 1024 the texture
    // fails with words that say why.
    const auto nested = [](std::size_t groups) {
        std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="3">)";
        for (std::size_t i = 0; i < groups; ++i) text += "<g>";
        text += R"(<rect width="6" height="3" fill="#0000ff"/>)";
        for (std::size_t i = 0; i < groups; ++i) text += "</g>";
        return bytes_of(text + "</svg>");
    };
    struct Case {
        std::size_t groups;
        const char* error;  // nullptr: shown
    };
    // With those two levels the cases are 102, 654, 1024 and 1025 deep. The first is within the
    // XML parser's own limit, the second is the depth of the real plan, and the last two lie on
    // either side of the cap, which is itself still allowed.
    const Case cases[] = {{100, nullptr}, {652, nullptr}, {1022, nullptr},
                          {1023, "the document nests elements deeper than 1024"}};
    for (const Case& c : cases) {
        auto drawing = Drawing::from_file_contents(std::filesystem::path("campus.svg"), nested(c.groups));
        // Import succeeds at every depth, the refused one included, because the document is first
        // parsed when it is rendered.
        ASSERT_TRUE(drawing.has_value()) << c.groups;
        auto shown = drawing->image.color_image();
        if (c.error) {
            ASSERT_FALSE(shown.has_value()) << c.groups;
            EXPECT_EQ(shown.error().what(), c.error);
            continue;
        }
        ASSERT_TRUE(shown.has_value()) << c.groups << ": " << shown.error().what();
        EXPECT_EQ(shown->width, 6u);
        // The blue rectangle sits in the innermost group, so a blue first pixel proves that
        // rendering reached the deepest level and did not just return an empty image.
        EXPECT_EQ((Bytes(shown->pixels.begin(), shown->pixels.begin() + 4)), (Bytes{0, 0, 255, 255})) << c.groups;
    }
}

}  // namespace drawing_test
