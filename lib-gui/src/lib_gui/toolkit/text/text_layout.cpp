// Laying texts out in a font system: paragraphs, bidirectional levels (FriBidi),
// script runs (ICU), the face of each character, shaping (HarfBuzz) and visual order.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fribidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "lib_gui/toolkit/text/font_system.hpp"
#include "lib_gui/toolkit/text/font_system_impl.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::text {

namespace {

// Must name the same breaks as line_count, which looks for their bytes, or the two would disagree
// on the number of lines. CR followed by LF is joined into one break by the callers.
bool is_paragraph_break(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// A run of characters [begin, end) of one level, script and face.
struct Item {
    // Positions count characters of the paragraph, not bytes of the text or glyphs.
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    FriBidiLevel level = 0;
    UScriptCode script = USCRIPT_COMMON;
    // Index into the font system's faces.
    std::uint16_t face = 0;
};

// The bidirectional levels of one paragraph; `rtl` receives its direction.
std::vector<FriBidiLevel> bidi_levels(const std::vector<char32_t>& chars, bool& rtl) {
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size(), 0);
    rtl = false;
    if (chars.empty()) return levels;
    const auto* str = reinterpret_cast<const FriBidiChar*>(chars.data());
    fribidi_get_bidi_types(str, n, types.data());
    fribidi_get_bracket_types(str, n, types.data(), brackets.data());
    // A neutral base asks FriBidi to take the direction from the first strong character. It writes
    // the result back into `base`, which stays neutral, and so left to right, when there is no
    // such character.
    FriBidiParType base = FRIBIDI_PAR_ON;
    // Zero means failure. The paragraph is then laid out as plain left-to-right text, with `rtl`
    // still false.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
        std::ranges::fill(levels, FriBidiLevel{0});
        return levels;
    }
    rtl = FRIBIDI_IS_RTL(base);
    // White space, isolate marks and invisible controls at the end of the line take
    // the paragraph's level.
    const FriBidiLevel base_level = rtl ? 1 : 0;
    // Walks back from the end and stops at the first character of another kind. A trailing space
    // left at a deeper level would be ordered with the run before it instead of at the line's end.
    for (std::size_t i = chars.size(); i-- > 0;) {
        const FriBidiCharType t = types[i];
        if (!FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(t) && !FRIBIDI_IS_ISOLATE(t)) break;
        levels[i] = base_level;
    }
    return levels;
}

// Each character's script, characters of no script of their own (common, inherited,
// unknown) taking the script before them, or after them at the paragraph's start.
std::vector<UScriptCode> resolved_scripts(const std::vector<char32_t>& chars,
                                          std::vector<UScriptCode>& own) {
    // The unresolved scripts are handed back as well, because choosing faces depends on which
    // characters were neutral to begin with.
    own.resize(chars.size());
    std::vector<UScriptCode> resolved(chars.size(), USCRIPT_COMMON);
    // The invalid code marks characters that come before any real script, so that the last loop
    // can find them.
    UScriptCode current = USCRIPT_INVALID_CODE;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        own[i] = uscript_getScript(static_cast<UChar32>(chars[i]), &status);
        const bool neutral = own[i] == USCRIPT_COMMON || own[i] == USCRIPT_INHERITED;
        if (!neutral) current = own[i];
        resolved[i] = current;
    }
    // Leading neutrals take the first real script.
    UScriptCode first = USCRIPT_COMMON;
    // In "(א) 12" the opening bracket is invalid at first and takes Hebrew here, while the
    // characters after the letter already inherited it. A paragraph of neutrals alone finds
    // nothing and becomes common.
    for (UScriptCode s : resolved) {
        if (s != USCRIPT_INVALID_CODE) {
            first = s;
            break;
        }
    }
    for (UScriptCode& s : resolved) {
        if (s != USCRIPT_INVALID_CODE) break;
        s = first;
    }
    return resolved;
}

// ICU and HarfBuzz number scripts differently, so the four-letter ISO 15924 name, such as "Arab",
// serves as the bridge. The length -1 marks a null-terminated string.
hb_script_t to_hb_script(UScriptCode script) {
    const char* name = uscript_getShortName(script);
    return name ? hb_script_from_string(name, -1) : HB_SCRIPT_COMMON;
}

// The visual order of `items` on one line (reversing runs from the highest level down
// to the lowest odd level).
std::vector<std::size_t> visual_order(const std::vector<Item>& items) {
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (items.empty()) return order;
    // No odd level: nothing is reversed.
    FriBidiLevel highest = 0, lowest_odd = std::numeric_limits<FriBidiLevel>::max();
    for (const Item& item : items) {
        highest = std::max(highest, item.level);
        if (item.level % 2 == 1) lowest_odd = std::min(lowest_odd, item.level);
    }
    // Levels 0, 1, 2, 1 show the passes: level 2 reverses a single item and changes nothing, then
    // level 1 reverses the last three, giving the order 0, 3, 2, 1. Without an odd level,
    // lowest_odd keeps its maximum and the loop doesn't run.
    for (int level = highest; level >= lowest_odd && level > 0; --level) {
        for (std::size_t i = 0; i < order.size();) {
            // Levels are looked up through `order`, since earlier passes have already moved items.
            if (items[order[i]].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && items[order[j]].level >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

}  // namespace

std::size_t line_count(std::string_view text) {
    // The breaks are found by their bytes: LF and CR, and the UTF-8 forms of U+0085
    // (C2 85), U+2028 (E2 80 A8) and U+2029 (E2 80 A9). Their first bytes never
    // continue another character, so the layout's decoding meets every one of them,
    // valid UTF-8 or not.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    // An empty text has one line and a break at the end opens another, as in layout(): "a\r\nb"
    // and "a\n" both give 2.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (byte(i)) {
            case '\n': ++lines; break;
            case '\r':
                ++lines;
                if (byte(i + 1) == '\n') ++i;
                break;
            case 0xC2:
                if (byte(i + 1) == 0x85) {
                    ++lines;
                    ++i;
                }
                break;
            case 0xE2:
                if (byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
                    ++lines;
                    i += 2;
                }
                break;
            default: break;
        }
    }
    return lines;
}

// Lays out one line per paragraph, without wrapping. Each paragraph is decoded, given levels and
// scripts, cut into items of one level, script and face, and shaped item by item from left to
// right. Glyph heights are first stored relative to the baseline and shifted once the line's
// tallest ascent and descent are known. The shaping buffer and the faces' sizes are shared state
// of the font system, so calls on one FontSystem must not overlap.
TextLayout FontSystem::layout(std::string_view text, const LayoutMetrics& metrics) {
    TextLayout out;
    Impl& impl = *impl_;
    // Shaping works in 26.6 fixed point, 64 units to the pixel, hence the divisions by 64 below.
    const std::int32_t size = to_26_6(metrics.font_size_px);
    const float line_height = metrics.line_height_px;
    const std::size_t face_total = impl.faces.size();

    std::vector<char32_t> chars;
    std::vector<UScriptCode> own_scripts;
    std::size_t offset = 0;
    bool more = true;
    while (more) {
        // One paragraph.
        chars.clear();
        more = false;
        while (offset < text.size()) {
            const char32_t c = lib_utils::next_code_point(text, offset);
            if (is_paragraph_break(c)) {
                if (c == U'\r' && offset < text.size() && text[offset] == '\n') ++offset;
                // Only a break asks for another round, so a text ending in one gets a final empty
                // line, and an empty text still gets its single line.
                more = true;
                break;
            }
            chars.push_back(c);
        }

        LaidOutLine line;
        // The line is appended at the end of the round, so the size of `lines` is still this
        // line's index.
        line.top = line_top(out.lines.size(), line_height);
        line.first_run = static_cast<std::uint32_t>(out.runs.size());
        const std::vector<FriBidiLevel> levels = bidi_levels(chars, line.right_to_left);
        const std::vector<UScriptCode> scripts = resolved_scripts(chars, own_scripts);

        // Faces and items.
        std::vector<Item> items;
        std::uint16_t previous = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const char32_t c = chars[i];
            std::uint16_t face = 0;
            const bool neutral = own_scripts[i] == USCRIPT_COMMON || own_scripts[i] == USCRIPT_INHERITED;
            const bool invisible = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
            // With no faces loaded, lines are still produced, but shaping is skipped and they hold
            // no glyphs.
            if (face_total == 0) {
                face = 0;
            } else if (i > 0 && (invisible || (neutral && impl.covers(previous, c)))) {
                // Spaces, digits and punctuation stay in the face before them when it covers them,
                // which avoids splitting a run at every space. Invisible characters stay even
                // without coverage, so a joiner doesn't separate the letters around it.
                face = previous;
            } else {
                // face_total stands for "none found". The first face that covers the character
                // wins, so the order of the faces is their priority.
                face = face_total;
                for (std::uint16_t f = 0; f < face_total; ++f) {
                    if (impl.covers(f, c)) {
                        face = f;
                        break;
                    }
                }
                // With no face covering it, a combining mark stays with the character before it,
                // and anything else goes to face 0.
                if (face == face_total) face = own_scripts[i] == USCRIPT_INHERITED && i > 0 ? previous : 0;
            }
            previous = face;
            const auto index = static_cast<std::uint32_t>(i);
            if (!items.empty() && items.back().level == levels[i] && items.back().script == scripts[i] &&
                items.back().face == face) {
                // An item may grow only while level, script and face all stay the same, because
                // HarfBuzz shapes a buffer with one direction, script and font. With one face,
                // "abc אבג" gives [0, 4) at level 0, the space included, and [4, 7) at level 1.
                items.back().end = index + 1;
            } else {
                items.push_back({index, index + 1, levels[i], scripts[i], face});
            }
        }

        // Shaping, in visual order.
        float pen = 0.0f;
        float ascent = 0.0f, descent = 0.0f;
        const std::size_t first_glyph_of_line = out.glyphs.size();
        if (face_total > 0) {
            for (std::size_t index : visual_order(items)) {
                const Item& item = items[index];
                Face& face = impl.faces[item.face];
                // Set before shaping and before reading the extents, as both are reported in the
                // font's current scale.
                impl.set_shaping_size(face, size);
                hb_buffer_t* buffer = impl.buffer;
                hb_buffer_clear_contents(buffer);
                // The whole paragraph is passed with the item's range inside it, so HarfBuzz sees
                // the neighbouring characters and can join Arabic letters across an item's edge.
                hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(chars.data()),
                                    static_cast<int>(chars.size()), item.begin,
                                    static_cast<int>(item.end - item.begin));
                // For a right-to-left buffer HarfBuzz returns the glyphs already in left-to-right
                // visual order, so the pen below simply moves right in both cases.
                hb_buffer_set_direction(buffer, item.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                hb_buffer_set_script(buffer, to_hb_script(item.script));
                hb_buffer_set_language(buffer, impl.language);
                int flags = HB_BUFFER_FLAG_DEFAULT;
                // These flags go by the item's place in the text, not by its visual place on the
                // line.
                if (item.begin == 0) flags |= HB_BUFFER_FLAG_BOT;
                if (item.end == chars.size()) flags |= HB_BUFFER_FLAG_EOT;
                hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
                hb_shape(face.hb, buffer, nullptr, 0);

                unsigned count = 0;
                const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
                const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
                GlyphRun run{item.face, item.level % 2 == 1, static_cast<std::uint32_t>(out.glyphs.size()), count};
                for (unsigned g = 0; g < count; ++g) {
                    // Offsets move only this glyph, while the advance moves the pen: x_offset -32
                    // and x_advance 640 draw it half a pixel to the left and move on by 10.
                    // HarfBuzz's y points up and the layout's down, hence the minus sign.
                    out.glyphs.push_back({item.face, infos[g].codepoint,
                                          pen + static_cast<float>(positions[g].x_offset) / 64.0f,
                                          -static_cast<float>(positions[g].y_offset) / 64.0f});
                    pen += static_cast<float>(positions[g].x_advance) / 64.0f;
                }
                out.runs.push_back(run);
                hb_font_extents_t extents{};
                hb_font_get_h_extents(face.hb, &extents);
                // The descender is negative below the baseline, so it is negated to give a depth
                // that can be compared and added.
                ascent = std::max(ascent, static_cast<float>(extents.ascender) / 64.0f);
                descent = std::max(descent, static_cast<float>(-extents.descender) / 64.0f);
            }
            if (items.empty()) {
                Face& inter = impl.faces[0];
                impl.set_shaping_size(inter, size);
                hb_font_extents_t extents{};
                hb_font_get_h_extents(inter.hb, &extents);
                ascent = static_cast<float>(extents.ascender) / 64.0f;
                descent = static_cast<float>(-extents.descender) / 64.0f;
            }
        }
        // The line's glyphs sit on a baseline that centres the tallest face's ascent
        // and descent in the line height.
        const float baseline = line.top + (line_height - (ascent + descent)) / 2.0f + ascent;
        // With top 0, line height 24, ascent 15 and descent 5, the baseline is (24 - 20) / 2 + 15
        // = 17. Only glyphs added in this round are shifted, as earlier lines already have their
        // final heights.
        for (std::size_t g = first_glyph_of_line; g < out.glyphs.size(); ++g) out.glyphs[g].y += baseline;
        // The sum of the advances, which can differ from the width of the ink.
        line.width = pen;
        line.run_count = static_cast<std::uint32_t>(out.runs.size()) - line.first_run;
        out.lines.push_back(line);
    }
    return out;
}

}  // namespace lib_gui::text
