/*
 * Draws floating windows in a headless gui, one frame at a time, and checks their geometry, how
 * they share the Escape key, the marks that hold for one frame, and the active keyboard scope. The
 * windows are described anew in each frame, while the open flags live in the tests and are cleared
 * through a reference when a window closes. Tests draw a few frames before they send input, so
 * that the windows are open and laid out by then. A press needs a frame with the key or button
 * down, and a frame without it before the next press can count.
 */
#include "lib_gui/editors/floating_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/views/keyboard_router.hpp"

namespace floating_window_test {

namespace {

using lib_gui::Id;
using lib_gui::Key;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
namespace fw = lib_gui::editors;
using fw::FloatingWindowOptions;
using lib_gui::views::KeyboardScope;

// The id and the title both come from the key, so calls with one key describe the same window in
// every frame, and two windows need different keys.
FloatingWindowOptions options(const char* key, lib_geometry::Vec2 size = {300, 200}) {
    return FloatingWindowOptions{.id = Id::from_text(key),
                                 .title = key,
                                 .default_size = size,
                                 .resizable = true,
                                 .keyboard_scope = KeyboardScope{KeyboardScope::FloatingWindow{}}};
}

Input escape() {
    Input input;
    input.keys_down = {Key::Escape};
    return input;
}

// Two windows, the second drawn later (and so opened on top).
struct TwoWindows {
    Headless gui;
    bool first_open = true;
    bool second_open = true;
    // Optional hooks that run in the middle of a frame. An unset one is skipped, as calling an
    // empty std::function throws.
    std::function<void()> inside_first;
    std::function<void()> inside_second;
    std::function<void()> after_windows;

    void draw() {
        fw::show_floating_window(gui.ctx(), first_open, options("first"), [&] {
            ImGui::TextUnformatted("first");
            if (inside_first) inside_first();
        });
        fw::show_floating_window(gui.ctx(), second_open, options("second"), [&] {
            ImGui::TextUnformatted("second");
            if (inside_second) inside_second();
        });
        // Runs outside both windows but in the same frame, so a hook can begin a window of its own
        // here.
        if (after_windows) after_windows();
    }
    void frame(const Input& input = {}) {
        gui.frame([&] { draw(); }, input);
    }
    void settle() {
        for (int i = 0; i < 3; ++i) frame();
    }
};

TEST(FloatingWindow, OpensCentredAtItsDefaultSizeAndReportsItsBody) {
    Headless gui(ImVec2(1000, 800));
    bool open = true;
    std::optional<fw::Shown<int>> shown;
    for (int i = 0; i < 3; ++i) {
        gui.frame([&] { shown = fw::show_floating_window(gui.ctx(), open, options("w", {400, 300}), [] { return 7; }); });
    }
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->value, 7);
    // Centred on the 1000 by 800 screen: (1000 - 400) / 2 = 300 and (800 - 300) / 2 = 250, with
    // the far corner at 700, 550.
    EXPECT_EQ(shown->window.response.rect.min, (lib_geometry::Pos2{300, 250}));
    EXPECT_EQ(shown->window.response.rect.max, (lib_geometry::Pos2{700, 550}));
    EXPECT_FALSE(shown->window.collapsed);

    // The result of the last open frame is still in shown, so the check below proves that the call
    // replaced it with an empty one.
    open = false;
    gui.frame([&] { shown = fw::show_floating_window(gui.ctx(), open, options("w"), [] { return 7; }); });
    EXPECT_FALSE(shown.has_value());
}

TEST(FloatingWindow, FixedSizeWinsOverLimits) {
    Headless gui(ImVec2(1000, 800));
    bool open = true;
    FloatingWindowOptions o = options("fixed", {400, 300});
    // Larger than the fixed size on both axes: a width of 500 would mean that the minimum won, and
    // 400 that the default did.
    o.min_size = lib_geometry::Vec2{500, 500};
    o.fixed_size = lib_geometry::Vec2{220, 120};
    std::optional<fw::Shown<void>> shown;
    for (int i = 0; i < 3; ++i) gui.frame([&] { shown = fw::show_floating_window(gui.ctx(), open, o, [] {}); });
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->window.response.rect.width(), 220.0f);
    EXPECT_EQ(shown->window.response.rect.height(), 120.0f);
    EXPECT_TRUE(shown->body_shown);
}

TEST(FloatingWindowEscape, ClosesOnlyTheTopmostWindowPerPress) {
    TwoWindows t;
    t.settle();
    t.frame(escape());
    EXPECT_TRUE(t.first_open);
    EXPECT_FALSE(t.second_open);
    // Lets the key go up. Without this frame the next Escape would continue the same press instead
    // of starting a new one.
    t.frame();
    t.frame(escape());
    EXPECT_FALSE(t.first_open);
}

TEST(FloatingWindowEscape, APopupOpenAnywhereTakesThePressFirst) {
    TwoWindows t;
    bool open_popup = false;
    t.after_windows = [&] {
        ImGui::SetNextWindowPos(ImVec2(5, 5));
        // The host must not rise above the two windows when it gets the focus, or the second would
        // no longer be the topmost.
        ImGui::Begin("menu host", nullptr, ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
        // Opened from inside the host because ImGui resolves popup names against the current
        // window. The flag is cleared at once, or the popup would open again after Escape closed
        // it.
        if (open_popup) {
            ImGui::OpenPopup("menu");
            open_popup = false;
        }
        if (ImGui::BeginPopup("menu")) {
            ImGui::TextUnformatted("entry");
            ImGui::EndPopup();
        }
        ImGui::End();
    };
    t.settle();
    open_popup = true;
    t.frame();
    t.frame();
    // Without an open popup, the empty stack after the press would prove nothing.
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    t.frame(escape());  // the toolkit closes the popup as the frame begins
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    // The popup has already left the stack when the windows are drawn, so a look at the open
    // popups at that point would not be enough to keep them.
    EXPECT_TRUE(t.first_open);
    EXPECT_TRUE(t.second_open);
    t.frame();
    t.frame(escape());
    EXPECT_FALSE(t.second_open);
}

TEST(FloatingWindowEscape, AModalDialogOverTheWindowKeepsIt) {
    TwoWindows t;
    bool dialog = true;
    lib_gui::Outcome outcome;
    // The window's own discard confirmation, closed by this Escape before the shell
    // looks at the key.
    t.inside_second = [&] {
        // Once the dialog is closed, outcome is no longer written and keeps the value of the
        // closing frame.
        if (!dialog) return;
        outcome = lib_gui::Modal(t.gui.ctx(), "discard").show([] { ImGui::TextUnformatted("discard?"); });
        if (outcome.should_close) dialog = false;
    };
    t.settle();
    t.frame(escape());
    EXPECT_TRUE(outcome.should_close);  // the dialog closes
    EXPECT_TRUE(t.second_open);
    EXPECT_TRUE(t.first_open);
}

TEST(FloatingWindowEscape, AWidgetThatUsedThePressKeepsTheWindow) {
    struct Case {
        const char* how;
        bool suppress;  // says so, instead of taking the key
    };
    for (const Case c : {Case{"suppressed", true}, Case{"consumed", false}}) {
        // A fresh pair for each case, so that no closed window or held key carries over.
        TwoWindows t;
        bool cancelled = false;
        // The widget sits in the second (topmost) window's place: drawn before the
        // shell looks at the key.
        t.second_open = false;
        t.inside_first = [&] {
            if (c.suppress) {
                if (lib_gui::key_pressed(Key::Escape)) {
                    cancelled = true;
                    lib_gui::suppress_floating_window_escape(t.gui.ctx());
                }
            } else if (lib_gui::consume_key(t.gui.ctx(), lib_gui::Modifiers::none(), Key::Escape)) {
                cancelled = true;
            }
        };
        t.settle();
        t.frame(escape());
        // Shows that the press did reach the widget; otherwise the window might be open only
        // because no key arrived.
        EXPECT_TRUE(cancelled) << c.how;
        EXPECT_TRUE(t.first_open) << c.how;
        // Without the widget the next press closes the window.
        t.inside_first = nullptr;
        t.frame();
        t.frame(escape());
        EXPECT_FALSE(t.first_open) << c.how;
    }
}

TEST(FloatingWindowMarks, HoldOnlyInTheFrameThatWroteThem) {
    Headless gui;
    bool escape_in_frame = false;
    bool delete_in_frame = false;
    gui.frame([&] {
        lib_gui::suppress_floating_window_escape(gui.ctx());
        lib_gui::suppress_level_viewport_delete(gui.ctx());
        escape_in_frame = lib_gui::is_floating_window_escape_suppressed(gui.ctx());
        delete_in_frame = lib_gui::is_level_viewport_delete_suppressed(gui.ctx());
    });
    EXPECT_TRUE(escape_in_frame);
    EXPECT_TRUE(delete_in_frame);
    // Writes no mark and only reads, so a mark left from the frame before would show up here.
    gui.frame([&] {
        escape_in_frame = lib_gui::is_floating_window_escape_suppressed(gui.ctx());
        delete_in_frame = lib_gui::is_level_viewport_delete_suppressed(gui.ctx());
    });
    EXPECT_FALSE(escape_in_frame);
    EXPECT_FALSE(delete_in_frame);

    // Another value type under the key reads as not set.
    gui.frame([&] {
        // The text must match the key that the mark is stored under. With another text the check
        // would still pass, but without testing the type.
        gui.ctx().memory().insert<int>(Id::from_text("floating_window_escape_suppressed_frame"), 0);
        escape_in_frame = lib_gui::is_floating_window_escape_suppressed(gui.ctx());
    });
    EXPECT_FALSE(escape_in_frame);
}

TEST(FloatingWindowMarks, DeleteIsKeptFromThePlanWhileThePointerIsOverAWindow) {
    Headless gui(ImVec2(1000, 800));
    bool open = true;
    bool suppressed = false;
    const auto draw = [&] {
        fw::show_floating_window(gui.ctx(), open, options("w", {400, 300}), [] { ImGui::TextUnformatted("x"); });
        // Asked after the window is drawn and within the same frame, because a mark does not
        // outlast it.
        suppressed = lib_gui::is_level_viewport_delete_suppressed(gui.ctx());
    };
    // The window spans 300 to 700 by 250 to 550, so this point is its centre, and 20, 20 below
    // lies well outside.
    for (int i = 0; i < 3; ++i) gui.frame(draw, Input{ImVec2(500, 400)});
    EXPECT_TRUE(suppressed);
    // Off the window, and the window without the keyboard: the plan may delete.
    ImGui::FocusWindow(nullptr);
    gui.frame(draw, Input{ImVec2(20, 20)});
    EXPECT_FALSE(suppressed);
}

TEST(FloatingWindowMarks, APressInTheWindowMakesItsKeyboardScopeActive) {
    Headless gui(ImVec2(1000, 800));
    bool open = true;
    const auto draw = [&] {
        fw::show_floating_window(gui.ctx(), open, options("w", {400, 300}), [] { ImGui::TextUnformatted("x"); });
    };
    for (int i = 0; i < 3; ++i) gui.frame(draw);
    // Starts from a different scope, so that the change made by the window can be seen.
    lib_gui::views::set_active_scope(gui.ctx(), KeyboardScope{KeyboardScope::MessageSchedulePane{}});
    ImGui::FocusWindow(nullptr);
    // A full click on empty space must leave the scope alone. The release in the next frame also
    // makes the later press a new one.
    gui.frame(draw, Input{ImVec2(20, 20), true});
    gui.frame(draw, Input{ImVec2(20, 20), false});
    EXPECT_EQ(lib_gui::views::active_scope(gui.ctx()), KeyboardScope{KeyboardScope::MessageSchedulePane{}});
    gui.frame(draw, Input{ImVec2(500, 400), true});
    EXPECT_EQ(lib_gui::views::active_scope(gui.ctx()), KeyboardScope{KeyboardScope::FloatingWindow{}});
}

TEST(FloatingWindow, IdsPairTheKeyWithTheEditedValue) {
    // Both values are equal, so the differing ids below show that the address counts and not the
    // content.
    int a = 0;
    int b = 0;
    EXPECT_EQ(fw::window_id("settings_manager_window", &a), fw::window_id("settings_manager_window", &a));
    EXPECT_NE(fw::window_id("settings_manager_window", &a), fw::window_id("settings_manager_window", &b));
    EXPECT_NE(fw::window_id("settings_manager_window", &a), fw::window_id("level_manager_window", &a));
}

}  // namespace

}  // namespace floating_window_test
