#pragma once
// What the rest of the planner asks about scripts and fonts: the fallback font a
// language needs, which characters need a visible glyph, which characters a font
// can't draw, and whether a text needs the bidirectional text renderer at all.

#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/fonts/font_data.hpp"

namespace lib_gui::text {

using fonts::UniversalFallbackFont;

// The fallback font that texts of the language `language_tag` need: "ja" → JP; "zh" →
// HK when the tag holds "-hk", else TC when it holds "-hant" or "-tw", else SC; "ko" →
// KR; "ar" → Arabic; nothing for every other primary subtag. Case-insensitive (ASCII).
std::optional<UniversalFallbackFont> language_font(std::string_view language_tag);

// False for the characters that draw nothing: C0 and C1 controls, the space, every
// white-space character, and the invisible format characters (bidirectional marks,
// embeddings and isolates, zero-width characters, joiners, the byte-order mark, word
// joiner and invisible operators) and variation selectors. Callers skip those when
// they collect the characters a font must be able to draw.
bool requires_visible_glyph(char32_t character);

// Removes from `characters` every character that the face `font.face_index` of
// `font.bytes` maps to a real glyph (not glyph 0), leaving those this font can't
// draw. Bytes that are not a readable font leave `characters` unchanged.
void retain_missing_glyphs(std::set<char32_t>& characters, const fonts::FontBytes& font);

// Whether `text` must be drawn by the bidirectional text renderer rather than by the
// toolkit: true as soon as one character is Arabic (whatever `fonts` holds), Hangul
// with KR in `fonts`, Han with SC, TC, HK or JP in `fonts`, or Hiragana or Katakana
// with JP in `fonts`. Every other script, Hebrew included, is left to the toolkit. A
// single pass that stops at the first such character.
bool needs_bidi_renderer(std::string_view text, std::span<const UniversalFallbackFont> fonts);

}  // namespace lib_gui::text
