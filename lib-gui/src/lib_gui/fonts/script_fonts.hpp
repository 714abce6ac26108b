#pragma once
// Which characters need a glyph, and which fallback font a language needs.
//
// `requires_visible_glyph` is false for the characters that draw nothing of their
// own: controls and the space (U+0000–U+0020, U+007F–U+009F), every white-space
// character, and the format characters that only steer layout (U+061C, U+FEFF,
// U+FE00–U+FE0F, U+200B–U+200F, U+202A–U+202E, U+2060–U+2069, U+E0100–U+E01EF).
// Checks of whether the installed fonts can show a language skip them, and the
// font atlas gives them an empty glyph so that they never show as a box.
//
// `language_font` maps a language tag (ASCII case ignored) to the fallback font its
// texts need: "ja" → JP; "zh" → HK when the tag contains "-hk", else TC when it
// contains "-hant" or "-tw", else SC; "ko" → KR; "ar" → Arabic; anything else none.

#include <optional>
#include <string_view>

#include "lib_model/text_render.hpp"

namespace lib_gui::fonts {

bool requires_visible_glyph(char32_t c);

std::optional<lib_model::text_render::UniversalFallbackFont> language_font(std::string_view tag);

}  // namespace lib_gui::fonts
