/*
 * Turns a text into glyph runs that cairo can draw without Pango, or keeps the Pango layout where
 * that cannot be done. A layout is built with cached attributes and a cached context, then drawn
 * through a renderer that records glyphs instead of painting them. Anything the renderer cannot
 * record clears a flag, and the whole layout is then kept in place of its runs. Results are cached
 * without position or colour, so one result serves every place the same text appears, and the
 * caller adds the origin afterwards.
 */
#include "lib_utils/image/pdf_text_layout.hpp"

#include <algorithm>

namespace lib_utils::image::pdf_text {
namespace {

// What the capturing renderer gathers while Pango draws a layout.
struct CapturedLayout {
    // Each run holds one reference to its scaled font, which whoever takes the runs has to
    // release.
    std::vector<GlyphRun> runs;
    bool simple = true;  // false: the layout must be drawn by Pango itself
};

}  // namespace
}  // namespace lib_utils::image::pdf_text

// A Pango renderer that draws nothing: it takes the glyphs Pango hands out, placed as
// Pango's cairo renderer places them.
extern "C" {
typedef struct {
    PangoRenderer parent;
    // Borrowed: it points at a local of lay_out and is set only while a layout is being drawn.
    lib_utils::image::pdf_text::CapturedLayout* out;
} OvxCaptureRenderer;
typedef struct {
    PangoRendererClass parent_class;
} OvxCaptureRendererClass;
}

G_DEFINE_TYPE(OvxCaptureRenderer, ovx_capture_renderer, PANGO_TYPE_RENDERER)

namespace lib_utils::image::pdf_text {
namespace {

// Records one item as a run, with glyph positions in cairo units relative to where the layout is
// drawn. The text bytes, glyphs and clusters have to agree, because cairo_show_text_glyphs rejects
// clusters that do not cover both exactly.
void capture_glyph_item(PangoRenderer* renderer, const char* text, PangoGlyphItem* glyph_item, int x, int y) {
    CapturedLayout& out = *reinterpret_cast<OvxCaptureRenderer*>(renderer)->out;
    PangoItem* item = glyph_item->item;
    PangoGlyphString* glyphs = glyph_item->glyphs;
    // An odd bidi level means right to left.
    const bool backward = (item->analysis.level & 1) != 0;
    cairo_scaled_font_t* font =
        item->analysis.font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)) : nullptr;
    if (backward || font == nullptr) {
        out.simple = false;
        return;
    }
    GlyphRun run;
    const double base_x = static_cast<double>(x) / PANGO_SCALE;
    const double base_y = static_cast<double>(y) / PANGO_SCALE;
    // The advance is summed as an integer in Pango units and divided only when a glyph is placed,
    // so no rounding error builds up along the run.
    int x_position = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& gi = glyphs->glyphs[i];
        if (gi.glyph != PANGO_GLYPH_EMPTY) {
            if ((gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) {
                // Pango draws a box for an unknown character (none for a space).
                if (gi.glyph != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) out.simple = false;
            } else {
                // With base_x 10, x_position 5120 and x_offset 512, the glyph lands at 10 + 5632 /
                // 1024 = 15.5.
                const double cx = base_x + static_cast<double>(x_position + gi.geometry.x_offset) / PANGO_SCALE;
                const double cy = gi.geometry.y_offset == 0
                                      ? base_y
                                      : base_y + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
                run.glyphs.push_back({gi.glyph, cx, cy});
            }
        }
        // Skipped glyphs advance the position too, otherwise the glyphs after an unknown space
        // would move left.
        x_position += gi.geometry.width;
    }
    PangoGlyphItemIter iter;
    if (pango_glyph_item_iter_init_start(&iter, glyph_item, text)) {
        do {
            int num_glyphs = iter.end_glyph - iter.start_glyph;
            // For a cluster of glyphs 2 to 4 (end excluded) this runs from min(2, 5) = 2 to max(3,
            // 4) = 4, so it visits 2 and 3. The bounds also suit descending glyph order, though
            // backward items have already returned.
            for (int i = std::min(iter.start_glyph, iter.end_glyph + 1); i < std::max(iter.start_glyph + 1, iter.end_glyph);
                 ++i) {
                const PangoGlyphInfo& gi = glyphs->glyphs[i];
                // Leaves out exactly the glyphs the loop above did not store. An unknown space
                // thus becomes a cluster of one byte and no glyphs, and the counts still add up.
                if (gi.glyph == PANGO_GLYPH_EMPTY || (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) --num_glyphs;
            }
            run.clusters.push_back({iter.end_index - iter.start_index, num_glyphs});
        } while (pango_glyph_item_iter_next_cluster(&iter));
    }
    // The flag belongs to the whole layout, so once one item has failed, later items are not
    // stored either.
    if (!out.simple) return;
    run.text.assign(text + item->offset, static_cast<std::size_t>(item->length));
    // The run outlives the Pango font that lent this pointer, so it takes a reference of its own.
    run.font = cairo_scaled_font_reference(font);
    out.runs.push_back(std::move(run));
}

// A bare glyph string comes without its text, so no clusters can be made from it.
void capture_glyphs(PangoRenderer* renderer, PangoFont*, PangoGlyphString*, int, int) {
    reinterpret_cast<OvxCaptureRenderer*>(renderer)->out->simple = false;
}
void capture_rectangle(PangoRenderer* renderer, PangoRenderPart, int, int, int, int) {
    reinterpret_cast<OvxCaptureRenderer*>(renderer)->out->simple = false;
}
void capture_trapezoid(PangoRenderer* renderer, PangoRenderPart, double, double, double, double, double, double) {
    reinterpret_cast<OvxCaptureRenderer*>(renderer)->out->simple = false;
}
void capture_shape(PangoRenderer* renderer, PangoAttrShape*, int, int) {
    reinterpret_cast<OvxCaptureRenderer*>(renderer)->out->simple = false;
}

}  // namespace
}  // namespace lib_utils::image::pdf_text

static void ovx_capture_renderer_init(OvxCaptureRenderer* renderer) { renderer->out = nullptr; }

// Overriding draw_glyph_item matters most: Pango's default would pass on only glyph strings,
// without the text the clusters need.
static void ovx_capture_renderer_class_init(OvxCaptureRendererClass* klass) {
    PangoRendererClass* renderer = PANGO_RENDERER_CLASS(klass);
    renderer->draw_glyph_item = lib_utils::image::pdf_text::capture_glyph_item;
    renderer->draw_glyphs = lib_utils::image::pdf_text::capture_glyphs;
    renderer->draw_rectangle = lib_utils::image::pdf_text::capture_rectangle;
    renderer->draw_trapezoid = lib_utils::image::pdf_text::capture_trapezoid;
    renderer->draw_shape = lib_utils::image::pdf_text::capture_shape;
}

namespace lib_utils::image::pdf_text {
namespace {

// Rounds a non-negative value to the nearest unit: 12.3 gives 12595.2, then 12595.7 after adding
// the half, cut to 12595.
int pango_units(double v) { return static_cast<int>(v * PANGO_SCALE + 0.5); }

}  // namespace

// write_pdf_page copies these font pointers into its placed runs without taking references, so the
// layouter that owns this object must live until they are drawn.
LaidOutText::~LaidOutText() {
    for (GlyphRun& run : runs) cairo_scaled_font_destroy(run.font);
}

// The text as XML's default space handling leaves a text element's only content: line
// breaks removed, tabs made spaces, the ends trimmed and runs of spaces made one.
std::string folded_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A space is only remembered here and written before the next kept character, which drops
    // spaces at both ends. " a \t b " gives "a b", while "a\nb" gives "ab".
    bool space = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') continue;
        if (c == ' ' || c == '\t') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

int pdf_pango_units(double v) { return static_cast<int>(v * PANGO_SCALE + 0.5); }

// Takes no reference to the context or the font map; both must outlive the layouter.
TextLayouter::TextLayouter(cairo_t* cr, PangoFontMap* map)
    : cr_(cr), map_(map), renderer_(PANGO_RENDERER(g_object_new(ovx_capture_renderer_get_type(), nullptr))) {}

TextLayouter::~TextLayouter() { g_object_unref(renderer_); }

// Returns null when nothing is left after folding. Otherwise the result belongs to the cache, and
// the caller must not free it. Colour, position and anchor are not in the key, as they do not
// change the layout.
const LaidOutText* TextLayouter::layout(const PdfText& text) {
    std::string key = folded_text(text.text);
    if (key.empty()) return nullptr;
    const std::size_t text_size = key.size();
    // The separators keep neighbouring fields apart, so "ab" with "c" does not match "a" with
    // "bc".
    key += '\0';
    key += text.language;
    key += '\0';
    key += text.font_family;
    key += '\0';
    key.append(reinterpret_cast<const char*>(&text.font_size), sizeof text.font_size);
    auto [at, fresh] = laid_out_.try_emplace(std::move(key));
    // The key has been moved into the map, so the folded text is read back from the front of the
    // stored key.
    if (fresh) at->second = lay_out(std::string_view(at->first).substr(0, text_size), text);
    return at->second.get();
}

// Gives the layout's top left corner. A middle-anchored text at x 100, y 50 with width 30 and
// baseline 12 starts at 85, 38.
void TextLayouter::origin(const PdfText& text, const LaidOutText& laid_out, double& x, double& y) const {
    double anchor = 0.0;
    if (text.anchor == PdfTextAnchor::Middle) anchor = -laid_out.width / 2.0;
    if (text.anchor == PdfTextAnchor::End) anchor = -laid_out.width;
    // Going through cairo's current point rounds the origin to cairo's fixed-point grid, as
    // happens when a kept layout is placed with cairo_move_to. The path is then cleared so that
    // nothing is left in the shared context.
    cairo_move_to(cr_, text.x + anchor, text.y - laid_out.baseline);
    cairo_get_current_point(cr_, &x, &y);
    cairo_new_path(cr_);
}

std::unique_ptr<LaidOutText> TextLayouter::lay_out(std::string_view folded, const PdfText& text) {
    auto out = std::make_unique<LaidOutText>();
    // The language's spare layout when there is one: every setting below is made
    // afresh, so a layout used before lays the text out as a new one would.
    GHeld<PangoLayout>& spare = spare_layouts_[text.language];
    GHeld<PangoLayout> layout = spare ? std::move(spare) : GHeld<PangoLayout>(pango_layout_new(context(text.language)));
    pango_layout_set_attributes(layout.get(), attributes(text));
    pango_layout_set_text(layout.get(), folded.data(), static_cast<int>(folded.size()));
    pango_layout_set_auto_dir(layout.get(), FALSE);
    PangoRectangle ink{};
    PangoRectangle logical{};
    pango_layout_get_extents(layout.get(), &ink, &logical);
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout.get(), &width, &height);
    out->width = static_cast<double>(width) / PANGO_SCALE;
    out->baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    const auto units = [](int v) { return static_cast<double>(v) / PANGO_SCALE; };
    // The union of ink and logical boxes, since glyphs may reach outside their advances. Ink from
    // -512 to 9728 and logical from 0 to 9216 give -0.5 to 9.5.
    out->extent = {units(std::min(ink.x, logical.x)), units(std::min(ink.y, logical.y)),
                   units(std::max(ink.x + ink.width, logical.x + logical.width)),
                   units(std::max(ink.y + ink.height, logical.y + logical.height))};
    CapturedLayout captured;
    reinterpret_cast<OvxCaptureRenderer*>(renderer_)->out = &captured;
    // Drawn at 0, 0 so that the runs can be reused at any origin.
    pango_renderer_draw_layout(renderer_, layout.get(), 0, 0);
    reinterpret_cast<OvxCaptureRenderer*>(renderer_)->out = nullptr;
    out->runs = std::move(captured.runs);
    if (!captured.simple) {
        // Items before the failing one may already have stored runs. Their fonts are released here
        // and the list emptied, so the destructor does not release them again.
        for (GlyphRun& run : out->runs) cairo_scaled_font_destroy(run.font);
        out->runs.clear();
        // The language's spare slot stays empty, so the next text gets a new layout and cannot
        // overwrite this one.
        out->layout = std::move(layout);
    } else {
        spare_layouts_[text.language] = std::move(layout);
    }
    return out;
}

// Shared by texts of the same family and size; the cache owns the list and callers only borrow it.
PangoAttrList* TextLayouter::attributes(const PdfText& text) {
    std::string key = text.font_family;
    key += '\0';
    key.append(reinterpret_cast<const char*>(&text.font_size), sizeof text.font_size);
    auto [at, fresh] = attributes_.try_emplace(std::move(key));
    if (!fresh) return at->second.get();
    // The family, upright, normal weight and stretch, at the size; no letter spacing;
    // over the whole text, whatever its length.
    PangoAttrList* list = pango_attr_list_new();
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, text.font_family.c_str());
    pango_font_description_set_style(description, PANGO_STYLE_NORMAL);
    pango_font_description_set_weight(description, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_stretch(description, PANGO_STRETCH_NORMAL);
    pango_font_description_set_size(description, pango_units(text.font_size));
    PangoAttribute* font = pango_attr_font_desc_new(description);
    pango_font_description_free(description);
    PangoAttribute* spacing = pango_attr_letter_spacing_new(0);
    for (PangoAttribute* attribute : {font, spacing}) {
        attribute->start_index = PANGO_ATTR_INDEX_FROM_TEXT_BEGINNING;
        attribute->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(list, attribute);
    }
    at->second.reset(list);
    return list;
}

// Made once per language and kept, so the surface's font options are read only at the first use.
PangoContext* TextLayouter::context(const std::string& language) {
    auto found = contexts_.find(language);
    if (found != contexts_.end()) return found->second.get();
    // As librsvg makes its contexts: 72 units an inch, unrounded glyph positions, the
    // surface's font options, left to right, upright.
    GHeld<PangoContext> context(pango_font_map_create_context(map_));
    pango_cairo_update_context(cr_, context.get());
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    pango_cairo_context_set_resolution(context.get(), 72.0);
    // An empty language leaves the context with Pango's default one.
    if (!language.empty()) pango_context_set_language(context.get(), pango_language_from_string(language.c_str()));
    pango_context_set_base_gravity(context.get(), PANGO_GRAVITY_SOUTH);
    pango_context_set_base_dir(context.get(), PANGO_DIRECTION_LTR);
    return contexts_.emplace(language, std::move(context)).first->second.get();
}

}  // namespace lib_utils::image::pdf_text
