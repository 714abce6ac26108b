// Walking distances as the planner shows them: held in the geometry unit, shown in the
// project's walking-distance unit with the reader's number format and the unit's symbol.
#include "lib_gui/views/walking_distance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lib_gui/editors/sign_messages/message_rows.hpp"
#include "lib_gui/plan/painter/inspection_labels.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/model/model.hpp"
#include "sign_messages_fixture.hpp"

namespace walking_distance_test {

namespace {

using lib_gui::views::WalkingDistanceFormat;
using lib_gui::views::WalkingDistanceUnit;
using lib_model::units::LengthUnit;

// English texts with the numbers of `locale`.
lib_i18n::UiContext ui_context(const char* locale) {
    // Dereferenced straight away, so `locale` must be one the bundled catalogues can serve. The
    // language stays en-GB, which keeps words such as "Unknown" the same whatever the number
    // format.
    return *lib_i18n::Catalogues::bundled().ui_with_locale("en-GB", locale);
}

// The text of the first text shape of a laid-out label part.
std::string label_text(const lib_gui::plan::painter::LabelContent& content) {
    // A label part may hold shapes of other kinds; those are skipped until a text is found.
    for (const auto& shape : content.shapes) {
        if (const auto* text = std::get_if<lib_gui::TextShape>(&shape)) return text->text;
    }
    // Without a text shape the result is empty, so the caller's comparison fails with a readable
    // message.
    return {};
}

}  // namespace

TEST(WalkingDistance, ShownInTheProjectsUnitWithTheReadersNumbers) {
    const auto english = ui_context("en-GB");
    const auto german = ui_context("de-DE");
    struct Case {
        float distance;
        LengthUnit geometry;
        WalkingDistanceUnit walking;
        const lib_i18n::UiContext* ui;  // none: plain decimals
        std::string text;
    };
    // Each distance is converted from the geometry unit to the walking unit and shown with one
    // decimal, even for zero. 12.5 m / 0.3048 is 41.01, shown as "41.0ft"; 500 in * 0.0254 is
    // "12.7m"; 41 ft is 12.497 m, shown as "12.5m". The 12.66 case tells rounding from cutting
    // off, which would give "12.6m".
    const Case cases[] = {
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Metres, &english, "12.5m"},
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, "41.0ft"},
        {42.4f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, "139.1ft"},
        {20.0f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, "65.6ft"},
        {185.08f, LengthUnit::Meter, WalkingDistanceUnit::Feet, &english, "607.2ft"},
        {0.0f, LengthUnit::Meter, WalkingDistanceUnit::Metres, &english, "0.0m"},
        {12500.0f, LengthUnit::Millimeter, WalkingDistanceUnit::Metres, &english, "12.5m"},
        {500.0f, LengthUnit::Inch, WalkingDistanceUnit::Metres, &english, "12.7m"},
        {41.0f, LengthUnit::Foot, WalkingDistanceUnit::Feet, &english, "41.0ft"},
        {41.0f, LengthUnit::Foot, WalkingDistanceUnit::Metres, &english, "12.5m"},
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Metres, &german, "12,5m"},
        {12.5f, LengthUnit::Meter, WalkingDistanceUnit::Feet, nullptr, "41.0ft"},
        {12.66f, LengthUnit::Meter, WalkingDistanceUnit::Metres, nullptr, "12.7m"},
    };
    for (const Case& c : cases) {
        // A null formatter is a valid input and selects plain decimals with a point; the unit's
        // symbol is added either way.
        const WalkingDistanceFormat format{c.walking, c.geometry, c.ui != nullptr ? c.ui->formatter() : nullptr};
        EXPECT_EQ(lib_gui::views::walking_distance_text(c.distance, format), c.text) << c.text;
    }
}

TEST(WalkingDistance, TheFormatTakesTheProjectsUnits) {
    lib_model::model::Model model;
    model.length_unit = LengthUnit::Millimeter;
    model.presentation.walking_distance_unit = WalkingDistanceUnit::Feet;
    // The model supplies both units, while the number format comes from the caller, here none.
    const auto format = lib_gui::views::walking_distance_format(model, nullptr);
    EXPECT_EQ(format.unit, WalkingDistanceUnit::Feet);
    EXPECT_EQ(format.geometry_unit, LengthUnit::Millimeter);
    // 12500 mm is 12.5 m and so 41.0 ft. Had the geometry unit been lost and metres assumed, the
    // text would be about 41010 ft.
    EXPECT_EQ(lib_gui::views::walking_distance_text(12500.0f, format), "41.0ft");
}

// The sign inspector's rows as the table shows them: distances in the walking unit,
// weights in the reader's numbers, "Unknown" without a distance.
TEST(WalkingDistance, TheInspectorsDistanceColumnInAFeetProject) {
    const auto english = ui_context("en-GB");
    const WalkingDistanceFormat feet{WalkingDistanceUnit::Feet, LengthUnit::Meter, english.formatter()};
    struct Case {
        std::optional<float> distance;
        std::string shown;
    };
    for (const Case& c : {Case{12.5f, "41.0ft"}, Case{42.4f, "139.1ft"}, Case{20.0f, "65.6ft"},
                          Case{std::nullopt, "Unknown"}}) {
        lib_gui::editors::sign_messages::DataRow row;
        row.distance = c.distance;
        // The row starts with a text made for metres, so "41.0ft" can only appear if the display
        // row makes its text anew from the distance and the given format.
        row.distance_text = lib_gui::editors::sign_messages::stored_distance_text(c.distance, LengthUnit::Meter);
        row.weight = 1234.56f;
        const auto shown = lib_gui::editors::sign_messages::inspector_display_row(row, feet, english);
        EXPECT_EQ(shown.distance_text, c.shown);
        // The weight is rounded to one decimal and carries no thousands separator. It is the same
        // for each case, since neither the distance nor its unit may affect it.
        EXPECT_EQ(shown.weight_text, "1234.6");
    }
}

// A manual message and a generated one, the same walking distance on one face: the
// plan's inspection label shows both as the sign inspector's Distance column shows the
// generated one (a manual message's own column reads "Unknown"), in feet and in metres.
TEST(WalkingDistance, AMessageReadsTheSameOnThePlanAndInTheInspector) {
    namespace si = lib_gui::editors::sign_messages;
    namespace painter = lib_gui::plan::painter;
    const auto english = ui_context("en-GB");
    struct Case {
        WalkingDistanceUnit unit;
        float distance;  // metres
        std::string shown;
    };
    // 185.08 m is checked in both units, as "607.2ft" and "185.1m", so a path that ignores the
    // project's unit fails in one of them. 3 m is 9.84 ft, shown as "9.8ft".
    const Case cases[] = {{WalkingDistanceUnit::Feet, 185.08f, "607.2ft"},
                          {WalkingDistanceUnit::Feet, 3.0f, "9.8ft"},
                          {WalkingDistanceUnit::Metres, 12.6f, "12.6m"},
                          {WalkingDistanceUnit::Metres, 185.08f, "185.1m"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A new model for each case keeps the messages of the previous one out of the inspector's
        // rows.
        sign_messages_fixture::SignedModel m;
        m.model.presentation.walking_distance_unit = c.unit;
        const auto sign = m.sign(m.at, m.single);
        const auto lifts = m.destination("Lifts");
        lib_model::sign_msg::SignMsgDirAuto generated;
        generated.sfk = {sign, 0};
        generated.target_point = m.target(20.0f, lifts);
        // The distance is set directly on the message, so one target point serves for all the
        // cases and the expected text follows from this value alone.
        generated.distance = c.distance;
        generated.selected = true;
        const auto generated_key = lib_model::SignMsgKey::new_v4();
        (void)m.model.sign_messages.insert(generated_key, lib_model::sign_msg::SignMsgType{generated});
        const auto manual_key = m.manual({sign, 0}, lifts, std::nullopt, c.distance);
        // Read from the model after its walking unit is set above. The inspector's column and the
        // plan's label both get this one format, so a difference between their texts must come
        // from how each builds its row.
        const auto distances = lib_gui::views::walking_distance_format(m.model, english.formatter());

        const auto rows = si::build_inspector_rows(m.model, si::SignMessageTableScope::whole_sign(sign), english).rows;
        // Finds a message's row by key and returns the text its Distance column would show. The
        // key is wrapped in an optional to compare with the row's `message_key`. A message without
        // a row gives "(no row)", so the check fails with a clear text and the end iterator is not
        // dereferenced.
        const auto column = [&](const lib_model::SignMsgKey& key) {
            const auto row = std::ranges::find(rows, std::optional(key), &si::DataRow::message_key);
            return row == rows.end() ? std::string("(no row)") : si::inspector_display_row(*row, distances, english).distance_text;
        };
        EXPECT_EQ(column(generated_key), c.shown);
        EXPECT_EQ(column(manual_key), "Unknown");

        const painter::InspectionLabelStyle style{
            painter::InspectionLabelMetrics::of(8.0f, lib_gui::GuiColor::from_rgb(0, 0, 0), lib_gui::Visuals::light()),
            distances, {}};
        // Each message is laid out in a section of its own, so `rows[0]` below is the row of the
        // message under test, and both must give the same text although their inspector columns
        // differ.
        for (const auto& key : {generated_key, manual_key}) {
            const auto overlay_row =
                lib_gui::views::inspection::build_sign_overlay_row(m.model, *m.model.sign_messages.find(key));
            // The row can come back empty, so this stops the test before it is dereferenced for
            // the layout.
            ASSERT_TRUE(overlay_row);
            const auto section = painter::layout_sign_section(nullptr, {"Face", {*overlay_row}, 1}, style, false);
            ASSERT_EQ(section.rows.size(), 1u);
            // The trace above names only the expected text, so the suffix tells which of the two
            // messages failed.
            EXPECT_EQ(label_text(section.rows[0].distance), c.shown) << (key == manual_key ? "manual" : "generated");
        }
    }
}

}  // namespace walking_distance_test
