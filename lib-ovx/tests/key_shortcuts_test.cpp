// The undo and redo shortcuts fed as the window feeds the toolkit, with the frames the
// planner really draws: a press of Control+Z takes one step back, whether it is a tap
// released before the next frame, a normal press of 150 ms, or a key held for 600 ms
// (past the repeat delay), at 60 frames per second, at 5, or in frames that come late
// after the loop waited, or a chord whose modifiers go up with Z's press, before Z.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app_harness.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/model/model.hpp"

namespace key_shortcuts_test {

using app_harness::Harness;
using lib_gui::testing::TimedEvent;
using lib_gui::platform::KeyEvent;
using lib_gui::platform::RawModifiers;
using lib_model::commands::model::ModelCmd;

namespace {

// Control (with Shift for redo) and Z held from 5 ms for `hold` seconds.
std::vector<TimedEvent> control_z(double hold, bool shift) {
    const RawModifiers held{true, shift, false, false};
    std::vector<TimedEvent> events;
    double at = 0.005;
    events.push_back({at, KeyEvent{GLFW_KEY_LEFT_CONTROL, true, RawModifiers{true, false, false, false}}});
    if (shift) events.push_back({at += 0.001, KeyEvent{GLFW_KEY_LEFT_SHIFT, true, held}});
    events.push_back({at += 0.001, KeyEvent{GLFW_KEY_Z, true, held}});
    events.push_back({at += hold, KeyEvent{GLFW_KEY_Z, false, held}});
    if (shift) events.push_back({at += 0.001, KeyEvent{GLFW_KEY_LEFT_SHIFT, false, {}}});
    events.push_back({at + 0.001, KeyEvent{GLFW_KEY_LEFT_CONTROL, false, {}}});
    return events;
}

// Control+Z (with Shift for redo) as automation tools and remote desktops send it: the
// modifiers go down, Z goes down in the next frame's time, and the modifiers go up in
// the same instant, before Z.
std::vector<TimedEvent> control_z_modifiers_released_first(double, bool shift) {
    const RawModifiers held{true, shift, false, false};
    std::vector<TimedEvent> events;
    events.push_back({0.005, KeyEvent{GLFW_KEY_LEFT_CONTROL, true, {}}});
    if (shift) events.push_back({0.005, KeyEvent{GLFW_KEY_LEFT_SHIFT, true, RawModifiers{true, false, false, false}}});
    events.push_back({0.020, KeyEvent{GLFW_KEY_Z, true, held}});
    events.push_back({0.020, KeyEvent{GLFW_KEY_LEFT_CONTROL, false, held}});
    if (shift) events.push_back({0.020, KeyEvent{GLFW_KEY_LEFT_SHIFT, false, RawModifiers{false, true, false, false}}});
    events.push_back({0.020, KeyEvent{GLFW_KEY_Z, false, {}}});
    return events;
}

}  // namespace

TEST(KeyShortcuts, OnePressOfControlZTakesOneStepWhateverItsLengthAndTheFrameRate) {
    struct Case {
        const char* label;
        double hold;
        double period;
        std::vector<TimedEvent> (*events)(double hold, bool shift) = control_z;
    };
    const Case cases[] = {
        {"10 ms tap at 60 frames per second", 0.010, 1.0 / 60.0},
        {"150 ms at 60 frames per second", 0.150, 1.0 / 60.0},
        {"150 ms at 5 frames per second", 0.150, 0.2},
        {"600 ms at 60 frames per second", 0.600, 1.0 / 60.0},
        {"600 ms at 5 frames per second", 0.600, 0.2},
        {"1.2 s in frames half a second apart", 1.200, 0.5},
        {"modifiers released first, Z's press in the frame of their release", 0.0, 1.0 / 60.0,
         control_z_modifiers_released_first},
    };
    for (const Case& c : cases) {
        Harness h;
        h.open(h.copy_fixture(4, "a.ovx"));
        std::string name = h.project()->model().read()->name;
        for (const char* next : {"a", "b", "c", "d", "e"}) {
            h.project()->handle_model_command(ModelCmd{ModelCmd::UpdateName{name, next}});
            name = next;
        }
        ASSERT_EQ(h.project()->undo_manager().undo_stack().size(), 5u);
        const auto run = [&](bool shift) {
            lib_gui::testing::run_timed_frames(h.headless, c.events(c.hold, shift), c.period, 2.0,
                                               [&] { h.app->ui(h.ctx()); });
        };
        run(false);
        EXPECT_EQ(h.project()->undo_manager().undo_stack().size(), 4u) << c.label;
        EXPECT_EQ(h.project()->model().read()->name, "d") << c.label;
        run(true);
        EXPECT_EQ(h.project()->undo_manager().undo_stack().size(), 5u) << c.label << ", redo";
        EXPECT_EQ(h.project()->model().read()->name, "e") << c.label << ", redo";
    }
}

}  // namespace key_shortcuts_test
