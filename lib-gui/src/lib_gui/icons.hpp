#pragma once
// Embedded icons: SVG drawings compiled into the program and drawn through the
// image loaders.
//
// Each icon is registered once under "bytes://icons/<name>.svg" in the context's
// image registry (`register_icons`); drawing asks for its texture at a pixel size,
// rasterised once per size (`icon_texture`). The icon set itself lists its files
// with `ovx_embed` and passes them here as `EmbeddedIcon`s.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib_res/image_context.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui {

class Context;

struct EmbeddedIcon {
    std::string_view name;  // "close", "warning", ...
    std::string_view svg;   // the document's bytes, living as long as the program
};

// "bytes://icons/<name>.svg".
std::string icon_uri(std::string_view name);
void register_icons(lib_res::ImageContext& images, std::span<const EmbeddedIcon> icons);
// The icon as a texture `size_px` × `size_px` pixels (the drawing fitted inside).
lib_utils::Result<lib_res::TextureId> icon_texture(Context& ctx, std::string_view name,
                                                   std::uint32_t size_px);

}  // namespace lib_gui
