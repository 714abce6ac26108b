#pragma once
// Start-up of the resource layer.

#include "lib_res/image_context.hpp"

namespace lib_res {

// Installs the standard image loaders into `context`: the "bytes://" registrations
// and "file://" paths as byte sources, and decoders for raster images (PNG, JPEG,
// GIF, WebP, TIFF, BMP, PNM) and SVG documents. Called once while the application is
// built; logs "Installed image loaders" at debug level (target lib_res).
void init(ImageContext& context);

}  // namespace lib_res
