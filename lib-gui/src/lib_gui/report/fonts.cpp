/*
 * Builds the font list that exported texts name and tests whether characters can be drawn by the
 * report faces. Both functions rely on kCompleteFontOrder, one to name the faces and the other to
 * search them. The search results sit in a process-wide map behind a mutex, shared by all calls.
 */
#include "lib_gui/report/fonts.hpp"

#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/fonts/font_data.hpp"
#include "lib_gui/text/script_queries.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::report::fonts {
namespace {

using lib_gui::fonts::UniversalFallbackFont;

}  // namespace

std::string family_stack(std::string_view language, std::span<const UniversalFallbackFont> fallback_fonts) {
    std::vector<UniversalFallbackFont> candidates;
    if (auto font = lib_gui::text::language_font(language)) candidates.push_back(*font);
    candidates.insert(candidates.end(), fallback_fonts.begin(), fallback_fonts.end());
    // The complete order goes last, so a face already named by the language or the caller keeps
    // its earlier place when repeats are dropped.
    candidates.insert(candidates.end(), lib_gui::fonts::kCompleteFontOrder.begin(),
                      lib_gui::fonts::kCompleteFontOrder.end());
    std::string out = "Inter";
    for (UniversalFallbackFont font : lib_gui::fonts::ordered_unique(candidates)) {
        out += ", ";
        out += lib_gui::fonts::fallback_font_name(font);
    }
    out += ", sans-serif";
    return out;
}

lib_utils::Status validate_text(std::string_view text) {
    std::set<char32_t> wanted;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // Moves offset past the character it returns, which is what ends the loop.
        const char32_t c = lib_utils::next_code_point(text, offset);
        if (lib_gui::text::requires_visible_glyph(c)) wanted.insert(c);
    }
    if (wanted.empty()) return {};

    // The faces are asked once per character and process: a plan checks thousands of
    // labels made of the same few characters.
    static std::mutex coverage_mutex;
    static std::unordered_map<char32_t, bool> coverage;
    std::set<char32_t> missing;
    // Held until the return, so lookups, searches and inserts on the shared map never overlap
    // between threads.
    std::lock_guard lock(coverage_mutex);
    std::set<char32_t> unknown;
    for (char32_t c : wanted) {
        if (!coverage.contains(c)) unknown.insert(c);
    }
    if (!unknown.empty()) {
        // Starts with all the unknown characters; each face asked removes those it can draw, and
        // what remains has no glyph.
        std::set<char32_t> uncovered = unknown;
        lib_gui::text::retain_missing_glyphs(uncovered, lib_gui::fonts::inter_regular());
        for (UniversalFallbackFont font : lib_gui::fonts::kCompleteFontOrder) {
            if (uncovered.empty()) break;
            (void)lib_gui::text::with_available_fallback_font_data(
                font, [&](const lib_gui::fonts::FontBytes& bytes) {
                    lib_gui::text::retain_missing_glyphs(uncovered, bytes);
                    return 0;
                });
        }
        // Both outcomes are stored, so the at() below finds an entry for every wanted character.
        for (char32_t c : unknown) coverage.emplace(c, !uncovered.contains(c));
    }
    for (char32_t c : wanted) {
        if (!coverage.at(c)) missing.insert(c);
    }
    if (missing.empty()) return {};
    std::string list;
    for (char32_t c : missing) {
        if (!list.empty()) list += ", ";
        // Pads to at least four hex digits: 0x41 gives U+0041, while 0x1F600 gives U+1F600.
        list += fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
    }
    return lib_utils::fail("Available report fonts cannot render {}", list);
}

}  // namespace lib_gui::report::fonts
