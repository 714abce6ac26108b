#include "lib_gui/toolkit/modal.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <utility>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/repaint.hpp"

namespace modal_test {

using lib_gui::Key;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
namespace modal = lib_gui;

TEST(ModalBlocks, Sizes) {
    struct Case {
        float content_width;
        float desired;
        float width;
    };
    for (const Case c :
         {Case{200, 540, 180}, Case{700, 660, 640}, Case{1280, 540, 540}, Case{230, 100, 100}}) {
        Headless gui(ImVec2(c.content_width, 800));
        float got = 0;
        gui.frame([&] { got = lib_gui::width(c.desired); });
        EXPECT_EQ(got, c.width) << c.content_width << " wide asking " << c.desired;
    }
    EXPECT_EQ(lib_gui::section_gap_for(3.0f), 16.1875f);  // 16.2 to the nearest 1/32
    EXPECT_EQ(lib_gui::footer_gap_for(3.0f), 18.0f);
    EXPECT_EQ(lib_gui::section_gap_for(20.0f), 0.0f);
    EXPECT_EQ(lib_gui::footer_gap_for(22.0f), 0.0f);
    EXPECT_EQ(lib_gui::body_max_height(220.0f), 60.0f);
    EXPECT_EQ(lib_gui::body_max_height(1000.0f), 820.0f);
}

TEST(ModalBlocks, BodyRowsAreNineApartAndTheBodyScrollsWithinItsLimit) {
    Headless gui(ImVec2(800, 220));
    float first = 0;
    float second = 0;
    float after_a = 0;
    float after_b = 0;
    float body_height = 0;
    const auto draw = [&] {
        lib_gui::Modal(gui.ctx(), "probe").with_width(300).show([&] {
            lib_gui::scroll_body(gui.ctx(), {true, true}, [&] {
                first = ImGui::GetCursorScreenPos().y;
                ImGui::TextUnformatted("one");
                second = ImGui::GetCursorScreenPos().y;
                for (int i = 0; i < 30; ++i) ImGui::TextUnformatted("more");
            });
            body_height = ImGui::GetItemRectSize().y;
            after_a = ImGui::GetCursorScreenPos().y;
            ImGui::TextUnformatted("a");
            after_b = ImGui::GetCursorScreenPos().y;
        });
    };
    for (int i = 0; i < 4; ++i) gui.frame(draw);
    const float line = ImGui::GetTextLineHeight();
    EXPECT_FLOAT_EQ(second - first, line + 9.0f);
    EXPECT_FLOAT_EQ(after_b - after_a, line + ImGui::GetStyle().ItemSpacing.y);
    EXPECT_FLOAT_EQ(body_height, 60.0f);  // 220 high: at most 60, and the rest scrolls
}

TEST(Modal, ClosesOnEscapeOrABackdropClickButNotOverAPopup) {
    Headless gui;
    bool open_popup = false;
    lib_gui::Outcome outcome;
    ImRect frame;
    const auto draw = [&] {
        outcome = lib_gui::Modal(gui.ctx(), "dialog").with_width(300).show([&] {
            ImGui::TextUnformatted("body");
            frame = ImGui::GetCurrentWindow()->Rect();
            if (open_popup) {
                ImGui::OpenPopup("list");
                open_popup = false;
            }
            if (ImGui::BeginPopup("list")) {
                ImGui::TextUnformatted("entry");
                ImGui::EndPopup();
            }
        });
    };
    gui.frame(draw);
    gui.frame(draw);
    ASSERT_TRUE(outcome.shown);

    // A click inside the dialog keeps it.
    const ImVec2 inside((frame.Min.x + frame.Max.x) / 2, frame.Min.y + 5);
    gui.frame(draw, Input{inside, true});
    EXPECT_FALSE(outcome.should_close);
    gui.frame(draw, Input{inside, false});

    // Escape with a popup open closes the popup, not the dialog.
    open_popup = true;
    gui.frame(draw);
    gui.frame(draw);
    Input escape;
    escape.keys_down = {Key::Escape};
    gui.frame(draw, escape);
    EXPECT_FALSE(outcome.should_close);
    gui.frame(draw);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);  // only the dialog
    EXPECT_FALSE(outcome.should_close);

    // Now Escape closes the dialog.
    gui.frame(draw, escape);
    EXPECT_TRUE(outcome.should_close);

    // Shown again, a click on the backdrop closes it.
    gui.frame(draw);
    gui.frame(draw);
    gui.frame(draw, Input{ImVec2(2, 2), true});
    EXPECT_TRUE(outcome.should_close);
}

TEST(Modal, ADialogNoLongerShownStopsBlockingInput) {
    Headless gui;
    bool show = true;
    bool pressed = false;
    ImVec2 button_centre;
    const auto draw = [&] {
        if (ImGui::Button("behind")) pressed = true;
        button_centre = ImGui::GetItemRectMin();
        button_centre.x += 4;
        button_centre.y += 4;
        if (show) lib_gui::Modal(gui.ctx(), "dialog").show([] { ImGui::TextUnformatted("body"); });
    };
    gui.window_frame(draw);
    gui.window_frame(draw);
    gui.click(button_centre, draw);
    EXPECT_FALSE(pressed);  // blocked by the dialog

    show = false;  // the caller closes it by not showing it
    gui.window_frame(draw);
    gui.click(button_centre, draw);
    EXPECT_TRUE(pressed);
}

// A dialog sizes itself to its contents over its first frames: until its size holds, each
// frame asks for the next, so it never waits for input with a wrong size; then it asks
// for nothing.
TEST(Modal, AsksForFramesUntilItsSizeSettles) {
    Headless gui;
    const auto draw = [&] {
        lib_gui::Modal(gui.ctx(), "dialog").with_width(300.0f).show([] {
            ImGui::TextUnformatted("A body of several words that wraps at the dialog's width.");
        });
    };
    const auto asked = [&] {
        const bool pending = gui.ctx().repaint()->deadline().has_value();
        gui.ctx().repaint()->begin_frame(lib_gui::Repaint::Clock::now() + std::chrono::hours(1));
        return pending;
    };
    (void)asked();
    gui.window_frame(draw);
    EXPECT_TRUE(asked());  // a new dialog
    int frames = 1;
    while (frames < 10) {
        gui.window_frame(draw);
        ++frames;
        if (!asked()) break;
    }
    EXPECT_LT(frames, 10);  // settled
    gui.window_frame(draw);
    EXPECT_FALSE(asked());
}

TEST(Modal, FramedWithTheThemesWindowShadow) {
    const lib_geometry::Rect window{lib_geometry::Pos2{100, 100}, lib_geometry::Pos2{300, 200}};
    const lib_gui::Shadow sharp{{10, 20}, 0.0f, 2.0f, lib_gui::GuiColor::from_premultiplied(0, 0, 0, 96)};
    const auto one = lib_gui::shadow_layers(window, sharp, 6.0f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].rect, (lib_geometry::Rect{lib_geometry::Pos2{108, 118}, lib_geometry::Pos2{312, 222}}));
    EXPECT_EQ(one[0].corner_radius, 8.0f);
    EXPECT_EQ(one[0].color, sharp.color);

    const lib_gui::Shadow soft{{10, 20}, 15.0f, 0.0f, lib_gui::GuiColor::from_premultiplied(0, 0, 0, 96)};
    const auto layers = lib_gui::shadow_layers(window, soft, 6.0f);
    ASSERT_GT(layers.size(), 1u);
    EXPECT_EQ(layers.front().rect.min, (lib_geometry::Pos2{102.5f, 112.5f}));  // grown by half the blur
    EXPECT_LT(layers.back().rect.width(), layers.front().rect.width());
    for (const auto& layer : layers) EXPECT_LT(layer.color.a(), 96);

    // The dialog's own draw list starts with its shadow, which reaches past its frame.
    Headless gui;
    ImRect frame;
    const auto draw = [&] {
        lib_gui::Modal(gui.ctx(), "dialog").with_width(200).show([&] {
            ImGui::TextUnformatted("body");
            frame = ImGui::GetCurrentWindow()->Rect();
        });
    };
    gui.frame(draw);
    gui.frame(draw);
    const ImDrawList* list = GImGui->OpenPopupStack[0].Window->DrawList;
    float lowest = 0.0f;
    for (const ImDrawVert& v : list->VtxBuffer) lowest = std::max(lowest, v.pos.y);
    EXPECT_GT(lowest, frame.Max.y + 10.0f);
}

// A popup gets its window when it is first drawn, in the frame after it was opened.
// Escape in that frame closes it like any other (it never shows); without Escape it
// is drawn and stays.
TEST(Popups, EscapeInTheFrameAfterOpeningClosesAPopupNotYetDrawn) {
    struct Case {
        const char* what;
        int frames_before_escape;  // after the frame that opened it
        bool escape;
        bool open_after;
    };
    const Case cases[] = {
        {"escape at once", 0, true, false},
        {"escape once drawn", 1, true, false},
        {"no escape", 1, false, true},
    };
    for (const Case& c : cases) {
        Headless gui;
        bool open_now = false;
        bool drawn = false;
        // Opened after the place where it is drawn, as a menu opened by a click is.
        const auto draw = [&] {
            drawn = ImGui::BeginPopup("menu");
            if (drawn) {
                ImGui::TextUnformatted("entry");
                ImGui::EndPopup();
            }
            if (std::exchange(open_now, false)) ImGui::OpenPopup("menu");
        };
        gui.window_frame(draw);
        open_now = true;
        gui.window_frame(draw);
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << c.what;
        EXPECT_EQ(GImGui->OpenPopupStack[0].Window, nullptr) << c.what;  // opened, not yet drawn
        for (int i = 0; i < c.frames_before_escape; ++i) gui.window_frame(draw);
        Input input;
        if (c.escape) input.keys_down = {Key::Escape};
        gui.window_frame(draw, input);
        gui.window_frame(draw);
        EXPECT_EQ(drawn, c.open_after) << c.what;
        EXPECT_EQ(GImGui->OpenPopupStack.Size, c.open_after ? 1 : 0) << c.what;
    }
}

}  // namespace modal_test
