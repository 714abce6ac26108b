/*
 * Builds font definitions from a project list and a language list of fallback fonts and compares
 * the resulting family chains name by name. A chain is an ordered list of font names, so the
 * comparisons fix the order as well as the content. Project fonts extend Universal Text but not
 * the proportional family, while language fonts extend both, and the standard fonts come first.
 * The last test passes its own loader to make one font fail.
 */
#include <gtest/gtest.h>

#include "lib_gui/toolkit/fonts/definitions.hpp"

namespace font_definitions_test {

using lib_gui::fonts::FontDefinitions;
using lib_gui::fonts::FontFamily;
using lib_gui::fonts::UniversalFallbackFont;
using Names = std::vector<std::string>;

namespace {

const auto kProportional = FontFamily::proportional();
const auto kMonospace = FontFamily::monospace();
const auto kInter = FontFamily::named("Inter");
const auto kInterBold = FontFamily::named("Inter Bold");
const auto kUniversal = FontFamily::named("Universal Text");

const Names kStandard{"Inter", "Noto Sans Symbols2"};

FontDefinitions build(std::vector<UniversalFallbackFont> project,
                      std::vector<UniversalFallbackFont> language) {
    return lib_gui::fonts::build_definitions(project, language);
}

// Collects the names in the order font_data iterates; the first test compares that order directly,
// so changing the container can break it.
Names names_of(const FontDefinitions& defs) {
    Names out;
    for (const auto& [name, bytes] : defs.font_data) out.push_back(name);
    return out;
}

}  // namespace

TEST(FontDefinitions, WithoutFallbackFontsEveryFamilyCanDrawEnglish) {
    const FontDefinitions defs = build({}, {});
    EXPECT_EQ(names_of(defs), (Names{"Inter", "Inter Bold", "Noto Sans Symbols2"}));
    EXPECT_EQ(*defs.family(kProportional), kStandard);
    EXPECT_EQ(*defs.family(kMonospace), kStandard);
    EXPECT_EQ(*defs.family(kInter), kStandard);
    // Inter Bold puts its own face first and then falls back to the regular chain.
    EXPECT_EQ(*defs.family(kInterBold), (Names{"Inter Bold", "Inter", "Noto Sans Symbols2"}));
    EXPECT_EQ(*defs.family(kUniversal), *defs.family(kProportional));
    // The bytes are the program's own, shared: no copy per installation.
    EXPECT_EQ(defs.data("Inter")->bytes.data(), lib_gui::fonts::inter_regular().bytes.data());
}

TEST(FontDefinitions, ProjectAndLanguageFonts) {
    struct Case {
        const char* name;
        std::vector<UniversalFallbackFont> project;
        std::vector<UniversalFallbackFont> language;
        Names universal;
        Names proportional;
    };
    using F = UniversalFallbackFont;
    const Case cases[] = {
        {"a project order with a repeat installs each font once",
         {F::JP, F::SC, F::JP},
         {},
         {"Inter", "Noto Sans Symbols2", "Noto Sans JP", "Noto Sans SC"},
         kStandard},
        {"an interface language's font joins every family",
         {},
         {F::HK},
         {"Inter", "Noto Sans Symbols2", "Noto Sans HK"},
         {"Inter", "Noto Sans Symbols2", "Noto Sans HK"}},
        {"a font in both lists is in Universal Text once, at the project's place",
         {F::KR, F::Arabic},
         {F::KR},
         {"Inter", "Noto Sans Symbols2", "Noto Sans KR", "Noto Sans Arabic"},
         {"Inter", "Noto Sans Symbols2", "Noto Sans KR"}},
    };
    for (const Case& c : cases) {
        const FontDefinitions defs = build(c.project, c.language);
        EXPECT_EQ(*defs.family(kUniversal), c.universal) << c.name;
        EXPECT_EQ(*defs.family(kProportional), c.proportional) << c.name;
        // Runs only for the cases with a language font. In the third case KR must end these chains
        // although the project list goes on with Arabic, which shows that Arabic was not appended
        // here.
        for (F font : c.language) {
            const std::string name(lib_gui::fonts::fallback_font_name(font));
            EXPECT_EQ(defs.family(kInterBold)->back(), name) << c.name;
            EXPECT_EQ(defs.family(kMonospace)->back(), name) << c.name;
        }
    }
    // The CJK faces share the one collection, each with its face index.
    const FontDefinitions defs = build({F::SC, F::JP}, {});
    EXPECT_EQ(defs.data("Noto Sans SC")->bytes.data(), defs.data("Noto Sans JP")->bytes.data());
    EXPECT_NE(defs.data("Noto Sans SC")->face_index, defs.data("Noto Sans JP")->face_index);
}

TEST(FontDefinitions, AFontThatCannotBeLoadedIsLeftOut) {
    // Replaces the loader: SC fails, and any other font is passed on to fallback_font. The
    // declared return type is what both the error and the forwarded result convert to.
    const auto failing = [](UniversalFallbackFont font) -> lib_utils::Result<lib_gui::fonts::FontBytes> {
        if (font == UniversalFallbackFont::SC) return lib_utils::fail("no collection");
        return lib_gui::fonts::fallback_font(font);
    };
    // SC is asked for through both lists, Arabic through the language list only, so the failure
    // must drop SC from both chains without stopping Arabic behind it.
    const FontDefinitions defs = lib_gui::fonts::build_definitions(
        std::vector{UniversalFallbackFont::SC},
        std::vector{UniversalFallbackFont::SC, UniversalFallbackFont::Arabic}, failing);
    EXPECT_EQ(defs.data("Noto Sans SC"), nullptr);
    EXPECT_EQ(*defs.family(kUniversal), (Names{"Inter", "Noto Sans Symbols2", "Noto Sans Arabic"}));
    EXPECT_EQ(*defs.family(kProportional), (Names{"Inter", "Noto Sans Symbols2", "Noto Sans Arabic"}));
}

}  // namespace font_definitions_test
