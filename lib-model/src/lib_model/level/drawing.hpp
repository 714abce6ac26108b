#pragma once
// A level's floor drawing: the image (a decoded raster image or an SVG document) and,
// once the user has calibrated it, the calibration that maps drawing pixels to
// measurement space.
//
// Spaces: screen (`ss_`, y down), drawing (`ds_`: pixels at zoom 1, origin top-left,
// y down) and measurement (`ms_`: project units, y up). A calibration maps a drawing
// point (X, Y) to (ms_origin_offset.x + (X - ds_origin.x) / kx,
// ms_origin_offset.y + (ds_origin.y - Y) / ky), kx and ky being drawing pixels per
// unit (ds_c_rect's size over ms_c_rect_size).
//
// Calibration and unit changes never leave a value that is not a finite number (the
// JSON writer could not store it, so the project could not be saved): `calibrate`
// refuses a zoom, rectangle or real size that is not positive, and any input that
// would give such values; `set_length_unit` refuses a conversion that overflows.
//
// Stored forms (JSON, inside a level):
//   Drawing:            {"image": DrawingImage, "dc": DrawingCalibration or null}
//                       ("dc" may be missing)
//   DrawingImage:       {"DynImage": stored raster} or {"Svg": stored SVG}, the stored
//                       forms of lib_utils/image/stored_image_json.hpp; another name:
//                       "unknown variant `X`, expected `DynImage` or `Svg`"
//   DrawingCalibration: {"ms_c_mu", "ms_rect", "ms_origin_offset", "ds_c_rect",
//                       "ms_c_rect_size", "ds_origin"}, all required
// Records also read from the array of their values; other JSON types: "invalid type:
// ..., expected struct Drawing" (or DrawingCalibration).
//
// Textures: `create_texture` turns the image into 8-bit RGBA (straight alpha) and hands
// it to the GUI's `lib_res::TextureUploader`; nothing here links a graphics library.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "lib_geometry/types.hpp"
#include "lib_model/units.hpp"
#include "lib_res/image_context.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::level::drawing {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using units::LengthUnit;

struct DrawingCalibration {
    LengthUnit ms_c_mu = LengthUnit::Meter;  // unit of the ms_ fields
    Rect ms_rect;                            // the whole drawing; min bottom-left, max top-right
    Vec2 ms_origin_offset;                   // the offset the user gave for the origin
    Rect ds_c_rect;                          // calibration rectangle, min top-left
    Vec2 ms_c_rect_size;                     // its real width and height
    Vec2 ds_origin;                          // its bottom-left corner: (min.x, max.y)

    bool operator==(const DrawingCalibration&) const = default;
};

// Where the drawing lies on the screen while the user calibrates.
struct CalibrationInputImage {
    Rect ss_drawing_rect;
    Vec2 ds_drawing_size;         // width and height in pixels
    float ss_drawing_zoom = 1.0f;  // screen points per drawing pixel

    bool operator==(const CalibrationInputImage&) const = default;
};

// The level viewport's working state while calibrating; never stored.
struct CalibrationInput {
    Rect ss_c_tmp_rect;                  // a working rectangle of the viewport
    std::optional<Rect> ss_c_rect;       // the chosen rectangle, min <= max
    std::optional<Pos2> ss_origin;       // its bottom-left corner on screen
    std::optional<Vec2> ms_c_rect_size;  // its real size, as typed
    std::optional<Vec2> ms_offset;       // the origin offset as typed; absent is (0, 0)
    LengthUnit ms_mu = LengthUnit::Meter;
    bool recalibration = false;
    bool show_description_modal = false;
    std::optional<CalibrationInputImage> calibration_input_image;

    bool operator==(const CalibrationInput&) const = default;
};

// The two kinds of drawing image (DrawingImage::DynImage and DrawingImage::Svg).
// A decoded raster image, shared and never changed (copies of a drawing share it).
struct DynImage {
    std::shared_ptr<const lib_utils::image::DynamicImage> image =
        std::make_shared<const lib_utils::image::DynamicImage>();
    bool operator==(const DynImage& other) const;
};
// An SVG document's bytes, shared and never changed; not parsed until drawn.
struct Svg {
    lib_utils::SharedBytes svg = lib_utils::share_bytes({});
    bool operator==(const Svg& other) const;
};

struct DrawingImage {
    using DynImage = drawing::DynImage;
    using Svg = drawing::Svg;
    using Kind = std::variant<DynImage, Svg>;
    Kind kind;

    static DrawingImage dyn_image(lib_utils::image::DynamicImage image);
    static DrawingImage svg(lib_utils::SharedBytes bytes);

    OVX_VARIANT_HOLDER(kind)

    // The colour image a texture is made of: 8-bit RGBA with straight alpha. Raster
    // images keep their size (grey and RGB become opaque; other layouts are converted);
    // an SVG is drawn at its size rounded up, scaled down to fit `max_side` pixels a side
    // (8000, kMaxDrawingSide, for every drawing shown). Errors: the SVG parser's,
    // "Failed to create pixmap", the size caps.
    lib_utils::Result<lib_utils::image::DynamicImage> color_image(
        std::uint32_t max_side = lib_utils::image::kMaxDrawingSide) const;
    // The colour image registered with the GUI as a texture named `name`.
    lib_utils::Result<lib_res::TextureId> create_texture(std::string_view name,
                                                         lib_res::TextureUploader& context) const;

    bool operator==(const DrawingImage&) const = default;
};

struct Drawing {
    DrawingImage image;
    std::optional<DrawingCalibration> dc;

    // A new uncalibrated drawing from an imported file, its kind chosen by the path's
    // extension (case-insensitive): "svg" keeps the bytes (at most `max_svg_bytes`,
    // kMaxSvgBytes for every import); "png", "jpg", "jpeg", "webp", "tiff" are decoded
    // by content with load_and_optimize_image (its error unchanged). No path, no
    // extension or another one: "Unsupported file extension: a drawing is a .png, .jpg,
    // .jpeg, .webp, .tiff or .svg file".
    static lib_utils::Result<Drawing> from_file_contents(const std::optional<std::filesystem::path>& path,
                                                         std::span<const std::uint8_t> bytes,
                                                         std::uint64_t max_svg_bytes = lib_utils::image::kMaxSvgBytes);

    // Replaces the calibration with the one `input` gives and returns a copy; on an
    // error the drawing is unchanged.
    lib_utils::Result<DrawingCalibration> calibrate(const CalibrationInput& input);
    // Puts the present calibration back into `input` at its image's zoom and place:
    // ss_c_rect, ss_origin, ms_c_rect_size, ms_offset; clears `recalibration`. Without
    // a calibration it logs a warning, without image placement it does nothing.
    void initialize_recalibration_input(CalibrationInput& input) const;
    // Converts the calibration's ms_ values to `unit` (also when it already is the
    // unit). Fails, leaving the drawing unchanged, when a value would not be finite.
    lib_utils::Status set_length_unit(LengthUnit unit);

    bool operator==(const Drawing&) const = default;
};

// Debug forms: a calibration with its fields ("DrawingCalibration { ms_c_mu: Meter,
// ms_rect: [0.0 0.0] - [4.0 3.0], ... }"); a drawing shows its image by kind and size,
// never its content: "Drawing { image: DynImage(4000x3000), dc: None }",
// "Drawing { image: Svg(1234 bytes), dc: Some(DrawingCalibration { ... }) }".
std::string debug_text(const DrawingCalibration& calibration);
std::string debug_text(const Drawing& drawing);

// The extension the import goes by: the text after the last dot of the path's last
// component, in lower case; nothing without a dot, with only a leading dot, or when
// it is not UTF-8.
std::optional<std::string> import_extension(const std::filesystem::path& path);

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, DrawingCalibration& out);
void to_json(lib_utils::json::Writer& w, const DrawingCalibration& dc);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, DrawingImage& out);
void to_json(lib_utils::json::Writer& w, const DrawingImage& image);
lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Drawing& out);
void to_json(lib_utils::json::Writer& w, const Drawing& drawing);

}  // namespace lib_model::level::drawing
