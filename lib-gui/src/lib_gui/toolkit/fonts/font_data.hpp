#pragma once
// The font files the planner draws with, as immutable bytes shared by everything that
// reads them (the GUI font atlas and the text renderer's font systems): no user of a
// font copies its file.
//
// Inter, Inter Bold, Noto Sans Arabic and Noto Sans Symbols 2 are compiled into the
// program. The Chinese, Japanese and Korean faces come from the installed collection
// NotoSansCJK-Regular.ttc, which holds each region as a face of its own: a font is its
// bytes plus the face index inside them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::fonts {

struct FontBytes {
    // Keeps the bytes alive; empty for bytes compiled into the program.
    std::shared_ptr<const void> owner;
    std::span<const std::uint8_t> bytes;
    // The face of a font collection; 0 for a plain font file.
    std::uint32_t face_index = 0;

    bool empty() const { return bytes.empty(); }
};

FontBytes inter_regular();
FontBytes inter_bold();
FontBytes noto_sans_arabic();
FontBytes noto_sans_symbols2();

// The name a fallback font is known by in the font definitions ("Noto Sans Arabic",
// "Noto Sans SC", …, "Noto Sans KR").
std::string_view fallback_font_name(UniversalFallbackFont font);

// The bytes of a fallback font: Arabic is compiled in; the others are read from the
// installed collection once, on first use, and shared afterwards. Fails with a text
// naming the missing file when the collection is not installed or can't be read.
lib_utils::Result<FontBytes> fallback_font(UniversalFallbackFont font);

// Where the collection of the Chinese, Japanese and Korean faces is looked for.
inline constexpr std::string_view kCjkCollectionPath =
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

}  // namespace lib_gui::fonts
