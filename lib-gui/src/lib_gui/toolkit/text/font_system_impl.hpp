#pragma once
// The inside of a font system, shared by its face handling and its layout sources
// only (it brings in FreeType and HarfBuzz).

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "lib_gui/toolkit/fonts/font_data.hpp"
#include "lib_gui/toolkit/text/font_system.hpp"

namespace lib_gui::text {

struct Face {
    std::optional<UniversalFallbackFont> font;  // nothing: Inter
    fonts::FontBytes bytes;                     // keeps the shared bytes alive
    hb_font_t* hb = nullptr;
    FT_Face ft = nullptr;  // opened on the first glyph image
    bool ft_failed = false;
    std::int32_t ft_size = 0;  // the size FreeType is set to, 26.6 pixels
    std::int32_t hb_size = 0;  // the scale HarfBuzz is set to, 26.6 pixels
};

struct GlyphImage {
    std::int32_t left = 0;  // from the origin to the image's left edge
    std::int32_t top = 0;   // from the baseline up to the image's top edge
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> coverage;
};

struct GlyphImageKey {
    std::uint32_t glyph = 0;
    std::int32_t size = 0;  // 26.6 pixels
    std::uint16_t face = 0;
    std::uint8_t x_phase = 0;  // quarter-pixel horizontal offset

    bool operator==(const GlyphImageKey&) const = default;
};

struct GlyphImageKeyHash {
    std::size_t operator()(const GlyphImageKey& k) const {
        std::uint64_t h = (std::uint64_t{k.glyph} << 32) ^ static_cast<std::uint32_t>(k.size);
        h ^= (std::uint64_t{k.face} << 8 | k.x_phase) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
};

struct FontSystem::Impl {
    FT_Library library = nullptr;
    std::vector<Face> faces;
    hb_buffer_t* buffer = nullptr;
    hb_language_t language = nullptr;
    std::unordered_map<GlyphImageKey, GlyphImage, GlyphImageKeyHash> glyph_images;

    // Sets HarfBuzz's scale of `face` to `size` (26.6 pixels).
    void set_shaping_size(Face& face, std::int32_t size);
    bool covers(std::uint16_t face, char32_t c) const;
    const GlyphImage& glyph_image(const GlyphImageKey& key);
};

// 26.6 fixed point from pixels.
inline std::int32_t to_26_6(float px) { return static_cast<std::int32_t>(px * 64.0f + 0.5f); }

}  // namespace lib_gui::text
