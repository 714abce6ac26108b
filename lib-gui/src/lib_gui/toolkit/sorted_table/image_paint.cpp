/*
 * Paints tinted icons through the context's image registry. Both entry points end in `paint_uri`,
 * which loads a texture by address and draws the whole of it into the square; a header icon's
 * bytes must be registered before that lookup.
 */
#include "lib_gui/toolkit/sorted_table/image_paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/shapes.hpp"

namespace lib_gui::sorted_table {
namespace {

void paint_uri(Context& ctx, const std::string& uri, const lib_geometry::Rect& square, GuiColor tint) {
    const float side = std::max(square.width(), square.height());
    // Converts points to pixels: a side of 16 at 1.5 pixels per point asks for 24. The lower bound
    // keeps an empty square from asking for a size of 0.
    const auto pixels = static_cast<std::uint32_t>(std::max(1.0f, std::round(side * ctx.pixels_per_point())));
    const auto texture = ctx.images().load_texture(uri, lib_utils::image::SvgExactSize{pixels, pixels});
    if (!texture) return;
    Painter(ctx).image(*texture, square,
                       lib_geometry::Rect{lib_geometry::Pos2{0.0f, 0.0f}, lib_geometry::Pos2{1.0f, 1.0f}}, tint);
}

}  // namespace

void paint_image(Context& ctx, const HeaderIcon& icon, const lib_geometry::Rect& square, GuiColor tint) {
    if (icon.bytes && !ctx.images().included_bytes(icon.uri)) ctx.images().include_bytes(icon.uri, icon.bytes);
    paint_uri(ctx, icon.uri, square, tint);
}

void paint_icon(Context& ctx, std::string_view name, const lib_geometry::Rect& square, GuiColor tint) {
    paint_uri(ctx, icon_uri(name), square, tint);
}

}  // namespace lib_gui::sorted_table
