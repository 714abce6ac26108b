#pragma once
// Texts laid out as librsvg lays out a one-line SVG "text" (pdf_page.hpp says how) and
// taken apart into runs of placed glyphs, one font each, that cairo can draw as they
// are (as Pango's cairo renderer draws them, clusters and all, so that the text stays
// extractable); a text Pango must draw itself (right to left, unknown characters) is
// kept as its layout. Only the image library's sources include this header.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "lib_utils/image/pdf_batches.hpp"
#include "lib_utils/image/pdf_page.hpp"

namespace lib_utils::image::pdf_text {

template <class T>
struct GUnref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GHeld = std::unique_ptr<T, GUnref<T>>;
struct AttrListUnref {
    void operator()(PangoAttrList* list) const {
        if (list) pango_attr_list_unref(list);
    }
};

// One run of a laid-out text: its glyphs in one font, with the text they stand for.
struct GlyphRun {
    cairo_scaled_font_t* font = nullptr;
    std::string text;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
};

// A text laid out once, its glyphs placed from an origin at (0, 0).
struct LaidOutText {
    double width = 0.0;        // the advance
    double baseline = 0.0;     // below the layout's top
    pdf_batches::Box extent;   // the logical and ink rectangles together
    std::vector<GlyphRun> runs;  // each holding a reference to its font
    GHeld<PangoLayout> layout;   // kept for a text Pango must draw itself
    LaidOutText() = default;
    LaidOutText(const LaidOutText&) = delete;
    LaidOutText& operator=(const LaidOutText&) = delete;
    ~LaidOutText();
};

// The text as XML's default space handling leaves a text element's only content: line
// breaks removed, tabs made spaces, the ends trimmed and runs of spaces made one.
std::string folded_text(std::string_view text);

// Lays texts out for the cairo context `cr` (its font options) in the fonts of `map`,
// one Pango context per language; a text met again (a face name on many signs) is laid
// out once. Lives as long as the runs it handed out are used.
class TextLayouter {
public:
    TextLayouter(cairo_t* cr, PangoFontMap* map);
    ~TextLayouter();
    TextLayouter(const TextLayouter&) = delete;
    TextLayouter& operator=(const TextLayouter&) = delete;

    // The layout of `text`; null for a text with nothing to draw.
    const LaidOutText* layout(const PdfText& text);
    // Where Pango's cairo renderer starts a laid-out text: the anchor moved by the
    // advance and the baseline, as cairo's current point holds it (in 1/256 units).
    void origin(const PdfText& text, const LaidOutText& laid_out, double& x, double& y) const;

private:
    std::unique_ptr<LaidOutText> lay_out(std::string_view folded, const PdfText& text);
    PangoContext* context(const std::string& language);
    // The attributes of a text of that family and size (made once, shared by layouts).
    PangoAttrList* attributes(const PdfText& text);

    cairo_t* cr_;
    PangoFontMap* map_;
    PangoRenderer* renderer_;
    std::map<std::string, GHeld<PangoContext>> contexts_;
    std::unordered_map<std::string, std::unique_ptr<LaidOutText>> laid_out_;
    // Attribute lists by family and size; a layout per language to lay the next text
    // out in (a layout kept for Pango to draw is not reused).
    std::unordered_map<std::string, std::unique_ptr<PangoAttrList, AttrListUnref>> attributes_;
    std::map<std::string, GHeld<PangoLayout>> spare_layouts_;
};

}  // namespace lib_utils::image::pdf_text
