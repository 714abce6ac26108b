// The previews of a turned sign and of items dragged together: what is shown, what a
// release sends, and when a sent preview ends.
#include "lib_gui/plan/viewport/input/drag_previews.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace drag_previews_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_gui::plan::viewport::DragPreviews;
using lib_gui::plan::viewport::GroupDragState;
using lib_gui::plan::viewport::SentRotation;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::model::PathPointLayoutMove;
using lib_model::commands::model::SignLayoutMove;

constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;

struct Items {
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex a = small.point({0, 0});
    lib_model::graph::NodeIndex b = small.point({4, 0});
    lib_model::SignKey sign = small.sign(a, small.single, 0.5f);
    lib_model::SignKey other = small.sign(b, small.single);

    GroupDragState group() const {
        GroupDragState drag;
        drag.pathpoint_origins = {{a, {0, 0}}, {b, {4, 0}}};
        drag.sign_origins = {{sign, {0, 0}}};
        return drag;
    }
};

TEST(DragPreviews, ATurnIsShownWhileDraggedAndSentOnlyWhenItTurned) {
    Items m;
    DragPreviews previews;
    EXPECT_EQ(previews.start_rotation(m.sign, {100, 100}, 0.5f), 0.5f);
    EXPECT_EQ(previews.sign_rotation(m.sign, 9.0f), 0.5f);
    EXPECT_EQ(previews.sign_rotation(m.other, 9.0f), 9.0f);
    EXPECT_FALSE(previews.turn_to(m.other, {100, 150}));
    // Straight down on screen: a quarter turn clockwise in the model.
    ASSERT_TRUE(previews.turn_to(m.sign, {100, 150}));
    EXPECT_NEAR(previews.sign_rotation(m.sign, 9.0f), -kQuarter, 1e-6f);
    EXPECT_FALSE(previews.release_rotation(m.other, 1.0));
    const auto sent = previews.release_rotation(m.sign, 1.0);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->before, 0.5f);
    EXPECT_NEAR(sent->after, -kQuarter, 1e-6f);
    // Sent: leaving the mode keeps it, and a turn pressed before the model has it
    // starts from it.
    previews.abandon_rotation(m.sign);
    EXPECT_TRUE(previews.rotation_sent());
    EXPECT_NEAR(previews.start_rotation(m.sign, {100, 100}, 0.5f), -kQuarter, 1e-6f);
    // A turn brought back to its start sends nothing and shows the sign's own angle.
    ASSERT_TRUE(previews.turn_to(m.sign, {100, 150}));
    EXPECT_FALSE(previews.release_rotation(m.sign, 2.0));
    EXPECT_EQ(previews.sign_rotation(m.sign, 9.0f), 9.0f);
    // A turn left without its release goes.
    (void)previews.start_rotation(m.sign, {100, 100}, 0.5f);
    previews.abandon_rotation(m.sign);
    EXPECT_FALSE(previews.rotation_shown());
}

TEST(DragPreviews, ASentTurnEndsWhenTheModelShowsItTheSignGoesOrTheModelNeverTakesIt) {
    struct Case {
        std::string name;
        std::optional<float> stored;  // none: the sign was removed
        double wait;
        bool kept;
    };
    const std::vector<Case> cases{
        {"waiting for the model", 0.5f, 1.0, true},
        {"the model shows the angle, a full turn apart", -kQuarter + 2.0f * std::numbers::pi_v<float>, 0.0, false},
        {"the sign is gone", std::nullopt, 0.0, false},
        {"the model never took it", 0.5f, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items m;
        DragPreviews previews;
        (void)previews.start_rotation(m.sign, {100, 100}, 0.5f);
        ASSERT_TRUE(previews.turn_to(m.sign, {100, 150}));
        ASSERT_TRUE(previews.release_rotation(m.sign, 10.0));
        if (c.stored) {
            m.small.model.signs.get_mut(m.sign)->rot = *c.stored;
        } else {
            (void)m.small.model.sign_remove(m.sign);
        }
        previews.settle_rotation(m.small.model, 10.0 + c.wait);
        EXPECT_EQ(previews.rotation_shown(), c.kept);
    }
}

TEST(DragPreviews, AGroupMoveIsOneCommandOfWhatMovedAndItsPreviewWaitsForTheModel) {
    Items m;
    DragPreviews previews;
    previews.start_group(m.group());
    previews.move_group({1, 2});
    EXPECT_EQ(previews.point_position(m.b, {9, 9}), (Pos2{5, 2}));
    EXPECT_EQ(previews.sign_position(m.sign, {9, 9}), (Pos2{1, 2}));
    EXPECT_EQ(previews.sign_position(m.other, {9, 9}), (Pos2{9, 9}));
    const auto command = previews.release_group(m.small.model, 3.0);
    ASSERT_TRUE(command);
    const auto* batch = command->get_if<ModelCmd::SelectionLayoutBatch>();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->pathpoint_moves, (std::vector<PathPointLayoutMove>{{m.small.id_of(m.a), {0, 0}, {1, 2}},
                                                                         {m.small.id_of(m.b), {4, 0}, {5, 2}}}));
    EXPECT_EQ(batch->sign_moves, (std::vector<SignLayoutMove>{{m.sign, {0, 0}, {1, 2}}}));
    EXPECT_TRUE(previews.group_sent());
    // The model has one point moved: still waiting; then all: the preview ends.
    (void)m.small.model.move_pathpoint(m.a, {1, 2});
    previews.settle_group(m.small.model, 3.5);
    EXPECT_EQ(previews.point_position(m.b, {9, 9}), (Pos2{5, 2}));
    (void)m.small.model.move_pathpoint(m.b, {5, 2});
    m.small.model.signs.get_mut(m.sign)->pos2 = {1, 2};
    previews.settle_group(m.small.model, 3.5);
    EXPECT_FALSE(previews.group());
    EXPECT_EQ(previews.point_position(m.b, {9, 9}), (Pos2{9, 9}));
}

TEST(DragPreviews, AGroupThatDidNotMoveSendsNothingAndASentMoveTimesOut) {
    Items m;
    DragPreviews previews;
    previews.start_group(m.group());
    EXPECT_FALSE(previews.release_group(m.small.model, 1.0));
    EXPECT_FALSE(previews.group());
    // A point gone from the model is left out of the command.
    GroupDragState with_gone = m.group();
    with_gone.pathpoint_origins.emplace(lib_model::graph::NodeIndex(999), Pos2{7, 7});
    previews.start_group(with_gone);
    previews.move_group({1, 0});
    const auto command = previews.release_group(m.small.model, 1.0);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->get_if<ModelCmd::SelectionLayoutBatch>()->pathpoint_moves.size(), 2u);
    // Never taken by the model: kept for two seconds, then dropped.
    previews.settle_group(m.small.model, 2.9);
    EXPECT_TRUE(previews.group());
    previews.settle_group(m.small.model, 3.0);
    EXPECT_FALSE(previews.group());
    EXPECT_FALSE(previews.group_sent());
}

}  // namespace

}  // namespace drag_previews_test
