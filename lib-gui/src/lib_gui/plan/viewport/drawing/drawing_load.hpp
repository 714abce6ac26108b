#pragma once
// What the drawing loader thread and the texture builder thread hand back to a level
// viewport. Both threads only read the file or the drawing and the model (under its
// read lock), and post one of these over the viewport's channel; the viewport takes
// them on the main thread at the start of a frame.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "lib_model/level/drawing.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::plan::viewport {

// The outcome of one import, numbered by the viewport (only the latest import counts).
struct DrawingLoadOutcome {
    // The open panel was cancelled: no error, no notice.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // The file could not be opened or read: an error in the log, no notice.
    struct NotRead {
        lib_utils::Error error;
    };
    // The file was read but is no drawing (unsupported extension, undecodable image, a
    // drawing whose image cannot be made).
    struct Undecodable {
        std::string name;
        lib_utils::Error error;
    };
    // The drawing, with the image its texture is made of (`drawing_texture_image`, made
    // on the loader thread).
    struct Loaded {
        lib_model::level::drawing::Drawing drawing;
        lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> image;
        std::string name;
        std::string level;
    };
    using Kind = std::variant<Cancelled, NotRead, Undecodable, Loaded>;

    std::uint64_t import = 0;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
};

// The image a drawing's texture is made of: the drawing's own pixels when they are 8-bit
// RGB or RGBA (shared, not copied: the texture takes them as they are), else its colour
// image (an SVG rasterised, another layout converted to RGBA).
lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> drawing_texture_image(
    const lib_model::level::drawing::DrawingImage& image);

// The texture image of a drawing built for the texture numbered `generation`.
struct DrawingImageBuild {
    std::uint64_t generation = 0;
    std::string name;
    lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> image;
};

}  // namespace lib_gui::plan::viewport
