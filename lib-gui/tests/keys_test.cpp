/*
 * Feeds held keys and modifiers into headless frames and checks which shortcut handlers get them.
 * Handlers ask from inside the frame, and their answers are asserted afterwards or on the spot.
 * The first to consume a press keeps it from later ones in that frame, so call order matters.
 */
#include "lib_gui/toolkit/keys.hpp"

#include <gtest/gtest.h>

#include "lib_gui/testing/headless.hpp"

namespace keys_test {

using lib_gui::Key;
using lib_gui::Modifiers;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;

TEST(KeyOwnership, TheFirstHandlerTakesAKeyForOneFrame) {
    Headless gui;
    Input delete_key;
    delete_key.keys_down = {Key::Delete};
    std::vector<bool> taken;
    const auto two_handlers = [&] {
        taken.push_back(lib_gui::consume_key(gui.ctx(), Modifiers::none(), Key::Delete));
        taken.push_back(lib_gui::consume_key(gui.ctx(), Modifiers::none(), Key::Delete));
    };
    gui.frame(two_handlers, delete_key);
    EXPECT_EQ(taken, (std::vector<bool>{true, false}));

    // Next frame: the key is held (no new press) and nothing is used any more.
    taken.clear();
    gui.frame(
        [&] {
            // Asked before the handlers run, so it shows whether the mark from the previous frame
            // is gone.
            EXPECT_FALSE(lib_gui::key_used(gui.ctx(), Key::Delete));
            two_handlers();
        },
        delete_key);
    EXPECT_EQ(taken, (std::vector<bool>{false, false}));
}

TEST(KeyOwnership, ModifiersMustMatchExactly) {
    Headless gui;
    Input undo;
    undo.keys_down = {Key::Z};
    undo.modifiers = Modifiers::command_shift();
    // The flags start opposite to the expected results, so the test fails if the frame's callback
    // never runs.
    bool plain = true;
    bool command = true;
    bool command_shift = false;
    gui.frame(
        [&] {
            plain = lib_gui::key_pressed(Key::Z);
            command = lib_gui::key_pressed(Key::Z, Modifiers::command());
            // Consumed last, so the two refusals above come from the modifiers and not from Z
            // being taken already.
            command_shift = lib_gui::consume_key(gui.ctx(), Modifiers::command_shift(), Key::Z);
        },
        undo);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(command);
    EXPECT_TRUE(command_shift);
}

}  // namespace keys_test
