// Writing a PdfPage (pdf_page.hpp). The page's content stream is written here
// (pdf_content.hpp): every path is painted by its own operators, as cairo would write
// them. Texts, pictures and drawings are drawn by cairo (and Pango and librsvg) on the
// pages of a second PDF document, which are then carried into the page as form
// XObjects (pdf_objects.hpp): cairo spends tens of microseconds on every operation and
// about a microsecond on every point of a path, so only what needs it goes through
// cairo. The parts are put into batches (pdf_batches.hpp) so that the texts, which come
// between the shapes, make few forms and few cairo operations. A large page's content
// is written and compressed on a second thread while cairo draws (lib_utils
// `parallel_for_each`).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <map>
#include <tuple>
#include <vector>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fmt/format.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include "lib_utils/image/export_font_map.hpp"
#include "lib_utils/image/export_font_scope.hpp"
#include "lib_utils/image/pdf_batches.hpp"
#include "lib_utils/image/pdf_content.hpp"
#include "lib_utils/image/pdf_objects.hpp"
#include "lib_utils/image/pdf_page.hpp"
#include "lib_utils/image/pdf_text_layout.hpp"
#include "lib_utils/image/svg_reading.hpp"
#include "lib_utils/parallel.hpp"

namespace lib_utils::image {
namespace {

using pdf_text::GlyphRun;
using pdf_text::LaidOutText;

constexpr double kPdfMiterLimit = 4.0;
constexpr double kPdfFallbackDpi = 72.0 * 1.5;
// Below this many paths the page's content is written on the calling thread alone: a
// thread started for it would cost more than it saves.
constexpr std::size_t kPdfPathsForSecondThread = 2000;

void set_pdf_source(cairo_t* cr, const PdfColor& color) {
    cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.alpha);
}

bool pdf_paints(const std::optional<PdfColor>& color) { return color && color->alpha > 0.0; }

enum class PageOpKind : std::uint8_t { Path, Run, Layout, Image, Svg };

struct PageOp {
    PageOpKind kind;
    std::uint32_t index;  // path part, glyph run, kept layout, image or drawing
    std::uint32_t batch;
};

// A layout drawn by Pango itself (right-to-left text, unknown characters).
struct PageKeptLayout {
    PangoLayout* layout;  // the layouter's
    double x;
    double y;
    PdfColor color;
};

// The box of a path's points and whether any of its closed shapes encloses area (the
// polygon of its points, control points included).
struct PagePathShape {
    pdf_batches::Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    bool has_area = false;
};

PagePathShape page_path_shape(const PdfPage& page, const PdfPage::PathPart& part) {
    PagePathShape shape;
    const auto& verbs = page.verbs();
    const double* p = page.points().data() + part.points_begin;
    double area = 0.0;
    double start_x = 0.0, start_y = 0.0, last_x = 0.0, last_y = 0.0;
    const auto finish = [&] {
        area += last_x * start_y - start_x * last_y;
        if (area != 0.0) shape.has_area = true;
        area = 0.0;
    };
    const auto point = [&](double x, double y) {
        shape.box.x0 = std::min(shape.box.x0, x);
        shape.box.y0 = std::min(shape.box.y0, y);
        shape.box.x1 = std::max(shape.box.x1, x);
        shape.box.y1 = std::max(shape.box.y1, y);
        area += last_x * y - x * last_y;
        last_x = x;
        last_y = y;
    };
    bool open = false;
    for (std::uint32_t v = part.verbs_begin; v < part.verbs_end; ++v) {
        switch (verbs[v]) {
            case PdfPage::Verb::Move:
                if (open) finish();
                open = true;
                area = 0.0;
                start_x = last_x = p[0];
                start_y = last_y = p[1];
                point(p[0], p[1]);
                p += 2;
                break;
            case PdfPage::Verb::Line:
                point(p[0], p[1]);
                p += 2;
                break;
            case PdfPage::Verb::Curve:
                point(p[0], p[1]);
                point(p[2], p[3]);
                point(p[4], p[5]);
                p += 6;
                break;
            case PdfPage::Verb::Close:
                if (open) finish();
                open = false;
                last_x = start_x;
                last_y = start_y;
                break;
        }
    }
    if (open) finish();
    return shape;
}

pdf_batches::Box widened_box(pdf_batches::Box box, double by) {
    return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by};
}

cairo_surface_t* page_image_surface(const DynamicImage& picture) {
    const DynamicImage rgba = picture.layout == PixelLayout::Rgba8 ? DynamicImage{} : to_rgba8(picture);
    const DynamicImage& source = picture.layout == PixelLayout::Rgba8 ? picture : rgba;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(source.width),
                                                          static_cast<int>(source.height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.pixels.data() + std::size_t{y} * source.row_bytes();
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (std::uint32_t x = 0; x < source.width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The picture as SVG draws an "image": fitted into the rectangle, aspect ratio kept,
// centred, smoothed.
void draw_page_image(cairo_t* cr, const PdfPage::ImagePart& part) {
    const DynamicImage& picture = *part.image;
    if (picture.width == 0 || picture.height == 0) return;
    cairo_surface_t* surface = page_image_surface(picture);
    const double iw = picture.width;
    const double ih = picture.height;
    const double scale = std::min(part.rect.width / iw, part.rect.height / ih);
    cairo_save(cr);
    cairo_rectangle(cr, part.rect.x, part.rect.y, part.rect.width, part.rect.height);
    cairo_clip(cr);
    cairo_translate(cr, part.rect.x + (part.rect.width - iw * scale) / 2.0,
                    part.rect.y + (part.rect.height - ih * scale) / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surface, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0.0, 0.0, iw, ih);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

Status draw_page_svg(cairo_t* cr, const PdfPage::SvgPart& part) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(part.document.data()), part.document.size());
    auto read = svg_reading::read_svg_handle(bytes);
    if (!read) return std::unexpected(std::move(read).error());
    rsvg_handle_set_dpi(read->get(), 72.0);
    cairo_save(cr);
    cairo_rectangle(cr, part.clip.x, part.clip.y, part.clip.width, part.clip.height);
    cairo_clip(cr);
    const RsvgRectangle viewport{part.viewport.x, part.viewport.y, part.viewport.width, part.viewport.height};
    GError* error = nullptr;
    const gboolean drawn = rsvg_handle_render_document(read->get(), cr, &viewport, &error);
    cairo_restore(cr);
    if (!drawn) return fail(" librsvg conversion error {}", svg_reading::take_gerror_text(error, "drawing failed"));
    return {};
}

// The page's size in the form PDF files write it.
std::string page_size_text(double v) {
    std::string out;
    pdf::append_number(out, v, 6);
    return out;
}

std::string pdf_date(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    return fmt::format("(D:{:04}{:02}{:02}{:02}{:02}{:02}Z)", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

Result<Bytes> deflated(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_BEST_SPEED) != Z_OK) {
        return fail(" librsvg conversion error the page cannot be compressed");
    }
    out.resize(size);
    return out;
}

// The side document holding what cairo draws, one page per form.
struct SideDocument {
    Bytes bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::size_t pages = 0;
    bool page_open = false;

    ~SideDocument() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
    // Ends the page being drawn, if any.
    void end_page() {
        if (!page_open) return;
        cairo_show_page(cr);
        ++pages;
        page_open = false;
    }
};

cairo_status_t append_side_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::uint32_t run_style(std::map<std::pair<cairo_scaled_font_t*, std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, double>>,
                                 std::uint32_t>& styles,
                        const GlyphRun& run, const PdfColor& color) {
    const auto key = std::make_pair(run.font, std::make_tuple(color.r, color.g, color.b, color.alpha));
    return styles.emplace(key, static_cast<std::uint32_t>(styles.size())).first->second;
}

}  // namespace

Result<Bytes> write_pdf_page(const PdfPage& page, const ExportFontSet& fonts, std::optional<std::time_t> created) {
    const double width = page.width();
    const double height = page.height();
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) {
        return fail(" librsvg conversion error the document has no size");
    }
    SideDocument side;
    side.surface = cairo_pdf_surface_create_for_stream(append_side_bytes, &side.bytes, width, height);
    if (cairo_surface_status(side.surface) != CAIRO_STATUS_SUCCESS) {
        return fail(" librsvg conversion error {}", cairo_status_to_string(cairo_surface_status(side.surface)));
    }
    cairo_surface_set_fallback_resolution(side.surface, kPdfFallbackDpi, kPdfFallbackDpi);
    side.cr = cairo_create(side.surface);
    cairo_set_miter_limit(side.cr, kPdfMiterLimit);
    cairo_t* cr = side.cr;

    // What a part may paint beyond its shape: the pen's mitres, and a margin for the
    // pixels an edge shares with its neighbour.
    const double margin = std::max(width, height) / 2048.0;
    pdf_batches::BatchPlanner planner(width, height);
    constexpr std::uint32_t kShapes = 0;  // every path: each is painted on its own
    constexpr std::uint32_t kTexts = 1;   // every simple text run: drawn by cairo
    std::vector<PageOp> ops;
    ops.reserve(page.parts().size());
    std::vector<PdfPaint> path_paints(page.paths().size());
    std::vector<pdf_batches::Box> run_boxes;
    std::vector<GlyphRun> runs;
    std::vector<PdfColor> run_colors;
    std::vector<PageKeptLayout> kept;
    pdf_text::TextLayouter layouter(cr, export_font_map_for_thread(fonts));

    for (const PdfPage::Part& part : page.parts()) {
        switch (part.kind) {
            case PdfPage::PartKind::Path: {
                const PdfPage::PathPart& path = page.paths()[part.index];
                const PagePathShape shape = page_path_shape(page, path);
                PdfPaint paint{path.paint.fill, path.paint.stroke, path.paint.stroke_width};
                if (!pdf_paints(paint.fill) || !shape.has_area) paint.fill.reset();
                if (!pdf_paints(paint.stroke) || !(paint.stroke_width > 0.0)) paint.stroke.reset();
                if (!paint.fill && !paint.stroke) break;
                const double reach = (paint.stroke ? paint.stroke_width * kPdfMiterLimit / 2.0 : 0.0) + margin;
                path_paints[part.index] = paint;
                ops.push_back({PageOpKind::Path, part.index, planner.add(kShapes, widened_box(shape.box, reach))});
                break;
            }
            case PdfPage::PartKind::Text: {
                const PdfText& text = page.texts()[part.index];
                const LaidOutText* laid_out = layouter.layout(text);
                if (laid_out == nullptr || !(text.color.alpha > 0.0)) break;
                double origin_x = 0.0;
                double origin_y = 0.0;
                layouter.origin(text, *laid_out, origin_x, origin_y);
                const pdf_batches::Box& e = laid_out->extent;
                const pdf_batches::Box box = widened_box(
                    {origin_x + e.x0, origin_y + e.y0, origin_x + e.x1, origin_y + e.y1}, margin);
                if (laid_out->layout) {
                    ops.push_back({PageOpKind::Layout, static_cast<std::uint32_t>(kept.size()), planner.add_alone(box)});
                    kept.push_back({laid_out->layout.get(), origin_x, origin_y, text.color});
                    break;
                }
                for (const GlyphRun& run : laid_out->runs) {
                    ops.push_back({PageOpKind::Run, static_cast<std::uint32_t>(runs.size()), planner.add(kTexts, box)});
                    GlyphRun placed{run.font, run.text, run.glyphs, run.clusters};
                    for (cairo_glyph_t& glyph : placed.glyphs) {
                        glyph.x += origin_x;
                        glyph.y += origin_y;
                    }
                    runs.push_back(std::move(placed));
                    run_colors.push_back(text.color);
                    run_boxes.push_back(box);
                }
                break;
            }
            case PdfPage::PartKind::Image: {
                const PdfRect& r = page.images()[part.index].rect;
                ops.push_back({PageOpKind::Image, part.index,
                               planner.add_alone(widened_box({r.x, r.y, r.x + r.width, r.y + r.height}, margin))});
                break;
            }
            case PdfPage::PartKind::Svg: {
                const PdfRect& r = page.drawings()[part.index].clip;
                ops.push_back({PageOpKind::Svg, part.index,
                               planner.add_alone(widened_box({r.x, r.y, r.x + r.width, r.y + r.height}, margin))});
                break;
            }
        }
    }

    // The operations batch by batch, in painting order within each. Paths go into the
    // content stream; what lies between two of them goes onto one page of the side
    // document, drawn there in its order. The two halves share nothing but the order of
    // the batches: the content (and its compression) is written on a second thread
    // while cairo draws the side document on this one, whose font map the texts were
    // laid out in.
    std::stable_sort(ops.begin(), ops.end(), [](const PageOp& a, const PageOp& b) { return a.batch < b.batch; });
    std::vector<std::pair<std::size_t, std::size_t>> batches;  // [first, end) in `ops`
    for (std::size_t first = 0; first < ops.size();) {
        std::size_t end = first + 1;
        while (end < ops.size() && ops[end].batch == ops[first].batch) ++end;
        batches.emplace_back(first, end);
        first = end;
    }

    PdfContent content(height);
    Result<Bytes> stream = Bytes{};
    const auto write_content = [&] {
        bool form_open = false;
        std::size_t forms = 0;
        for (const auto& [first, end] : batches) {
            if (ops[first].kind == PageOpKind::Path) {
                if (form_open) ++forms;
                form_open = false;
                for (std::size_t i = first; i < end; ++i) {
                    content.path(page, page.paths()[ops[i].index], path_paints[ops[i].index]);
                }
            } else if (!form_open) {
                content.form(forms);
                form_open = true;
            }
        }
        stream = deflated(content.finished());
    };

    const auto draw_side = [&]() -> Status {
        std::optional<ExportFontScope> drawing_fonts;
        std::string batch_text;
        std::vector<cairo_glyph_t> batch_glyphs;
        std::vector<cairo_text_cluster_t> batch_clusters;
        std::map<std::pair<cairo_scaled_font_t*, std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, double>>,
                 std::uint32_t>
            run_styles;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sub_batches;  // (sub-batch, run) of a text batch
        pdf_batches::BatchPlanner inner(width, height);  // restarted for each text batch
        for (const auto& [first, end] : batches) {
            const PageOp& lead = ops[first];
            if (lead.kind == PageOpKind::Path) {
                side.end_page();
                continue;
            }
            side.page_open = true;
            switch (lead.kind) {
                case PageOpKind::Path: break;
                case PageOpKind::Run: {
                    // Runs of one font and colour drawn at once, each after the runs of
                    // other fonts and colours it overlaps.
                    // Runs all of one font and colour make one draw, in their order,
                    // as the planner would put them (it has nothing to part them by).
                    sub_batches.clear();
                    bool one_style = true;
                    for (std::size_t i = first; i < end; ++i) {
                        const std::uint32_t r = ops[i].index;
                        const std::uint32_t style = run_style(run_styles, runs[r], run_colors[r]);
                        one_style = one_style && (sub_batches.empty() || style == sub_batches.front().first);
                        sub_batches.emplace_back(style, r);
                    }
                    if (one_style) {
                        for (auto& sub : sub_batches) sub.first = 0;
                    } else {
                        inner.restart();
                        for (auto& sub : sub_batches) sub.first = inner.add(sub.first, run_boxes[sub.second]);
                    }
                    std::stable_sort(sub_batches.begin(), sub_batches.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
                    for (std::size_t s = 0; s < sub_batches.size();) {
                        std::size_t t = s + 1;
                        while (t < sub_batches.size() && sub_batches[t].first == sub_batches[s].first) ++t;
                        batch_text.clear();
                        batch_glyphs.clear();
                        batch_clusters.clear();
                        for (std::size_t i = s; i < t; ++i) {
                            const GlyphRun& run = runs[sub_batches[i].second];
                            batch_text += run.text;
                            batch_glyphs.insert(batch_glyphs.end(), run.glyphs.begin(), run.glyphs.end());
                            batch_clusters.insert(batch_clusters.end(), run.clusters.begin(), run.clusters.end());
                        }
                        const std::uint32_t r = sub_batches[s].second;
                        cairo_set_scaled_font(cr, runs[r].font);
                        set_pdf_source(cr, run_colors[r]);
                        cairo_show_text_glyphs(cr, batch_text.data(), static_cast<int>(batch_text.size()),
                                               batch_glyphs.data(), static_cast<int>(batch_glyphs.size()),
                                               batch_clusters.data(), static_cast<int>(batch_clusters.size()),
                                               static_cast<cairo_text_cluster_flags_t>(0));
                        s = t;
                    }
                    break;
                }
                case PageOpKind::Layout: {
                    const PageKeptLayout& layout = kept[lead.index];
                    cairo_save(cr);
                    set_pdf_source(cr, layout.color);
                    cairo_move_to(cr, layout.x, layout.y);
                    pango_cairo_show_layout(cr, layout.layout);
                    cairo_restore(cr);
                    break;
                }
                case PageOpKind::Image: draw_page_image(cr, page.images()[lead.index]); break;
                case PageOpKind::Svg: {
                    if (!drawing_fonts) drawing_fonts.emplace(fonts);
                    if (auto drawn = draw_page_svg(cr, page.drawings()[lead.index]); !drawn) return drawn;
                    break;
                }
            }
        }
        side.end_page();
        cairo_destroy(side.cr);
        side.cr = nullptr;
        cairo_surface_finish(side.surface);
        if (cairo_surface_status(side.surface) != CAIRO_STATUS_SUCCESS) {
            return fail(" librsvg conversion error {}", cairo_status_to_string(cairo_surface_status(side.surface)));
        }
        return {};
    };

    // The side document on the calling thread (worker 0), the content on the other
    // worker; whichever half no worker took runs here after.
    Status side_drawn;
    bool side_done = false;
    std::atomic<bool> content_taken{false};
    const bool two_threads = page.paths().size() >= kPdfPathsForSecondThread;
    lib_utils::parallel_for_each(2, two_threads ? 2 : 1, [&](std::size_t worker, std::size_t) {
        if (worker == 0 && !side_done) {
            side_done = true;
            side_drawn = draw_side();
        }
        if (!content_taken.exchange(true)) write_content();
    });
    if (!side_done) side_drawn = draw_side();
    if (!content_taken.exchange(true)) write_content();
    if (!side_drawn) return std::unexpected(side_drawn.error());
    if (!stream) return std::unexpected(stream.error());

    // The file: catalogue, page tree, page, its content, the document information, and
    // the side document's pages as forms with what they use.
    pdf::Writer writer;
    const std::uint32_t catalogue = writer.reserve();
    const std::uint32_t tree = writer.reserve();
    const std::uint32_t page_object = writer.reserve();
    const std::uint32_t content_object = writer.reserve();
    const std::uint32_t info = writer.reserve();
    std::string forms;
    if (side.pages > 0) {
        auto reader = pdf::Reader::open(side.bytes);
        if (!reader) return std::unexpected(reader.error());
        auto side_pages = reader->pages();
        if (!side_pages) return std::unexpected(side_pages.error());
        if (side_pages->size() < side.pages) return fail(" librsvg conversion error a page went missing");
        pdf::Importer importer(*reader, writer);
        for (std::size_t i = 0; i < side.pages; ++i) {
            auto form = importer.page_as_form((*side_pages)[i]);
            if (!form) return std::unexpected(form.error());
            forms += fmt::format("/x{} {} 0 R ", i, *form);
        }
    }
    writer.put_stream(content_object, "/Filter /FlateDecode", *stream);
    std::string resources;
    if (const std::string states = content.graphics_states(); !states.empty()) {
        resources += "/ExtGState << " + states + ">> ";
    }
    if (!forms.empty()) resources += "/XObject << " + forms + ">> ";
    writer.put(page_object,
               fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [ 0 0 {} {} ] /Contents {} 0 R /Group << /Type "
                           "/Group /S /Transparency /I true /CS /DeviceRGB >> /Resources << {}>> >>",
                           tree, page_size_text(width), page_size_text(height), content_object, resources));
    writer.put(tree, fmt::format("<< /Type /Pages /Kids [ {} 0 R ] /Count 1 >>", page_object));
    writer.put(catalogue, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", tree));
    writer.put(info, fmt::format("<< /Producer (cairo {} (https://cairographics.org)) /CreationDate {} >>",
                                 cairo_version_string(), pdf_date(created.value_or(std::time(nullptr)))));
    return std::move(writer).finish(catalogue, info);
}

}  // namespace lib_utils::image
