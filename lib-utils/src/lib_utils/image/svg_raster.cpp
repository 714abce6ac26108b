/*
 * Draws SVG text into RGBA images with librsvg and cairo, whole or in bands on several threads.
 * Each entry point first gets plain text, inflating a compressed document for the length of the
 * call, then parses it and settles the output size and scale, which are checked against the raster
 * caps before pixel memory is allocated. One path draws on a separate cairo surface and copies its
 * rows; the other lets workers draw straight into the result's rows and converts them in place.
 * Workers share only the text, the plan, the image, a band counter and one error slot per band.
 */
#include "lib_utils/image/svg_raster.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include "lib_utils/image/decoders.hpp"
#include "lib_utils/image/export_font_scope.hpp"
#include "lib_utils/image/svg_reading.hpp"
#include "lib_utils/parallel.hpp"

namespace lib_utils::image {
namespace {

using svg_reading::GPtr;
using svg_reading::take_gerror_text;

// A read document with its own size in pixels, positive and finite on both sides once `parse` has
// returned it, so that later code may divide by it.
struct Document {
    GPtr<RsvgHandle> handle;
    SvgSize size;
};

// Reads a document that is not compressed (see `with_plain_svg`).
Result<Document> parse(std::span<const std::uint8_t> svg, SvgAuthor author = SvgAuthor::Outside) {
    Result<GPtr<RsvgHandle>> read = svg_reading::read_svg_handle(svg, author);
    if (!read) return std::unexpected(std::move(read).error());
    GPtr<RsvgHandle> handle = std::move(*read);
    // Set before the size is asked for, since physical units are converted with it: a width of 1in
    // becomes 96 pixels.
    rsvg_handle_set_dpi(handle.get(), 96.0);

    SvgSize size;
    // This fails for sizes relative to a viewport. A document with width="100%" and the view box
    // "0 0 300 150" then counts as 300 × 150.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &size.width, &size.height)) {
        gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
        RsvgLength width{}, height{};
        RsvgRectangle view_box{};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &has_width, &width, &has_height, &height,
                                             &has_view_box, &view_box);
        if (!has_view_box) return fail("The SVG document has no size");
        size = SvgSize{view_box.width, view_box.height};
    }
    // Written as negated comparisons so that NaN fails too. A zero side would make the division
    // for `SvgExactSize` in `plan_for` meaningless.
    if (!(size.width > 0.0) || !(size.height > 0.0) || !std::isfinite(size.width) ||
        !std::isfinite(size.height)) {
        return fail("The SVG document has no size");
    }
    return Document{std::move(handle), size};
}

// The output size in pixels and the factors from document units to pixels. The sides are 64 bits
// wide so that an oversized result reaches the check in `plan_document` unwrapped; they are
// narrowed for cairo and the image only after it.
struct Plan {
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    double scale_x = 1.0;
    double scale_y = 1.0;
};

// Gives a whole side between 1 and 10^12: 200.4 becomes 201 and 0.2 becomes 1. Clamping before the
// cast matters, as converting a double that the integer type cannot hold is undefined.
std::uint64_t rounded_up(double v) {
    double r = std::ceil(v);
    if (!(r >= 1.0)) return 1;  // also NaN
    if (r > 1e12) return 1'000'000'000'000ull;  // far beyond every cap
    return static_cast<std::uint64_t>(r);
}

// Expects a size from `parse` and factors already checked by `plan_document`. It does not apply
// the raster caps; its caller does.
Plan plan_for(const SvgSize& size, const SvgTarget& target) {
    Plan plan;
    if (const auto* scale = std::get_if<SvgScale>(&target)) {
        plan.width = rounded_up(size.width * scale->factor);
        plan.height = rounded_up(size.height * scale->factor);
        plan.scale_x = plan.scale_y = scale->factor;
    } else if (const auto* fit = std::get_if<SvgFit>(&target)) {
        plan.width = rounded_up(size.width);
        plan.height = rounded_up(size.height);
        // Only shrinks. With a limit of 2000, a 4000 × 1000 document gets s = min(0.5, 2) = 0.5
        // and becomes 2000 × 500, while one of 800 × 600 keeps its size and the scale 1.
        if (plan.width > fit->max_side || plan.height > fit->max_side) {
            const float max_side = static_cast<float>(fit->max_side);
            const float s = std::min(max_side / static_cast<float>(plan.width),
                                     max_side / static_cast<float>(plan.height));
            // Truncation can reach zero for a thin drawing: 4000 × 1 at s = 0.5 would have a
            // height of 0, so each side is held at 1 or more.
            plan.width = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(plan.width) * s));
            plan.height = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(plan.height) * s));
            plan.scale_x = plan.scale_y = s;
        }
    } else if (const auto* canvas = std::get_if<SvgScaledCanvas>(&target)) {
        plan.width = canvas->width;
        plan.height = canvas->height;
        plan.scale_x = plan.scale_y = canvas->factor;
    } else {
        const auto& exact = std::get<SvgExactSize>(target);
        plan.width = exact.width;
        plan.height = exact.height;
        // The axes are scaled apart, so proportions may change: a 100 × 100 document on a 200 ×
        // 100 output gets the scales 2 and 1.
        plan.scale_x = exact.width / size.width;
        plan.scale_y = exact.height / size.height;
    }
    return plan;
}

// Cairo's ARGB32 holds each pixel as a native-endian premultiplied A<<24|R<<16|G<<8|B;
// `out` gets RGBA bytes. `out` may be `row` itself: each pixel is read before it is written.
void argb_row_to_rgba(const unsigned char* row, std::uint8_t* out, std::uint32_t width, SvgAlpha alpha) {
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
        std::uint32_t v;
        // Copied as a whole native-endian value, so the shifts below pick the same channels on
        // either byte order, and the colours are held in locals before `out` overwrites the pixel.
        std::memcpy(&v, row + std::size_t{x} * 4, 4);
        const std::uint32_t a = v >> 24;
        std::uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        // Opaque pixels have nothing to undo, and alpha 0 would divide by zero. Otherwise a / 2
        // rounds to nearest: red 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap at 255
        // covers a channel larger than its alpha.
        if (alpha == SvgAlpha::Straight && a != 0 && a != 255) {
            r = std::min(255u, (r * 255u + a / 2) / a);
            g = std::min(255u, (g * 255u + a / 2) / a);
            b = std::min(255u, (b * 255u + a / 2) / a);
        }
        out[0] = static_cast<std::uint8_t>(r);
        out[1] = static_cast<std::uint8_t>(g);
        out[2] = static_cast<std::uint8_t>(b);
        out[3] = static_cast<std::uint8_t>(a);
    }
}

struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Calls `read` with the document's text: the bytes themselves, or a compressed
// document inflated (with the cap counted) for the call; or gives the size cap's or
// the inflating's error.
template <class T, class Read>
Result<T> with_plain_svg(std::span<const std::uint8_t> svg, Read&& read) {
    // The inflated bytes live in this local, so what `read` returns must not point into the span
    // it was given. The size cap is checked here for plain documents as well.
    Result<std::optional<Bytes>> inflated = svg_reading::inflated_svg(svg);
    if (!inflated) return std::unexpected(std::move(inflated).error());
    if (*inflated) return read(std::span<const std::uint8_t>(**inflated));
    return read(svg);
}

}  // namespace

// Reads the document as one from outside, with the planner's caps, and gives the unrounded size
// that `plan_for` starts from.
Result<SvgSize> svg_document_size(std::span<const std::uint8_t> svg) {
    return with_plain_svg<SvgSize>(svg, [](std::span<const std::uint8_t> plain) -> Result<SvgSize> {
        Result<Document> document = parse(plain);
        if (!document) return std::unexpected(document.error());
        return document->size;
    });
}

namespace {

// The read document and the size and scale it is drawn at, or the reader's error, the
// pixmap error or the size-limit error.
struct PlannedDocument {
    Document document;
    Plan plan;
};

// Shared by both ways of drawing, so they agree on size, scale and errors. The document is read
// first: when both the text and the factor are bad, the reader's error is the one returned.
Result<PlannedDocument> plan_document(std::span<const std::uint8_t> svg, const SvgTarget& target,
                                      SvgAuthor author = SvgAuthor::Outside) {
    Result<Document> document = parse(svg, author);
    if (!document) return std::unexpected(document.error());
    // Checked before planning, because `rounded_up` would turn a NaN or negative size into 1 and
    // hide the bad factor.
    if (const auto* scale = std::get_if<SvgScale>(&target);
        scale && !(scale->factor > 0.0f && std::isfinite(scale->factor))) {
        return fail("Failed to create pixmap");
    }
    if (const auto* canvas = std::get_if<SvgScaledCanvas>(&target);
        canvas && !(canvas->factor > 0.0f && std::isfinite(canvas->factor))) {
        return fail("Failed to create pixmap");
    }
    const Plan plan = plan_for(document->size, target);
    // Only the exact size and the scaled canvas can bring a zero here; the other targets give at
    // least 1.
    if (plan.width == 0 || plan.height == 0) return fail("Failed to create pixmap");
    // The sides are compared before the product: two sides of 10^12 would multiply to 10^24, past
    // 64 bits, but the product is formed only when both are within the side cap.
    if (plan.width > kMaxSvgRasterSide || plan.height > kMaxSvgRasterSide ||
        plan.width * plan.height > kMaxSvgRasterPixels) {
        return fail("The SVG image is too large: {}x{} pixels", plan.width, plan.height);
    }
    return PlannedDocument{std::move(*document), plan};
}

Result<DynamicImage> rasterize(std::span<const std::uint8_t> svg, const SvgTarget& target, SvgAlpha alpha) {
    Result<PlannedDocument> planned = plan_document(svg, target);
    if (!planned) return std::unexpected(planned.error());
    const Document* document = &planned->document;
    const Plan& plan = planned->plan;

    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(plan.width), static_cast<int>(plan.height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return fail("Failed to create pixmap");
    {
        std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), plan.scale_x, plan.scale_y);
        // The viewport is in document units and the context's scale turns it into pixels.
        // Stretching is thus done by the context, not by librsvg fitting the document into a box.
        RsvgRectangle viewport{0.0, 0.0, document->size.width, document->size.height};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(document->handle.get(), cr.get(), &viewport, &error)) {
            return fail(take_gerror_text(error, "the SVG document could not be rendered"));
        }
    }
    // Cairo must finish pending drawing before the pixel memory is read directly.
    cairo_surface_flush(surface.get());

    DynamicImage image = DynamicImage::blank(static_cast<std::uint32_t>(plan.width),
                                             static_cast<std::uint32_t>(plan.height), PixelLayout::Rgba8);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Cairo chooses this stride and may pad its rows, so source and result rows are each stepped
    // by their own length.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (std::uint32_t y = 0; y < image.height; ++y) {
        argb_row_to_rgba(data + static_cast<std::ptrdiff_t>(y) * stride,
                         image.pixels.data() + std::size_t{y} * image.row_bytes(), image.width, alpha);
    }
    return image;
}

// Rows [first_row, first_row + rows) of the drawing, drawn by `document` straight into
// those rows of `image` (transparent until then) and turned into its layout there.
Result<void> draw_band(const Document& document, const Plan& plan, DynamicImage& image, std::uint32_t first_row,
                       std::uint32_t rows, SvgAlpha alpha) {
    const int stride = static_cast<int>(image.row_bytes());
    unsigned char* band = image.pixels.data() + std::size_t{first_row} * image.row_bytes();
    {
        std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create_for_data(
            band, CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(rows), stride));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return fail("Failed to create pixmap");
        std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
        // The whole drawing moved up by whole rows: the band's pixels are those rows of
        // the one-pass drawing.
        cairo_translate(cr.get(), 0.0, -static_cast<double>(first_row));
        // Scaling comes after the translation so that the offset stays in output rows; in the
        // other order `first_row` would itself be multiplied by `scale_y`.
        cairo_scale(cr.get(), plan.scale_x, plan.scale_y);
        RsvgRectangle viewport{0.0, 0.0, document.size.width, document.size.height};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(document.handle.get(), cr.get(), &viewport, &error)) {
            return fail(take_gerror_text(error, "the SVG document could not be rendered"));
        }
        // The surface borrows the image's memory. It is flushed and then destroyed at the end of
        // this block, before the rows are rewritten as RGBA below, so cairo never works on
        // converted pixels.
        cairo_surface_flush(surface.get());
    }
    for (std::uint32_t y = 0; y < rows; ++y) {
        unsigned char* row = band + std::size_t{y} * image.row_bytes();
        argb_row_to_rgba(row, row, image.width, alpha);
    }
    return {};
}

Result<DynamicImage> rasterize_in_bands(std::span<const std::uint8_t> svg, const SvgTarget& target, SvgAlpha alpha,
                                        const SvgBands& bands) {
    Result<PlannedDocument> planned = plan_document(svg, target, bands.author);
    if (!planned) return std::unexpected(planned.error());
    const Plan plan = planned->plan;
    // Cairo's rows of ARGB32 pixels are four bytes a pixel with no padding, so cairo
    // draws into the result's own rows, each band into its own.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(plan.width)) !=
        static_cast<int>(plan.width * 4)) {
        return fail("Failed to create pixmap");
    }
    DynamicImage image = DynamicImage::blank(static_cast<std::uint32_t>(plan.width),
                                             static_cast<std::uint32_t>(plan.height), PixelLayout::Rgba8);

    // A thread count of 0 counts as 1.
    const std::size_t workers = std::clamp<std::size_t>(bands.threads, 1, kSvgMaxBandThreads);
    // One band on one thread (every band lays out the whole document's text again);
    // else a few bands a worker, so that a worker done early takes over rows of a busier one.
    const std::size_t band_count =
        workers == 1 ? 1
                     : std::clamp<std::size_t>(workers * kSvgBandsPerThread, 1,
                                               std::max<std::uint64_t>(1, plan.height / kSvgMinBandRows));
    // One band's end is the next one's start, and `band_start(band_count)` is the height, so the
    // bands cover each row exactly once even when the division leaves a remainder: 1001 rows in 8
    // bands start at 0, 125, 250, 375 and so on, and end at 1001.
    const auto band_start = [&](std::size_t band) {
        return static_cast<std::uint32_t>(plan.height * band / band_count);
    };
    // Hands each band to one worker. Relaxed order is enough because the counter only gives out
    // distinct numbers and publishes no other data.
    std::atomic<std::size_t> next_band{0};
    // One slot per band, written only by the worker that claimed the band, so no lock is needed.
    std::vector<std::string> band_errors(band_count);
    std::atomic<bool> caller_document_taken{false};
    parallel_for_each(workers, workers, [&](std::size_t worker, std::size_t) {
        // Claimed before the document is read, so a worker that finds no band left skips the
        // parsing. It is declared outside the `try` so that the handler knows which slot to fill.
        std::size_t band = next_band.fetch_add(1, std::memory_order_relaxed);
        if (band >= band_count) return;
        try {
            // Declared before `own`, so the font set is in force before the document is read and
            // is released after it is destroyed.
            std::optional<ExportFontScope> fonts;
            if (bands.fonts != nullptr) fonts.emplace(*bands.fonts);
            // The caller's thread draws with the document it read; every other worker
            // reads its own, which stays on its thread.
            std::optional<Document> own;
            const Document* document = nullptr;
            // The exchange lets the first document be taken only once, even if worker 0 is called
            // for more than one item.
            if (worker == 0 && !caller_document_taken.exchange(true)) {
                document = &planned->document;
            } else {
                // Uses the same author as the first reading, so the same caps apply. On failure
                // the claimed band stays undrawn, but its message makes the whole result an error.
                Result<Document> read = parse(svg, bands.author);
                if (!read) {
                    band_errors[band] = read.error().message;
                    return;
                }
                own.emplace(std::move(*read));
                document = &*own;
            }
            for (; band < band_count; band = next_band.fetch_add(1, std::memory_order_relaxed)) {
                const std::uint32_t first = band_start(band);
                if (auto drawn = draw_band(*document, plan, image, first, band_start(band + 1) - first, alpha); !drawn) {
                    band_errors[band] = drawn.error().message;
                }
            }
        } catch (const std::bad_alloc&) {
            band_errors[band] = "Not enough memory to draw the SVG image";
        }
    });
    // The first message in band order is returned, whichever worker failed first in time; a partly
    // drawn image is never given out.
    for (const std::string& message : band_errors) {
        if (!message.empty()) return fail(message);
    }
    return image;
}

}  // namespace

Result<DynamicImage> rasterize_svg(std::span<const std::uint8_t> svg, const SvgTarget& target, SvgAlpha alpha) {
    return detail::catching_allocation_failure("Not enough memory to draw the SVG image", [&] {
        return with_plain_svg<DynamicImage>(
            svg, [&](std::span<const std::uint8_t> plain) { return rasterize(plain, target, alpha); });
    });
}

Result<DynamicImage> rasterize_svg_in_bands(std::span<const std::uint8_t> svg, const SvgTarget& target, SvgAlpha alpha,
                                            const SvgBands& bands) {
    // Inflated once: every worker reads the same text.
    return detail::catching_allocation_failure("Not enough memory to draw the SVG image", [&] {
        return with_plain_svg<DynamicImage>(
            svg, [&](std::span<const std::uint8_t> plain) { return rasterize_in_bands(plain, target, alpha, bands); });
    });
}

}  // namespace lib_utils::image
