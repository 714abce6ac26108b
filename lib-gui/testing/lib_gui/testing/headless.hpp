#pragma once
// Headless GUI frames for tests: a GUI context without a window or renderer, driven
// frame by frame with synthetic input set on the toolkit before each frame starts.
// Test-only (target lib_gui_testing): the tests of lib-gui and of the shell link it.

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"

namespace lib_gui::testing {

struct Input {
    Input() = default;
    Input(std::optional<ImVec2> at, bool primary = false, bool secondary = false)
        : mouse(at), primary_down(primary), secondary_down(secondary) {}

    std::optional<ImVec2> mouse;  // keeps the previous position when empty
    bool primary_down = false;
    bool secondary_down = false;
    std::vector<Key> keys_down;
    Modifiers modifiers;
    std::string typed;  // UTF-8 characters typed in this frame
    // Wheel steps of this frame: vertical (> 0 away from the user) and horizontal.
    float wheel = 0.0f;
    float wheel_horizontal = 0.0f;
};

// Sets `input` on the current GUI context for the frame about to start: the pointer,
// its buttons, the keys held, the modifiers, typed text and the wheel.
void apply_input(const Input& input);

// A window-system event at a moment, in seconds from the start of a run.
struct TimedEvent {
    double at = 0.0;
    platform::RawEvent event;
};

class Headless;

// `draw` inside a full-screen window without decorations.
std::function<void()> in_full_window(std::function<void()> draw);

// Key strokes recorded as the window records them, for frames fed through
// `Headless::raw_frame`.
struct KeyStrokes {
    platform::RawInputRecorder recorder;
    platform::InputFeed feed;

    // Each character pressed with its key, typed, released (digits, letters, space, '.',
    // ',', '-'; an upper-case letter with Shift).
    void type(std::string_view text);
    // `key` pressed with `modifiers` held (their keys down before it, up after it).
    void press(Key key, Modifiers modifiers = {});
};

// Frames `period` seconds apart, from 0 up to and including `end`: before each frame
// the events whose moment has come are recorded, and the frame is fed its share of the
// waiting events as the window feeds it (`Headless::raw_frame`). `draw` runs in each
// frame. Returns the number of frames run.
int run_timed_frames(Headless& gui, const std::vector<TimedEvent>& events, double period, double end,
                     const std::function<void()>& draw);

class Headless {
public:
    explicit Headless(ImVec2 display = ImVec2(1280.0f, 800.0f));

    Context& ctx() { return *ctx_; }

    void frame(const std::function<void()>& draw, const Input& input = {});
    // A full-screen window around `draw`.
    void window_frame(const std::function<void()>& draw, const Input& input = {});

    // A click: one frame pressed, one released, at `at`.
    void click(ImVec2 at, const std::function<void()>& draw, bool in_window = true);
    void press_key(Key key, const std::function<void()>& draw, bool in_window = true, Modifiers modifiers = {});
    void run(const std::function<void()>& draw, const Input& input, bool in_window);

    // A frame fed as the window feeds it: the next frame's share of the events waiting
    // in `recorder`, through `feed` (a paste key reads the installed clipboard),
    // `delta_time` seconds after the frame before.
    void raw_frame(const std::function<void()>& draw, platform::RawInputRecorder& recorder, platform::InputFeed& feed,
                   float delta_time = 1.0f / 60.0f);
    // Raw frames until every stroke was fed (at most `limit`), then `settle` more.
    void raw_frames(const std::function<void()>& draw, KeyStrokes& strokes, int settle = 3, int limit = 200);

private:
    std::unique_ptr<Context> ctx_;
};

}  // namespace lib_gui::testing
