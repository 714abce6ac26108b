// The stacking order of the frame's windows: the decision as plain data, then real
// frames in which windows misbehave as they used to (raising themselves every frame,
// appearing over an open modal dialog) and the order still holds.

#include "lib_gui/toolkit/window_order.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/modal.hpp"

namespace window_order_test {

using lib_gui::FloatLayer;
using lib_gui::StackEntry;
using lib_gui::stacking_order;
using lib_gui::testing::Headless;

namespace {

// A higher index is nearer the front. A name that ImGui does not know gives -1.
int display_index(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr ? ImGui::FindWindowDisplayIndex(window) : -1;
}

// The display index of the pop-up at the top of the open pop-ups.
int top_popup_index() {
    const ImGuiContext& g = *GImGui;
    // An entry has no window until the pop-up has first been drawn, so that case gives -1 just
    // like an empty stack. Modal dialogs are on this stack too, which lets the modal test use the
    // same helper.
    if (g.OpenPopupStack.Size == 0 || g.OpenPopupStack.back().Window == nullptr) return -1;
    return ImGui::FindWindowDisplayIndex(g.OpenPopupStack.back().Window);
}

// Position and size are forced in every frame and nothing is loaded from saved settings, so the
// layout is the same in each run.
void plain_window(const char* name, ImVec2 pos, ImGuiWindowFlags flags = 0) {
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(200, 150), ImGuiCond_Always);
    ImGui::Begin(name, nullptr, flags | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(name);
    ImGui::End();
}

}  // namespace

// Works on plain data, without an ImGui context. An owner is the index of another entry in the
// same list, and an entry without any rule keeps its current place relative to its neighbours.
TEST(StackingOrder, OwnersModalsRanksAndTheCurrentOrder) {
    struct Case {
        const char* name;
        std::vector<StackEntry> entries;
        // Indexes into the entries from back to front: {1, 2, 0} puts entry 0 on top.
        std::vector<std::size_t> order;
    };
    // In the modal row, entries 0, 2 and 4 keep their order, modal 1 follows and its pop-up 3 ends
    // on top. In the declared-order row rank decides before sequence: entries 3 and 2 have rank 0
    // and sequences 1 and 2, and entry 1 with rank 1 goes above both, giving {0, 3, 2, 1}. Owners
    // that form a circle or point outside the list must still give a complete order.
    const Case cases[] = {
        {"no rule: the current order", {{}, {}, {}}, {0, 1, 2}},
        {"a pop-up lies above its owner and every other window",
         {{.owner = 1, .popup = true}, {}, {}},
         {1, 2, 0}},
        {"a pop-up already on top stays",
         {{}, {}, {.owner = 0, .popup = true}},
         {0, 1, 2}},
        {"pop-ups opened from pop-ups above them",
         {{.owner = 2, .popup = true}, {}, {.owner = 1, .popup = true}},
         {1, 2, 0}},
        {"a modal goes above everything, what it opened above it",
         {{}, {.modal = 0}, {}, {.owner = 1, .popup = true}, {}},
         {0, 2, 4, 1, 3}},
        {"modals in the order they were opened",
         {{.modal = 1}, {.modal = 0}, {}},
         {2, 1, 0}},
        {"floating windows in their declared order, menus above them",
         {{}, {.owner = 0, .rank = 1, .sequence = 0}, {.owner = 0, .rank = 0, .sequence = 2},
          {.owner = 0, .rank = 0, .sequence = 1}},
         {0, 3, 2, 1}},
        {"a pop-up of a floating window lies above the floating windows",
         {{}, {.owner = 2, .popup = true}, {.owner = 0, .rank = 0, .sequence = 0},
          {.owner = 0, .rank = 0, .sequence = 1}},
         {0, 2, 3, 1}},
        {"a window of the user's on top keeps its place over a floating window",
         {{}, {.owner = 0, .rank = 0, .sequence = 0}, {}},
         {0, 1, 2}},
        {"owners in a circle: the current order",
         {{.owner = 1}, {.owner = 0}},
         {0, 1}},
        {"an owner out of range is none",
         {{.owner = 7}, {}},
         {0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stacking_order(c.entries), c.order) << c.name;
    }
}

TEST(WindowOrder, APopUpStaysAboveAnOwnerThatRaisesItselfEveryFrame) {
    Headless gui;
    // Captured by reference, so the test can switch it between frames.
    bool open_menu = false;
    const auto draw = [&] {
        plain_window("under", ImVec2(400, 100));
        ImGui::SetNextWindowPos(ImVec2(100, 100), ImGuiCond_Always);
        ImGui::Begin("owner", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        // What the plan's menus and inspector windows used to do.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        // Asked for in one frame only; the pop-up then stays open by itself. The call has to be
        // made inside "owner", as BeginPopup is, because ImGui derives a pop-up's id from the
        // current window.
        if (open_menu) ImGui::OpenPopup("menu");
        if (ImGui::BeginPopup("menu")) {
            ImGui::TextUnformatted("Move Up");
            ImGui::EndPopup();
        }
        ImGui::TextUnformatted("owner");
        ImGui::End();
    };
    // The first frame creates both windows without a menu, and the second opens it.
    gui.frame(draw);
    open_menu = true;
    gui.frame(draw);
    open_menu = false;
    // Several frames, because the owner raises itself again in each one.
    for (int i = 0; i < 3; ++i) {
        gui.frame(draw);
        // A value of -1 would mean that the menu has closed, leaving nothing to compare.
        ASSERT_GE(top_popup_index(), 0);
        EXPECT_GT(top_popup_index(), display_index("owner")) << "frame " << i;
        // Raising still works among ordinary windows: only the pop-up is kept above the owner.
        EXPECT_GT(display_index("owner"), display_index("under"));
    }
}

TEST(WindowOrder, AModalStaysAboveWindowsThatAppearOrRaiseThemselvesAfterIt) {
    Headless gui;
    bool late_window = false;
    const auto draw = [&] {
        // The flag keeps a focus change from lifting this window.
        plain_window("background", ImVec2(0, 0), ImGuiWindowFlags_NoBringToFrontOnFocus);
        (void)lib_gui::Modal(gui.ctx(), "order_test_modal").show([] { ImGui::TextUnformatted("dialog"); });
        // Both windows are submitted after the dialog, so drawing order alone would favour them.
        if (late_window) {
            // A window that appears while the dialog is open, and one raising itself.
            plain_window("late", ImVec2(300, 300));
            ImGui::SetNextWindowPos(ImVec2(500, 300), ImGuiCond_Always);
            // It takes no focus when it appears, so the explicit raise below is what pushes it to
            // the front.
            ImGui::Begin("pinned", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
            ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
            ImGui::TextUnformatted("pinned");
            ImGui::End();
        }
    };
    // The dialog is open for two frames before the other windows exist.
    gui.frame(draw);
    gui.frame(draw);
    late_window = true;
    // The first pass covers the frame in which the windows appear, the later ones the repeated
    // raising.
    for (int i = 0; i < 3; ++i) {
        gui.frame(draw);
        const int modal = top_popup_index();
        ASSERT_GE(modal, 0);
        EXPECT_GT(modal, display_index("late")) << "frame " << i;
        EXPECT_GT(modal, display_index("pinned")) << "frame " << i;
        EXPECT_GT(modal, display_index("background")) << "frame " << i;
    }
}

TEST(WindowOrder, FloatingWindowsLieAboveTheirOwnerInDeclaredOrderWithMenusOnTop) {
    Headless gui;
    const std::vector<std::string> panels{"panel one", "panel two", "panel three"};
    // Read by the drawing code through a reference; changing it changes the order in which the
    // panels are submitted.
    std::vector<std::string> order = panels;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(1280, 800), ImGuiCond_Always);
        ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        // Taken while "plan" is the current window, before Begin makes the menu current.
        const lib_gui::WindowRef plan = lib_gui::current_top_window();
        // The menu is drawn first but lies above the panels.
        ImGui::SetNextWindowPos(ImVec2(50, 50), ImGuiCond_Always);
        ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        // Names only the owner and the layer; the window it places is the current one, so the call
        // belongs between Begin and End.
        lib_gui::float_above(gui.ctx(), plan, FloatLayer::Menu);
        ImGui::TextUnformatted("menu");
        ImGui::End();
        float x = 100.0f;
        for (const std::string& name : order) {
            ImGui::SetNextWindowPos(ImVec2(x, 100), ImGuiCond_Always);
            ImGui::Begin(name.c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
            // Within a layer, the order of these calls decides: a panel declared later in the
            // frame lies higher.
            lib_gui::float_above(gui.ctx(), plan, FloatLayer::Window);
            ImGui::TextUnformatted(name.c_str());
            ImGui::End();
            x += 50.0f;
        }
        ImGui::End();
    };
    // The second round moves "panel three" from the top to the bottom, so windows that already
    // exist must be restacked, not just placed when they are created.
    for (const auto& wanted : {std::vector<std::string>{"panel one", "panel two", "panel three"},
                               std::vector<std::string>{"panel three", "panel one", "panel two"}}) {
        order = wanted;
        gui.frame(draw);
        // A second frame with the same order, so the check reads a settled stack.
        gui.frame(draw);
        // Climbs from window to window: plan, then each panel in the wanted order, each strictly
        // above the one before.
        int below = display_index("plan");
        for (const std::string& name : wanted) {
            EXPECT_GT(display_index(name.c_str()), below) << name;
            below = display_index(name.c_str());
        }
        // After the loop this holds the index of the topmost panel, so the menu must be above all
        // of them.
        EXPECT_GT(display_index("menu"), below);
    }
}

}  // namespace window_order_test
