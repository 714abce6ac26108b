/*
 * Renders an SVG, plain or compressed, into the bytes of a one-page PDF, drawing its text with a
 * given set of font files. The font set is a private Fontconfig configuration built from those
 * files plus alias rules. A scope object makes a Pango font map over that configuration the
 * thread's default while librsvg draws, then puts the former one back. Font maps are cached per
 * thread and matched to their set by serial number. Cairo streams the PDF into a byte buffer,
 * which is complete only once the surface is finished.
 */
#include "lib_utils/image/svg_pdf.hpp"
#include "lib_utils/image/export_font_scope.hpp"

#include <cmath>
#include <set>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "lib_utils/image/limits.hpp"
#include "lib_utils/image/svg_reading.hpp"

namespace lib_utils::image {
namespace {

// Starts at 1 because an empty thread cache holds serial 0, so no set can match a cache that was
// never filled.
std::atomic<std::uint64_t> next_export_font_serial{1};

// Escapes what matters in element text only; quotes pass through, so the result does not suit an
// attribute value. "A&B" becomes "A&amp;B".
std::string escape_fontconfig_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Lets text that asks for a file's listed family find the face under the name the font itself
// carries. A file listed as "Foo" whose face is "Foo Book" gets an alias from the first to the
// second; equal or empty names need none.
std::string alias_rules(const ExportFontDb& db) {
    std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    const auto alias = [&xml](std::string_view family, std::string_view preferred) {
        xml += "<alias binding=\"same\"><family>" + escape_fontconfig_text(family) + "</family><prefer><family>" +
               escape_fontconfig_text(preferred) + "</family></prefer></alias>\n";
    };
    for (const ExportFontFile& file : db.files) {
        if (!file.face_family.empty() && file.face_family != file.family) alias(file.family, file.face_family);
    }
    if (!db.sans_serif_family.empty()) alias("sans-serif", db.sans_serif_family);
    xml += "</fontconfig>\n";
    return xml;
}

template <class T>
using GOwned = svg_reading::GPtr<T>;
using svg_reading::take_gerror_text;

// One Pango font map per thread and font set: font maps must stay on their thread,
// and keeping it spares loading the faces again at the next conversion.
struct ThreadExportFontMap {
    std::uint64_t serial = 0;
    PangoFontMap* map = nullptr;
    ~ThreadExportFontMap() {
        if (map) g_object_unref(map);
    }
};

// The cache keeps ownership of the returned map. A thread holds one map at a time, so a call with
// another set releases the previous map, and alternating between two sets rebuilds it at each
// change.
PangoFontMap* export_font_map_for_thread(const ExportFontSet& fonts) {
    thread_local ThreadExportFontMap cached;
    if (cached.map == nullptr || cached.serial != fonts.serial()) {
        if (cached.map) g_object_unref(cached.map);
        cached.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(cached.map), static_cast<FcConfig*>(fonts.config()));
        cached.serial = fonts.serial();
    }
    return cached.map;
}


// Cairo may call this many times per document, so each piece is appended; `closure` must be the
// Bytes buffer given at surface creation.
cairo_status_t append_pdf_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<const ExportFontSet> ExportFontSet::build(const ExportFontDb& db) {
    FcConfig* config = FcConfigCreate();
    const std::string rules = alias_rules(db);
    (void)FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse);
    (void)FcConfigBuildFonts(config);
    std::set<std::string> added;
    for (const ExportFontFile& file : db.files) {
        // A collection named for several families is added once; a missing file is
        // left out, as the header says.
        if (!added.insert(file.path).second) continue;
        (void)FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.path.c_str()));
    }
    return std::shared_ptr<const ExportFontSet>(new ExportFontSet(config, next_export_font_serial.fetch_add(1)));
}

// The default getter returns a borrowed map, so a reference is taken before the default is
// replaced; otherwise the old map could be freed before the destructor restores it. Pango's
// default is per thread, so a scope must end on the thread that began it.
ExportFontScope::ExportFontScope(const ExportFontSet& fonts)
    : previous_(g_object_ref(pango_cairo_font_map_get_default())) {
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(export_font_map_for_thread(fonts)));
}

ExportFontScope::~ExportFontScope() {
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(previous_));
    g_object_unref(previous_);
}

ExportFontSet::~ExportFontSet() { FcConfigDestroy(static_cast<FcConfig*>(config_)); }

// Gives the first family name of each loaded face, so a file with several faces can repeat a name.
std::vector<std::string> ExportFontSet::families() const {
    std::vector<std::string> out;
    FcFontSet* set = FcConfigGetFonts(static_cast<FcConfig*>(config_), FcSetApplication);
    if (set == nullptr) return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
            out.emplace_back(reinterpret_cast<const char*>(family));
        }
    }
    return out;
}

Result<Bytes> svg_to_pdf(std::span<const std::uint8_t> svg, const ExportFontSet& fonts) {
    Result<std::optional<Bytes>> inflated = svg_reading::inflated_svg(svg);
    if (!inflated) return std::unexpected(std::move(inflated).error());
    if (*inflated) svg = **inflated;
    Result<GOwned<RsvgHandle>> read = svg_reading::read_svg_handle(svg);
    if (!read) return std::unexpected(std::move(read).error());
    GOwned<RsvgHandle> handle = std::move(*read);
    GError* error = nullptr;
    // At 72 dpi one pixel equals one PDF point: a width of "2in" becomes 144.
    rsvg_handle_set_dpi(handle.get(), 72.0);

    gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle view_box{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &has_width, &width, &has_height, &height, &has_view_box,
                                         &view_box);
    // The view box wins over width and height: "0 0 200 100" gives a page of 200 by 100 points
    // even when width says "50mm".
    double page_width = view_box.width, page_height = view_box.height;
    if (!has_view_box && !rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &page_width, &page_height)) {
        return fail(" librsvg conversion error the document has no size");
    }
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(page_width > 0.0) || !(page_height > 0.0) || !std::isfinite(page_width) || !std::isfinite(page_height)) {
        return fail(" librsvg conversion error the document has no size");
    }

    // Declared before the surface guard so that it is destroyed after it: on an early return,
    // destroying the surface may still write here.
    Bytes out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_pdf_bytes, &out, page_width, page_height);
    struct SurfaceRelease {
        cairo_surface_t* s;
        ~SurfaceRelease() { cairo_surface_destroy(s); }
    } surface_release{surface};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return fail(" librsvg conversion error {}", cairo_status_to_string(cairo_surface_status(surface)));
    }
    // Parts that PDF cannot express are rasterised at 108 dpi, so a 200 by 100 point area takes
    // 300 by 150 pixels.
    cairo_surface_set_fallback_resolution(surface, 72.0 * 1.5, 72.0 * 1.5);
    {
        const ExportFontScope scope(fonts);
        cairo_t* cr = cairo_create(surface);
        const RsvgRectangle viewport{0.0, 0.0, page_width, page_height};
        const gboolean drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
        cairo_destroy(cr);
        if (!drawn) return fail(" librsvg conversion error {}", take_gerror_text(error, "drawing failed"));
    }
    // Finishing writes the rest of the PDF into `out`. Left to the guard, that would happen only
    // after the return value had been made, and the caller would get a truncated file.
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return fail(" librsvg conversion error {}", cairo_status_to_string(cairo_surface_status(surface)));
    }
    return out;
}

}  // namespace lib_utils::image
