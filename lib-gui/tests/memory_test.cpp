/*
 * Checks that ids are derived by hashing text and salts in ImGui's own way, and that the memory
 * keeps typed values under those ids. The memory tests insert, replace, remove and clear values in
 * a bare store, and the last one reaches the store through a headless context. Use is bound to one
 * thread, which the thread test shows from the outside.
 */
#include "lib_gui/toolkit/memory.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "lib_gui/testing/headless.hpp"

namespace memory_test {

using lib_gui::Id;
using lib_gui::Memory;

TEST(GuiId, OneRuleFromTextAndSalts) {
    EXPECT_EQ(Id::from_text("ovx-font-loads"), Id::from_text("ovx-font-loads"));
    EXPECT_NE(Id::from_text("ovx-font-loads"), Id::from_text("ovx-ui-localisation"));
    const Id field = Id::from_text("field");
    EXPECT_NE(field.with("draft"), field.with("drag"));
    EXPECT_NE(field.with("draft"), Id::from_text("draft"));
    EXPECT_NE(field.with_number(1), field.with_number(2));
    // The toolkit's own ids follow the same rule: an item's id salted is what the
    // toolkit would give the salt inside that item's id scope.
    lib_gui::testing::Headless gui;
    Id inside;
    Id outside;
    gui.window_frame([&] {
        // PushOverrideID makes the raw value the hash seed, unmixed with the window's id, so
        // GetID("draft") hashes from the same seed as field.with("draft").
        ImGui::PushOverrideID(field.value);
        inside = Id{ImGui::GetID("draft")};
        ImGui::PopID();
    });
    outside = field.with("draft");
    EXPECT_EQ(inside, outside);
}

TEST(GuiMemory, TypedValuesUnderIds) {
    Memory memory;
    const Id id = Id::from_text("state");
    EXPECT_EQ(memory.get<int>(id), nullptr);

    // The factory runs because the int slot is empty; the increment through the reference then
    // makes the stored value 42.
    int& counter = memory.get_or_insert<int>(id, [] { return 41; });
    ++counter;
    // Another type under the same id is a value of its own.
    memory.insert<std::string>(id, "text");
    // References stay valid while other entries come and go.
    for (int i = 0; i < 1000; ++i) memory.insert<int>(Id::from_text("other").with_number(i), i);
    EXPECT_EQ(counter, 42);
    EXPECT_EQ(*memory.get<int>(id), 42);
    EXPECT_EQ(*memory.get<std::string>(id), "text");

    memory.insert<int>(id, 7);  // replaces
    EXPECT_EQ(*memory.get<int>(id), 7);
    EXPECT_TRUE(memory.remove<int>(id));
    EXPECT_FALSE(memory.remove<int>(id));
    EXPECT_NE(memory.get<std::string>(id), nullptr);

    memory.clear();
    EXPECT_EQ(memory.size(), 0u);
    EXPECT_EQ(memory.get<std::string>(id), nullptr);
}

TEST(GuiMemory, MoveOnlyValuesAndDestructionOnClear) {
    Memory memory;
    auto tracked = std::make_shared<int>(1);
    // The unique_ptr makes the value move-only, while the shared_ptr inside shows its lifetime:
    // one owner here plus one stored gives 2.
    memory.insert(Id::from_text("a"),
                  std::unique_ptr<std::shared_ptr<int>>(new std::shared_ptr<int>(tracked)));
    EXPECT_EQ(tracked.use_count(), 2);
    memory.clear();
    EXPECT_EQ(tracked.use_count(), 1);
}

TEST(GuiMemory, UseFromAnotherThreadIsAFault) {
    Memory memory;
    bool refused = false;
    std::thread other([&] {
        // The catch must sit inside the thread function, since an exception leaving it would call
        // std::terminate.
        try {
            memory.get<int>(Id::from_text("x"));
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    other.join();
    EXPECT_TRUE(refused);
}

TEST(GuiMemory, ProjectUiResetClearsTheContextsMemory) {
    lib_gui::testing::Headless gui;
    gui.ctx().memory().insert<int>(Id::from_text("mode"), 3);
    gui.ctx().reset_project_ui();
    EXPECT_EQ(gui.ctx().memory().get<int>(Id::from_text("mode")), nullptr);
}

}  // namespace memory_test
