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
        if (window == nullptr || !std::string_view(window->Name).starts_with(name)) continue;
        for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
            if (!drawn_text_in_list(list, *font, text, true).empty()) return ShownWindow{window->Name, rect_of(*window)};
        }
    }
    return std::nullopt;
}

}  // namespace lib_gui::testing
