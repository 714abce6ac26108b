// Destinations dragged out of the dock's dictionary pane onto a level pane of the same
// dock, frame by frame in the planner's order (the drag's Escape, the dock, the drag
// session): a drop on a target point binds it, a drop on empty plan creates a bound
// target there, a release elsewhere or Escape places nothing, and a placement of
// several is finished through the dock's own messenger even after its level tab closed.

#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <optional>
#include <vector>

#include "level_viewport_probe.hpp"
#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "plan_views_fixture.hpp"

namespace dock_destination_drag_test {

namespace {

using namespace plan_views_testing;
using lib_gui::dock::DockViewCtl;
using lib_gui::dock::Pane;
using lib_gui::dock::TileId;
using lib_gui::dock::Tree;
using lib_gui::testing::Input;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::commands::model::ModelCmd;
using lib_model::path::PathPointKind;

constexpr Rect kDockDragArea{Pos2{0, 0}, Pos2{1280, 800}};

// The planner's dock over the small model: the ground level in its tab (left), the
// dictionary pane below right; a target point on the ground at (10, 10), destinations
// on the ground.
struct DockDragScene {
    model_fixture::SmallModel small;
    DestinationId first = destination("First");
    DestinationId second = destination("Second");
    DestinationId third = destination("Third");
    lib_model::graph::NodeIndex target = small.point({10, 10}, PathPointKind::TargetPoint);
    PathPointId target_id = small.id_of(target);
    LevelKey ground = small.ground;
    PlanViews views{std::move(small.model), {small.ground}};
    std::unique_ptr<DockViewCtl> dock;
    Tree tree;

    DockDragScene() {
        auto [ctl, made] = DockViewCtl::create(
            lib_gui::dock::DockHandles{views.model(), views.settings(), &views.dispatcher()});
        dock = std::move(ctl);
        tree = std::move(made);
        dock->open_level_tab(tree, views.give_viewport(0));
        frame(Input(ImVec2(-1, -1)));
        frame(Input(ImVec2(-1, -1)));
        (void)views.sent();
    }

    DestinationId destination(const char* text) {
        lib_model::dest_dict::model::Destination d;
        d.id = DestinationId::new_v4();
        d.msg.text = text;
        d.level_key = small.ground;
        return small.model.destination_dictionary_mut().insert_destination(std::move(d));
    }

    // One frame of the planner's window: NoMove like the project window, so a press on a
    // pane's empty space moves nothing.
    void frame(const Input& input) {
        views.gui().frame(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(kDockDragArea.width(), kDockDragArea.height()));
                ImGui::Begin("planner", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
                (void)dock->handle_destination_drag_shortcuts(views.ctx());
                dock->show_in(tree, views.ctx(), kDockDragArea);
                dock->handle_destination_drag_session(tree, views.ctx());
                ImGui::End();
            },
            input);
    }
    static Input at(Pos2 p, bool down) { return Input(ImVec2(p.x, p.y), down); }

    Rect pane_rect(const Pane& pane) const {
        const TileId id = *lib_gui::dock::find_pane(tree.tiles, [&](const Pane& p) { return p == pane; });
        return dock->last_layout.rects.at(id);
    }
    Pos2 on_plan(Pos2 model) const { return views.viewports[0]->view().model_to_screen(model); }

    // A drag of `ids` starts while the pointer is pressed on the dictionary pane (as the
    // pane hands over a drag started on its rows), and the pointer travels with the
    // button held to `to`.
    void drag_from_dictionary(const std::vector<DestinationId>& ids, Pos2 to) {
        const Pos2 from = pane_rect(Pane{Pane::DestinationDictionary{}}).center();
        frame(at(from, false));
        dock->start_destination_drag(ids);
        frame(at(from, true));
        ASSERT_TRUE(dock->destination_drag()) << "the dock took the dictionary's payload";
        for (int step = 1; step <= 4; ++step) {
            const float t = static_cast<float>(step) / 4.0f;
            frame(at(Pos2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, true));
        }
    }
    void click(Pos2 p) {
        frame(at(p, true));
        frame(at(p, false));
    }
    void escape() {
        Input in;
        in.keys_down = {lib_gui::Key::Escape};
        frame(in);
        frame(Input());
    }
};

TEST(DockDestinationDrag, OneDestinationFromTheDictionaryPane) {
    struct DropCase {
        const char* name;
        enum class End { OnTarget, OnEmptyPlan, OnTheDictionary, Escape } end;
    };
    const DropCase cases[] = {
        {"released on the target point binds it", DropCase::End::OnTarget},
        {"released on empty plan creates a bound target there", DropCase::End::OnEmptyPlan},
        {"released over no plan places nothing", DropCase::End::OnTheDictionary},
        {"Escape ends the drag", DropCase::End::Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockDragScene s;
        const Pos2 target = s.on_plan({10, 10});
        const Pos2 empty = s.on_plan({30, 25});
        const Pos2 dictionary = s.pane_rect(Pane{Pane::DestinationDictionary{}}).center();
        ASSERT_TRUE(s.pane_rect(Pane{Pane::PathNetwork{s.ground}}).contains(target));
        ASSERT_TRUE(s.pane_rect(Pane{Pane::PathNetwork{s.ground}}).contains(empty));
        using End = DropCase::End;
        const Pos2 to = c.end == End::OnTarget ? target : c.end == End::OnEmptyPlan ? empty : dictionary;
        s.drag_from_dictionary({s.first}, to);
        if (c.end == End::OnTarget) {
            // The plan under the pointer knows the target a release would bind.
            EXPECT_EQ(render_context(*s.views.viewports[0]).destination_drag_hover_target(), s.target_id);
            EXPECT_TRUE(s.views.viewports[0]->destination_drop().drag_active());
        }
        if (c.end == End::Escape) s.escape();
        else s.frame(DockDragScene::at(to, false));
        EXPECT_FALSE(s.dock->destination_drag());
        EXPECT_FALSE(s.views.viewports[0]->destination_drop().drag_active());

        const auto commands = plan_views_of_kind<Msg::ExecuteModelCommand>(s.views.sent());
        if (c.end == End::OnTarget) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].command, (ModelCmd{ModelCmd::DestinationDropOntoTarget{s.first, s.target_id}}));
            EXPECT_EQ(render_context(*s.views.viewports[0]).destination_drag_pulses().size(), 1u);
        } else if (c.end == End::OnEmptyPlan) {
            ASSERT_EQ(commands.size(), 1u);
            const auto* create = commands[0].command.get_if<ModelCmd::DestinationDropCreateTarget>();
            ASSERT_TRUE(create);
            EXPECT_EQ(create->destination, s.first);
            EXPECT_EQ(create->level, s.ground);
            EXPECT_NEAR(create->pos.x, 30.0f, 0.01f);
            EXPECT_NEAR(create->pos.y, 25.0f, 0.01f);
        } else {
            EXPECT_TRUE(commands.empty());
        }
    }
}

TEST(DockDestinationDrag, APlacementIsFinishedByTheDockAfterItsLevelTabClosed) {
    DockDragScene s;
    const Pos2 plan = s.on_plan({30, 25});
    s.drag_from_dictionary({s.first, s.second, s.third}, plan);
    s.frame(DockDragScene::at(plan, false));
    ASSERT_TRUE(s.dock->destination_drag() && s.dock->destination_drag()->placement_mode);
    s.click(s.on_plan({10, 10}));
    EXPECT_EQ(s.dock->destination_drag()->destination_ids, (std::vector<DestinationId>{s.second, s.third}));
    // The tab closes: the dock has no level viewport left; Escape still ends the batch.
    ASSERT_TRUE(s.dock->close_level_tab(s.tree, s.ground, nullptr));
    s.frame(DockDragScene::at(plan, false));
    EXPECT_TRUE(s.dock->destination_drag());
    s.escape();
    EXPECT_FALSE(s.dock->destination_drag());

    std::vector<Msg> batch;
    for (Msg& msg : s.views.sent()) {
        if (msg.is<Msg::BeginModelCommandBatch>() || msg.is<Msg::ExecuteModelCommandInBatch>() ||
            msg.is<Msg::FinishModelCommandBatch>() || msg.is<Msg::ExecuteModelCommand>()) {
            batch.push_back(std::move(msg));
        }
    }
    EXPECT_EQ(batch,
              (std::vector<Msg>{
                  Msg{Msg::BeginModelCommandBatch{
                      lib_model::commands::CommandDescription::plain("history-drop-target-destinations")}},
                  Msg{Msg::ExecuteModelCommandInBatch{ModelCmd{ModelCmd::DestinationDropOntoTarget{s.first, s.target_id}}}},
                  Msg{Msg::FinishModelCommandBatch{}},
              }));
}

}  // namespace

}  // namespace dock_destination_drag_test
