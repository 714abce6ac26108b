#pragma once
// The toolkit's font atlas, built from the font definitions.
//
// One toolkit font per family and size: the family's fonts are merged in order, so a
// glyph comes from the first font of the family that has it. The atlas holds the
// text styles' fonts and every other font asked for with `font` (added at the next
// build; until then the nearest size of the family stands in), and the fonts of the
// families asked for with `scaled_font` (scaled_font.hpp).
//
// Only the characters actually needed are rasterised: Basic Latin, Latin-1, the
// catalogue characters (`note_characters`) and the characters of the texts the GUI
// has shown (`note_text`); the smaller bakes of scaled text hold only Basic Latin,
// Latin-1 and the characters of the scaled texts shown (`note_scaled_text`). A
// character seen for the first time marks the atlas for a rebuild, which runs between
// frames (`build`); no font is ever built with whole script ranges. The toolkit stores
// 16-bit characters: characters above U+FFFF are the text renderer's business and are
// not noted. Characters that draw nothing of their own (format controls, isolation
// marks) get an empty glyph in every font, and white space a blank one of the space's
// width, so they never show as boxes.
//
// The atlas reads the font bytes in place (shared with everything else that reads
// them); it neither copies nor frees them. A texture larger than the largest the
// graphics system takes is avoided by dropping the characters of shown texts and
// building again, logged as a warning (they are not taken again until the font
// definitions change). Main thread only; `ImFont` pointers are valid
// until the next build, so callers never keep them across frames.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_gui/toolkit/fonts/definitions.hpp"
#include "lib_gui/toolkit/fonts/font_id.hpp"
#include "lib_gui/toolkit/fonts/scaled_font.hpp"

struct ImFont;
struct ImFontAtlas;

namespace lib_gui::fonts {

class FontAtlas {
public:
    FontAtlas();

    void set_definitions(FontDefinitions definitions);
    const FontDefinitions& definitions() const { return definitions_; }
    // The fonts always built (those of the text styles); `default_font` is the one
    // the toolkit uses when nothing else is chosen.
    void set_base_fonts(std::vector<FontId> fonts, FontId default_font);
    void set_pixels_per_point(float pixels_per_point);
    float pixels_per_point() const { return pixels_per_point_; }

    // The toolkit font of `id`; one not yet built is added at the next build and the
    // nearest size of its family (or the default font) is given meanwhile. Null only
    // before the first build.
    ImFont* font(const FontId& id);
    ImFont* default_font() const { return default_; }
    // Whether `id` is built as itself.
    bool has_font(const FontId& id) const;
    // The fonts of `family` for text drawn at any size; the family's bakes are added at
    // the next build when first asked for (meanwhile the layout font stands in for them).
    ScaledFont scaled_font(const FontFamily& family);

    // Notes the characters of a text shown by the GUI.
    void note_text(std::string_view text);
    // Notes the characters of a scaled text: for every font, and for the smaller bakes.
    void note_scaled_text(std::string_view text);
    // Notes characters that texts of an installed catalogue can contain.
    void note_characters(std::span<const char32_t> characters);
    bool is_noted(char32_t c) const { return c < kCharacterCount && noted_.test(c); }
    std::size_t noted_count() const { return noted_.count(); }

    bool needs_rebuild() const { return dirty_; }

    struct BuildOutcome {
        int width = 0;
        int height = 0;
        std::size_t fonts = 0;
        bool dropped_text_characters = false;
    };
    // Builds `atlas` anew (fonts, glyphs and the RGBA texture data) when anything
    // changed. Call between frames, never inside one.
    BuildOutcome build(ImFontAtlas& atlas, std::uint32_t max_texture_size);

private:
    static constexpr std::size_t kCharacterCount = 0x10000;

    void note(char32_t c, bool from_text);
    void build_ranges();
    bool build_once(ImFontAtlas& atlas);
    ImFont* built_font(const FontId& id) const;
    static std::vector<std::uint16_t> ranges_of(const std::bitset<kCharacterCount>& characters);

    FontDefinitions definitions_;
    std::vector<FontId> base_fonts_;
    FontId default_id_;
    std::vector<FontId> extra_fonts_;
    std::vector<FontFamily> scaled_families_;
    std::vector<std::pair<FontId, ImFont*>> built_;
    std::vector<std::pair<FontFamily, ScaledFont>> scaled_built_;
    ImFont* default_ = nullptr;
    float pixels_per_point_ = 1.0f;

    std::bitset<kCharacterCount> noted_;       // everything to rasterise
    std::bitset<kCharacterCount> from_texts_;  // the part that came from shown texts
    std::bitset<kCharacterCount> refused_;     // text characters dropped for the texture's size
    std::bitset<kCharacterCount> scaled_;      // what the smaller bakes of scaled text rasterise
    std::vector<std::uint16_t> ranges_;        // pairs of first and last, then 0
    std::vector<std::uint16_t> scaled_ranges_;
    bool dirty_ = true;
};

}  // namespace lib_gui::fonts
