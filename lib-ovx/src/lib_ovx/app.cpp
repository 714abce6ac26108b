#include "lib_ovx/app.hpp"

#include <imgui.h>

#include "lib_gui/context.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_utils/log.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";
constexpr auto kSaveInterval = std::chrono::seconds(30);
}  // namespace

void draw_central_panel() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("##central_panel", nullptr, kFlags);
    ImGui::End();
}

Application Application::build(lib_gui::Context& ctx,
                               std::optional<lib_settings::app_storage::AppStorage> storage) {
    Application app;
    app.storage = std::move(storage);
    app.localisation.restore(ctx, app.storage ? &*app.storage : nullptr);
    ctx.install_image_loaders();
    lib_gui::fonts::install_fonts(ctx, {}, {});
    ctx.request_repaint_after(kSaveInterval);
    return app;
}

void Application::frame(lib_gui::Context& ctx) {
    // No project is open yet: no project fonts.
    fonts.run(ctx, {}, localisation.localisation_fonts());
    localisation.activate_pending(ctx);
    draw_central_panel();
    localisation.show(ctx);

    const auto now = std::chrono::steady_clock::now();
    if (now - last_save >= kSaveInterval) {
        save_storage();
        last_save = now;
        ctx.request_repaint_after(kSaveInterval);
    }
}

void Application::save_storage() {
    if (!storage) return;
    storage->set(lib_i18n::preferences::kStorageKey, localisation.preferences);
    if (auto saved = storage->save(); !saved) {
        OVX_ERROR("Can't save the application storage: {}", saved.error().message);
    }
}

lib_utils::Status run(std::optional<std::filesystem::path> startup_path) {
    auto window = main_window::MainWindow::open(main_window::WindowOptions{});
    if (!window) return std::unexpected(window.error());
    // Building the localisation validates the built-in catalogue: a broken one stops
    // the process ("validated bundled catalogues").
    Application app = Application::build(window->gui(), lib_settings::app_storage::AppStorage::open_default());
    if (startup_path) OVX_INFO("Start-up project: {}", startup_path->string());
    window->run([&](lib_gui::Context& ctx) { app.frame(ctx); });
    app.save_storage();
    return lib_utils::ok();
}

}  // namespace lib_ovx::app
