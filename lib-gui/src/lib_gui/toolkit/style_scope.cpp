/*
 * Walks ImGui's stack of style changes from the oldest, pushes a changed variable's earliest
 * backup on top, and pops those pushes on destruction, so the scope must nest properly with other
 * style pushes and pops.
 */
#include "lib_gui/toolkit/style_scope.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <bitset>

namespace lib_gui {
namespace {

bool is_pair(ImGuiStyleVar var) {
    switch (var) {
        case ImGuiStyleVar_WindowPadding:
        case ImGuiStyleVar_WindowMinSize:
        case ImGuiStyleVar_WindowTitleAlign:
        case ImGuiStyleVar_FramePadding:
        case ImGuiStyleVar_ItemSpacing:
        case ImGuiStyleVar_ItemInnerSpacing:
        case ImGuiStyleVar_CellPadding:
        case ImGuiStyleVar_ButtonTextAlign:
        case ImGuiStyleVar_SelectableTextAlign:
            return true;
        default:
            return false;
    }
}

}  // namespace

UnmodifiedStyle::UnmodifiedStyle() {
    ImGuiContext& g = *GImGui;
    // The first change of a variable keeps the value from before any change.
    std::bitset<ImGuiStyleVar_COUNT> seen;
    // Read once before the loop, because each push below adds an entry to this same stack.
    const int changes = g.StyleVarStack.Size;
    for (int i = 0; i < changes; ++i) {
        // Copied, not referenced: a push may grow the stack and move its entries. With an item
        // spacing of 8 changed to 4 and then 2, the backups are 8 and 4, and 8 is met first.
        const ImGuiStyleMod mod = g.StyleVarStack[i];
        if (mod.VarIdx < 0 || mod.VarIdx >= ImGuiStyleVar_COUNT || seen.test(static_cast<std::size_t>(mod.VarIdx))) {
            continue;
        }
        seen.set(static_cast<std::size_t>(mod.VarIdx));
        if (is_pair(mod.VarIdx)) {
            ImGui::PushStyleVar(mod.VarIdx, ImVec2(mod.BackupFloat[0], mod.BackupFloat[1]));
        } else {
            ImGui::PushStyleVar(mod.VarIdx, mod.BackupFloat[0]);
        }
        ++pushed_;
    }
}

UnmodifiedStyle::~UnmodifiedStyle() {
    if (pushed_ > 0) ImGui::PopStyleVar(pushed_);
}

}  // namespace lib_gui
