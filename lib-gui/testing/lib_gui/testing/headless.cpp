#include "lib_gui/testing/headless.hpp"

#include "lib_utils/clipboard.hpp"

namespace lib_gui::testing {

void apply_input(const Input& input) {
    ImGuiIO& io = ImGui::GetIO();
    if (input.mouse) io.MousePos = *input.mouse;
    io.MouseDown[0] = input.primary_down;
    io.MouseDown[1] = input.secondary_down;
    for (bool& down : io.KeysDown) down = false;
    for (Key key : input.keys_down) io.KeysDown[static_cast<int>(key)] = true;
    io.KeyCtrl = input.modifiers.ctrl;
    io.KeyShift = input.modifiers.shift;
    io.KeyAlt = input.modifiers.alt;
    if (!input.typed.empty()) io.AddInputCharactersUTF8(input.typed.c_str());
    // A wheel set on the toolkit directly before the frame is kept.
    if (input.wheel != 0.0f) io.MouseWheel = input.wheel;
    if (input.wheel_horizontal != 0.0f) io.MouseWheelH = input.wheel_horizontal;
}

Headless::Headless(ImVec2 display) : ctx_(Context::create()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = ImVec2(-1.0f, -1.0f);
}

void Headless::frame(const std::function<void()>& draw, const Input& input) {
    ctx_->prepare_frame();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    apply_input(input);
    ctx_->begin_frame();
    if (draw) draw();
    ctx_->end_frame();
}

void Headless::raw_frame(const std::function<void()>& draw, platform::RawInputRecorder& recorder,
                         platform::InputFeed& feed, float delta_time) {
    ctx_->prepare_frame();
    ImGui::GetIO().DeltaTime = delta_time;
    feed.feed(*ctx_, recorder, true, [] { return lib_utils::clipboard::installed_clipboard()->text().value_or(""); });
    ctx_->begin_frame();
    if (draw) draw();
    ctx_->end_frame();
}

void Headless::window_frame(const std::function<void()>& draw, const Input& input) {
    frame(
        [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            if (draw) draw();
            ImGui::End();
        },
        input);
}

void Headless::click(ImVec2 at, const std::function<void()>& draw, bool in_window) {
    run(draw, Input{at, true}, in_window);
    run(draw, Input{at, false}, in_window);
}

void Headless::press_key(Key key, const std::function<void()>& draw, bool in_window, Modifiers modifiers) {
    Input down;
    down.keys_down = {key};
    down.modifiers = modifiers;
    run(draw, down, in_window);
    run(draw, Input{}, in_window);
}

void Headless::run(const std::function<void()>& draw, const Input& input, bool in_window) {
    if (in_window) {
        window_frame(draw, input);
    } else {
        frame(draw, input);
    }
}

int run_timed_frames(Headless& gui, const std::vector<TimedEvent>& events, double period, double end,
                     const std::function<void()>& draw) {
    platform::RawInputRecorder recorder;
    platform::InputFeed feed;
    std::size_t next = 0;
    int frames = 0;
    for (double now = 0.0; now <= end + 1e-9; now += period) {
        while (next < events.size() && events[next].at <= now + 1e-9) recorder.push(events[next++].event);
        gui.raw_frame(draw, recorder, feed, static_cast<float>(period));
        ++frames;
    }
    return frames;
}

}  // namespace lib_gui::testing
