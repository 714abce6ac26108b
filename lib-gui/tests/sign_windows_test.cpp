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

void inspector_frame(Harness& h, const Input& input = {}) {
    h.gui().frame(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 800));
            ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
            FrameInput in;
            in.frame = h.ctx().frame_number();
            (void)h.vp().run_frame(h.ctx(), Rect{{0, 0}, {1280, 800}}, lib_gui::Response{}, in);
            ImGui::End();
        },
        input);
}

TEST(SignInspectorWindows, PinClicksOpenOrFocusAndClosingFocusesTheWindowBefore) {
    InspectorPlanModel m;
    const auto first = m.first;
    const auto second = m.second;
    Harness h(std::move(m.small.model), m.small.ground);
    h.paint();
    ASSERT_TRUE(h.input(click_at(Harness::screen({3, 3}), ctrl_alt())));
    ASSERT_TRUE(h.input(click_at(Harness::screen({20, 3}), ctrl_alt())));
    ASSERT_EQ(h.vp().inspectors().windows().size(), 2u);
    EXPECT_EQ(h.vp().inspectors().focused(), second);

    // A second pin click on the first sign brings its window to the top.
    ASSERT_TRUE(h.input(click_at(Harness::screen({3, 3}), ctrl_alt())));
    ASSERT_EQ(h.vp().inspectors().windows().size(), 2u);
    EXPECT_EQ(h.vp().inspectors().windows().back().sign, first);
    EXPECT_EQ(h.vp().inspectors().focused(), first);

    // Escape closes the focused window; the one before takes the focus.
    lib_gui::views::set_active_scope(h.ctx(), {lib_gui::views::KeyboardScope::LevelInspector{
                                                            h.vp().level_key()}});
    ASSERT_TRUE(h.input(escape_key()));
    ASSERT_EQ(h.vp().inspectors().windows().size(), 1u);
    EXPECT_EQ(h.vp().inspectors().focused(), second);

    // The window's table sends under the viewport's id but never reads its queue.
    const auto& table_messenger = h.vp().inspectors().windows().back().table.source().messenger();
    EXPECT_TRUE(table_messenger.is_send_only());
}

TEST(SignInspectorWindows, AWindowWhoseSignIsDeletedClosesAndWindowsFollowAShrinkingPlan) {
    InspectorPlanModel m;
    const auto first = m.first;
    const auto second = m.second;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().open_sign_inspector(first);
    h.vp().open_sign_inspector(second);
    ASSERT_EQ(h.vp().inspectors().windows().size(), 2u);
    h.vp().inspectors().find(first)->position = {1200, 760};
    inspector_frame(h);
    inspector_frame(h);
    const auto& kept = h.vp().inspectors().windows().front();
    EXPECT_LE(kept.position.x + kSignInspectorWindowSize.x, 1280.0f + 0.5f);
    EXPECT_LE(kept.position.y + kSignInspectorWindowSize.y, 800.0f + 0.5f);

    (void)h.model().write()->signs.remove(second);
    inspector_frame(h);
    ASSERT_EQ(h.vp().inspectors().windows().size(), 1u);
    EXPECT_EQ(h.vp().inspectors().windows()[0].sign, first);
    EXPECT_EQ(h.vp().inspectors().focused(), first);
}

TEST(SignInspectorWindows, DraggingTheTitleStripMovesTheWindowButNotPastThePlan) {
    InspectorPlanModel m;
    const auto first = m.first;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().open_sign_inspector(first);
    h.vp().inspectors().find(first)->position = {300, 300};
    inspector_frame(h);
    inspector_frame(h);
    const ImVec2 grab(310, 305);  // the title strip, left of the close button
    inspector_frame(h, Input(grab));
    inspector_frame(h, Input(grab, true));
    inspector_frame(h, Input(ImVec2(410, 355), true));
    EXPECT_EQ(h.vp().inspectors().windows()[0].position, (Pos2{400, 350}));
    inspector_frame(h, Input(ImVec2(-500, -500), true));
    EXPECT_EQ(h.vp().inspectors().windows()[0].position, (Pos2{0, 0}));
    inspector_frame(h, Input(ImVec2(-500, -500), false));
    inspector_frame(h, Input(ImVec2(600, 600), false));
    EXPECT_EQ(h.vp().inspectors().windows()[0].position, (Pos2{0, 0})) << "released: no more moving";
}

// A window is never narrower than its table's columns (none below its minimum, no
// sideways scrolling), and its title strip stays at its top however little room a short
// window leaves its body (the body scrolls, not the window).
TEST(SignInspectorWindows, AWindowFitsItsColumnsAndKeepsItsTitleStripInPlace) {
    InspectorPlanModel m;
    const auto first = m.first;
    Harness h(std::move(m.small.model), m.small.ground);
    h.vp().open_sign_inspector(first);
    auto* window = h.vp().inspectors().find(first);
    ASSERT_NE(window, nullptr);
    window->position = {300, 300};
    window->size = {120.0f, 56.0f};  // narrower than the columns, shorter than the body
    for (int i = 0; i < 4; ++i) inspector_frame(h);
    EXPECT_EQ(lib_gui::testing::layout_faults(h.ctx()), std::vector<std::string>{});

    ImGuiWindow* outer = nullptr;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (!w->Active || (w->Flags & ImGuiWindowFlags_ChildWindow) != 0) continue;
        if (std::string_view(w->Name).starts_with("##sign_inspector_window_")) outer = w;
    }
    ASSERT_NE(outer, nullptr);
    EXPECT_GT(outer->Size.x, 120.0f) << "widened to its columns";
    // The title: the first word drawn in the window's top strip.
    const auto title = [&]() -> std::optional<lib_gui::testing::DrawnWord> {
        for (const auto& word : lib_gui::testing::drawn_words()) {
            if (word.min.x >= outer->Pos.x && word.max.x <= outer->Pos.x + outer->Size.x && word.min.y >= outer->Pos.y &&
                word.max.y <= outer->Pos.y + lib_gui::plan::viewport::kSignInspectorTitleHeight + 8.0f) {
                return word;
            }
        }
        return std::nullopt;
    };
    const auto before = title();
    ASSERT_TRUE(before.has_value());
    // Whatever the body holds, the window itself has nothing to scroll: a scroll asked
    // of it leaves the title strip in place.
    EXPECT_EQ(outer->ScrollMax.y, 0.0f);
    ImGui::SetScrollY(outer, 1000.0f);
    for (int i = 0; i < 2; ++i) inspector_frame(h);
    EXPECT_EQ(outer->Scroll.y, 0.0f);
    const auto after = title();
    ASSERT_TRUE(after.has_value()) << "the title scrolled away";
    EXPECT_EQ(after->text, before->text);
    EXPECT_EQ(after->min.y, before->min.y);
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
    h.vp().inspectors().find(sign)->position = {300, 300};
    inspector_frame(h);
    inspector_frame(h);
    EXPECT_FALSE(h.vp().externally_hovered_sign_row());

    // Down the window until the pointer rests on a message row: in that very frame the
    // row is handed on, and the next frame asked for.
    std::optional<float> row_y;
    bool asked = false;
    for (float y = 300.0f; y < 300.0f + kSignInspectorWindowSize.y && !row_y; y += 4.0f) {
        h.ctx().repaint()->begin_frame(lib_gui::Repaint::Clock::now() + std::chrono::hours(1));
        inspector_frame(h, Input(ImVec2(450.0f, y)));
        if (h.vp().inspectors().windows()[0].table.source().hovered_message()) {
            row_y = y;
            asked = h.ctx().repaint()->deadline().has_value();
        }
    }
    ASSERT_TRUE(row_y) << "no message row under the pointer";
    EXPECT_TRUE(asked);
    const auto row = h.vp().externally_hovered_sign_row();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->display_text, "North");
    EXPECT_TRUE(row->path);
}

}  // namespace

}  // namespace sign_windows_test
