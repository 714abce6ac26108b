// The status bar (`App::bottom_panel`): a thin panel along the bottom of the window
// whose right-hand end says which graphics interface draws the window, with the
// adapter's details on hover.

#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_ovx/adapter_info.hpp"
#include "lib_ovx/app.hpp"

namespace lib_ovx::app {

void App::bottom_panel(lib_gui::Context& ctx) {
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_MenuBar;
    const float height = ImGui::GetFrameHeight();
    if (ImGui::BeginViewportSideBar("bottom_panel", ImGui::GetMainViewport(), ImGuiDir_Down, height, kFlags)) {
        if (ImGui::BeginMenuBar()) {
            renderer_summary_ui(ctx, services.window ? services.window->adapter() : std::nullopt);
            ImGui::EndMenuBar();
        }
    }
    ImGui::End();
}

void App::renderer_summary_ui(lib_gui::Context& ctx, const std::optional<status_bar::AdapterInfo>& adapter) {
    if (!adapter) return;
    const std::string summary = lib_gui::i18n::text(
        ctx, "renderer-summary", lib_i18n::FluentArgs{{"backend", std::string(status_bar::backend_name(adapter->backend))}});
    ctx.note_text(summary);
    // Right-aligned in the row.
    const float width = ImGui::CalcTextSize(summary.c_str()).x;
    const float right = ImGui::GetWindowContentRegionMax().x - ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - width));
    ImGui::TextUnformatted(summary.c_str());
    if (!ImGui::IsItemHovered()) return;
    // The window system offers no context-menu pointer here: the arrow stands for it.
    ctx.set_cursor(lib_gui::CursorIcon::Arrow);
    ImGui::BeginTooltip();
    if (ImGui::BeginTable("adapter_info", 2)) {
        for (const auto& row : status_bar::adapter_rows(*adapter)) {
            const std::string label = lib_gui::i18n::text(ctx, row.label);
            ctx.note_text(label);
            ctx.note_text(row.value);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(label.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row.value.c_str());
        }
        ImGui::EndTable();
    }
    ImGui::EndTooltip();
}

}  // namespace lib_ovx::app
