// The plan's context menus drawn frame by frame on the headless toolkit with real
// pointer and key input: each menu's actions send their one command after the panel
// and close the menu as they should; the path point menu's drafts and comment edits.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "level_viewport_harness.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/testing/layout_checks.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"

namespace context_menu_frame_test {

namespace {

using namespace viewport_testing;
using lib_gui::plan::context_menu::ContextMenuKind;
using lib_gui::plan::context_menu::menu_control_rect;
using lib_gui::plan::context_menu::menu_frame_layout;
using lib_gui::testing::Input;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;

// Members are initialised in the order they are declared, and that order matters: `small` must
// exist before points are added to it, and both ends of the segment before they are joined. A new
// point may go anywhere after `small`, but before whatever uses it.
struct MenuPlanModel {
    model_fixture::SmallModel small;
    NodeIndex decision = small.point({0, 0}, PathPointKind::DecisionPoint);
    NodeIndex supportive = small.point({10, 0}, PathPointKind::PathPoint);
    NodeIndex target = small.point({0, 10}, PathPointKind::TargetPoint);
    NodeIndex third = small.point({20, 0}, PathPointKind::PathPoint);
    lib_model::graph::EdgeIndex segment = small.join(decision, supportive);
    lib_model::SignKey sign = small.sign(decision, small.single);
    MenuPlanModel() {
        // The constructor body runs after all members are set. It gives the sign a second position
        // and the supportive point the comment "old", which the comment tests expect back as the
        // `before` text.
        small.model.signs.get_mut(sign)->pos2 = {3, 3};
        (*small.model.pathpoint_mut(supportive))->comment = "old";
    }
};

// Full viewport frames (plan, inspector windows, menu) with the toolkit's own pointer.
class MenuBench {
public:
    // The model is moved out of the fixture, so a test must read ids and other model data before
    // building the bench. Node and edge indexes are plain members that a test copies first as
    // well. Reading `ground` next to the move is fine, since only the `model` member is moved
    // from.
    explicit MenuBench(MenuPlanModel m) : h_(std::move(m.small.model), m.small.ground) {}

    // Gives tests the harness for the mode, the sent messages and the viewport. Frames should
    // still go through `frame()`, which also advances the clock and collects plan exports.
    Harness& h() { return h_; }
    // The plan exports the frames returned, taken.
    std::vector<lib_gui::plan::context_menu::LevelPlanExportRequest> plan_exports() {
        // The exchange leaves an empty list behind, so a call reports just the exports since the
        // call before it. Even a call that merely checks for emptiness resets the list.
        return std::exchange(plan_exports_, {});
    }

    // Draws one complete frame with the given input. State that depends on an earlier frame, such
    // as hovering or a window's measured size, needs several calls, which is why `open` and
    // `click` run more than one.
    void frame(const Input& input = {}) {
        h_.gui().frame(
            [&] {
                // The plan window starts at the origin and fills the 1280 by 800 display, so
                // positions in the plan's rectangle are also screen positions, and a menu asked
                // for at (300, 300) can be looked up there.
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(1280, 800));
                // Without NoBringToFrontOnFocus a press on the plan would raise its window above
                // the menu panels, and the stacking checks would no longer describe the menus.
                ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
                FrameInput in;
                in.time = time_;
                in.frame = h_.ctx().frame_number();
                const auto shown =
                    h_.vp().run_frame(h_.ctx(), lib_geometry::Rect{{0, 0}, {1280, 800}}, lib_gui::Response{}, in);
                // An export request exists only in the result of the frame that raised it. It is
                // stored here because `click` runs several frames and would otherwise lose it.
                if (shown.report_dialog) plan_exports_.push_back(*shown.report_dialog);
                ImGui::End();
            },
            input);
        // The clock is simulated at 60 frames a second and does not depend on how fast the test
        // runs.
        time_ += 1.0 / 60.0;
    }
    // Sets the mode directly instead of imitating a click on the plan. The first frame lets the
    // toolkit measure the new panel, and the second draws it with that size, so control rectangles
    // are usable when this returns.
    void open(ContextMenuKind::Kind kind) {
        h_.vp().set_ui_mode(h_.ctx(), UiMode{UiMode::ContextMenu{ContextMenuKind{std::move(kind)}}});
        frame();
        frame();
    }
    // Works out the panel's id from the current mode, so a context menu must be open when it is
    // called. Once a click may have closed the menu, use the id kept by `remember_panel`.
    std::string panel() {
        const auto mode = h_.mode();
        return menu_frame_layout(mode->get_if<UiMode::ContextMenu>()->kind, h_.vp().id()).panel_id_text;
    }
    // Presses and releases the primary button on the control drawn under `name`.
    void click(const std::string& name) {
        // The rectangle comes from an earlier frame's drawing, looked up in the remembered panel,
        // so `remember_panel` must have been called before the first click. A failed ASSERT
        // returns from this helper only; the test itself goes on.
        const auto rect = menu_control_rect(h_.ctx(), panel_, name);
        ASSERT_TRUE(rect) << name;
        const ImVec2 at((rect->min.x + rect->max.x) * 0.5f, (rect->min.y + rect->max.y) * 0.5f);
        // The pointer first rests on the control for one frame, then presses, then releases. ImGui
        // works out hovering from the window layout already known, and an ordinary button acts on
        // the release, so collapsing these frames could lose the click.
        frame(Input(at));
        frame(Input(at, true));
        frame(Input(at, false));
        frame(Input(at, false));  // the layout after the click's frame
    }
    // Stored rather than recomputed, because the frames after a closing click have no menu to
    // derive an id from. It remains usable when the same kind of menu is opened again in this
    // bench.
    void remember_panel() { panel_ = panel(); }
    // All of the text arrives in a single frame. Two calls therefore stand for two separate steps
    // of typing, which the comment test uses to show that no command goes out between them.
    void type(const std::string& text) {
        Input in;
        in.typed = text;
        frame(in);
    }
    // The empty frame afterwards releases the key. Without it, two calls with the same key would
    // look like one key held down, and three Backspaces would not be three presses.
    void key(lib_gui::Key key) {
        Input in;
        in.keys_down = {key};
        frame(in);
        frame();
    }

private:
    std::vector<lib_gui::plan::context_menu::LevelPlanExportRequest> plan_exports_;
    // Holds the model and the headless toolkit, so its state lives as long as the bench. Opening a
    // second menu in the same bench therefore meets whatever the first one left in memory.
    Harness h_;
    std::string panel_;
    double time_ = 1.0;
};

// The menu panels shown in the last frame (every window but the plans'), by their
// top-left corner.
std::vector<ImGuiWindow*> menu_panels(std::string_view plan_prefix) {
    std::vector<ImGuiWindow*> panels;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        // ImGui keeps windows of earlier frames in this list and stores child windows beside their
        // parents. Skipping inactive and child windows leaves one entry for each panel shown.
        if (!window->Active || (window->Flags & ImGuiWindowFlags_ChildWindow) != 0) continue;
        const std::string_view name(window->Name);
        // Besides the plans, ImGui's own fallback window, whose name begins with "Debug##", is
        // left out. The result is in ImGui's window order, not sorted by position.
        if (name.starts_with(plan_prefix) || name.starts_with("Debug##")) continue;
        panels.push_back(window);
    }
    return panels;
}

// Each kind of menu opens as a panel of its own at the place it was asked for, with its
// title and at least as wide as its kind asks.
TEST(ContextMenuFrame, EachKindOfMenuOpensAtItsPlaceUnderItsTitle) {
    // The menu kind is built by a function, since it needs indexes that exist only once the model
    // of that case has been made. The lambdas capture nothing and so convert to plain function
    // pointers.
    struct Case {
        const char* title;
        float width;
        ContextMenuKind::Kind (*kind)(const MenuPlanModel&, Pos2 at);
    };
    const Case cases[] = {
        {"Edit pathpoint", 300.0f,
         [](const MenuPlanModel& m, Pos2 at) { return ContextMenuKind::Kind{ContextMenuKind::PathPoint{m.supportive, at}}; }},
        {"Edit path segment", 250.0f,
         [](const MenuPlanModel& m, Pos2 at) { return ContextMenuKind::Kind{ContextMenuKind::PathSegment{m.segment, at}}; }},
        {"Selection", 300.0f, [](const MenuPlanModel&, Pos2 at) { return ContextMenuKind::Kind{ContextMenuKind::Group{at}}; }},
        {"Edit the level", 200.0f,
         [](const MenuPlanModel&, Pos2 at) { return ContextMenuKind::Kind{ContextMenuKind::Level{at, {4.0f, 4.0f}}}; }},
        {"Sign", 200.0f, [](const MenuPlanModel& m, Pos2 at) { return ContextMenuKind::Kind{ContextMenuKind::Sign{at, m.sign}}; }},
    };
    const Pos2 at{140.0f, 260.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MenuPlanModel m;
        // Must come before the move below, because the kind takes its point, segment or sign from
        // the fixture.
        auto kind = c.kind(m, at);
        MenuBench bench(std::move(m));
        bench.open(std::move(kind));
        const auto panels = menu_panels("plan");
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels[0]->Pos.x, at.x);
        EXPECT_EQ(panels[0]->Pos.y, at.y);
        // ContentSize leaves out the window padding, so the minimum width is required of the
        // contents and not merely of the outer frame.
        EXPECT_GE(panels[0]->ContentSize.x, c.width);
        EXPECT_TRUE(lib_gui::testing::find_drawn_text(c.title, panels[0]->Name, false)) << "the title in the panel";
    }
}

// Two plans over the project, each with the same kind of menu open: two panels, each at
// its own place (a menu never takes over another plan's panel).
TEST(ContextMenuFrame, MenusOfTwoPlansAreTwoPanels) {
    // Each level gets its own segment, so both plans can show the same kind of menu for an element
    // of their own.
    model_fixture::SmallModel small;
    const auto ground_edge = small.join(small.point({0, 0}), small.point({10, 0}));
    const auto upper_edge =
        small.join(small.point({0, 0}, PathPointKind::DecisionPoint, &small.upper), small.point({10, 0}, PathPointKind::PathPoint, &small.upper));
    lib_model::commands::ModelHandle model(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    // Both viewports are built over the same model, settings and dispatcher, so the two menus are
    // told apart by the plan they belong to and not by separate data.
    LevelViewport left(small.ground, model, settings, dispatcher);
    LevelViewport right(small.upper, model, settings, dispatcher);
    lib_gui::testing::Headless gui(ImVec2(1280, 800));
    const Pos2 left_at{100.0f, 200.0f};
    const Pos2 right_at{800.0f, 300.0f};
    // Both plans are drawn inside one toolkit frame, side by side and 640 wide. Drawing them in
    // separate frames would not show whether their panels collide. The shared "plan_" prefix lets
    // `menu_panels` filter out both windows.
    const auto frame = [&] {
        gui.frame([&] {
            double time = 1.0;
            for (auto [viewport, x] : {std::pair{&left, 0.0f}, std::pair{&right, 640.0f}}) {
                ImGui::SetNextWindowPos(ImVec2(x, 0));
                ImGui::SetNextWindowSize(ImVec2(640, 800));
                ImGui::Begin(x == 0.0f ? "plan_left" : "plan_right", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
                FrameInput in;
                in.time = time;
                in.frame = gui.ctx().frame_number();
                (void)viewport->run_frame(gui.ctx(), lib_geometry::Rect{{x, 0}, {x + 640.0f, 800}}, lib_gui::Response{},
                                          in);
                ImGui::End();
            }
        });
    };
    // One frame without menus lets both plans be drawn before either is given a mode.
    frame();
    left.set_ui_mode(gui.ctx(), UiMode{UiMode::ContextMenu{ContextMenuKind{ContextMenuKind::PathSegment{ground_edge, left_at}}}});
    right.set_ui_mode(gui.ctx(), UiMode{UiMode::ContextMenu{ContextMenuKind{ContextMenuKind::PathSegment{upper_edge, right_at}}}});
    frame();
    frame();
    // Checked after the frames with both menus open: drawing one plan's menu must not have ended
    // the other's mode.
    ASSERT_TRUE(left.ui_mode() && left.ui_mode()->is<UiMode::ContextMenu>());
    ASSERT_TRUE(right.ui_mode() && right.ui_mode()->is<UiMode::ContextMenu>());
    std::vector<Pos2> corners;
    for (const ImGuiWindow* panel : menu_panels("plan_")) corners.push_back(Pos2{panel->Pos.x, panel->Pos.y});
    // The window list has no promised left-to-right order, so the corners are sorted by x: 100 for
    // the left menu, then 800 for the right one.
    std::sort(corners.begin(), corners.end(), [](Pos2 a, Pos2 b) { return a.x < b.x; });
    EXPECT_EQ(corners, (std::vector<Pos2>{left_at, right_at}));
}

TEST(ContextMenuFrame, SegmentMenuDeletesOrSplitsItsSegment) {
    MenuPlanModel m;
    const auto segment = m.segment;
    // The delete command names the segment by its id, while the menu is opened by edge index. The
    // id has to be read before the model moves into the bench.
    const auto segment_id = (*m.small.model.paths.edge_weight(segment)).id;
    MenuBench bench(std::move(m));
    bench.open(ContextMenuKind::PathSegment{segment, {300, 300}});
    bench.remember_panel();
    bench.click("context-segment-split");
    ASSERT_TRUE(bench.h().mode());
    // Splitting does not finish in the menu: the context menu mode is replaced by the mode that
    // places the new point, so a mode is still set.
    EXPECT_TRUE(bench.h().mode()->is<UiMode::NewPathPointBySplittingSegment>());

    // Opening again replaces the splitting mode. The panel remembered above still fits, as the
    // kind of menu and the plan are the same.
    bench.open(ContextMenuKind::PathSegment{segment, {300, 300}});
    bench.click("context-segment-delete");
    EXPECT_FALSE(bench.h().mode());
    const auto sent = of_kind<Msg::ExecutePathSegmentCommand>(bench.h().sent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, (PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{segment_id, std::nullopt}}));
}

TEST(ContextMenuFrame, SignMenuActionsCloseInTheirFrameAndSendAfterThePanel) {
    struct Case {
        std::string control;
        bool closes;
    };
    // Each case gets a fresh model and bench, so messages or an already deleted sign from one
    // action cannot affect the next.
    for (const Case& c : {Case{"context-sign-regenerate", true}, Case{"context-sign-delete", true}, Case{"close", true}}) {
        SCOPED_TRACE(c.control);
        MenuPlanModel m;
        const auto sign = m.sign;
        MenuBench bench(std::move(m));
        bench.open(ContextMenuKind::Sign{{300, 300}, sign});
        bench.remember_panel();
        bench.click(c.control);
        // Having no mode at all means the menu is closed. With `closes` true, the left side must
        // be true as well.
        EXPECT_EQ(!bench.h().mode().has_value(), c.closes);
        const auto sent = of_kind<Msg::ExecuteSignCommand>(bench.h().sent());
        if (c.control == "context-sign-regenerate") {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].command, (SignCmd{SignCmd::SignMsgGenerateForSign{sign}}));
        } else if (c.control == "context-sign-delete") {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].command, (SignCmd{SignCmd::SignRemove{sign, std::nullopt}}));
        } else {
            // The close button ends the menu without sending any sign command.
            EXPECT_TRUE(sent.empty());
        }
    }
}

TEST(ContextMenuFrame, LevelMenuAddsAPointWhereTheMenuWasOpenedAndAsksForThePlanExport) {
    MenuPlanModel m;
    const auto level = m.small.ground;
    MenuBench bench(std::move(m));
    // The first pair is the screen position of the panel, the second the position in the plan that
    // the menu keeps for a new point.
    bench.open(ContextMenuKind::Level{{300, 300}, {12.5f, -4.0f}});
    bench.remember_panel();
    // Panning meanwhile does not move the new point.
    set_view(bench.h().vp(), lib_gui::plan::viewport::ViewTransform{
        bench.h().vp().view().scale, bench.h().vp().view().pan_offset + lib_geometry::Vec2{40, 40}});
    // The view has been panned by (40, 40) since opening. A position worked out anew from the
    // screen would differ, while the command checked below still carries (12.5, -4).
    bench.click("context-level-add-point");
    EXPECT_FALSE(bench.h().mode());
    const auto sent = of_kind<Msg::ExecutePathPointCommand>(bench.h().sent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, (PathPointCmd{PathPointCmd::PathPointCreate{level, {12.5f, -4.0f}, std::nullopt}}));
    EXPECT_TRUE(bench.plan_exports().empty());

    // Without a drawing the drawing actions are disabled: a click does nothing.
    using lib_gui::plan::context_menu::LevelPlanExportRequest;
    using lib_gui::plan::context_menu::PlanFileFormat;
    bench.open(ContextMenuKind::Level{{300, 300}, {1, 1}});
    bench.click("context-level-drawing");
    bench.click("context-level-remove-drawing");
    // The menu is still open after both clicks. An action that had run and closed it would fail
    // here, even if it had sent no level command.
    EXPECT_TRUE(bench.h().mode());
    EXPECT_TRUE(of_kind<Msg::ExecuteLevelCommand>(bench.h().sent()).empty());

    // The plan export: the frame of the click returns a request for this level in the
    // chosen format, once.
    EXPECT_TRUE(bench.plan_exports().empty());
    // This click unfolds the choice of formats and the next one picks PDF. After the menu is
    // reopened, the SVG choice is pressed without this step, so the test also relies on the
    // choices still being shown then.
    bench.click("context-level-export-plan");
    bench.click("context-level-export-pdf");
    EXPECT_FALSE(bench.h().mode());
    // A click spans four frames, and every frame's request would be collected. Exactly one element
    // shows that the request is raised in a single frame.
    EXPECT_EQ(bench.plan_exports(), (std::vector{LevelPlanExportRequest{level, PlanFileFormat::Pdf}}));
    bench.open(ContextMenuKind::Level{{300, 300}, {1, 1}});
    bench.click("context-level-export-svg");
    EXPECT_EQ(bench.plan_exports(), (std::vector{LevelPlanExportRequest{level, PlanFileFormat::Svg}}));
}

TEST(ContextMenuFrame, PointMenuKindChangeIsOneBatchAndDeleteClosesTheMenu) {
    MenuPlanModel m;
    const auto point = m.supportive;
    const auto id = m.small.id_of(point);
    MenuBench bench(std::move(m));
    bench.open(ContextMenuKind::PathPoint{point, {300, 200}});
    bench.remember_panel();
    bench.click("context-point-decision");
    // Kept in a named variable because `batch` below points into its first message.
    auto models = of_kind<Msg::ExecuteModelCommand>(bench.h().sent());
    ASSERT_EQ(models.size(), 1u);
    const auto* batch = models[0].command.get_if<ModelCmd::SelectionBatch>();
    ASSERT_NE(batch, nullptr);
    // The size counts the commands inside the batch: three commands travel in one message, so the
    // kind change arrives as one unit.
    EXPECT_EQ(batch->commands->size(), 3u);
    EXPECT_TRUE(bench.h().mode());  // a kind change keeps the menu open

    // No reopening is needed. The last frame of the previous click has already drawn the menu for
    // the new kind, so this click uses the updated layout.
    bench.click("context-point-delete");
    EXPECT_FALSE(bench.h().mode());
    const auto points = of_kind<Msg::ExecutePathPointCommand>(bench.h().sent());
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].command, (PathPointCmd{PathPointCmd::PathPointDelete{id, std::nullopt}}));
}

TEST(ContextMenuFrame, ACommentIsSentOncePerEditWithTheTextStoredAtItsStart) {
    MenuPlanModel m;
    const auto point = m.supportive;
    const auto id = m.small.id_of(point);
    MenuBench bench(std::move(m));
    bench.open(ContextMenuKind::PathPoint{point, {300, 200}});
    bench.remember_panel();
    bench.click("context-point-comment");
    // "ab" and "c" come in separate frames, so a command sent for each change of the text would
    // already be visible in the check below.
    bench.type("ab");
    bench.type("c");
    EXPECT_TRUE(of_kind<Msg::ExecutePathPointCommand>(bench.h().sent()).empty()) << "no command per keystroke";
    // Escape (the plan's) or a press on the plan closes the menu before the field sees
    // the keyboard go: the edit is still sent, once.
    bench.h().vp().exit_ui_mode(bench.h().ctx());
    // Read without drawing another frame: leaving the mode must itself hand over the unfinished
    // edit, since the text field is not drawn again.
    const auto sent = of_kind<Msg::ExecutePathPointCommand>(bench.h().sent());
    ASSERT_EQ(sent.size(), 1u);
    const auto* comment = sent[0].command.get_if<PathPointCmd::PathPointSetComment>();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->point, id);
    EXPECT_EQ(comment->before, "old");
    // Looks for "abc" anywhere in the text, because the click decides where in "old" the caret
    // lands and the test does not fix that place.
    EXPECT_EQ(comment->after.find("abc") != std::string::npos, true) << comment->after;
}

TEST(ContextMenuFrame, EnterStartsANewCommentLineAndCommandEnterEndsTheEdit) {
    MenuPlanModel m;
    const auto point = m.supportive;
    MenuBench bench(std::move(m));
    bench.open(ContextMenuKind::PathPoint{point, {300, 200}});
    bench.remember_panel();
    bench.click("context-point-comment");
    bench.type("ab");
    bench.key(lib_gui::Key::Enter);
    bench.type("c");
    EXPECT_TRUE(of_kind<Msg::ExecutePathPointCommand>(bench.h().sent()).empty()) << "Enter is a line break";
    // Put together by hand because `key` sends no modifiers. The plain frame afterwards releases
    // the keys, as `key` would do.
    Input command_enter;
    command_enter.keys_down = {lib_gui::Key::Enter};
    command_enter.modifiers = lib_gui::Modifiers::command();
    bench.frame(command_enter);
    bench.frame();
    const auto sent = of_kind<Msg::ExecutePathPointCommand>(bench.h().sent());
    ASSERT_EQ(sent.size(), 1u);
    const auto* comment = sent[0].command.get_if<PathPointCmd::PathPointSetComment>();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->before, "old");
    // The typed parts must be joined by exactly one line break, while the old text may stand
    // before or after them.
    EXPECT_NE(comment->after.find("ab\nc"), std::string::npos) << comment->after;
    EXPECT_TRUE(bench.h().mode()) << "the menu stays open";
}

TEST(ContextMenuFrame, TheNewDestinationDraftSurvivesEscapeButNotTheCloseButton) {
    MenuPlanModel m;
    const auto target = m.target;
    MenuBench bench(std::move(m));
    // The target point has no destination yet, so its menu offers to create one. The name typed
    // here remains a draft and is not confirmed with Enter.
    bench.open(ContextMenuKind::PathPoint{target, {300, 200}});
    bench.remember_panel();
    bench.click("context-target-new");
    bench.click("context-target-name");
    bench.type("Lobby");
    bench.h().vp().exit_ui_mode(bench.h().ctx());  // as Escape or a press on the plan does
    bench.frame();

    // Same point, same bench: the draft has to come back from what the toolkit or the plan
    // remembers, since nothing was written to the model.
    bench.open(ContextMenuKind::PathPoint{target, {300, 200}});
    EXPECT_TRUE(menu_control_rect(bench.h().ctx(), bench.panel(), "context-target-name")) << "the mode came back";
    // Closing with the button is the explicit way to give up the draft, unlike leaving the mode
    // above, so the next opening starts without it.
    bench.click("close");
    EXPECT_FALSE(bench.h().mode());
    bench.open(ContextMenuKind::PathPoint{target, {300, 200}});
    // Unbound again: the draft mode was forgotten, so no name field is drawn.
    auto* rects = bench.h().ctx().memory().get<lib_gui::plan::context_menu::MenuControlRects>(
        lib_gui::plan::context_menu::menu_control_rects_id(bench.panel()));
    ASSERT_NE(rects, nullptr);
    // Rectangles recorded by earlier frames stay in memory, and the name field's old one would
    // still be found. After clearing, the next frame records only controls that are really drawn.
    rects->rects.clear();
    bench.frame();
    EXPECT_FALSE(menu_control_rect(bench.h().ctx(), bench.panel(), "context-target-name"));
    EXPECT_TRUE(of_kind<Msg::ExecuteModelCommand>(bench.h().sent()).empty()) << "nothing was created";
}

TEST(ContextMenuFrame, NumberModeRefusesABadNumberAndCreatesAGoodOne) {
    MenuPlanModel m;
    // Set before the bench takes the model, so the menu starts new destinations in number mode.
    m.small.model.default_destination_msg_mode = lib_model::dest_dict::model::MessageAtomMode::Integer;
    const auto target = m.target;
    MenuBench bench(std::move(m));
    bench.open(ContextMenuKind::PathPoint{target, {300, 200}});
    bench.remember_panel();
    bench.click("context-target-new");
    bench.click("context-target-name");
    // The digits are followed by a letter, so the text is not a whole number and Enter must send
    // nothing.
    bench.type("12a");
    bench.key(lib_gui::Key::Enter);
    EXPECT_TRUE(of_kind<Msg::ExecuteModelCommand>(bench.h().sent()).empty());

    bench.click("context-target-name");
    // One Backspace for each character of "12a", which is still in the field after being refused.
    // Each call includes its release frame, so they count as three presses.
    bench.key(lib_gui::Key::Backspace);
    bench.key(lib_gui::Key::Backspace);
    bench.key(lib_gui::Key::Backspace);
    bench.type("+12");
    bench.key(lib_gui::Key::Enter);
    const auto sent = of_kind<Msg::ExecuteModelCommand>(bench.h().sent());
    // One message in all: "+12" with its explicit sign is accepted, and the refused "12a" has not
    // been sent late.
    ASSERT_EQ(sent.size(), 1u);
}

// The menu's panel and the pop-up opened last, after a few frames: the pop-up is shown,
// above the menu and inside the application window.
void expect_popup_over_menu(MenuBench& bench) {
    // A pop-up needs a few frames after the click to be measured and placed, and checking earlier
    // could meet it while still hidden.
    for (int i = 0; i < 3; ++i) bench.frame();
    const ImGuiContext& g = *GImGui;
    // Must be an ASSERT, since the last element of an empty stack is read next.
    ASSERT_GT(g.OpenPopupStack.Size, 0);
    ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    // The menu's window name is its panel id with "##" in front, which ImGui treats as an id
    // without a visible title.
    ImGuiWindow* menu = ImGui::FindWindowByName(("##" + bench.panel()).c_str());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(popup->Active && !popup->Hidden);
    EXPECT_GT(popup->Size.x, 100.0f) << "no sliver";
    // The display index counts from back to front, so the larger number is the window drawn on
    // top.
    EXPECT_GT(ImGui::FindWindowDisplayIndex(popup), ImGui::FindWindowDisplayIndex(menu));
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    EXPECT_GE(popup->Pos.y, 0.0f);
    // The half pixel allows for rounding of window positions and sizes.
    EXPECT_LE(popup->Pos.y + popup->Size.y, display.y + 0.5f);
}

// Both menus name the control "context-point-sign-type". Each block builds its own bench, so no
// pop-up from the first is left open in the second.
TEST(ContextMenuFrame, TheSignTypeCombosOfThePointAndSignMenusOpenAboveTheMenu) {
    {
        SCOPED_TRACE("sign menu");
        MenuPlanModel m;
        const auto sign = m.sign;
        MenuBench bench(std::move(m));
        bench.open(ContextMenuKind::Sign{{300, 300}, sign});
        bench.remember_panel();
        bench.click("context-point-sign-type");
        expect_popup_over_menu(bench);
    }
    {
        SCOPED_TRACE("point menu, create new sign");
        MenuPlanModel m;
        const auto point = m.decision;
        MenuBench bench(std::move(m));
        bench.open(ContextMenuKind::PathPoint{point, {300, 200}});
        bench.remember_panel();
        // The point menu shows the type combo only as part of creating a sign, so that part is
        // opened first.
        bench.click("context-point-create-sign");
        bench.click("context-point-sign-type");
        expect_popup_over_menu(bench);
    }
}

TEST(ContextMenuFrame, MenusOpenedNearAnEdgeStayInsideTheWindowNextToTheirClick) {
    // The flags say which corner of the menu should touch the click. With both false it is the top
    // left one, as usual when there is room.
    struct Case {
        const char* name;
        lib_geometry::Pos2 click;
        bool left_of_click;
        bool above_click;
    };
    // The display is 1280 by 800. A click at y = 790 leaves 10 pixels below, so the menu goes
    // above it; one at x = 1275 leaves 5 to the right, so the menu goes to its left.
    for (const Case& c : {Case{"bottom", {300, 790}, false, true}, Case{"right", {1275, 200}, true, false},
                          Case{"bottom-right", {1275, 795}, true, true}, Case{"room", {300, 200}, false, false}}) {
        SCOPED_TRACE(c.name);
        MenuPlanModel m;
        const auto point = m.decision;
        MenuBench bench(std::move(m));
        bench.open(ContextMenuKind::PathPoint{point, c.click});
        bench.remember_panel();
        bench.frame();
        const ImGuiWindow* menu = ImGui::FindWindowByName(("##" + bench.panel()).c_str());
        ASSERT_NE(menu, nullptr);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        EXPECT_GE(menu->Pos.x, 0.0f);
        EXPECT_GE(menu->Pos.y, 0.0f);
        EXPECT_LE(menu->Pos.x + menu->Size.x, display.x + 0.5f);
        EXPECT_LE(menu->Pos.y + menu->Size.y, display.y + 0.5f);
        // A corner of the menu stays at the click.
        EXPECT_FLOAT_EQ(c.left_of_click ? menu->Pos.x + menu->Size.x : menu->Pos.x, c.click.x);
        // For the "bottom" case this compares Pos.y + Size.y with 790; for "room" it compares
        // Pos.y with 200.
        EXPECT_FLOAT_EQ(c.above_click ? menu->Pos.y + menu->Size.y : menu->Pos.y, c.click.y);
    }
}

// A point's menu is as wide as its grid needs, whatever the point's kind: its labels
// ("Message aggregation"), its kind's choices ("Supportive"), a target's binding choices
// and a decision point's route options ("Keep only shortest route per target") are
// drawn whole, inside the menu.
TEST(ContextMenuFrame, ThePathPointMenuShowsItsLabelsAndChoicesWhole) {
    struct Case {
        // A pointer to a member picks the point, because every case builds a model of its own and
        // an index is needed from that model.
        NodeIndex MenuPlanModel::*point;
        std::vector<lib_i18n::MessageId> texts;
    };
    const std::vector<lib_i18n::MessageId> kinds{"context-point-decision", "context-point-target",
                                                 "context-point-supportive"};
    // Takes the list by value and appends the three kind choices, so each case lists only the
    // texts particular to its point.
    const auto with_kinds = [&](std::vector<lib_i18n::MessageId> texts) {
        texts.insert(texts.end(), kinds.begin(), kinds.end());
        return texts;
    };
    const Case cases[] = {
        Case{&MenuPlanModel::decision, with_kinds({"context-point-aggregation", "context-point-routes",
                                                    "context-point-shortest-route", "context-point-sync-expansion"})},
        Case{&MenuPlanModel::target, with_kinds({"context-target-bind", "context-target-new", "context-target-unbound"})},
        Case{&MenuPlanModel::supportive, with_kinds({})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - &cases[0]));
        MenuPlanModel m;
        // Copied out before the fixture is moved into the bench.
        const auto point = m.*c.point;
        MenuBench bench(std::move(m));
        bench.open(ContextMenuKind::PathPoint{point, {300, 200}});
        bench.remember_panel();
        bench.frame();
        const ImGuiWindow* menu = ImGui::FindWindowByName(("##" + bench.panel()).c_str());
        ASSERT_NE(menu, nullptr);
        // The right edge of the area inside the padding, plus half a pixel for rounding. Text
        // reaching beyond it would run into the border.
        const float inner_right = menu->Pos.x + menu->Size.x - menu->WindowPadding.x + 0.5f;
        for (const lib_i18n::MessageId& id : c.texts) {
            const std::string text = lib_gui::i18n::text(bench.h().ctx(), id);
            const auto words = lib_gui::testing::drawn_words();
            // The text's last word, drawn whole (clipped text would still be drawn whole
            // only when it fits, so compare its right end with the menu's inner edge).
            const std::string last = text.substr(text.find_last_of(' ') + 1);
            bool found = false;
            for (const auto& word : words) {
                // The same word may be drawn elsewhere, so words left of, above or below the menu
                // are skipped. A word too far right is deliberately not skipped: that is the
                // overflow the check below must catch.
                if (word.text != last || word.min.x < menu->Pos.x || word.min.y < menu->Pos.y ||
                    word.max.y > menu->Pos.y + menu->Size.y) {
                    continue;
                }
                found = true;
                EXPECT_LE(word.max.x, inner_right) << text;
            }
            // Without this, a text that was not drawn at all would pass, since the width check
            // would never have run.
            EXPECT_TRUE(found) << text;
        }
        // The close button at the menu's right end, however wide the grid made it.
        bench.frame();
        const auto close = menu_control_rect(bench.h().ctx(), bench.panel(), "close");
        ASSERT_TRUE(close.has_value());
        EXPECT_NEAR(close->max.x, menu->Pos.x + menu->Size.x - menu->WindowPadding.x, 1.5f);
    }
}

// The menu of a narrower point after a wider one's is as narrow as when it is opened
// first: the menu keeps no width of an earlier frame.
TEST(ContextMenuFrame, APointsMenuIsAsWideAsItsOwnKindNeeds) {
    // Opens the menu even when another one is still open, then gives the layout one more frame to
    // settle. A missing window counts as width 0, which fails the comparisons below.
    const auto width_of = [](MenuBench& bench, NodeIndex point) {
        bench.open(ContextMenuKind::PathPoint{point, {300, 200}});
        bench.frame();
        const ImGuiWindow* menu = ImGui::FindWindowByName(("##" + bench.panel()).c_str());
        return menu != nullptr ? menu->Size.x : 0.0f;
    };
    MenuPlanModel fresh_model;
    const NodeIndex supportive = fresh_model.supportive;
    MenuBench fresh(std::move(fresh_model));
    // The reference width, taken from a bench in which no other menu has been opened.
    const float alone = width_of(fresh, supportive);

    MenuPlanModel m;
    const NodeIndex decision = m.decision;
    MenuBench bench(std::move(m));
    const float wide = width_of(bench, decision);
    // The decision point's menu really has to be the wider one, or the last comparison could not
    // show that a leftover width is dropped.
    EXPECT_GT(wide, alone);
    // Measured in the same bench straight after the wide menu, so any width carried over would
    // show as more than a pixel of difference.
    EXPECT_NEAR(width_of(bench, supportive), alone, 1.0f);
}

}  // namespace

}  // namespace context_menu_frame_test
