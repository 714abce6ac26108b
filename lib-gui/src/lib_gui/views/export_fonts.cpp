/*
 * Builds the font family list for exported plans and checks that the report fonts can draw the
 * text they show. A drawing is reduced to its texts, these are checked one by one, and each check
 * first consults a process-wide table of known answers, asking the fonts only about characters not
 * yet in it. Both the family list and the check go through kCompleteFontOrder, so the faces tested
 * are also the faces named.
 */
#include "lib_gui/views/export_fonts.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "lib_gui/toolkit/text/glyph_coverage.hpp"
#include "lib_gui/toolkit/text/script_queries.hpp"
#include "lib_utils/image/svg_texts.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::views {

std::string_view family_name(fonts::UniversalFallbackFont font) {
    switch (font) {
        case fonts::UniversalFallbackFont::Arabic: return "Noto Sans Arabic";
        case fonts::UniversalFallbackFont::SC: return "Noto Sans SC";
        case fonts::UniversalFallbackFont::TC: return "Noto Sans TC";
        case fonts::UniversalFallbackFont::HK: return "Noto Sans HK";
        case fonts::UniversalFallbackFont::JP: return "Noto Sans JP";
        case fonts::UniversalFallbackFont::KR: return "Noto Sans KR";
    }
    return "sans-serif";
}

// Candidates are gathered by priority with repeats, and the loop keeps the first occurrence of
// each. If the language needs JP and fallback_fonts is SC, JP, the result starts "Inter, Noto Sans
// JP, Noto Sans SC", goes on with the remaining fonts in the fixed order and ends in "sans-serif".
std::string family_stack(std::string_view language, std::span<const fonts::UniversalFallbackFont> fallback_fonts) {
    std::vector<fonts::UniversalFallbackFont> candidates;
    if (auto font = text::language_font(language)) candidates.push_back(*font);
    candidates.insert(candidates.end(), fallback_fonts.begin(), fallback_fonts.end());
    candidates.insert(candidates.end(), lib_gui::fonts::kCompleteFontOrder.begin(),
                      lib_gui::fonts::kCompleteFontOrder.end());
    std::string stack = "Inter";
    std::vector<fonts::UniversalFallbackFont> listed;
    for (fonts::UniversalFallbackFont font : candidates) {
        if (std::ranges::find(listed, font) != listed.end()) continue;
        listed.push_back(font);
        stack += ", ";
        stack += family_name(font);
    }
    return stack + ", sans-serif";
}

namespace {

// What the report faces draw, per character of the Basic Multilingual Plane, once
// asked: the faces are opened once per process and never change, so neither does the
// answer. Texts name the same characters over and over.
enum class ReportGlyphCoverage : std::uint8_t { Unknown, Drawn, Missing };

std::atomic<ReportGlyphCoverage>* report_bmp_coverage() {
    // The parentheses value-initialise the array, so each entry starts at zero, which is Unknown;
    // that enumerator must stay first. Initialising a function-local static is thread-safe.
    static auto* coverage = new std::array<std::atomic<ReportGlyphCoverage>, 0x10000>();  // lives to the end
    return coverage->data();
}

}  // namespace

lib_utils::Status validate_text(std::string_view text) {
    std::atomic<ReportGlyphCoverage>* known = report_bmp_coverage();
    std::set<char32_t> needed;   // not yet known
    std::set<char32_t> missing;  // known to be drawn by no face
    std::size_t offset = 0;
    while (offset < text.size()) {
        // Moves offset past the character it reads; nothing else in the loop advances it.
        const char32_t c = lib_utils::next_code_point(text, offset);
        if (!text::requires_visible_glyph(c)) continue;
        // Only code points below 0x10000 have a table entry, so higher ones count as Unknown each
        // time and are asked again. Relaxed order is enough because each entry stands alone and no
        // other data is published through it.
        const ReportGlyphCoverage coverage =
            c < 0x10000 ? known[c].load(std::memory_order_relaxed) : ReportGlyphCoverage::Unknown;
        if (coverage == ReportGlyphCoverage::Unknown) needed.insert(c);
        if (coverage == ReportGlyphCoverage::Missing) missing.insert(c);
    }
    if (!needed.empty()) {
        std::set<char32_t> left = needed;
        // Each call leaves in the set only what the asked face cannot draw, so after the loop it
        // holds the characters that no face covers.
        text::retain_missing_report_glyphs(left, std::nullopt);
        for (fonts::UniversalFallbackFont font : lib_gui::fonts::kCompleteFontOrder) {
            if (left.empty()) break;
            text::retain_missing_report_glyphs(left, font);
        }
        // Walks needed, not left, so that drawn characters are recorded too. Threads that work out
        // the same character at once store the same answer.
        for (char32_t c : needed) {
            const bool drawn = !left.contains(c);
            if (c < 0x10000) {
                known[c].store(drawn ? ReportGlyphCoverage::Drawn : ReportGlyphCoverage::Missing,
                               std::memory_order_relaxed);
            }
            if (!drawn) missing.insert(c);
        }
    }
    if (missing.empty()) return lib_utils::ok();
    std::vector<std::string> codes;
    // The set is ordered, so codes come out ascending and once each. Four digits is a minimum:
    // 0x41 gives U+0041, 0x1F600 gives U+1F600.
    for (char32_t c : missing) codes.push_back(fmt::format("U+{:04X}", static_cast<std::uint32_t>(c)));
    return lib_utils::fail("Available report fonts cannot render {}", fmt::join(codes, ", "));
}

lib_utils::Status validate_texts(std::span<const std::string> texts) {
    for (const std::string& text : texts) {
        if (auto checked = validate_text(text); !checked) return checked;
    }
    return lib_utils::ok();
}

lib_utils::Status validate_drawing(std::span<const std::uint8_t> drawing, const UnreadableDrawing& unreadable) {
    auto texts = lib_utils::image::svg_texts(drawing);
    // Without a callback the reading error is passed on unchanged; an empty std::function tests
    // false.
    if (!texts) return std::unexpected(unreadable ? unreadable(texts.error()) : texts.error());
    return validate_texts(*texts);
}

}  // namespace lib_gui::views
