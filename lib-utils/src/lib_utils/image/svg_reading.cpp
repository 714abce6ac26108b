#include "lib_utils/image/svg_reading.hpp"

#include <gio/gio.h>

#include "lib_utils/image/gzip.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/image/xml_document.hpp"

namespace lib_utils::image::svg_reading {
namespace {

Result<GPtr<RsvgHandle>> read_with_flags(std::span<const std::uint8_t> svg, RsvgHandleFlags flags) {
    // The stream reads the caller's bytes in place; no base file is given, so nothing
    // outside the document is ever loaded.
    GPtr<GInputStream> stream(
        g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr));
    GError* error = nullptr;
    GPtr<RsvgHandle> handle(rsvg_handle_new_from_stream_sync(stream.get(), nullptr, flags, nullptr, &error));
    if (!handle) return fail(take_gerror_text(error, "the SVG document could not be parsed"));
    return handle;
}

}  // namespace

std::string take_gerror_text(GError* error, std::string_view fallback) {
    if (!error) return std::string(fallback);
    std::string text = error->message ? error->message : std::string(fallback);
    g_error_free(error);
    return text;
}

Result<std::optional<Bytes>> inflated_svg(std::span<const std::uint8_t> svg) {
    if (svg.size() > kMaxSvgBytes) {
        return fail("The SVG document is {} bytes, more than the limit of {} bytes", svg.size(), kMaxSvgBytes);
    }
    if (!is_gzip(svg)) return std::optional<Bytes>();
    Result<Bytes> inflated = inflate_gzip(svg, kMaxSvgBytes);
    if (!inflated) return std::unexpected(std::move(inflated).error());
    return std::optional<Bytes>(std::move(*inflated));
}

Result<GPtr<RsvgHandle>> read_svg_handle(std::span<const std::uint8_t> svg, SvgAuthor author) {
    // librsvg would inflate gzip data itself, whole: a document compressed twice is
    // refused rather than inflated a second time without the cap.
    if (is_gzip(svg)) return fail("The SVG document is compressed more than once");
    // The planner's own reading comes first, every time: librsvg's limits let entity
    // expansion and texts through that take minutes and gigabytes to lay out.
    const std::string_view text(reinterpret_cast<const char*>(svg.data()), svg.size());
    if (author == SvgAuthor::Outside) {
        if (Status kept = check_xml_document(text); !kept) return std::unexpected(std::move(kept).error());
    }
    Result<GPtr<RsvgHandle>> limited = read_with_flags(svg, RSVG_HANDLE_FLAGS_NONE);
    if (limited) return limited;
    return read_with_flags(svg, RSVG_HANDLE_FLAG_UNLIMITED);
}

}  // namespace lib_utils::image::svg_reading
