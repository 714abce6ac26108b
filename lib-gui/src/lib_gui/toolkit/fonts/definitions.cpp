/*
 * Assembles the font tables the GUI draws with and offers lookups and a comparison over them.
 * build_definitions starts from toolkit_default, adds the named families, then runs the supplied
 * loader over the project and language fonts and appends those that loaded to the family lists.
 * Its steps depend on their order: the common tail is appended once the named families exist, and
 * the universal list is copied before language fonts reach the proportional family.
 */
#include "lib_gui/toolkit/fonts/definitions.hpp"

#include <algorithm>

#include "lib_utils/log.hpp"

namespace lib_gui::fonts {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::fonts";


bool contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

FontDefinitions FontDefinitions::toolkit_default() {
    FontDefinitions defs;
    defs.font_data.emplace(kInterFont, inter_regular());
    defs.font_data.emplace(kSymbolsFont, noto_sans_symbols2());
    const std::vector<std::string> standard{std::string(kInterFont), std::string(kSymbolsFont)};
    defs.families[FontFamily::proportional()] = standard;
    defs.families[FontFamily::monospace()] = standard;
    return defs;
}

const std::vector<std::string>* FontDefinitions::family(const FontFamily& f) const {
    auto it = families.find(f);
    return it == families.end() ? nullptr : &it->second;
}

const FontBytes* FontDefinitions::data(std::string_view font_name) const {
    // The map's transparent comparator lets the view be looked up without building a string. The
    // returned pointer is valid while the entry exists.
    auto it = font_data.find(font_name);
    return it == font_data.end() ? nullptr : &it->second;
}

bool FontDefinitions::same_as(const FontDefinitions& other) const {
    // The sizes must match before the comparison below, because the three-iterator std::equal
    // would run past the end of a shorter second map.
    if (families != other.families || font_data.size() != other.font_data.size()) return false;
    return std::equal(font_data.begin(), font_data.end(), other.font_data.begin(),
                      [](const auto& a, const auto& b) {
                          // Both maps are sorted by name, so equal tables line up pair by pair.
                          // Faces of one collection share address and size, which leaves
                          // face_index to tell them apart.
                          return a.first == b.first && a.second.bytes.data() == b.second.bytes.data() &&
                                 a.second.bytes.size() == b.second.bytes.size() &&
                                 a.second.face_index == b.second.face_index;
                      });
}

FontDefinitions build_definitions(std::span<const UniversalFallbackFont> project_fonts,
                                  std::span<const UniversalFallbackFont> localisation_fonts,
                                  const FallbackFontLoader& load) {
    FontDefinitions defs = FontDefinitions::toolkit_default();

    defs.font_data.insert_or_assign(std::string(kInterFont), inter_regular());
    defs.families[FontFamily::named(kInterFamily)] = {std::string(kInterFont)};
    defs.font_data.insert_or_assign(std::string(kInterBoldFont), inter_bold());
    defs.families[FontFamily::named(kInterBoldFamily)] = {std::string(kInterBoldFont)};

    for (auto& [family, list] : defs.families) {
        if (!contains(list, kInterFont)) list.emplace_back(kInterFont);
        if (!contains(list, kSymbolsFont)) list.emplace_back(kSymbolsFont);
    }

    std::vector<std::string> universal;
    if (const auto* proportional = defs.family(FontFamily::proportional())) universal = *proportional;

    std::vector<UniversalFallbackFont> all(project_fonts.begin(), project_fonts.end());
    all.insert(all.end(), localisation_fonts.begin(), localisation_fonts.end());
    // Duplicates are dropped so that a font named by both lists is loaded once. With project {JP,
    // SC} and language {SC, KR} the loop visits JP, SC, KR; universal gains JP and SC here and KR
    // below, while the other families gain SC and KR.
    for (UniversalFallbackFont font : ordered_unique(all)) {
        const std::string name(fallback_font_name(font));
        auto bytes = load(font);
        if (!bytes) {
            OVX_WARN("The font {} can't be loaded: {}", name, bytes.error().message);
            continue;
        }
        defs.font_data.insert_or_assign(name, std::move(*bytes));
        if (std::find(project_fonts.begin(), project_fonts.end(), font) != project_fonts.end()) {
            universal.push_back(name);
        }
    }

    for (UniversalFallbackFont font : localisation_fonts) {
        const std::string name(fallback_font_name(font));
        // A font that failed to load above has no data, and listing it would leave a name that
        // resolves to nothing.
        if (!defs.data(name)) continue;
        if (!contains(universal, name)) universal.push_back(name);
        for (auto& [family, list] : defs.families) list.push_back(name);
    }

    // Entered after the loop that appends to every family; a font already here from the project
    // list, such as SC above, would otherwise be listed twice.
    defs.families[FontFamily::named(kUniversalTextFamily)] = std::move(universal);
    return defs;
}

}  // namespace lib_gui::fonts
