// Pointer and keyboard input of a level viewport: drags with their one command at
// release, turning a sign in steps of 5 degrees, the context click, Escape, the
// selection of pasted items and the calibration rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <numbers>
#include <thread>

#include "level_viewport_probe.hpp"
#include "level_viewport_harness.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace level_viewport_input_test {

namespace {

using namespace viewport_testing;
using lib_gui::views::KeyboardScope;
using lib_gui::plan::EntityId;
using lib_gui::plan::context_menu::ContextMenuKind;
using lib_gui::plan::viewport::PasteSelection;
using lib_gui::plan::viewport::PendingSignRotation;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;

// Model rotations and std::cos and std::sin work in radians while the cases below are written in
// degrees, so a case of -90 is compared as about -1.5708.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// The drag writes to the model frame by frame, so the command at the end has to carry the position
// from before the first frame, which the model no longer holds by then.
TEST(LevelViewportDrags, APointDragMovesLiveAndSendsOneMoveFromWhereItBegan) {
    struct Case {
        const char* name;
        Pos2 drop;  // model
        bool escape;
    };
    // A drop at the start still sends one move, with before and after both (10, 0). A sign turned
    // back to its start angle sends nothing, as a later test shows.
    const Case cases[] = {
        {"moved", {13, 4}, false},
        {"dropped where it started", {10, 0}, false},
        {"ended by Escape", {12, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanModel m;
        // Only the model is moved out of the fixture. The level key, indices and ids were stored
        // when PlanModel was built and stay usable for the checks.
        Harness h(std::move(m.small.model), m.small.ground);
        // Escape reaches the plan only while the plan has the keyboard; without this the third
        // case would stay in its drag mode.
        make_level_scope(h);
        const Pos2 from = Harness::screen({10, 0});
        const Pos2 mid = Harness::screen({11, 1});
        ASSERT_TRUE(h.input(drag_start(from, mid)));
        ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::MovePathPoint>());
        EXPECT_TRUE(h.vp().drawable_states().get(EntityId::path_point(m.p2_id)).dragged);
        EXPECT_FALSE(h.selected_points().contains(m.p2));  // dragging does not select
        const Pos2 to = Harness::screen(c.drop);
        ASSERT_TRUE(h.input(drag_to(from, mid, to)));
        // The exact comparison works because whole metres become whole screen points: (13, 4) is
        // (230, 460) on screen and converts back to (13, 4).
        EXPECT_EQ((*h.model().read()->pathpoint(m.p2))->pos2, c.drop);  // live, no command yet
        // Reading the messages also empties the listener's queue, so the count after the release
        // covers only what the end of the drag sent.
        EXPECT_TRUE(of_kind<Msg::ExecutePathPointCommand>(h.sent()).empty());
        if (c.escape) {
            // This frame carries no pointer at all, so the move's end point (12, 2) must come from
            // what the previous frame left behind.
            FrameInput esc = escape_key();
            ASSERT_TRUE(h.input(esc));
        } else {
            ASSERT_TRUE(h.input(drag_stop(from, to)));
        }
        EXPECT_FALSE(h.mode());
        EXPECT_FALSE(h.vp().drawable_states().get(EntityId::path_point(m.p2_id)).dragged);
        const auto moves = of_kind<Msg::ExecutePathPointCommand>(h.sent());
        ASSERT_EQ(moves.size(), 1u);
        const auto* move = moves[0].command.get_if<PathPointCmd::PathPointMove>();
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->point, m.p2_id);
        EXPECT_EQ(move->before, (Pos2{10, 0}));
        EXPECT_EQ(move->after, c.drop);
        if (c.escape) {
            // The release that follows sends nothing more.
            ASSERT_TRUE(h.input(drag_stop(from, to)));
            EXPECT_TRUE(h.sent().empty());
        }
    }
}

// The move is sent on leaving the MoveSign mode, whether by a release or by a direct call to
// exit_ui_mode, so a sign already moved in the model does not lack its command.
TEST(LevelViewportDrags, LeavingASignDragForAnyReasonSendsItsMove) {
    for (const bool close_tab : {false, true}) {
        SCOPED_TRACE(close_tab ? "the tab closes" : "released");
        PlanModel m;
        Harness h(std::move(m.small.model), m.small.ground);
        // The sign hit test reads anchors that the painter stores, and h.input paints only after
        // handling its input. Without this pass the first press would find no sign at (3, 3).
        h.paint();
        const Pos2 from = Harness::screen({3, 3});
        const Pos2 mid = from + Vec2{10, 0};
        ASSERT_TRUE(h.input(drag_start(from, mid)));
        ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::MoveSign>());
        EXPECT_TRUE(h.selected_signs().contains(m.sign));
        EXPECT_EQ(of_kind<Msg::SignSelected>(h.sent()).back().sign, m.sign);
        const Pos2 to = mid + Vec2{20, -10};
        ASSERT_TRUE(h.input(drag_to(from, mid, to)));
        const Pos2 live = h.model().read()->signs.get(m.sign)->pos2;
        // The starting frame's 10 points only select the sign and enter the mode. The second
        // frame's delta (20, -10) is 2 m right and 1 m up, so (3, 3) becomes (5, 4), not (6, 4).
        EXPECT_EQ(live, (Pos2{5, 4}));  // the frame's movement applied at once
        if (close_tab) {
            h.vp().exit_ui_mode(h.ctx());
        } else {
            ASSERT_TRUE(h.input(drag_stop(from, to)));
        }
        const auto moves = of_kind<Msg::ExecuteSignCommand>(h.sent());
        ASSERT_EQ(moves.size(), 1u);
        const auto* move = moves[0].command.get_if<SignCmd::SignMove>();
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->before, (Pos2{3, 3}));
        EXPECT_EQ(move->after, live);
        EXPECT_FALSE(h.mode());
    }
}

// A sign drag needs to write to the model. When another thread holds it, the viewport must return
// an error rather than wait, keep the selection it made and enter no mode.
TEST(LevelViewportDrags, ASignDragWhileTheModelIsHeldSelectsButDoesNotMove) {
    PlanModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    const Pos2 from = Harness::screen({3, 3});
    // The hit test knows the level's signs at this revision of the model.
    ASSERT_EQ(h.vp().sign_by_screen_pos(from, kRadius), m.sign);
    // The selection starts empty, so the sign found selected at the end was selected by the failed
    // drag itself.
    h.vp().clear_all_selection(false);
    h.paint();
    // Two promises fix the order: the test goes on only once the other thread has the write lock,
    // and that thread keeps the lock until the input has been handled.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&, model = h.model()] {
        auto guard = model.write();
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    // The viewport is called directly because h.input would also run the painter's pass while the
    // other thread still holds the model.
    auto status = h.vp().handle_input(h.ctx(), drag_start(from, from + Vec2{10, 0}), kRadius);
    // The lock is released and the thread joined before the first assertion on the result. A
    // failing ASSERT returns from the test, and destroying a thread that is still joinable ends
    // the program.
    release.set_value();
    holder.join();
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message.find("because the model is locked. Try again in a moment."), std::string::npos);
    EXPECT_NE(status.error().message.find(fmt::format("{}", m.sign)), std::string::npos);
    EXPECT_TRUE(h.selected_signs().contains(m.sign));
    EXPECT_FALSE(h.mode());
    EXPECT_EQ(of_kind<Msg::SignSelected>(h.sent()).back().sign, m.sign);
    EXPECT_EQ(h.model().read()->signs.get(m.sign)->pos2, (Pos2{3, 3}));
}

// While a sign is turned only a preview changes; the model keeps its angle until the command is
// carried out. Screen y points down and model angles run the other way, so 8 degrees above the
// horizontal is -8 on screen, +8 in the model and 10 after rounding.
TEST(LevelViewportDrags, TurningASignSnapsTo5DegreesAndSendsOnlyAChange) {
    struct Case {
        const char* name;
        float screen_degrees;  // drag direction from the press, screen y down
        std::optional<float> sent_degrees;
    };
    // The preview is minus the screen angle rounded to 5 degrees, halves away from zero.
    const Case cases[] = {
        {"7 degrees above", -7.0f, 5.0f},
        {"8 degrees above", -8.0f, 10.0f},
        {"7 degrees below", 7.0f, -5.0f},
        {"8 degrees below", 8.0f, -10.0f},
        {"2.4 degrees above", -2.4f, 0.0f},
        {"straight down", 90.0f, -90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanModel m;
        Harness h(std::move(m.small.model), m.small.ground);
        h.paint();
        // The start angle is read from the model because the command's before value must equal it
        // exactly.
        const float start = h.model().read()->signs.get(m.sign)->rot;
        const Pos2 from = Harness::screen({3, 3});
        // Six points from the anchor is still inside the hit radius of 8. The angle is taken from
        // this position, not from the anchor: in the 8 degree cases the anchor would see the
        // pointer at about 7.1 degrees, which rounds to 5 instead of 10.
        const Pos2 press = from + Vec2{6, 0};
        ASSERT_TRUE(h.input(drag_start(from, press, shift())));
        ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::RotateSign>());
        // The second argument is the angle returned when no preview exists. In the starting frame
        // the pointer has no direction from the press yet, so the sign must still show its old
        // angle.
        EXPECT_EQ(render_context(h.vp()).effective_sign_rotation(m.sign, start), start);
        // The angle is the pointer's direction from the press.
        const Pos2 to = press + Vec2{std::cos(c.screen_degrees * kDegree), std::sin(c.screen_degrees * kDegree)} * 50.0f;
        ASSERT_TRUE(h.input(drag_to(from, press, to, shift())));
        const float preview = render_context(h.vp()).effective_sign_rotation(m.sign, start);
        EXPECT_NEAR(preview, *c.sent_degrees * kDegree, 1e-6f);
        ASSERT_TRUE(h.input(drag_stop(from, to)));
        const auto rotations = of_kind<Msg::ExecuteSignCommand>(h.sent());
        ASSERT_EQ(rotations.size(), 1u);
        const auto* rotate = rotations[0].command.get_if<SignCmd::SignRotate>();
        ASSERT_NE(rotate, nullptr);
        EXPECT_EQ(rotate->before, start);
        // The command carries the very value that was previewed, so the sign does not jump when
        // the model takes it over.
        EXPECT_EQ(rotate->after, preview);
        // Sent: the preview stays until the model shows the angle.
        h.vp().settle_drag_previews();
        EXPECT_EQ(render_context(h.vp()).effective_sign_rotation(m.sign, start), preview);
    }
}

// Angles are compared without regard to whole turns; otherwise a sign stored at 370 degrees and
// turned to 10 would send a command that changes nothing visible.
TEST(LevelViewportDrags, ARotationBackToItsStartSendsNothing) {
    PlanModel m;
    {
        // The stored angle is 10 degrees plus one full turn. The drag below points 10 degrees
        // above the horizontal, which gives 10 degrees, the same direction.
        m.small.model.signs.get_mut(m.sign)->rot = 10.0f * kDegree + 2.0f * std::numbers::pi_v<float>;
    }
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    const Pos2 from = Harness::screen({3, 3});
    const Pos2 press = from + Vec2{6, 0};
    ASSERT_TRUE(h.input(drag_start(from, press, shift())));
    const Pos2 to = press + Vec2{std::cos(-10.0f * kDegree), std::sin(-10.0f * kDegree)} * 50.0f;
    ASSERT_TRUE(h.input(drag_to(from, press, to, shift())));
    ASSERT_TRUE(h.input(drag_stop(from, to)));
    EXPECT_TRUE(of_kind<Msg::ExecuteSignCommand>(h.sent()).empty());
    EXPECT_EQ(render_context(h.vp()).effective_sign_rotation(m.sign, 0.5f), 0.5f);  // no preview left
}

// After the release the preview covers the time until the model catches up. It must end when the
// angle arrives, when the sign is gone, or when the wait grows too long: 0.5 s still keeps it and
// 2.5 s does not.
TEST(LevelViewportDrags, ASentRotationPreviewEndsWithTheModelTheSignOrAFailure) {
    struct Case {
        const char* name;
        bool applied;
        bool removed;
        double wait;
        bool preview_kept;
    };
    const Case cases[] = {
        {"the model shows the angle", true, false, 0.0, false},
        {"waiting for the model", false, false, 0.5, true},
        {"the sign was deleted", false, true, 0.0, false},
        {"the rotation failed", false, false, 2.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanModel m;
        // Starting at 0 makes the turn to -90 degrees a real change, so the release is sure to
        // send a command.
        m.small.model.signs.get_mut(m.sign)->rot = 0.0f;
        Harness h(std::move(m.small.model), m.small.ground);
        h.paint();
        // A turn straight down (90 degrees on screen: -90 degrees in the model), sent.
        const Pos2 from = Harness::screen({3, 3});
        const Pos2 press = from + Vec2{6, 0};
        const Pos2 to = press + Vec2{0, 50};
        const float turned = -90.0f * kDegree;
        ASSERT_TRUE(h.input(drag_start(from, press, shift())));
        ASSERT_TRUE(h.input(drag_to(from, press, to, shift())));
        ASSERT_TRUE(h.input(drag_stop(from, to)));
        ASSERT_EQ(of_kind<Msg::ExecuteSignCommand>(h.sent()).size(), 1u);
        // The model gets 270 degrees where the preview holds -90. The two differ by a full turn
        // and must count as the same angle, or the preview would hang on until its time runs out.
        if (c.applied) h.model().write()->signs.get_mut(m.sign)->rot = turned + 2.0f * std::numbers::pi_v<float>;
        if (c.removed) (void)h.model().write()->sign_remove(m.sign);
        // The viewport's own clock is moved on without running a frame, so the wait is the only
        // thing that changes.
        input_time(h.vp()) += c.wait;
        h.vp().settle_drag_previews();
        // 0.25 is neither the model's angle nor the preview's, so getting it back shows that no
        // preview is left.
        EXPECT_NEAR(render_context(h.vp()).effective_sign_rotation(m.sign, 0.25f), c.preview_kept ? turned : 0.25f,
                    1e-6f);
    }
}

// A plain rectangle replaces the selection and one with Ctrl adds to it. A segment counts only
// with both ends inside: the rectangle up to x = 5 takes p1 and the sign, but not the segment to
// p2 at x = 10.
TEST(LevelViewportDrags, RectangleSelection) {
    struct Case {
        const char* name;
        Pos2 from;  // model
        Pos2 to;
        bool additive;
        std::set<NodeIndex> points;
        std::size_t segments;
        std::size_t signs;
    };
    PlanModel m;
    const Case cases[] = {
        {"points, segment and sign inside", {-1, -1}, {11, 4}, false, {m.p1, m.p2}, 1, 1},
        {"one end outside: no segment", {-1, -1}, {5, 4}, false, {m.p1}, 0, 1},
        {"edges included", {10, 0}, {10.5f, 10}, false, {m.p2, m.p3}, 0, 0},
        {"zero width keeps the selection", {5, -1}, {5, 20}, false, {m.p3}, 0, 0},
        {"additive keeps what was there", {9, -1}, {11, 1}, true, {m.p2, m.p3}, 0, 0},
    };
    Harness h(std::move(m.small.model), m.small.ground);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One harness runs all cases in turn, so each begins by setting the selection back to p3
        // alone. That p3 shows whether a case replaced the selection, kept it or added to it.
        h.vp().clear_all_selection(false);
        h.vp().set_pp_selected(m.p3, true);
        const Pos2 from = Harness::screen(c.from);
        const Pos2 to = Harness::screen(c.to);
        ASSERT_TRUE(h.input(drag_start(from, from, c.additive ? ctrl() : Modifiers{})));
        ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::RectangleSelection>());
        ASSERT_TRUE(h.input(drag_to(from, from, to)));
        ASSERT_TRUE(h.input(drag_stop(from, to)));
        EXPECT_EQ(h.selected_points(), c.points);
        EXPECT_EQ(h.selected_segments().size(), c.segments);
        EXPECT_EQ(h.selected_signs().size(), c.signs);
        // The mode after the release follows the number of selected items of all kinds: p1 with
        // the sign makes two and enters a group mode, while p3 alone leaves no mode.
        const bool group = h.vp().selection().count() > 1;
        EXPECT_EQ(h.mode().has_value(), group);
    }
    // The messages were not read inside the loop, so this covers all the cases, including the two
    // whose rectangle took in the sign.
    EXPECT_TRUE(of_kind<Msg::SignSelected>(h.sent()).empty());  // no announcement
}

// Unlike a single point or sign, a group is not moved in the model during the drag. The new
// positions live in a preview, go out as one command and stay on show until the model has them.
TEST(LevelViewportDrags, AGroupDragMovesTheSelectionAsOneCommandAndKeepsItsPreview) {
    PlanModel m;
    // The level's bounds are set by hand so that the limits of the drag are known: x and y from -5
    // to 15.
    m.small.model.levels.find_mut(m.small.ground)->ms_rect = Rect{{-5, -5}, {15, 15}};
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(m.p1, true);
    h.vp().set_ps_selected(m.segment, true);
    // The items were selected by direct calls and not by pointer input, so the mode has to be
    // brought in line with the selection here.
    h.vp().update_group_selection_mode(h.ctx());
    ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::GroupSelection>());
    const Pos2 from = Harness::screen({0, 0});
    ASSERT_TRUE(h.input(drag_start(from, from + Vec2{10, 0})));
    // The point once, with the segment's other end.
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p1, {0, 0}), (Pos2{0, 0}));
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p2, {10, 0}), (Pos2{10, 0}));
    // 8 m right and 20 m up: the selection stops at the level's edges (x ≤ 15, y ≤ 15).
    const Pos2 to = from + Vec2{80, -200};
    ASSERT_TRUE(h.input(drag_to(from, from + Vec2{10, 0}, to)));
    // The whole selection moves by one shift, cut to what its tightest member allows. p2 at x = 10
    // can go 5 m right, so p1 also stops at 5 although it could take all 8; upwards both stop at
    // 15.
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p1, {0, 0}), (Pos2{5, 15}));
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p2, {10, 0}), (Pos2{15, 15}));
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p3, {10, 10}), (Pos2{10, 10}));
    EXPECT_EQ((*h.model().read()->pathpoint(m.p2))->pos2, (Pos2{10, 0}));  // nothing moved yet
    ASSERT_TRUE(h.input(drag_stop(from, to)));
    const auto sent = of_kind<Msg::ExecuteModelCommand>(h.sent());
    ASSERT_EQ(sent.size(), 1u);
    const auto* layout = sent[0].command.get_if<ModelCmd::SelectionLayoutBatch>();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->description->message->view(), "history-move-selection");
    // One point and one segment are selected, yet two points move: p2 comes in as the segment's
    // other end, and p1, which is both selected and an end, is listed once.
    ASSERT_EQ(layout->pathpoint_moves.size(), 2u);
    EXPECT_TRUE(layout->sign_moves.empty());  // the sign at the point is not selected
    EXPECT_TRUE(h.mode() && h.mode()->is<UiMode::GroupSelection>());
    // The preview stays until the model shows the new positions.
    h.vp().settle_drag_previews();
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p2, {10, 0}), (Pos2{15, 15}));
    {
        // The test writes the sent positions itself. The block ends the write lock before the
        // viewport compares its preview with the model.
        auto model = h.model().write();
        (void)model->move_pathpoint(m.p1, {5, 15});
        (void)model->move_pathpoint(m.p2, {15, 15});
    }
    h.vp().settle_drag_previews();
    // No preview left: the points are shown where the model has them.
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p2, {1, 1}), (Pos2{1, 1}));
}

TEST(LevelViewportDrags, WithAGroupSelectedADragOffItDrawsARectangle) {
    PlanModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(m.p1, true);
    h.vp().set_pp_selected(m.p3, true);
    h.vp().update_group_selection_mode(h.ctx());
    // p2 lies here and without a group this press would drag it, as in the first test. With a
    // group selected, a press on something outside the group starts a rectangle instead.
    const Pos2 unselected = Harness::screen({10, 0});
    ASSERT_TRUE(h.input(drag_start(unselected, unselected + Vec2{10, 10})));
    EXPECT_TRUE(h.mode() && h.mode()->is<UiMode::RectangleSelection>());
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(m.p1, {7, 7}), (Pos2{7, 7}));  // no group drag
}

TEST(LevelViewportContextClick, MenusByItemAndPressesThatCloseThem) {
    PlanModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    // Returns nothing when there is no mode or another mode. The kind is copied out because the
    // mode is a local copy that ends with the call.
    const auto menu_kind = [&]() -> std::optional<ContextMenuKind> {
        const auto mode = h.mode();
        if (!mode || !mode->is<UiMode::ContextMenu>()) return std::nullopt;
        return mode->get_if<UiMode::ContextMenu>()->kind;
    };
    ASSERT_TRUE(h.input(secondary_click_at(Harness::screen({10, 0}))));
    ASSERT_TRUE(menu_kind() && menu_kind()->is<ContextMenuKind::PathPoint>());
    EXPECT_TRUE(h.selected_points().contains(m.p2));
    // A second secondary click closes the menu.
    ASSERT_TRUE(h.input(secondary_click_at(Harness::screen({10, 0}))));
    EXPECT_FALSE(h.mode());

    ASSERT_TRUE(h.input(secondary_click_at(Harness::screen({3, 3}))));
    ASSERT_TRUE(menu_kind() && menu_kind()->is<ContextMenuKind::Sign>());
    // A press on the plan closes it and nothing else of that press happens.
    ASSERT_TRUE(h.input(press_at(Harness::screen({10, 10}))));
    EXPECT_FALSE(h.mode());
    EXPECT_FALSE(h.selected_points().contains(m.p3));

    h.vp().clear_all_selection(false);
    // The point (5, 0.1) is 1 screen point above the segment and 50 from its ends, so with a
    // radius of 8 only the segment is in reach.
    ASSERT_TRUE(h.input(secondary_click_at(Harness::screen({5, 0.1f}))));
    ASSERT_TRUE(menu_kind() && menu_kind()->is<ContextMenuKind::PathSegment>());
    EXPECT_TRUE(h.selected_segments().contains(m.segment));
    // The menu has to be closed first, since a secondary click with a menu open only closes it and
    // would not open the next one.
    h.vp().exit_ui_mode(h.ctx());
    ASSERT_TRUE(h.input(secondary_click_at(Harness::screen({20, 20}))));
    ASSERT_TRUE(menu_kind() && menu_kind()->is<ContextMenuKind::Level>());
    EXPECT_EQ(menu_kind()->get_if<ContextMenuKind::Level>()->model_pos, (Pos2{20, 20}));
    h.vp().exit_ui_mode(h.ctx());
    // p3 joins the selection instead of replacing it. A right-click on a member of a group opens
    // the group's menu, where p2 gave a point's menu before.
    h.vp().set_pp_selected(m.p3, true);
    ASSERT_TRUE(h.input(secondary_click_at(Harness::screen({10, 10}))));
    ASSERT_TRUE(menu_kind() && menu_kind()->is<ContextMenuKind::Group>());
}

// One Escape undoes one layer: first the menu, then an inspector window, then the selection. It
// counts for the plan only while the plan or one of its inspectors has the keyboard.
TEST(LevelViewportEscape, ClosesTheMenuElseTheInspectorElseTheSelection) {
    PlanModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(m.p1, true);
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::ContextMenu{ContextMenuKind{ContextMenuKind::Level{}}}});

    // Another view owns the keyboard: nothing.
    lib_gui::views::set_active_scope(h.ctx(), {KeyboardScope::MessageSchedulePane{}});
    ASSERT_TRUE(h.input(escape_key()));
    EXPECT_TRUE(h.mode());

    make_level_scope(h);
    ASSERT_TRUE(h.input(escape_key()));
    EXPECT_FALSE(h.mode());
    EXPECT_TRUE(h.selected_points().contains(m.p1));  // the menu only

    h.vp().open_sign_inspector(m.sign);
    // h.input handles input and paints but does not draw inspector windows. A whole plan frame is
    // needed after opening one, and again after Escape, for the window list to be up to date.
    plan_frame(h);
    ASSERT_EQ(inspector_windows().size(), 1u);
    ASSERT_TRUE(inspector_on_top(h, m.sign));
    ASSERT_TRUE(h.input(escape_key()));
    plan_frame(h);
    EXPECT_TRUE(inspector_windows().empty());
    EXPECT_TRUE(h.selected_points().contains(m.p1));
    // No window is left to take the next Escape: it clears the selection.
    ASSERT_TRUE(h.input(escape_key()));
    EXPECT_TRUE(h.vp().selection().empty());
    // The selection is filled again so that the last Escape of the test has something to clear.
    h.vp().set_pp_selected(m.p1, true);

    // A right-click on the plan gives it the keyboard: its menu closes on Escape
    // whichever view had the keyboard before.
    lib_gui::views::set_active_scope(h.ctx(), {KeyboardScope::MessageSchedulePane{}});
    ASSERT_TRUE(h.input(secondary_click_at(Harness::screen({40, 40}))));
    ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::ContextMenu>());
    ASSERT_TRUE(h.input(escape_key()));
    EXPECT_FALSE(h.mode());

    // After a press in one of this level's inspector windows Escape is still the plan's.
    lib_gui::views::set_active_scope(h.ctx(), {KeyboardScope::LevelInspector{h.vp().level_key()}});
    ASSERT_TRUE(h.input(escape_key()));
    EXPECT_TRUE(h.vp().selection().empty());
    // Clearing the selection is announced as a SignSelected message without a sign, so other views
    // can drop theirs.
    EXPECT_FALSE(of_kind<Msg::SignSelected>(h.sent()).back().sign);
}

// A paste names its items by id before the model has them. The viewport looks for them in each
// frame's input and selects them together once the last one exists.
TEST(LevelViewportPaste, PastedItemsAreSelectedOnceTheyExistAndForAWhile) {
    PlanModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    const lib_model::PathPointId pasted_id = lib_model::PathPointId::new_v4();
    paste_follow(h.vp()).start(PasteSelection{{m.p1_id, pasted_id}, {}, {m.sign}});
    ASSERT_TRUE(h.input(FrameInput{}));
    EXPECT_TRUE(paste_follow(h.vp()).waiting());  // one item is missing: wait
    // Two of the three items are already in the model, but a partial selection is not made.
    EXPECT_TRUE(h.vp().selection().empty());

    NodeIndex pasted;
    {
        // The write lock must end with this block, because the next frame's input reads the model
        // to look for the pasted items.
        auto model = h.model().write();
        (void)model->add_pathpoint_at_level_pos2_id(h.vp().level_key(), pasted_id, {7, 7});
        pasted = *model->pathpoint_index_by_id(pasted_id);
    }
    ASSERT_TRUE(h.input(FrameInput{}));
    EXPECT_FALSE(paste_follow(h.vp()).waiting());
    EXPECT_EQ(h.selected_points(), (std::set{m.p1, pasted}));
    EXPECT_EQ(h.selected_signs(), (std::set{m.sign}));
    EXPECT_TRUE(h.mode() && h.mode()->is<UiMode::GroupSelection>());
    // The sign is selected, but as one of three items, so the message names no sign.
    EXPECT_FALSE(of_kind<Msg::SignSelected>(h.sent()).back().sign);

    // Another view's selection is ignored for 0.75 s, and the items stay selected.
    h.deliver(Msg{Msg::SignSelected{std::nullopt}});
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_EQ(h.selected_signs(), (std::set{m.sign}));
    h.vp().clear_all_selection(false);
    // While the hold lasts the paste selection is put back by the next frame, even after it was
    // cleared directly.
    ASSERT_TRUE(h.input(FrameInput{}));
    EXPECT_EQ(h.vp().selection().count(), 3u);
    h.advance(0.75);
    // Advancing the harness clock alone tells the viewport nothing; this frame hands it the new
    // time. It is then about 0.78 s after the items were found, so the next message is followed.
    ASSERT_TRUE(h.input(FrameInput{}));
    h.deliver(Msg{Msg::SignSelected{std::nullopt}});
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_TRUE(h.selected_signs().empty());
}

// The wait has an end, or a paste that failed would block selections from other views for good. It
// is still on about 1 s after the first frame and over after about 4 s.
TEST(LevelViewportPaste, APasteWhoseItemsNeverAppearIsGivenUp) {
    PlanModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    paste_follow(h.vp()).start(PasteSelection{{lib_model::PathPointId::new_v4()}, {}, {}});
    ASSERT_TRUE(h.input(FrameInput{}));
    h.advance(1.0);
    ASSERT_TRUE(h.input(FrameInput{}));
    EXPECT_TRUE(paste_follow(h.vp()).waiting());
    h.advance(3.0);
    ASSERT_TRUE(h.input(FrameInput{}));
    EXPECT_FALSE(paste_follow(h.vp()).waiting());
    // Selections from other views are followed again.
    h.deliver(Msg{Msg::SignSelected{m.sign}});
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_TRUE(h.selected_signs().contains(m.sign));
}

// Fills in only the image, with `drawing` as its place on screen in the same points as the
// pointer. A test adds any earlier rectangle itself.
lib_model::level::drawing::CalibrationInput calibration_over(Rect drawing) {
    lib_model::level::drawing::CalibrationInput input;
    input.calibration_input_image = lib_model::level::drawing::CalibrationInputImage{drawing, {1000, 1000}, 1.0f};
    return input;
}

// The size is taken without its sign, so (-250, -150) counts as 250 × 150. The width limit is
// strict: 200 is refused and 201 is enough.
TEST(LevelViewportCalibration, TheRectangleMustBeLargeEnough) {
    struct Case {
        const char* name;
        Vec2 drag;  // from (100, 100)
        bool accepted;
    };
    const Case cases[] = {
        {"exactly 200 wide", {200, 150}, false},
        {"201 × 101", {201, 101}, true},
        {"upwards and to the left", {-250, -150}, true},
        {"purely vertical", {0, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_fixture::SmallModel small;
        Harness h(std::move(small.model), small.ground);
        auto input = calibration_over(Rect{{0, 0}, {1000, 1000}});
        // An accepted rectangle and its real size are set beforehand to show that a new drag
        // discards them: the size is dropped in all cases, and a refused rectangle does not leave
        // the old one in place.
        input.ss_c_rect = Rect{{1, 1}, {500, 500}};  // an accepted rectangle before
        input.ms_c_rect_size = Vec2{3, 4};
        h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::Calibration{input}});
        // The logger is installed again for each case, so the notice of a refused case is not
        // found in the lines of the next.
        auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
        // From (400, 400) all four drags end inside the 1000 × 1000 drawing, so clamping does not
        // change the sizes under test.
        const Pos2 from{400, 400};
        const Pos2 to = from + c.drag;
        ASSERT_TRUE(h.input(drag_start(from, to)));
        ASSERT_TRUE(h.input(drag_stop(from, to)));
        const auto mode = h.mode();
        // The pointer refers into the local copy of the mode, which therefore has to outlive the
        // checks below.
        const auto* calibration = mode->get_if<UiMode::Calibration>();
        ASSERT_NE(calibration, nullptr);
        EXPECT_EQ(calibration->input.ss_c_tmp_rect, Rect{});
        EXPECT_FALSE(calibration->input.ms_c_rect_size);
        EXPECT_EQ(calibration->input.ss_c_rect.has_value(), c.accepted);
        bool notice = false;
        for (const auto& line : log.lines()) notice |= line.find("notice-calibration-too-small") != std::string::npos;
        EXPECT_EQ(notice, !c.accepted);
    }
}

// The rectangle must satisfy two rules at once, staying in the drawing and being square, and
// applying either one can break the other.
TEST(LevelViewportCalibration, TheRectangleStaysInsideTheDrawingAndShiftMakesItSquare) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::Calibration{calibration_over(Rect{{0, 0}, {600, 500}})}});
    const auto tmp = [&] { return h.mode()->get_if<UiMode::Calibration>()->input.ss_c_tmp_rect; };
    ASSERT_TRUE(h.input(drag_start({100, 100}, {700, 300})));
    EXPECT_EQ(tmp(), (Rect{{100, 100}, {600, 300}}));
    ASSERT_TRUE(h.input(drag_to({100, 100}, {700, 300}, {400, 250}, shift())));
    // The longer side sets the square: 300 × 150 becomes 300 × 300, so the corner goes to (400,
    // 400), below the pointer.
    EXPECT_EQ(tmp(), (Rect{{100, 100}, {400, 400}}));
    // Square, then clamped into the drawing, then square again from the press.
    ASSERT_TRUE(h.input(drag_to({100, 100}, {400, 250}, {800, 200}, shift())));
    // The drag of 700 × 100 becomes a square up to (800, 800), is clamped to (600, 500) and is
    // then 500 × 400. The second squaring takes the shorter side, 400, because the longer one
    // would leave the drawing again.
    EXPECT_EQ(tmp(), (Rect{{100, 100}, {500, 500}}));
}

}  // namespace

namespace {

// A pointer position that is not a number (a broken input event) never reaches the
// model or a command.
TEST(LevelViewportDrags, APointerThatIsNotANumberMovesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PlanModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    const Pos2 from = Harness::screen({10, 0});
    ASSERT_TRUE(h.input(drag_start(from, from + Vec2{10, 0})));
    // The helper computes the delta from the position, so both are not numbers in this frame, and
    // the point must keep its last good position.
    ASSERT_TRUE(h.input(drag_to(from, from + Vec2{10, 0}, Pos2{nan, nan})));
    EXPECT_EQ((*h.model().read()->pathpoint(m.p2))->pos2, (Pos2{10, 0}));
    ASSERT_TRUE(h.input(drag_stop(from, Pos2{nan, nan})));
    const auto moves = of_kind<Msg::ExecutePathPointCommand>(h.sent());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(moves[0].command.get_if<PathPointCmd::PathPointMove>()->after.is_finite());

    const Pos2 sign = Harness::screen({3, 3});
    ASSERT_TRUE(h.input(drag_start(sign, sign + Vec2{10, 0})));
    // Here only the delta is broken while the position is good. A sign moves by deltas, so
    // checking the position alone would let the bad value through.
    FrameInput broken = drag_to(sign, sign + Vec2{10, 0}, sign + Vec2{20, 0});
    broken.pointer_delta = Vec2{nan, 0};
    ASSERT_TRUE(h.input(broken));
    EXPECT_EQ(h.model().read()->signs.get(m.sign)->pos2, (Pos2{3, 3}));
    ASSERT_TRUE(h.input(drag_stop(sign, sign + Vec2{20, 0})));
    // The sign has not moved, so the loop accepts no command as well as one; what matters is that
    // a command that is sent holds a finite position.
    for (const auto& sent : of_kind<Msg::ExecuteSignCommand>(h.sent())) {
        EXPECT_TRUE(sent.command.get_if<SignCmd::SignMove>()->after.is_finite());
    }
}

}  // namespace

}  // namespace level_viewport_input_test
