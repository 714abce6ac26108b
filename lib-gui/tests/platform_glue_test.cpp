// The raw input of a frame before the toolkit sees it: the Control-click rewrite,
// clipboard commands, button states; and the dark-theme colour and icon painting.
#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_gui/toolkit/theme.hpp"

namespace platform_glue_test {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_gui::GuiColor;
using lib_gui::Key;
using namespace lib_gui::platform;

namespace {

constexpr RawModifiers kNone{};
// The members are positional: the first is Control and the last the macOS command key, so
// reordering them in the struct would silently change what these constants mean.
constexpr RawModifiers kCtrl{true, false, false, false};

// The helpers return RawEvent, which compares by value, so the same calls build both the input of
// a case and the events expected from it.
RawEvent press(Pos2 at, RawModifiers modifiers = kNone, PointerButton button = PointerButton::Primary) {
    return PointerButtonEvent{at, button, true, modifiers};
}
RawEvent release(Pos2 at, RawModifiers modifiers = kNone, PointerButton button = PointerButton::Primary) {
    return PointerButtonEvent{at, button, false, modifiers};
}
// Takes the pressed state as an argument because a rewritten click is checked in both halves,
// sometimes in different frames.
RawEvent secondary(Pos2 at, bool pressed, RawModifiers modifiers = kNone) {
    return PointerButtonEvent{at, PointerButton::Secondary, pressed, modifiers};
}

// The modifiers here are those of the whole frame, apart from the ones each event carries. They
// matter when a release has to be made up, since there is no event to copy them from.
RawInput frame(std::vector<RawEvent> events, bool focused = true, RawModifiers modifiers = kNone) {
    return RawInput{std::move(events), focused, modifiers};
}

}  // namespace

// Each case plays its frames through one rewriter and compares the events after every frame, then
// the pending flag after the last. Presses are at p and later events mostly at q, so a position
// taken from the wrong event shows up.
TEST(ControlClick, RewritesControlClicksIntoSecondaryClicks) {
    const Pos2 p{40, 50};
    const Pos2 q{60, 70};
    struct Case {
        const char* label;
        std::vector<RawInput> frames;          // in, one after the other
        // Needs one entry per input frame, since the loop indexes it with the frame number.
        std::vector<std::vector<RawEvent>> out;  // the events each frame becomes
        bool pending_after;
    };
    // What decides a release is the pending flag, not the modifiers: once a Control press at p was
    // rewritten, a release at q without Control still becomes a secondary release at q. A release
    // made up on focus loss has no event of its own, so it takes the position of the rewritten
    // press, p, even after a plain press at q, and the modifiers of the frame: Control in the
    // first focus case, none in the second.
    const std::vector<Case> cases{
        {"a Control-click, press position kept",
         {frame({press(p, kCtrl), release(q, kCtrl)})},
         {{secondary(p, true, kCtrl), secondary(q, false, kCtrl)}},
         false},
        {"released after Control was let go",
         {frame({press(p, kCtrl)}), frame({release(q)})},
         {{secondary(p, true, kCtrl)}, {secondary(q, false)}},
         false},
        {"a plain press after a rewritten one keeps it pending",
         {frame({press(p, kCtrl)}), frame({press(q)}), frame({release(q)})},
         {{secondary(p, true, kCtrl)}, {press(q)}, {secondary(q, false)}},
         false},
        {"other buttons are left alone",
         {frame({secondary(p, true, kCtrl), press(p, kNone, PointerButton::Middle)})},
         {{secondary(p, true, kCtrl), press(p, kNone, PointerButton::Middle)}},
         false},
        {"focus lost while pending: one release before the focus event",
         {frame({press(p, kCtrl)}), frame({press(q), WindowFocusEvent{false}, WindowFocusEvent{false}}, false, kCtrl)},
         {{secondary(p, true, kCtrl)},
          {press(q), secondary(p, false, kCtrl), WindowFocusEvent{false}, WindowFocusEvent{false}}},
         false},
        {"focus lost with no focus event: the release goes last",
         {frame({press(p, kCtrl)}), frame({}, false)},
         {{secondary(p, true, kCtrl)}, {secondary(p, false)}},
         false},
        {"still pending at the end of a frame",
         {frame({press(p, kCtrl)})},
         {{secondary(p, true, kCtrl)}},
         true},
    };
    for (const Case& c : cases) {
        // One rewriter per case, made outside the frame loop, because the pending press has to
        // carry over from one frame to the next.
        ControlClickCompatibility compat;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            // A copy, since apply changes the events in place and the cases are const.
            RawInput input = c.frames[i];
            // The flag turns the macOS behaviour on explicitly, so the rewrite is tested on every
            // platform.
            compat.apply(input, true);
            EXPECT_EQ(input.events, c.out[i]) << c.label << ", frame " << i;
        }
        EXPECT_EQ(compat.pending, c.pending_after) << c.label;
    }

    // Outside macOS nothing is rewritten and nothing stays pending.
    ControlClickCompatibility compat;
    // Set by hand, so that the last check proves apply clears a leftover flag rather than merely
    // never setting it.
    compat.pending = true;
    RawInput input = frame({press(p, kCtrl), release(p)});
    const RawInput before = input;
    compat.apply(input, false);
    EXPECT_EQ(input.events, before.events);
    EXPECT_FALSE(compat.pending);
}

TEST(RawInput, ClipboardCommandsBecomeEvents) {
    // Counts how often the clipboard is read: the reader is passed as a callable, so copy and cut
    // must leave the count at 0 and one paste must raise it to 1.
    int reads = 0;
    const auto clipboard = [&] {
        ++reads;
        return std::string("OVX_CLIPBOARD_V1\n{}");
    };
    // The shortcut modifier of the platform: the command key on macOS, Control elsewhere.
    const RawModifiers command{!kIsMacOs, false, false, kIsMacOs};
    RawModifiers command_shift = command;
    command_shift.shift = true;
    RawModifiers command_alt = command;
    command_alt.alt = true;
    EXPECT_EQ(clipboard_event(Key::C, command, clipboard), RawEvent{CopyEvent{}});
    // Shift does not stop a shortcut, whereas Alt, further down, does.
    EXPECT_EQ(clipboard_event(Key::C, command_shift, clipboard), RawEvent{CopyEvent{}});
    EXPECT_EQ(clipboard_event(Key::X, command, clipboard), RawEvent{CutEvent{}});
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(clipboard_event(Key::V, command, clipboard), RawEvent{PasteEvent{"OVX_CLIPBOARD_V1\n{}"}});
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(clipboard_event(Key::C, kNone, clipboard), std::nullopt);
    EXPECT_EQ(clipboard_event(Key::C, command_alt, clipboard), std::nullopt);
    EXPECT_EQ(clipboard_event(Key::A, command, clipboard), std::nullopt);

    // Two pastes in one frame collapse into one, with the later text winning; the pointer press
    // between them is ignored.
    const RawInput input = frame({CopyEvent{}, PasteEvent{"first"}, press({1, 1}), PasteEvent{"last"}});
    EXPECT_EQ(clipboard_events(input), (ClipboardEvents{true, false, true, "last"}));
    EXPECT_EQ(clipboard_events(frame({})), ClipboardEvents{});
}

TEST(RawInput, ButtonsAndClipboardEventsReachTheFrame) {
    // The object remembers buttons between calls, so these checks depend on their order: the click
    // shows as down in its own frame and is up in the next, while the secondary press, never
    // released, stays down.
    PointerButtonState buttons;
    // A press and release within one frame still shows the button down for a frame.
    EXPECT_EQ(buttons.frame_buttons(frame({press({1, 1}), release({1, 1})})), (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(buttons.frame_buttons(frame({})), (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(buttons.frame_buttons(frame({secondary({1, 1}, true)})), (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(buttons.frame_buttons(frame({})), (std::array<bool, 3>{false, true, false}));  // held

    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    RawInputRecorder recorder;
    recorder.push(CutEvent{});
    recorder.push(press({5, 5}));
    const RawInput input = recorder.take(true, kNone);
    EXPECT_EQ(input.events.size(), 2u);
    // Taking the input empties the recorder, so no event is delivered twice.
    EXPECT_TRUE(recorder.take(true, kNone).events.empty());

    PointerButtonState state;
    KeyState keys;
    // The input is fed before the frame begins, because ImGui applies queued input when a new
    // frame starts; both checks then read the state while that frame is open.
    ctx.prepare_frame();
    feed_toolkit(ctx, input, state, keys);
    ctx.begin_frame();
    EXPECT_EQ(frame_clipboard_events(ctx), (ClipboardEvents{false, true, false, std::nullopt}));
    EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
    ctx.end_frame();
    gui.frame([&] { EXPECT_EQ(frame_clipboard_events(ctx), ClipboardEvents{}); });  // one frame only
}

TEST(PlatformGlue, DarkThemeColours) {
    // In the dark theme each colour channel is multiplied by 1.5 and the alpha becomes 255: 100
    // gives 150, 200 would give 300 and stops at 255, 40 gives 60.
    const GuiColor colour = GuiColor::from_premultiplied(100, 200, 40, 128);
    EXPECT_EQ(lib_gui::themed_color(lib_gui::Theme::Dark, colour), GuiColor::from_premultiplied(150, 255, 60, 255));
    EXPECT_EQ(lib_gui::themed_color(lib_gui::Theme::Light, colour), colour);
    // The halves show the rounding: 1.5 becomes 1, 4.5 becomes 4, and 256.5 is capped at 255. Even
    // an alpha of 0 ends up opaque.
    EXPECT_EQ(lib_gui::themed_color(lib_gui::Theme::Dark, GuiColor::from_premultiplied(1, 3, 171, 0)),
              GuiColor::from_premultiplied(1, 4, 255, 255));  // truncated, capped
}

TEST(PlatformGlue, IconsArePaintedIntoTheirSquare) {
    const Rect allocated{Pos2{10, 20}, Pos2{24, 34}};
    // Without centring the square starts 4 points right of the allocated left edge, so x runs from
    // 14 to 28, beyond the allocated 24.
    EXPECT_EQ(lib_gui::icon_square(allocated, 14.0f, false), (Rect{Pos2{14, 20}, Pos2{28, 34}}));
    EXPECT_EQ(lib_gui::icon_square(allocated, 14.0f, true), allocated);
    const Rect tall{Pos2{0, 0}, Pos2{30, 20}};
    // Centring halves the spare room on each axis: (30 - 14) / 2 = 8 and (20 - 14) / 2 = 3.
    EXPECT_EQ(lib_gui::icon_square(tall, 14.0f, true), (Rect{Pos2{8, 3}, Pos2{22, 17}}));

    // Each function takes a square of the interactive height less 4 points.
    lib_gui::testing::Headless gui;
    gui.ctx().install_image_loaders();
    lib_gui::Response left, centred;
    gui.window_frame([&] {
        left = lib_gui::paint_icon_with_tint(gui.ctx(), lib_gui::icon("eye"), GuiColor::from_rgb(255, 0, 0));
        centred = lib_gui::paint_icon_centered_with_tint(gui.ctx(), lib_gui::icon("eye-off"), GuiColor::from_rgb(0, 0, 0));
    });
    EXPECT_EQ(left.rect.size(), (lib_geometry::Vec2{14.0f, 14.0f}));
    EXPECT_EQ(centred.rect.size(), (lib_geometry::Vec2{14.0f, 14.0f}));
}

TEST(PlatformGlue, TheIconSetIsOurOwnAndRegistered) {
    const auto icons = lib_gui::standard_icons();
    // A lower bound, so adding icons does not break the test.
    EXPECT_GE(icons.size(), 37u);
    lib_gui::testing::Headless gui;
    gui.ctx().install_image_loaders();
    for (const char* name : {"route", "message-text-square-02", "list", "file-05", "arrows-to-center",
                             "grid-dots-outer", "question-mark-square", "check-square-broken", "square",
                             "arrow-square-up", "arrow-square-fingerpost", "dice-1", "eye", "eye-off",
                             "align-vertical-spacing", "measure", "hand", "layers-two-02"}) {
        EXPECT_TRUE(gui.ctx().images().included_bytes(lib_gui::icon_uri(name))) << name;
        // Every icon is a drawing in one colour that rasterises.
        auto image = gui.ctx().images().load_image(lib_gui::icon_uri(name), lib_utils::image::SvgExactSize{24, 24});
        // Asserts rather than expects, because the next line dereferences the result.
        ASSERT_TRUE(image) << name << ": " << image.error().message;
        EXPECT_EQ((*image)->width, 24u) << name;
    }
    EXPECT_EQ(lib_gui::icon_uri("route"), "bytes://./icons/route.svg");
}

}  // namespace platform_glue_test
