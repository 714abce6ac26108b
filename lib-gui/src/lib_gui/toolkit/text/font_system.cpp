/*
 * Opens each font twice over the same bytes, with HarfBuzz for shaping and character lookup and
 * with FreeType for glyph images, and paints finished layouts from those images. The constructor
 * fills the list of faces, and a layout's glyphs refer to faces by their index in it. Measuring
 * and drawing take the same walk over the layout, so the rows measured are the rows painted. Both
 * change the faces' size settings and the image cache without a lock, so calls on one font system
 * must not overlap.
 */
#include "lib_gui/toolkit/text/font_system.hpp"

#include <algorithm>
#include <cmath>

#include "lib_gui/toolkit/text/font_system_impl.hpp"
#include FT_OUTLINE_H
#include "lib_utils/log.hpp"

namespace lib_gui::text {

namespace {

constexpr std::string_view kLogTarget = "lib_gui::text";

// The glyph image cache is cleared when it grows past this many images (a few MB at
// most), so a long session of ever new texts can't grow it without bound.
constexpr std::size_t kMaxGlyphImages = 4096;

// Opens the face inside the shared bytes for shaping, reading them in place. The
// rasteriser's face is opened on the first glyph image (opening a CJK face there
// costs far more than shaping a label), so fonts a text never falls back to cost
// little.
bool open_face(Face& face) {
    // The blob borrows these bytes and has no destroy callback, so `face.bytes` must outlive the
    // HarfBuzz font.
    const auto& bytes = face.bytes.bytes;
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* hb_face = hb_face_create(blob, face.bytes.face_index);
    hb_blob_destroy(blob);
    // HarfBuzz gives an empty face, not null, for data it can't read, so the glyph count is the
    // test.
    if (hb_face_get_glyph_count(hb_face) == 0) {
        hb_face_destroy(hb_face);
        return false;
    }
    face.hb = hb_font_create(hb_face);
    // The font holds its own reference to the face; this drops only ours.
    hb_face_destroy(hb_face);
    return true;
}

// A failed opening is remembered in `ft_failed`, so a bad font isn't parsed again for every glyph.
bool open_rasteriser_face(FT_Library library, Face& face) {
    if (face.ft) return true;
    if (face.ft_failed || !library) return false;
    const auto& bytes = face.bytes.bytes;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(face.bytes.face_index), &face.ft) != 0) {
        face.ft = nullptr;
        face.ft_failed = true;
        return false;
    }
    return true;
}

// Must run before FT_Done_FreeType, which frees any face still open in the library.
void close_face(Face& face) {
    if (face.hb) hb_font_destroy(face.hb);
    if (face.ft) FT_Done_Face(face.ft);
    face.hb = nullptr;
    face.ft = nullptr;
}

// Any failure returns an empty image, which the caller caches and the drawing skips.
GlyphImage rasterise(FT_Library library, Face& face, const GlyphImageKey& key) {
    GlyphImage out;
    if (!open_rasteriser_face(library, face)) return out;
    if (face.ft_size != key.size) {
        // At 72 dpi a point is a pixel, so the 26.6 size passes unchanged: 16 pixels is 1024. The
        // zero width means the same as the height.
        if (FT_Set_Char_Size(face.ft, 0, key.size, 72, 72) != 0) return out;
        face.ft_size = key.size;
    }
    if (FT_Load_Glyph(face.ft, key.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return out;
    FT_GlyphSlot slot = face.ft->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The outline moves in 1/64 pixels before it is rendered: phase 3 shifts it by 48/64,
        // three quarters of a pixel.
        FT_Outline_Translate(&slot->outline, key.x_phase * 16, 0);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<std::int32_t>(bitmap.width);
    out.height = static_cast<std::int32_t>(bitmap.rows);
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (std::int32_t y = 0; y < out.height; ++y) {
        // FreeType's rows may be padded, so they are stepped by `pitch`, while `coverage` is
        // packed at `width` bytes a row.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y) * out.width;
        for (std::int32_t x = 0; x < out.width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit a pixel, highest bit first: x = 10 reads byte 1 with mask 0x20.
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                dst[x] = row[x];
            } else {
                dst[x] = 0;  // no colour fonts among ours
            }
        }
    }
    return out;
}

}  // namespace

// With the scale set to the 26.6 size, HarfBuzz reports advances and offsets in 1/64 pixels.
void FontSystem::Impl::set_shaping_size(Face& face, std::int32_t size) {
    if (face.hb_size == size) return;
    hb_font_set_scale(face.hb, size, size);
    face.hb_size = size;
}

// Glyph 0 is the font's missing-glyph box, so it doesn't count as covering the character.
bool FontSystem::Impl::covers(std::uint16_t face, char32_t c) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(faces[face].hb, c, &glyph) && glyph != 0;
}

// The reference lasts until a later call clears the cache, so use it before asking for another
// image. Clearing comes before the insertion; after it, the new image would be lost.
const GlyphImage& FontSystem::Impl::glyph_image(const GlyphImageKey& key) {
    if (auto found = glyph_images.find(key); found != glyph_images.end()) return found->second;
    if (glyph_images.size() >= kMaxGlyphImages) glyph_images.clear();
    return glyph_images.emplace(key, rasterise(library, faces[key.face], key)).first->second;
}

FontSystem::FontSystem(std::span<const UniversalFallbackFont> fonts) : impl_(std::make_unique<Impl>()) {
    // Without a library shaping still works, but every glyph image comes out empty.
    if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
    impl_->buffer = hb_buffer_create();
    impl_->language = hb_language_from_string("en-US", -1);
    const auto add = [this](std::optional<UniversalFallbackFont> font, fonts::FontBytes bytes) {
        Face face{font, std::move(bytes)};
        if (open_face(face)) {
            impl_->faces.push_back(std::move(face));
            return true;
        }
        return false;
    };
    if (!add(std::nullopt, fonts::inter_regular())) {
        OVX_ERROR("Can't open the Inter font for the text renderer");
    }
    // A font that fails takes no index: if the second of three can't be opened, the third becomes
    // face 2, after Inter at 0 and the first at 1.
    for (UniversalFallbackFont font : fonts) {
        auto bytes = fonts::fallback_font(font);
        if (!bytes) {
            OVX_WARN("Texts are drawn without {}: {}", fonts::fallback_font_name(font), bytes.error());
        } else if (!add(font, std::move(*bytes))) {
            OVX_WARN("Texts are drawn without {}: the font can't be read", fonts::fallback_font_name(font));
        }
    }
}

FontSystem::~FontSystem() {
    // The faces close before the library, and their bytes go last, with `impl_`.
    for (Face& face : impl_->faces) close_face(face);
    if (impl_->buffer) hb_buffer_destroy(impl_->buffer);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

namespace {

// Calls `fn(image, left, top)` for every glyph of `layout` with its image (from the
// glyph image cache) and the image's top-left pixel, the layout's top at row 0.
template <class Fn>
void for_each_glyph_image(FontSystem::Impl& impl, const TextLayout& layout, float font_size_px,
                          std::uint32_t box_width, Fn&& fn) {
    const std::int32_t size = to_26_6(font_size_px);
    for (const LaidOutLine& line : layout.lines) {
        // A right-to-left line wider than the box starts left of it: 130 pixels in a box of 100
        // gives an offset of -30.
        const float offset = line.right_to_left ? static_cast<float>(box_width) - line.width : 0.0f;
        for (std::uint32_t r = line.first_run; r < line.first_run + line.run_count; ++r) {
            const GlyphRun& run = layout.runs[r];
            for (std::uint32_t g = run.first_glyph; g < run.first_glyph + run.glyph_count; ++g) {
                const PlacedGlyph& glyph = layout.glyphs[g];
                const float x = offset + glyph.x;
                // Rounding down keeps the phase positive left of zero: x = -0.25 gives whole -1
                // and phase 3.
                float whole = std::floor(x);
                auto phase = static_cast<std::int32_t>(std::lround((x - whole) * 4.0f));
                // A fraction that rounds up to a full pixel carries over: x = 12.9 gives phase 4,
                // which becomes pixel 13, phase 0.
                if (phase == 4) whole += 1.0f, phase = 0;
                const GlyphImage& img =
                    impl.glyph_image({glyph.glyph, size, glyph.face, static_cast<std::uint8_t>(phase)});
                if (img.width == 0 || img.height == 0) continue;
                const auto left = static_cast<std::int32_t>(whole) + img.left;
                // The baseline is rounded to a whole row, so only horizontal positions keep
                // fractions.
                const auto top = static_cast<std::int32_t>(std::lround(glyph.y)) - img.top;
                fn(img, left, top);
            }
        }
    }
}

}  // namespace

GlyphRows FontSystem::glyph_rows(const TextLayout& layout, float font_size_px, std::uint32_t box_width) {
    GlyphRows rows;
    for_each_glyph_image(*impl_, layout, font_size_px, box_width,
                         [&](const GlyphImage& img, std::int32_t, std::int32_t top) {
                             const std::int32_t bottom = top + img.height;
                             // The first image replaces the empty rows; merging with their 0 to 0
                             // would always pull row 0 in. Rows 5 to 17 and then 3 to 12 give 3 to
                             // 17.
                             rows = rows.empty() ? GlyphRows{top, bottom}
                                                 : GlyphRows{std::min(rows.top, top), std::max(rows.bottom, bottom)};
                         });
    return rows;
}

void FontSystem::draw(const TextLayout& layout, float font_size_px, std::uint32_t box_width, std::int32_t top_px,
                      lib_utils::image::DynamicImage& image, InkBounds& bounds, lib_geometry::Color32 color) {
    for_each_glyph_image(*impl_, layout, font_size_px, box_width,
                         [&](const GlyphImage& img, std::int32_t left, std::int32_t top) {
                             // `top_px` moves the layout down to make room for overhang: with 3,
                             // an image starting at row -3 lands on row 0.
                             draw_coverage(image, bounds, left, top_px + top, img.width, img.height, img.coverage,
                                           color);
                         });
}

}  // namespace lib_gui::text
