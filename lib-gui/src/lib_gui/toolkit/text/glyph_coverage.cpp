/*
 * Finds the characters a face can't draw by looking each one up in the face's character map with
 * FreeType. The faces sit in one process-wide table, and its lock is held through both the opening
 * and the lookups.
 */
#include "lib_gui/toolkit/text/glyph_coverage.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <mutex>

#include "lib_gui/toolkit/fonts/font_data.hpp"

namespace lib_gui::text {
namespace {

// Slot 0: Inter; slots 1–6: the fallback faces in their fixed order.
struct ReportFaces {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool library_tried = false;
    std::array<bool, 7> tried{};
    std::array<FT_Face, 7> faces{};
    std::array<fonts::FontBytes, 7> bytes{};  // kept alive with their faces
};

ReportFaces& report_faces() {
    static ReportFaces& faces = *new ReportFaces();  // open until the process ends
    return faces;
}

// The caller must hold the mutex. `tried` is set before anything can fail, so a failed slot keeps
// returning null without another attempt.
FT_Face open_report_face(ReportFaces& faces, std::size_t slot, std::optional<fonts::UniversalFallbackFont> font) {
    if (faces.tried[slot]) return faces.faces[slot];
    faces.tried[slot] = true;
    if (!faces.library_tried) {
        faces.library_tried = true;
        if (FT_Init_FreeType(&faces.library) != 0) faces.library = nullptr;
    }
    if (faces.library == nullptr) return nullptr;
    if (font) {
        auto data = fonts::fallback_font(*font);
        if (!data) return nullptr;
        // The bytes are stored in the slot first because FreeType reads them in place for as long
        // as the face is open.
        faces.bytes[slot] = std::move(*data);
    } else {
        faces.bytes[slot] = fonts::inter_regular();
    }
    const fonts::FontBytes& data = faces.bytes[slot];
    if (data.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(faces.library, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()),
                           static_cast<FT_Long>(data.face_index), &face) != 0) {
        return nullptr;
    }
    faces.faces[slot] = face;
    return face;
}

}  // namespace

void retain_missing_report_glyphs(std::set<char32_t>& characters, std::optional<fonts::UniversalFallbackFont> font) {
    if (characters.empty()) return;
    // Fallback fonts are shifted by one to leave slot 0 to Inter, so enum value 2 uses slot 3.
    const std::size_t slot = font ? static_cast<std::size_t>(*font) + 1 : 0;
    ReportFaces& faces = report_faces();
    std::lock_guard lock(faces.mutex);
    FT_Face face = open_report_face(faces, slot, font);
    // With no face the set stays whole: every character counts as missing.
    if (face == nullptr) return;
    std::erase_if(characters, [face](char32_t c) { return FT_Get_Char_Index(face, c) != 0; });
}

}  // namespace lib_gui::text
