/*
 * Checks the compiled-in font bytes by their first four bytes, face indices and buffer addresses,
 * without parsing a font. The plain accessors return the bytes directly, while fallback_font
 * returns a result that has to be tested before it is dereferenced.
 */
#include "lib_gui/toolkit/fonts/font_data.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace font_data_test {

using lib_gui::fonts::UniversalFallbackFont;

namespace {
// OpenType files begin with "OTTO" (CFF outlines) or 0x00010000 (TrueType outlines);
// collections with "ttcf".
bool looks_like_font(const lib_gui::fonts::FontBytes& f) {
    if (f.bytes.size() < 4) return false;
    const char* p = reinterpret_cast<const char*>(f.bytes.data());
    // memcmp with an explicit length is needed because the TrueType tag starts with a zero byte,
    // where a string comparison would stop at once; the size check above keeps the four-byte reads
    // in range.
    return std::memcmp(p, "OTTO", 4) == 0 || std::memcmp(p, "\0\1\0\0", 4) == 0 ||
           std::memcmp(p, "ttcf", 4) == 0;
}
}  // namespace

TEST(FontData, CompiledInFontsAreWholeFontFiles) {
    for (auto f : {lib_gui::fonts::inter_regular(), lib_gui::fonts::inter_bold(),
                   lib_gui::fonts::noto_sans_arabic(), lib_gui::fonts::noto_sans_symbols2()}) {
        EXPECT_TRUE(looks_like_font(f));
        EXPECT_EQ(f.face_index, 0u);
    }
}

TEST(FontData, CjkFacesShareOneCollectionWithTheirOwnFaceIndex) {
    auto sc = lib_gui::fonts::fallback_font(UniversalFallbackFont::SC);
    auto jp = lib_gui::fonts::fallback_font(UniversalFallbackFont::JP);
    ASSERT_TRUE(sc && jp);
    EXPECT_TRUE(looks_like_font(*sc));
    EXPECT_EQ(sc->bytes.data(), jp->bytes.data());
    EXPECT_EQ(jp->face_index, 0u);
    EXPECT_EQ(sc->face_index, 2u);
    EXPECT_EQ(lib_gui::fonts::fallback_font_name(UniversalFallbackFont::KR), "Noto Sans KR");
}

}  // namespace font_data_test
