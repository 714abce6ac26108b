// The inputs built around the numeric field: optional numbers, measurements,
// geometry with automatic decimals, vectors and sliders.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <numbers>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/automatic_decimals.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/numeric_option_input.hpp"
#include "lib_gui/toolkit/widgets/scalar_slider.hpp"
#include "lib_gui/toolkit/widgets/shown_angle.hpp"
#include "lib_gui/views/geometry_input.hpp"
#include "lib_gui/views/measurement_input.hpp"

namespace numeric_inputs_test {

using lib_geometry::Vec2;
using lib_gui::Id;
using lib_gui::Response;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_gui::widgets::NumericInput;
using lib_i18n::numeric::NumericDraft;
using lib_model::units::LengthUnit;
namespace views = lib_gui::views;
namespace widgets = lib_gui::widgets;

namespace {

const NumericDraft* draft(lib_gui::Context& ctx, Id field) {
    return ctx.memory().get<NumericDraft>(NumericInput::draft_id(field));
}

ImVec2 centre(const Response& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

// Drags from the middle of `r` by `dx` points in one move.
void drag(Headless& gui, const Response& r, float dx, const std::function<void()>& draw) {
    const ImVec2 at = centre(r);
    gui.window_frame(draw, Input{at, true});
    gui.window_frame(draw, Input{ImVec2(at.x + dx, at.y), true});
    gui.window_frame(draw, Input{ImVec2(at.x + dx, at.y), false});
}

}  // namespace

TEST(NumericInputs, AutomaticDecimalsAndUnitTables) {
    struct Case {
        double speed;
        float pixels_per_point;
        unsigned decimals;
    };
    const Case cases[] = {{0.01, 2.0f, 2}, {1000.0, 2.0f, 0}, {0.5, 1.0f, 1},     {1.0, 1.0f, 0},
                          {0.001, 1.0f, 3}, {-0.01, 1.0f, 2}, {0.0, 1.0f, 15}, {1e-30, 1.0f, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(widgets::automatic_decimals(c.speed, c.pixels_per_point), c.decimals)
            << c.speed << " at " << c.pixels_per_point;
    }
    EXPECT_EQ(views::vector_drag_speed(LengthUnit::Millimeter), 1000.0);
    EXPECT_EQ(views::vector_drag_speed(LengthUnit::Foot), 1000.0);
    EXPECT_EQ(views::vector_drag_speed(LengthUnit::Meter), 5.0);
    EXPECT_EQ(views::vector_drag_speed(LengthUnit::Yard), 5.0);
    EXPECT_EQ(views::vector_drag_speed(LengthUnit::Mile), 1.0);
    EXPECT_EQ(views::unit_suffix(views::WalkingDistanceUnit::Feet), " ft");
    EXPECT_EQ(views::unit_suffix(views::SignDimensionUnit::Inches), " in");
}

// A stored angle as a degree field shows it (one decimal, as the sign menu and the sign
// face editor show rotations): within (−180°, 180°], never "-0.0" nor "-180.0".
TEST(NumericInputs, AnglesAreShownWithinOneTurnWithoutANegativeZero) {
    Headless gui;
    const auto format = lib_i18n::numeric::NumericFormat::with_formatter(lib_gui::i18n::context(gui.ctx()).formatter(),
                                                                        std::numbers::pi / 180.0, 1);
    ASSERT_TRUE(format.has_value());
    const auto radians = [](double degrees) { return static_cast<float>(degrees * std::numbers::pi / 180.0); };
    struct Case {
        double stored_degrees;
        std::string shown;
    };
    const Case cases[] = {
        {-252.3, "107.7"}, {107.7, "107.7"}, {-0.0, "0.0"},     {0.0, "0.0"},     {-0.04, "0.0"},
        {0.04, "0.0"},     {-0.06, "-0.1"},  {180.0, "180.0"},  {-180.0, "180.0"}, {540.0, "180.0"},
        {-179.96, "180.0"}, {179.94, "179.9"}, {359.96, "0.0"}, {720.5, "0.5"},    {-90.0, "-90.0"},
    };
    for (const Case& c : cases) {
        const float shown = widgets::shown_angle(radians(c.stored_degrees), 1);
        EXPECT_GT(shown, -std::numbers::pi_v<float>) << c.stored_degrees;
        EXPECT_LE(shown, std::numbers::pi_v<float>) << c.stored_degrees;
        const auto text = format->display(shown);
        ASSERT_TRUE(text.has_value()) << c.stored_degrees;
        EXPECT_EQ(*text, c.shown) << c.stored_degrees;
    }
    EXPECT_FALSE(std::signbit(widgets::shown_angle(-0.0f, 1)));
    EXPECT_TRUE(std::isnan(widgets::shown_angle(std::nanf(""), 1)));
}

TEST(NumericInputs, GeometryShowsBetweenItsAutomaticDecimalsAndTwoMore) {
    Headless gui;
    gui.ctx().set_pixels_per_point(2.0f);
    float value = 1.5f;
    const Id id = Id::from_text("level_width");
    for (const auto& [speed, least, most] : {std::tuple{0.01, 2, 4}, std::tuple{1000.0, 0, 2}}) {
        gui.window_frame([&] {
            views::GeometryInput{.id = id, .value = value, .prefix = "", .speed = speed, .unit = LengthUnit::Inch}.ui(
                gui.ctx());
        });
        ASSERT_NE(draft(gui.ctx(), id), nullptr);
        EXPECT_EQ(draft(gui.ctx(), id)->format()->min_decimals(), least) << speed;
        EXPECT_EQ(draft(gui.ctx(), id)->format()->max_decimals(), most) << speed;
        gui.ctx().memory().remove<NumericDraft>(NumericInput::draft_id(id));
    }
}

TEST(NumericInputs, MeasurementsAreShownInTheirUnit) {
    Headless gui;
    float mm = 254.0f;
    const Id id = Id::from_text("face_width");
    gui.window_frame([&] {
        views::MeasurementInput{.prefix = "w ", .speed = 1.0, .id = id, .value = mm, .min = 0.0f, .max = 5000.0f,
                                .decimals = 0, .unit = views::SignDimensionUnit::Inches}
            .ui(gui.ctx());
    });
    EXPECT_EQ(draft(gui.ctx(), id)->text(), "10.00");  // inches always with two decimals
}

TEST(NumericInputs, VectorComponentsDragByTheUnitsSpeed) {
    Headless gui;
    Vec2 size{30.0f, 20.0f};
    Response response;
    const auto draw = [&] { response = lib_gui::views::ui_vector_input(gui.ctx(), size, LengthUnit::Meter, "x ", "y "); };
    gui.window_frame(draw);
    // The x field is the left half of the row.
    Response x = response;
    x.rect.max.x = x.rect.min.x + 20.0f;
    drag(gui, x, 10.0f, draw);
    EXPECT_EQ(size, (Vec2{80.0f, 20.0f}));  // 5 per point

    // Automatic ids: distinct within a frame, the same sequence in every frame.
    std::vector<Id> first, second;
    gui.window_frame([&] { first = {lib_gui::next_auto_id(gui.ctx()), lib_gui::next_auto_id(gui.ctx())}; });
    gui.window_frame([&] { second = {lib_gui::next_auto_id(gui.ctx()), lib_gui::next_auto_id(gui.ctx())}; });
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(first, second);
}

TEST(NumericInputs, OptionalNumbers) {
    const widgets::NumericOptionSpec option{.suffix = " m", .off_label = "numeric-option-off", .speed = 0.1,
                                          .decimals = 1, .default_value = 25.0f, .min = 0.0f, .max = 20.0f};
    // Switched on, a default outside the range takes the nearer bound.
    EXPECT_EQ(widgets::switched_option(true, option), 20.0f);
    EXPECT_EQ(widgets::switched_option(false, option), std::nullopt);
    EXPECT_TRUE(widgets::option_changed(std::nullopt, 3.0f));
    EXPECT_TRUE(widgets::option_changed(3.0f, std::nullopt));
    EXPECT_TRUE(widgets::option_changed(3.0f, 4.0f));
    EXPECT_FALSE(widgets::option_changed(3.0f, 3.0f));
    EXPECT_FALSE(widgets::option_changed(std::nanf(""), std::nanf("")));

    Headless gui;
    std::optional<float> distance = 5.0f;
    const Id id = Id::from_text("signing_distance");
    const widgets::NumericOptionInput input{id, distance, option, std::nullopt};
    Response response;
    int changes = 0;
    const auto draw = [&] {
        response = input.ui(gui.ctx());
        if (response.changed) ++changes;
    };
    gui.window_frame(draw);
    const ImVec2 checkbox(response.rect.min.x + 6.0f, centre(response).y);

    // Type into the field, then untick: no pending edit is left behind.
    gui.window_frame(draw);
    const ImVec2 field(response.rect.max.x - 10.0f, centre(response).y);
    gui.click(field, draw);
    gui.window_frame(draw);
    Input typing;
    typing.typed = "7";
    gui.window_frame(draw, typing);
    EXPECT_TRUE(NumericInput::has_pending_edits(gui.ctx()));
    gui.click(checkbox, draw);
    EXPECT_EQ(distance, std::nullopt);
    EXPECT_FALSE(NumericInput::has_pending_edits(gui.ctx()));
    EXPECT_EQ(changes, 2);  // the field committed 7 as it lost the keyboard, then the value went

    // Ticked again: the default (within the range), not the number typed.
    gui.click(checkbox, draw);
    EXPECT_EQ(distance, 20.0f);
    EXPECT_EQ(changes, 3);
    gui.window_frame(draw);
    EXPECT_EQ(draft(gui.ctx(), input.field_id())->text(), "20.0");
}

// A walking distance handed to the optional field as a shown unit: the document's
// feet reach the toolkit as their number format and suffix.
TEST(NumericInputs, OptionalNumbersInAShownUnit) {
    const widgets::ShownUnit feet = views::shown_unit(views::WalkingDistanceUnit::Feet);
    EXPECT_EQ(feet.suffix, " ft");
    EXPECT_EQ(views::shown_unit(views::SignDimensionUnit::Millimetres).suffix, " mm");

    const widgets::NumericOptionSpec option{.suffix = " m", .off_label = "numeric-option-off", .speed = 0.1,
                                          .decimals = 3, .default_value = 5.0f, .min = 0.0f, .max = 100.0f};
    Headless gui;
    std::optional<float> distance = 30.48f;  // metres
    const widgets::NumericOptionInput input{Id::from_text("expand_distance"), distance, option, feet};
    gui.window_frame([&] { input.ui(gui.ctx()); });
    ASSERT_NE(draft(gui.ctx(), input.field_id()), nullptr);
    EXPECT_EQ(draft(gui.ctx(), input.field_id())->text(), "100.0");  // feet always with one decimal
}

TEST(NumericInputs, SliderSpanAndStepping) {
    // Linear: one point of a 100-wide slider (handle radius 20 / 2.5 = 8, so 84 usable) over 0..84 is 1.
    EXPECT_DOUBLE_EQ(widgets::slider_value_per_point(42.0, 0.0, 84.0, false, 100.0f, 20.0f, 1.0f), 1.0);
    // Logarithmic over 1..100 at 10: a thousandth of the range's ratio either side.
    const double log_span = widgets::slider_value_per_point(10.0, 1.0, 100.0, true, 1016.0f, 20.0f, 1.0f);
    EXPECT_NEAR(log_span, 10.0 * (std::pow(100.0, 0.0005) - std::pow(100.0, -0.0005)), 1e-12);
    // A logarithmic slider starting at 0 measures linearly.
    EXPECT_EQ(widgets::slider_value_per_point(5.0, 0.0, 84.0, true, 100.0f, 20.0f, 1.0f),
              widgets::slider_value_per_point(5.0, 0.0, 84.0, false, 100.0f, 20.0f, 1.0f));
    // A wide handle leaves less room.
    EXPECT_GT(widgets::slider_value_per_point(42.0, 0.0, 84.0, false, 100.0f, 20.0f, 2.0f), 1.0);

    EXPECT_EQ(widgets::stepped_value(0.34f, 0.0f, 1.0f, 0.25), 0.25f);
    EXPECT_EQ(widgets::stepped_value(0.9f, 0.0f, 1.0f, 0.25), 1.0f);
    EXPECT_EQ(widgets::stepped_value(0.34f, 0.0f, 1.0f, std::nullopt), 0.34f);
    EXPECT_EQ(widgets::stepped_value(0.34f, 0.0f, 1.0f, 0.0), 0.34f);
}

TEST(NumericInputs, MovingTheSliderDropsTheTypedText) {
    Headless gui;
    float opacity = 0.5f;
    Response response;
    ImRect slider;
    const auto draw = [&] {
        response = widgets::ScalarSlider{.step = std::nullopt, .label = std::string("opacity"),
                                         .handle_shape = std::nullopt, .id_salt = "opacity", .value = opacity,
                                         .min = 0.0f, .max = 1.0f, .logarithmic = false, .decimals = 1}
                       .ui(gui.ctx());
    };
    gui.window_frame([&] {
        draw();
        slider = GImGui->LastItemData.Rect;  // the label, after the field
    });
    // The field sits between the slider's left part and the label.
    const float field_x = slider.Min.x - 30.0f;
    gui.click(ImVec2(field_x, slider.GetCenter().y), draw);
    gui.window_frame(draw);
    Input typing;
    typing.typed = "0.9";
    gui.window_frame(draw, typing);
    ASSERT_TRUE(NumericInput::has_pending_edits(gui.ctx()));

    gui.click(ImVec2(response.rect.min.x + 20.0f, slider.GetCenter().y), draw);
    EXPECT_FALSE(NumericInput::has_pending_edits(gui.ctx()));
    EXPECT_LT(opacity, 0.5f);  // the slider's value won
    EXPECT_NE(opacity, 0.9f);
}

}  // namespace numeric_inputs_test
