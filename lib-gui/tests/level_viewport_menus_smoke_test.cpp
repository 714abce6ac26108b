// The level viewport's menus and inspection in a real OpenGL window (the test run
// provides a virtual display), driven frame by frame with synthetic pointer input:
// each kind of context menu opened by a secondary click and closed again, a target's
// overlay pinned by Ctrl+Alt+click, a sign inspector window opened the same way,
// moved by its title strip and closed by its button. With OVX_SMOKE_SHOTS set to a
// folder, a picture of each step is written there (PPM).
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "level_viewport_probe.hpp"
#include "lib_gui/plan/context_menu/menu_layout.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/testing/screen_windows.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"


namespace level_viewport_menus_smoke_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_gui::plan::context_menu::ContextMenuKind;
using lib_gui::plan::viewport::InspectionTarget;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::UiMode;
using lib_model::path::PathPointKind;

constexpr int kMenusShotWidth = 1200;
constexpr int kMenusShotHeight = 800;

struct MenusPointer {
    Pos2 mouse;
    bool primary = false;
    bool secondary = false;
    bool pin = false;  // Ctrl and Alt held
};

TEST(XvfbSmoke, LevelViewportMenusOverlayAndInspectorWindows) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindowOptions options;
    options.width = kMenusShotWidth;
    options.height = kMenusShotHeight;
    options.title = "level viewport menus";
    options.image_loaders = true;
    options.clear = {0.93f, 0.93f, 0.92f};
    lib_gui::testing::GlWindow gl(options);
    ASSERT_TRUE(gl.ready()) << gl.failure();

    model_fixture::SmallModel small;
    const auto decision = small.point({4, 4}, PathPointKind::DecisionPoint);
    const auto corner = small.point({16, 4}, PathPointKind::PathPoint);
    const auto target = small.point({16, 12}, PathPointKind::TargetPoint);
    const auto other = small.point({4, 12}, PathPointKind::PathPoint);
    small.join(decision, corner);
    small.join(corner, target);
    small.join(decision, other);
    const auto sign = small.sign(decision, small.single);
    small.model.signs.get_mut(sign)->pos2 = {6, 6};
    // A message on the sign that leads to the target, for the target's overlay.
    {
        lib_model::sign_msg::SignMsgManual manual;
        manual.sfk = lib_model::SignFaceRef{sign, 0};
        manual.distance = 12.0f;
        manual.selected = true;
        manual.target_point = small.id_of(target);
        (void)small.model.sign_messages.insert(lib_model::SignMsgKey::new_v4(), lib_model::sign_msg::SignMsgType{manual});
    }
    lib_model::commands::ModelHandle model(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    LevelViewport vp(small.ground, model, settings, dispatcher);
    auto listener = dispatcher.add_sender();

    lib_gui::Context* ctx = &gl.ctx();
    const auto frame = [&](const MenusPointer& pointer) {
        lib_gui::testing::Input input{ImVec2(pointer.mouse.x, pointer.mouse.y), pointer.primary, pointer.secondary};
        input.modifiers.ctrl = pointer.pin;
        input.modifiers.alt = pointer.pin;
        gl.frame(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("plan", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus);
                vp.ui(*ctx);
                ImGui::End();
            },
            input);
        while (listener.try_recv()) {
        }
    };
    const auto write_menus_shot = [&](std::string_view name) { lib_gui::testing::keep_shot(gl.pixels(), name); };
    const auto click = [&](Pos2 at, bool secondary, bool pin = false) {
        frame({at, false, false, pin});
        frame({at, !secondary, secondary, pin});
        frame({at, false, false, pin});
        frame({at, false, false, pin});
    };
    const auto menu_kind = [&]() -> std::optional<ContextMenuKind> {
        const auto mode = vp.ui_mode();
        if (!mode || !mode->is<UiMode::ContextMenu>()) return std::nullopt;
        return mode->get_if<UiMode::ContextMenu>()->kind;
    };

    frame({{600, 400}});
    frame({{600, 400}});

    // Each kind of menu, opened on its item and closed by a press on the plan.
    struct MenuCase {
        std::string name;
        Pos2 at;  // model position
        std::size_t kind_index;
    };
    const std::vector<MenuCase> menus{
        {"menu-point", {16, 12}, 1},
        {"menu-segment", {10, 4}, 2},
        {"menu-sign", {6, 6}, 4},
        {"menu-level", {10, 9}, 3},
    };
    for (const MenuCase& c : menus) {
        SCOPED_TRACE(c.name);
        const Pos2 at = vp.view().model_to_screen(c.at);
        click(at, true);
        const auto kind = menu_kind();
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->kind.index(), c.kind_index);
        write_menus_shot(c.name);
        click(vp.view().model_to_screen({1, 1}), false);
        EXPECT_FALSE(menu_kind());
    }

    // The selection menu: two points selected with Command, then a secondary click on one.
    frame({vp.view().model_to_screen({4, 12})});
    vp.set_pp_selected(other, true);
    vp.set_pp_selected(corner, true);
    vp.update_group_selection_mode(*ctx);
    click(vp.view().model_to_screen({16, 4}), true);
    ASSERT_TRUE(menu_kind());
    EXPECT_TRUE(menu_kind()->is<ContextMenuKind::Group>());
    write_menus_shot("menu-selection");
    click(vp.view().model_to_screen({1, 1}), false);
    click(vp.view().model_to_screen({1, 1}), false);

    // A target's overlay pinned by Ctrl+Alt+click.
    click(vp.view().model_to_screen({16, 12}), false, true);
    frame({vp.view().model_to_screen({16, 12})});
    ASSERT_TRUE(inspection_state(vp).active_inspection_overlay);
    EXPECT_TRUE(inspection_state(vp).active_inspection_overlay->pinned);
    EXPECT_TRUE(inspection_state(vp).active_inspection_overlay->target.is<InspectionTarget::TargetMessages>());
    write_menus_shot("target-overlay-pinned");

    // A sign's inspector window: opened, moved by its title strip, closed by its button.
    const std::string code = *model.read()->sign_display_code(sign);
    const auto inspector = [&] {
        return lib_gui::testing::shown_window_with_text(code, "##sign_inspector_window_");
    };
    click(vp.view().model_to_screen({6, 6}), false, true);
    frame({{600, 400}});
    ASSERT_EQ(lib_gui::testing::shown_windows("##sign_inspector_window_").size(), 1u);
    const auto opened = inspector();
    ASSERT_TRUE(opened);
    write_menus_shot("inspector-opened");
    const Pos2 grab = opened->rect.min + Vec2{40, 8};
    frame({grab});
    frame({grab, true});
    for (int step = 1; step <= 5; ++step) frame({grab + Vec2{20.0f * step, -10.0f * step}, true});
    frame({grab + Vec2{100, -50}, false});
    // The toolkit draws a window at whole points, so the window follows the pointer
    // from where it stood on the screen.
    const auto moved = inspector();
    ASSERT_TRUE(moved);
    const Vec2 moved_by = moved->rect.min - opened->rect.min;
    EXPECT_NEAR(moved_by.x, 100.0f, 1.0f);
    EXPECT_NEAR(moved_by.y, -50.0f, 1.0f);
    write_menus_shot("inspector-moved");
    const auto close = lib_gui::testing::find_drawn_text("\xC3\x97", moved->name);
    ASSERT_TRUE(close);
    click(close->center(), false);
    EXPECT_TRUE(lib_gui::testing::shown_windows("##sign_inspector_window_").empty());
    write_menus_shot("inspector-closed");
}

}  // namespace

}  // namespace level_viewport_menus_smoke_test
