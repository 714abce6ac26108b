// The numeric field driven frame by frame: clicking opens the text field, typed text
// is a draft until the field loses the keyboard, Escape and cancellation drop it,
// dragging writes at release, and every pending edit is registered under its scope.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/formatting.hpp"

namespace numeric_field_test {

using lib_geometry::Vec2;
using lib_gui::Id;
using lib_gui::Key;
using lib_gui::Response;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_gui::widgets::NumericInput;
using lib_i18n::numeric::NumericFormat;

namespace {

// The scale is the size of one shown unit in stored units: with scale 10 a stored 40 is shown as
// 4, and a typed 12.5 is stored as 125. The locale decides the decimal separator both for showing
// and for reading.
std::shared_ptr<const NumericFormat> format(const char* locale, double scale, std::uint8_t decimals) {
    auto formatter = lib_i18n::RegionalFormatter::create_shared(locale).value();
    return std::make_shared<const NumericFormat>(NumericFormat::with_formatter(formatter, scale, decimals).value());
}

// One numeric field in a window, with what the last frame reported.
struct Field {
    Headless gui;
    // The field writes its commits straight into this member, and tests also assign it between
    // frames to play a change from outside.
    float value = 0.0f;
    std::shared_ptr<const NumericFormat> fmt = format("en-GB", 1.0, 2);
    Id id = Id::from_text("width");
    // While empty, the field is drawn outside any scope, so its pending edits have no owner.
    std::optional<Id> scope;
    float min = 0.0f;
    float max = 100.0f;
    double speed = 0.5;
    std::optional<float> width;
    Response response;
    // Counts frames rather than edits, so a commit reported in two successive frames would show up
    // as 2.
    int changed_frames = 0;

    lib_gui::Context& ctx() { return gui.ctx(); }
    // The input is built anew in each frame from the members, so a test can change value, format
    // or limits between frames. What has to outlast a frame, such as the draft or a running drag,
    // lives in the context's memory under ids derived from `id`.
    void draw() {
        const NumericInput field{.id = id, .value = value, .format = fmt, .prefix = "w ", .suffix = " m",
                                 .speed = speed, .min = min, .max = max, .width = width};
        response = scope ? NumericInput::scope(ctx(), *scope, [&] { return field.ui(ctx()); }) : field.ui(ctx());
        if (response.changed) ++changed_frames;
    }
    void frame(const Input& input = {}) {
        gui.window_frame([this] { draw(); }, input);
    }
    // Needs at least one drawn frame before it, because the rectangle comes from the last
    // response.
    ImVec2 centre() const {
        const auto c = response.rect.center();
        return ImVec2(c.x, c.y);
    }
    // The first frame only lays the field out so that its centre is known. Press and release then
    // happen at the same point in separate frames; moving in between would make it a drag instead
    // of a click.
    void open() {
        frame();
        const ImVec2 at = centre();
        frame(Input{at, true});
        frame(Input{at, false});
        frame();  // the text field opens, with the keyboard
    }
    void type(const char* text) {
        Input typing;
        typing.typed = text;
        frame(typing);
    }
    // The second frame lets the key go again. It also overwrites `response`, so a test that checks
    // `response.changed` for the commit itself has to send the key through frame().
    void press(Key key, lib_gui::Modifiers modifiers = {}) {
        Input down;
        down.keys_down = {key};
        down.modifiers = modifiers;
        frame(down);
        frame();
    }
    bool text_field_active() { return GImGui->ActiveId == NumericInput::text_field_id(id).value; }
    // An empty result can mean an empty draft or no draft at all.
    std::string draft_text() {
        const auto* draft = ctx().memory().get<lib_i18n::numeric::NumericDraft>(NumericInput::draft_id(id));
        return draft ? draft->text() : "";
    }
};

}  // namespace

// Opening must not make the row jump: the text field takes exactly the width the button had,
// whether that width was given or came from the content.
TEST(NumericField, AGivenWidthHoldsForTheButtonAndTheOpenTextField) {
    struct Case {
        std::optional<float> width;
        float value;
    };
    for (const Case& c : {Case{52.0f, 7.0f}, Case{52.0f, 12345.0f}, Case{std::nullopt, 7.0f}}) {
        Field f;
        f.width = c.width;
        // Raised from 100 so that 12345 is within range; its text is far longer than that of 7,
        // yet both must fit the same 52 points.
        f.max = 100000.0f;
        f.value = c.value;
        f.frame();
        const float button = f.response.rect.width();
        if (c.width) {
            EXPECT_FLOAT_EQ(button, *c.width) << c.value;
        } else {
            EXPECT_GT(button, 52.0f) << "as wide as \"w 7.00 m\"";
        }
        f.open();
        ASSERT_TRUE(f.text_field_active());
        EXPECT_FLOAT_EQ(f.response.rect.width(), button) << c.value;
    }
}

// Opening creates a draft from the value, but an untouched draft is not a pending edit, and Enter
// on it closes the field without reporting a change.
TEST(NumericField, ClickAndEnterWithoutTypingCommitsNothingNew) {
    Field f;
    f.value = 3.25f;
    f.open();
    EXPECT_TRUE(f.text_field_active());
    EXPECT_EQ(f.draft_text(), "3.25");
    EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx()));  // opened, not edited
    f.press(Key::Enter);
    EXPECT_FALSE(f.text_field_active());
    EXPECT_EQ(f.value, 3.25f);
    EXPECT_EQ(f.changed_frames, 0);
}

TEST(NumericField, TypedTextIsCommittedInTheFormattingLocaleWhenTheFieldLosesTheKeyboard) {
    Field f;
    f.fmt = format("de-DE", 10.0, 1);  // shown in tens of the stored unit, with a decimal comma
    f.max = 1000.0f;
    f.value = 40.0f;
    f.open();
    EXPECT_EQ(f.draft_text(), "4,0");
    f.type("12,5");  // replaces the selected text
    EXPECT_EQ(f.draft_text(), "12,5");
    EXPECT_EQ(f.value, 40.0f);  // nothing written while typing
    EXPECT_TRUE(NumericInput::has_pending_edits(f.ctx()));

    // Sent as a single frame instead of through press(), whose extra frame would replace the
    // response before it is checked.
    Input down;
    down.keys_down = {Key::Enter};
    f.frame(down);
    EXPECT_EQ(f.value, 125.0f);  // 12.5 × the scale
    EXPECT_TRUE(f.response.changed);  // in the frame of the commit, and only then
    // Two idle frames show that the commit is not reported again.
    f.frame();
    f.frame();
    EXPECT_EQ(f.changed_frames, 1);
    EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx()));
    EXPECT_EQ(f.draft_text(), "12,5");

    // A click elsewhere commits as well.
    f.open();
    f.type("2");
    // This point lies away from the field, so the press takes the keyboard from it and the draft
    // "2" is stored as 2 × 10 = 20.
    f.frame(Input{ImVec2(900, 700), true});
    f.frame(Input{ImVec2(900, 700), false});
    EXPECT_EQ(f.value, 20.0f);
    EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx()));
}

TEST(NumericField, TabAndShiftTabMoveBetweenFieldsInTheOrderTheyAreDrawn) {
    // "x" and "y" side by side, each stroke coming as the window records it: "18" typed
    // into x, Tab, "12" lands in y; Shift+Tab, "7", Enter lands in x again.
    Headless gui;
    lib_gui::testing::KeyStrokes keys;
    const auto fmt = format("en-GB", 1.0, 0);
    float x = 0.0f;
    float y = 0.0f;
    Response x_field;
    // The id comes from the name, so each field keeps its draft and keyboard focus although the
    // input is rebuilt in every frame.
    const auto field = [&](const char* name, float& value) {
        return NumericInput{.id = Id::from_text(name), .value = value, .format = fmt, .prefix = name, .suffix = {},
                            .speed = 1.0, .min = 0.0f, .max = 100.0f, .width = std::nullopt}
            .ui(gui.ctx());
    };
    // Drawing order is what Tab follows, so x has to be drawn before y.
    const auto draw = lib_gui::testing::in_full_window([&] {
        x_field = field("x: ", x);
        ImGui::SameLine();
        (void)field("y: ", y);
    });
    gui.frame(draw);
    const auto c = x_field.rect.center();
    gui.click(ImVec2(c.x, c.y), draw, false);
    gui.frame(draw);  // x's text field opens with the keyboard

    // Tab takes the keyboard from x, which commits 18, and "12" goes to y, where it stays a draft.
    keys.type("18");
    keys.press(Key::Tab);
    keys.type("12");
    gui.raw_frames(draw, keys);
    EXPECT_EQ(x, 18.0f);
    EXPECT_EQ(y, 0.0f) << "not before y lets go of the keyboard";
    EXPECT_TRUE(NumericInput::has_pending_edits(gui.ctx()));

    // Going back commits y's 12 and selects x's text, so "7" replaces 18 instead of being added to
    // it, and Enter commits it.
    keys.press(Key::Tab, lib_gui::Modifiers::shift_only());
    keys.type("7");
    keys.press(Key::Enter);
    gui.raw_frames(draw, keys);
    EXPECT_EQ(y, 12.0f);
    EXPECT_EQ(x, 7.0f);
    EXPECT_FALSE(NumericInput::has_pending_edits(gui.ctx()));
}

// Escape also takes the keyboard away, which would normally commit, so this checks that 99 is
// dropped and the draft is rebuilt from the stored 7.
TEST(NumericField, EscapeDropsTheTypedText) {
    Field f;
    f.value = 7.0f;
    f.open();
    f.type("99");
    EXPECT_TRUE(NumericInput::has_pending_edits(f.ctx()));
    f.press(Key::Escape);
    EXPECT_EQ(f.value, 7.0f);
    EXPECT_EQ(f.changed_frames, 0);
    EXPECT_EQ(f.draft_text(), "7.00");
    EXPECT_FALSE(f.text_field_active());
    EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx()));
}

// "abc" cannot be read as a number, while "250" can but exceeds the maximum of 100. Typed text is
// not clamped, unlike a dragged value: Enter leaves both the value and the text as they are.
TEST(NumericField, UnreadableOrOutOfRangeTextStaysPendingUntilCorrectedOrCancelled) {
    for (const char* typed : {"abc", "250"}) {
        Field f;
        f.value = 5.0f;
        f.scope = Id::from_text("settings_manager_window");
        f.open();
        f.type(typed);
        f.press(Key::Enter);
        EXPECT_EQ(f.value, 5.0f) << typed;
        EXPECT_EQ(f.draft_text(), typed);
        // The field stays open with the text, and the edit blocks its scope.
        EXPECT_TRUE(NumericInput::scope_has_pending_edits(f.ctx(), *f.scope)) << typed;
        f.frame();
        EXPECT_TRUE(NumericInput::has_pending_edits(f.ctx())) << typed;

        NumericInput::cancel_scope(f.ctx(), *f.scope);
        // Cancelling takes effect at once, without a frame in between; the draft shows the
        // committed value after the next one.
        EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx())) << typed;
        f.frame();
        EXPECT_EQ(f.draft_text(), "5.00") << typed;  // the committed value again
        EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx())) << typed;
        EXPECT_EQ(f.changed_frames, 0) << typed;
    }
}

// An edit inside a scope counts for that scope and for the whole GUI; one outside counts for the
// whole GUI only.
TEST(NumericField, ScopesSeeOnlyTheirOwnFields) {
    Field inside;
    inside.scope = Id::from_text("viewport_ui_mode").with("calibration-numeric");
    inside.open();
    inside.type("3");
    EXPECT_TRUE(NumericInput::scope_has_pending_edits(inside.ctx(), *inside.scope));
    EXPECT_TRUE(NumericInput::has_pending_edits(inside.ctx()));

    Field outside;  // drawn outside any scope
    outside.open();
    outside.type("3");
    EXPECT_TRUE(NumericInput::has_pending_edits(outside.ctx()));
    EXPECT_FALSE(NumericInput::scope_has_pending_edits(outside.ctx(), *inside.scope));
    NumericInput::cancel_pending_edits(outside.ctx());
    EXPECT_FALSE(NumericInput::has_pending_edits(outside.ctx()));
    // Cancelling also closes the open text field, before any further frame is drawn.
    EXPECT_FALSE(outside.text_field_active());
}

// The draft belongs to the value it was opened on. Once that value moves from 1 to 8, Enter must
// commit 8 and not write the stale 42 over it.
TEST(NumericField, AnOutsideChangeDiscardsTheDraft) {
    Field f;
    f.value = 1.0f;
    f.open();
    f.type("42");
    f.value = 8.0f;  // an undo changes the bound value meanwhile
    f.frame();
    EXPECT_EQ(f.draft_text(), "8.00");
    f.press(Key::Enter);
    EXPECT_EQ(f.value, 8.0f);
    EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx()));
}

TEST(NumericField, DraggingWritesAtRelease) {
    struct Case {
        Vec2 delta;
        double speed;
        bool shift;
        double expected;
    };
    // The result is the start plus (x − y) × speed, limited to the range. Left and down gives 50 +
    // (−4 − 6) × 1 = 40, and Shift turns the 5 of the first case into 0.5.
    const Case cases[] = {
        {{10.0f, 0.0f}, 0.5, false, 55.0},   // right
        {{0.0f, -10.0f}, 0.5, false, 55.0},  // up
        {{10.0f, 0.0f}, 0.5, true, 50.5},    // a tenth with Shift
        {{-4.0f, 6.0f}, 1.0, false, 40.0},   // left and down
        {{1000.0f, 0.0f}, 1.0, false, 100.0},
        {{-1000.0f, 0.0f}, 1.0, false, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_gui::widgets::dragged_value(50.0, c.delta, c.speed, c.shift, 0.0f, 100.0f), c.expected)
            << c.delta.x << ", " << c.delta.y << (c.shift ? " with Shift" : "");
    }

    Field f;
    f.value = 50.0f;
    f.frame();
    const ImVec2 at = f.centre();
    f.frame(Input{at, true});
    f.frame(Input{ImVec2(at.x + 10, at.y), true});
    EXPECT_EQ(f.value, 50.0f);  // not while dragging
    // The running value, 50 + 10 × 0.5 = 55, is kept in memory until release, and while it is
    // there it counts as a pending edit.
    EXPECT_EQ(*f.ctx().memory().get<double>(NumericInput::drag_id(f.id)), 55.0);
    EXPECT_TRUE(NumericInput::has_pending_edits(f.ctx()));
    f.frame(Input{ImVec2(at.x + 1000, at.y), true});
    f.frame(Input{ImVec2(at.x + 1000, at.y), false});
    EXPECT_EQ(f.value, 100.0f);  // past the maximum: the maximum
    EXPECT_TRUE(f.response.changed);
    EXPECT_EQ(f.changed_frames, 1);
    EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx()));
    // The entry has to go at release, or the next drag could start from the old value.
    EXPECT_EQ(f.ctx().memory().get<double>(NumericInput::drag_id(f.id)), nullptr);
}

// NaN differs from itself, so a plain comparison of old and new would report a change in every
// frame; several frames are drawn to catch that.
TEST(NumericField, AValueThatIsNoNumberShowsAHintAndNeverReportsAChange) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Field f;
        f.value = bad;
        for (int i = 0; i < 3; ++i) f.frame();
        EXPECT_EQ(f.changed_frames, 0) << bad;
        EXPECT_FALSE(NumericInput::has_pending_edits(f.ctx()));
        EXPECT_EQ(f.draft_text(), "");
    }
    // Two NaNs count as equal, a switch between NaN and a number counts as a change in either
    // direction, and the two zeros are the same value.
    EXPECT_FALSE(lib_gui::widgets::value_changed(std::nanf(""), std::nanf("")));
    EXPECT_TRUE(lib_gui::widgets::value_changed(std::nanf(""), 1.0f));
    EXPECT_TRUE(lib_gui::widgets::value_changed(1.0f, std::nanf("")));
    EXPECT_FALSE(lib_gui::widgets::value_changed(0.0f, -0.0f));
}

}  // namespace numeric_field_test
