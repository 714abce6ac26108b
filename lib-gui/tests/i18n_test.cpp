/*
 * Checks how GUI texts are looked up through the UI context installed in a GUI context, how level
 * captions format numbers, and when a language may be installed. Without an installation, lookups
 * go to a shared English fallback. try_install_readable installs only if the current font
 * definitions and text styles can show the catalogue's characters, so the tests set up fonts first
 * and ask again after changing them.
 */
#include "lib_gui/toolkit/i18n/i18n.hpp"

#include <gtest/gtest.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_i18n/bundled_catalogue.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/isolation.hpp"
#include "lib_model/level/levels.hpp"

namespace i18n_test {

using lib_i18n::Catalogues;
using lib_model::level::levels::Level;
using lib_model::units::LengthUnit;

namespace {

// English plus a Japanese catalogue equal to it but for one text with a kanji.
Catalogues english_and_japanese() {
    const std::string english(lib_i18n::embedded::en_gb_catalogue());
    std::string japanese = english;
    const std::string from = "common-close = Close";
    // replace throws std::out_of_range when find has no hit, so a reworded English text stops here
    // instead of giving a Japanese catalogue without a kanji.
    japanese.replace(japanese.find(from), from.size(), "common-close = 閉じる");
    const lib_i18n::CatalogueSource sources[] = {{"en-GB", english}, {"ja", japanese}};
    auto catalogues = Catalogues::from_reviewed_sources(sources);
    EXPECT_TRUE(catalogues) << catalogues.error().display();
    return std::move(*catalogues);
}

std::string bare(const std::string& text) { return lib_i18n::strip_isolation_marks(text); }

}  // namespace

TEST(GuiText, EnglishUntilAContextIsInstalled) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    EXPECT_EQ(lib_gui::i18n::text(ctx, "common-close"), "Close");
    EXPECT_EQ(&lib_gui::i18n::context(ctx), &lib_gui::i18n::fallback_context());
    // An unknown id comes back as its own text, so a missing message stays visible.
    EXPECT_EQ(lib_gui::i18n::text(ctx, "no-such-message"), "no-such-message");

    const Catalogues catalogues = english_and_japanese();
    lib_gui::i18n::install(ctx, catalogues.ui("ja"));
    EXPECT_EQ(lib_gui::i18n::text(ctx, "common-close"), "閉じる");
    EXPECT_EQ(lib_gui::i18n::context(ctx).language(), "ja");
    // The texts' characters are waiting for the font atlas.
    EXPECT_TRUE(ctx.fonts().is_noted(U'閉'));
    // The project's UI reset keeps the installed texts.
    ctx.reset_project_ui();
    EXPECT_EQ(lib_gui::i18n::text(ctx, "common-close"), "閉じる");
}

TEST(GuiText, LevelCaptions) {
    const Catalogues catalogues = Catalogues::bundled();
    // English texts with German number formatting, which is why the second case expects a decimal
    // comma.
    const auto german = catalogues.ui_with_locale("en-GB", "de-DE");
    ASSERT_TRUE(german);
    struct Case {
        Level level;
        const lib_i18n::UiContext& ui;
        std::string caption;
    };
    // Case keeps references, so both contexts are named locals that outlive the table.
    const lib_i18n::UiContext english = catalogues.ui("en-GB");
    const Case cases[] = {
        {Level::new_level("L1", "", LengthUnit::Meter, 3.5f), english, "L1 [+3.50 m]"},
        {Level::new_level("L1", "", LengthUnit::Meter, -1.25f), *german, "L1 [-1,25 m]"},
        {Level::new_level("G", "", LengthUnit::Meter, 0.0f), english, "G [+0.00 m]"},
        {Level::new_level("B2", "", LengthUnit::Millimeter, -3000.0f), english, "B2 [-3000 mm]"},
        {Level::new_level("R", "", LengthUnit::Foot, 10.0f), english, "R [+10.00 ']"},
        {Level::new_level("L2", "Roof deck", LengthUnit::Kilometer, 0.0125f), english,
         "L2 [+0.013 km - Roof deck]"},
    };
    // The expected captions fix the precision per unit: two decimals for metres and feet, none for
    // millimetres, three for kilometres, so 0.0125 km shows as +0.013. Zero carries a plus sign,
    // and the description follows only when it is not empty.
    for (const Case& c : cases) {
        EXPECT_EQ(bare(lib_gui::views::level_text(c.ui, c.level)), c.caption);
    }
}

TEST(GuiText, ALanguageIsInstalledOnlyWhenItsFontsCanShowIt) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    lib_gui::fonts::install_fonts(ctx, {}, {});
    const Catalogues catalogues = english_and_japanese();

    EXPECT_FALSE(lib_gui::i18n::try_install_readable(ctx, catalogues.ui("ja")));
    EXPECT_EQ(lib_gui::i18n::context(ctx).language(), "en-GB");  // unchanged
    // English alone is readable: the symbols face draws its ✋.
    EXPECT_TRUE(lib_gui::i18n::try_install_readable(ctx, catalogues.ui("en-GB")));

    // The second list is the language list, whose fonts join the ordinary text families and not
    // only Universal Text.
    lib_gui::fonts::install_fonts(ctx, {}, std::vector{lib_gui::fonts::UniversalFallbackFont::JP});
    EXPECT_TRUE(lib_gui::i18n::try_install_readable(ctx, catalogues.ui("ja")));
    EXPECT_EQ(lib_gui::i18n::context(ctx).language(), "ja");
}

TEST(GuiText, TextsOfOnlyInvisibleCharactersNeedNoFont) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    // Families without any font data: nothing visible can be drawn.
    lib_gui::fonts::FontDefinitions empty;
    // These families get an entry naming a font without data, because an undefined family would
    // already fail the check, as the end of this test shows.
    for (auto family : {lib_gui::fonts::FontFamily::proportional(), lib_gui::fonts::FontFamily::monospace(),
                        lib_gui::fonts::FontFamily::named("Inter Bold")}) {
        empty.families[family] = {"Missing"};
    }
    ctx.fonts().set_definitions(empty);

    // Zero-width joiner, word joiner and a variation selector: characters that draw nothing by
    // themselves.
    const lib_i18n::CatalogueSource invisible[] = {{"en-GB", "joiner = \u200D\u2060\nselector = \uFE0F\n"}};
    auto catalogues = Catalogues::from_reviewed_sources(invisible);
    ASSERT_TRUE(catalogues) << catalogues.error().display();
    EXPECT_TRUE(lib_gui::i18n::try_install_readable(ctx, catalogues->ui("en-GB")));
    EXPECT_FALSE(lib_gui::i18n::try_install_readable(ctx, Catalogues::bundled().ui("en-GB")));

    // A text style whose family is not defined at all: not readable.
    lib_gui::Style style = ctx.style();
    // Only this one style changes, so the catalogue accepted above is now refused because of the
    // family, not because of its characters.
    style.text_styles[lib_gui::fonts::TextStyle::Small] = {11.0f,
                                                           lib_gui::fonts::FontFamily::named("Nowhere")};
    ctx.set_style(style);
    EXPECT_FALSE(lib_gui::i18n::try_install_readable(ctx, catalogues->ui("en-GB")));
}

}  // namespace i18n_test
