/*
 * Picks the baked font whose glyph images serve a given drawing size.
 */
#include "lib_gui/toolkit/fonts/scaled_font.hpp"

namespace lib_gui::fonts {

ImFont* ScaledFont::images_for(float size) const {
    ImFont* chosen = layout;
    // Relies on the sizes descending. For size 10 the bakes of 24 and 12 qualify and 9 ends the
    // loop, so 12 wins, or 24 if 12 isn't built; for size 60 layout stays.
    for (std::size_t i = 1; i < kScaledFontSizes.size() && kScaledFontSizes[i] >= size; ++i) {
        if (bakes[i] != nullptr) chosen = bakes[i];
    }
    return chosen;
}

}  // namespace lib_gui::fonts
