// Primary clicks on the plan in each mode (segment chains, the two clicks of a new
// sign face, splitting a segment, selection clicks) and the hover handling.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "level_viewport_probe.hpp"
#include "level_viewport_harness.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"

namespace level_viewport_click_test {

namespace {

using namespace viewport_testing;
using lib_gui::plan::EntityId;
using lib_gui::plan::context_menu::ContextMenuKind;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;

// Radians per degree, so that the case table below can stay in degrees while std::cos and std::sin
// get radians.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// Four points on the corners of a square with sides of 5. The points are created through small by
// their initialisers, so small has to stay declared before them.
struct ChainModel {
    model_fixture::SmallModel small;
    NodeIndex a = small.point({0, 0});
    NodeIndex b = small.point({5, 0});
    NodeIndex c = small.point({5, 5});
    NodeIndex d = small.point({0, 5});
};

// The steps share one harness and build on each other: each click starts from the point the click
// before it left as the chain's start, so the rows can't be reordered on their own.
TEST(LevelViewportClicks, ASegmentChainSendsOneSegmentPerNewPairInsideItsBatch) {
    ChainModel m;
    m.small.join(m.c, m.d);  // already joined
    // The ids are looked up while the fixture still owns the model, because it is moved into the
    // harness below. The node indices stay usable as keys, and the lambda turns them into the ids
    // that the commands carry.
    std::map<NodeIndex, lib_model::PathPointId> ids;
    for (NodeIndex i : {m.a, m.b, m.c, m.d}) ids[i] = m.small.id_of(i);
    const auto id = [&](NodeIndex i) { return ids.at(i); };
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::CreatePathSegments{{0, 0}, m.a}});
    // Entering the mode opens the batch before any click. Reading the messages here also takes
    // them out, so the collection of the later steps can show that no second batch was opened.
    EXPECT_EQ(of_kind<Msg::BeginModelCommandBatch>(h.sent()).size(), 1u);

    struct Step {
        const char* name;
        Pos2 click;  // model position
        // The pair expected in the create command, start point first; nullopt when the click must
        // send no create command.
        std::optional<std::pair<NodeIndex, NodeIndex>> segment;
        // The chain's start point once the click is handled, which is checked even where nothing
        // is sent.
        NodeIndex from_after;
    };
    // Traced from a: (5, 0) joins a to b, (2.5, 2.5) and a second click on b change nothing, (5,
    // 5) joins b to c. The last click lands on d, which c is already joined to, so no command is
    // sent but the chain still moves on to d.
    const Step steps[] = {
        {"a new pair", {5, 0}, std::pair{m.a, m.b}, m.b},
        {"empty plan keeps the chain", {2.5f, 2.5f}, std::nullopt, m.b},
        {"the start point itself sends nothing", {5, 0}, std::nullopt, m.b},
        {"another new pair", {5, 5}, std::pair{m.b, m.c}, m.c},
        {"an already joined point sends nothing", {0, 5}, std::nullopt, m.d},
    };
    std::vector<Msg> all;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(h.input(click_at(Harness::screen(step.click))));
        // Read once per step and kept, since both the step's own check and the check over the
        // whole chain need these messages.
        const auto sent = h.sent();
        const auto created = of_kind<Msg::ExecutePathSegmentCommandInBatch>(sent);
        if (step.segment) {
            ASSERT_EQ(created.size(), 1u);
            const auto* create = created[0].command.get_if<PathSegmentCmd::PathSegmentCreate>();
            ASSERT_NE(create, nullptr);
            EXPECT_EQ(create->first, id(step.segment->first));
            EXPECT_EQ(create->second, id(step.segment->second));
            EXPECT_FALSE(create->segment);
        } else {
            EXPECT_TRUE(created.empty());
        }
        const auto mode = h.mode();
        ASSERT_TRUE(mode && mode->is<UiMode::CreatePathSegments>());
        EXPECT_EQ(mode->get_if<UiMode::CreatePathSegments>()->from, step.from_after);
        for (auto& msg : sent) all.push_back(std::move(msg));
    }
    EXPECT_TRUE(of_kind<Msg::BeginModelCommandBatch>(all).empty());  // only when the chain started
    // The level is made the active keyboard scope before Escape is sent. Escape then leaves the
    // mode and sends the one message that finishes the batch opened at the start.
    lib_gui::views::set_active_scope(h.ctx(), {lib_gui::views::KeyboardScope::Level{h.vp().level_key()}});
    ASSERT_TRUE(h.input(escape_key()));
    EXPECT_FALSE(h.mode());
    EXPECT_EQ(of_kind<Msg::FinishModelCommandBatch>(h.sent()).size(), 1u);
}

TEST(LevelViewportClicks, ANewSignFaceTakesTwoClicksAndTurnsInStepsOf15Degrees) {
    model_fixture::SmallModel small;
    const NodeIndex dp = small.point({2, 2});
    // Id and sign type are copied out before the model moves into the harness.
    const auto dp_id = small.id_of(dp);
    const auto type = small.single;
    Harness h(std::move(small.model), small.ground);
    lib_model::sign::SignPrototype request;
    request.sign_type_key = type;
    request.decision_point = dp_id;
    request.pp_pos = {2, 2};
    // The point is selected first so that the check after the next call shows that starting the
    // placement deselects it.
    h.vp().set_pp_selected(dp, true);
    h.vp().begin_new_sign_face_step_position(h.ctx(), dp, request, {0, 0});
    EXPECT_FALSE(h.selected_points().contains(dp));
    ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::NewSignFacePosition>());

    // The first click fixes the position: the screen point goes back to model coordinates, (4, 3),
    // in the request, and the mode goes on to the rotation.
    const Pos2 face = Harness::screen({4, 3});
    ASSERT_TRUE(h.input(click_at(face)));
    ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::NewSignFaceRotation>());
    EXPECT_EQ(h.mode()->get_if<UiMode::NewSignFaceRotation>()->request.pos, (Pos2{4, 3}));

    struct Case {
        const char* name;
        float screen_degrees;  // pointer direction from the face, screen y down
        // Expected rotation in radians, as a multiple of 0.2617994, which is 15 degrees.
        float rotation;
    };
    // The angle goes to the nearest multiple of 15: 20 / 15 is about 1.33, so one step; -23 / 15
    // is about -1.53, so two steps back; 7 / 15 is about 0.47, so none; 90 / 15 is exactly 6.
    const Case cases[] = {
        {"20 degrees below the horizontal", 20.0f, 0.2617994f},
        {"23 degrees above", -23.0f, -0.2617994f * 2.0f},
        {"7 degrees", 7.0f, 0.0f},
        {"straight down", 90.0f, 0.2617994f * 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer is put 40 screen units from the face in the case's direction. Screen y grows
        // downwards, so a positive angle lies below the face.
        const Pos2 pointer = face + Vec2{std::cos(c.screen_degrees * kDegree), std::sin(c.screen_degrees * kDegree)} * 40.0f;
        ASSERT_TRUE(h.input(hover_at(pointer)));
        const auto current = h.mode();
        const auto* mode = current->get_if<UiMode::NewSignFaceRotation>();
        ASSERT_NE(mode, nullptr);
        EXPECT_FLOAT_EQ(mode->request.rot, c.rotation);
        EXPECT_EQ(mode->pointer, pointer);
    }
    // On the face's own position the rotation stays.
    ASSERT_TRUE(h.input(hover_at(face)));
    // There is no direction from the face to itself, so the six steps of the last case, 90
    // degrees, are still there.
    EXPECT_FLOAT_EQ(h.mode()->get_if<UiMode::NewSignFaceRotation>()->request.rot, 0.2617994f * 6.0f);

    // The second click is also on the face itself, so it confirms the rotation already held
    // instead of setting a new one.
    ASSERT_TRUE(h.input(click_at(face)));
    EXPECT_FALSE(h.mode());
    const auto created = of_kind<Msg::ExecuteSignCommand>(h.sent());
    ASSERT_EQ(created.size(), 1u);
    const auto* create = created[0].command.get_if<SignCmd::SignCreate>();
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->key);
    EXPECT_EQ(create->prototype.decision_point, dp_id);
    EXPECT_EQ(create->prototype.pos, (Pos2{4, 3}));
    EXPECT_FLOAT_EQ(create->prototype.rot, 0.2617994f * 6.0f);
}

// Both runs enter the mode with the segment in place; they differ in whether it still exists when
// the click comes. The mode ends in either case.
TEST(LevelViewportClicks, SplittingASegmentSendsOnePointOnItOrNothingWhenItIsGone) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "segment gone" : "segment there");
        model_fixture::SmallModel small;
        const NodeIndex a = small.point({0, 0});
        const NodeIndex b = small.point({10, 0});
        const auto segment = small.join(a, b);
        // The id is read here because the command names the segment by id, while the mode holds
        // its edge index, and in one run the segment is gone by the time of the click.
        const auto segment_id = (*small.model.pathsegment(segment))->id;
        Harness h(std::move(small.model), small.ground);
        const auto geometry = h.vp().prepare_ui_mode_new_pp_by_splitting_ps(segment);
        ASSERT_TRUE(geometry);
        h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::NewPathPointBySplittingSegment{
                                        {0, 0}, geometry->start, geometry->end, geometry->direction, segment}});
        // Removed after the mode has taken over the geometry and the index, so the click has to
        // notice by itself that the segment no longer exists.
        if (removed) (void)h.model().write()->remove_pathsegment(segment);
        ASSERT_TRUE(h.input(click_at(Harness::screen({4, 0.5f}))));
        EXPECT_FALSE(h.mode());
        const auto sent = of_kind<Msg::ExecutePathPointCommand>(h.sent());
        if (removed) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const auto* split = sent[0].command.get_if<PathPointCmd::PathPointCreateBySplittingPs>();
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->segment, segment_id);
        EXPECT_EQ(split->origin, (Pos2{0, 0}));
        // The direction is the whole vector from a to b with its length of 10, not a unit vector.
        EXPECT_EQ(split->direction, (Vec2{10, 0}));
        // The click is passed on as it was made, half a unit off the line, and not as the nearest
        // point on the segment, (4, 0).
        EXPECT_EQ(split->requested, (Pos2{4, 0.5f}));
        EXPECT_FALSE(split->point);
    }
}

// Two joined points, a separate target point and two signs that both belong to p1. The
// initialisers run in declaration order, so small comes first and the points precede the segment
// and signs that use them.
struct SelectionModel {
    model_fixture::SmallModel small;
    NodeIndex p1 = small.point({0, 0}, PathPointKind::DecisionPoint);
    NodeIndex p2 = small.point({10, 0}, PathPointKind::PathPoint);
    NodeIndex target = small.point({0, 10}, PathPointKind::TargetPoint);
    lib_model::graph::EdgeIndex segment = small.join(p1, p2);
    lib_model::SignKey s1 = small.sign(p1, small.single);
    lib_model::SignKey s2 = small.sign(p1, small.single);
    // Gives the two signs of p1 positions of their own, away from each other and from the points
    // and the segment, so that a click can be aimed at one of them.
    SelectionModel() {
        small.model.signs.get_mut(s1)->pos2 = {3, 3};
        small.model.signs.get_mut(s2)->pos2 = {6, 6};
    }
};

// One selection is carried through all the clicks, so each block relies on what the block before
// it left selected.
TEST(LevelViewportClicks, SelectionClicksByModifier) {
    SelectionModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    const Pos2 s1 = Harness::screen({3, 3});
    const Pos2 s2 = Harness::screen({6, 6});

    // Plain click on a sign: only that sign, announced.
    ASSERT_TRUE(h.input(click_at(s1)));
    EXPECT_EQ(h.selected_signs(), (std::set{m.s1}));
    EXPECT_EQ(of_kind<Msg::SignSelected>(h.sent()).back().sign, m.s1);
    // Command-click adds a sign (announced), and the selection becomes a group.
    ASSERT_TRUE(h.input(click_at(s2, ctrl())));
    EXPECT_EQ(h.selected_signs(), (std::set{m.s1, m.s2}));
    EXPECT_EQ(of_kind<Msg::SignSelected>(h.sent()).back().sign, m.s2);
    EXPECT_TRUE(h.mode() && h.mode()->is<UiMode::GroupSelection>());
    // Command-click on a point toggles only the point.
    ASSERT_TRUE(h.input(click_at(Harness::screen({10, 0}), ctrl())));
    EXPECT_EQ(h.selected_points(), (std::set{m.p2}));
    // Both signs are still selected, so the command-click on the point did not replace the
    // selection.
    EXPECT_EQ(h.selected_signs().size(), 2u);
    ASSERT_TRUE(h.input(click_at(Harness::screen({10, 0}), ctrl())));
    EXPECT_TRUE(h.selected_points().empty());
    // Command-click on a selected sign deselects it without an announcement.
    ASSERT_TRUE(h.input(click_at(s2, ctrl())));
    EXPECT_EQ(h.selected_signs(), (std::set{m.s1}));
    EXPECT_TRUE(of_kind<Msg::SignSelected>(h.sent()).empty());
    // With s2 gone a single sign is left, which is no longer a group, so the mode ends too.
    EXPECT_FALSE(h.mode());
    // A plain click on a selected sign among others leaves only it, announced.
    ASSERT_TRUE(h.input(click_at(s2, ctrl())));
    (void)h.sent();
    ASSERT_TRUE(h.input(click_at(s1)));
    EXPECT_EQ(h.selected_signs(), (std::set{m.s1}));
    EXPECT_FALSE(h.vp().selection().contains(EntityId::sign(m.s2)));
    EXPECT_EQ(of_kind<Msg::SignSelected>(h.sent()).back().sign, m.s1);
    // A click on the segment selects only it.
    ASSERT_TRUE(h.input(click_at(Harness::screen({5, 0.1f}))));
    // The click is 0.1 off the line and 5 from either end, so it hits the segment and not one of
    // its points.
    EXPECT_EQ(h.selected_segments(), (std::set{m.segment}));
    EXPECT_TRUE(h.selected_signs().empty());
    // A click on empty plan clears everything and leaves a group selection.
    ASSERT_TRUE(h.input(click_at(s1, ctrl())));
    // The segment is still selected from the click before, so adding s1 makes two elements; a
    // group can mix kinds.
    EXPECT_TRUE(h.mode() && h.mode()->is<UiMode::GroupSelection>());
    ASSERT_TRUE(h.input(click_at(Harness::screen({20, 20}))));
    EXPECT_TRUE(h.vp().selection().empty());
    EXPECT_FALSE(h.mode());
    // The last announcement carries no sign, which tells the other panes that the sign selection
    // is now empty.
    EXPECT_FALSE(of_kind<Msg::SignSelected>(h.sent()).back().sign);
}

TEST(LevelViewportClicks, APinClickOnATargetSelectsItAndPinsItsOverlayAtOnce) {
    SelectionModel m;
    const auto target_id = m.small.id_of(m.target);
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    // A sign is selected first to show that the pin click replaces the selection, where a plain
    // command-click would add to it.
    ASSERT_TRUE(h.input(click_at(Harness::screen({3, 3}))));
    ASSERT_TRUE(h.input(click_at(Harness::screen({0, 10}), ctrl_alt())));
    EXPECT_EQ(h.selected_points(), (std::set{m.target}));
    EXPECT_TRUE(h.selected_signs().empty());
    // The clock is not advanced before this check: a pin click opens the overlay without the rest
    // that hovering needs.
    const auto& overlay = inspection_state(h.vp()).active_inspection_overlay;
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->pinned);
    EXPECT_EQ(overlay->target.get_if<lib_gui::plan::viewport::InspectionTarget::TargetMessages>()->target,
              target_id);
    const auto selected = of_kind<Msg::SelectSignInspectorMessagesForTarget>(h.sent());
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].target, target_id);
}

TEST(LevelViewportHover, TheOverlayOpensAfterTheRestAndChainsHoverTheirPoint) {
    SelectionModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    const Pos2 sign = Harness::screen({3, 3});
    ASSERT_TRUE(h.input(hover_at(sign)));
    EXPECT_EQ(hovered_sign(h.vp()), m.s1);
    EXPECT_TRUE(h.vp().drawable_states().get(EntityId::sign(m.s1)).hovered);
    EXPECT_FALSE(inspection_state(h.vp()).active_inspection_overlay);
    // Time alone is not what the test relies on: the clock moves on by 1.0 and a second hover at
    // the same place then finds the rest long enough and opens the overlay, unpinned.
    h.advance(1.0);
    ASSERT_TRUE(h.input(hover_at(sign)));
    ASSERT_TRUE(inspection_state(h.vp()).active_inspection_overlay);
    EXPECT_FALSE(inspection_state(h.vp()).active_inspection_overlay->pinned);

    // In a segment chain the point under the pointer is hovered and the chain follows.
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::CreatePathSegments{{0, 0}, m.p1}});
    const Pos2 point = Harness::screen({10, 0});
    ASSERT_TRUE(h.input(hover_at(point)));
    EXPECT_EQ(hovered_pathpoint(h.vp()), m.p2);
    // The mode keeps the pointer in screen coordinates, replacing the {0, 0} it was started with.
    EXPECT_EQ(h.mode()->get_if<UiMode::CreatePathSegments>()->pointer, point);
    EXPECT_FALSE(inspection_state(h.vp()).active_inspection_overlay);  // a tool suppresses overlays
}

TEST(LevelViewportHover, MovingOntoThePlanKeepsANumberTypedInAnOpenMenu) {
    SelectionModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::ContextMenu{ContextMenuKind{ContextMenuKind::PathPoint{m.p1, {1, 1}}}}});
    const lib_gui::Id owner = h.vp().context_numeric_owner_id();
    // Marks the field "weight" as having an unfinished entry. This runs inside the menu's numeric
    // scope, so that the query by the same owner id at the end can find it.
    lib_gui::widgets::NumericInput::scope(
        h.ctx(), owner, [&] { lib_gui::widgets::NumericInput::set_pending(h.ctx(), true, owner.with("weight")); });
    // (20, 20) is empty plan, clear of the model's elements; the move must neither close the menu
    // nor drop the pending entry.
    ASSERT_TRUE(h.input(hover_at(Harness::screen({20, 20}))));
    EXPECT_TRUE(h.mode() && h.mode()->is<UiMode::ContextMenu>());
    EXPECT_TRUE(lib_gui::widgets::NumericInput::scope_has_pending_edits(h.ctx(), owner));
}

}  // namespace

}  // namespace level_viewport_click_test
