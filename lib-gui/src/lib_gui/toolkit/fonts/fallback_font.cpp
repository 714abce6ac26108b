/*
 * Reduces a list of fallback fonts to its first occurrences while keeping their order.
 */
#include "lib_gui/toolkit/fonts/fallback_font.hpp"

#include <algorithm>

namespace lib_gui::fonts {

std::vector<UniversalFallbackFont> ordered_unique(std::span<const UniversalFallbackFont> fonts) {
    std::vector<UniversalFallbackFont> order;
    // The result can't outgrow the set of enumerators, so one allocation is enough and the linear
    // search stays short.
    order.reserve(kCompleteFontOrder.size());
    for (const UniversalFallbackFont font : fonts) {
        if (std::find(order.begin(), order.end(), font) == order.end()) order.push_back(font);
    }
    return order;
}

}  // namespace lib_gui::fonts
