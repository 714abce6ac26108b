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

#include "level_viewport_probe.hpp"
#include "lib_gui/plan/destination_drag/drag_session.hpp"
#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/clipboard.hpp"
#include "plan_views_fixture.hpp"

#include <GL/gl.h>

namespace plan_clipboard_smoke_test {

namespace {

using namespace plan_views_testing;
using lib_gui::plan::destination_drag::DestinationDragController;
using lib_gui::plan::destination_drag::DragPointerInput;
using lib_model::path::PathPointKind;

constexpr int kPlanSmokeWidth = 1280;
constexpr int kPlanSmokeHeight = 800;

TEST(PlanClipboardSmoke, APasteAndADestinationDragOnTheScreen) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindowOptions options;
    options.width = kPlanSmokeWidth;
    options.height = kPlanSmokeHeight;
    options.title = "plan clipboard";
    options.window_input = true;
    options.fonts = true;
    options.image_loaders = true;
    lib_gui::testing::GlWindow gl(options);
    ASSERT_TRUE(gl.ready()) << gl.failure();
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
    set_needs_initial_fit(viewport, true);

    Rect canvas;
    const auto plan_frame = [&](const std::function<void()>& after) {
        return gl.shot([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(kPlanSmokeWidth, kPlanSmokeHeight));
            ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration);
            canvas = viewport.ui(gl.ctx()).response.rect;
            ImGui::End();
            views.shown[0].rect = canvas;
            if (after) after();
        });
    };
    lib_gui::testing::Pixels pixels;
    for (int i = 0; i < 4; ++i) pixels = plan_frame({});

    // Copy the segment b–c and the sign, then paste them into the middle of the pane.
    {
        lib_gui::plan::viewport::LevelViewport* vp = &viewport;
        vp->set_ps_selected(bc, true);
        vp->select_sign(vp->model().read()->signs.begin()->first);
    }
    pixels = plan_frame([&] { viewport.copy_selection_to_clipboard_and_clear(gl.ctx()); });
    viewport.paste_from_clipboard(canvas);
    // The copy also announces the cleared sign selection; the paste is the one command.
    const auto sent = plan_views_of_kind<Msg::ExecuteModelCommand>(views.sent());
    ASSERT_EQ(sent.size(), 1u);
    auto pasted = lib_model::commands::model::execute(sent[0].command, views.model(),
                                                      model_fixture::settings_without_auto_update());
    ASSERT_TRUE(pasted) << pasted.error().message;
    for (int i = 0; i < 4; ++i) pixels = plan_frame({});
    lib_gui::testing::keep_shot(pixels, "plan_pasted");
    EXPECT_EQ(viewport.selection().count(), 5u);  // 3 points, 1 segment, 1 sign

    // Three destinations dragged in, released over the plan: placement with its card.
    DestinationDragController drag(views.model(), views.new_messenger());
    std::vector<lib_model::DestinationId> ids;
    for (const auto& [id, destination] : views.model().read()->destination_dictionary.destinations) ids.push_back(id);
    drag.start_destination_drag(ids, views.views());
    const Pos2 over_plan = canvas.center();
    double time = 10.0;
    const auto drag_frame = [&](bool released) {
        return plan_frame([&] {
            viewport.destination_drop().set_drag_active(true);
            time += 0.1;
            if (auto card = drag.step(DragPointerInput{over_plan, false, released, time}, views.views())) {
                lib_gui::plan::destination_drag::paint_drag_card(gl.ctx(), *card, {});
            }
        });
    };
    pixels = drag_frame(true);
    for (int i = 0; i < 3; ++i) pixels = drag_frame(false);
    lib_gui::testing::keep_shot(pixels, "plan_destination_drag");
    ASSERT_TRUE(drag.destination_drag() && drag.destination_drag()->placement_mode);
    // The card's fill, 30,34,44 at alpha 230 over the plan, is somewhere on screen.
    EXPECT_GT(pixels.count(130, 130, 130), 0u);  // its outline
    drag.cancel_destination_drag(views.views());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

}  // namespace plan_clipboard_smoke_test
