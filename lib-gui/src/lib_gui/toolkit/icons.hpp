#pragma once
// Icons: the planner's own one-colour SVG drawings, compiled into the program and
// drawn through the image loaders, tinted.
//
// The icon set (`standard_icons`, the files of lib-gui/icons) is registered under
// "bytes://./icons/<name>.svg" when the context installs its image loaders
// (`register_icons`). An image is drawn from its address (with its bytes, which are
// registered on first use when they are not yet) as a texture rasterised once per
// pixel size (`image_texture`).
//
// `paint_icon_with_tint` and `paint_icon_centered_with_tint` take a square of the
// interactive height less 4 points (14 in the standard style), sensing clicks, and
// paint the image scaled to that square in one colour: 4 points right of the
// square's left edge and vertically centred (so in a tight row it overlaps the
// spacing after it), or centred.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_res/image_context.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui {

class Context;

struct EmbeddedIcon {
    std::string_view name;  // "eye", "route", ...
    std::string_view svg;   // the document's bytes, living as long as the program
};

// An image to draw: its address and, for images not registered yet, its bytes.
struct ImageSource {
    std::string uri;
    std::optional<std::string_view> bytes;  // living as long as the program
};

// The icons of lib-gui/icons, by name.
std::span<const EmbeddedIcon> standard_icons();
// "bytes://./icons/<name>.svg".
std::string icon_uri(std::string_view name);
// The image of a registered icon.
ImageSource icon(std::string_view name);
void register_icons(lib_res::ImageContext& images, std::span<const EmbeddedIcon> icons);

// The image as a texture `size_px` × `size_px` pixels (the drawing fitted inside).
lib_utils::Result<lib_res::TextureId> image_texture(Context& ctx, const ImageSource& image, std::uint32_t size_px);
lib_utils::Result<lib_res::TextureId> icon_texture(Context& ctx, std::string_view name, std::uint32_t size_px);

// Paints `image` tinted into `rect` (screen points), rasterised at the window's scale.
void paint_image(Context& ctx, const ImageSource& image, const lib_geometry::Rect& rect, GuiColor tint);

// The square the two functions below paint into, for the rectangle they allocated.
lib_geometry::Rect icon_square(const lib_geometry::Rect& allocated, float side, bool centered);
Response paint_icon_with_tint(Context& ctx, const ImageSource& image, GuiColor tint);
Response paint_icon_centered_with_tint(Context& ctx, const ImageSource& image, GuiColor tint);

}  // namespace lib_gui
