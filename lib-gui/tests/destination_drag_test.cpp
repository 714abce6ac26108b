// The destination drag session across the dock's level panes: dropping one
// destination, placing several inside one batch, Escape, destinations deleted
// meanwhile, the last tab closed during placement, the card's texts and layout, and
// the card painted in a headless frame.
#include <gtest/gtest.h>

#include <imgui.h>

#include "lib_gui/plan/destination_drag/drag_card.hpp"
#include "lib_gui/plan/destination_drag/drag_session.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "plan_views_fixture.hpp"

namespace destination_drag_test {

namespace {

using namespace plan_views_testing;
using lib_gui::plan::destination_drag::DestinationDragController;
using lib_gui::plan::destination_drag::DragCardSizes;
using lib_gui::plan::destination_drag::DragCardText;
using lib_gui::plan::destination_drag::DragPointerInput;
using lib_gui::plan::destination_drag::drag_card_text;
using lib_gui::plan::destination_drag::layout_drag_card;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::commands::model::ModelCmd;
using lib_model::path::PathPointKind;

// Ground and upper levels, each shown in its own pane (ground left, upper right), a
// target point on the ground, destinations on the ground, the upper level and none.
struct DragScene {
    // The declaration order is a chain: destinations and points are written into small.model, and
    // views then moves that model away. Anything new that belongs in the model must be declared
    // above views, and tests must reach the model through views.model() afterwards.
    model_fixture::SmallModel small;
    DestinationId first = destination(&small.ground, "First");
    DestinationId second = destination(&small.ground, "Second");
    DestinationId third = destination(nullptr, "Third");
    DestinationId roof = destination(&small.upper, "Roof");
    lib_model::graph::NodeIndex target = small.point({10, 10}, PathPointKind::TargetPoint);
    PathPointId target_id = small.id_of(target);
    LevelKey ground = small.ground;
    LevelKey upper = small.upper;
    PlanViews views{std::move(small.model), {small.ground, small.upper}};
    // The controller works on the same shared model as the panes, and what it sends through its
    // messenger is read back with views.sent().
    DestinationDragController drag{views.model(), views.new_messenger()};

    DragScene() {
        // The panes sit side by side, ground from x 0 to 600 and upper from 600 to 1200, so a
        // pointer's x alone decides which level it hovers and x 1500 is over neither.
        views.shown[0].rect = Rect{{0, 0}, {600, 800}};
        views.shown[1].rect = Rect{{600, 0}, {1200, 800}};
    }

    // A null level leaves level_key unset, which makes a destination that may go on any plan. The
    // insert goes into small.model, so this is only of use while the members above views are being
    // initialised.
    DestinationId destination(const LevelKey* level, const std::string& text) {
        lib_model::dest_dict::model::Destination d;
        d.id = DestinationId::new_v4();
        d.msg.text = text;
        if (level) d.level_key = *level;
        return small.model.destination_dictionary_mut().insert_destination(std::move(d));
    }

    // Runs one step of the session and returns the card to paint, or nothing when the session is
    // over. The session must have been started before, since a step does not begin one.
    std::optional<lib_gui::plan::destination_drag::DragCardPaint> frame(std::optional<Pos2> pointer,
                                                                          bool released = false, bool clicked = false) {
        // Time moves on before the step, so the first frame runs at 5.1 and no two frames share a
        // time.
        time += 0.1;
        // A click also counts as a release, because the button goes up in the same frame. Passing
        // clicked alone is therefore enough for a placement click.
        return drag.step(DragPointerInput{pointer, clicked, released || clicked, time}, views.views());
    }
    double time = 5.0;
};

// The two points give the mapping: 10 pixels to a model unit with y turned over, x = 100 + 10 * 10
// = 200 and y = 500 - 10 * 10 = 400. The second position, model (30, 30), has no target point
// under it.
const Pos2 kOverGroundTarget = PlanViews::screen({10, 10});  // (200, 400)
const Pos2 kOverGroundPlan = PlanViews::screen({30, 30});    // (400, 200)
// This lies in the right pane, whose x range is 600 to 1200, so the hovered level is the upper
// one.
const Pos2 kOverUpperPlan{900.0f, 300.0f};
const Pos2 kOverNoPlan{1500.0f, 300.0f};

// A single destination needs no placement mode: the release itself places it, as one plain command
// without a batch around it.
TEST(DestinationDrag, OneDestinationDropsOnRelease) {
    DragScene s;
    s.drag.start_destination_drag({s.first}, s.views.views());
    ASSERT_TRUE(s.drag.active());
    auto card = s.frame(kOverGroundTarget);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text.hint, "Drop on target to bind • Esc cancels");
    // Only the pane under the pointer reports a hovered target. The other pane must stay empty, or
    // two plans would highlight a target at once.
    EXPECT_EQ(s.views.viewport(0).destination_drop().hover_target(), s.target_id);
    EXPECT_EQ(s.views.viewport(1).destination_drop().hover_target(), std::nullopt);

    // The release frame already returns no card, as the session ends within that same step.
    EXPECT_FALSE(s.frame(kOverGroundTarget, true));
    EXPECT_FALSE(s.drag.active());
    // Reading the sent messages also empties the list, so a later call shows only what was sent
    // since.
    const auto sent = s.views.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Msg{Msg::ExecuteModelCommand{ModelCmd{ModelCmd::DestinationDropOntoTarget{s.first, s.target_id}}}}));
    // The drop leaves a pulse on the bound point, which outlives the session, while the hover mark
    // is cleared with it.
    EXPECT_EQ(s.views.viewport(0).destination_drop().point_pulses().size(), 1u);
    EXPECT_EQ(s.views.viewport(0).destination_drop().hover_target(), std::nullopt);
}

// A release where the first destination can't be placed ends the drag silently. With several
// destinations no placement starts either, so no batch may be opened that nobody would finish.
TEST(DestinationDrag, ReleasesThatPlaceNothing) {
    struct ReleaseCase {
        const char* name;
        // 0 stands for first and 1 for second, both on the ground level, so a release over the
        // upper plan is a level mismatch. Indexes are used because each case builds its own scene
        // with new ids.
        std::vector<int> which;  // indexes into the scene's destinations
        Pos2 at;
    };
    const ReleaseCase cases[] = {
        {"one destination outside every plan", {0}, kOverNoPlan},
        {"one destination on another level's plan", {0}, kOverUpperPlan},
        {"several outside every plan", {0, 1}, kOverNoPlan},
        {"several where the first can't go", {0, 1}, kOverUpperPlan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DragScene s;
        const DestinationId all[] = {s.first, s.second};
        std::vector<DestinationId> ids;
        for (int i : c.which) ids.push_back(all[i]);
        // One frame hovers and the next releases at the same place, as in a real drag.
        s.drag.start_destination_drag(ids, s.views.views());
        (void)s.frame(c.at);
        (void)s.frame(c.at, true);
        EXPECT_FALSE(s.drag.active());
        EXPECT_TRUE(s.views.sent().empty());
    }
}

// Follows a whole placement: the release opens the batch and places nothing, each later click
// places the front destination, and the last one closes the batch. The count on the card goes 3,
// 2, 1 and then the card is gone.
TEST(DestinationDrag, SeveralDestinationsArePlacedByClicksInOneBatch) {
    DragScene s;
    s.drag.start_destination_drag({s.first, DestinationId::new_v4(), s.second, s.third}, s.views.views());
    ASSERT_EQ(s.drag.destination_drag()->destination_ids.size(), 3u);  // the unknown id is left out
    auto card = s.frame(kOverGroundPlan);
    EXPECT_EQ(card->text.count, "3 remaining");
    EXPECT_EQ(card->text.hint, "Drop here to start placement • Esc cancels");

    // The card is still returned after this release, unlike with a single destination, because the
    // session changes to placement mode instead of ending.
    EXPECT_TRUE(s.frame(kOverGroundPlan, true));
    ASSERT_TRUE(s.drag.destination_drag()->placement_mode);
    EXPECT_EQ(s.views.sent(), (std::vector<Msg>{Msg{Msg::BeginModelCommandBatch{
                                  lib_model::commands::CommandDescription::plain("history-drop-target-destinations")}}}));

    // The front of the list is placed first, so this click uses up the first destination and the
    // count drops from 3 to 2.
    card = s.frame(kOverGroundTarget, false, true);  // binds the target point
    EXPECT_EQ(card->text.count, "2 remaining");
    EXPECT_EQ(card->text.hint, "Click to bind to target • Esc cancels");
    card = s.frame(kOverGroundPlan, false, true);  // creates a target point
    EXPECT_EQ(card->text.count, "1 remaining");
    EXPECT_EQ(card->text.hint, "Click to create target • Esc cancels");
    EXPECT_FALSE(s.frame(kOverUpperPlan, false, true));  // the last has no level: any plan
    EXPECT_FALSE(s.drag.active());

    const auto sent = s.views.sent();
    // Three placements and the closing message. The opening message is not among them, as it was
    // read out above.
    ASSERT_EQ(sent.size(), 4u);
    const auto* bind = sent[0].get_if<Msg::ExecuteModelCommandInBatch>();
    ASSERT_TRUE(bind);
    EXPECT_EQ(bind->command, (ModelCmd{ModelCmd::DestinationDropOntoTarget{s.first, s.target_id}}));
    const auto* create = sent[1].get_if<Msg::ExecuteModelCommandInBatch>();
    ASSERT_TRUE(create && create->command.is<ModelCmd::DestinationDropCreateTarget>());
    const auto* last = sent[2].get_if<Msg::ExecuteModelCommandInBatch>();
    ASSERT_TRUE(last);
    // The third destination has no level of its own, so the new target takes the level of the pane
    // that was clicked.
    EXPECT_EQ(last->command.get_if<ModelCmd::DestinationDropCreateTarget>()->level, s.upper);
    EXPECT_TRUE(sent[3].is<Msg::FinishModelCommandBatch>());
}

// A click on the wrong level neither skips the destination nor ends the session: the card turns
// into a warning and the same destination waits for the next click.
TEST(DestinationDrag, AFailedPlacementKeepsTheDestinationFirst) {
    DragScene s;
    s.drag.start_destination_drag({s.first, s.second}, s.views.views());
    (void)s.frame(kOverGroundPlan, true);
    (void)s.views.sent();
    const auto card = s.frame(kOverUpperPlan, false, true);  // the ground's destination can't go there
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->text.warning);
    EXPECT_EQ(s.drag.destination_drag()->destination_ids.front(), s.first);
    EXPECT_TRUE(s.views.sent().empty());
}

TEST(DestinationDrag, EscapeEndsThePlacementAndKeepsWhatWasPlaced) {
    DragScene s;
    s.drag.start_destination_drag({s.first, s.second, s.third}, s.views.views());
    (void)s.frame(kOverGroundPlan, true);
    (void)s.frame(kOverGroundTarget, false, true);
    (void)s.frame(kOverGroundPlan, false, true);
    (void)s.views.sent();
    // The shortcut handler reads the keys of the current frame, so it has to run inside one, and
    // its answer is carried out through this variable.
    bool taken = false;
    s.views.gui().frame([&] { taken = s.drag.handle_destination_drag_shortcuts(s.views.ctx(), s.views.views()); },
                        [] {
                            lib_gui::testing::Input in;
                            in.keys_down = {lib_gui::Key::Escape};
                            return in;
                        }());
    EXPECT_TRUE(taken);
    EXPECT_FALSE(s.drag.active());
    // Two destinations were placed before Escape and the third was not. Only the finishing message
    // follows, so the placed ones stay in one closed batch and nothing is taken back.
    EXPECT_EQ(s.views.sent(), std::vector<Msg>{Msg{Msg::FinishModelCommandBatch{}}});
    // The drag state has to be cleared in every pane, not just in the one last hovered.
    for (const LevelViewport* viewport : s.views.viewports) EXPECT_FALSE(viewport->destination_drop().drag_active());

    // No session: Escape is left to others.
    s.views.gui().frame([&] { taken = s.drag.handle_destination_drag_shortcuts(s.views.ctx(), s.views.views()); });
    // The variable still held true from the first frame, so false here is the handler's new
    // answer.
    EXPECT_FALSE(taken);
}

TEST(DestinationDrag, DeletedDestinationsLeaveTheSession) {
    DragScene s;
    s.drag.start_destination_drag({s.first, s.second}, s.views.views());
    // The deletion goes past the controller, straight into the shared model. The next step has to
    // notice it by itself and drop the id before the card's texts are made.
    s.views.model().write()->destination_dictionary_mut().destinations.erase(s.first);
    auto card = s.frame(kOverGroundPlan);
    ASSERT_TRUE(card);
    EXPECT_EQ(s.drag.destination_drag()->destination_ids, std::vector<DestinationId>{s.second});
    EXPECT_EQ(card->text.title, "Second");
    s.views.model().write()->destination_dictionary_mut().destinations.erase(s.second);
    // With the last destination deleted there is nothing left to drag, so the step ends the
    // session and gives no card.
    EXPECT_FALSE(s.frame(kOverGroundPlan));
    EXPECT_FALSE(s.drag.active());
}

// Closing the batch must not depend on a viewport being there: an open batch has to be finished
// even when the dock is empty.
TEST(DestinationDrag, TheBatchIsFinishedAfterTheLastTabClosed) {
    DragScene s;
    s.drag.start_destination_drag({s.first, s.second}, s.views.views());
    (void)s.frame(kOverGroundPlan, true);
    ASSERT_TRUE(s.drag.destination_drag()->batch_open);
    // Both tabs close: the dock holds no viewport any more.
    s.views.shown.clear();
    // From here on views() hands the controller no pane at all, so a click finds no plan to place
    // on.
    s.views.viewports.clear();
    (void)s.frame(kOverGroundPlan, false, true);
    EXPECT_TRUE(s.drag.active());  // nowhere to place: the destination waits
    s.drag.cancel_destination_drag(s.views.views());
    const auto sent = s.views.sent();
    ASSERT_FALSE(sent.empty());
    // The list still holds the opening message from the release, so only the last entry is
    // compared.
    EXPECT_TRUE(sent.back().is<Msg::FinishModelCommandBatch>());
}

// Batches must not overlap, so a new drag first finishes the open one. The new session then starts
// afresh, with its own ids and without placement mode.
TEST(DestinationDrag, ANewDragFinishesTheRunningPlacement) {
    DragScene s;
    s.drag.start_destination_drag({s.first, s.second}, s.views.views());
    (void)s.frame(kOverGroundPlan, true);
    (void)s.views.sent();
    s.drag.start_destination_drag({s.third}, s.views.views());
    EXPECT_EQ(s.views.sent(), std::vector<Msg>{Msg{Msg::FinishModelCommandBatch{}}});
    ASSERT_TRUE(s.drag.active());
    EXPECT_EQ(s.drag.destination_drag()->destination_ids, std::vector<DestinationId>{s.third});
    EXPECT_FALSE(s.drag.destination_drag()->placement_mode);
}

TEST(DestinationDrag, TheCardsTextsTopToBottom) {
    DragScene s;
    // The read access is held through the whole test, which is fine as long as no case writes to
    // the model.
    const auto model = s.views.model().read();
    struct CardCase {
        const char* name;
        std::vector<DestinationId> ids;
        bool placing;
        std::optional<LevelKey> hovered;
        bool target;
        DragCardText card;
    };
    const DestinationId unknown = DestinationId::new_v4();
    // The first id decides title, level badge and whether the plan fits: {third, first} shows
    // "Third" and "Unassigned". A warning wins over placing and over a hovered target, and drops
    // the count line, but the number of destinations in the last field is still filled in.
    const CardCase cases[] = {
        {"a level's destination away from its plan", {s.first}, false, s.upper, false,
         {true, "Please drag over L0 level view to bind", std::nullopt, "Esc cancels", "L0", 1}},
        {"a level's destination over no plan, even placing", {s.first, s.second}, true, std::nullopt, true,
         {true, "Please drag over L0 level view to bind", std::nullopt, "Esc cancels", "L0", 2}},
        {"no level, no plan", {s.third}, false, std::nullopt, false,
         {true, "Please drag over a desired level view to bind", std::nullopt, "Esc cancels", "Unassigned", 1}},
        {"placing over a target", {s.third, s.first}, true, s.ground, true,
         {false, "Third", "2 remaining", "Click to bind to target • Esc cancels", "Unassigned", 2}},
        {"placing elsewhere", {s.first}, true, s.ground, false,
         {false, "First", "1 remaining", "Click to create target • Esc cancels", "L0", 1}},
        {"dragging several", {s.first, s.second, s.third}, false, s.ground, true,
         {false, "First", "3 remaining", "Drop here to start placement • Esc cancels", "L0", 3}},
        {"dragging one over a target", {s.first}, false, s.ground, true,
         {false, "First", "1 remaining", "Drop on target to bind • Esc cancels", "L0", 1}},
        {"dragging one elsewhere", {s.third}, false, s.upper, false,
         {false, "Third", "1 remaining", "Drop to create bound target • Esc cancels", "Unassigned", 1}},
        {"a destination not found shows its id", {unknown}, false, s.upper, false,
         {false, fmt::format("{}", unknown), "1 remaining", "Drop to create bound target • Esc cancels", "Unassigned",
          1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts depend on these arguments alone, so no session is needed.
        EXPECT_EQ(drag_card_text(*model, c.ids, c.placing, c.hovered, c.target), c.card);
    }
}

// The pointer at (10, 10) puts the card's corner 18 right and 20 down, at (28, 30). Text starts 10
// in and 8 down, at (38, 38).
TEST(DestinationDrag, TheCardsLayout) {
    // In order: title, count, hint and the badge's label.
    const DragCardSizes sizes{Vec2{100, 16}, Vec2{60, 12}, Vec2{150, 13}, Vec2{20, 10}};
    const auto with_count = layout_drag_card(Pos2{10, 10}, sizes, true, 3);
    // Content width max(100, 60, 100 + 20 + 28, 150) = 150; height 16 + 12 + 13 + 16 + 10.
    EXPECT_EQ(with_count.card, (Rect{{28, 30}, {198, 97}}));
    // Three destinations give two shadows behind the card, the farther one first, at offsets (8,
    // 6) and (4, 3). A single destination gives none.
    ASSERT_EQ(with_count.shadows.size(), 2u);
    EXPECT_EQ(with_count.shadows[0].min, (Pos2{36, 36}));
    EXPECT_EQ(with_count.shadows[1].min, (Pos2{32, 33}));
    EXPECT_EQ(with_count.title, (Pos2{38, 38}));
    // The title ends at 38 + 16 = 54 and the count follows 4 below, at 58. It ends at 70, and the
    // hint follows 6 below, at 76.
    EXPECT_EQ(with_count.count, (Pos2{38, 58}));
    EXPECT_EQ(with_count.hint, (Pos2{38, 76}));
    // The badge keeps 8 from the card's right edge, 198 - 8 = 190, and its label of 20 by 10 gets
    // 5 on either side and 2.5 above and below, giving 30 by 15.
    EXPECT_EQ(with_count.badge, (Rect{{160, 38}, {190, 53}}));
    EXPECT_EQ(with_count.badge_label, (Pos2{165, 40.5f}));

    const auto warning = layout_drag_card(Pos2{10, 10}, sizes, false, 1);
    EXPECT_TRUE(warning.shadows.empty());
    EXPECT_FALSE(warning.count);
    // Without a count line the hint moves up to where the count stood, and the card shrinks from
    // 67 to 51.
    EXPECT_EQ(warning.hint, (Pos2{38, 58}));
    EXPECT_EQ(warning.card.height(), 16.0f + 13.0f + 16.0f + 6.0f);
}

TEST(DestinationDrag, TheCardIsPaintedOnTheForegroundLayer) {
    DragScene s;
    s.drag.start_destination_drag({s.first, s.second}, s.views.views());
    // Despite its name this holds the number of vertices, and 0 when the list has no draw command.
    int commands = 0;
    s.views.gui().frame(
        [&] {
            s.drag.handle_destination_drag_session(s.views.ctx(), s.views.views());
            // The list is read inside the frame, right after the session has painted, because
            // ImGui starts it anew with the next frame.
            commands = ImGui::GetForegroundDrawList()->CmdBuffer.Size > 0
                           ? static_cast<int>(ImGui::GetForegroundDrawList()->VtxBuffer.Size)
                           : 0;
        },
        lib_gui::testing::Input(ImVec2(kOverGroundPlan.x, kOverGroundPlan.y), true));
    EXPECT_GT(commands, 0);
    EXPECT_TRUE(s.drag.active());
    // The same frame without a session clears the viewports' drag state only.
    s.drag.cancel_destination_drag(s.views.views());
    s.views.gui().frame([&] { s.drag.handle_destination_drag_session(s.views.ctx(), s.views.views()); });
    EXPECT_FALSE(s.drag.active());
}

}  // namespace

}  // namespace destination_drag_test
