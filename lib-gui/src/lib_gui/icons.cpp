/*
 * Copies embedded SVG drawings into the image registry and later loads them as square textures;
 * registering and loading both build their key with `icon_uri`, so the two agree on it.
 */
#include "lib_gui/icons.hpp"

#include <fmt/core.h>

#include "lib_gui/context.hpp"

namespace lib_gui {

std::string icon_uri(std::string_view name) { return fmt::format("bytes://icons/{}.svg", name); }

void register_icons(lib_res::ImageContext& images, std::span<const EmbeddedIcon> icons) {
    for (const EmbeddedIcon& icon : icons) {
        // Small documents: one shared copy each, read by every size's rasterising.
        const auto* first = reinterpret_cast<const std::uint8_t*>(icon.svg.data());
        // The pointer pair spans exactly `svg.size()` bytes; no terminating zero is needed or
        // read.
        images.include_bytes(icon_uri(icon.name), lib_utils::share_bytes({first, first + icon.svg.size()}));
    }
}

lib_utils::Result<lib_res::TextureId> icon_texture(Context& ctx, std::string_view name,
                                                   std::uint32_t size_px) {
    return ctx.images().load_texture(icon_uri(name), lib_utils::image::SvgExactSize{size_px, size_px});
}

}  // namespace lib_gui
