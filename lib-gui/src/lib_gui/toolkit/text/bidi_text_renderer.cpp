/*
 * Turns a text request into an uploaded texture and keeps the result, so that the same request
 * later costs a lookup. `render` works out the pixel box, lays the text out, measures its ink
 * rows, draws it into an image, uploads that and caches the outcome. Lookups use a view that
 * borrows the text and fonts, while stored keys own copies and hash and compare through the same
 * kind of view. One use counter stamps textures and font systems alike, and `evict` drops the
 * lowest stamps once a cache is over its limit.
 */
#include "lib_gui/toolkit/text/bidi_text_renderer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/core.h>

#include "lib_gui/toolkit/text/font_system.hpp"
#include "lib_gui/toolkit/text/text_canvas.hpp"

namespace lib_gui::text {

namespace {

// The fonts of a request without repeats, in their order (at most one of each of
// the six fonts): a fixed array, so a cache hit allocates nothing.
struct UniqueFonts {
    std::array<UniversalFallbackFont, 6> fonts{};
    std::size_t count = 0;

    // The first occurrence keeps its place: A, B, A becomes A, B. Order is part of the key, so B,
    // A is a different request.
    explicit UniqueFonts(std::span<const UniversalFallbackFont> input) {
        for (UniversalFallbackFont font : input) {
            const auto end = fonts.begin() + static_cast<std::ptrdiff_t>(count);
            if (count < fonts.size() && std::find(fonts.begin(), end, font) == end) fonts[count++] = font;
        }
    }
    std::span<const UniversalFallbackFont> span() const { return {fonts.data(), count}; }
};

// The fonts come separately because the key uses the list without repeats; the `UniqueFonts`
// behind the span must outlive the view.
detail::BidiTextKeyView view_of(const BidiTextRequest& r, std::span<const UniversalFallbackFont> fonts) {
    return {r.text, r.max_width, r.font_size, r.line_height, r.color, r.pixels_per_point, fonts};
}

// A value raised to at least 1 (NaN included).
float at_least_one(float v) { return v >= 1.0f ? v : 1.0f; }

// The result is at least 1: 0 gives 1 and 14.1 gives 15. The negated comparison also sends NaN and
// infinity to UINT32_MAX, since converting a float of 2^32 or more, or NaN, to the integer would
// be undefined.
std::uint32_t saturating_ceil(float v) {
    const float c = std::ceil(v);
    if (!(c < 4294967296.0f)) return UINT32_MAX;
    return c < 1.0f ? 1u : static_cast<std::uint32_t>(c);
}

// The key hash: 64-bit multiply-rotate mixing with fixed constants, finished with an
// avalanche step.
struct KeyHasher {
    std::uint64_t h = 0x243F6A8885A308D3ull;

    void word(std::uint64_t w) {
        h = std::rotl((h ^ w) * 0x9E3779B97F4A7C15ull, 27) * 0xBF58476D1CE4E5B9ull;
    }
    // Takes eight bytes at a time, copied with memcpy because the text may be unaligned, then a
    // last word with the remaining 0 to 7 bytes.
    void bytes(std::string_view s) {
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, s.data() + i, 8);
            word(w);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, s.data() + i, s.size() - i);
        // The length (its low 8 bits) goes into the top byte, which tells apart texts whose tails
        // differ only by trailing zero bytes: "ab" and "ab" plus a zero byte share a tail but have
        // lengths 2 and 3.
        word(tail ^ (std::uint64_t{s.size()} << 56));
    }
    std::uint64_t finish() const {
        std::uint64_t z = h;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

}  // namespace

// --- Keys ---------------------------------------------------------------------------

BidiTextCacheKey BidiTextCacheKey::from(const BidiTextRequest& r) {
    // Copies the text and the fonts, because a stored key outlives the request it came from.
    const UniqueFonts unique(r.fonts);
    return {std::string(r.text), r.max_width, r.font_size, r.line_height, r.color, r.pixels_per_point,
            std::vector<UniversalFallbackFont>(unique.span().begin(), unique.span().end())};
}

bool BidiTextCacheKey::operator==(const BidiTextCacheKey& other) const {
    return detail::same_key(detail::view_of(*this), detail::view_of(other));
}

std::uint64_t BidiTextCacheKey::hash() const { return detail::hash_key(detail::view_of(*this)); }

namespace detail {

BidiTextKeyView view_of(const BidiTextCacheKey& k) {
    return {k.text, k.max_width, k.font_size, k.line_height, k.color, k.pixels_per_point, k.fonts};
}

// Floats enter by their bit patterns, matching `same_key`: keys that compare equal must hash
// alike. A field added to the key belongs in both functions.
std::uint64_t hash_key(const BidiTextKeyView& k) {
    KeyHasher h;
    h.bytes(k.text);
    h.word(std::uint64_t{std::bit_cast<std::uint32_t>(k.max_width)} << 32 |
           std::bit_cast<std::uint32_t>(k.font_size));
    h.word(std::uint64_t{std::bit_cast<std::uint32_t>(k.line_height)} << 32 |
           std::bit_cast<std::uint32_t>(k.color.rgba));
    std::uint64_t fonts = std::bit_cast<std::uint32_t>(k.pixels_per_point);
    // Each font takes four bits, plus one so that a font of value 0 still leaves a mark: values 0
    // and 1 append the digits 1 and 2. Six fonts shift the 32 bits of the pixel scale by 24, which
    // still fits in 64.
    for (UniversalFallbackFont f : k.fonts) fonts = fonts << 4 | (static_cast<std::uint64_t>(f) + 1);
    h.word(fonts);
    return h.finish();
}

// Comparing bits makes a NaN equal to itself, so a request holding one can be found again; 0.0 and
// -0.0 count as different.
bool same_key(const BidiTextKeyView& a, const BidiTextKeyView& b) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return a.text == b.text && bits(a.max_width) == bits(b.max_width) &&
           bits(a.font_size) == bits(b.font_size) && bits(a.line_height) == bits(b.line_height) &&
           a.color == b.color && bits(a.pixels_per_point) == bits(b.pixels_per_point) &&
           std::ranges::equal(a.fonts, b.fonts);
}

}  // namespace detail

// --- Texture handles ----------------------------------------------------------------

TextureHandle::TextureHandle(std::shared_ptr<lib_res::TextureUploader> uploader, lib_res::TextureId id)
    : uploader_(std::move(uploader)), id_(id) {}

// Results share the handle by pointer, so the texture is released when the last holder lets go.
// Evicting a cache entry does not take it from a caller still keeping the result.
TextureHandle::~TextureHandle() {
    if (uploader_) uploader_->release(id_);
}

// --- The renderer -------------------------------------------------------------------

BidiTextRenderer::BidiTextRenderer(std::shared_ptr<lib_res::TextureUploader> uploader)
    : uploader_(std::move(uploader)) {}

BidiTextRenderer::~BidiTextRenderer() = default;

// Gives 0 for a request that is not cached. Asking does not refresh the stamp, so it does not
// delay eviction.
std::uint64_t BidiTextRenderer::last_used(const BidiTextRequest& request) const {
    const UniqueFonts unique(request.fonts);
    const auto found = textures_.find(view_of(request, unique.span()));
    return found == textures_.end() ? 0 : found->second.last_used;
}

// Expects a list without repeats, since `render` creates font systems from such lists; order
// counts.
bool BidiTextRenderer::has_font_system(std::span<const UniversalFallbackFont> fonts) const {
    return std::ranges::any_of(font_systems_, [&](const CachedFontResources& entry) {
        return std::ranges::equal(entry.fonts, fonts);
    });
}

// Finds or creates the system for exactly this font list and stamps it. The system sits behind a
// pointer, so growing the vector does not move it; the reference holds until `evict` removes the
// entry.
FontSystem& BidiTextRenderer::font_system(std::span<const UniversalFallbackFont> fonts, std::uint64_t now) {
    for (CachedFontResources& entry : font_systems_) {
        if (std::ranges::equal(entry.fonts, fonts)) {
            entry.last_used = now;
            return *entry.system;
        }
    }
    font_systems_.push_back({std::vector<UniversalFallbackFont>(fonts.begin(), fonts.end()),
                             std::make_unique<FontSystem>(fonts), now});
    return *font_systems_.back().system;
}

lib_utils::Result<BidiTextTexture> BidiTextRenderer::render(const BidiTextRequest& request) {
    const UniqueFonts unique(request.fonts);
    const detail::BidiTextKeyView view = view_of(request, unique.span());
    const std::uint64_t now = ++use_counter_;
    // A hit leaves before the eviction guard exists: nothing was added, so no limit can be newly
    // passed.
    if (auto found = textures_.find(view); found != textures_.end()) {
        found->second.last_used = now;
        return found->second.result;
    }

    // Covers the successful and failing returns below. It runs after the return value is built, so
    // the font system reference stays valid for the whole layout and drawing.
    struct EvictOnReturn {
        BidiTextRenderer& renderer;
        ~EvictOnReturn() { renderer.evict(); }
    } evict_on_return{*this};

    // A result that depends on the request alone (a texture, or a text too large for
    // one) is kept, so asking again costs a lookup.
    const auto remember = [&](lib_utils::Result<BidiTextTexture> result) {
        textures_.insert_or_assign(BidiTextCacheKey::from(request), CachedTexture{result, now});
        return result;
    };

    // The box, and the refusal of texts too tall for a texture before any layout.
    const float scale = at_least_one(request.pixels_per_point);
    // From here on, sizes are in pixels: a width of 200 points at scale 1.5 gives 300. An infinite
    // width becomes UINT32_MAX and is cut to the texture limit after layout.
    std::uint32_t width_px = saturating_ceil(at_least_one(request.max_width) * scale);
    const float font_px = at_least_one(request.font_size) * scale;
    // A line is never lower than its font size: line height 10 with font size 14 at scale 2 gives
    // 28 pixels.
    const float line_px = at_least_one(std::max(request.line_height, request.font_size)) * scale;
    if (!uploader_) return lib_utils::fail("No texture uploader for the text renderer");
    const std::uint32_t max_size = uploader_->max_texture_size();
    if (saturating_ceil(line_px) > max_size) {
        return remember(lib_utils::fail("The text is too large for a texture ({} pixels high at most)", max_size));
    }
    // The last line's bottom is the lowest.
    const std::size_t lines = line_count(request.text);
    const std::uint32_t height_px =
        std::max(saturating_ceil(line_px), saturating_ceil(line_top(lines - 1, line_px) + line_px));
    if (height_px > max_size) {
        return remember(lib_utils::fail("The text is too large for a texture ({} pixels a side at most)", max_size));
    }

    // Layout.
    FontSystem& system = font_system(unique.span(), now);
    // The layout is not given the width limit; that limit only enters the ink measuring and the
    // drawing.
    const TextLayout layout = system.layout(request.text, {font_px, line_px});
    float widest = 0.0f;
    for (const LaidOutLine& line : layout.lines) widest = std::max(widest, line.width);
    // A wide limit alone is no reason to refuse; the text's own widest line must pass the texture
    // size too. With a maximum of 4096, a limit of 10000 and a widest line of 300, the width is
    // simply cut to 4096.
    if (width_px > max_size && widest > static_cast<float>(max_size)) {
        return remember(lib_utils::fail("The text is too large for a texture ({} pixels a side at most)", max_size));
    }
    width_px = std::min(width_px, max_size);

    // Room above and below the box for glyphs that pass it (tall marks, descender
    // tails), with a clear row beyond the outermost ink, as far as the texture size
    // allows.
    const GlyphRows rows = system.glyph_rows(layout, font_px, width_px);
    // Cannot wrap below zero, because a greater height was refused above.
    const std::uint32_t room = max_size - height_px;
    std::uint32_t above = 0, below = 0;
    if (!rows.empty()) {
        // Rows count from the top of the box, so ink above it is negative: top -3 asks for 4 rows,
        // top 0 for 1 and top 5 for none. The 64-bit arithmetic keeps the subtraction from
        // overflowing.
        above = std::min(room, static_cast<std::uint32_t>(std::max<std::int64_t>(0, 1 - std::int64_t{rows.top})));
        // The room above is served first and this takes what is left. With a height of 28, bottom
        // 30 asks for 3 rows and bottom 27 for none.
        below = std::min(room - above, static_cast<std::uint32_t>(std::max<std::int64_t>(
                                           0, std::int64_t{rows.bottom} + 1 - std::int64_t{height_px})));
    }

    // Rasterising.
    lib_utils::image::DynamicImage image = blank_text_image(width_px, above + height_px + below, request.color);
    InkBounds bounds;
    // `above` moves the drawing down by the added rows, so the box starts at that row of the
    // image.
    system.draw(layout, font_px, width_px, static_cast<std::int32_t>(above), image, bounds, request.color);

    // Measuring.
    BidiTextTexture result;
    // Back to points. The size leaves out the added rows, which are reported as overhangs, so the
    // image is as high as the size and both overhangs together.
    result.size = {static_cast<float>(width_px) / scale, static_cast<float>(height_px) / scale};
    // At least one pixel wide, even when nothing was inked.
    result.content_size = {static_cast<float>(std::max(bounds.max_x, 1)) / scale,
                           static_cast<float>(height_px) / scale};
    // The width of the last line, not of the widest one.
    result.line_width = layout.lines.empty() ? 0.0f : layout.lines.back().width / scale;
    result.ink_left = bounds.visible ? static_cast<float>(bounds.min_x) / scale : 0.0f;
    result.overhang_top = static_cast<float>(above) / scale;
    result.overhang_bottom = static_cast<float>(below) / scale;

    // Uploading and caching (a failed upload is not kept: it may pass next time).
    const std::uint64_t hash = detail::hash_key(view);
    auto id = uploader_->upload(fmt::format("bidi-text-{:x}", hash), image);
    if (!id) return std::unexpected(id.error());
    // The handle is made only after a successful upload, so its release has a texture to match.
    result.texture = std::make_shared<const TextureHandle>(uploader_, *id);
    return remember(result);
}

// Brings both caches back to their limits by dropping the least recently used entries. The entry
// used by the current call carries the highest stamp, so it goes last.
void BidiTextRenderer::evict() {
    if (textures_.size() > kMaxTextures) {
        std::vector<std::pair<std::uint64_t, decltype(textures_)::iterator>> entries;
        entries.reserve(textures_.size());
        for (auto it = textures_.begin(); it != textures_.end(); ++it) entries.emplace_back(it->second.last_used, it);
        const std::size_t excess = textures_.size() - kMaxTextures;
        // Puts the `excess` lowest stamps in front without sorting the rest: three entries too
        // many leave the oldest at indexes 0 to 2. The size check above guarantees an excess of at
        // least 1, so `excess - 1` cannot wrap.
        std::ranges::nth_element(entries, entries.begin() + static_cast<std::ptrdiff_t>(excess - 1),
                                 {}, &decltype(entries)::value_type::first);
        for (std::size_t i = 0; i < excess; ++i) textures_.erase(entries[i].second);
    }
    if (font_systems_.size() > kMaxFontSystems) {
        // Sorted oldest first, so the surplus is a prefix. Reordering is harmless, as lookups
        // compare the font lists and not positions.
        std::ranges::sort(font_systems_, {}, &CachedFontResources::last_used);
        font_systems_.erase(font_systems_.begin(),
                            font_systems_.begin() + static_cast<std::ptrdiff_t>(font_systems_.size() - kMaxFontSystems));
    }
}

}  // namespace lib_gui::text
