#pragma once
// The fallback fonts: one font for each group of scripts the interface font does not
// cover (Arabic; Chinese in its simplified, traditional and Hong Kong forms; Japanese;
// Korean), and lists of them in priority order, most preferred first. Han characters
// are covered by SC, TC, HK and JP, so a list's order decides which of them draws one.
//
// The toolkit's own enumeration: the document's stored font order reaches the toolkit
// mapped to it by the views layer (views/fallback_fonts.hpp).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lib_gui::fonts {

enum class UniversalFallbackFont : std::uint8_t { Arabic, SC, TC, HK, JP, KR };

// Every fallback font, in declaration order.
inline constexpr std::array<UniversalFallbackFont, 6> kCompleteFontOrder{
    UniversalFallbackFont::Arabic, UniversalFallbackFont::SC, UniversalFallbackFont::TC,
    UniversalFallbackFont::HK,     UniversalFallbackFont::JP, UniversalFallbackFont::KR};

// The first occurrence of every font of `fonts`, in their order; never adds or reorders.
std::vector<UniversalFallbackFont> ordered_unique(std::span<const UniversalFallbackFont> fonts);

}  // namespace lib_gui::fonts
