// The plan painter in a real OpenGL window (the test run provides a virtual display):
// a level with every kind of path point, segments of several weights, a sign of every
// face configuration and labels on every item, drawn by the level viewport's own
// painter, with one sign and one point selected; the ten point symbols in a row
// below. With OVX_SMOKE_SHOTS set to a directory, the frame is written there as
// plan_painter.ppm.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "level_viewport_probe.hpp"
#include "lib_gui/plan/painter/point_shapes.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"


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

// A window of the test's size cleared in a dark grey, with the toolkit's renderer
// around a GUI context (and its row icons and fonts when `text`).
lib_gui::testing::GlWindowOptions painter_window(const char* title, bool text) {
    lib_gui::testing::GlWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = title;
    options.clear = {0.1f, 0.1f, 0.12f};
    options.fonts = text;
    options.image_loaders = text;
    return options;
}

TEST(XvfbSmoke, ThePlanPainterDrawsEveryKindOfItem) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindow gl(painter_window("plan painter", false));
    ASSERT_TRUE(gl.ready()) << gl.failure();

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
    input_time(vp) = -10.0;
    vp.select_sign(signs[1]);
    vp.set_pp_selected(selected_point, true);

    lib_gui::testing::Pixels pixels;
    {
        const auto settled = gl.settle(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight - 80));
                ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                vp.ui(gl.ctx());
                ImGui::End();
                // The ten symbols in a row below the plan.
                std::vector<lib_gui::Shape> symbols;
                for (int kind = 0; kind < 10; ++kind) {
                    lib_gui::plan::painter::symbol_shapes(
                        static_cast<lib_gui::plan::painter::PathPointShape>(kind), GuiColor::from_rgb(230, 170, 40),
                        lib_gui::Stroke{2.0f, GuiColor::from_rgb(230, 170, 40)}, symbols,
                        Pos2{60.0f + 90.0f * kind, kHeight - 40.0f}, 16.0f);
                }
                lib_gui::Painter(gl.ctx(), ImGui::GetForegroundDrawList()).add(symbols);
            },
            lib_gui::testing::Input{ImVec2(-100, -100)});
        ASSERT_TRUE(settled.has_value());
        pixels = *settled;
        // A sign's anchor was stored by the painter, where its panel is drawn.
        const auto anchor = vp.drawable_states().get(EntityId::sign(signs[0])).drag_pos;
        ASSERT_TRUE(anchor.has_value());
        EXPECT_EQ(*anchor, vp.view().model_to_screen({4, 2}));
        const auto at = [&](Pos2 p) { return pixels.at(p.x, p.y); };
        // The single-sided sign's panel in the Direction colour, a supportive point in color_pp.
        const auto sign_type_color = model.read()->sign_types.get(small.single)->color;
        EXPECT_EQ(at(*anchor), (std::array<unsigned char, 3>{sign_type_color.r(), sign_type_color.g(), sign_type_color.b()}));
        const Pos2 supportive = vp.view().model_to_screen({10, 4});
        EXPECT_EQ(at(supportive), (std::array<unsigned char, 3>{120, 220, 140}));
    }
    lib_gui::testing::keep_shot(pixels, "plan_painter");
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
    lib_gui::testing::GlWindow gl(painter_window("inspection labels", true));  // the row icons, Arabic text
    ASSERT_TRUE(gl.ready()) << gl.failure();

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

    // The overlay is held open by setting it in every frame, which keeps the view asking
    // for frames: the picture is taken after the frames that lay the overlay out, once
    // an overlay built off the frame is in (its first frame asks for it).
    const auto frames = [&](const std::function<void()>& before) {
        const auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
            ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            before();
            vp.ui(gl.ctx());
            ImGui::End();
        };
        const lib_gui::testing::Input away{ImVec2(-100, -100)};
        gl.frame(draw, away);
        overlays(vp).wait_for_build_end();
        for (int frame = 0; frame < 4; ++frame) gl.frame(draw, away);
        return gl.pixels();
    };
    const auto sign_shot = frames([&] {
        inspection_state(vp).active_inspection_overlay =
            ActiveInspectionOverlay{InspectionTarget{InspectionTarget::Sign{first}}};
    });
    // The label's body lies beyond the sign's label offset: the window fill, not the
    // plan's background, somewhere in the frame besides the plan items.
    EXPECT_NE(sign_shot.rgb, std::vector<unsigned char>(sign_shot.rgb.size(), 0));

    inspection_state(vp).active_inspection_overlay.reset();
    vp.set_pp_selected(lifts, true);
    const auto target_shot = frames([&] {
        inspection_state(vp).active_inspection_overlay =
            ActiveInspectionOverlay{InspectionTarget{InspectionTarget::TargetMessages{lifts_id}}, true};
    });
    // The pinned overlay stays while its point alone is selected.
    ASSERT_TRUE(inspection_state(vp).active_inspection_overlay.has_value());
    EXPECT_TRUE(inspection_state(vp).active_inspection_overlay->pinned);
    EXPECT_NE(target_shot, sign_shot);
    lib_gui::testing::keep_shot(sign_shot, "inspection_sign_label");
    lib_gui::testing::keep_shot(target_shot, "inspection_target_label");
}

}  // namespace

}  // namespace plan_painter_smoke_test
