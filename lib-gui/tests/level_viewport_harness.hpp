#pragma once
// A level viewport on a small model for the tests: the project's bus with a listener
// that collects what the viewport sends, a headless GUI context, a fixed view
// transform (10 screen points per metre, the model origin at (100, 500)), and input
// snapshots made by hand.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "level_viewport_probe.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_windows.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/channel.hpp"

namespace viewport_testing {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::Modifiers;
using lib_gui::plan::viewport::FrameInput;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::UiMode;
using lib_model::LevelKey;
using lib_model::messenger::Msg;
using lib_model::model::Model;

inline constexpr float kScale = 10.0f;
inline constexpr Vec2 kOffset{100.0f, 500.0f};
inline constexpr float kRadius = 8.0f;  // hit radius of the tests, screen points

class Harness {
public:
    Harness(Model model, LevelKey level)
        : model_(std::move(model)),
          viewport_(std::make_unique<LevelViewport>(level, model_, settings_, dispatcher_)),
          inbox_(dispatcher_.add_sender()),
          probe_(dispatcher_.add_sender()) {
        auto [tx, rx] = lib_utils::channel<int>();
        passes_ = std::move(rx);
        dispatcher_.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        settings_.write()->project.fit_to_screen = false;
        set_view(*viewport_, lib_gui::plan::viewport::ViewTransform{Vec2{kScale, -kScale}, kOffset});
        set_needs_initial_fit(*viewport_, false);
    }

    LevelViewport& vp() { return *viewport_; }
    lib_gui::Context& ctx() { return gui_.ctx(); }
    lib_gui::testing::Headless& gui() { return gui_; }
    lib_model::commands::ModelHandle& model() { return model_; }
    lib_utils::Shared<lib_settings::settings::Settings>& settings() { return settings_; }
    std::optional<UiMode> mode() { return viewport_->ui_mode(); }

    // The selected items the model still holds, by their graph slots, and the selected
    // signs (whatever their level).
    std::set<lib_model::graph::NodeIndex> selected_points() {
        std::set<lib_model::graph::NodeIndex> out;
        const auto model = model_.read();
        for (const auto& id : viewport_->selection().pathpoints()) {
            if (auto index = model->pathpoint_index_by_id(id)) out.insert(*index);
        }
        return out;
    }
    std::set<lib_model::graph::EdgeIndex> selected_segments() {
        std::set<lib_model::graph::EdgeIndex> out;
        const auto model = model_.read();
        for (const auto& id : viewport_->selection().pathsegments()) {
            if (auto index = model->pathsegment_index_by_id(id)) out.insert(*index);
        }
        return out;
    }
    std::set<lib_model::SignKey> selected_signs() {
        const auto signs = viewport_->selection().signs();
        return {signs.begin(), signs.end()};
    }

    static Pos2 screen(Pos2 model) { return Pos2{model.x * kScale + kOffset.x, -model.y * kScale + kOffset.y}; }

    // Everything the viewport sent since the last call, in order.
    std::vector<Msg> sent() {
        std::vector<Msg> got;
        probe_.notify_dispatcher(Msg{Msg::SignMsgTextSourceUpdated{}});
        for (;;) {
            while (auto envelope = inbox_.try_recv_with_sender()) {
                if (envelope->sender == probe_.id()) {
                    if (envelope->msg.is<Msg::SignMsgTextSourceUpdated>()) return got;
                    continue;
                }
                got.push_back(std::move(envelope->msg));
            }
            if (!passes_.recv_timeout(std::chrono::seconds(20))) {
                ADD_FAILURE() << "the bus did not relay";
                return got;
            }
        }
    }
    // Hands `msg` to the viewport's queue (the viewport was registered first, so it has
    // every message the listener has seen).
    void deliver(Msg msg) {
        probe_.notify_dispatcher(std::move(msg));
        (void)sent();
    }

    // The painter's pass: stores the sign anchors the sign hit test reads.
    void paint() {
        plan_painter(*viewport_).draw(ctx(), kRadius, Rect{{0, 0}, {1280, 800}}, render_context(*viewport_));
    }

    // One frame's input handling, then the painter's pass as the frame would run it
    // (inside a toolkit frame, so that a key used in one frame is free in the next).
    lib_utils::Status input(FrameInput in) {
        in.time = time_;
        time_ += 1.0 / 60.0;
        lib_utils::Status status;
        gui_.frame([&] {
            in.frame = ctx().frame_number();
            status = viewport_->handle_input(ctx(), in, kRadius);
            paint();
        });
        return status;
    }
    void advance(double seconds) { time_ += seconds; }
    double time() const { return time_; }

private:
    lib_model::messenger::MsgDispatcher dispatcher_;
    lib_model::commands::ModelHandle model_;
    lib_utils::Shared<lib_settings::settings::Settings> settings_;
    std::unique_ptr<LevelViewport> viewport_;
    lib_model::messenger::Messenger inbox_;
    lib_model::messenger::Messenger probe_;
    lib_utils::Receiver<int> passes_ = lib_utils::channel<int>().second;
    lib_gui::testing::Headless gui_;
    double time_ = 1.0;
};

// The viewport's whole frame in a borderless plan window covering `plan`: the plan's
// input and drawing, then its sign inspector windows over it.
inline void plan_frame(Harness& h, const lib_gui::testing::Input& input = {}, Rect plan = {{0, 0}, {1280, 800}}) {
    h.gui().frame(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(plan.min.x, plan.min.y));
            ImGui::SetNextWindowSize(ImVec2(plan.width(), plan.height()));
            ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
            FrameInput in;
            in.frame = h.ctx().frame_number();
            (void)h.vp().run_frame(h.ctx(), plan, lib_gui::Response{}, in);
            ImGui::End();
        },
        input);
}

// The sign inspector windows the last frame showed, in drawing order (the last on top).
inline std::vector<lib_gui::testing::ShownWindow> inspector_windows() {
    return lib_gui::testing::shown_windows("##sign_inspector_window_");
}

// The sign's display code, the title of its inspector window.
inline std::string sign_code(Harness& h, const lib_model::SignKey& sign) {
    const auto code = h.model().read()->sign_display_code(sign);
    EXPECT_TRUE(code.has_value());
    return code ? *code : std::string();
}

// The inspector window the last frame showed for `sign` (the one titled with its code).
inline std::optional<lib_gui::testing::ShownWindow> inspector_window(Harness& h, const lib_model::SignKey& sign) {
    return lib_gui::testing::shown_window_with_text(sign_code(h, sign), "##sign_inspector_window_");
}

// Whether `sign`'s window lies on top of the inspector windows (the focused one).
inline bool inspector_on_top(Harness& h, const lib_model::SignKey& sign) {
    const auto windows = inspector_windows();
    const auto window = inspector_window(h, sign);
    return window && !windows.empty() && windows.back().name == window->name;
}

// A plan with a decision point carrying a sign at (3, 3), two more points and the
// segment from the decision point to the first of them.
struct PlanModel {
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex p1 = small.point({0, 0}, lib_model::path::PathPointKind::DecisionPoint);
    lib_model::graph::NodeIndex p2 = small.point({10, 0}, lib_model::path::PathPointKind::PathPoint);
    lib_model::graph::NodeIndex p3 = small.point({10, 10}, lib_model::path::PathPointKind::PathPoint);
    lib_model::graph::EdgeIndex segment = small.join(p1, p2);
    lib_model::SignKey sign = small.sign(p1, small.single, 0.25f);
    lib_model::PathPointId p1_id = small.id_of(p1);
    lib_model::PathPointId p2_id = small.id_of(p2);
    lib_model::PathPointId p3_id = small.id_of(p3);
    PlanModel() { small.model.signs.get_mut(sign)->pos2 = {3, 3}; }
};

// The plan has the keyboard.
inline void make_level_scope(Harness& h) {
    lib_gui::views::set_active_scope(h.ctx(), {lib_gui::views::KeyboardScope::Level{h.vp().level_key()}});
}

// Input snapshots of single frames.
inline FrameInput hover_at(Pos2 p) {
    FrameInput in;
    in.hovered = true;
    in.hover_pos = p;
    in.pointer = p;
    return in;
}
inline FrameInput click_at(Pos2 p, Modifiers modifiers = {}) {
    FrameInput in = hover_at(p);
    in.clicked = true;
    in.interaction_pos = p;
    in.modifiers = modifiers;
    return in;
}
inline FrameInput secondary_click_at(Pos2 p) {
    FrameInput in = hover_at(p);
    in.secondary_clicked = true;
    in.interaction_pos = p;
    return in;
}
inline FrameInput press_at(Pos2 p) {
    FrameInput in = hover_at(p);
    in.interaction_pos = p;
    in.button_down_on = true;
    in.primary_down = true;
    in.press_origin = p;
    return in;
}
// The frame in which a drag from `from` passes the threshold at `to`.
inline FrameInput drag_start(Pos2 from, Pos2 to, Modifiers modifiers = {}) {
    FrameInput in = press_at(to);
    in.press_origin = from;
    in.drag_started = true;
    in.dragged = true;
    in.pointer_delta = to - from;
    in.modifiers = modifiers;
    return in;
}
inline FrameInput drag_to(Pos2 from, Pos2 previous, Pos2 to, Modifiers modifiers = {}) {
    FrameInput in = press_at(to);
    in.press_origin = from;
    in.dragged = true;
    in.pointer_delta = to - previous;
    in.modifiers = modifiers;
    return in;
}
inline FrameInput drag_stop(Pos2 from, Pos2 at) {
    FrameInput in = hover_at(at);
    in.interaction_pos = at;
    in.press_origin = from;
    in.drag_stopped = true;
    return in;
}
inline FrameInput escape_key() {
    FrameInput in;
    in.escape_pressed = true;
    return in;
}

inline Modifiers ctrl() { return Modifiers{true, false, false}; }
inline Modifiers shift() { return Modifiers{false, true, false}; }
inline Modifiers ctrl_alt() { return Modifiers{true, false, true}; }

template <class K>
std::vector<K> of_kind(const std::vector<Msg>& messages) {
    std::vector<K> out;
    for (const Msg& msg : messages) {
        if (const auto* k = msg.get_if<K>()) out.push_back(*k);
    }
    return out;
}

}  // namespace viewport_testing
