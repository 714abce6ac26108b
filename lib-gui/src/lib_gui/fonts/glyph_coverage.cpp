/*
 * Answers whether a font maps a character to a glyph, using FreeType. `retain_missing` fetches the
 * face through `face_of`, which parses a font on first use and then serves it from the map, and
 * erases the characters that have a glyph.
 */
#include "lib_gui/fonts/glyph_coverage.hpp"

#include <ft2build.h>

#include <map>
#include <utility>
#include FT_FREETYPE_H

namespace lib_gui::fonts {

struct GlyphCoverage::Impl {
    struct Face {
        FontBytes bytes;  // keeps the memory under the face alive
        FT_Face face = nullptr;
    };

    FT_Library library = nullptr;
    std::map<std::pair<const void*, std::uint32_t>, Face> faces;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~Impl() {
        // Faces go before the library, since FT_Done_FreeType also frees the faces it still owns.
        for (auto& [key, face] : faces) {
            if (face.face) FT_Done_Face(face.face);
        }
        if (library) FT_Done_FreeType(library);
    }

    FT_Face face_of(const FontBytes& font) {
        if (!library || font.empty()) return nullptr;
        // The address can serve as a key because each entry holds its `FontBytes`, so the memory
        // can't be released and reused by another font.
        const auto key = std::make_pair(static_cast<const void*>(font.bytes.data()), font.face_index);
        if (auto it = faces.find(key); it != faces.end()) return it->second.face;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()),
                               static_cast<FT_Long>(font.face_index), &face) != 0) {
            face = nullptr;
        }
        // A font that can't be parsed is remembered as such.
        faces.emplace(key, Face{font, face});
        return face;
    }
};

GlyphCoverage::GlyphCoverage() : impl_(std::make_unique<Impl>()) {}
GlyphCoverage::~GlyphCoverage() = default;

bool GlyphCoverage::retain_missing(std::set<char32_t>& characters, const FontBytes& font) {
    FT_Face face = impl_->face_of(font);
    if (!face) return false;
    for (auto it = characters.begin(); it != characters.end();) {
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(*it)) != 0) {
            // `erase` returns the next iterator, so only the other branch advances.
            it = characters.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

}  // namespace lib_gui::fonts
