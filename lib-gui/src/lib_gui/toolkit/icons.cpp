/*
 * Draws tinted icons from SVG documents that the image loaders know by address. Painting allocates
 * a clickable square, places the drawing with `icon_square`, and has `image_texture` fetch a
 * texture of the matching pixel size. Bytes carried by an image are registered on the way, before
 * the texture is loaded.
 */
#include "lib_gui/toolkit/icons.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"

namespace lib_gui {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

// Copies the bytes, so the shared buffer does not depend on the view it was made from.
lib_utils::SharedBytes shared(std::string_view bytes) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return lib_utils::share_bytes({first, first + bytes.size()});
}

Response paint_icon(Context& ctx, const ImageSource& image, GuiColor tint, bool centered) {
    const float side = ctx.style().spacing.interact_size.y - 4.0f;
    Response response = allocate_exact_size(ctx, Vec2{side, side}, Sense::click_only());
    paint_image(ctx, image, icon_square(response.rect, side, centered), tint);
    return response;
}

}  // namespace

std::string icon_uri(std::string_view name) { return fmt::format("bytes://./icons/{}.svg", name); }

ImageSource icon(std::string_view name) { return ImageSource{icon_uri(name), std::nullopt}; }

void register_icons(lib_res::ImageContext& images, std::span<const EmbeddedIcon> icons) {
    // Small documents: one shared copy each, read by every size's rasterising.
    for (const EmbeddedIcon& icon : icons) images.include_bytes(icon_uri(icon.name), shared(icon.svg));
}

lib_utils::Result<lib_res::TextureId> image_texture(Context& ctx, const ImageSource& image, std::uint32_t size_px) {
    // The address alone decides: once it has bytes, other bytes given under the same address are
    // ignored.
    if (image.bytes && !ctx.images().included_bytes(image.uri)) {
        ctx.images().include_bytes(image.uri, shared(*image.bytes));
    }
    return ctx.images().load_texture(image.uri, lib_utils::image::SvgExactSize{size_px, size_px});
}

lib_utils::Result<lib_res::TextureId> icon_texture(Context& ctx, std::string_view name, std::uint32_t size_px) {
    return image_texture(ctx, icon(name), size_px);
}

void paint_image(Context& ctx, const ImageSource& image, const Rect& rect, GuiColor tint) {
    const float side = std::max(rect.width(), rect.height());
    // A side of 14 points at 1.5 pixels per point gives 21 pixels. The lower bound of 1 keeps a
    // tiny or empty rectangle from asking for a texture of size zero.
    const auto px = static_cast<std::uint32_t>(std::max(1.0f, std::round(side * ctx.pixels_per_point())));
    // An image that can't be loaded leaves its place empty.
    if (auto texture = image_texture(ctx, image, px)) {
        Painter(ctx).image(*texture, rect, Rect{Pos2{0.0f, 0.0f}, Pos2{1.0f, 1.0f}}, tint);
    }
}

// For an allocated square from (100, 50) to (114, 64) and a side of 14, the result starts at (104,
// 50), or at (100, 50) when centred.
Rect icon_square(const Rect& allocated, float side, bool centered) {
    const float top = allocated.center().y - side * 0.5f;
    const float left = centered ? allocated.center().x - side * 0.5f : allocated.min.x + 4.0f;
    return Rect{Pos2{left, top}, Pos2{left + side, top + side}};
}

Response paint_icon_with_tint(Context& ctx, const ImageSource& image, GuiColor tint) {
    return paint_icon(ctx, image, tint, false);
}

Response paint_icon_centered_with_tint(Context& ctx, const ImageSource& image, GuiColor tint) {
    return paint_icon(ctx, image, tint, true);
}

}  // namespace lib_gui
