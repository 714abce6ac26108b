// The plan's clipboard and destination drag in a real window with OpenGL (the test run
// provides a virtual display): a selection copied and pasted into the plan (its batch
// run as the project would), then destinations dragged over the plan with their card,
// each frame read back. With OVX_SMOKE_SHOTS set to a folder, the frames are written
// there as PPM pictures.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_gui/plan/destination_drag/drag_session.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/clipboard.hpp"
#include "plan_views_fixture.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

namespace plan_clipboard_smoke_test {

namespace {

using namespace plan_views_testing;
using lib_gui::plan::destination_drag::DestinationDragController;
using lib_gui::plan::destination_drag::DragPointerInput;
using lib_model::path::PathPointKind;

constexpr int kPlanSmokeWidth = 1280;
constexpr int kPlanSmokeHeight = 800;

struct PlanSmokeWindow {
    GLFWwindow* window = nullptr;
    std::unique_ptr<lib_gui::Context> ctx;
    bool backends = false;

    PlanSmokeWindow() {
        if (!glfwInit()) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window = glfwCreateWindow(kPlanSmokeWidth, kPlanSmokeHeight, "plan clipboard", nullptr, nullptr);
        if (!window) return;
        glfwMakeContextCurrent(window);
        ctx = lib_gui::Context::create();
        ctx->set_pixels_per_point(1.0f);
        backends = ImGui_ImplGlfw_InitForOpenGL(window, true) && ImGui_ImplOpenGL3_Init("#version 330 core");
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ctx->set_texture_backend(lib_gui::make_opengl_texture_backend());
        ctx->install_image_loaders();
        lib_gui::fonts::install_fonts(*ctx, {}, {});
    }
    ~PlanSmokeWindow() {
        if (ctx) {
            ctx->make_current();
            if (backends) {
                ImGui_ImplOpenGL3_Shutdown();
                ImGui_ImplGlfw_Shutdown();
            }
            ctx.reset();
        }
        if (window) glfwDestroyWindow(window);
        glfwTerminate();
    }

    // One frame; the pixels drawn (RGB rows from the top).
    std::vector<unsigned char> frame(const std::function<void()>& draw) {
        ctx->prepare_frame();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ctx->begin_frame();
        draw();
        ctx->end_frame();
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glfwSwapBuffers(window);
        glfwPollEvents();
        std::vector<unsigned char> flipped(pixels.size());
        const std::size_t row = static_cast<std::size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * row),
                        row, flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
        }
        width_ = width;
        height_ = height;
        return flipped;
    }

    void keep(const std::vector<unsigned char>& pixels, const std::string& name) const {
        const char* folder = std::getenv("OVX_SMOKE_SHOTS");
        if (folder == nullptr) return;
        std::ofstream out(std::filesystem::path(folder) / (name + ".ppm"), std::ios::binary);
        out << "P6\n" << width_ << " " << height_ << "\n255\n";
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }

    // How many pixels have exactly this colour.
    static std::size_t count_colour(const std::vector<unsigned char>& pixels, unsigned char r, unsigned char g,
                                    unsigned char b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
            if (pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b) ++n;
        }
        return n;
    }

private:
    int width_ = 0;
    int height_ = 0;
};

TEST(PlanClipboardSmoke, APasteAndADestinationDragOnTheScreen) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PlanSmokeWindow gl;
    ASSERT_NE(gl.window, nullptr);
    ASSERT_TRUE(gl.backends);
    lib_utils::clipboard::install_clipboard(std::make_shared<lib_utils::clipboard::MemoryClipboard>());

    model_fixture::SmallModel small;
    const auto a = small.point({10, 10});
    const auto b = small.point({25, 10}, PathPointKind::PathPoint);
    const auto c = small.point({25, 30}, PathPointKind::TargetPoint);
    small.join(a, b);
    const auto bc = small.join(b, c);
    small.sign(a, small.single, 0.3f);
    for (const char* text : {"Cafeteria", "Radiology", "\xd8\xa7\xd9\x84\xd8\xb5\xd9\x8a\xd8\xaf\xd9\x84\xd9\x8a\xd8\xa9"}) {
        lib_model::dest_dict::model::Destination d;
        d.id = lib_model::DestinationId::new_v4();
        d.msg.text = text;
        d.level_key = small.ground;
        small.model.destination_dictionary_mut().insert_destination(std::move(d));
    }
    const LevelKey ground = small.ground;
    PlanViews views(std::move(small.model), {ground});
    auto& viewport = views.viewport(0);
    viewport.write()->needs_initial_fit = true;

    Rect canvas;
    const auto plan_frame = [&](const std::function<void()>& after) {
        return gl.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(kPlanSmokeWidth, kPlanSmokeHeight));
            ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration);
            canvas = viewport.write()->ui(*gl.ctx).response.rect;
            ImGui::End();
            views.shown[0].rect = canvas;
            if (after) after();
        });
    };
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 4; ++i) pixels = plan_frame({});

    // Copy the segment b–c and the sign, then paste them into the middle of the pane.
    {
        auto vp = viewport.write();
        vp->set_ps_selected(bc, true);
        vp->select_sign(vp->model().read()->signs.begin()->first);
    }
    pixels = plan_frame([&] { viewport.write()->copy_selection_to_clipboard_and_clear(*gl.ctx); });
    viewport.write()->paste_from_clipboard(canvas);
    // The copy also announces the cleared sign selection; the paste is the one command.
    const auto sent = plan_views_of_kind<Msg::ExecuteModelCommand>(views.sent());
    ASSERT_EQ(sent.size(), 1u);
    auto pasted = lib_model::commands::model::execute(sent[0].command, views.model(),
                                                      model_fixture::settings_without_auto_update());
    ASSERT_TRUE(pasted) << pasted.error().message;
    for (int i = 0; i < 4; ++i) pixels = plan_frame({});
    gl.keep(pixels, "plan_pasted");
    EXPECT_EQ(viewport.read()->selection().count(), 5u);  // 3 points, 1 segment, 1 sign

    // Three destinations dragged in, released over the plan: placement with its card.
    DestinationDragController drag(views.model(), views.new_messenger());
    std::vector<lib_model::DestinationId> ids;
    for (const auto& [id, destination] : views.model().read()->destination_dictionary.destinations) ids.push_back(id);
    drag.start_destination_drag(ids, views.views());
    const Pos2 over_plan = canvas.center();
    double time = 10.0;
    const auto drag_frame = [&](bool released) {
        return plan_frame([&] {
            viewport.write()->destination_drag_active = true;
            time += 0.1;
            if (auto card = drag.step(DragPointerInput{over_plan, false, released, time}, views.views())) {
                lib_gui::plan::destination_drag::paint_drag_card(*gl.ctx, *card, {});
            }
        });
    };
    pixels = drag_frame(true);
    for (int i = 0; i < 3; ++i) pixels = drag_frame(false);
    gl.keep(pixels, "plan_destination_drag");
    ASSERT_TRUE(drag.destination_drag() && drag.destination_drag()->placement_mode);
    // The card's fill, 30,34,44 at alpha 230 over the plan, is somewhere on screen.
    EXPECT_GT(PlanSmokeWindow::count_colour(pixels, 130, 130, 130), 0u);  // its outline
    drag.cancel_destination_drag(views.views());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

}  // namespace plan_clipboard_smoke_test
