#pragma once
// The bidirectional and fallback-font text renderer: texts the toolkit can't lay out
// itself (Arabic, which must be reordered and joined; Chinese, Japanese and Korean,
// which need their fallback fonts) are shaped, rasterised into an RGBA image and
// uploaded as a texture, which the widgets paint.
//
// Every distinct request is rendered once and then served from a cache of at most
// 256 results (textures, and refusals of texts too large for a texture); the font
// systems (one per fallback font list, after repeats are dropped) are cached too, at
// most 16. Both caches drop their least recently used entries, and only when
// something new was rendered: a hit costs one hash lookup.
// An evicted texture is released when the last `BidiTextTexture` holding it goes.
//
// Each view keeps its own renderer. GUI thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_res/image_context.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::text {

using fonts::UniversalFallbackFont;

class FontSystem;

// One rendering's input (borrowed for the call). Sizes in points.
struct BidiTextRequest {
    std::string_view text;
    // The fallback fonts, most preferred first; repeats allowed.
    std::span<const UniversalFallbackFont> fonts;
    float max_width = 0.0f;  // the width of the text box
    float font_size = 0.0f;
    float line_height = 0.0f;
    lib_geometry::Color32 color;
    float pixels_per_point = 1.0f;
};

// A GUI texture, released through its uploader when the last holder lets go.
class TextureHandle {
public:
    TextureHandle(std::shared_ptr<lib_res::TextureUploader> uploader, lib_res::TextureId id);
    ~TextureHandle();
    TextureHandle(const TextureHandle&) = delete;
    TextureHandle& operator=(const TextureHandle&) = delete;

    lib_res::TextureId id() const { return id_; }

private:
    std::shared_ptr<lib_res::TextureUploader> uploader_;
    lib_res::TextureId id_;
};

// A rendered text. Copies share the texture. Sizes in points.
//
// The texture holds the text's box (the width asked for, its lines' height) and,
// where glyphs pass the box above or below (tall marks, descender tails), rows of
// overhang beyond it, so no ink is cut: widgets lay the box out and paint the
// texture over it reaching out by the overhangs.
struct BidiTextTexture {
    std::shared_ptr<const TextureHandle> texture;
    // The box's size (image pixels divided by the scale).
    lib_geometry::Vec2 size;
    // From the left edge to the right edge of the rightmost glyph image drawn (at least
    // one pixel), and the box's height.
    lib_geometry::Vec2 content_size;
    // The width of the last laid-out line.
    float line_width = 0.0f;
    // The left edge of the leftmost visible pixel (0 when nothing is visible).
    float ink_left = 0.0f;
    // How far the texture reaches above the box's top and below its bottom; its
    // height is overhang_top + size.y + overhang_bottom.
    float overhang_top = 0.0f;
    float overhang_bottom = 0.0f;
};

// The cache key: the request with its own text and its fonts without repeats. Floats
// compare by their bit patterns.
struct BidiTextCacheKey {
    std::string text;
    float max_width = 0.0f;
    float font_size = 0.0f;
    float line_height = 0.0f;
    lib_geometry::Color32 color;
    float pixels_per_point = 0.0f;
    std::vector<UniversalFallbackFont> fonts;

    static BidiTextCacheKey from(const BidiTextRequest& request);
    bool operator==(const BidiTextCacheKey& other) const;
    // A 64-bit hash with fixed keys: equal keys hash equally in every run.
    std::uint64_t hash() const;
};

namespace detail {

// A key seen in a request, without copying: what a cache hit looks up.
struct BidiTextKeyView {
    std::string_view text;
    float max_width = 0.0f;
    float font_size = 0.0f;
    float line_height = 0.0f;
    lib_geometry::Color32 color;
    float pixels_per_point = 0.0f;
    std::span<const UniversalFallbackFont> fonts;  // without repeats
};

BidiTextKeyView view_of(const BidiTextCacheKey& key);
std::uint64_t hash_key(const BidiTextKeyView& key);
bool same_key(const BidiTextKeyView& a, const BidiTextKeyView& b);

struct BidiTextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const BidiTextKeyView& k) const { return hash_key(k); }
    std::size_t operator()(const BidiTextCacheKey& k) const { return hash_key(view_of(k)); }
};

struct BidiTextKeyEqual {
    using is_transparent = void;
    static BidiTextKeyView as_view(const BidiTextKeyView& k) { return k; }
    static BidiTextKeyView as_view(const BidiTextCacheKey& k) { return view_of(k); }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return same_key(as_view(a), as_view(b));
    }
};

}  // namespace detail

class BidiTextRenderer {
public:
    static constexpr std::size_t kMaxTextures = 256;
    static constexpr std::size_t kMaxFontSystems = 16;

    // Textures are uploaded and released through `uploader`, which must outlive every
    // texture the renderer hands out (each texture holds it).
    explicit BidiTextRenderer(std::shared_ptr<lib_res::TextureUploader> uploader);
    ~BidiTextRenderer();
    BidiTextRenderer(const BidiTextRenderer&) = delete;
    BidiTextRenderer& operator=(const BidiTextRenderer&) = delete;

    // The rendered text, from the cache or rendered now. Zero, negative or missing
    // sizes are raised to 1. Fails, uploading nothing, when the text's image would
    // exceed the uploader's largest texture size (a box wider than that is narrowed
    // to it when the text fits; a text of too many lines is refused before it is laid
    // out; the refusal is cached like a texture) or when the upload fails (not
    // cached); callers then draw the text with the toolkit. Overhangs are cut where
    // the box leaves too little room in the largest texture.
    [[nodiscard]] lib_utils::Result<BidiTextTexture> render(const BidiTextRequest& request);

    // The cached results, refusals included.
    std::size_t texture_count() const { return textures_.size(); }
    std::size_t font_system_count() const { return font_systems_.size(); }
    std::uint64_t use_counter() const { return use_counter_; }
    // The counter value at the last use of the entry for `request`; 0 when not cached.
    std::uint64_t last_used(const BidiTextRequest& request) const;
    // Whether a font system for `fonts` (a list without repeats) is cached.
    bool has_font_system(std::span<const UniversalFallbackFont> fonts) const;

private:
    struct CachedTexture {
        lib_utils::Result<BidiTextTexture> result;
        std::uint64_t last_used = 0;
    };
    struct CachedFontResources {
        std::vector<UniversalFallbackFont> fonts;
        std::unique_ptr<FontSystem> system;
        std::uint64_t last_used = 0;
    };

    FontSystem& font_system(std::span<const UniversalFallbackFont> fonts, std::uint64_t now);
    void evict();

    std::shared_ptr<lib_res::TextureUploader> uploader_;
    std::unordered_map<BidiTextCacheKey, CachedTexture, detail::BidiTextKeyHash, detail::BidiTextKeyEqual>
        textures_;
    std::vector<CachedFontResources> font_systems_;
    std::uint64_t use_counter_ = 0;
};

}  // namespace lib_gui::text
