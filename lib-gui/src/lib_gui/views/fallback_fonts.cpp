#include "lib_gui/views/fallback_fonts.hpp"

namespace lib_gui::fonts {

using Stored = lib_model::text_render::UniversalFallbackFont;

UniversalFallbackFont toolkit_font(Stored font) {
    switch (font) {
        case Stored::Arabic: return UniversalFallbackFont::Arabic;
        case Stored::SC: return UniversalFallbackFont::SC;
        case Stored::TC: return UniversalFallbackFont::TC;
        case Stored::HK: return UniversalFallbackFont::HK;
        case Stored::JP: return UniversalFallbackFont::JP;
        case Stored::KR: return UniversalFallbackFont::KR;
    }
    return UniversalFallbackFont::Arabic;
}

std::vector<UniversalFallbackFont> toolkit_fonts(std::span<const Stored> fonts) {
    std::vector<UniversalFallbackFont> out;
    out.reserve(fonts.size());
    for (const Stored font : fonts) out.push_back(toolkit_font(font));
    return out;
}

}  // namespace lib_gui::fonts
