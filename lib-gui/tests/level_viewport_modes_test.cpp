// Mode changes of a level viewport: the command batch of a segment chain, the numeric
// edits of the context menu and the calibration, leaving a mode, abandoning a
// drawing's calibration, Escape in every mode, and the mode a finished drag returns to.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "level_viewport_harness.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_utils/image/dynamic_image.hpp"
#include "lib_utils/testing/capture_logger.hpp"

namespace level_viewport_modes_test {

namespace {

using namespace viewport_testing;
using lib_gui::Id;
using lib_gui::plan::EntityId;
using lib_gui::plan::context_menu::ContextMenuKind;
using lib_gui::widgets::NumericInput;
using lib_model::commands::sign::SignCmd;
using lib_model::graph::NodeIndex;

// Calls with different nodes give two links of one chain, so setting one after the other stands
// for the chain moving on while its mode stays.
UiMode chain(NodeIndex from) { return UiMode{UiMode::CreatePathSegments{{0, 0}, from}}; }
// Two calls without an argument give equal menus, which the case of the same menu written back
// rests on; another kind passed in makes it a different menu.
UiMode menu(ContextMenuKind::Kind kind = ContextMenuKind::Level{{1, 2}, {3, 4}}) {
    return UiMode{UiMode::ContextMenu{ContextMenuKind{kind}}};
}
// The flag picks the step: without a rectangle the calibration still waits for one, with it the
// dimension step follows. Both are the same mode, so going from one to the other is not leaving
// it.
UiMode calibration(bool with_rectangle) {
    UiMode::Calibration c;
    if (with_rectangle) c.input.ss_c_rect = Rect{{0, 0}, {300, 200}};
    return UiMode{c};
}
UiMode group() { return UiMode{UiMode::GroupSelection{}}; }

// A pending edit typed into a numeric field of the scope `owner`.
void type_pending_number(lib_gui::Context& ctx, Id owner) {
    // The edit is marked pending inside the owner's scope, so a later scope_has_pending_edits for
    // the same owner finds it. No widget is drawn; the field's id is derived from the owner and
    // names no real input.
    NumericInput::scope(ctx, owner, [&] { NumericInput::set_pending(ctx, true, owner.with("field")); });
}

// The batch opens with the first chain mode and closes when a mode that is no chain takes over or
// the mode is left. Setting a second link in between must neither close it nor open another, or
// undo would split the chain into several steps.
TEST(LevelViewportModes, ASegmentChainIsOneCommandBatch) {
    struct Case {
        const char* name;
        // May hold several modes; the last one is still set when the messages are counted unless
        // leave_with_exit is true.
        std::vector<UiMode> modes;  // set in this order, then the mode is left
        bool leave_with_exit;
        int begins;
        int finishes;
    };
    model_fixture::SmallModel small;
    const NodeIndex a = small.point({1, 1});
    const NodeIndex b = small.point({5, 1});
    // In the first case chain(a) sends the begin, chain(b) sends nothing of the batch, and group()
    // sends the finish: 1 and 1. In the last case no chain is ever set, so even the exit finishes
    // nothing: 0 and 0.
    const Case cases[] = {
        {"chain set twice, then another mode", {chain(a), chain(b), group()}, false, 1, 1},
        {"chain left through exit", {chain(a)}, true, 1, 1},
        {"chain into a menu", {chain(a), menu()}, false, 1, 1},
        {"no chain", {group(), menu()}, true, 0, 0},
    };
    Harness h(std::move(small.model), small.ground);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const UiMode& mode : c.modes) h.vp().set_ui_mode(h.ctx(), mode);
        if (c.leave_with_exit) h.vp().exit_ui_mode(h.ctx());
        // Taken once and kept, because both counts below must come from the same messages.
        const auto sent = h.sent();
        const auto begins = of_kind<Msg::BeginModelCommandBatch>(sent);
        EXPECT_EQ(static_cast<int>(begins.size()), c.begins);
        for (const auto& begin : begins) EXPECT_EQ(begin.description.message->view(), "history-create-path-segments");
        EXPECT_EQ(static_cast<int>(of_kind<Msg::FinishModelCommandBatch>(sent).size()), c.finishes);
        // The cases share one viewport. Leaving the mode and dropping the messages here lets the
        // next case start from no mode, with nothing of this one in its counts.
        h.vp().exit_ui_mode(h.ctx());
        (void)h.sent();
    }
}

// Both scopes get a pending edit whatever the starting mode is, so each case also shows that the
// scope it does not concern is left alone. Context edits go when an open menu gives way to a
// different menu or to no menu; calibration edits go when the calibration is left.
TEST(LevelViewportModes, NumericEditsSurviveOnlyWhileTheirMenuOrCalibrationStays) {
    struct Case {
        const char* name;
        UiMode from;
        UiMode to;
        bool context_edits_kept;
        bool calibration_edits_kept;
    };
    // Read the flags by what is left, not by what is entered. From calibration to a menu, no menu
    // was left, so the context edit stays (true) and the calibration edit goes (false). From group
    // selection to a menu neither was left, so both stay.
    const Case cases[] = {
        {"calibration rectangle step to dimension step", calibration(false), calibration(true), true, true},
        {"calibration to a menu", calibration(true), menu(), true, false},
        {"calibration to group selection", calibration(true), group(), true, false},
        // The hover handling writes an open menu back every frame: a number typed in it
        // stays.
        {"the same menu written back", menu(), menu(), true, true},
        {"another menu", menu(), menu(ContextMenuKind::Group{{5, 5}}), false, true},
        {"menu to group selection", menu(), group(), false, true},
        {"group selection to a menu", group(), menu(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new viewport for each case, since edits that survive one case would otherwise still be
        // pending in the next.
        model_fixture::SmallModel small;
        Harness h(std::move(small.model), small.ground);
        // The starting mode is set before the edits are made, so that the second mode change alone
        // decides what happens to them.
        h.vp().set_ui_mode(h.ctx(), c.from);
        type_pending_number(h.ctx(), h.vp().context_numeric_owner_id());
        type_pending_number(h.ctx(), h.vp().calibration_numeric_owner_id());
        h.vp().set_ui_mode(h.ctx(), c.to);
        EXPECT_EQ(h.mode(), c.to);
        EXPECT_EQ(NumericInput::scope_has_pending_edits(h.ctx(), h.vp().context_numeric_owner_id()),
                  c.context_edits_kept);
        EXPECT_EQ(NumericInput::scope_has_pending_edits(h.ctx(), h.vp().calibration_numeric_owner_id()),
                  c.calibration_edits_kept);
    }
}

// Three exits on one viewport: with no mode, from a menu with a pending number, and from a mode
// that changes the cursor.
TEST(LevelViewportModes, ExitLeavesTheModeAndItsEdits) {
    model_fixture::SmallModel small;
    Harness h(std::move(small.model), small.ground);
    h.vp().exit_ui_mode(h.ctx());  // nothing stored: only the cursor and a repaint
    EXPECT_FALSE(h.mode());
    EXPECT_TRUE(h.sent().empty());

    h.vp().set_ui_mode(h.ctx(), menu());
    type_pending_number(h.ctx(), h.vp().context_numeric_owner_id());
    h.vp().exit_ui_mode(h.ctx());
    EXPECT_FALSE(h.mode());
    EXPECT_FALSE(NumericInput::scope_has_pending_edits(h.ctx(), h.vp().context_numeric_owner_id()));

    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::LoadingDrawing{}});
    // The wait cursor is requested by entering the mode, without a frame in between; the exit has
    // to put the default back, or the pointer would go on showing a wait that is over.
    EXPECT_EQ(h.ctx().requested_cursor(), lib_gui::CursorIcon::Wait);
    h.vp().exit_ui_mode(h.ctx());
    EXPECT_EQ(h.ctx().requested_cursor(), lib_gui::CursorIcon::Default);
}

TEST(LevelViewportModes, ASplitNeedsTheSegmentAndItsEnds) {
    model_fixture::SmallModel small;
    const NodeIndex a = small.point({1, 2});
    const NodeIndex b = small.point({5, -1});
    const auto segment = small.join(a, b);
    Harness h(std::move(small.model), small.ground);
    auto geometry = h.vp().prepare_ui_mode_new_pp_by_splitting_ps(segment);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->start, (Pos2{1, 2}));
    EXPECT_EQ(geometry->end, (Pos2{5, -1}));
    // The direction is end minus start and is not normalized: (5 - 1, -1 - 2) gives (4, -3), whose
    // length is 5, the length of the segment.
    EXPECT_EQ(geometry->direction, (Vec2{4, -3}));
    (void)h.model().write()->remove_pathsegment(segment);
    // The same key is asked for again once its segment is gone. The result is then empty, so
    // callers must test it before they read the geometry.
    EXPECT_FALSE(h.vp().prepare_ui_mode_new_pp_by_splitting_ps(segment));
}

// Searches for a part of a line, so whatever else the logger puts around the notice's key does not
// matter.
bool logged(const lib_utils::test_help::CaptureLogger& log, std::string_view text) {
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// The image and the calibration are default values; what the cases need is whether a calibration
// is present, not what it holds.
lib_model::level::drawing::Drawing raster_drawing(bool calibrated) {
    lib_model::level::drawing::Drawing drawing;
    drawing.image = lib_model::level::drawing::DrawingImage::dyn_image(lib_utils::image::DynamicImage{});
    if (calibrated) drawing.dc = lib_model::level::drawing::DrawingCalibration{};
    return drawing;
}

// Each case sets up what the exit has to judge: a drawing waiting in the viewport, the drawing of
// the level, and whether the calibration was confirmed. A removal is due just for a level drawing
// that has no calibration and was not confirmed, and it goes out as a command so that it can be
// undone.
TEST(LevelViewportModes, AbandoningACalibrationNeverChangesTheModelWithoutAnUndoStep) {
    struct Case {
        const char* name;
        bool pending;               // a loaded drawing waits in the slot
        std::optional<bool> level;  // the level's drawing: none, uncalibrated, calibrated
        bool committed;
        bool notice;
        bool removal_sent;
    };
    const Case cases[] = {
        {"a loaded drawing is dropped quietly", true, std::nullopt, false, false, false},
        {"a drawing without calibration is removed by a command", false, false, false, true, true},
        {"a calibrated drawing stays", false, true, false, false, false},
        {"a level without a drawing", false, std::nullopt, false, true, false},
        {"a confirmed calibration stays", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_fixture::SmallModel small;
        // An empty optional leaves the level without a drawing; otherwise the value held says
        // whether the drawing is calibrated.
        if (c.level) small.model.levels.find_mut(small.ground)->drawing = raster_drawing(*c.level);
        Harness h(std::move(small.model), small.ground);
        // The waiting drawing is held by the viewport and is no part of the model, so dropping it
        // needs no command.
        if (c.pending) h.vp().drawing().hold_pending(raster_drawing(false));
        h.vp().drawing().set_calibration_committed(c.committed);
        // Installed before the mode changes so that the notice of the exit is captured, and again
        // for each case so that an earlier case's notice is not found.
        auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
        h.vp().set_ui_mode(h.ctx(), calibration(false));
        h.vp().exit_ui_mode(h.ctx());

        EXPECT_FALSE(h.vp().drawing().has_pending());
        const auto removals = of_kind<Msg::ExecuteLevelCommand>(h.sent());
        // One removal at most: for the second case the level's drawing lacks a calibration and
        // nothing was confirmed, so 1; for the fifth the same drawing was confirmed, so 0.
        EXPECT_EQ(removals.size(), c.removal_sent ? 1u : 0u);
        for (const auto& removal : removals) {
            const auto* remove = removal.command.get_if<lib_model::commands::level::LevelCmd::DrawingRemove>();
            ASSERT_NE(remove, nullptr);
            EXPECT_EQ(remove->level, small.ground);
            EXPECT_FALSE(remove->drawing);
        }
        // The viewport never writes the model itself.
        EXPECT_EQ(h.model().read()->levels.find(small.ground)->drawing.has_value(), c.level.has_value());
        EXPECT_EQ(logged(log, "notice-calibration-cancelled"), c.notice);
        if (c.pending) {
            EXPECT_TRUE(h.vp().drawing().texture_dirty());
        }
    }
}

// Each case enters a mode, presses Escape and then releases the pointer, as a user would who
// presses Escape in the middle of a drag. The release must neither bring the mode back nor finish
// the gesture a second time. Most gestures are dropped, but a sign being moved is put down where
// it is, with one command.
TEST(LevelViewportModes, EscapeLeavesEveryModeAndSendsOnlyWhatLeavingItAsks) {
    struct Case {
        const char* name;
        // Brings the viewport into the mode, through the plan's input where it can.
        std::function<void(Harness&, const PlanModel&)> enter;
        // The variant name expected after enter. It is checked before Escape, so a case that
        // failed to reach its mode cannot pass by having nothing to leave.
        std::string_view mode;
        // What Escape left, given what was sent from Escape on (a release that
        // follows Escape included).
        std::function<void(Harness&, const PlanModel&, const std::vector<Msg>&)> check;
    };
    const Pos2 sign_at = Harness::screen({3, 3});
    // Shared by two cases: it starts the placing step for one decision point, and the rotation
    // case goes on from there with a click.
    const auto new_face = [](Harness& h, const PlanModel& p) {
        lib_model::sign::SignPrototype request;
        request.sign_type_key = p.small.single;
        request.decision_point = p.small.id_of(p.p1);
        h.vp().begin_new_sign_face_step_position(h.ctx(), p.p1, request, {0, 0});
    };
    // Escape also empties the selection and announces that no sign is selected.
    const auto commands = [](const std::vector<Msg>& sent) {
        std::vector<Msg> out;
        for (const Msg& msg : sent) {
            if (!msg.is<Msg::SignSelected>()) out.push_back(msg);
        }
        return out;
    };
    const auto sends_nothing = [&](Harness&, const PlanModel&, const std::vector<Msg>& sent) {
        EXPECT_TRUE(commands(sent).empty());
    };
    const Case cases[] = {
        {"placing a new face", new_face, "NewSignFacePosition", sends_nothing},
        {"turning a new face",
         [&](Harness& h, const PlanModel& p) {
             // The rotation step is reached through the placing step, by the click that fixes the
             // position. A failed ASSERT in here leaves this lambda alone; the mode checks in the
             // loop below then stop the test.
             new_face(h, p);
             ASSERT_TRUE(h.input(click_at(Harness::screen({4, 3}))));
         },
         "NewSignFaceRotation", sends_nothing},
        {"splitting a segment",
         [](Harness& h, const PlanModel& p) {
             const auto geometry = h.vp().prepare_ui_mode_new_pp_by_splitting_ps(p.segment);
             ASSERT_TRUE(geometry);
             h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::NewPathPointBySplittingSegment{
                                             {0, 0}, geometry->start, geometry->end, geometry->direction, p.segment}});
         },
         "NewPathPointBySplittingSegment", sends_nothing},
        {"dragging a rectangle",
         [](Harness& h, const PlanModel&) {
             // The rectangle runs from (-1, -1) to (11, 11) and so covers the sign at (3, 3) and
             // the point at (10, 0). If the later release still ended it, something would be
             // selected.
             const Pos2 from = Harness::screen({-1, -1});
             ASSERT_TRUE(h.input(drag_start(from, from + Vec2{10, -10})));
             ASSERT_TRUE(h.input(drag_to(from, from + Vec2{10, -10}, Harness::screen({11, 11}))));
         },
         "RectangleSelection",
         [&](Harness& h, const PlanModel&, const std::vector<Msg>& sent) {
             EXPECT_TRUE(commands(sent).empty());
             EXPECT_TRUE(h.vp().selection().empty());  // the release selected nothing
         }},
        {"turning a sign",
         [&](Harness& h, const PlanModel&) {
             h.paint();
             // Shift makes this drag a turn; the same drag without it, in the next case, moves the
             // sign.
             ASSERT_TRUE(h.input(drag_start(sign_at, sign_at + Vec2{10, 0}, shift())));
             ASSERT_TRUE(h.input(drag_to(sign_at, sign_at + Vec2{10, 0}, sign_at + Vec2{0, 40}, shift())));
         },
         "RotateSign",
         [](Harness& h, const PlanModel& p, const std::vector<Msg>& sent) {
             EXPECT_TRUE(of_kind<Msg::ExecuteSignCommand>(sent).empty());
             // The second argument is the rotation to use when no preview exists. Getting 0.25
             // back unchanged shows that the turn's preview is gone.
             EXPECT_FLOAT_EQ(render_context(h.vp()).effective_sign_rotation(p.sign, 0.25f), 0.25f);  // no preview left
             // The sign is drawn as at rest again, not as still being turned.
             EXPECT_FALSE(h.vp().drawable_states().get(EntityId::sign(p.sign)).dragged);
         }},
        {"moving a sign",
         [&](Harness& h, const PlanModel&) {
             h.paint();
             ASSERT_TRUE(h.input(drag_start(sign_at, sign_at + Vec2{10, 0})));
             ASSERT_TRUE(h.input(drag_to(sign_at, sign_at + Vec2{10, 0}, sign_at + Vec2{30, 0})));
         },
         "MoveSign",
         [](Harness& h, const PlanModel& p, const std::vector<Msg>& sent) {
             // Unlike a turn, a move is committed by Escape. Exactly one command is expected for
             // Escape and release together, so the release must not send the move again.
             const auto moves = of_kind<Msg::ExecuteSignCommand>(sent);
             ASSERT_EQ(moves.size(), 1u);
             const auto* move = moves[0].command.get_if<SignCmd::SignMove>();
             ASSERT_NE(move, nullptr);
             EXPECT_EQ(move->before, (Pos2{3, 3}));
             EXPECT_EQ(move->after, (Pos2{5, 3}));
             EXPECT_FALSE(h.vp().drawable_states().get(EntityId::sign(p.sign)).dragged);
         }},
        {"panning with Space",
         [](Harness& h, const PlanModel&) {
             // Space held over the plan is enough to enter the mode; no drag has started, so the
             // offset must still be the initial one after Escape and the release.
             FrameInput over = hover_at(Harness::screen({5, 5}));
             over.space_down = true;
             h.vp().handle_pan_start_stop(h.ctx(), over);
         },
         "Panning",
         [&](Harness& h, const PlanModel&, const std::vector<Msg>& sent) {
             EXPECT_TRUE(commands(sent).empty());
             EXPECT_EQ(h.vp().view().pan_offset, kOffset);
         }},
        {"a group selection",
         [](Harness& h, const PlanModel& p) {
             // Two points are selected, as a single one makes no group; the mode is then derived
             // from the selection.
             h.vp().set_pp_selected(p.p1, true);
             h.vp().set_pp_selected(p.p3, true);
             h.vp().update_group_selection_mode(h.ctx());
         },
         "GroupSelection",
         [](Harness& h, const PlanModel&, const std::vector<Msg>& sent) {
             EXPECT_TRUE(h.vp().selection().empty());
             EXPECT_TRUE(of_kind<Msg::ExecuteModelCommand>(sent).empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, as its model is moved into the harness; the keys and node
        // indices that enter and check use stay in p.
        PlanModel p;
        Harness h(std::move(p.small.model), p.small.ground);
        make_level_scope(h);
        c.enter(h, p);
        ASSERT_TRUE(h.mode());
        ASSERT_EQ(lib_gui::plan::variant_name(*h.mode()), c.mode);
        (void)h.sent();
        ASSERT_TRUE(h.input(escape_key()));
        EXPECT_FALSE(h.mode());
        // A release after Escape belongs to no mode.
        ASSERT_TRUE(h.input(drag_stop(Harness::screen({-1, -1}), Harness::screen({11, 11}))));
        EXPECT_FALSE(h.mode());
        c.check(h, p, h.sent());
    }
}

// While the rectangle is drawn it replaces the group mode, so the mode afterwards must be derived
// from the resulting selection and not simply restored. A plain rectangle leaves one point and no
// mode; with Ctrl the point joins the two selected ones, and three points are a group again.
TEST(LevelViewportModes, ARectangleDrawnFromAGroupSelectionReturnsToItOnlyWithAGroupSelected) {
    struct Case {
        const char* name;
        lib_gui::Modifiers modifiers;
        std::set<NodeIndex> selected;
        bool group;
    };
    // Gives just the node indices for the expected sets; each case builds its own plan in the same
    // way, so the indices agree.
    const PlanModel p;
    const Case cases[] = {
        {"a new selection of one point", {}, {p.p2}, false},
        {"added to the group", ctrl(), {p.p1, p.p2, p.p3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanModel plan;
        Harness h(std::move(plan.small.model), plan.small.ground);
        h.vp().set_pp_selected(plan.p1, true);
        h.vp().set_pp_selected(plan.p3, true);
        h.vp().update_group_selection_mode(h.ctx());
        // Around the second point only, off the selection.
        const Pos2 from = Harness::screen({9, -1});
        const Pos2 to = Harness::screen({11, 1});
        ASSERT_TRUE(h.input(drag_start(from, from + Vec2{5, -5}, c.modifiers)));
        ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::RectangleSelection>());
        ASSERT_TRUE(h.input(drag_to(from, from + Vec2{5, -5}, to, c.modifiers)));
        // The release carries no modifiers, so whether the rectangle adds or replaces has to come
        // from the earlier events of the drag.
        ASSERT_TRUE(h.input(drag_stop(from, to)));
        EXPECT_EQ(h.selected_points(), c.selected);
        EXPECT_EQ(h.mode().has_value(), c.group);
        if (c.group) {
            EXPECT_TRUE(h.mode()->is<UiMode::GroupSelection>());
        }
    }
}

TEST(LevelViewportModes, PanningOutlivesItsDragsUntilSpaceIsReleased) {
    PlanModel p;
    Harness h(std::move(p.small.model), p.small.ground);
    // A drag started with Space held pans from its press, whatever lies under it.
    const Pos2 from = Harness::screen({10, 0});
    // Space is set on this first event alone. The later drag events do not carry it, so it is the
    // mode that keeps them panning.
    FrameInput start = drag_start(from, from + Vec2{10, 0});
    start.space_down = true;
    ASSERT_TRUE(h.input(start));
    ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::Panning>());
    ASSERT_TRUE(h.input(drag_to(from, from + Vec2{10, 0}, from + Vec2{30, 5})));
    // The offset counts from the press, not from where the drag was recognized: the pointer is
    // (30, 5) from the press, though (20, 5) from the first drag position.
    EXPECT_EQ(h.vp().view().pan_offset, (kOffset + Vec2{30, 5}));
    EXPECT_EQ((*h.model().read()->pathpoint(p.p2))->pos2, (Pos2{10, 0}));  // the point stays

    // The release keeps panning; the next drag pans again from where it is.
    ASSERT_TRUE(h.input(drag_stop(from, from + Vec2{30, 5})));
    ASSERT_TRUE(h.mode() && h.mode()->is<UiMode::Panning>());
    const Pos2 again = from + Vec2{30, 5};
    ASSERT_TRUE(h.input(drag_start(again, again + Vec2{0, 10})));
    ASSERT_TRUE(h.input(drag_to(again, again + Vec2{0, 10}, again + Vec2{0, 20})));
    // The second drag adds its own 20 downwards to what the first one left: (30, 5) + (0, 20) =
    // (30, 25).
    EXPECT_EQ(h.vp().view().pan_offset, (kOffset + Vec2{30, 25}));

    FrameInput released;
    // The release of Space, with no pointer event, is what ends the mode.
    released.space_released = true;
    h.vp().handle_pan_start_stop(h.ctx(), released);
    EXPECT_FALSE(h.mode());
    // Nothing has taken the messages before this, so the check covers both drags: the point under
    // the first press was never moved by a command.
    EXPECT_TRUE(of_kind<Msg::ExecutePathPointCommand>(h.sent()).empty());
}

}  // namespace

}  // namespace level_viewport_modes_test
