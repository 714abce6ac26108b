// The Edit commands on a level plan of the dock: which plan they act on, and copy, cut,
// paste and copy as image on that plan's viewport.
#include <gtest/gtest.h>

#include <memory>

#include "level_viewport_probe.hpp"
#include "lib_gui/dock/level_edits.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/clipboard.hpp"
#include "plan_views_fixture.hpp"

namespace level_edits_test {

namespace {

using lib_gui::plan::DockLevelViews;
using lib_gui::plan::ShownLevelPane;
using lib_model::LevelKey;
using plan_views_testing::LevelViewport;
using plan_views_testing::Pos2;
using plan_views_testing::Rect;
using plan_views_testing::Vec2;

// What the viewports asked of the project; the sign selection they announce to the other
// panes when their selection changes is left out.
template <class Views>
std::vector<lib_model::messenger::Msg> requests(Views& views) {
    auto all = views.sent();
    std::erase_if(all, [](const lib_model::messenger::Msg& msg) { return msg.is<lib_model::messenger::Msg::SignSelected>(); });
    return all;
}

TEST(LevelEdits, TheTargetIsTheKeyboardsShownPlanElseTheFirstShownWithAViewport) {
    const LevelKey a = LevelKey(lib_utils::Uuid::from_u64_pair(1, 1));
    const LevelKey b = LevelKey(lib_utils::Uuid::from_u64_pair(2, 2));
    const LevelKey hidden = LevelKey(lib_utils::Uuid::from_u64_pair(3, 3));
    model_fixture::SmallModel small;
    plan_views_testing::PlanViews views{std::move(small.model), {small.ground}};
    LevelViewport* const vp = &views.viewport(0);
    const ShownLevelPane pane_a{a, vp, Rect{{0, 0}, {10, 10}}, true};
    const ShownLevelPane pane_b{b, vp, Rect{{10, 0}, {20, 10}}, true};
    const ShownLevelPane no_viewport{a, nullptr, Rect{{0, 0}, {10, 10}}, true};
    struct Case {
        const char* name;
        std::vector<ShownLevelPane> shown;
        std::optional<LevelKey> scope;
        std::optional<LevelKey> target;
    };
    const Case cases[] = {
        {"no plan shown", {}, a, std::nullopt},
        {"the keyboard's plan", {pane_a, pane_b}, b, b},
        {"no level holds the keyboard: the first shown", {pane_a, pane_b}, std::nullopt, a},
        {"the keyboard's level is not shown: the first shown", {pane_a, pane_b}, hidden, a},
        {"a shown pane without a viewport is passed over", {no_viewport, pane_b}, a, b},
    };
    for (const Case& c : cases) {
        const auto* target = lib_gui::dock::edit_target(DockLevelViews{{}, c.shown}, c.scope);
        EXPECT_EQ(target ? std::optional(target->level) : std::nullopt, c.target) << c.name;
    }
}

// Two levels, each with a point and the ground with a second one; the dock shows both
// level panes, the system clipboard is a fresh memory clipboard.
struct Routing {
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex ground_point = small.point({1, 1}, lib_model::path::PathPointKind::PathPoint);
    lib_model::graph::NodeIndex upper_point =
        small.point({2, 2}, lib_model::path::PathPointKind::PathPoint, &small.upper);
    LevelKey ground = small.ground;
    LevelKey upper = small.upper;
    std::shared_ptr<lib_utils::clipboard::MemoryClipboard> system =
        std::make_shared<lib_utils::clipboard::MemoryClipboard>();
    plan_views_testing::PlanViews views{std::move(small.model), {small.ground, small.upper}};

    Routing() { lib_utils::clipboard::install_clipboard(system); }

    const ShownLevelPane& pane(const LevelKey& level) { return *views.views().shown_pane(level); }
    // One frame running the operations on the level's plan, in this order.
    void run(const LevelKey& level, bool image, bool copy, bool cut, bool paste) {
        views.gui().frame([&] {
            const ShownLevelPane& target = pane(level);
            if (image) lib_gui::dock::copy_as_image(views.ctx(), target);
            if (copy) lib_gui::dock::copy(views.ctx(), target);
            if (cut) lib_gui::dock::cut(views.ctx(), target);
            if (paste) lib_gui::dock::paste(target);
        });
    }
    // The points a sent paste creates.
    std::size_t pasted_points(const std::vector<lib_model::messenger::Msg>& sent) {
        std::size_t count = 0;
        for (const auto& msg : sent) {
            const auto* execute = msg.get_if<lib_model::messenger::Msg::ExecuteModelCommand>();
            if (!execute) continue;
            const auto* batch = execute->command.get_if<lib_model::commands::model::ModelCmd::SelectionBatch>();
            if (!batch || !batch->description.message || batch->description.message->view() != "history-paste-selection") continue;
            for (const auto& item : *batch->commands) {
                const auto* point = item.get_if<lib_model::commands::path_point::PathPointCmd>();
                if (point && point->is<lib_model::commands::path_point::PathPointCmd::PathPointCreate>()) ++count;
            }
        }
        return count;
    }
};

TEST(LevelEdits, CopyInOneLevelPastesInAnotherThroughTheSharedClipboard) {
    Routing f;
    f.views.viewport(0).set_pp_selected(f.ground_point, true);
    f.run(f.ground, false, true, false, false);
    EXPECT_TRUE(f.views.viewport(0).selection().empty());
    EXPECT_EQ(f.views.plan_clipboard->pathpoints.size(), 1u);
    ASSERT_TRUE(f.system->text());
    EXPECT_TRUE(f.system->text()->starts_with("OVX_CLIPBOARD_V1\n"));

    f.run(f.upper, false, false, false, true);
    const auto sent = requests(f.views);
    EXPECT_EQ(f.pasted_points(sent), 1u);
    EXPECT_TRUE(paste_follow(f.views.viewport(1)).waiting());
    EXPECT_FALSE(paste_follow(f.views.viewport(0)).waiting());
}

TEST(LevelEdits, CopyCutAndPasteOfOneFrameRunInThatOrder) {
    Routing f;
    f.views.viewport(0).set_pp_selected(f.ground_point, true);
    f.run(f.ground, false, true, true, true);
    const auto sent = requests(f.views);
    // Copy, cut and paste in one frame: the copy took the selection, so the cut found
    // nothing to delete; the paste ran with what the copy left.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(f.pasted_points(sent), 1u);
}

TEST(LevelEdits, APasteWaitsForThePanesFirstLayout) {
    Routing f;
    f.views.viewport(0).set_pp_selected(f.ground_point, true);
    f.run(f.ground, false, true, false, false);
    f.views.shown[1].rect.reset();
    f.run(f.upper, false, false, false, true);
    EXPECT_TRUE(requests(f.views).empty());
}

TEST(LevelEdits, CopyAsImageCopiesNoElements) {
    Routing f;
    {
        LevelViewport* vp = &f.views.viewport(0);
        vp->set_pp_selected(f.ground_point, true);
    }
    f.run(f.ground, true, false, false, false);
    EXPECT_TRUE(f.views.plan_clipboard->is_empty());
    EXPECT_FALSE(f.views.viewport(0).selection().empty());  // the image copy keeps the selection
    ASSERT_TRUE(f.system->image());
    EXPECT_GT(f.system->image()->width, 0u);
    EXPECT_FALSE(f.system->text());
}

}  // namespace

}  // namespace level_edits_test
