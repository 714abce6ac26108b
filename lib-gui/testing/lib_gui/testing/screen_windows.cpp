/*
 * Maps the last rendered frame's draw lists back to ImGui's windows by the owner name a list
 * carries, then reports on those windows' rectangles. Starting from the draw lists leaves out
 * windows that exist but were not drawn. The two window queries answer with a list's root window,
 * while the child-area check looks at the list's own window.
 */
#include "lib_gui/testing/screen_windows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "lib_gui/testing/screen_text.hpp"

namespace lib_gui::testing {
namespace {

// The top-level window a draw list of the last frame belongs to, if any.
ImGuiWindow* top_window_of(const ImDrawList& list) {
    if (list._OwnerName == nullptr) return nullptr;
    ImGuiWindow* window = ImGui::FindWindowByName(list._OwnerName);
    // A list that belongs to no window, such as the foreground list, gives null, which callers
    // must skip.
    return window != nullptr ? window->RootWindow : nullptr;
}

lib_geometry::Rect rect_of(const ImGuiWindow& window) {
    return lib_geometry::Rect{lib_geometry::Pos2{window.Pos.x, window.Pos.y},
                              lib_geometry::Pos2{window.Pos.x + window.Size.x, window.Pos.y + window.Size.y}};
}

}  // namespace

std::vector<ShownWindow> shown_windows(std::string_view name) {
    std::vector<ShownWindow> shown;
    std::vector<const ImGuiWindow*> seen;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return shown;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImGuiWindow* window = top_window_of(*data->CmdLists[l]);
        // A window and its child areas have separate lists: one with two child areas can bring
        // three lists but gives one entry, placed where its first list was drawn.
        if (window == nullptr || std::ranges::find(seen, window) != seen.end()) continue;
        seen.push_back(window);
        if (!std::string_view(window->Name).starts_with(name)) continue;
        shown.push_back(ShownWindow{window->Name, rect_of(*window)});
    }
    return shown;
}

std::optional<ShownWindow> shown_window_with_text(std::string_view text, std::string_view name) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return std::nullopt;
    for (int l = data->CmdListsCount - 1; l >= 0; --l) {
        const ImDrawList& list = *data->CmdLists[l];
        const ImGuiWindow* window = top_window_of(list);
        // The name is tested on the root window but the text is sought in this list, so a label in
        // a child area reports the window around it.
        if (window == nullptr || !std::string_view(window->Name).starts_with(name)) continue;
        for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
            if (!drawn_text_in_list(list, *font, text, true).empty()) return ShownWindow{window->Name, rect_of(*window)};
        }
    }
    return std::nullopt;
}

bool child_area_drew_within(const lib_geometry::Rect& area) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return false;
    // Half a point of rounding either way.
    constexpr float kSlack = 0.5f;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList& list = *data->CmdLists[l];
        if (list._OwnerName == nullptr || list.VtxBuffer.Size == 0) continue;
        const ImGuiWindow* window = ImGui::FindWindowByName(list._OwnerName);
        // A nested submenu can carry the child flag along with the popup flag, so the second test
        // is needed to keep it out.
        if (window == nullptr || (window->Flags & ImGuiWindowFlags_ChildWindow) == 0 ||
            (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) != 0) {
            continue;
        }
        const lib_geometry::Rect rect = rect_of(*window);
        // The whole child must fit, not just overlap: with an area starting at 100, a child at
        // 99.5 passes and one at 99 does not.
        if (rect.min.x >= area.min.x - kSlack && rect.min.y >= area.min.y - kSlack &&
            rect.max.x <= area.max.x + kSlack && rect.max.y <= area.max.y + kSlack) {
            return true;
        }
    }
    return false;
}

}  // namespace lib_gui::testing
