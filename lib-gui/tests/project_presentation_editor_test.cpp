// The units and output conventions grid, the measurement presets and the project locale
// picker.
#include "lib_gui/editors/project_editor/project_presentation_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include <sstream>
#include <string>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_model/message_sorting/collation_locales.hpp"

namespace project_presentation_editor_test {

namespace {

namespace ppe = lib_gui::editors::project_editor;
using lib_model::project_presentation::MeasurementPreset;
using lib_model::project_presentation::ProjectPresentation;
using lib_model::project_presentation::SignDimensionUnit;
using lib_model::project_presentation::WalkingDistanceUnit;
using lib_model::units::LengthUnit;

// Fields other than these two keep their defaults, so comparing whole presentations also shows
// that nothing else changed.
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
    // A preset needs all three units to agree. Metres with signs in inches is Custom, and so is
    // millimetre geometry, although its other two units are the metric ones.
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

// Holds the values the grid edits, so that a change made in one frame is there in the next, while
// the editor object itself is built anew for each frame.
struct Grid {
    lib_gui::testing::Headless gui;
    // Set while drawing, because the ID depends on the window that is current at that moment. It
    // is 0 until the first frame has run, so a frame must come before first_row_control.
    ImGuiID table_id = 0;
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    ProjectPresentation presentation;
    std::string ordering = "en-GB";
    LengthUnit unit = LengthUnit::Meter;

    bool frame(bool with_unit) {
        bool changed = false;
        gui.window_frame(draw(with_unit, changed));
        return changed;
    }
    // The returned function keeps a reference to `changed`, so it must run while the caller's
    // variable is alive. Each run overwrites the value instead of adding to it.
    std::function<void()> draw(bool with_unit, bool& changed) {
        return [this, with_unit, &changed] {
            table_id = ImGui::GetID("project_presentation_editor");
            // Without a unit the editor gets a null geometry_unit, the case of a host that has no
            // geometry unit to offer.
            changed = ppe::ProjectPresentationEditor{.presentation = presentation,
                                                     .catalogues = catalogues,
                                                     .message_ordering_locale = &ordering,
                                                     .geometry_unit = with_unit ? &unit : nullptr}
                          .ui(gui.ctx());
        };
    }
    // A point inside the second column of the grid's first row, `x` points in.
    ImVec2 first_row_control(float x) {
        // The table keeps the layout of the frame drawn last, so the point is only right if the
        // next frame lays out the same rows.
        const ImGuiTable* table = ImGui::TableFindByID(table_id);
        EXPECT_NE(table, nullptr);
        // The expectation above records a failure but does not leave the function, so the null
        // case has to return before the table is read.
        if (table == nullptr) return ImVec2(0, 0);
        return ImVec2(table->Columns[1].WorkMinX + x, table->OuterRect.Min.y + table->CellPaddingY + 4.0f);
    }
    // Clicks `x` points into the first row's control; true when the grid reported a change.
    bool click_first_row(float x) {
        // The press and the release are separate frames, and the grid may report its change in
        // either one. The result is therefore gathered after each frame, before the next
        // overwrites `changed`. Both frames draw the geometry unit, so the frames before a click
        // should do so too.
        bool changed = false;
        bool any = false;
        const ImVec2 at = first_row_control(x);
        gui.window_frame(draw(true, changed), lib_gui::testing::Input{at, true});
        any = any || changed;
        gui.window_frame(draw(true, changed), lib_gui::testing::Input{at, false});
        return any || changed;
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
    // The pieces join into one string that is split at spaces, so every piece but the last must
    // end in a space; otherwise two tags would run together and the count of 121 would fail. Order
    // matters, since the tags are compared with the registry index by index.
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
    // Stops the test on a different length, which keeps registry[i] within range in the loop.
    ASSERT_EQ(registry.size(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(registry[i].bcp47_tag, tags[i]);
        // Each round starts from en-GB, so picking en-GB is the one case that must report no
        // change; every other tag is stored and reported.
        std::string locale = "en-GB";
        EXPECT_EQ(lib_gui::editors::project_editor::accept_project_locale(locale, tags[i]), tags[i] != "en-GB");
        EXPECT_EQ(locale, tags[i]);
    }
}

TEST(ProjectLocaleControl, ATagTheRegistryLacksIsNoChange) {
    // Tags are matched whole: a bare language, a region not listed, zh-TW without its collation
    // suffix, an underscore for the hyphen, and an empty text are all refused, and the locale
    // stays as it was.
    for (const std::string_view picked : {"de", "en-AU", "zh-TW", "en_GB", ""}) {
        std::string locale = "sco-GB";
        EXPECT_FALSE(lib_gui::editors::project_editor::accept_project_locale(locale, picked)) << picked;
        EXPECT_EQ(locale, "sco-GB");
    }
}

TEST(ProjectPresentationGrid, AClickedPresetSetsItsThreeUnits) {
    struct Case {
        const char* name;
        LengthUnit geometry;
        ProjectPresentation units;
        bool imperial;  // which button: Imperial or Metric
        LengthUnit geometry_after;
        ProjectPresentation units_after;
        bool changed;
    };
    const ProjectPresentation metric = units(WalkingDistanceUnit::Metres, SignDimensionUnit::Millimetres);
    const ProjectPresentation imperial = units(WalkingDistanceUnit::Feet, SignDimensionUnit::Inches);
    const ProjectPresentation custom = units(WalkingDistanceUnit::Metres, SignDimensionUnit::Inches);
    // The custom row is metric except for signs in inches, and one click still brings all three
    // units to imperial. The last row clicks the preset already in force, which must leave the
    // units alone and report false.
    const Case cases[] = {
        {"metric to imperial", LengthUnit::Meter, metric, true, LengthUnit::Foot, imperial, true},
        {"custom to imperial", LengthUnit::Meter, custom, true, LengthUnit::Foot, imperial, true},
        {"imperial to metric", LengthUnit::Foot, imperial, false, LengthUnit::Meter, metric, true},
        {"metric again", LengthUnit::Meter, metric, false, LengthUnit::Meter, metric, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        g.unit = c.geometry;
        g.presentation = c.units;
        // The click position is read from the table as last drawn, so the columns get a second
        // frame to settle.
        for (int i = 0; i < 2; ++i) g.frame(true);
        const float metric_width = ImGui::CalcTextSize("Metric").x;
        // The buttons sit side by side: 4 units in lands on Metric, while Imperial is reached past
        // the Metric label's width, one item spacing and 4 more. Changing the buttons' order or
        // labels means changing this sum.
        const float x = c.imperial ? metric_width + ImGui::GetStyle().ItemSpacing.x + 4.0f : 4.0f;
        EXPECT_EQ(g.click_first_row(x), c.changed);
        EXPECT_EQ(g.unit, c.geometry_after);
        EXPECT_EQ(g.presentation, c.units_after);
    }
}

TEST(ProjectPresentationGrid, APendingNumberLocksTheUnitsUntilTheCancelRowDropsIt) {
    Grid g;
    // The pending edit is registered under another editor's scope, not the grid's, to show that an
    // unfinished number anywhere in the context locks the units.
    g.gui.window_frame([&] {
        lib_gui::widgets::NumericInput::scope(g.gui.ctx(), lib_gui::Id::from_text("other_editor"), [&] {
            lib_gui::widgets::NumericInput::set_pending(g.gui.ctx(), true, lib_gui::Id::from_text("distance"));
        });
    });
    ASSERT_TRUE(lib_gui::widgets::NumericInput::has_pending_edits(g.gui.ctx()));
    for (int i = 0; i < 2; ++i) g.frame(true);
    // The first row is now "Cancel numeric edits".
    EXPECT_FALSE(g.click_first_row(4.0f));
    // Cancelling drops the edit of the other editor too, and it does not count as a change of the
    // presentation: the click returned false and the unit is still the metre.
    EXPECT_FALSE(lib_gui::widgets::NumericInput::has_pending_edits(g.gui.ctx()));
    EXPECT_EQ(g.unit, LengthUnit::Meter);
    // Unlocked: the first row is the preset again (the columns settle), and Imperial takes.
    for (int i = 0; i < 3; ++i) g.frame(true);
    // Measured again for the preset row, which has taken the place of the cancel row; a successful
    // click on Imperial shows that the lock is gone.
    const float x = ImGui::CalcTextSize("Metric").x + ImGui::GetStyle().ItemSpacing.x + 4.0f;
    EXPECT_TRUE(g.click_first_row(x));
    EXPECT_EQ(g.unit, LengthUnit::Foot);
}

}  // namespace

}  // namespace project_presentation_editor_test
