// Keys and typed characters on their way from the window system to the toolkit: each
// frame takes the waiting events up to the second change of any key or pointer button
// (or up to a character typed after a key press that typed none, which waits for the
// frame after the one that press went down in, or a press or click made with other
// modifiers than the one before it), so that no press, release or character is lost
// and their order holds; a frame's modifiers are those held at its presses, so a chord
// counts however its events are batched; one-shot keys count once per press however
// long they are held, repeats come only where asked for, after the repeat delay.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"

namespace key_input_test {

using lib_gui::Key;
using lib_gui::Modifiers;
using lib_gui::testing::Headless;
using lib_gui::testing::TimedEvent;
using namespace lib_gui::platform;

namespace {

constexpr RawModifiers kCtrl{true, false, false, false};

RawEvent down(int key, RawModifiers modifiers = {}) { return KeyEvent{key, true, modifiers}; }
RawEvent up(int key, RawModifiers modifiers = {}) { return KeyEvent{key, false, modifiers}; }
RawEvent down(Key key, RawModifiers modifiers = {}) { return down(static_cast<int>(key), modifiers); }
RawEvent up(Key key, RawModifiers modifiers = {}) { return up(static_cast<int>(key), modifiers); }
RawEvent typed(char32_t c) { return TextEvent{c}; }
RawEvent click(bool pressed) { return PointerButtonEvent{{5, 5}, PointerButton::Primary, pressed, {}}; }

// The events of a key typed with its character.
std::vector<RawEvent> keystroke(Key key, char32_t c) { return {down(key), typed(c), up(key)}; }

std::vector<RawEvent> joined(std::initializer_list<std::vector<RawEvent>> parts) {
    std::vector<RawEvent> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// "abc" in a text field that holds the keyboard with nothing selected, fed frame by
// frame as the window feeds the toolkit; counts the frames in which Control+A went down.
struct FieldFrames {
    Headless gui;
    RawInputRecorder recorder;
    InputFeed feed;
    std::string text = "abc";
    int chords = 0;
    bool focus = true;

    FieldFrames() {
        frame();
        frame();  // the field has the keyboard, its text selected
        push({down(Key::End), up(Key::End)});  // nothing selected
        while (recorder.has_waiting()) frame();
    }
    // Events reaching the window before the next frame.
    void push(const std::vector<RawEvent>& events) {
        for (const RawEvent& e : events) recorder.push(e);
    }
    void frame() {
        gui.raw_frame(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                if (focus) ImGui::SetKeyboardFocusHere();
                focus = false;
                lib_gui::widgets::TextField{.id_label = "##filter", .text = text}.ui(gui.ctx());
                if (lib_gui::key_pressed(Key::A, Modifiers::command())) ++chords;
                ImGui::End();
            },
            recorder, feed);
    }
};

// The frames the events are split into.
std::vector<std::vector<RawEvent>> frames_of(const std::vector<RawEvent>& events) {
    RawInputRecorder recorder;
    for (const RawEvent& e : events) recorder.push(e);
    std::vector<std::vector<RawEvent>> frames;
    while (recorder.has_waiting()) frames.push_back(recorder.take(true, {}).events);
    return frames;
}

}  // namespace

TEST(KeyInput, EachFrameTakesAtMostOneChangeOfEachKeyAndButton) {
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    struct Case {
        const char* label;
        std::vector<RawEvent> events;
        std::vector<std::vector<RawEvent>> frames;
    };
    const std::vector<Case> cases{
        {"a tap: press and release in consecutive frames",
         {down(Key::Escape), up(Key::Escape)},
         {{down(Key::Escape)}, {up(Key::Escape)}}},
        {"Control+Z tapped: Z goes down with Control held, both go up next",
         {down(ctrl), down(Key::Z, kCtrl), up(Key::Z, kCtrl), up(ctrl)},
         {{down(ctrl), down(Key::Z, kCtrl)}, {up(Key::Z, kCtrl), up(ctrl)}}},
        {"typed text: each key's release opens the next frame, its character rides with its press",
         joined({keystroke(Key::Num3, U'3'), keystroke(Key::Num0, U'0')}),
         {{down(Key::Num3), typed(U'3')},
          {up(Key::Num3), down(Key::Num0), typed(U'0')},
          {up(Key::Num0)}}},
        {"a character after Tab waits until the frame after the one after Tab's press",
         {down(Key::Tab), down(Key::Num2), typed(U'2'), up(Key::Tab), up(Key::Num2)},
         {{down(Key::Tab), down(Key::Num2)}, {}, {typed(U'2'), up(Key::Tab), up(Key::Num2)}}},
        {"typed text around Tab",
         joined({keystroke(Key::Num0, U'0'), {down(Key::Tab), up(Key::Tab)}, keystroke(Key::Num2, U'2')}),
         {{down(Key::Num0), typed(U'0')},
          {up(Key::Num0), down(Key::Tab)},
          {up(Key::Tab), down(Key::Num2)},
          {typed(U'2'), up(Key::Num2)}}},
        {"Shift types no character yet lets the next one through",
         {down(shift), down(Key::A), typed(U'A'), up(Key::A), up(shift)},
         {{down(shift), down(Key::A), typed(U'A')}, {up(Key::A), up(shift)}}},
        {"a click: press and release in consecutive frames, keys in between in order",
         {click(true), down(Key::Delete), click(false), up(Key::Delete)},
         {{click(true), down(Key::Delete)}, {click(false), up(Key::Delete)}}},
        {"a press made with other modifiers than the press before it waits for the next frame",
         {down(Key::Delete), down(ctrl), down(Key::Z, kCtrl), up(ctrl, kCtrl)},
         {{down(Key::Delete), down(ctrl)}, {down(Key::Z, kCtrl), up(ctrl, kCtrl)}}},
        {"so does a click made with other modifiers than the key press before it",
         {down(ctrl), down(Key::A, kCtrl), click(true)},
         {{down(ctrl), down(Key::A, kCtrl)}, {click(true)}}},
        {"focus and clipboard events do not split",
         {WindowFocusEvent{true}, CopyEvent{}, WindowFocusEvent{false}},
         {{WindowFocusEvent{true}, CopyEvent{}, WindowFocusEvent{false}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(frames_of(c.events), c.frames) << c.label;
    EXPECT_EQ(frame_prefix({}), FramePrefix{});
}

TEST(KeyInput, APressReleasedBeforeTheNextFrameIsStillSeen) {
    Headless gui;
    RawInputRecorder recorder;
    InputFeed feed;
    for (const RawEvent& e : {down(Key::Escape), up(Key::Escape)}) recorder.push(e);
    std::vector<bool> pressed;
    std::vector<bool> held;
    for (int i = 0; i < 3; ++i) {
        gui.raw_frame(
            [&] {
                pressed.push_back(lib_gui::key_pressed(Key::Escape));
                held.push_back(lib_gui::key_down(Key::Escape));
            },
            recorder, feed);
    }
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(held, (std::vector<bool>{true, false, false}));
}

TEST(KeyInput, TextTypedQuicklyStaysInItsFieldInOrder) {
    // "30", Tab, "20" typed faster than the frames come: all of it waits before the
    // first frame.
    Headless gui;
    RawInputRecorder recorder;
    InputFeed feed;
    for (const RawEvent& e : joined({keystroke(Key::Num3, U'3'), keystroke(Key::Num0, U'0'),
                                     {down(Key::Tab), up(Key::Tab)}, keystroke(Key::Num2, U'2'),
                                     keystroke(Key::Num0, U'0')})) {
        recorder.push(e);
    }
    char first[16] = "";
    char second[16] = "";
    bool focus = true;
    const auto draw = [&] {
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        ImGui::InputText("##first", first, sizeof(first));
        ImGui::InputText("##second", second, sizeof(second));
    };
    gui.window_frame(draw);  // the first field asks for the keyboard
    gui.window_frame(draw);  // and has it
    for (int i = 0; i < 12; ++i) {
        gui.raw_frame(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                draw();
                ImGui::End();
            },
            recorder, feed);
    }
    EXPECT_FALSE(recorder.has_waiting());
    EXPECT_EQ(std::string(first), "30");
    EXPECT_EQ(std::string(second), "20");
}

TEST(KeyInput, AChordCountsOnceWithItsModifiersHoweverItsEventsAreBatched) {
    // "abc" in a text field, Control+A, then "X": the field holds "X". The events of
    // Control+A reach the window in groups, each group between two frames; automation
    // tools and remote desktops let Control go before A.
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const std::vector<RawEvent> control_first{down(ctrl), down(Key::A, kCtrl), up(ctrl, kCtrl), up(Key::A)};
    const std::vector<RawEvent> nested{down(ctrl), down(Key::A, kCtrl), up(Key::A, kCtrl), up(ctrl, kCtrl)};
    struct Case {
        const char* label;
        std::vector<std::vector<RawEvent>> groups;
    };
    const auto split = [](const std::vector<RawEvent>& events, std::initializer_list<std::size_t> sizes) {
        std::vector<std::vector<RawEvent>> groups;
        auto from = events.begin();
        for (std::size_t n : sizes) {
            groups.emplace_back(from, from + static_cast<std::ptrdiff_t>(n));
            from += static_cast<std::ptrdiff_t>(n);
        }
        return groups;
    };
    const Case cases[] = {
        {"Control let go first, all at once", split(control_first, {4})},
        {"Control let go first, Control alone, then the rest", split(control_first, {1, 3})},
        {"Control let go first, A down with Control up", split(control_first, {1, 2, 1})},
        {"Control let go first, one by one", split(control_first, {1, 1, 1, 1})},
        {"nested, all at once", split(nested, {4})},
        {"nested, Control alone, then the rest", split(nested, {1, 3})},
        {"nested, one by one", split(nested, {1, 1, 1, 1})},
    };
    for (const Case& c : cases) {
        FieldFrames f;
        for (const auto& group : c.groups) {
            f.push(group);
            f.frame();
        }
        f.push({down(GLFW_KEY_LEFT_SHIFT), down(Key::X, RawModifiers{false, true, false, false}), typed(U'X'),
                up(Key::X), up(GLFW_KEY_LEFT_SHIFT)});
        for (int i = 0; i < 8; ++i) f.frame();
        EXPECT_FALSE(f.recorder.has_waiting()) << c.label;
        EXPECT_EQ(f.text, "X") << c.label;
        EXPECT_EQ(f.chords, 1) << c.label;
    }
}

TEST(KeyInput, AChordAndAKeyTypedRightAfterItWithOtherModifiersEachActWithTheirOwn) {
    // "abc" in a text field and Control held; then A pressed, Control let go and a
    // character typed before A goes up, all between two frames (a quick hand):
    // Control+A selects all, and the character, typed without Control, replaces it.
    const int ctrl = GLFW_KEY_LEFT_CONTROL;
    const int shift = GLFW_KEY_LEFT_SHIFT;
    constexpr RawModifiers kShift{false, true, false, false};
    struct Case {
        const char* label;
        std::vector<RawEvent> typed_after;  // after Control goes up
        std::vector<RawEvent> released;
        std::string text;
    };
    const Case cases[] = {
        {"x alone", {down(Key::X), typed(U'x')}, {up(Key::A), up(Key::X)}, "x"},
        {"X with Shift", {down(shift), down(Key::X, kShift), typed(U'X')}, {up(Key::A), up(Key::X), up(shift)}, "X"},
    };
    for (const Case& c : cases) {
        FieldFrames f;
        f.push({down(ctrl)});
        f.frame();
        f.push({down(Key::A, kCtrl), up(ctrl, kCtrl)});
        f.push(c.typed_after);
        f.push(c.released);
        for (int i = 0; i < 8; ++i) f.frame();
        EXPECT_FALSE(f.recorder.has_waiting()) << c.label;
        EXPECT_EQ(f.text, c.text) << c.label;
        EXPECT_EQ(f.chords, 1) << c.label;
    }
}

TEST(KeyInput, AOneShotKeyCountsOncePerPressHoweverLongAndHoweverFastTheFrames) {
    // Control+Z, or Escape, held for a while: a press counts once; a repeat of a held
    // key counts only where repeats are asked for, and not before the repeat delay.
    struct Case {
        const char* label;
        double period;  // seconds between frames
        double hold;    // seconds the key is held
        int pressed;    // frames where the key went down
        bool repeats;   // whether a repeat came
    };
    const Case cases[] = {
        {"a 10 ms tap at 60 frames per second", 1.0 / 60.0, 0.010, 1, false},
        {"a 10 ms tap at 5 frames per second", 0.2, 0.010, 1, false},
        {"150 ms at 60 frames per second", 1.0 / 60.0, 0.150, 1, false},
        {"150 ms at 5 frames per second", 0.2, 0.150, 1, false},
        {"600 ms at 60 frames per second", 1.0 / 60.0, 0.600, 1, true},
        {"600 ms at 5 frames per second", 0.2, 0.600, 1, true},
        {"1.2 s in frames that come half a second apart", 0.5, 1.200, 1, true},
    };
    for (const Case& c : cases) {
        Headless gui;
        ImGui::GetIO().KeyRepeatDelay = 0.25f;
        ImGui::GetIO().KeyRepeatRate = 0.04f;
        const double start = 0.005;
        const std::vector<TimedEvent> events{
            {start, down(GLFW_KEY_LEFT_CONTROL, kCtrl)},
            {start + 0.001, down(Key::Z, kCtrl)},
            {start + c.hold, up(Key::Z, kCtrl)},
            {start + c.hold + 0.001, up(GLFW_KEY_LEFT_CONTROL)},
        };
        int pressed = 0;
        int pressed_or_repeated = 0;
        double first_repeat = -1.0;
        double now = 0.0;
        lib_gui::testing::run_timed_frames(gui, events, c.period, 2.0, [&] {
            if (lib_gui::consume_key(gui.ctx(), Modifiers::command(), Key::Z)) ++pressed;
            if (lib_gui::key_pressed_or_repeated(Key::Z, Modifiers::command())) {
                if (++pressed_or_repeated == 2) first_repeat = now;
            }
            now += c.period;
        });
        EXPECT_EQ(pressed, c.pressed) << c.label;
        EXPECT_EQ(pressed_or_repeated > 1, c.repeats) << c.label;
        if (c.repeats) {
            EXPECT_GE(first_repeat, start + 0.25 - c.period) << c.label;
        }
    }
}

TEST(KeyInput, ClipboardCommandsComeWithTheirKeyPressOnce) {
    Headless gui;
    RawInputRecorder recorder;
    InputFeed feed;
    const RawModifiers command{!kIsMacOs, false, false, kIsMacOs};
    const int command_key = kIsMacOs ? GLFW_KEY_LEFT_SUPER : GLFW_KEY_LEFT_CONTROL;
    for (const RawEvent& e : {down(command_key, command), down(Key::V, command), up(Key::V, command), up(command_key),
                              down(Key::V), up(Key::V)}) {
        recorder.push(e);
    }
    int reads = 0;
    std::vector<ClipboardEvents> seen;
    for (int i = 0; i < 5; ++i) {
        gui.ctx().prepare_frame();
        feed.feed(gui.ctx(), recorder, true, [&] {
            ++reads;
            return std::string("pasted");
        });
        gui.ctx().begin_frame();
        seen.push_back(frame_clipboard_events(gui.ctx()));
        gui.ctx().end_frame();
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(seen[0], (ClipboardEvents{false, false, true, "pasted"}));
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], ClipboardEvents{}) << i;
}

}  // namespace key_input_test
