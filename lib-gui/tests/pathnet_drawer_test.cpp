// The plan painter's passes on a recording sink: order and layering, pulse rings, a
// sign whose type is gone, damaged positions, the tool preview on top.
#include "level_viewport_probe.hpp"
#include "lib_gui/plan/painter/pathnet_drawer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <imgui.h>

#include "level_viewport_harness.hpp"
#include "lib_gui/plan/viewport/overlay_state/route_highlight.hpp"
#include "sign_messages_fixture.hpp"

namespace pathnet_drawer_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_gui::CircleShape;
using lib_gui::LineSegmentShape;
using lib_gui::PathShape;
using lib_gui::Shape;
using lib_gui::plan::EntityId;
using lib_gui::plan::painter::PathnetDrawer;
using lib_gui::plan::painter::RecordingShapeSink;
using lib_model::path::PathPointKind;
using viewport_testing::Harness;
using viewport_testing::UiMode;

// The drawer's base size. Expected sizes below are multiples of it: a segment's width is 0.35 * 10
// = 3.5 and a selection ring starts at 1.6 * 10 = 16.
constexpr float kBase = 10.0f;

// Three points in a row, a, b and c, joined by two segments, with one sign at a. The tests move
// small.model into a Harness, so whatever they need from the model itself has to be read or
// changed before that; the indices and keys kept here stay usable afterwards.
struct Plan {
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex a, b, c;
    lib_model::graph::EdgeIndex ab, bc;
    lib_model::SignKey sign;
    Plan() {
        a = small.point({0, 0}, PathPointKind::DecisionPoint);
        b = small.point({10, 0}, PathPointKind::PathPoint);
        c = small.point({20, 0}, PathPointKind::TargetPoint);
        ab = small.join(a, b);
        bc = small.join(b, c);
        sign = small.sign(a, small.single);
        // Off the row of points, so that shapes centred on the sign cannot be taken for shapes
        // centred on its decision point.
        small.model.signs.get_mut(sign)->pos2 = {2, 5};
    }
};

// Index of the first shape satisfying `pred`, or the shape count.
template <class Pred>
std::size_t index_of(const std::vector<Shape>& shapes, Pred pred) {
    // The shape count as the "not found" result is larger than any real index. A missing shape
    // therefore fails an EXPECT_LT in which it stands on the left, but would pass one in which it
    // stands on the right.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (pred(shapes[i])) return i;
    }
    return shapes.size();
}

// Compares exactly and in drawing direction: the same line painted from `to` to `from` does not
// match.
bool is_line_between(const Shape& s, Pos2 from, Pos2 to, float width) {
    const auto* line = std::get_if<LineSegmentShape>(&s);
    return line != nullptr && line->from == from && line->to == to && line->stroke.width == width;
}

// Paints one frame at time `now` with a fresh sink and drawer. Whatever carries over from one call
// to the next, such as an open inspection overlay, lives in the harness and its viewport.
std::vector<Shape> paint(Harness& h, double now) {
    RecordingShapeSink sink;
    PathnetDrawer(&h.ctx(), sink, render_context(h.vp()), kBase, now).draw();
    return sink.shapes;
}

TEST(PathnetDrawer, AnEmptyLevelPaintsNothing) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    EXPECT_TRUE(paint(h, 1.0).empty());
}

TEST(PathnetDrawer, SelectedItemsLieAboveSignsAndPointsAndBelowThePreview) {
    Plan plan;
    Harness h(std::move(plan.small.model), plan.small.ground);
    h.vp().set_ps_selected(plan.ab, true);
    h.vp().set_pp_selected(plan.a, true);
    // The preview rectangle is looked for below with these same numbers, so unlike the plan
    // positions they do not go through Harness::screen.
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::RectangleSelection{{0, 0}, {30, 40}}});

    const auto shapes = paint(h, 5.0);
    const float width = 0.35f * kBase;
    const std::size_t unselected_segment =
        index_of(shapes, [&](const Shape& s) { return is_line_between(s, Harness::screen({10, 0}), Harness::screen({20, 0}), width); });
    // The selected segment is recognised by the same plain width as the unselected one; what
    // differs is how late it comes in the list.
    const std::size_t selected_segment =
        index_of(shapes, [&](const Shape& s) { return is_line_between(s, Harness::screen({0, 0}), Harness::screen({10, 0}), width); });
    const std::size_t sign_panel = index_of(shapes, [](const Shape& s) { return std::holds_alternative<PathShape>(s); });
    // Point b stands for the plain points, because a is selected and so belongs to the top layer.
    const std::size_t supportive_point = index_of(shapes, [&](const Shape& s) {
        const auto* circle = std::get_if<CircleShape>(&s);
        return circle != nullptr && circle->center == Harness::screen({10, 0});
    });
    const std::size_t preview = index_of(shapes, [](const Shape& s) {
        const auto* rect = std::get_if<lib_gui::RectShape>(&s);
        return rect != nullptr && rect->rect.min == Pos2{0, 0} && rect->rect.max == Pos2{30, 40};
    });
    // Checking these two is enough to know that the other shapes were found too: each of them
    // stands on the left of an EXPECT_LT below, where the shape count would fail.
    ASSERT_LT(preview, shapes.size());
    ASSERT_LT(selected_segment, shapes.size());
    EXPECT_LT(unselected_segment, sign_panel);
    EXPECT_LT(sign_panel, supportive_point);
    EXPECT_LT(supportive_point, selected_segment);  // the top layer follows every plain item
    EXPECT_LT(selected_segment, preview);
    // The selected point's halos follow the selected segment in the top layer.
    const std::size_t point_halo = index_of(shapes, [&](const Shape& s) {
        // A halo is told by its transparent fill and four vertices, the second of them level with
        // the point. All three points lie at y = 0, so the height alone does not single out a; a
        // is the one that is selected.
        const auto* path = std::get_if<PathShape>(&s);
        return path != nullptr && path->fill == lib_gui::GuiColor::transparent() &&
               path->points.size() == 4 && std::abs(path->points[1].y - Harness::screen({0, 0}).y) < 1e-3f;
    });
    EXPECT_GT(point_halo, selected_segment);
    EXPECT_LT(point_halo, preview);
}

TEST(PathnetDrawer, SelectionRingOfASignFadesWithinAThirdOfASecond) {
    struct Case {
        double age;
        std::optional<float> radius;
    };
    // The ring grows from 1.6 to 3.0 base sizes over 0.35 s. At 0.2 s that gives 0.2 / 0.35 * 1.4
    // + 1.6 = 2.4 base sizes, a radius of 24; at 0 s it is 16; at 0.36 s the time is over and no
    // ring is painted.
    const Case cases[] = {{0.2, (0.2f / 0.35f * 1.4f + 1.6f) * kBase}, {0.0, 1.6f * kBase}, {0.36, std::nullopt}};
    for (const Case& c : cases) {
        Plan plan;
        const auto sign = plan.sign;
        Harness h(std::move(plan.small.model), plan.small.ground);
        // Has to be set before select_sign: the ring's age counts from the input time at the
        // selection, and the paint below is timed from the same 10.0.
        input_time(h.vp()) = 10.0;
        h.vp().select_sign(sign);
        const auto shapes = paint(h, 10.0 + c.age);
        const Pos2 at = Harness::screen({2, 5});
        std::optional<float> ring;
        for (const auto& s : shapes) {
            const auto* circle = std::get_if<CircleShape>(&s);
            // The stroke width sets the ring apart from other circles that may share the sign's
            // centre.
            if (circle != nullptr && circle->center == at && circle->stroke.width == 1.5f) ring = circle->radius;
        }
        ASSERT_EQ(ring.has_value(), c.radius.has_value()) << c.age;
        if (ring) {
            EXPECT_NEAR(*ring, *c.radius, 1e-4f);
        }
    }
}

TEST(PathnetDrawer, ASignWithoutItsTypeIsLeftOutAndTheOthersKeepTheirAnchors) {
    Plan plan;
    // A second sign at the same point but of another type, so that removing the first type leaves
    // this one paintable.
    const auto other = plan.small.sign(plan.a, plan.small.double_sided);
    plan.small.model.signs.get_mut(other)->pos2 = {5, 5};
    (void)plan.small.model.sign_types.remove(plan.small.single);
    const auto lost = plan.sign;
    Harness h(std::move(plan.small.model), plan.small.ground);
    const auto shapes = paint(h, 1.0);
    const auto& states = h.vp().drawable_states();
    // Read after the paint: the sign that was passed over has no drag_pos, while the other one's
    // is exactly its own screen position, not shifted by the gap.
    EXPECT_FALSE(states.get(EntityId::sign(lost)).drag_pos.has_value());
    ASSERT_TRUE(states.get(EntityId::sign(other)).drag_pos.has_value());
    EXPECT_EQ(*states.get(EntityId::sign(other)).drag_pos, Harness::screen({5, 5}));
    // Path points are still painted after the sign pass.
    EXPECT_LT(index_of(shapes, [](const Shape& s) {
                  const auto* circle = std::get_if<CircleShape>(&s);
                  return circle != nullptr && circle->center == Harness::screen({10, 0});
              }),
              shapes.size());
}

// Point b is an end of both segments, so its damaged coordinate reaches the two lines as well as
// the point's own shape.
TEST(PathnetDrawer, DamagedPositionsNeverReachTheSink) {
    Plan plan;
    (*plan.small.model.pathpoint_mut(plan.b))->pos2 = {NAN, 0};
    Harness h(std::move(plan.small.model), plan.small.ground);
    const auto shapes = paint(h, 1.0);
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(shapes.empty());
    for (const auto& s : shapes) EXPECT_TRUE(lib_gui::plan::painter::is_finite_shape(s));
    // The target point beyond the damaged one is still drawn.
    EXPECT_LT(index_of(shapes, [](const Shape& s) {
                  // The target point c is recognised by its fill colour.
                  const auto* path = std::get_if<PathShape>(&s);
                  return path != nullptr && path->fill == lib_gui::GuiColor::from_rgb(26, 61, 207);
              }),
              shapes.size());
}

TEST(PathnetDrawer, SignPulsesAskForTheNextFrame) {
    Plan plan;
    const auto sign = plan.sign;
    Harness h(std::move(plan.small.model), plan.small.ground);
    RecordingShapeSink sink;
    // Nothing is selected yet, so no ring is running and the drawer has no reason to ask for
    // another frame.
    PathnetDrawer quiet(&h.ctx(), sink, render_context(h.vp()), kBase, 1.0);
    quiet.draw();
    EXPECT_FALSE(quiet.wants_repaint());
    input_time(h.vp()) = 1.0;
    h.vp().select_sign(sign);
    // 0.1 s after the selection, well inside the ring's 0.35 s, so the animation still needs
    // frames.
    PathnetDrawer ringing(&h.ctx(), sink, render_context(h.vp()), kBase, 1.1);
    ringing.draw();
    EXPECT_TRUE(ringing.wants_repaint());
}

}  // namespace

namespace {

using lib_gui::plan::viewport::ActiveInspectionOverlay;
using lib_gui::plan::viewport::InspectionTarget;

// Matches a whole text shape, so a code that is merely part of a longer text does not count.
bool paints_text(const std::vector<Shape>& shapes, std::string_view text) {
    return index_of(shapes, [&](const Shape& s) {
               const auto* t = std::get_if<lib_gui::TextShape>(&s);
               return t != nullptr && t->text == text;
           }) < shapes.size();
}

TEST(PathnetDrawer, TheInspectedSignGetsItsLabelInsteadOfItsCode) {
    Plan plan;
    const auto sign = plan.sign;
    // Read here because the model is moved into the harness on the next line.
    const std::string code = *plan.small.model.sign_display_code(sign);
    Harness h(std::move(plan.small.model), plan.small.ground);
    EXPECT_TRUE(paints_text(paint(h, 1.0), code));

    // Open: the label with the code and the pinning hint, above the plan; the sign's
    // own code label is left out. The pointer is neither on the sign nor on the label,
    // so the frame's end closes the overlay.
    inspection_state(h.vp()).active_inspection_overlay =
        ActiveInspectionOverlay{InspectionTarget{InspectionTarget::Sign{sign}}};
    const auto shapes = paint(h, 2.0);
    ASSERT_TRUE(paints_text(shapes, "Ctrl+Alt+Click to pin"));
    // Exactly one: the code in the overlay's label. Two would mean that the sign's own code label
    // was painted as well.
    EXPECT_EQ(std::ranges::count_if(shapes,
                                    [&](const Shape& s) {
                                        const auto* t = std::get_if<lib_gui::TextShape>(&s);
                                        return t != nullptr && t->text == code;
                                    }),
              1);
    EXPECT_FALSE(inspection_state(h.vp()).active_inspection_overlay.has_value());

    // While the pointer rests on the sign the overlay stays.
    inspection_state(h.vp()).active_inspection_overlay =
        ActiveInspectionOverlay{InspectionTarget{InspectionTarget::Sign{sign}}};
    // The hover is set by hand, and it alone keeps the overlay here, since this paint gives the
    // drawer no pointer.
    hovered_sign(h.vp()) = sign;
    (void)paint(h, 3.0);
    EXPECT_TRUE(inspection_state(h.vp()).active_inspection_overlay.has_value());

    // A label holding the pointer keeps it too.
    hovered_sign(h.vp()).reset();
    // Not paint(), because the pointer has to be set on the drawer before draw().
    RecordingShapeSink sink;
    PathnetDrawer drawer(&h.ctx(), sink, render_context(h.vp()), kBase, 4.0);
    // The label's body: the last outlined rectangle (pass 6 paints after every other).
    const auto label = std::find_if(shapes.rbegin(), shapes.rend(), [](const Shape& s) {
        const auto* r = std::get_if<lib_gui::RectShape>(&s);
        return r != nullptr && r->stroke.width > 0.0f;
    });
    ASSERT_NE(label, shapes.rend());
    drawer.set_pointer(std::get<lib_gui::RectShape>(*label).rect.center(), false);
    drawer.draw();
    EXPECT_TRUE(inspection_state(h.vp()).active_inspection_overlay.has_value());
}

// A decision point whose direction sign leads to a bound target point: its message
// rows carry their routes.
struct RoutedSign : sign_messages_fixture::SignedModel {
    // This member hides the base's function of the same name, which is why the constructor calls
    // it as SignedModel::sign.
    lib_model::SignKey sign;
    RoutedSign() {
        const auto north = point({0.0f, 20.0f}, PathPointKind::TargetPoint);
        (*model.pathpoint_mut(north))->destination_id = destination("North");
        join(at, north);
        sign = SignedModel::sign(at, single);
        model.signs.get_mut(sign)->pos2 = {2, 5};
    }
};

// The last vertex of the draw list in `color`, or -1.
int last_vertex_in(const ImDrawList& list, lib_gui::GuiColor color) {
    int last = -1;
    for (int i = 0; i < list.VtxBuffer.Size; ++i) {
        if (list.VtxBuffer[i].col == color.to_imgui()) last = i;
    }
    return last;
}

// The inspection label floats above the plan: the route of the row under the pointer
// is highlighted under the label's body, which stays readable over it.
TEST(PathnetDrawer, AHoveredRowsRouteGoesUnderTheInspectionLabel) {
    RoutedSign plan;
    const auto sign = plan.sign;
    Harness h(std::move(plan.model), plan.ground);
    inspection_state(h.vp()).active_inspection_overlay =
        ActiveInspectionOverlay{InspectionTarget{InspectionTarget::Sign{sign}}};
    const auto first = paint(h, 1.0);
    const auto north = std::find_if(first.begin(), first.end(), [](const Shape& s) {
        const auto* t = std::get_if<lib_gui::TextShape>(&s);
        return t != nullptr && t->text == "North";
    });
    ASSERT_NE(north, first.end());
    // One unit in from the text's position, so that the pointer is on the row and not on its edge.
    const Pos2 on_row = std::get<lib_gui::TextShape>(*north).pos + Vec2{1.0f, 1.0f};

    const auto halo = lib_gui::plan::viewport::route_highlight_strokes(true, kBase, false).halo.color;
    const lib_gui::GuiColor body = h.ctx().visuals().window_fill;
    int halo_last = -1;
    int body_last = -1;
    // Opened again because the first paint, with no pointer on the sign or the label, closed it.
    inspection_state(h.vp()).active_inspection_overlay =
        ActiveInspectionOverlay{InspectionTarget{InspectionTarget::Sign{sign}}};
    h.gui().window_frame([&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        lib_gui::plan::painter::ToolkitShapeSink sink(h.ctx(), list);
        // The drawer is given the same visuals from which `body` was read, so the label's fill can
        // be found by that colour.
        PathnetDrawer drawer(&h.ctx(), sink, render_context(h.vp()), kBase, 2.0, h.ctx().visuals());
        drawer.set_pointer(on_row, false);
        drawer.draw();
        halo_last = last_vertex_in(*list, halo);
        body_last = last_vertex_in(*list, body);
    });
    // Has to come first: with no highlight halo_last would be -1, and the comparison below would
    // hold for any painted body.
    ASSERT_GE(halo_last, 0) << "the hovered row's route is highlighted";
    EXPECT_GT(body_last, halo_last) << "the label's body is painted over the highlight";
}

}  // namespace

}  // namespace pathnet_drawer_test
