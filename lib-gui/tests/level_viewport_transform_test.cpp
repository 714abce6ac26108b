// The view transform of a level viewport: conversions, the fit, zooming at the
// pointer, panning, and rescaling on a change of length unit; and what a new viewport
// starts with.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "level_viewport_harness.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/plan/viewport/drawing/calibration_view.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/response.hpp"

namespace level_viewport_transform_test {

namespace {

using namespace viewport_testing;
using lib_gui::plan::viewport::ViewTransform;
using lib_model::units::LengthUnit;

// Serves purely as input. NaN compares unequal to itself, so an expectation against it would fail
// even when both sides are NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The scale, offset and sample points are exactly representable in a float, and so are the
// products, so the round trip can be compared for equality without a tolerance.
TEST(ViewTransform, ScreenAndModelAreInversesWithTheYAxisFlipped) {
    ViewTransform t;
    t.scale = {4.0f, -4.0f};
    t.pan_offset = {30.0f, 200.0f};
    // A screen coordinate is the offset plus scale times model coordinate: x = 30 + 4 · 1 = 34 and
    // y = 200 − 4 · 2 = 192. Model y grows upwards and screen y downwards, hence the negative y
    // scale.
    EXPECT_EQ(t.model_to_screen({1.0f, 2.0f}), (Pos2{34.0f, 192.0f}));
    for (const Pos2 p : {Pos2{0.0f, 0.0f}, Pos2{-3.25f, 17.5f}, Pos2{1024.0f, -0.125f}}) {
        EXPECT_EQ(t.screen_to_model(t.model_to_screen(p)), p);
    }
    // Flipping one axis reverses the sense of rotation. The function is static because an angle
    // depends on neither scale nor offset.
    EXPECT_EQ(ViewTransform::model_to_screen_angle(0.5f), -0.5f);
}

TEST(ViewTransform, FitCentresTheLevelAndAnEmptyExtentKeepsAFiniteScale) {
    struct Case {
        const char* name;
        Rect bounds;
        Rect canvas;
        float padding;
        float expected_scale;
    };
    // The padding multiplies the extent, and the tighter axis decides: "padding shrinks" gives 100
    // / (10 · 2) = 5. With NaN the expected 10 = 110 / (10 · 1.1), so the default padding is 1.1.
    // An axis without extent has no say, and with both empty the previous scale stays.
    const Case cases[] = {
        // 100 × 50 points for 10 × 10 model units with padding 1 → the height decides.
        {"height decides", {{0, 0}, {10, 10}}, {{0, 0}, {100, 50}}, 1.0f, 5.0f},
        {"padding shrinks", {{0, 0}, {10, 10}}, {{0, 0}, {100, 100}}, 2.0f, 5.0f},
        {"padding not a number is the default", {{0, 0}, {10, 10}}, {{0, 0}, {110, 110}}, kNaN, 10.0f},
        {"zero height: the width decides", {{0, 0}, {10, 0}}, {{0, 0}, {100, 0}}, 1.0f, 10.0f},
        {"empty extent keeps the scale", {{0, 0}, {0, 0}}, {{0, 0}, {100, 100}}, 1.1f, 3.0f},
        {"empty extent and empty canvas", {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, 1.1f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTransform t;
        // Differs from the results of the rows that do fit, so the last two rows can tell a kept
        // scale from a computed one.
        t.scale = {3.0f, -3.0f};
        t.fit(c.bounds, c.canvas, c.padding);
        EXPECT_FLOAT_EQ(t.s(), c.expected_scale);
        EXPECT_EQ(t.scale.y, -t.scale.x);
        // Catches a division by a zero extent that leaks into the offset as infinity or NaN, which
        // would leave nothing drawable.
        EXPECT_TRUE(t.pan_offset.is_finite());
        // Centring holds for every row, also where the scale was kept: for the empty canvas both
        // the centre of the bounds and that of the canvas are (0, 0).
        const Pos2 centre = t.model_to_screen(c.bounds.center());
        EXPECT_FLOAT_EQ(centre.x, c.canvas.center().x);
        EXPECT_FLOAT_EQ(centre.y, c.canvas.center().y);
    }
}

TEST(ViewTransform, EveryZoomFrameIsOneStepAndKeepsThePointUnderThePointer) {
    struct Case {
        float factor;
        float sensitivity;
        float expected_scale;  // from 2
    };
    // The factor gives just the direction: above 1 multiplies the scale by 1 + sensitivity,
    // exactly 1 leaves it, and the rest, NaN included, multiplies by 1 − sensitivity. So 1.001 and
    // 1.5 both give 2.1. A NaN sensitivity counts as 0.05, and others are held to 0.001 through
    // 0.5, which is why −4 gives 2 · 1.001 and 9 gives 2 · 0.5.
    const Case cases[] = {
        {1.001f, 0.05f, 2.0f * 1.05f}, {1.5f, 0.05f, 2.0f * 1.05f},  {0.999f, 0.05f, 2.0f * 0.95f},
        {0.2f, 0.05f, 2.0f * 0.95f},   {kNaN, 0.05f, 2.0f * 0.95f},  {1.5f, 0.2f, 2.0f * 1.2f},
        {1.5f, kNaN, 2.0f * 1.05f},    {1.5f, -4.0f, 2.0f * 1.001f}, {0.5f, 9.0f, 2.0f * 0.5f},
        {1.0f, 0.05f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " with " << c.sensitivity);
        ViewTransform t;
        t.scale = {2.0f, -2.0f};
        t.pan_offset = {10.0f, 20.0f};
        const Pos2 pointer{50.0f, 60.0f};
        // Taken before zooming, since the zoom changes the mapping. Here it is ((50 − 10) / 2, (60
        // − 20) / −2) = (20, −20). At scale 2.1 the offset must become (50 − 42, 60 − 42) = (8,
        // 18) for that point to stay under the pointer.
        const Pos2 under = t.screen_to_model(pointer);
        t.zoom_at(pointer, c.factor, c.sensitivity);
        EXPECT_FLOAT_EQ(t.s(), c.expected_scale);
        EXPECT_EQ(t.scale.y, -t.scale.x);
        const Pos2 still = t.model_to_screen(under);
        // The new offset comes out of rounded float arithmetic, so the point may drift by a tiny
        // fraction of a screen point.
        EXPECT_NEAR(still.x, pointer.x, 1e-4f);
        EXPECT_NEAR(still.y, pointer.y, 1e-4f);
    }
}

TEST(ViewTransform, TheScaleStaysWithinItsBounds) {
    ViewTransform t;
    t.scale = {lib_gui::plan::viewport::kMaxScale, -lib_gui::plan::viewport::kMaxScale};
    // A full step would multiply the maximum by 1.5; the result must be held at the limit, exactly
    // and not merely close to it.
    t.zoom_at({0, 0}, 2.0f, 0.5f);
    EXPECT_EQ(t.s(), lib_gui::plan::viewport::kMaxScale);
    t.scale = {lib_gui::plan::viewport::kMinScale, -lib_gui::plan::viewport::kMinScale};
    t.zoom_at({0, 0}, 0.5f, 0.5f);
    EXPECT_EQ(t.s(), lib_gui::plan::viewport::kMinScale);
    // A refused value is reported by false and leaves the scale as it was, which the last line
    // checks. Zero has to be refused because converting from screen to model divides by the scale.
    EXPECT_FALSE(t.set_scale(kNaN));
    EXPECT_FALSE(t.set_scale(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(t.set_scale(0.0f));
    EXPECT_EQ(t.s(), lib_gui::plan::viewport::kMinScale);
}

TEST(ViewTransform, AChangeOfLengthUnitKeepsThePlansSizeOnScreen) {
    struct Case {
        LengthUnit from;
        LengthUnit to;
        float expected_scale;  // from 1
    };
    // The size on screen is model size times scale, so the scale changes inversely to the numbers:
    // 2000 mm at scale 1 is 2000 points, and the same length as 2 m needs scale 1000. A foot
    // becomes 12 inches, hence 1/12.
    const Case cases[] = {
        {LengthUnit::Millimeter, LengthUnit::Meter, 1000.0f},
        {LengthUnit::Meter, LengthUnit::Millimeter, 0.001f},
        {LengthUnit::Foot, LengthUnit::Inch, 1.0f / 12.0f},
        {LengthUnit::Meter, LengthUnit::Meter, 1.0f},
    };
    for (const Case& c : cases) {
        // Relies on a new transform having scale (1, −1), the "from 1" of the table.
        ViewTransform t;
        t.pan_offset = {7.0f, 8.0f};
        t.rescale_for_unit(c.from, c.to);
        // The tolerance is relative because the expected scales span six orders of magnitude: 0.01
        // at 1000 but 1e-8 at 0.001.
        EXPECT_NEAR(t.s(), c.expected_scale, c.expected_scale * 1e-5f);
        EXPECT_EQ(t.scale.y, -t.scale.x);
        // The offset is in screen points, so a change of model unit does not touch it.
        EXPECT_EQ(t.pan_offset, (Vec2{7.0f, 8.0f}));
    }
}

TEST(LevelViewportConstruction, StartsIdleAndTheFirstFrameFitsEvenWithoutAutoFit) {
    model_fixture::SmallModel small;
    small.point({100.0f, 40.0f});
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_model::commands::ModelHandle model(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    // With the setting off, a fit in the first frame can come from nothing but the pending initial
    // fit.
    settings.write()->project.fit_to_screen = false;
    auto handle = LevelViewport::create(small.ground, model, settings, dispatcher);
    lib_gui::testing::Headless gui;
    LevelViewport* vp = handle.get();
    EXPECT_FALSE(vp->ui_mode());
    EXPECT_TRUE(vp->selection().empty());
    EXPECT_EQ(vp->view().scale, (Vec2{1.0f, -1.0f}));
    // Scale and offset are still the neutral defaults: creation has no canvas to fit to, so the
    // fit waits for the first frame.
    EXPECT_EQ(vp->view().pan_offset, (Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(needs_initial_fit(*vp));
    EXPECT_NE(vp->ui_mode_id(), lib_gui::Id{});

    const Rect canvas{{0, 0}, {800, 600}};
    // An empty response and a default FrameInput: no pointer, wheel or key takes part, so whatever
    // changes in the view is due to the fit.
    vp->run_frame(gui.ctx(), canvas, {}, FrameInput{});
    EXPECT_FALSE(needs_initial_fit(*vp));
    // The level's bounding rectangle (the origin, its point and its rectangle) is centred.
    const Rect bounds = model.read()->bounding_rect(small.ground);
    const Pos2 centre = vp->view().model_to_screen(bounds.center());
    // Half of the 800 × 600 canvas.
    EXPECT_FLOAT_EQ(centre.x, 400.0f);
    EXPECT_FLOAT_EQ(centre.y, 300.0f);
    const Vec2 fitted = vp->view().scale;

    // Later frames fit only with "Auto fit".
    set_view(*vp, lib_gui::plan::viewport::ViewTransform{{3.0f, -3.0f}, vp->view().pan_offset});
    // The initial fit is used up and the setting is off, so the scale of 3 set by hand has to
    // survive this frame.
    vp->run_frame(gui.ctx(), canvas, {}, FrameInput{});
    EXPECT_EQ(vp->view().scale, (Vec2{3.0f, -3.0f}));
    settings.write()->project.fit_to_screen = true;
    vp->run_frame(gui.ctx(), canvas, {}, FrameInput{});
    // Same bounds and same canvas as in the first frame, so the fit must arrive at the identical
    // scale.
    EXPECT_EQ(vp->view().scale, fitted);
}

TEST(LevelViewportConstruction, TheTabTitleIsTheLevelsCaptionUntilTheLevelGoes) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    EXPECT_NE(h.vp().tab_name(lib_gui::i18n::fallback_context()).find("L0"), std::string::npos);
    // Removes the level directly in the model, without telling the viewport. The viewport keeps
    // its key, and the title turns empty because the level is looked up again when the title is
    // asked for.
    ASSERT_TRUE(h.model().write()->level_remove(small.ground));
    EXPECT_EQ(h.vp().tab_name(lib_gui::i18n::fallback_context()), "");
}

TEST(LevelViewportConstruction, TheBaseShapeSizeFollowsTheLevelOnScreen) {
    model_fixture::SmallModel small;
    const LevelKey ground = small.ground;
    Harness h(std::move(small.model), ground);
    {
        // The enclosing block ends this write access before the viewport reads the model below.
        auto model = h.model().write();
        model->levels.find_mut(ground)->ms_rect = Rect{{0, 0}, {30, 20}};
    }
    h.settings().write()->project.base_size_factor = 0.01f;
    // 30 × 20 m at 10 points per metre: the smaller side is 200 points.
    EXPECT_FLOAT_EQ(h.vp().current_base_shape_size(), 2.0f);
    ASSERT_TRUE(h.model().write()->level_remove(ground));
    // With its level gone the viewport has no rectangle to measure and falls back to a fixed size
    // of 7.
    EXPECT_FLOAT_EQ(h.vp().current_base_shape_size(), 7.0f);
}

TEST(LevelViewportInput, ZoomAppliesOnlyWithThePointerOverTheCanvas) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    const Rect canvas{{0, 0}, {400, 300}};
    FrameInput in = hover_at({200, 100});
    in.zoom_factor = 1.3f;
    h.vp().handle_zoom(in, canvas);
    // One step of 5 percent, although the factor asks for 30: the factor's size does not count.
    EXPECT_FLOAT_EQ(h.vp().view().s(), kScale * 1.05f);

    FrameInput outside = hover_at({500, 100});
    outside.zoom_factor = 1.3f;
    h.vp().handle_zoom(outside, canvas);
    // The pointer lies inside the canvas rectangle but the canvas is not hovered, as when
    // something covers it. Position alone must not be enough to zoom.
    FrameInput not_hovered;
    not_hovered.pointer = Pos2{200, 100};
    not_hovered.zoom_factor = 1.3f;
    h.vp().handle_zoom(not_hovered, canvas);
    EXPECT_FLOAT_EQ(h.vp().view().s(), kScale * 1.05f);
}

TEST(LevelViewportInput, ScrollingPansOnlyWhileIdleAndOverTheCanvas) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    FrameInput in = hover_at({200, 100});
    in.scroll_translation = {0.0f, 50.0f};
    h.vp().handle_gesture_pan(in);
    // The scroll translation is added in screen points as it is, not multiplied by the scale.
    EXPECT_EQ(h.vp().view().pan_offset, (kOffset + Vec2{0.0f, 50.0f}));

    FrameInput away;
    away.scroll_translation = {0.0f, 50.0f};
    h.vp().handle_gesture_pan(away);
    // From here on a mode is active. The same input that panned while idle must now be ignored, so
    // the offset still holds a single shift of 50.
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::RectangleSelection{}});
    h.vp().handle_gesture_pan(in);
    EXPECT_EQ(h.vp().view().pan_offset, (kOffset + Vec2{0.0f, 50.0f}));
}

TEST(LevelViewportInput, SpacePansOnlyWhenHoveredAndItsReleaseEndsPanningAnywhere) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    FrameInput away;
    away.space_down = true;
    // A position without the hovered flag: holding space elsewhere must not start panning.
    away.pointer = Pos2{5, 5};
    h.vp().handle_pan_start_stop(h.ctx(), away);
    EXPECT_FALSE(h.mode());

    FrameInput over = hover_at({150, 150});
    over.space_down = true;
    h.vp().handle_pan_start_stop(h.ctx(), over);
    ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::Panning>());

    // A drag while panning moves the view by the pointer's movement.
    ASSERT_TRUE(h.input(drag_to({150, 150}, {150, 150}, {170, 140})));
    // The movement is the difference between the last two positions: (170 − 150, 140 − 150) = (20,
    // −10).
    EXPECT_EQ(h.vp().view().pan_offset, (kOffset + Vec2{20.0f, -10.0f}));

    // Neither hovered nor carrying a pointer. The release must still end panning, or the viewport
    // would stay stuck in that mode once the pointer has left the canvas.
    FrameInput released;
    released.space_released = true;
    h.vp().handle_pan_start_stop(h.ctx(), released);
    EXPECT_FALSE(h.mode());
}

}  // namespace

namespace {

// The toolkit's input reaches the viewport through its frame snapshot.
TEST(LevelViewportFrameInput, WheelZoomPanAndDragsComeFromTheToolkit) {
    model_fixture::SmallModel small;
    const auto point = small.point({2, 2});
    Harness h(std::move(small.model), small.ground);
    auto& gui = h.gui();
    // Holds the snapshot of the latest frame. It is filled by `draw`, so it may be read only after
    // a first window_frame.
    std::optional<FrameInput> seen;
    const auto draw = [&] {
        const ImVec2 available = ImGui::GetContentRegionAvail();
        // The canvas has to be allocated first, since its response carries the hover and drag
        // state from which the snapshot is read. run_frame then gets both.
        const auto canvas = lib_gui::allocate_exact_size(h.ctx(), h.vp().ui_mode_id().with("canvas"),
                                                         Vec2{available.x, available.y}, lib_gui::Sense::click_and_drag());
        seen = lib_gui::plan::viewport::read_frame_input(h.ctx(), canvas);
        h.vp().run_frame(h.ctx(), canvas.rect, canvas, *seen);
    };
    gui.window_frame(draw, lib_gui::testing::Input(ImVec2(400, 300)));  // the window exists from now on
    lib_gui::testing::Input wheel(ImVec2(400, 300));
    wheel.wheel = 1.0f;
    // The command modifier turns the wheel into a zoom. Without it, as in the next step, the same
    // wheel pans.
    wheel.modifiers = Modifiers::command();
    gui.window_frame(draw, wheel);
    EXPECT_GT(seen->zoom_factor, 1.0f);
    EXPECT_FLOAT_EQ(h.vp().view().s(), kScale * 1.05f);

    const Vec2 before = h.vp().view().pan_offset;
    lib_gui::testing::Input scroll(ImVec2(400, 300));
    scroll.wheel = -1.0f;
    gui.window_frame(draw, scroll);
    EXPECT_EQ(seen->zoom_factor, 1.0f);
    EXPECT_EQ(h.vp().view().pan_offset, (before + Vec2{0, -lib_gui::plan::viewport::kWheelStepPoints}));

    // A press on the point, a move past the toolkit's drag threshold, a release.
    const Pos2 at = h.vp().view().model_to_screen({2, 2});
    gui.window_frame(draw, lib_gui::testing::Input(ImVec2(at.x, at.y), true));
    // A press alone is not yet a drag: the button is held on the canvas, and whether this becomes
    // a click or a drag depends on later movement.
    EXPECT_FALSE(seen->drag_started);
    EXPECT_TRUE(seen->button_down_on);
    gui.window_frame(draw, lib_gui::testing::Input(ImVec2(at.x + 20, at.y), true));
    EXPECT_TRUE(seen->drag_started);
    // The drag reports where the button went down, not where the pointer was when the threshold
    // was passed. Hit testing needs this, as the pointer is by now 20 points off the path point.
    EXPECT_EQ(seen->press_origin, at);
    EXPECT_TRUE(h.mode() && h.mode()->is<UiMode::MovePathPoint>());
    gui.window_frame(draw, lib_gui::testing::Input(ImVec2(at.x + 30, at.y), true));
    gui.window_frame(draw, lib_gui::testing::Input(ImVec2(at.x + 30, at.y), false));
    EXPECT_TRUE(seen->drag_stopped);
    EXPECT_FALSE(h.mode());
    const Pos2 moved = (*h.model().read()->pathpoint(point))->pos2;
    // The whole 30 points since the press count, including those spent on reaching the threshold.
    // At kScale · 1.05 = 10.5 points per metre that is about 2.857, so x ends near 4.857.
    EXPECT_NEAR(moved.x, 2.0f + 30.0f / h.vp().view().s(), 1e-4f);
    // One command for the complete drag, however many frames it took.
    EXPECT_EQ(of_kind<Msg::ExecutePathPointCommand>(h.sent()).size(), 1u);

    // A click without movement.
    gui.window_frame(draw, lib_gui::testing::Input(ImVec2(at.x + 30, at.y), true));
    // Pressed and released at the same place, which is where the point now lies after the drag, so
    // the click finds it.
    gui.window_frame(draw, lib_gui::testing::Input(ImVec2(at.x + 30, at.y), false));
    EXPECT_TRUE(seen->clicked);
    EXPECT_EQ(h.selected_points(), (std::set{point}));
}

}  // namespace

namespace {

TEST(LevelViewportPopover, TheLengthFieldFloatsAQuarterOfTheWayAlongItsLine) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    float value = 12.5f;
    lib_gui::Response field;
    const auto draw = [&] {
        field = lib_gui::plan::viewport::paint_line_dimension_popover(
            h.ctx(), lib_gui::Id::from_text("calibration-width"), lib_gui::GuiColor::from_rgb(100, 40, 200), value,
            lib_model::units::LengthUnit::Meter, {100, 100}, {500, 100});
    };
    h.gui().window_frame(draw);
    h.gui().window_frame(draw);  // placed once its size is known
    const Pos2 centre = field.rect.center();
    // A quarter of the way from x = 100 to x = 500 is 100 + 0.25 · 400 = 200. The tolerance leaves
    // room for the rounding of the field's size and place.
    EXPECT_NEAR(centre.x, 200.0f, 4.0f);
    EXPECT_NEAR(centre.y, 100.0f, 6.0f);
    // Merely drawing the field must neither report a change nor write a rounded number back to
    // `value`.
    EXPECT_FALSE(field.changed);
    EXPECT_EQ(value, 12.5f);
}

}  // namespace

}  // namespace level_viewport_transform_test
