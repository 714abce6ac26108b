#include "lib_gui/toolkit/popup_placement.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace lib_gui {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

// `start` pushed back so that [start, start + size] lies within [low, high]; the
// start wins when the size is larger.
float keep_within(float start, float size, float low, float high) {
    return std::max(low, std::min(start, high - size));
}

// The size a window will have in its next frame, from its last one (or from the last
// time it was shown).
Vec2 expected_size(ImGuiWindow* window) {
    if (window->WasActive && (window->Flags & ImGuiWindowFlags_AlwaysAutoResize) != 0) {
        const ImVec2 fit = ImGui::CalcWindowNextAutoFitSize(window);
        return Vec2{fit.x, fit.y};
    }
    return Vec2{window->Size.x, window->Size.y};
}

void set_next_position(Pos2 at) { ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_Always); }

}  // namespace

Pos2 place_at_point(Pos2 point, Vec2 size, const Rect& bounds) {
    float x = point.x;
    if (x + size.x > bounds.max.x && point.x - size.x >= bounds.min.x) x = point.x - size.x;
    float y = point.y;
    if (y + size.y > bounds.max.y && point.y - size.y >= bounds.min.y) y = point.y - size.y;
    return Pos2{keep_within(x, size.x, bounds.min.x, bounds.max.x), keep_within(y, size.y, bounds.min.y, bounds.max.y)};
}

Pos2 place_below(const Rect& anchor, Vec2 size, const Rect& bounds) {
    float x = anchor.min.x;
    if (x + size.x > bounds.max.x) x = anchor.max.x - size.x;
    const float room_below = bounds.max.y - anchor.max.y;
    const float room_above = anchor.min.y - bounds.min.y;
    float y = anchor.max.y;
    if (size.y > room_below && (size.y <= room_above || room_above > room_below)) y = anchor.min.y - size.y;
    return Pos2{keep_within(x, size.x, bounds.min.x, bounds.max.x), keep_within(y, size.y, bounds.min.y, bounds.max.y)};
}

Rect display_rect() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    return Rect{Pos2{viewport->Pos.x, viewport->Pos.y},
                Pos2{viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y}};
}

void place_next_window_at_point(std::string_view window_name, Pos2 point) {
    const std::string name(window_name);
    ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    if (window == nullptr || window->Size.x <= 0.0f || window->Size.y <= 0.0f) {
        // Measured while hidden in its first frame, placed in the next.
        set_next_position(point);
        return;
    }
    set_next_position(place_at_point(point, expected_size(window), display_rect()));
}

void place_next_popup_below(std::uint32_t popup_id, const Rect& anchor) {
    char name[32];
    ImFormatString(name, sizeof(name), "##Popup_%08x", popup_id);
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr || window->Size.x <= 0.0f || window->Size.y <= 0.0f) {
        set_next_position(Pos2{anchor.min.x, anchor.max.y});
        return;
    }
    set_next_position(place_below(anchor, expected_size(window), display_rect()));
}

}  // namespace lib_gui
