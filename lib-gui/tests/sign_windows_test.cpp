// The sign inspector windows of a level viewport: where a window opens and how it is
// kept inside the plan, opening and focusing by pin clicks, closing (button, Escape,
// a deleted sign), moving by its surface, its width and title strip, and the table's
// own end on the bus.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "level_viewport_harness.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "sign_messages_fixture.hpp"
#include "lib_gui/plan/viewport/sign_windows/sign_window.hpp"
#include "lib_gui/testing/layout_checks.hpp"
#include "lib_gui/toolkit/repaint.hpp"
#include "lib_gui/views/keyboard_router.hpp"

namespace sign_windows_test {

namespace {

using namespace viewport_testing;
using lib_gui::plan::viewport::clamp_window_position;
using lib_gui::plan::viewport::kSignInspectorWindowSize;
using lib_gui::plan::viewport::sign_inspector_offset_factor;
using lib_gui::plan::viewport::sign_inspector_top_left;
using lib_gui::testing::Input;
using lib_model::graph::NodeIndex;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::FaceConfiguration;

TEST(SignInspectorPlacement, WindowsOpenOnTheLabelsSideAndStayInsideThePlan) {
    struct Case {
        std::string name;
        Vec2 label;
        Pos2 top_left;
    };
    // Anchor (500, 400), base size 10, factor 2, window 100 × 50.
    const std::vector<Case> cases{
        {"down-right", {1, 1}, {520, 420}},
        {"up-left: above and to the left", {-1, -1}, {380, 330}},
        {"right and up", {1, -0.5f}, {520, 340}},
        {"zero vector: below and to the right", {0, 0}, {500, 400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign_inspector_top_left({500, 400}, c.label, 10.0f, 2.0f, 100.0f, 50.0f), c.top_left) << c.name;
    }
    EXPECT_EQ(sign_inspector_offset_factor(FaceConfiguration::SingleSided), 1.8f);
    EXPECT_EQ(sign_inspector_offset_factor(FaceConfiguration::DoubleSidedFlat), 1.8f);
    EXPECT_EQ(sign_inspector_offset_factor(FaceConfiguration::MultiSided), 3.0f);
    EXPECT_EQ(sign_inspector_offset_factor(FaceConfiguration::FingerPost), 3.0f);

    const Rect plan{{0, 0}, {400, 300}};
    struct Clamp {
        Pos2 wanted;
        Vec2 size;
        Pos2 placed;
    };
    for (const Clamp& c : {Clamp{{-20, 10}, {100, 50}, {0, 10}}, Clamp{{350, 290}, {100, 50}, {300, 250}},
                           Clamp{{50, 50}, {500, 400}, {0, 0}} /* larger than the plan: its left and top edge */}) {
        EXPECT_EQ(clamp_window_position(plan, c.wanted.x, c.wanted.y, c.size.x, c.size.y), c.placed);
    }
}

struct InspectorPlanModel {
    model_fixture::SmallModel small;
    NodeIndex decision = small.point({0, 0}, PathPointKind::DecisionPoint);
    lib_model::SignKey first = small.sign(decision, small.single);
    lib_model::SignKey second = small.sign(decision, small.single);
    InspectorPlanModel() {
        small.model.signs.get_mut(first)->pos2 = {3, 3};
        small.model.signs.get_mut(second)->pos2 = {20, 3};
    }
};

// The corner a press takes to move `window`: on its title strip, left of its title.
ImVec2 title_strip(const lib_gui::testing::ShownWindow& window) {
    return ImVec2(window.rect.min.x + 6.0f, window.rect.min.y + 6.0f);
}

// Drags with the primary button from `from` to `to` in a few steps, then lets go.
void drag(Harness& h, ImVec2 from, ImVec2 to) {
    plan_frame(h, Input(from));
    plan_frame(h, Input(from, true));
    for (int step = 1; step <= 4; ++step) {
        const float f = static_cast<float>(step) / 4.0f;
        plan_frame(h, Input(ImVec2(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f), true));
    }
    plan_frame(h, Input(to, false));
}

// The plan of two signs with the first sign's window open and drawn.
struct FirstWindowOpen {
    InspectorPlanModel m;
    lib_model::SignKey first = m.first;
    lib_model::SignKey second = m.second;
    Harness h{std::move(m.small.model), m.small.ground};
    FirstWindowOpen() {
        h.vp().open_sign_inspector(first);
        for (int i = 0; i < 2; ++i) plan_frame(h);
    }
};

TEST(SignInspectorWindows, PinClicksOpenOrFocusAndClosingFocusesTheWindowBefore) {
    InspectorPlanModel m;
    const auto first = m.first;
    const auto second = m.second;
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    ASSERT_TRUE(h.input(click_at(Harness::screen({3, 3}), ctrl_alt())));
    ASSERT_TRUE(h.input(click_at(Harness::screen({20, 3}), ctrl_alt())));
    for (int i = 0; i < 2; ++i) plan_frame(h);
    ASSERT_EQ(inspector_windows().size(), 2u);
    EXPECT_TRUE(inspector_window(h, first));
    EXPECT_TRUE(inspector_on_top(h, second));

    // A second pin click on the first sign brings its window to the top.
    ASSERT_TRUE(h.input(click_at(Harness::screen({3, 3}), ctrl_alt())));
    plan_frame(h);
    ASSERT_EQ(inspector_windows().size(), 2u);
    EXPECT_TRUE(inspector_on_top(h, first));

    // Escape closes the focused window; the one before takes the focus.
    lib_gui::views::set_active_scope(h.ctx(), {lib_gui::views::KeyboardScope::LevelInspector{
                                                            h.vp().level_key()}});
    ASSERT_TRUE(h.input(escape_key()));
    plan_frame(h);
    ASSERT_EQ(inspector_windows().size(), 1u);
    EXPECT_FALSE(inspector_window(h, first));
    EXPECT_TRUE(inspector_on_top(h, second));
    // Now Escape closes the last one.
    ASSERT_TRUE(h.input(escape_key()));
    plan_frame(h);
    EXPECT_TRUE(inspector_windows().empty());
}

// The window's table sends under the viewport's id but never reads its queue: what
// the bus hands the viewport while a window is open still reaches the viewport.
TEST(SignInspectorWindows, TheViewportStaysTheReaderOfItsQueue) {
    FirstWindowOpen f;
    const auto first = f.first;
    const auto second = f.second;
    Harness& h = f.h;
    ASSERT_TRUE(inspector_window(h, first));
    for (const auto& sign : {second, first}) {
        h.deliver(Msg{Msg::SignSelected{sign}});
        plan_frame(h);
        EXPECT_EQ(h.selected_signs(), (std::set{sign}));
    }
}

TEST(SignInspectorWindows, AWindowWhoseSignIsDeletedClosesAndWindowsFollowAShrinkingPlan) {
    FirstWindowOpen f;
    const auto first = f.first;
    const auto second = f.second;
    Harness& h = f.h;
    // The first window dragged into the plan's bottom-right corner, then the second opened.
    const auto opened = inspector_window(h, first);
    ASSERT_TRUE(opened);
    drag(h, title_strip(*opened), ImVec2(1279, 799));
    h.vp().open_sign_inspector(second);
    for (int i = 0; i < 2; ++i) plan_frame(h);
    ASSERT_EQ(inspector_windows().size(), 2u);
    const auto cornered = inspector_window(h, first);
    ASSERT_TRUE(cornered);
    EXPECT_NEAR(cornered->rect.max.x, 1280.0f, 1.0f);
    EXPECT_NEAR(cornered->rect.max.y, 800.0f, 1.0f);

    // The plan shrinks: the window moves with its corner.
    const Rect smaller{{0, 0}, {900, 600}};
    for (int i = 0; i < 2; ++i) plan_frame(h, {}, smaller);
    const auto kept = inspector_window(h, first);
    ASSERT_TRUE(kept);
    EXPECT_LE(kept->rect.max.x, 900.0f + 0.5f);
    EXPECT_LE(kept->rect.max.y, 600.0f + 0.5f);
    EXPECT_NEAR(kept->rect.max.x, 900.0f, 1.0f);

    (void)h.model().write()->signs.remove(second);
    plan_frame(h, {}, smaller);
    plan_frame(h, {}, smaller);
    ASSERT_EQ(inspector_windows().size(), 1u);
    EXPECT_TRUE(inspector_on_top(h, first));
}

TEST(SignInspectorWindows, DraggingTheTitleStripMovesTheWindowButNotPastThePlan) {
    FirstWindowOpen f;
    const auto first = f.first;
    Harness& h = f.h;
    const auto opened = inspector_window(h, first);
    ASSERT_TRUE(opened);
    const ImVec2 grab = title_strip(*opened);
    plan_frame(h, Input(grab));
    plan_frame(h, Input(grab, true));
    plan_frame(h, Input(ImVec2(grab.x + 100, grab.y + 50), true));
    plan_frame(h, Input(ImVec2(grab.x + 100, grab.y + 50), true));
    const auto moved = inspector_window(h, first);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->rect.min.x, opened->rect.min.x + 100.0f, 1.0f);
    EXPECT_NEAR(moved->rect.min.y, opened->rect.min.y + 50.0f, 1.0f);
    plan_frame(h, Input(ImVec2(-500, -500), true));
    plan_frame(h, Input(ImVec2(-500, -500), true));
    EXPECT_EQ(inspector_window(h, first)->rect.min, (Pos2{0, 0}));
    plan_frame(h, Input(ImVec2(-500, -500), false));
    plan_frame(h, Input(ImVec2(600, 600), false));
    plan_frame(h, Input(ImVec2(600, 600), false));
    EXPECT_EQ(inspector_window(h, first)->rect.min, (Pos2{0, 0})) << "released: no more moving";

    // The close button at the strip's right end closes it.
    const auto close = lib_gui::testing::find_drawn_text("\xC3\x97", inspector_window(h, first)->name);
    ASSERT_TRUE(close);
    const ImVec2 at(close->center().x, close->center().y);
    plan_frame(h, Input(at));
    plan_frame(h, Input(at, true));
    plan_frame(h, Input(at, false));
    plan_frame(h);
    EXPECT_TRUE(inspector_windows().empty());
}

// A window is never narrower than its table's columns (none below its minimum, no
// sideways scrolling), and its title strip stays at its top however little room the
// window leaves its body (the body scrolls, not the window).
TEST(SignInspectorWindows, AWindowFitsItsColumnsAndKeepsItsTitleStripInPlace) {
    sign_messages_fixture::SignedModel m;
    const auto sign = m.sign(m.at, m.single);
    m.model.signs.get_mut(sign)->pos2 = {3, 3};
    // More rows than the window's body holds.
    for (int i = 0; i < 16; ++i) (void)m.manual({sign, 0}, m.destination("Ward " + std::to_string(i)));
    Harness h(std::move(m.model), m.ground);
    h.vp().open_sign_inspector(sign);
    for (int i = 0; i < 4; ++i) plan_frame(h);
    EXPECT_EQ(lib_gui::testing::layout_faults(h.ctx()), std::vector<std::string>{});

    const auto window = inspector_window(h, sign);
    ASSERT_TRUE(window);
    EXPECT_GT(window->rect.width(), kSignInspectorWindowSize.x) << "widened to its columns";
    ImGuiWindow* outer = ImGui::FindWindowByName(window->name.c_str());
    ASSERT_NE(outer, nullptr);
    // The area inside the window that scrolls its rows.
    ImGuiWindow* body = nullptr;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (w->Active && w != outer && w->RootWindow == outer && w->ScrollMax.y > 0.0f) body = w;
    }
    ASSERT_NE(body, nullptr) << "the rows fit: the window is not short for them";
    const auto title = [&] { return lib_gui::testing::find_drawn_text(sign_code(h, sign), window->name); };
    const auto before = title();
    ASSERT_TRUE(before.has_value());
    // Whatever the body holds, the window itself has nothing to scroll: a scroll asked
    // of it leaves the title strip in place.
    EXPECT_EQ(outer->ScrollMax.y, 0.0f);
    ImGui::SetScrollY(outer, 1000.0f);
    for (int i = 0; i < 2; ++i) plan_frame(h);
    EXPECT_EQ(outer->Scroll.y, 0.0f);
    const auto after = title();
    ASSERT_TRUE(after.has_value()) << "the title scrolled away";
    EXPECT_EQ(after->rect.min.y, before->rect.min.y);
    // The body scrolls and the title stays.
    ImGui::SetScrollY(body, 1000.0f);
    for (int i = 0; i < 2; ++i) plan_frame(h);
    EXPECT_GT(body->Scroll.y, 0.0f);
    const auto scrolled = title();
    ASSERT_TRUE(scrolled.has_value());
    EXPECT_EQ(scrolled->rect.min.y, before->rect.min.y);
}

// The route of a row hovered in an inspector window is highlighted by the plan painter
// (under the inspection labels, as every row highlight), from the frame after the
// window found it, which it asks for.
TEST(SignInspectorWindows, AHoveredRowGoesToThePlanPainter) {
    model_fixture::SmallModel small;
    const NodeIndex decision = small.point({0, 0}, PathPointKind::DecisionPoint);
    const NodeIndex target = small.point({0, 20}, PathPointKind::TargetPoint);
    lib_model::dest_dict::model::Destination north;
    north.msg.text = "North";
    north.level_key = small.ground;
    north.level_code = "L0";
    (*small.model.pathpoint_mut(target))->destination_id =
        small.model.destination_dictionary_mut().insert_destination(std::move(north));
    small.join(decision, target);
    const auto sign = small.sign(decision, small.single);
    Harness h(std::move(small.model), small.ground);
    h.vp().open_sign_inspector(sign);
    for (int i = 0; i < 2; ++i) plan_frame(h);
    const auto opened = inspector_window(h, sign);
    ASSERT_TRUE(opened);
    drag(h, title_strip(*opened), ImVec2(306, 306));
    EXPECT_FALSE(render_context(h.vp()).externally_hovered_sign_row());

    // Down the window until the pointer rests on a message row: in that very frame the
    // row is handed on, and the next frame asked for.
    std::optional<float> row_y;
    bool asked = false;
    for (float y = 300.0f; y < 300.0f + kSignInspectorWindowSize.y && !row_y; y += 4.0f) {
        h.ctx().repaint()->begin_frame(lib_gui::Repaint::Clock::now() + std::chrono::hours(1));
        plan_frame(h, Input(ImVec2(450.0f, y)));
        if (render_context(h.vp()).externally_hovered_sign_row()) {
            row_y = y;
            asked = h.ctx().repaint()->deadline().has_value();
        }
    }
    ASSERT_TRUE(row_y) << "no message row under the pointer";
    EXPECT_TRUE(asked);
    const auto row = render_context(h.vp()).externally_hovered_sign_row();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->display_text, "North");
    EXPECT_TRUE(row->path);
}

}  // namespace

}  // namespace sign_windows_test
