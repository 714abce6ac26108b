// Cycling state buttons: the shown state, the next state on a click, the empty list
// and the ambiguity override's three choices.
#include "lib_gui/toolkit/widgets/multi_state_button.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "lib_gui/testing/headless.hpp"

namespace multi_state_button_test {

using lib_gui::Id;
using lib_gui::Response;
using lib_gui::testing::Headless;
using lib_gui::widgets::MultiStateButton;
using lib_gui::widgets::MultiStateButtonState;
namespace widgets = lib_gui::widgets;

namespace {

// `Unknown` is left out of `kStates` on purpose: it stands for a value that matches no state in
// the list.
enum class Activity { All, Active, Inactive, Unknown };
enum class Override { Collapse, Expand };

using State = MultiStateButtonState<Activity>;

// The order here is the click order, and the table in `ShownAndNextStates` refers to these
// positions as 0, 1 and 2.
const std::vector<State> kStates{
    {"Show all", std::nullopt, std::nullopt, "all", Activity::All},
    {"Only active", lib_gui::GuiColor::from_rgb(0, 200, 0), std::nullopt, "active", Activity::Active},
    {"Only inactive", std::nullopt, std::nullopt, "inactive", Activity::Inactive},
};

constexpr std::string_view kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><rect width="24" height="24" fill="#fff"/></svg>)";

// Clicks the button `clicks` times; returns each click's "changed".
template <class Draw>
std::vector<bool> click(Headless& gui, Response& response, int clicks, Draw draw) {
    // `draw` must assign the same `response` that is passed in by reference. This first frame
    // fills it, so that the rectangle read next belongs to the button being tested and not to one
    // drawn earlier.
    gui.window_frame(draw);
    const ImVec2 at(response.rect.center().x, response.rect.center().y);
    std::vector<bool> changed;
    for (int i = 0; i < clicks; ++i) {
        bool any = false;
        // A click takes two frames, button down and then button up. `draw` replaces `response` in
        // each of them, so the flag is gathered over both; reading it after the release alone
        // could miss a change reported on the press.
        for (bool down : {true, false}) {
            gui.window_frame(draw, lib_gui::testing::Input{at, down});
            any = any || response.changed;
        }
        changed.push_back(any);
    }
    return changed;
}

}  // namespace

TEST(MultiStateButton, ShownAndNextStates) {
    const std::span<const State> states(kStates);
    struct Case {
        Activity value;
        std::size_t shown;
        Activity next;
    };
    const Case cases[] = {
        {Activity::All, 0, Activity::Active},
        {Activity::Active, 1, Activity::Inactive},
        {Activity::Inactive, 2, Activity::All},    // the last wraps to the first
        {Activity::Unknown, 0, Activity::All},     // in no state: the first, not the second
    };
    // For `Inactive` the shown index is 2 and the step after it goes back to 0, giving `All`.
    // `Unknown` also shows index 0, but its next value is `All` as well: simply adding one to the
    // shown index would wrongly skip to `Active`.
    for (const Case& c : cases) {
        EXPECT_EQ(widgets::current_state_index(states, c.value), c.shown);
        EXPECT_EQ(widgets::next_state_value(states, c.value), c.next);
    }
}

TEST(MultiStateButton, ClicksCycleAndReportChanges) {
    Headless gui;
    Activity value = Activity::Unknown;
    Response response;
    const auto draw = [&] {
        response = MultiStateButton<Activity>{Id::from_text("activity"), value, kStates}.ui(gui.ctx());
    };
    // The value starts outside the list, so one click brings it to `All`. The three clicks after
    // that pass `Active` and `Inactive` and end on `All` again, which is why the reported changes
    // are checked too: the final value alone would look the same if nothing had happened.
    EXPECT_EQ(click(gui, response, 1, draw), std::vector<bool>{true});
    EXPECT_EQ(value, Activity::All);
    EXPECT_EQ(click(gui, response, 3, draw), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(value, Activity::All);

    // A list of one state: clicking keeps the value and reports no change.
    const std::vector<State> one{kStates.front()};
    value = Activity::All;
    // The separate id keeps this button apart from the cycling one above.
    const auto single = [&] { response = MultiStateButton<Activity>{Id::from_text("one"), value, one}.ui(gui.ctx()); };
    EXPECT_EQ(click(gui, response, 1, single), std::vector<bool>{false});
}

TEST(MultiStateButton, AnEmptyListShowsADisabledQuestionMark) {
    Headless gui;
    Activity value = Activity::Active;
    Response response;
    const auto draw = [&] {
        response = MultiStateButton<Activity>{Id::from_text("empty"), value, {}}.ui(gui.ctx());
    };
    // With no state to move to, clicks neither report a change nor touch the value.
    EXPECT_EQ(click(gui, response, 2, draw), (std::vector<bool>{false, false}));
    EXPECT_EQ(value, Activity::Active);
    // A square of the interactive height.
    EXPECT_EQ(response.rect.width(), gui.ctx().style().spacing.interact_size.y);
}

TEST(MultiStateButton, AStateWithAnIconShowsTheImageOnly) {
    Headless gui;
    // The loaders are installed before the first frame that draws an icon.
    gui.ctx().install_image_loaders();
    // The fourth field serves two purposes here: beside icon bytes it is the address the image is
    // stored under, and without an icon it is the label that gets drawn.
    const std::vector<State> icons{
        {"", std::nullopt, kSquare, "bytes://./icons/test-square.svg", Activity::All},
        {"", std::nullopt, std::nullopt, "A label much wider than the button", Activity::Active},
    };
    Activity value = Activity::All;
    Response response;
    gui.window_frame([&] { response = MultiStateButton<Activity>{Id::from_text("icon"), value, icons}.ui(gui.ctx()); });
    const float side = gui.ctx().style().spacing.interact_size.y;
    EXPECT_EQ(response.rect.width(), side);  // no room for the label
    EXPECT_TRUE(gui.ctx().images().included_bytes("bytes://./icons/test-square.svg"));

    value = Activity::Active;  // the text state grows with its label
    gui.window_frame([&] { response = MultiStateButton<Activity>{Id::from_text("icon"), value, icons}.ui(gui.ctx()); });
    EXPECT_GT(response.rect.width(), 100.0f);
}

TEST(AmbiguityOverrideOptionInput, ThreeClicksGoRound) {
    EXPECT_EQ(widgets::next_ambiguity_override<Override>(std::nullopt), Override::Expand);
    EXPECT_EQ(widgets::next_ambiguity_override<Override>(Override::Expand), Override::Collapse);
    EXPECT_EQ(widgets::next_ambiguity_override<Override>(Override::Collapse), std::nullopt);

    Headless gui;
    std::optional<Override> value;
    Response response;
    std::vector<std::optional<Override>> seen;
    const auto draw = [&] {
        response = widgets::AmbiguityOverrideOptionInput<Override>{Id::from_text("group_ambiguity"), value}.ui(gui.ctx());
    };
    gui.window_frame(draw);
    const ImVec2 at(response.rect.center().x, response.rect.center().y);
    int changes = 0;
    for (int i = 0; i < 3; ++i) {
        for (bool down : {true, false}) {
            gui.window_frame(draw, lib_gui::testing::Input{at, down});
            // Unlike `click`, this counts frames, not clicks. Three changes over six frames mean
            // that a click is not reported on both its press and its release, which would give
            // six.
            if (response.changed) ++changes;
        }
        // The value is recorded after the release, when the click is complete.
        seen.push_back(value);
    }
    EXPECT_EQ(seen, (std::vector<std::optional<Override>>{Override::Expand, Override::Collapse, std::nullopt}));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(widgets::ambiguity_override_message<Override>(std::nullopt), lib_i18n::MessageId("ambiguity-auto"));
}

}  // namespace multi_state_button_test
