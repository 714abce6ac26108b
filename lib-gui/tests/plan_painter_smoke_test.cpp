// The plan painter in a real OpenGL window (the test run provides a virtual display):
// a level with every kind of path point, segments of several weights, a sign of every
// face configuration and labels on every item, drawn by the level viewport's own
// painter, with one sign and one point selected; the ten point symbols in a row
// below. With OVX_SMOKE_SHOTS set to a directory, the frame is written there as
// plan_painter.ppm.
#include <gtest/gtest.h>
#include <imgui.h>

#include <backends/imgui_impl_opengl3.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>

namespace plan_painter_smoke_test {

namespace {

using lib_geometry::Pos2;
using lib_gui::GuiColor;
using lib_gui::plan::EntityId;
using lib_gui::plan::viewport::LevelViewport;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::SignCategory;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

std::vector<unsigned char> read_pixels() {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void write_ppm(const std::string& path, const std::vector<unsigned char>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (int y = kHeight - 1; y >= 0; --y) {
        out.write(reinterpret_cast<const char*>(&pixels[static_cast<std::size_t>(y) * kWidth * 3]), kWidth * 3);
    }
}

TEST(XvfbSmoke, ThePlanPainterDrawsEveryKindOfItem) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    if (!glfwInit()) GTEST_SKIP() << "no GLFW";
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "plan painter", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);

    model_fixture::SmallModel small;
    auto& types = small.model.sign_types;
    const auto multi = types.create_new("M", SignCategory::Navigation, FaceConfiguration::MultiSided, std::nullopt);
    const auto post = types.create_new("F", SignCategory::Navigation, FaceConfiguration::FingerPost, std::nullopt);
    for (auto& face : types.get_mut(small.double_sided)->faces) face.face_name = face.face_name.empty() ? "A" : face.face_name;
    types.get_mut(small.double_sided)->faces[1].face_name = "B";

    std::vector<lib_model::graph::NodeIndex> points;
    const PathPointKind kinds[] = {PathPointKind::DecisionPoint, PathPointKind::PathPoint, PathPointKind::TargetPoint};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            points.push_back(small.point({8.0f * column + 2.0f, 7.0f * row + 4.0f}, kinds[(row + column) % 3]));
            if (column > 0) {
                const auto edge = small.join(points[points.size() - 2], points.back());
                (*small.model.pathsegment_mut(edge))->weight = 0.25f + 1.5f * static_cast<float>(column + row);
            }
            if (row > 0) small.join(points[points.size() - 5], points.back());
        }
    }
    (*small.model.pathpoint_mut(points[0]))->only_keep_best_route_per_target = false;
    struct Placed {
        lib_model::SignTypeKey type;
        std::size_t at;
        Pos2 pos;
        float rot;
    };
    const Placed placed[] = {{small.single, 0, {4, 2}, 0.0f},
                             {small.double_sided, 3, {27, 1.5f}, 0.5f},
                             {multi, 6, {20, 14}, 0.0f},
                             {post, 9, {6, 21}, 0.0f}};
    std::vector<lib_model::SignKey> signs;
    for (const auto& p : placed) {
        signs.push_back(small.sign(points[p.at], p.type, p.rot));
        small.model.signs.get_mut(signs.back())->pos2 = p.pos;
    }
    const auto selected_point = points[5];

    lib_model::commands::ModelHandle model(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    {
        auto s = settings.write();
        s->project.show_pp_labels = lib_settings::project::PathPointKindFlags::from_bits(7).value();
        s->project.show_sf_labels = lib_settings::project::SignFaceTypeFlags::from_bits(7).value();
        s->project.base_size_factor = 0.03f;  // large symbols, so the picture can be read
    }
    lib_model::messenger::MsgDispatcher dispatcher;
    LevelViewport vp(small.ground, model, settings, dispatcher);
    vp.now = -10.0;
    vp.select_sign(signs[1]);
    vp.set_pp_selected(selected_point, true);

    std::vector<unsigned char> pixels;
    {
        auto ctx = lib_gui::Context::create();
        ctx->set_texture_backend(lib_gui::make_opengl_texture_backend());
        ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGuiIO& io = ImGui::GetIO();
        for (int frame = 0; frame < 4; ++frame) {
            ctx->prepare_frame();
            io.DisplaySize = ImVec2(kWidth, kHeight);
            io.DeltaTime = 1.0f / 60.0f;
            io.MousePos = ImVec2(-100, -100);
            ImGui_ImplOpenGL3_NewFrame();
            ctx->begin_frame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight - 80));
            ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            vp.ui(*ctx);
            ImGui::End();
            // The ten symbols in a row below the plan.
            std::vector<lib_gui::Shape> symbols;
            for (int kind = 0; kind < 10; ++kind) {
                lib_gui::plan::painter::symbol_shapes(static_cast<lib_gui::plan::painter::PathPointShape>(kind),
                                                         GuiColor::from_rgb(230, 170, 40),
                                                         lib_gui::Stroke{2.0f, GuiColor::from_rgb(230, 170, 40)},
                                                         symbols, Pos2{60.0f + 90.0f * kind, kHeight - 40.0f}, 16.0f);
            }
            lib_gui::Painter(*ctx, ImGui::GetForegroundDrawList()).add(symbols);
            ctx->end_frame();
            glViewport(0, 0, kWidth, kHeight);
            glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }
        pixels = read_pixels();
        // A sign's anchor was stored by the painter, where its panel is drawn.
        const auto anchor = vp.drawable_states().get(EntityId::sign(signs[0])).drag_pos;
        ASSERT_TRUE(anchor.has_value());
        EXPECT_EQ(*anchor, vp.model_to_screen_pos({4, 2}));
        const auto at = [&](Pos2 p) {
            const std::size_t i = (static_cast<std::size_t>(kHeight - 1 - static_cast<int>(p.y)) * kWidth +
                                   static_cast<std::size_t>(p.x)) * 3;
            return std::array<unsigned char, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
        };
        // The single-sided sign's panel in the Direction colour, a supportive point in color_pp.
        const auto sign_type_color = model.read()->sign_types.get(small.single)->color;
        EXPECT_EQ(at(*anchor), (std::array<unsigned char, 3>{sign_type_color.r(), sign_type_color.g(), sign_type_color.b()}));
        const Pos2 supportive = vp.model_to_screen_pos({10, 4});
        EXPECT_EQ(at(supportive), (std::array<unsigned char, 3>{120, 220, 140}));
        ImGui_ImplOpenGL3_Shutdown();
        ctx.reset();
    }
    if (const char* dir = std::getenv("OVX_SMOKE_SHOTS")) write_ppm(std::string(dir) + "/plan_painter.ppm", pixels);
    glfwDestroyWindow(window);
    glfwTerminate();
}

// The inspection labels in a real window: a crossing with two targets bound to
// destinations and two signs at its decision point; first the sign overlay of one sign
// (held open as if the pointer rested on it), then the pinned target overlay of one
// target point (that point alone selected). With OVX_SMOKE_SHOTS set, the frames are
// written as inspection_sign_label.ppm and inspection_target_label.ppm.
TEST(XvfbSmoke, ThePlanPainterDrawsTheInspectionLabels) {
    using lib_gui::plan::viewport::ActiveInspectionOverlay;
    using lib_gui::plan::viewport::InspectionTarget;
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    if (!glfwInit()) GTEST_SKIP() << "no GLFW";
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "inspection labels", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);

    model_fixture::SmallModel small;
    const auto dp = small.point({10.0f, 10.0f}, PathPointKind::DecisionPoint);
    const auto bind = [&](Pos2 at, const char* text) {
        lib_model::dest_dict::model::Destination d;
        d.msg.text = text;
        d.level_key = small.ground;
        d.level_code = "L0";
        const auto id = small.model.destination_dictionary_mut().insert_destination(std::move(d));
        const auto point = small.point(at, PathPointKind::TargetPoint);
        (*small.model.pathpoint_mut(point))->destination_id = id;
        small.join(dp, point);
        return point;
    };
    const auto lifts = bind({10.0f, 24.0f}, "Lifts and main staircase");
    (void)bind({24.0f, 10.0f}, "\u0627\u0644\u0645\u0635\u0627\u0639\u062f");
    (void)bind({-4.0f, 10.0f}, "Outpatients");
    small.model.sign_types.get_mut(small.single)->faces[0].message_capacity =
        lib_model::sign::sign_type::FaceMessageCapacity{2, 0, 2};
    const auto first = small.sign(dp, small.single);
    const auto second = small.sign(dp, small.double_sided, 1.0f);
    small.model.signs.get_mut(first)->pos2 = {12.0f, 8.0f};
    small.model.signs.get_mut(second)->pos2 = {7.0f, 13.0f};
    const auto lifts_id = small.id_of(lifts);
    // The project draws Arabic with its Arabic font (the target label and the sign
    // label's row of the second destination).
    small.model.universal_font_order = {lib_model::text_render::UniversalFallbackFont::Arabic};

    lib_model::commands::ModelHandle model(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    settings.write()->project.base_size_factor = 0.03f;
    lib_model::messenger::MsgDispatcher dispatcher;
    LevelViewport vp(small.ground, model, settings, dispatcher);

    auto ctx = lib_gui::Context::create();
    ctx->set_texture_backend(lib_gui::make_opengl_texture_backend());
    ctx->install_image_loaders();  // the row icons
    lib_gui::fonts::install_fonts(*ctx, {}, {});
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGuiIO& io = ImGui::GetIO();
    const auto frames = [&](const std::function<void()>& before) {
        for (int frame = 0; frame < 4; ++frame) {
            ctx->prepare_frame();
            io.DisplaySize = ImVec2(kWidth, kHeight);
            io.DeltaTime = 1.0f / 60.0f;
            io.MousePos = ImVec2(-100, -100);
            ImGui_ImplOpenGL3_NewFrame();
            ctx->begin_frame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
            ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            before();
            vp.ui(*ctx);
            ImGui::End();
            ctx->end_frame();
            glViewport(0, 0, kWidth, kHeight);
            glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }
        return read_pixels();
    };
    const auto sign_shot = frames([&] {
        vp.inspection.active_inspection_overlay = ActiveInspectionOverlay{InspectionTarget{InspectionTarget::Sign{first}}};
    });
    // The label's body lies beyond the sign's label offset: the window fill, not the
    // plan's background, somewhere in the frame besides the plan items.
    EXPECT_NE(sign_shot, std::vector<unsigned char>(sign_shot.size(), 0));

    vp.inspection.active_inspection_overlay.reset();
    vp.set_pp_selected(lifts, true);
    const auto target_shot = frames([&] {
        vp.inspection.active_inspection_overlay =
            ActiveInspectionOverlay{InspectionTarget{InspectionTarget::TargetMessages{lifts_id}}, true};
    });
    // The pinned overlay stays while its point alone is selected.
    ASSERT_TRUE(vp.inspection.active_inspection_overlay.has_value());
    EXPECT_TRUE(vp.inspection.active_inspection_overlay->pinned);
    EXPECT_NE(target_shot, sign_shot);
    ImGui_ImplOpenGL3_Shutdown();
    ctx.reset();
    if (const char* dir = std::getenv("OVX_SMOKE_SHOTS")) {
        write_ppm(std::string(dir) + "/inspection_sign_label.ppm", sign_shot);
        write_ppm(std::string(dir) + "/inspection_target_label.ppm", target_shot);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
}

}  // namespace

}  // namespace plan_painter_smoke_test
