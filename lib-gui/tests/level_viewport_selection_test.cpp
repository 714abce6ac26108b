// Selection of a level viewport: hit tests, the drawable states kept in step, the
// group-selection mode, deleting the selection, and selections announced on the bus.
#include <gtest/gtest.h>

#include "level_viewport_probe.hpp"
#include "level_viewport_harness.hpp"
#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/level_items.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"

namespace level_viewport_selection_test {

namespace {

// The command deleting the viewport's selection.
template <class TestHarness>
std::optional<lib_model::commands::model::ModelCmd> group_delete(TestHarness& h) {
    // Holds the model for the whole build, since the builder gets it by reference. The result is
    // empty when none of the selected items can be deleted, so callers must check it before use.
    const auto model = h.model().read();
    return lib_gui::plan::viewport::build_group_delete_cmd(
        h.vp().selection(), *model, h.vp().level_key(),
        lib_model::commands::CommandDescription::plain("history-delete-selection"));
}

using namespace viewport_testing;
using lib_gui::plan::DrawableStateMap;
using lib_gui::plan::EntityId;
using lib_model::commands::CompositeItem;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;

// Times are passed in by hand, so each expectation can tell which call last moved a timestamp.
TEST(DrawableStates, FlagsKeepTheTimeOfTheirChangeAndEntriesAppearOnWrite) {
    DrawableStateMap states;
    // Point and sign are built from the same pair (1, 2), so only the kind in the EntityId keeps
    // their states apart.
    const auto point = EntityId::path_point(lib_model::PathPointId(lib_utils::Uuid::from_u64_pair(1, 2)));
    const auto sign = EntityId::sign(lib_model::SignKey(lib_utils::Uuid::from_u64_pair(1, 2)));
    EXPECT_FALSE(states.get(point).hovered);
    EXPECT_FALSE(states.contains(point));  // asking makes no entry

    states.set_hovered(point, true, 5.0);
    // The flag is already true, so this write changes nothing and the time stays 5.0, not 7.0.
    // Only a real flip, as at 8.0 below, moves it.
    states.set_hovered(point, true, 7.0);
    EXPECT_EQ(states.get(point).hovered_changed_at, 5.0);
    states.set_hovered(point, false, 8.0);
    EXPECT_EQ(states.get(point).hovered_changed_at, 8.0);
    EXPECT_FALSE(states.contains(sign));  // the same id of another kind is another item

    // Writing a drag position is enough to create the entry, and its three flags must start out
    // false.
    states.set_drag_pos(sign, Pos2{1, 2});
    EXPECT_FALSE(states.get(sign).selected || states.get(sign).hovered || states.get(sign).dragged);
    states.set_hovered(sign, true, 3.0);
    states.set_dragged(sign, true, 4.0);
    // Ending all drags resets more than the flag: the change time goes back to 0.0 instead of
    // keeping 4.0, and the drag position is dropped. The hover state set at 3.0 must survive.
    states.clear_all_dragged();
    const auto& props = states.get(sign);
    EXPECT_FALSE(props.dragged);
    EXPECT_EQ(props.dragged_changed_at, 0.0);
    EXPECT_FALSE(props.drag_pos);
    EXPECT_TRUE(props.hovered);
    EXPECT_EQ(props.hovered_changed_at, 3.0);
}

TEST(Selection, KeepsTheTimeOfTheFirstSelectionAndListsEachKindInIdOrder) {
    using lib_gui::plan::viewport::Selection;
    // The first number of the pair decides the order: (1, 1) sorts before (2, 0) although its
    // second number is greater. In the same way k1 with (0, 5) comes before k2 with (1, 1).
    const lib_model::PathPointId p1(lib_utils::Uuid::from_u64_pair(1, 1));
    const lib_model::PathPointId p2(lib_utils::Uuid::from_u64_pair(2, 0));
    const lib_model::PathSegmentId s1(lib_utils::Uuid::from_u64_pair(1, 1));
    const lib_model::SignKey k1(lib_utils::Uuid::from_u64_pair(0, 5));
    const lib_model::SignKey k2(lib_utils::Uuid::from_u64_pair(1, 1));
    Selection selection;
    EXPECT_TRUE(selection.empty());
    // Items go in with p2 before p1 and k2 before k1, so lists in insertion order would fail the
    // checks below.
    selection.set(EntityId::path_point(p2), true, 1.0);
    selection.set(EntityId::sign(k2), true, 2.0);
    selection.set(EntityId::path_point(p1), true, 3.0);
    selection.set(EntityId::path_segment(s1), true, 4.0);
    selection.set(EntityId::sign(k1), true, 5.0);
    selection.set(EntityId::path_point(p2), true, 9.0);  // selected already: keeps its time
    // Six calls were made, but the last one repeats p2, which leaves five items.
    EXPECT_EQ(selection.count(), 5u);
    EXPECT_EQ(selection.selected_since(EntityId::path_point(p2)), 1.0);
    EXPECT_EQ(selection.pathpoints(), (std::vector{p1, p2}));
    EXPECT_EQ(selection.pathsegments(), (std::vector{s1}));
    EXPECT_EQ(selection.signs(), (std::vector{k1, k2}));
    // The same id of another kind is another item.
    EXPECT_FALSE(selection.contains(EntityId::path_segment(lib_model::PathSegmentId(p2.uuid()))));

    // Removes the two signs and leaves the two points and the segment, so the count goes from 5 to
    // 3.
    selection.clear_signs();
    EXPECT_TRUE(selection.signs().empty());
    EXPECT_EQ(selection.count(), 3u);
    // Deselecting forgets the time as well, so the selection at 11.0 starts afresh and does not
    // bring back 1.0.
    selection.set(EntityId::path_point(p2), false, 10.0);
    EXPECT_FALSE(selection.selected_since(EntityId::path_point(p2)));
    selection.set(EntityId::path_point(p2), true, 11.0);
    EXPECT_EQ(selection.selected_since(EntityId::path_point(p2)), 11.0);
    selection.clear();
    EXPECT_TRUE(selection.empty());
}

// Members are initialised in the order they are declared: the fixture must come first, and the
// order of the points decides which one gets the lower index.
struct HitModel {
    model_fixture::SmallModel small;
    // Two overlapping points: the lower index is not the nearer one.
    NodeIndex far_low = small.point({0.5f, 0});
    // A click on this point is 0 m from it and 0.4 m from far_low. Both are within 0.8 m, so the
    // index has to settle the choice.
    NodeIndex near_high = small.point({0.1f, 0});
    // No point of the ground level is near x = -20, so a hit there could only come from the upper
    // level.
    NodeIndex other_level = small.point({-20, 0}, PathPointKind::PathPoint, &small.upper);
    NodeIndex a = small.point({10, 0});
    NodeIndex b = small.point({20, 0});
    NodeIndex c = small.point({30, 30});
    EdgeIndex ab = small.join(a, b);
    // The second end is an extra unnamed point on the same spot as c. It gives a segment without
    // length and counts as one more point of the ground level.
    EdgeIndex zero = small.join(c, small.point({30, 30}));
};

TEST(LevelViewportHitTests, StrictRadiusLowestIndexAndSegmentEnds) {
    HitModel m;
    // Only the fixture's model is moved out; the level key and the stored indices in m are still
    // used afterwards.
    Harness h(std::move(m.small.model), m.small.ground);
    struct PointCase {
        const char* name;
        Pos2 screen;
        std::optional<NodeIndex> hit;
    };
    // Radius 8 points = 0.8 m at 10 points per metre.
    const PointCase points[] = {
        {"lower index wins over the nearer point", Harness::screen({0.1f, 0}), m.far_low},
        {"exactly the radius is not a hit", Harness::screen({10, 0}) + Vec2{8, 0}, std::nullopt},
        {"just inside the radius", Harness::screen({10, 0}) + Vec2{7.99f, 0}, m.a},
        {"points of other levels are skipped", Harness::screen({-20, 0}), std::nullopt},
    };
    for (const PointCase& c : points) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.vp().pathpoint_by_screen_pos(c.screen, kRadius), c.hit);
    }
    // The reach of a segment scales with the line width factor: 8 points times 0.5 gives 4.
    h.settings().write()->project.line_width_factor = 0.5f;  // segment reach 4 points
    struct SegmentCase {
        const char* name;
        Pos2 screen;
        std::optional<EdgeIndex> hit;
    };
    // Past an end the straight distance to that end counts: offset (3, 2) is about 3.61 points
    // away and hits, while (3, 3) is about 4.24 and misses. Beside the segment 3.9 hits and
    // exactly 4 does not.
    const SegmentCase segments[] = {
        {"on the segment", Harness::screen({15, 0}) + Vec2{0, 3.9f}, m.ab},
        {"the reach is strict", Harness::screen({15, 0}) + Vec2{0, 4}, std::nullopt},
        {"beyond an end, measured to that end", Harness::screen({20, 0}) + Vec2{3, 2}, m.ab},
        {"beyond an end and too far", Harness::screen({20, 0}) + Vec2{3, 3}, std::nullopt},
        {"a segment of zero length is never hit", Harness::screen({30, 30}), std::nullopt},
    };
    for (const SegmentCase& c : segments) {
        // Adds the row's name to a failure message, as all rows share the same expectation line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.vp().pathsegment_by_screen_pos(c.screen, kRadius), c.hit);
    }
}

TEST(LevelViewportHitTests, SignsAreFoundByTheirPaintedAnchorsOnly) {
    model_fixture::SmallModel small;
    const NodeIndex dp = small.point({0, 0});
    const auto sign = small.sign(dp, small.single);
    Harness h(std::move(small.model), small.ground);
    const Pos2 at = Harness::screen({0, 0});
    EXPECT_FALSE(h.vp().sign_by_screen_pos(at, kRadius));  // not painted yet
    // Painting records where each sign was drawn, and the hit test looks only at those places.
    // Without this call the sign exists in the model but cannot be hit.
    h.paint();
    EXPECT_EQ(h.vp().sign_by_screen_pos(at + Vec2{7.9f, 0}, kRadius), sign);
    EXPECT_FALSE(h.vp().sign_by_screen_pos(at + Vec2{8, 0}, kRadius));
    h.vp().clear_all_selection(false);  // clears every anchor
    EXPECT_FALSE(h.vp().sign_by_screen_pos(at, kRadius));
}

TEST(LevelViewportHitTests, TheLevelListsFollowTheModelsRevision) {
    HitModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    // Asking before the change matters: it lets the viewport gather its lists at the old revision,
    // so the second query shows that they are gathered again.
    EXPECT_EQ(h.vp().pathpoint_by_screen_pos(Harness::screen({40, 40}), kRadius), std::nullopt);
    NodeIndex added;
    {
        // The block ends the write access before the viewport reads the model again.
        auto model = h.model().write();
        auto id = model->add_pathpoint_at_level_pos2_id(m.small.ground, std::nullopt, {40, 40});
        added = *model->pathpoint_index_by_id(*id);
    }
    EXPECT_EQ(h.vp().pathpoint_by_screen_pos(Harness::screen({40, 40}), kRadius), added);
    const auto model = h.model().read();
    const auto items = lib_gui::plan::scan_level_items(*model, m.small.ground);
    // Six points of HitModel lie on the ground level, counting the unnamed end of the zero
    // segment, and the added one makes seven.
    EXPECT_EQ(items.points.size(), 7u);  // the other level's point is left out
    EXPECT_EQ(items.segments, (std::vector<EdgeIndex>{m.ab, m.zero}));
}

TEST(LevelViewportSelection, ThePaintersFlagsComeFromTheSelectionAndGroupSelectionFollowsTheCount) {
    HitModel m;
    const auto a_id = m.small.id_of(m.a);
    Harness h(std::move(m.small.model), m.small.ground);
    // Selecting stamps the item with the viewport's input time, so setting it by hand makes the
    // expected 4.0 exact.
    input_time(h.vp()) = 4.0;
    h.vp().set_pp_selected(m.a, true);
    const auto props = render_context(h.vp()).drawable_props(EntityId::path_point(a_id));
    EXPECT_TRUE(props.selected);
    EXPECT_EQ(props.selected_changed_at, 4.0);
    EXPECT_FALSE(render_context(h.vp()).drawable_props(EntityId::path_point(m.small.id_of(m.b))).selected);
    h.vp().update_group_selection_mode(h.ctx());
    EXPECT_FALSE(h.mode());  // one item

    // A second item would be enough for group selection, but the mode set next must not be
    // replaced by it.
    h.vp().set_ps_selected(m.ab, true);
    h.vp().set_ui_mode(h.ctx(), UiMode{UiMode::RectangleSelection{}});
    h.vp().update_group_selection_mode(h.ctx());
    EXPECT_TRUE(h.mode()->is<UiMode::RectangleSelection>());  // another mode is active
    h.vp().exit_ui_mode(h.ctx());
    h.vp().update_group_selection_mode(h.ctx());
    EXPECT_TRUE(h.mode()->is<UiMode::GroupSelection>());
    // Back to one item, so the update has to leave group selection as well as enter it.
    h.vp().set_ps_selected(m.ab, false);
    h.vp().update_group_selection_mode(h.ctx());
    EXPECT_FALSE(h.mode());
}

// The selection stores ids, while graph indices are handed out again after a removal. An index
// alone would make the new point look selected.
TEST(LevelViewportSelection, AGraphSlotTakenByALaterItemIsNotSelected) {
    HitModel m;
    const auto a_id = m.small.id_of(m.a);
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(m.a, true);
    // The point goes (with its segment) and a new point takes its slot.
    (void)h.model().write()->remove_pathpoint(m.a);
    NodeIndex added;
    {
        auto model = h.model().write();
        auto id = model->add_pathpoint_at_level_pos2_id(m.small.ground, std::nullopt, {40, 40});
        added = *model->pathpoint_index_by_id(*id);
    }
    // The checks below mean nothing unless the new point really got the old index, so the test
    // stops here if it did not.
    ASSERT_EQ(added, m.a);
    EXPECT_TRUE(h.vp().selection().contains(EntityId::path_point(a_id)));  // kept until cleared
    EXPECT_TRUE(h.selected_points().empty());
    EXPECT_TRUE(lib_gui::plan::viewport::resolve_selection(h.vp().selection(), *h.model().read(), h.vp().level_key())
                    .points.empty());
    EXPECT_FALSE(h.vp().selection_hit_test(Harness::screen({40, 40}), kRadius));
    // An empty slot selects nothing.
    (void)h.model().write()->remove_pathpoint(added);
    // Selecting goes from index to id, and an empty slot has no id to store. The single item still
    // counted is the removed point a.
    h.vp().set_pp_selected(added, true);
    EXPECT_EQ(h.vp().selection().count(), 1u);
}

// A chain p, q, r with a sign at p and one at q. The id of p is taken here, while the fixture
// still holds its model.
struct DeleteModel {
    model_fixture::SmallModel small;
    NodeIndex p = small.point({0, 0});
    NodeIndex q = small.point({10, 0});
    NodeIndex r = small.point({10, 10});
    EdgeIndex pq = small.join(p, q);
    EdgeIndex qr = small.join(q, r);
    lib_model::SignKey at_p = small.sign(p, small.single);
    lib_model::SignKey at_q = small.sign(q, small.single);
    lib_model::PathPointId p_id = small.id_of(p);
};

// No command gives an empty list, and a command of another kind is reported as a failure. EXPECT
// is used because ASSERT cannot return from a function with a result.
std::vector<CompositeItem> items_of(const std::optional<ModelCmd>& command) {
    if (!command) return {};
    const auto* batch = command->get_if<ModelCmd::SelectionBatch>();
    EXPECT_NE(batch, nullptr);
    // The list is copied out, so callers may pass a temporary command.
    return batch ? *batch->commands : std::vector<CompositeItem>{};
}

// Five items are selected but three commands remain: p, segment qr and the sign at q. Segment pq
// and the sign at p are left out because deleting p already removes them, and a second delete
// would find them gone.
TEST(LevelViewportDelete, ADeletedPointTakesItsSegmentsAndSignsAlong) {
    DeleteModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(m.p, true);
    h.vp().set_ps_selected(m.pq, true);
    h.vp().set_ps_selected(m.qr, true);
    h.vp().select_sign(m.at_p);
    h.vp().select_sign(m.at_q);
    const auto items = items_of(group_delete(h));
    // Points, then segments, then signs; the point's own segment and sign go with it.
    ASSERT_EQ(items.size(), 3u);
    const auto* point = items[0].get_if<PathPointCmd>();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->get_if<PathPointCmd::PathPointDelete>()->point, m.p_id);
    ASSERT_NE(items[1].get_if<PathSegmentCmd>(), nullptr);
    const auto* sign = items[2].get_if<SignCmd>();
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->get_if<SignCmd::SignRemove>()->sign, m.at_q);
}

TEST(LevelViewportDelete, DeleteSendsOneCommandOnlyWhenIdleOrGrouped) {
    struct Case {
        const char* name;
        std::optional<UiMode> mode;
        bool sent;
    };
    const Case cases[] = {
        {"idle", std::nullopt, true},
        {"group selection", UiMode{UiMode::GroupSelection{}}, true},
        {"rectangle selection", UiMode{UiMode::RectangleSelection{}}, false},
        {"segment chain", UiMode{UiMode::CreatePathSegments{}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own model, because the harness takes it over and a delete clears the
        // selection.
        DeleteModel m;
        Harness h(std::move(m.small.model), m.small.ground);
        h.vp().set_pp_selected(m.r, true);
        if (c.mode) h.vp().set_ui_mode(h.ctx(), *c.mode);
        (void)h.sent();
        // Messages from the set-up were taken and discarded just before, so only those of the
        // delete are counted.
        h.vp().delete_selected_objects(h.ctx());
        const auto sent = h.sent();
        const auto commands = of_kind<Msg::ExecuteModelCommand>(sent);
        EXPECT_EQ(commands.size(), c.sent ? 1u : 0u);
        // A refused delete must also leave the selection as it was.
        EXPECT_EQ(h.vp().selection().empty(), c.sent);
        if (!c.sent) continue;
        EXPECT_EQ(commands[0].command.get_if<ModelCmd::SelectionBatch>()->description.message->view(),
                  "history-delete-selection");
        // The last sign announcement carries no sign, which tells other views that nothing is
        // selected any more.
        EXPECT_FALSE(of_kind<Msg::SignSelected>(sent).back().sign);
        EXPECT_FALSE(h.mode());
    }
}

TEST(LevelViewportDelete, SelectionsOfItemsGoneOrReplacedAreSkipped) {
    DeleteModel m;
    const LevelKey upper = m.small.upper;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(m.r, true);
    h.vp().set_ps_selected(m.qr, true);
    // Another view removes the selected point (its segment goes too); a new point takes
    // the freed slot.
    NodeIndex reused;
    {
        // Both changes happen under one write access, so the viewport sees only the end result:
        // the old point gone and its index in use again.
        auto model = h.model().write();
        ASSERT_TRUE(model->remove_pathpoint(m.r));
        auto id = model->add_pathpoint_at_level_pos2_id(h.vp().level_key(), std::nullopt, {50, 50});
        reused = *model->pathpoint_index_by_id(*id);
        auto other = model->add_pathpoint_at_level_pos2_id(upper, std::nullopt, {1, 1});
        (void)model->add_pathsegment(reused, *model->pathpoint_index_by_id(*other));
    }
    ASSERT_EQ(reused, m.r);
    // With nothing left to delete the result is no command at all, not an empty batch.
    EXPECT_FALSE(group_delete(h));
}

TEST(LevelViewportMessages, SignSelectionsFromOtherViews) {
    model_fixture::SmallModel small;
    const NodeIndex a = small.point({0, 0});
    const NodeIndex b = small.point({5, 0}, PathPointKind::DecisionPoint, &small.upper);
    const auto s1 = small.sign(a, small.single);
    const auto s2 = small.sign(a, small.double_sided);
    const auto elsewhere = small.sign(b, small.single);
    const auto single = small.single;
    const auto faceless = small.faceless;
    Harness h(std::move(small.model), small.ground);
    // Selected beforehand to show that sign messages leave points alone.
    h.vp().set_pp_selected(a, true);

    // Two announcements of one sign in one frame: selected, then deselected.
    h.deliver(Msg{Msg::SignSelected{s1}});
    h.deliver(Msg{Msg::SignSelected{s1}});
    // Delivered messages wait until this call, which handles them in order. That is why two
    // announcements of s1 cancel out.
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_TRUE(h.selected_signs().empty());
    EXPECT_TRUE(h.selected_points().contains(a));  // points are not touched

    h.deliver(Msg{Msg::SignSelected{s1}});
    h.deliver(Msg{Msg::SignSelected{s2}});
    // A different sign replaces the earlier one instead of joining it, so only s2 remains.
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_EQ(h.selected_signs(), (std::set{s2}));
    // A sign of another level is taken as announced.
    h.deliver(Msg{Msg::SignFaceSelected{lib_model::SignFaceRef{elsewhere, 0}}});
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_EQ(h.selected_signs(), (std::set{elsewhere}));

    // A sign type selects its signs of this level only.
    h.deliver(Msg{Msg::SignTypeSelected{single}});
    // The type is used by s1 and by the sign on the upper level. Only s1 is taken, and the earlier
    // selection is replaced.
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_EQ(h.selected_signs(), (std::set{s1}));
    h.deliver(Msg{Msg::SignTypeSelected{faceless}});
    h.vp().check_and_handle_messages(h.ctx());
    // No sign here uses this type, and the message still clears what was selected before.
    EXPECT_TRUE(h.selected_signs().empty());
    for (const auto& key : {s1, s2, elsewhere}) EXPECT_FALSE(h.vp().selection().contains(EntityId::sign(key)));
}

TEST(LevelViewportMessages, DrawingAndUnitMessagesOfThisLevel) {
    model_fixture::SmallModel small;
    const LevelKey ground = small.ground;
    const LevelKey upper = small.upper;
    Harness h(std::move(small.model), ground);
    // Set first so that a reset is visible: the message for the upper level must leave it true,
    // the one for this level must clear it.
    h.vp().drawing().set_calibration_committed(true);
    h.deliver(Msg{Msg::LevelDrawingCalibrated{upper}});
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_TRUE(h.vp().drawing().calibration_committed());
    EXPECT_FALSE(h.vp().drawing().texture_dirty());
    h.deliver(Msg{Msg::LevelDrawingRemoved{ground}});
    h.vp().check_and_handle_messages(h.ctx());
    EXPECT_FALSE(h.vp().drawing().calibration_committed());
    EXPECT_TRUE(h.vp().drawing().texture_dirty());

    // A unit change arriving as a message and through the model rescales once.
    ASSERT_TRUE(h.model().write()->set_length_unit(lib_model::units::LengthUnit::Millimeter));
    h.deliver(Msg{Msg::ModelLengthUnitChanged{lib_model::units::LengthUnit::Millimeter}});
    h.vp().run_frame(h.ctx(), Rect{{0, 0}, {800, 600}}, {}, FrameInput{});
    // One metre is 1000 millimetres, so the scale is divided by 1000. Reacting to both the message
    // and the model would divide twice, by 1,000,000.
    EXPECT_FLOAT_EQ(h.vp().view().s(), kScale / 1000.0f);
    EXPECT_EQ(length_unit(h.vp()), lib_model::units::LengthUnit::Millimeter);
}

}  // namespace

}  // namespace level_viewport_selection_test
