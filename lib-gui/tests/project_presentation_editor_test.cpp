// The units and output conventions grid, the measurement presets and the project locale
// picker.
#include "lib_gui/model/project_editor/project_presentation_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <sstream>
#include <string>

#include "lib_gui/testing/headless.hpp"
#include "lib_model/message_sorting/collation_locales.hpp"

namespace {

namespace ppe = lib_gui::model::project_presentation_editor;
using lib_model::project_presentation::MeasurementPreset;
using lib_model::project_presentation::ProjectPresentation;
using lib_model::project_presentation::SignDimensionUnit;
using lib_model::project_presentation::WalkingDistanceUnit;
using lib_model::units::LengthUnit;

ProjectPresentation units(WalkingDistanceUnit walking, SignDimensionUnit sign) {
    ProjectPresentation p;
    p.walking_distance_unit = walking;
    p.sign_dimension_unit = sign;
    return p;
}

TEST(MeasurementPresets, TheUnitsMatchAPresetOrAreCustom) {
    struct Case {
        LengthUnit geometry;
        WalkingDistanceUnit walking;
        SignDimensionUnit sign;
        MeasurementPreset preset;
    };
    const Case cases[] = {
        {LengthUnit::Meter, WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres, MeasurementPreset::Metric},
        {LengthUnit::Meter, WalkingDistanceUnit::Metres, SignDimensionUnit::Inches, MeasurementPreset::Custom},
        {LengthUnit::Foot, WalkingDistanceUnit::Feet, SignDimensionUnit::Inches, MeasurementPreset::Imperial},
        {LengthUnit::Millimeter, WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres, MeasurementPreset::Custom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_model::project_presentation::from_units(c.geometry, units(c.walking, c.sign)), c.preset);
    }
}

struct Grid {
    lib_gui::testing::Headless gui;
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    ProjectPresentation presentation;
    std::string ordering = "en-GB";
    LengthUnit unit = LengthUnit::Meter;

    bool frame(bool with_unit) {
        bool changed = false;
        gui.window_frame([&] {
            changed = ppe::ProjectPresentationEditor{.presentation = presentation,
                                                     .catalogues = catalogues,
                                                     .message_ordering_locale = &ordering,
                                                     .geometry_unit = with_unit ? &unit : nullptr}
                          .ui(gui.ctx());
        });
        return changed;
    }
};

TEST(ProjectPresentationGrid, DrawingWithoutInputChangesNothing) {
    Grid g;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(g.frame(true));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(g.frame(false));
    EXPECT_EQ(g.presentation, ProjectPresentation{});
    EXPECT_EQ(g.unit, LengthUnit::Meter);
}

TEST(ProjectPresentationGrid, TheOutputLanguageShowsEnglishUkOrTheTag) {
    Grid g;
    g.frame(false);
    EXPECT_EQ(ppe::output_language_text(g.gui.ctx(), "en-GB"), "English (UK)");
    EXPECT_EQ(ppe::output_language_text(g.gui.ctx(), "de-DE"), "de-DE");
}

// The project locales offered, in their order: every one a registered project locale.
TEST(ProjectLocaleControl, EveryOfferedTagIsARegisteredProjectLocale) {
    const std::string listed =
        "ja-JP sq-AL ca-AD hy-AM de-AT az-AZ be-BY ru-BY nl-BE fr-BE de-BE bs-BA hr-BA sr-Cyrl-BA sr-Latn-BA bg-BG "
        "hr-HR el-CY tr-CY cs-CZ da-DK et-EE fo-FO fi-FI sv-FI fr-FR ka-GE de-DE el-GR hu-HU is-IS en-IE ga-IE "
        "it-IT kk-KZ ru-KZ sq-XK sr-Cyrl-XK sr-Latn-XK lv-LV de-LI lt-LT lb-LU fr-LU de-LU mt-MT en-MT ro-MD fr-MC "
        "sr-Cyrl-ME sr-Latn-ME bs-ME hr-ME sq-ME nl-NL mk-MK sq-MK nb-NO nn-NO pl-PL pt-PT ro-RO ru-RU it-SM "
        "sr-Cyrl-RS sr-Latn-RS sk-SK sl-SI es-ES ca-ES eu-ES gl-ES sv-SE de-CH fr-CH it-CH rm-CH tr-TR uk-UA en-GB "
        "cy-GB gd-GB sco-GB ga-GB it-VA en-US en-CA fr-CA pt-BR ar-DZ ar-BH ar-KM ar-DJ ar-EG ar-IQ ar-JO ar-KW "
        "ar-LB ar-LY ar-MR ar-MA ar-OM ar-PS ar-QA ar-SA ar-SO ar-SD ar-SY ar-TN ar-AE ar-YE zh-CN-u-co-pinyin "
        "zh-CN-u-co-stroke zh-SG-u-co-pinyin zh-SG-u-co-stroke zh-TW-u-co-pinyin zh-TW-u-co-stroke "
        "zh-HK-u-co-pinyin zh-HK-u-co-stroke zh-MO-u-co-pinyin zh-MO-u-co-stroke";
    std::istringstream words(listed);
    std::vector<std::string> tags;
    for (std::string tag; words >> tag;) tags.push_back(tag);
    ASSERT_EQ(tags.size(), 121u);
    const auto registry = lib_model::message_sorting::collation_locale_registry();
    ASSERT_EQ(registry.size(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(registry[i].bcp47_tag, tags[i]);
        std::string locale = "en-GB";
        EXPECT_EQ(lib_gui::model::project_editor::accept_project_locale(locale, tags[i]), tags[i] != "en-GB");
        EXPECT_EQ(locale, tags[i]);
    }
}

TEST(ProjectLocaleControl, ATagTheRegistryLacksIsNoChange) {
    for (const std::string_view picked : {"de", "en-AU", "zh-TW", "en_GB", ""}) {
        std::string locale = "sco-GB";
        EXPECT_FALSE(lib_gui::model::project_editor::accept_project_locale(locale, picked)) << picked;
        EXPECT_EQ(locale, "sco-GB");
    }
}

}  // namespace
