// A level viewport in a real OpenGL window (the test run provides a virtual display),
// driven frame by frame with synthetic input: a level with points, segments and signs
// is fitted, panned with the wheel, zoomed with Command and the wheel, a point is
// dragged (one move command at release) and a sign is selected. The plan is drawn by
// a small test painter over the recording one. With OVX_SMOKE_SHOTS set to a
// folder, the last frame is written there as level_viewport.ppm.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "level_viewport_probe.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/testing/gl_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/channel.hpp"


namespace level_viewport_smoke_test {

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::GuiColor;
using lib_gui::plan::RecordingPlanPainter;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::PathnetOverlayContext;
using lib_model::messenger::Msg;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Records like the stand-in and draws each item as a simple mark.
class MarkingPainter final : public lib_gui::plan::PlanPainter {
public:
    void draw(lib_gui::Context& ctx, float base, const Rect& canvas, PathnetOverlayContext& view) override {
        recording.draw(ctx, base, canvas, view);
        lib_gui::Painter painter(ctx);
        const auto& frame = recording.last_frame();
        for (const auto& segment : frame.segments) {
            painter.line_segment(segment.from, segment.to, {2.0f, GuiColor::from_rgb(90, 160, 255)});
        }
        for (const auto& point : frame.points) {
            painter.circle(point.screen, 6.0f, GuiColor::from_rgb(255, 200, 60));
        }
        for (const auto& sign : frame.signs) {
            const bool selected = view.drawable_props(lib_gui::plan::EntityId::sign(sign.sign)).selected;
            painter.rect_filled(Rect{sign.screen - Vec2{7, 7}, sign.screen + Vec2{7, 7}}, 2.0f,
                                selected ? GuiColor::from_rgb(255, 60, 60) : GuiColor::from_rgb(60, 220, 120));
        }
    }
    RecordingPlanPainter recording;
};

struct Input {
    Pos2 mouse;
    bool primary = false;
    bool ctrl = false;
    float wheel = 0.0f;
};

TEST(XvfbSmoke, ALevelViewportIsPannedZoomedAndEdited) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_gui::testing::GlWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "level viewport";
    options.clear = {0.1f, 0.1f, 0.12f};
    lib_gui::testing::GlWindow gl(options);
    ASSERT_TRUE(gl.ready()) << gl.failure();

    model_fixture::SmallModel small;
    std::vector<lib_model::graph::NodeIndex> points;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            points.push_back(small.point({4.0f * column + 2.0f, 4.0f * row + 2.0f}));
            if (column > 0) small.join(points[points.size() - 2], points.back());
            if (row > 0) small.join(points[points.size() - 6], points.back());
        }
    }
    const auto sign = small.sign(points[6], small.single);
    small.model.signs.get_mut(sign)->pos2 = {11.0f, 7.0f};
    const auto dragged_id = small.id_of(points[0]);
    lib_model::commands::ModelHandle model(std::move(small.model));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    settings.write()->project.fit_to_screen = false;
    lib_model::messenger::MsgDispatcher dispatcher;
    LevelViewport vp(small.ground, model, settings, dispatcher);
    auto listener = dispatcher.add_sender();
    auto probe = dispatcher.add_sender();
    auto [tx, passes] = lib_utils::channel<int>();
    dispatcher.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
    auto painter = std::make_unique<MarkingPainter>();
    MarkingPainter& marks = *painter;
    set_plan_painter(vp, std::move(painter));

    {
        const auto frame = [&](const Input& input) {
            lib_gui::testing::Input given{ImVec2(input.mouse.x, input.mouse.y), input.primary};
            given.modifiers.ctrl = input.ctrl;
            given.wheel = input.wheel;
            gl.frame(
                [&] {
                    ImGui::SetNextWindowPos(ImVec2(0, 0));
                    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                    ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                    vp.ui(gl.ctx());
                    ImGui::End();
                },
                given);
        };

        frame({{400, 300}});  // the first frame fits the level
        const float fitted = vp.view().s();
        EXPECT_GT(fitted, 1.0f);

        // The wheel pans; Command and the wheel zoom at the pointer.
        const Vec2 before_pan = vp.view().pan_offset;
        frame({{400, 300}, false, false, -1.0f});
        EXPECT_EQ(vp.view().pan_offset, (before_pan + Vec2{0, -50}));
        frame({{400, 300}, false, true, 1.0f});
        EXPECT_FLOAT_EQ(vp.view().s(), fitted * 1.05f);

        // Drag the first point 30 points right: live in the model, one command at release.
        const Pos2 start = vp.view().model_to_screen({2, 2});
        frame({start});
        frame({start, true});
        for (int step = 1; step <= 6; ++step) frame({start + Vec2{5.0f * step, 0}, true});
        const Pos2 moved = (*model.read()->pathpoint(points[0]))->pos2;
        EXPECT_GT(moved.x, 2.5f);
        frame({start + Vec2{30, 0}, false});
        frame({start + Vec2{30, 0}, false});

        // Click the sign: it is selected.
        const Pos2 at_sign = vp.view().model_to_screen({11, 7});
        frame({at_sign});
        frame({at_sign, true});
        frame({at_sign, false});
        frame({at_sign, false});
        EXPECT_TRUE(vp.selection().contains(lib_gui::plan::EntityId::sign(sign)));

        // The plan is on the screen: a point's mark is there.
        const Pos2 mark = marks.recording.last_frame().points.back().screen;
        const auto pixel = gl.pixel_at(mark.x, mark.y);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 200);
        lib_gui::testing::keep_shot(gl.pixels(), "level_viewport");
    }

    // The drag's one command: from where it began to where it ended.
    std::vector<Msg> sent;
    probe.notify_dispatcher(Msg{Msg::SignMsgTextSourceUpdated{}});
    for (bool done = false; !done;) {
        while (auto envelope = listener.try_recv_with_sender()) {
            if (envelope->sender == probe.id()) {
                done = true;
                continue;
            }
            sent.push_back(std::move(envelope->msg));
        }
        if (!done) {
            ASSERT_TRUE(passes.recv_timeout(std::chrono::seconds(20)));
        }
    }
    int moves = 0;
    for (const Msg& msg : sent) {
        const auto* command = msg.get_if<Msg::ExecutePathPointCommand>();
        if (!command) continue;
        const auto* move = command->command.get_if<lib_model::commands::path_point::PathPointCmd::PathPointMove>();
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->point, dragged_id);
        EXPECT_EQ(move->before, (Pos2{2, 2}));
        EXPECT_EQ(move->after, (*model.read()->pathpoint(points[0]))->pos2);
        ++moves;
    }
    EXPECT_EQ(moves, 1);
}

}  // namespace

}  // namespace level_viewport_smoke_test
