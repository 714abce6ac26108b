/*
 * Translates the fallback fonts stored in the document into the toolkit's separate enumeration,
 * one by one or as a list.
 */
#include "lib_gui/views/fallback_fonts.hpp"

namespace lib_gui::views {

using Stored = lib_model::text_render::UniversalFallbackFont;

// Matches by enumerator name and not by number, so the two enumerations may be ordered
// differently.
fonts::UniversalFallbackFont toolkit_font(Stored font) {
    switch (font) {
        case Stored::Arabic: return fonts::UniversalFallbackFont::Arabic;
        case Stored::SC: return fonts::UniversalFallbackFont::SC;
        case Stored::TC: return fonts::UniversalFallbackFont::TC;
        case Stored::HK: return fonts::UniversalFallbackFont::HK;
        case Stored::JP: return fonts::UniversalFallbackFont::JP;
        case Stored::KR: return fonts::UniversalFallbackFont::KR;
    }
    // Only a value outside the listed enumerators gets here.
    return fonts::UniversalFallbackFont::Arabic;
}

std::vector<fonts::UniversalFallbackFont> toolkit_fonts(std::span<const Stored> fonts) {
    std::vector<fonts::UniversalFallbackFont> out;
    out.reserve(fonts.size());
    for (const Stored font : fonts) out.push_back(toolkit_font(font));
    return out;
}

}  // namespace lib_gui::views
