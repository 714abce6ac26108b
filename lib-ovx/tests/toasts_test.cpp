// Toasts on a synthetic clock: 7.5 seconds each, paused while hovered, gone when
// clicked, identical ones merged, at most a few at once, and which records make one.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_shapes.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_ovx/toasts.hpp"
#include "lib_utils/channel.hpp"

namespace toasts_test {

namespace {

using lib_ovx::toasts::kMaxToasts;
using lib_ovx::toasts::ToastKind;
using lib_ovx::toasts::ToastList;

std::vector<std::string> texts(const ToastList& list) {
    std::vector<std::string> out;
    for (const auto& toast : list.toasts()) out.push_back(toast.text);
    return out;
}

TEST(Toasts, LiveSevenAndAHalfSecondsUnlessHoveredOrClicked) {
    ToastList list;
    list.add(ToastKind::Warning, "a");
    list.add(ToastKind::Error, "b");
    EXPECT_FLOAT_EQ(list.toasts()[0].fraction(), 1.0f);
    list.advance(5.0f, {});
    EXPECT_NEAR(list.toasts()[0].fraction(), 2.5f / 7.5f, 1e-6f);
    // The pointer rests on "a": its time stands still while "b" runs out.
    list.advance(3.0f, {true, false});
    EXPECT_EQ(texts(list), std::vector<std::string>{"a"});
    list.advance(2.0f, {});
    EXPECT_EQ(texts(list), std::vector<std::string>{"a"});
    list.advance(0.6f, {});
    EXPECT_TRUE(list.toasts().empty());

    // A click removes the toast on the next frame.
    list.add(ToastKind::Info, "c");
    list.dismiss(0);
    EXPECT_FLOAT_EQ(list.toasts()[0].fraction(), 0.0f);
    list.advance(0.0f, {});
    EXPECT_TRUE(list.toasts().empty());
}

TEST(Toasts, ABurstIsMergedAndCapped) {
    ToastList list;
    for (int i = 0; i < 1000; ++i) list.add(ToastKind::Warning, "The operation reported a problem.");
    EXPECT_EQ(list.toasts().size(), 1u);
    // The same text of another kind is another toast.
    list.add(ToastKind::Error, "The operation reported a problem.");
    EXPECT_EQ(list.toasts().size(), 2u);
    // An identical toast renews the live one.
    list.advance(7.0f, {});
    list.add(ToastKind::Warning, "The operation reported a problem.");
    list.advance(1.0f, {});
    EXPECT_EQ(list.toasts().size(), 1u);

    ToastList many;
    for (std::size_t i = 0; i < 1000; ++i) many.add(ToastKind::Warning, fmt::format("w{}", i));
    ASSERT_EQ(many.toasts().size(), kMaxToasts);
    // The newest stay, in the order of their adding.
    EXPECT_EQ(many.toasts().front().text, fmt::format("w{}", 1000 - kMaxToasts));
    EXPECT_EQ(many.toasts().back().text, "w999");
}

// The window's toasts count a frame's time for the toasts shown before it, not for a
// record arriving in it: an error logged in the frame after a modal file panel (whose
// frame took half a minute) still shows its whole time.
TEST(Toasts, ARecordAfterALongFrameShowsItsWholeTime) {
    lib_gui::testing::Headless gui;
    lib_ovx::toasts::Toasts toasts;
    auto [sender, receiver] = lib_utils::channel<lib_log::LogMsg>();
    const auto frame = [&](float seconds_since_the_frame_before) {
        gui.frame([&] {
            ImGui::GetIO().DeltaTime = seconds_since_the_frame_before;
            toasts.show(gui.ctx(), receiver);
        });
    };
    ASSERT_TRUE(sender.send(lib_log::LogMsg{lib_utils::log::Level::Error, "import", "CSV file is not recognized",
                                            std::nullopt, std::nullopt, std::nullopt}));
    // The toast on the screen: its text, its box and the strip of its remaining time
    // along its bottom edge.
    const auto shown = [&] {
        return lib_gui::testing::find_all_drawn_text("CSV file is not recognized", "##Foreground", false).size();
    };
    const auto box = [&] {
        return lib_gui::testing::find_drawn_fill(gui.ctx().visuals().window_fill.to_imgui(), "##Foreground");
    };
    const auto strip = [&] {
        const ImU32 colour = gui.ctx().visuals().dark_mode ? IM_COL32(90, 170, 255, 255) : IM_COL32(0, 110, 220, 255);
        return lib_gui::testing::find_drawn_fill(colour, "##Foreground");
    };
    frame(30.0f);
    ASSERT_EQ(shown(), 1u);
    ASSERT_TRUE(box() && strip());
    EXPECT_NEAR(strip()->width(), box()->width(), 1.0f);
    frame(7.0f);
    ASSERT_EQ(shown(), 1u);
    ASSERT_TRUE(box() && strip());
    EXPECT_NEAR(strip()->width(), box()->width() * 0.5f / 7.5f, 1.0f);
    frame(1.0f);
    EXPECT_EQ(shown(), 0u);
    EXPECT_FALSE(box());
}

TEST(Toasts, RecordLevelsGiveKinds) {
    using lib_utils::log::Level;
    EXPECT_EQ(lib_ovx::toasts::kind_of(Level::Error), ToastKind::Error);
    EXPECT_EQ(lib_ovx::toasts::kind_of(Level::Warn), ToastKind::Warning);
    EXPECT_EQ(lib_ovx::toasts::kind_of(Level::Info), ToastKind::Info);
    EXPECT_EQ(lib_ovx::toasts::kind_of(Level::Debug), std::nullopt);
    EXPECT_EQ(lib_ovx::toasts::kind_of(Level::Trace), std::nullopt);
}

TEST(Toasts, TheStripIsEmptyForAnUnusableTime) {
    lib_ovx::toasts::Toast toast;
    toast.initial_s = 0.0f;
    EXPECT_FLOAT_EQ(toast.fraction(), 0.0f);
    toast.initial_s = 7.5f;
    toast.remaining_s = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(toast.fraction(), 0.0f);
}

}  // namespace

}  // namespace toasts_test
