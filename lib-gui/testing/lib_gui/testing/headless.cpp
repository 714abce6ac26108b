/*
 * Runs GUI frames without a window, feeding input in one of two ways. The direct way writes an
 * Input onto the toolkit's state before the frame starts; the click, key and window helpers all
 * end up there. The raw way queues window-system events in a recorder and lets an input feed hand
 * them over frame by frame, as KeyStrokes and run_timed_frames do. Both share one order: prepare
 * the frame, set time step and input, begin, draw, end.
 */
#include "lib_gui/testing/headless.hpp"

#include <optional>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "lib_utils/clipboard.hpp"

namespace lib_gui::testing {

void apply_input(const Input& input) {
    ImGuiIO& io = ImGui::GetIO();
    if (input.mouse) io.MousePos = *input.mouse;
    // Buttons, keys and modifiers are written in full each time, so whatever an Input leaves out
    // is released; a key held over several frames must be listed in each of them.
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
    // A point outside the display, so nothing is hovered until a test moves the pointer.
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
    // The clipboard is read through a callback, and one without text gives an empty string.
    feed.feed(*ctx_, recorder, true, [] { return lib_utils::clipboard::installed_clipboard()->text().value_or(""); });
    ctx_->begin_frame();
    if (draw) draw();
    ctx_->end_frame();
}

void Headless::raw_frames(const std::function<void()>& draw, KeyStrokes& strokes, int settle, int limit) {
    // The limit stops the loop when the queue does not drain; strokes still waiting then go on
    // being fed by the settling frames.
    for (int i = 0; i < limit && strokes.recorder.has_waiting(); ++i) raw_frame(draw, strokes.recorder, strokes.feed);
    for (int i = 0; i < settle; ++i) raw_frame(draw, strokes.recorder, strokes.feed);
}

namespace {

platform::RawModifiers raw(Modifiers modifiers) { return {modifiers.ctrl, modifiers.shift, modifiers.alt, false}; }

// The key that types `c`.
std::optional<Key> key_of(char c) {
    // Relies on the digits and the letters each being consecutive in Key: 'c' is A + 2. Both cases
    // of a letter give the same key, and type() adds the Shift.
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
    if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    switch (c) {
        case ' ': return Key::Space;
        case '.': return Key::Period;
        case ',': return Key::Comma;
        case '-': return Key::Minus;
        default: return std::nullopt;
    }
}

}  // namespace

// Records events in the order a keyboard gives them. For "B": Shift down, B down with Shift held,
// the text "B", B up, Shift up. The text event carries the character itself, so its case does not
// depend on the Shift event.
void KeyStrokes::type(std::string_view text) {
    for (const char c : text) {
        const Key key = key_of(c).value();  // a character without its key is a fault of the test
        const bool shift = c >= 'A' && c <= 'Z';
        const platform::RawModifiers held{false, shift, false, false};
        if (shift) recorder.push(platform::KeyEvent{GLFW_KEY_LEFT_SHIFT, true, {}});
        recorder.push(platform::KeyEvent{static_cast<int>(key), true, held});
        recorder.push(platform::TextEvent{static_cast<char32_t>(c)});
        recorder.push(platform::KeyEvent{static_cast<int>(key), false, held});
        if (shift) recorder.push(platform::KeyEvent{GLFW_KEY_LEFT_SHIFT, false, held});
    }
}

void KeyStrokes::press(Key key, Modifiers modifiers) {
    const platform::RawModifiers held = raw(modifiers);
    std::vector<int> modifier_keys;
    if (modifiers.ctrl) modifier_keys.push_back(GLFW_KEY_LEFT_CONTROL);
    if (modifiers.shift) modifier_keys.push_back(GLFW_KEY_LEFT_SHIFT);
    if (modifiers.alt) modifier_keys.push_back(GLFW_KEY_LEFT_ALT);
    // Modifier keys go down with no modifiers marked as held and come up with all of them marked.
    // No text event is recorded, so a press alone types nothing.
    for (const int m : modifier_keys) recorder.push(platform::KeyEvent{m, true, {}});
    recorder.push(platform::KeyEvent{static_cast<int>(key), true, held});
    recorder.push(platform::KeyEvent{static_cast<int>(key), false, held});
    for (const int m : modifier_keys) recorder.push(platform::KeyEvent{m, false, held});
}

std::function<void()> in_full_window(std::function<void()> draw) {
    // The returned function owns the drawing function and can be run for many frames; it reads the
    // display size anew in each.
    return [draw = std::move(draw)] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (draw) draw();
        ImGui::End();
    };
}

void Headless::window_frame(const std::function<void()>& draw, const Input& input) {
    frame(in_full_window(draw), input);
}

void Headless::click(ImVec2 at, const std::function<void()>& draw, bool in_window) {
    // Button state is read once per frame, so press and release each need their own; draw
    // therefore runs twice, and an action on release happens in the second run.
    run(draw, Input{at, true}, in_window);
    run(draw, Input{at, false}, in_window);
}

void Headless::press_key(Key key, const std::function<void()>& draw, bool in_window, Modifiers modifiers) {
    Input down;
    down.keys_down = {key};
    down.modifiers = modifiers;
    run(draw, down, in_window);
    // An empty Input releases the key and the modifiers but leaves the pointer where it was.
    run(draw, Input{}, in_window);
}

void Headless::run(const std::function<void()>& draw, const Input& input, bool in_window) {
    if (in_window) {
        window_frame(draw, input);
    } else {
        frame(draw, input);
    }
}

// The events must be sorted by time, since the inner loop stops at the first one not yet due, and
// the period must be above zero for the run to end. Events still queued after the last frame are
// dropped with the local recorder.
int run_timed_frames(Headless& gui, const std::vector<TimedEvent>& events, double period, double end,
                     const std::function<void()>& draw) {
    platform::RawInputRecorder recorder;
    platform::InputFeed feed;
    std::size_t next = 0;
    int frames = 0;
    // The small tolerance absorbs rounding in the summed time: with a period of 0.1 and an end of
    // 0.3 the sum comes out just above 0.3, and the fourth frame would be lost without it.
    for (double now = 0.0; now <= end + 1e-9; now += period) {
        while (next < events.size() && events[next].at <= now + 1e-9) recorder.push(events[next++].event);
        gui.raw_frame(draw, recorder, feed, static_cast<float>(period));
        ++frames;
    }
    return frames;
}

}  // namespace lib_gui::testing
