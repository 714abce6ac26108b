// Aligning, distributing and grouping the selection of a level viewport, the group
// drag's clamp into the level, and the preview of a group move the model never takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "level_viewport_probe.hpp"
#include "level_viewport_harness.hpp"
#include "lib_gui/plan/viewport/selection/layout.hpp"
#include "lib_model/commands/model.hpp"

namespace level_viewport_layout_test {

namespace {

// The layout command of the viewport's selection.
template <class TestHarness>
std::optional<lib_model::commands::model::ModelCmd> selection_command(TestHarness& h,
                                                                      lib_gui::plan::viewport::LayoutAction action) {
    // The read handle stays in a named local so that the model it gives access to can be used for
    // the whole of the call below.
    const auto model = h.model().read();
    return lib_gui::plan::viewport::build_selection_command(h.vp().selection(), *model, h.vp().level_key(), action);
}

using namespace viewport_testing;
using lib_gui::plan::viewport::distribute_items;
using lib_gui::plan::viewport::LayoutAction;
using lib_gui::plan::viewport::LayoutItem;
using lib_gui::plan::viewport::LayoutTarget;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::commands::model::ModelCmd;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;

// NaN is unequal even to itself, so the tests that feed it in compare finite results instead of
// looking for it in the output.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The number fills the low half of the id and the high half stays zero, so ids made here sort like
// their small numbers: 4 comes before 9.
PathPointId point_id(std::uint64_t n) { return PathPointId(lib_utils::Uuid::from_u64_pair(0, n)); }
LayoutItem point_item(std::uint64_t n, Pos2 pos) { return {pos, LayoutTarget{LayoutTarget::PathPoint{point_id(n)}}}; }
// A sign may carry the same number as a point, or a lower one; the sorting cases use this to show
// that the kind of target counts before the id.
LayoutItem sign_item(std::uint64_t n, Pos2 pos) {
    return {pos, LayoutTarget{LayoutTarget::Sign{SignKey(lib_utils::Uuid::from_u64_pair(0, n))}}};
}

// Each case hands over items in arbitrary order and expects them sorted along the axis. The first
// and last keep their places, and those between sit at first + i * (last - first) / (n - 1).
TEST(SelectionLayout, DistributeSpacesEvenlyInTheirOrderAlongTheAxis) {
    struct Case {
        std::string name;
        std::vector<LayoutItem> items;
        // True spreads the items along x and keeps y; false spreads along y and keeps x.
        bool horizontal;
        // The stable keys' numbers in the order the result lists them, and their new
        // coordinate along the axis.
        std::vector<LayoutItem> expected;
    };
    // The steps behind the expected values: 0, 10, 40 gives (40 - 0) / 2 = 20, so 10 becomes 20.
    // With x of 0, 0, 30 the step is 15, and the item with the larger y is the one that moves to
    // 15. Four items from 0 to 9 have a step of 3, which pulls the three stacked at 0 apart to 0,
    // 3 and 6.
    const std::vector<Case> cases{
        {"0, 10, 40 become 0, 20, 40",
         {point_item(1, {40, 0}), point_item(2, {0, 5}), point_item(3, {10, 9})},
         true,
         {point_item(2, {0, 5}), point_item(3, {20, 9}), point_item(1, {40, 0})}},
        {"two items keep their places", {point_item(1, {5, 0}), point_item(2, {1, 0})}, true,
         {point_item(2, {1, 0}), point_item(1, {5, 0})}},
        {"equal x: the smaller y first",
         {point_item(1, {0, 7}), point_item(2, {0, 3}), point_item(3, {30, 0})},
         true,
         {point_item(2, {0, 3}), point_item(1, {15, 7}), point_item(3, {30, 0})}},
        {"equal positions: path points before signs, then by id",
         {sign_item(1, {0, 0}), point_item(9, {0, 0}), point_item(4, {0, 0}), point_item(5, {9, 0})},
         true,
         {point_item(4, {0, 0}), point_item(9, {3, 0}), sign_item(1, {6, 0}), point_item(5, {9, 0})}},
        {"vertical: along y, x kept",
         {point_item(1, {3, 40}), point_item(2, {4, 0}), point_item(3, {5, 10})},
         false,
         {point_item(2, {4, 0}), point_item(3, {5, 20}), point_item(1, {3, 40})}},
        {"one item stays", {point_item(1, {3, 4})}, true, {point_item(1, {3, 4})}},
        {"nothing gives nothing", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = distribute_items(c.items, c.horizontal);
        // The loop below indexes the expected list by the result's size, so a mismatch has to end
        // the test here.
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The first half of each result pair is the item, which shows the order; the second is
            // its new position. Exact comparison works because steps such as 20, 15 and 3 have no
            // rounding in a float.
            EXPECT_EQ(out[i].first.target, c.expected[i].target) << i;
            EXPECT_EQ(out[i].second, c.expected[i].pos) << i;
        }
    }
}

// The key is a pair, so the kind's number is compared before the id text. Point 0xff therefore
// sorts before sign 1, although its text alone would sort after it.
TEST(SelectionLayout, StableKeysPutPathPointsFirstAndCompareTheTexts) {
    EXPECT_EQ(point_item(3, {}).target.stable_key(),
              (std::pair<std::uint8_t, std::string>{0, "00000000-0000-0000-0000-000000000003"}));
    EXPECT_LT(point_item(0xff, {}).target.stable_key(), sign_item(1, {}).target.stable_key());
}

// Members are initialised in the order they are declared, so the fixture has to come first, and
// the points before the segment and the sign that use them. The positions overlap on purpose: b
// and d share x = 10, a and d share y = 0.
struct LayoutModel {
    model_fixture::SmallModel small;
    NodeIndex a = small.point({0, 0}, PathPointKind::DecisionPoint);
    NodeIndex b = small.point({10, 5}, PathPointKind::TargetPoint);
    NodeIndex c = small.point({40, 9}, PathPointKind::TargetPoint);
    NodeIndex d = small.point({10, 0}, PathPointKind::PathPoint);
    lib_model::graph::EdgeIndex ab = small.join(a, b);
    SignKey sign = small.sign(a, small.single);
    LayoutModel() {
        // In x the sign lies between a (0) and c (40), while in y it lies beyond both (0 and 9).
        // Distributing a, c and the sign thus moves the sign horizontally but c vertically.
        small.model.signs.get_mut(sign)->pos2 = {2, 30};
        small.model.levels.find_mut(small.ground)->ms_rect = Rect{{-50, -50}, {50, 50}};
    }
};

// Gives null both for no command and for a command of another kind. The pointer leads into the
// optional, so the caller must keep that optional alive while using it.
const ModelCmd::SelectionLayoutBatch* layout_of(const std::optional<ModelCmd>& command) {
    return command ? command->get_if<ModelCmd::SelectionLayoutBatch>() : nullptr;
}

// Builds the command for each selection and compares its description and moves. The command is not
// run, so the model still holds the starting positions when the expected moves are put together.
TEST(SelectionLayout, CommandsOfTheFourActions) {
    struct Case {
        std::string name;
        // Pointers to members, because the table exists before any model does; each case resolves
        // them against its own LayoutModel.
        std::vector<NodeIndex LayoutModel::*> points;
        bool segment;
        bool sign;
        LayoutAction action;
        std::string_view description;  // empty: no command
        std::vector<std::pair<NodeIndex LayoutModel::*, Pos2>> point_moves;
        // Without a value, the command must hold no sign move at all.
        std::optional<Pos2> sign_to;
    };
    // Aligning uses the middle of the extremes, not the average: y of 0, 5, 0 gives 2.5.
    // Distributing a, the sign and c in x sorts 0, 2, 40, so the sign goes to 20 and the ends send
    // no move. In y the order is 0, 9, 30, so c goes to 15 and the sign stays at 30.
    const std::vector<Case> cases{
        {"align x on the middle of the extremes", {&LayoutModel::a, &LayoutModel::c}, false, false,
         LayoutAction::AlignHorizontally, "history-align-selection-horizontally",
         {{&LayoutModel::a, {20, 0}}, {&LayoutModel::c, {20, 9}}}, std::nullopt},
        {"align y leaves out an item already there", {&LayoutModel::a, &LayoutModel::b, &LayoutModel::d}, false,
         false, LayoutAction::AlignVertically, "history-align-selection-vertically",
         {{&LayoutModel::a, {0, 2.5f}}, {&LayoutModel::b, {10, 2.5f}}, {&LayoutModel::d, {10, 2.5f}}}, std::nullopt},
        {"items sharing x send nothing", {&LayoutModel::b, &LayoutModel::d}, false, false,
         LayoutAction::AlignHorizontally, "", {}, std::nullopt},
        {"distributing two items sends nothing", {&LayoutModel::a, &LayoutModel::c}, false, false,
         LayoutAction::DistributeHorizontally, "", {}, std::nullopt},
        {"one item sends nothing", {&LayoutModel::a}, false, false, LayoutAction::AlignVertically, "", {},
         std::nullopt},
        {"0, 10, 40 become 0, 20, 40", {&LayoutModel::a, &LayoutModel::b, &LayoutModel::c}, false, false,
         LayoutAction::DistributeHorizontally, "history-distribute-selection-horizontally",
         {{&LayoutModel::b, {20, 5}}}, std::nullopt},
        {"a segment brings both ends, each once; the sign only when selected", {&LayoutModel::a}, true, false,
         LayoutAction::AlignHorizontally, "history-align-selection-horizontally",
         {{&LayoutModel::a, {5, 0}}, {&LayoutModel::b, {5, 5}}}, std::nullopt},
        {"a selected sign moves with the points", {&LayoutModel::a, &LayoutModel::c}, false, true,
         LayoutAction::DistributeHorizontally, "history-distribute-selection-horizontally", {}, Pos2{20, 30}},
        {"distribute vertically: the sign at the far end stays", {&LayoutModel::a, &LayoutModel::c}, false, true,
         LayoutAction::DistributeVertically, "history-distribute-selection-vertically",
         {{&LayoutModel::c, {40, 15}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model and harness for each case, so no selection carries over from the one before.
        LayoutModel m;
        const LayoutModel& ids = m;  // the indices stay after the model moves away
        Harness h(std::move(m.small.model), m.small.ground);
        for (const auto member : c.points) h.vp().set_pp_selected(ids.*member, true);
        if (c.segment) h.vp().set_ps_selected(ids.ab, true);
        if (c.sign) h.vp().select_sign(ids.sign);
        const auto command = selection_command(h, c.action);
        if (c.description.empty()) {
            EXPECT_FALSE(command);
            continue;
        }
        const auto* layout = layout_of(command);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->description->message->view(), c.description);
        const auto model = h.model().read();
        ASSERT_EQ(layout->pathpoint_moves.size(), c.point_moves.size());
        // The moves come in ascending id order.
        std::vector<lib_model::commands::model::PathPointLayoutMove> expected;
        for (const auto& [member, to] : c.point_moves) {
            const auto* point = *model->pathpoint(ids.*member);
            // A move records where the point came from as well as where it goes; the start is read
            // from the model, so the table lists only destinations.
            expected.push_back({point->id, point->pos2, to});
        }
        // The table lists points by member, which need not be the order of their ids, so the
        // expected moves are sorted before the comparison.
        std::sort(expected.begin(), expected.end(), [](const auto& l, const auto& r) { return l.point < r.point; });
        EXPECT_EQ(layout->pathpoint_moves, expected);
        if (c.sign_to) {
            ASSERT_EQ(layout->sign_moves.size(), 1u);
            EXPECT_EQ(layout->sign_moves[0].sign, ids.sign);
            EXPECT_EQ(layout->sign_moves[0].to, *c.sign_to);
        } else {
            EXPECT_TRUE(layout->sign_moves.empty());
        }
    }
}

TEST(SelectionLayout, AligningPassesOverACoordinateThatIsNotANumber) {
    LayoutModel m;
    (*m.small.model.pathpoint_mut(m.b))->pos2 = {kNaN, 5};
    const LayoutModel& ids = m;
    // The id is taken while the fixture still holds its model; the next line moves that model into
    // the harness.
    const PathPointId b = m.small.id_of(m.b);
    Harness h(std::move(m.small.model), m.small.ground);
    for (const NodeIndex p : {ids.a, ids.b, ids.c}) h.vp().set_pp_selected(p, true);
    const auto command = selection_command(h, LayoutAction::AlignHorizontally);
    const auto* layout = layout_of(command);
    ASSERT_NE(layout, nullptr);
    // x = 20 from 0 and 40; the point without a number never reaches the command.
    ASSERT_EQ(layout->pathpoint_moves.size(), 2u);
    for (const auto& move : layout->pathpoint_moves) {
        EXPECT_EQ(move.to.x, 20.0f);
        EXPECT_NE(move.point, b);
    }
}

// On each axis the delta may run from level min - bounds min to level max - bounds max. A box from
// 0 to 10 can go right by 50 - 10 = 40, so 100 becomes 40 while the vertical 7 passes unchanged. A
// box from -60 to 60 leaves no such range, since 10 lies above -10, and the expected delta is 0.
TEST(GroupDragClamp, TheSelectionStaysInsideTheLevelPerAxis) {
    struct Case {
        std::string name;
        Rect bounds;
        Vec2 proposed;
        Vec2 expected;
    };
    // The level spans (-50, -50) to (50, 50).
    const std::vector<Case> cases{
        {"inside: unchanged", Rect{{0, 0}, {10, 10}}, Vec2{5, -5}, Vec2{5, -5}},
        {"past the right edge, still following vertically", Rect{{0, 0}, {10, 10}}, Vec2{100, 7}, Vec2{40, 7}},
        {"past the bottom-left corner", Rect{{-10, -10}, {0, 0}}, Vec2{-100, -100}, Vec2{-40, -40}},
        {"wider than the level: no movement along x", Rect{{-60, 0}, {60, 10}}, Vec2{3, 4}, Vec2{0, 4}},
        {"taller than the level: no movement along y", Rect{{0, -80}, {1, 80}}, Vec2{3, 4}, Vec2{3, 0}},
        {"a delta that is not a number stays put", Rect{{0, 0}, {1, 1}}, Vec2{kNaN, 2}, Vec2{0, 2}},
    };
    LayoutModel m;
    Harness h(std::move(m.small.model), m.small.ground);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.vp().clamp_group_delta(c.bounds, c.proposed), c.expected);
    }
    // A level that is gone: no movement.
    h.model().write()->levels.remove(m.small.ground);
    // This delta would fit easily if the level were there, so the zero comes from its absence. The
    // check stands last because the cases above need the level.
    EXPECT_EQ(h.vp().clamp_group_delta(Rect{{0, 0}, {1, 1}}, Vec2{3, 4}), (Vec2{0, 0}));
}

// The release sends a move command that nothing here carries out, so the model keeps c at (40, 9).
// The preview must hold the shifted position for a while, then give way to the model's.
TEST(GroupDragPreview, AMoveTheModelNeverTakesDropsItsPreviewAfterAWhile) {
    LayoutModel m;
    const LayoutModel& ids = m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(ids.a, true);
    h.vp().set_pp_selected(ids.c, true);
    // Comes after both points are selected and before the press, so that dragging a takes c along.
    h.vp().update_group_selection_mode(h.ctx());
    const Pos2 from = Harness::screen({0, 0});
    ASSERT_TRUE(h.input(drag_start(from, from + Vec2{10, 0})));
    // The pointer ends 50 screen units from the press, which is 5 model units here: c is expected
    // at x = 45.
    ASSERT_TRUE(h.input(drag_to(from, from + Vec2{10, 0}, from + Vec2{50, 0})));
    ASSERT_TRUE(h.input(drag_stop(from, from + Vec2{50, 0})));
    ASSERT_EQ(of_kind<Msg::ExecuteModelCommand>(h.sent()).size(), 1u);
    // A copy, because the next line writes to the same input time; both later times are counted
    // from the release.
    const double sent = input_time(h.vp());  // the release's input time
    input_time(h.vp()) = sent + 1.0;
    h.vp().settle_drag_previews();
    // The second argument is c's position in the model. It comes back shifted while the preview
    // lasts and unchanged once it is dropped.
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(ids.c, {40, 9}), (Pos2{45, 9}));  // still waiting
    input_time(h.vp()) = sent + 2.5;
    h.vp().settle_drag_previews();
    EXPECT_EQ(render_context(h.vp()).effective_pathpoint_pos(ids.c, {40, 9}), (Pos2{40, 9}));
}

// Of the four points only b and c are target points, so a and d should add nothing, whether
// selected directly or reached through a segment or sign.
TEST(SelectionGrouping, TargetPointsTouchedByTheSelection) {
    LayoutModel m;
    // A sign at target point c (its decision point) takes c into the group.
    const SignKey at_c = m.small.sign(m.c, m.small.single);
    const LayoutModel& ids = m;
    const PathPointId b = m.small.id_of(m.b);
    const PathPointId c = m.small.id_of(m.c);
    Harness h(std::move(m.small.model), m.small.ground);
    struct Case {
        std::string name;
        std::function<void(LevelViewport&)> select;
        std::vector<PathPointId> expected;
    };
    // The result is in ascending id order, which need not be the order in which b and c were
    // created.
    std::vector<PathPointId> both{b, c};
    std::sort(both.begin(), both.end());
    const std::vector<Case> cases{
        {"a decision point alone gives none", [&](LevelViewport& vp) { vp.set_pp_selected(ids.a, true); }, {}},
        {"a segment gives its target end", [&](LevelViewport& vp) { vp.set_ps_selected(ids.ab, true); }, {b}},
        {"a sign gives its decision point when it is a target", [&](LevelViewport& vp) { vp.select_sign(at_c); }, {c}},
        {"each point once, ascending",
         [&](LevelViewport& vp) {
             // Here b comes in twice, through the segment and by itself, and so does c, by itself
             // and through its sign; each may appear once in the result.
             vp.set_ps_selected(ids.ab, true);
             vp.set_pp_selected(ids.b, true);
             vp.set_pp_selected(ids.c, true);
             vp.select_sign(at_c);
         },
         both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One viewport serves all the cases, so what the previous case selected has to be cleared
        // first.
        h.vp().clear_all_selection(false);
        c.select(h.vp());
        const auto model = h.model().read();
        EXPECT_EQ(lib_gui::plan::viewport::selected_targetpoint_ids_for_grouping(h.vp().selection(), *model,
                                                                                 h.vp().level_key()),
                  c.expected);
    }
}

TEST(SelectionGrouping, NothingToGroupSendsNothingElseTheGroupIsCreatedAndSelected) {
    LayoutModel m;
    const LayoutModel& ids = m;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().set_pp_selected(ids.a, true);
    h.vp().set_pp_selected(ids.d, true);
    // Reads the viewport's selection anew on each call, so the same lambda serves before and after
    // the target points are added.
    const auto group_messages = [&] {
        return lib_gui::plan::viewport::create_destination_group_from_selection(h.vp().selection(), h.model(),
                                                                                h.vp().level_key());
    };
    EXPECT_TRUE(group_messages().empty());

    // a and d stay selected; points that are not targets must not keep the group from being made.
    h.vp().set_pp_selected(ids.b, true);
    h.vp().set_pp_selected(ids.c, true);
    const auto sent = group_messages();
    // Both entries are indexed below, so the count is settled first. Their order matters too: the
    // command that creates the group comes before the message that selects it.
    ASSERT_EQ(sent.size(), 2u);
    const auto* execute = sent[0].get_if<Msg::ExecuteModelCommand>();
    ASSERT_NE(execute, nullptr);
    const auto* batch = execute->command.get_if<ModelCmd::DestinationDictionaryBatch>();
    ASSERT_NE(batch, nullptr);
    const auto* select = sent[1].get_if<Msg::SelectDestinationNodeInDictionary>();
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->node.is<lib_model::dest_dict::model::DestinationNodeRef::Group>());
}

}  // namespace

}  // namespace level_viewport_layout_test
