/*
 * Takes in a drawing as raster or SVG, turns it into RGBA for a texture, ties it to measurement
 * units and reads and writes its stored form. Drawing::from_file_contents leaves the drawing
 * uncalibrated; calibrate then fills `dc`, which set_length_unit converts and
 * initialize_recalibration_input turns back into a rect in the current view. Values move from ss_
 * coordinates to ds_ (drawing space) by removing the drawing's corner and zoom, and on to ms_
 * (model space) by a scale per axis, where y grows upwards instead of downwards.
 */
#include "lib_model/level/drawing.hpp"

#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "lib_geometry/stored.hpp"
#include "lib_utils/image/decode.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/image/stored_image_json.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/stored_debug.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_model::level::drawing {

namespace {
constexpr std::string_view kLogTarget = "lib_model::level::drawing";
}  // namespace

namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
namespace image = lib_utils::image;
using lib_utils::fail;
using lib_utils::Result;
using lib_utils::Status;

// ---------------------------------------------------------------------------
// The image

bool DynImage::operator==(const DynImage& other) const {
    // The pointer comparison comes first, so copies that share one image are equal without a pixel
    // comparison and two null images are equal too. A null image never equals a present one.
    return image == other.image || (image && other.image && *image == *other.image);
}

bool Svg::operator==(const Svg& other) const {
    return svg == other.svg || (svg && other.svg && *svg == *other.svg);
}

DrawingImage DrawingImage::dyn_image(image::DynamicImage decoded) {
    return DrawingImage{DynImage{std::make_shared<const image::DynamicImage>(std::move(decoded))}};
}

DrawingImage DrawingImage::svg(lib_utils::SharedBytes bytes) {
    // A null document becomes an empty one; otherwise the two would compare unequal in
    // Svg::operator==.
    if (!bytes) bytes = lib_utils::share_bytes({});
    return DrawingImage{Svg{std::move(bytes)}};
}

// `max_side` bounds only the SVG rendering; a raster keeps its own size. The SVG is rendered anew
// at each call, as nothing is cached here. A raster's image pointer must not be null, since it is
// dereferenced unchecked.
Result<image::DynamicImage> DrawingImage::color_image(std::uint32_t max_side) const {
    return std::visit(lib_utils::overloaded{
                          [](const DynImage& raster) -> Result<image::DynamicImage> {
                              return image::to_rgba8(*raster.image);
                          },
                          [&](const Svg& svg) -> Result<image::DynamicImage> {
                              return image::rasterize_svg(lib_utils::as_span(svg.svg), image::SvgFit{max_side},
                                                          image::SvgAlpha::Straight);
                          },
                      },
                      kind);
}

Result<lib_res::TextureId> DrawingImage::create_texture(std::string_view name,
                                                        lib_res::TextureUploader& context) const {
    if (const auto* raster = get_if<DynImage>(); raster && raster->image->layout == image::PixelLayout::Rgba8) {
        return context.upload(name, *raster->image);  // already the texture's layout: no copy
    }
    // Reached by an SVG, or by a raster in another pixel layout. An SVG that fails to render is
    // reported here, before anything is uploaded.
    Result<image::DynamicImage> rgba = color_image();
    if (!rgba) return std::unexpected(std::move(rgba).error());
    return context.upload(name, *rgba);
}

// ---------------------------------------------------------------------------
// Import

std::optional<std::string> import_extension(const std::filesystem::path& path) {
    // A view into the path's own string, trimmed in place: "plans/Floor.PNG/" shrinks to
    // "Floor.PNG" and gives "png".
    std::string_view text = path.native();
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (const auto slash = text.rfind('/'); slash != std::string_view::npos) text.remove_prefix(slash + 1);
    const auto dot = text.rfind('.');
    // A dot in first place marks a hidden file, not an extension: ".svg" has none. A name ending
    // in a dot, such as "plan.", passes and gives an empty extension, which from_file_contents
    // then rejects as unsupported.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = text.substr(dot + 1);
    if (!lib_utils::is_valid_utf8(extension)) return std::nullopt;
    return lib_utils::text::ascii_lower(extension);
}

Result<Drawing> Drawing::from_file_contents(const std::optional<std::filesystem::path>& path,
                                            std::span<const std::uint8_t> bytes, std::uint64_t max_svg_bytes) {
    static constexpr std::array<std::string_view, 5> kRasterExtensions{"png", "jpg", "jpeg", "webp", "tiff"};
    // Names the extensions taken, so that the planner knows what to save the file as.
    static constexpr std::string_view kUnsupported =
        "Unsupported file extension: a drawing is a .png, .jpg, .jpeg, .webp, .tiff or .svg file";
    // The extension alone decides the branch; the bytes are not looked at to choose it. Without a
    // path there is no extension, so the import fails.
    const std::optional<std::string> extension = path ? import_extension(*path) : std::nullopt;
    if (!extension) return fail(std::string(kUnsupported));
    if (*extension == "svg") {
        // The same cap the stored form's reader applies, so a drawing that is taken in
        // can always be saved and opened again.
        if (bytes.size() > max_svg_bytes) {
            return fail("The SVG document is {} bytes, more than the limit of {} bytes", bytes.size(), max_svg_bytes);
        }
        // The bytes are copied, since the span belongs to the caller. The SVG is not parsed here,
        // so a malformed document is taken in and shows its error only when it is rendered.
        return Drawing{DrawingImage::svg(lib_utils::share_bytes(lib_utils::Bytes(bytes.begin(), bytes.end()))), {}};
    }
    for (std::string_view raster : kRasterExtensions) {
        if (*extension != raster) continue;
        // The decoder gets only the bytes, not the extension; its error goes to the caller
        // unchanged.
        Result<image::DynamicImage> decoded = image::load_and_optimize_image(bytes);
        if (!decoded) return std::unexpected(std::move(decoded).error());
        return Drawing{DrawingImage::dyn_image(std::move(*decoded)), {}};
    }
    return fail(std::string(kUnsupported));
}

// ---------------------------------------------------------------------------
// Calibration

namespace {

// Covers every numeric field of the calibration; a new one must be added here too, or calibrate
// and set_length_unit would let an infinity through.
bool finite(const DrawingCalibration& c) {
    return c.ms_rect.is_finite() && c.ms_origin_offset.is_finite() && c.ds_c_rect.is_finite() &&
           c.ms_c_rect_size.is_finite() && c.ds_origin.is_finite();
}
// NaN fails the comparison and infinity the second test, so both are refused along with zero and
// negatives.
bool positive(float v) { return v > 0.0f && std::isfinite(v); }

// A point or vector as the GUI toolkit's debug text shows it: "[50.0 40.0]".
std::string debug_text(float x, float y) { return fmt::format("[{:.1f} {:.1f}]", x, y); }

}  // namespace

// Derives the drawing's place and size in model space from one rect of known real size. `dc` is
// assigned only at the very end, so a failed attempt keeps the earlier calibration.
Result<DrawingCalibration> Drawing::calibrate(const CalibrationInput& input) {
    if (!input.ss_c_rect) return fail("No calibration rect present. Calibration failed.");
    if (!input.ms_c_rect_size) {
        return fail("No calibration rect's size in measurement units present. Calibration failed.");
    }
    if (!input.calibration_input_image) return fail("No drawing image info present. Calibration failed.");

    const Rect s = *input.ss_c_rect;
    const Rect d = input.calibration_input_image->ss_drawing_rect;
    const float z = input.calibration_input_image->ss_drawing_zoom;
    const Vec2 ds_size = input.calibration_input_image->ds_drawing_size;
    const Vec2 real = *input.ms_c_rect_size;
    // Without an offset, the lower left corner of the calibration rect becomes the model's origin.
    const Vec2 offset = input.ms_offset.value_or(Vec2{0.0f, 0.0f});

    // Values that would give infinities or NaN (which no project file can hold).
    if (!positive(z)) return fail("The drawing's zoom must be greater than zero. Calibration failed.");
    // Also refuses a rect whose corners are swapped, as its width or height is then negative.
    if (!positive(s.max.x - s.min.x) || !positive(s.max.y - s.min.y)) {
        return fail("The calibration rect must have a width and a height. Calibration failed.");
    }
    if (!positive(real.x) || !positive(real.y)) {
        return fail("The calibration rect's size in measurement units must be greater than zero. Calibration failed.");
    }

    // View to drawing space. With the rect (110,120)-(210,170), the drawing's corner at (10,20)
    // and zoom 2, this gives (50,50)-(100,75).
    const float ds_min_x = (s.min.x - d.min.x) / z;
    const float ds_min_y = (s.min.y - d.min.y) / z;
    const float ds_max_x = ((s.max.x - s.min.x) + (s.min.x - d.min.x)) / z;
    const float ds_max_y = ((s.max.y - s.min.y) + (s.min.y - d.min.y)) / z;

    // Drawing units per measurement unit, one scale per axis, so a drawing stretched in one
    // direction still fits. In the example, a real size of 10 by 5 gives 50 / 10 = 5 and 25 / 5 =
    // 5.
    const float kx = (ds_max_x - ds_min_x) / real.x;
    const float ky = (ds_max_y - ds_min_y) / real.y;

    // The whole drawing's size in measurement units: 400 by 300 at scale 5 is 80 by 60.
    const float ms_w = ds_size.x / kx;
    const float ms_h = ds_size.y / ky;

    // Places the drawing so that the rect's left edge falls on offset.x: 0 - 50 / 5 = -10 in the
    // example.
    const float min_x = offset.x - ds_min_x / kx;
    // The y axis flips: the drawing's top edge is the model rect's max.y. The rect's bottom edge,
    // ds_max_y, must fall on offset.y, so min_y = 75 / 5 - 60 + 0 = -45, and the top lies at 15,
    // which is 75 / 5 above the origin.
    const float min_y = (ds_max_y / ky - ms_h) + offset.y;

    OVX_TRACE("Drawing size: in model space: {} in drawing space: {}", debug_text(ms_w, ms_h),
              debug_text(ds_size.x, ds_size.y));
    OVX_TRACE("Drawing scale: {}", debug_text(kx, ky));

    DrawingCalibration calibration{
        .ms_c_mu = input.ms_mu,
        .ms_rect = Rect{{min_x, min_y}, {ms_w + min_x, ms_h + min_y}},
        .ms_origin_offset = offset,
        .ds_c_rect = Rect{{ds_min_x, ds_min_y}, {ds_max_x, ds_max_y}},
        .ms_c_rect_size = real,
        .ds_origin = Vec2{ds_min_x, ds_max_y},
    };
    // Positive inputs are not enough: a narrow rect far from the drawing's corner can round to
    // zero width, making the scale 0 and the divisions above infinite. Such results are caught
    // here, before they reach `dc`.
    if (!positive(kx) || !positive(ky) || !finite(calibration)) {
        return fail("The calibration gives values that are not finite numbers. Calibration failed.");
    }
    dc = calibration;
    return calibration;
}

// The inverse of the first step of calibrate, done with the zoom and position the drawing has now.
// Either early return leaves `input` as it was, including its recalibration flag.
void Drawing::initialize_recalibration_input(CalibrationInput& input) const {
    if (!dc) {
        OVX_WARN("Attempted to initialize re-calibration with a drawing that is not calibrated yet.");
        return;
    }
    if (!input.calibration_input_image) return;
    const DrawingCalibration& c = *dc;
    const float z = input.calibration_input_image->ss_drawing_zoom;
    const Rect& d = input.calibration_input_image->ss_drawing_rect;
    // The stored rect (50,50)-(100,75), shown at zoom 4 with the drawing's corner at (0,0), comes
    // back as (200,200)-(400,300).
    const float a = c.ds_c_rect.min.x * z;
    const float b = c.ds_c_rect.min.y * z;
    const float cc = c.ds_c_rect.max.x * z;
    const float dd = z * c.ds_c_rect.max.y;
    const Pos2 min{a + d.min.x, b + d.min.y};
    const Pos2 max{(cc - a) + min.x, (dd - b) + min.y};
    input.ss_c_rect = Rect{min, max};
    // Bottom left corner of the rect, because y grows downwards here; it matches ds_origin in
    // drawing space.
    input.ss_origin = Pos2{min.x, max.y};
    input.ms_c_rect_size = c.ms_c_rect_size;
    input.ms_offset = c.ms_origin_offset;
    input.recalibration = false;
}

Status Drawing::set_length_unit(LengthUnit unit) {
    if (!dc) return {};
    // Works on a copy, so that a failed conversion leaves the calibration in its old unit. The ds_
    // values stay as they are, since they do not depend on the measurement unit.
    DrawingCalibration converted = *dc;
    converted.ms_rect = units::rect_from_to(dc->ms_rect, dc->ms_c_mu, unit);
    converted.ms_origin_offset = units::convert(dc->ms_origin_offset, dc->ms_c_mu, unit);
    converted.ms_c_rect_size = units::convert(dc->ms_c_rect_size, dc->ms_c_mu, unit);
    converted.ms_c_mu = unit;
    // A value that already was not finite (read so from a file) is not the conversion's doing.
    if (!finite(converted) && finite(*dc)) {
        return fail("The drawing's calibration cannot be expressed in {}: a value would not be a finite number",
                    units::name(unit));
    }
    dc = converted;
    return {};
}

// ---------------------------------------------------------------------------
// Stored forms

namespace {

// One field list serves reading, writing and the debug text. The strings are the names in the
// stored form, so changing one changes the file format.
constexpr stored::Record kCalibration{"DrawingCalibration", [](auto& f, auto& c) {
    f("ms_c_mu", c.ms_c_mu);
    f("ms_rect", c.ms_rect);
    f("ms_origin_offset", c.ms_origin_offset);
    f("ds_c_rect", c.ds_c_rect);
    f("ms_c_rect_size", c.ms_c_rect_size);
    f("ds_origin", c.ds_origin);
}};

constexpr stored::Record kDrawing{"Drawing", [](auto& f, auto& d) {
    f("image", d.image);
    f("dc", d.dc);
}};

// The order matters: from_json takes index 0 as the raster, and to_json picks the names by
// position.
constexpr std::array<std::string_view, 2> kImageNames{"DynImage", "Svg"};

// The payloads of the two image variants, in the stored-image forms.
struct DynImagePayload {
    DrawingImage::DynImage value;
};
struct SvgPayload {
    DrawingImage::Svg value;
};

json::ReadStatus from_json(const json::Value& v, DynImagePayload& out) {
    auto decoded = image::deserialize_dynamic_image(v);
    if (!decoded) return std::unexpected(std::move(decoded).error());
    // The fresh image is made const on sharing, so copies of the drawing can refer to the same
    // pixels.
    out.value.image = std::make_shared<const image::DynamicImage>(std::move(*decoded));
    return {};
}
json::ReadStatus from_json(const json::Value& v, SvgPayload& out) {
    auto svg = image::deserialize_svg_image(v);
    if (!svg) return std::unexpected(std::move(svg).error());
    out.value.svg = std::move(*svg);
    return {};
}
// A failure of the stored form fails the writer, and so the whole document.
void to_json(json::Writer& w, const DynImagePayload& raster) {
    (void)image::serialize_dynamic_image(*raster.value.image, w);
}
void to_json(json::Writer& w, const SvgPayload& svg) {
    (void)image::serialize_svg_image(lib_utils::as_span(svg.value.svg), w);
}

}  // namespace

json::ReadStatus from_json(const json::Value& v, DrawingCalibration& out) {
    return json::read_record(v, kCalibration, out);
}
void to_json(json::Writer& w, const DrawingCalibration& dc) { json::write_record(w, kCalibration, dc); }

// `out.kind` is assigned only once the payload has been read, so a failure leaves the previous
// image in place.
json::ReadStatus from_json(const json::Value& v, DrawingImage& out) {
    auto variant = json::read_variant(v, kImageNames);
    if (!variant) return std::unexpected(std::move(variant).error());
    if (variant->index == 0) {
        auto raster = variant->payload_as<DynImagePayload>();
        if (!raster) return std::unexpected(std::move(raster).error());
        out.kind = std::move(raster->value);
    } else {
        auto svg = variant->payload_as<SvgPayload>();
        if (!svg) return std::unexpected(std::move(svg).error());
        out.kind = std::move(svg->value);
    }
    return {};
}

void to_json(json::Writer& w, const DrawingImage& drawing_image) {
    if (const auto* raster = drawing_image.get_if<DrawingImage::DynImage>()) {
        json::write_variant(w, kImageNames[0], DynImagePayload{*raster});
    } else if (const auto* svg = drawing_image.get_if<DrawingImage::Svg>()) {
        json::write_variant(w, kImageNames[1], SvgPayload{*svg});
    }
}

json::ReadStatus from_json(const json::Value& v, Drawing& out) { return json::read_record(v, kDrawing, out); }
void to_json(json::Writer& w, const Drawing& drawing) { json::write_record(w, kDrawing, drawing); }

std::string debug_text(const DrawingCalibration& calibration) {
    return stored::debug_record(kCalibration, calibration);
}

// Written by hand instead of through kDrawing, so that the image shows as its size and not its
// data: "Drawing { image: Svg(1200 bytes), dc: None }".
std::string debug_text(const Drawing& drawing) {
    const std::string image = std::visit(
        lib_utils::overloaded{
            [](const DynImage& raster) { return fmt::format("DynImage({}x{})", raster.image->width, raster.image->height); },
            [](const Svg& svg) { return fmt::format("Svg({} bytes)", svg.svg ? svg.svg->size() : 0); },
        },
        drawing.image.kind);
    return fmt::format("Drawing {{ image: {}, dc: {} }}", image,
                       drawing.dc ? "Some(" + debug_text(*drawing.dc) + ")" : std::string("None"));
}

}  // namespace lib_model::level::drawing
