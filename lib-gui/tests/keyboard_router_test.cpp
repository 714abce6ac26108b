// The keyboard scope router: one active scope, activated by presses, clicks, drags
// and focus, read by the views that share keys.
#include "lib_gui/views/keyboard_router.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/response.hpp"

namespace keyboard_router_test {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_gui::Response;
using lib_gui::views::KeyboardScope;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_model::LevelKey;
namespace router = lib_gui::views;

namespace {

// The two keys differ only in their last digit, so level scopes built from them differ in the
// level alone.
const LevelKey kL1 = LevelKey::from_str("4c564c4b-0000-4001-8000-000000000001").value();
const LevelKey kL2 = LevelKey::from_str("4c564c4b-0000-4001-8000-000000000002").value();

KeyboardScope level(LevelKey key) { return {KeyboardScope::Level{key}}; }
KeyboardScope inspector(LevelKey key) { return {KeyboardScope::LevelInspector{key}}; }
KeyboardScope schedule() { return {KeyboardScope::MessageSchedulePane{}}; }

}  // namespace

TEST(KeyboardRouter, OneActiveScopeAndItsLevel) {
    Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    // Before any activation no view has the keyboard.
    EXPECT_FALSE(router::active_scope(ctx));
    EXPECT_FALSE(router::active_level_scope(ctx));

    router::set_active_scope(ctx, level(kL1));
    EXPECT_EQ(router::active_scope(ctx), level(kL1));
    EXPECT_EQ(router::active_level_scope(ctx), kL1);
    // Equality looks at both the kind of scope and the level in it: the same kind with another
    // level differs, and so does the same level under another kind.
    EXPECT_NE(level(kL1), level(kL2));
    EXPECT_NE(level(kL1), inspector(kL1));

    // A level's inspector is no level scope: the delete shortcut stops acting.
    router::set_active_scope(ctx, inspector(kL1));
    EXPECT_FALSE(router::active_level_scope(ctx));
    router::set_active_scope(ctx, schedule());
    // The schedule scope is active although it carries no level, so an empty active_level_scope
    // does not mean that no view has the keyboard.
    EXPECT_EQ(router::active_scope(ctx), schedule());
    EXPECT_FALSE(router::active_level_scope(ctx));
}

TEST(KeyboardRouter, WhatActivates) {
    struct ResponseCase {
        const char* label;
        Response response;
        bool primary_down;
        bool activates;
    };
    Response clicked, drag, focus, hovered;
    // Each response sets a single flag, so a row of the table shows what that flag does on its
    // own.
    clicked.clicked = true;
    drag.drag_started = true;
    focus.has_focus = true;
    hovered.hovered = true;
    // The same drag response appears twice and only primary_down differs, so that argument decides
    // whether a drag activates. Click and focus activate with it false, and hover does not even
    // with it true.
    for (const ResponseCase& c : {ResponseCase{"click", clicked, false, true},
                                  ResponseCase{"primary drag", drag, true, true},
                                  ResponseCase{"other button's drag", drag, false, false},
                                  ResponseCase{"focus", focus, false, true},
                                  ResponseCase{"hover", hovered, true, false}}) {
        EXPECT_EQ(router::response_activates(c.response, c.primary_down), c.activates) << c.label;
    }

    const Rect pane{Pos2{10, 10}, Pos2{110, 60}};
    struct PressCase {
        bool pressed, clicked;
        std::optional<Pos2> pointer;
        bool activates;
    };
    // Either flag is enough, but only with a pointer inside the closed rectangle: x 110 is still
    // in, 110.5 is out, and a press without a pointer position activates nothing.
    const PressCase presses[] = {
        {true, false, Pos2{50, 30}, true},   {false, true, Pos2{50, 30}, true},
        {false, false, Pos2{50, 30}, false}, {true, false, Pos2{10, 10}, true},  // edges count
        {true, false, Pos2{110, 60}, true},  {true, false, Pos2{110.5f, 60}, false},
        {true, false, std::nullopt, false},
    };
    for (const PressCase& c : presses) {
        EXPECT_EQ(router::primary_press_in_rect(c.pressed, c.clicked, c.pointer, pane), c.activates)
            << c.pressed << c.clicked << (c.pointer ? c.pointer->x : -1.0f);
    }
}

TEST(KeyboardRouter, PressesInAPaneAndClicksOnAWidget) {
    Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    const Rect pane{Pos2{400, 100}, Pos2{700, 400}};
    // The response is read right after the button, so that it belongs to the button; an item added
    // between the two would change what activates kL1.
    const auto draw = [&] {
        router::activate_scope_on_primary_press_in_rect(ctx, pane, schedule());
        ImGui::Button("plan");
        router::activate_scope_from_response(ctx, lib_gui::item_response(ctx), level(kL1));
    };
    // A drag from outside the pane that ends inside it takes nothing.
    gui.window_frame(draw, Input{ImVec2(300, 200), true});
    // The button was already down at x 300, left of the pane's edge at 400, so this frame brings
    // the pointer in without a new press.
    gui.window_frame(draw, Input{ImVec2(500, 200), true});
    gui.window_frame(draw, Input{ImVec2(500, 200), false});
    EXPECT_FALSE(router::active_scope(ctx));

    gui.click(ImVec2(500, 200), draw);
    EXPECT_EQ(router::active_scope(ctx), schedule());

    // Clicking the plan's widget moves the keyboard there.
    ImVec2 button;
    // The layout places the button, so its corner is read from a drawn frame, after draw() has
    // submitted it. The click then lands 3 points inside that corner.
    gui.window_frame([&] {
        draw();
        button = ImGui::GetItemRectMin();
    });
    gui.click(ImVec2(button.x + 3, button.y + 3), draw);
    EXPECT_EQ(router::active_level_scope(ctx), kL1);

    // The scope outlives everything until another view takes the keyboard.
    gui.window_frame({});
    EXPECT_EQ(router::active_level_scope(ctx), kL1);
}

}  // namespace keyboard_router_test
