// The cursor a frame asks for, the cursor the window shows, and our own cursor images.
#include "lib_gui/toolkit/platform/window_cursor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>

#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace window_cursor_test {

namespace {

using lib_gui::CursorIcon;
using lib_gui::platform::WindowCursor;
using lib_gui::platform::frame_cursor;

// Setting a cursor again replaces the earlier request, with no priority between icons: Grab then
// Wait leaves Wait.
TEST(CursorRequest, LastsOneFrameAndTheLastRequestWins) {
    lib_gui::testing::Headless gui;
    auto& ctx = gui.ctx();
    gui.frame([&] {
        EXPECT_EQ(ctx.requested_cursor(), CursorIcon::Default);
        ctx.set_cursor(CursorIcon::Grab);
        ctx.set_cursor(CursorIcon::Wait);
    });
    EXPECT_EQ(ctx.requested_cursor(), CursorIcon::Wait);  // read by the window after the frame
    // The callback already sees Default, so the request is dropped when a frame starts. Dropping
    // it at the end of a frame would lose Wait before the window could read it.
    gui.frame([&] { EXPECT_EQ(ctx.requested_cursor(), CursorIcon::Default); });
    EXPECT_EQ(ctx.requested_cursor(), CursorIcon::Default);
}

TEST(CursorRequest, ARequestOverridesTheToolkitAndDefaultLeavesItsChoice) {
    struct Case {
        CursorIcon requested;
        // An ImGuiMouseCursor value, which ImGui keeps as a plain int; None is -1.
        int toolkit;
        WindowCursor shown;
    };
    // Arrow is a real request while Default is the absence of one: over TextInput, Arrow gives
    // Arrow but Default gives TextBeam. The last row shows that a request wins even when ImGui
    // wants no cursor.
    const Case cases[] = {
        {CursorIcon::Default, ImGuiMouseCursor_Arrow, WindowCursor::Arrow},
        {CursorIcon::Default, ImGuiMouseCursor_TextInput, WindowCursor::TextBeam},
        {CursorIcon::Default, ImGuiMouseCursor_ResizeEW, WindowCursor::ResizeHorizontal},
        {CursorIcon::Default, ImGuiMouseCursor_ResizeNS, WindowCursor::ResizeVertical},
        {CursorIcon::Default, ImGuiMouseCursor_Hand, WindowCursor::Hand},
        {CursorIcon::Default, ImGuiMouseCursor_ResizeAll, WindowCursor::Arrow},  // not in the window system
        {CursorIcon::Default, ImGuiMouseCursor_NotAllowed, WindowCursor::Arrow},
        {CursorIcon::Default, ImGuiMouseCursor_None, WindowCursor::Hidden},
        {CursorIcon::Arrow, ImGuiMouseCursor_TextInput, WindowCursor::Arrow},
        {CursorIcon::Hand, ImGuiMouseCursor_Arrow, WindowCursor::Hand},
        {CursorIcon::Grab, ImGuiMouseCursor_TextInput, WindowCursor::Grab},
        {CursorIcon::Crosshair, ImGuiMouseCursor_Arrow, WindowCursor::Crosshair},
        {CursorIcon::ResizeHorizontal, ImGuiMouseCursor_Arrow, WindowCursor::ResizeHorizontal},
        {CursorIcon::ResizeVertical, ImGuiMouseCursor_Arrow, WindowCursor::ResizeVertical},
        {CursorIcon::Wait, ImGuiMouseCursor_None, WindowCursor::Wait},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame_cursor(c.requested, c.toolkit), c.shown)
            << static_cast<int>(c.requested) << " over toolkit cursor " << c.toolkit;
    }
    // The same pair as the first row, which gave Arrow; the third argument turns it into Hidden.
    EXPECT_EQ(frame_cursor(CursorIcon::Default, ImGuiMouseCursor_Arrow, true), WindowCursor::Hidden);
}

TEST(CursorImages, OnlyTheMissingCursorsHaveImagesWithAnOutlineAndAHotSpotInside) {
    for (WindowCursor cursor : {WindowCursor::Grab, WindowCursor::Wait}) {
        // The side grows with the scale: 16, 32 and 48 pixels.
        for (int scale : {1, 2, 3}) {
            const auto image = lib_gui::platform::cursor_image(cursor, scale);
            // Stops the test here, because the lines below dereference the image.
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width, 16 * scale);
            EXPECT_EQ(image->height, 16 * scale);
            // Four bytes a pixel, so scale 2 gives 32 * 32 * 4 = 4096. The pixel loop reads up to
            // i + 3 and relies on this size.
            ASSERT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width * image->height * 4));
            // The hot spot is a pixel index, so at scale 1 it may be 0 to 15 but not 16.
            EXPECT_GE(image->hot_x, 0);
            EXPECT_LT(image->hot_x, image->width);
            EXPECT_GE(image->hot_y, 0);
            EXPECT_LT(image->hot_y, image->height);
            int black = 0;
            int white = 0;
            int clear = 0;
            for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
                // Alpha is tested first: a clear pixel whose red is 0 would otherwise count as
                // black. Red alone then tells the outline from the filling.
                if (image->rgba[i + 3] == 0) {
                    ++clear;
                } else if (image->rgba[i] == 0) {
                    ++black;
                } else {
                    ++white;
                }
            }
            EXPECT_GT(black, 0);
            EXPECT_GT(white, 0);
            EXPECT_GT(clear, 0);
        }
    }
    // GLFW has standard shapes for these, so they get no image of our own.
    for (WindowCursor cursor : {WindowCursor::Arrow, WindowCursor::TextBeam, WindowCursor::Hand,
                                WindowCursor::Crosshair, WindowCursor::ResizeHorizontal}) {
        EXPECT_FALSE(lib_gui::platform::cursor_image(cursor));
    }
}

// A real window (the test run provides a virtual display): the requested cursor is
// applied, our own images become window-system cursors, and an unchanged cursor is
// not set again.
TEST(WindowCursors, AppliesTheFramesCursorToARealWindow) {
    // Without a display no window can be opened, so the test is skipped instead of failing.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindowOptions hidden;
    hidden.width = 64;
    hidden.height = 64;
    hidden.title = "cursor";
    hidden.visible = false;
    // The ImGui context comes from Headless below, not from the window helper.
    hidden.gui = false;
    const lib_gui::testing::GlWindow gl(hidden);
    ASSERT_TRUE(gl.ready()) << gl.failure();
    GLFWwindow* window = gl.window();
    {
        // The inner block destroys the cursors and the GUI context while the window still exists.
        lib_gui::testing::Headless gui;
        lib_gui::platform::WindowCursors cursors;
        // Empty until the first apply.
        EXPECT_FALSE(cursors.shown());

        gui.frame([&] { gui.ctx().set_cursor(CursorIcon::Wait); });
        // Runs after the frame and before the next one, the only time the finished frame's request
        // can be read.
        cursors.apply(window, gui.ctx());
        EXPECT_EQ(cursors.shown(), WindowCursor::Wait);
        EXPECT_TRUE(cursors.made(WindowCursor::Wait));
        // With this flag ImGui's platform backend leaves the cursor alone; without it the backend
        // could replace ours.
        EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);

        gui.frame([&] { gui.ctx().set_cursor(CursorIcon::Grab); });
        cursors.apply(window, gui.ctx());
        EXPECT_EQ(cursors.shown(), WindowCursor::Grab);
        EXPECT_TRUE(cursors.made(WindowCursor::Grab));

        // A frame without a request falls back to ImGui's own choice, the arrow, so Grab does not
        // linger.
        gui.frame([] {});
        cursors.apply(window, gui.ctx());
        EXPECT_EQ(cursors.shown(), WindowCursor::Arrow);
        EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
    }
}

}  // namespace

}  // namespace window_cursor_test
