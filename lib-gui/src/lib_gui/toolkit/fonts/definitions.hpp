#pragma once
// The font definitions the GUI draws text with: font data by font name, and font
// families as ordered lists of font names (a glyph comes from the first font of the
// list that has it).
//
// `build_definitions` makes the application's definitions from two lists of
// fallback fonts: those of the open project's font order and those the interface
// language needs.
//   1. Start from the toolkit defaults: the fonts "Inter" and "Noto Sans Symbols2"
//      and the two standard families, each ["Inter", "Noto Sans Symbols2"].
//   2./3. Font data "Inter" and "Inter Bold"; family "Inter" = ["Inter"], family
//      "Inter Bold" = ["Inter Bold"].
//   4. Every family ends with "Inter" and then "Noto Sans Symbols2" unless it
//      already holds them, so "Inter Bold" = ["Inter Bold", "Inter", "Noto Sans
//      Symbols2"]: every family can draw the English texts (the symbols face holds
//      the few signs, such as ✋, that Inter lacks).
//   5. `universal` := the proportional family's list.
//   6.–7. For each font of the project fonts then the language fonts (first
//      occurrences, in that order): its font data under its font name (loaded with
//      `load`; a font that fails to load is left out and the failure logged); a
//      project font is appended to `universal`.
//   8. For each language font whose data is present: appended to `universal` unless
//      there, and appended to every other family.
//   9. Family "Universal Text" := `universal`.
// So interface text falls back to the fonts the interface language needs, while
// "Universal Text" falls back to the project's font order first. Font bytes are
// shared, never copied: the definitions hold handles to the one copy of each file.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/fonts/font_data.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::fonts {

inline constexpr std::string_view kInterFont = "Inter";
inline constexpr std::string_view kInterBoldFont = "Inter Bold";
inline constexpr std::string_view kSymbolsFont = "Noto Sans Symbols2";

struct FontDefinitions {
    std::map<std::string, FontBytes, std::less<>> font_data;
    std::map<FontFamily, std::vector<std::string>> families;

    // The toolkit's own definitions (step 1 above).
    static FontDefinitions toolkit_default();

    // The font names of a family, or null when it is not defined.
    const std::vector<std::string>* family(const FontFamily& family) const;
    const FontBytes* data(std::string_view font_name) const;

    // Same names, same lists and the same bytes (by address) under each name.
    bool same_as(const FontDefinitions& other) const;
};

using FallbackFontLoader =
    std::function<lib_utils::Result<FontBytes>(UniversalFallbackFont)>;

FontDefinitions build_definitions(
    std::span<const UniversalFallbackFont> project_fonts,
    std::span<const UniversalFallbackFont> localisation_fonts,
    const FallbackFontLoader& load = fallback_font);

}  // namespace lib_gui::fonts
