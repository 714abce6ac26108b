#include "lib_ovx/app.hpp"

#include <imgui.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_utils/log.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";
}  // namespace

void draw_central_panel() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("##central_panel", nullptr, kFlags);
    ImGui::End();
}

lib_utils::Status run(std::optional<std::filesystem::path> startup_path) {
    auto window = main_window::MainWindow::open(main_window::WindowOptions{});
    if (!window) return std::unexpected(window.error());
    // The built-in catalogue is validated at every start: a broken one stops the process
    // ("validated bundled catalogues").
    [[maybe_unused]] const auto catalogues = lib_i18n::Catalogues::bundled();
    if (startup_path) OVX_INFO("Start-up project: {}", startup_path->string());
    window->run(draw_central_panel);
    return lib_utils::ok();
}

}  // namespace lib_ovx::app
