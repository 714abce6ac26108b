// The dock's clipboard shortcuts: which request a frame's keys and events make, and
// the routing to the level viewport whose pane is shown.
#include <gtest/gtest.h>

#include <memory>

#include "lib_gui/dock/clipboard_shortcuts.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/clipboard.hpp"
#include "plan_views_fixture.hpp"

namespace dock_clipboard_shortcuts_test {

namespace {

using lib_gui::dock::ClipboardShortcut;
using lib_gui::dock::ClipboardShortcutInput;
using lib_gui::dock::decide_clipboard_shortcuts;
using lib_gui::dock::run_clipboard_shortcut;
using lib_gui::plan::DockLevelViews;
using lib_gui::plan::ShownLevelPane;
using lib_gui::platform::ClipboardEvents;
using lib_model::LevelKey;
using plan_views_testing::LevelViewport;
using plan_views_testing::Pos2;
using plan_views_testing::Rect;
using plan_views_testing::Vec2;

// What the viewports asked of the project; the sign selection they announce to the other
// panes when their selection changes is left out.
template <class Views>
std::vector<lib_model::messenger::Msg> requests(Views& views) {
    // Tests that count requests step by step rely on sent() handing over just the messages since
    // the previous call; a running total would break their expected numbers.
    auto all = views.sent();
    std::erase_if(all, [](const lib_model::messenger::Msg& msg) { return msg.is<lib_model::messenger::Msg::SignSelected>(); });
    return all;
}

// One row of the decision table. When applies is false no decision may come back at all, so the
// four flags after it are compared only for rows where it is true.
struct ShortcutCase {
    const char* name;
    ClipboardShortcutInput input;
    bool applies;
    bool image;
    bool copy;
    bool cut;
    bool paste;
};

// Builds a frame in which a level view has the keyboard, so a row differs from the next only by
// its keys. Without a level_scope nothing is decided, whatever is pressed.
ClipboardShortcutInput shortcut_keys(bool command, bool shift, bool c, bool x, bool v) {
    ClipboardShortcutInput in;
    in.level_scope = LevelKey(lib_utils::Uuid::from_u64_pair(7, 7));
    in.command = command;
    in.shift = shift;
    in.c_pressed = c;
    in.x_pressed = x;
    in.v_pressed = v;
    return in;
}
// Leaves Command and the three letters up, so whatever is decided comes from the events alone.
// Shift is still passed on, because it turns a Copy event into an image copy.
ClipboardShortcutInput shortcut_events(bool copy, bool cut, bool paste, bool shift = false) {
    ClipboardShortcutInput in = shortcut_keys(false, shift, false, false, false);
    in.events = ClipboardEvents{copy, cut, paste, paste ? std::optional<std::string>("text") : std::nullopt};
    return in;
}


TEST(DockClipboardShortcuts, DecisionTable) {
    // Command and all three letters are down, so the text focus is the one thing that can hold the
    // shortcuts back.
    ClipboardShortcutInput text_focus = shortcut_keys(true, false, true, true, true);
    text_focus.wants_text_input = true;
    ClipboardShortcutInput other_scope = shortcut_keys(true, false, true, false, false);
    other_scope.level_scope.reset();  // the schedule, the dictionary or a window has the keyboard
    // The same request arrives twice in one frame, as a Copy event with Shift and as
    // Command+Shift+C. The expected result is one image copy with no element copy beside it.
    ClipboardShortcutInput copy_event_with_image_key = shortcut_events(true, false, false, true);
    copy_event_with_image_key.command = true;
    copy_event_with_image_key.c_pressed = true;
    ClipboardShortcutInput all_keys = shortcut_keys(true, false, true, true, true);

    // The values after the input stand in the order applies, image, copy, cut, paste.
    const ShortcutCase cases[] = {
        {"nothing pressed", shortcut_keys(false, false, false, false, false), false, false, false, false, false},
        {"a text field takes every shortcut", text_focus, false, false, false, false, false},
        {"another view's scope", other_scope, false, false, false, false, false},
        {"C without Command", shortcut_keys(false, false, true, false, false), false, false, false, false, false},
        {"V with Shift but no Command", shortcut_keys(false, true, false, false, true), false, false, false, false,
         false},
        {"Command+C copies", shortcut_keys(true, false, true, false, false), true, false, true, false, false},
        {"Command+Shift+C copies an image only", shortcut_keys(true, true, true, false, false), true, true, false,
         false, false},
        {"Command+X cuts", shortcut_keys(true, false, false, true, false), true, false, false, true, false},
        {"Command+Shift+X cuts too", shortcut_keys(true, true, false, true, false), true, false, false, true, false},
        {"Command+V pastes", shortcut_keys(true, false, false, false, true), true, false, false, false, true},
        {"Command+Shift+V pastes too", shortcut_keys(true, true, false, false, true), true, false, false, false,
         true},
        {"a Copy event copies", shortcut_events(true, false, false), true, false, true, false, false},
        {"a Copy event with Shift held is an image", shortcut_events(true, false, false, true), true, true, false,
         false, false},
        {"a Copy event with the image key is the image only", copy_event_with_image_key, true, true, false, false,
         false},
        {"a Cut event cuts", shortcut_events(false, true, false), true, false, false, true, false},
        {"a Paste event pastes", shortcut_events(false, false, true), true, false, false, false, true},
        {"all three keys in one frame", all_keys, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decided = decide_clipboard_shortcuts(c.input);
        // A mismatch here ends the whole test, since the checks below dereference the optional.
        ASSERT_EQ(decided.has_value(), c.applies);
        if (!decided) continue;
        EXPECT_EQ(decided->level, *c.input.level_scope);
        EXPECT_EQ(decided->copy_as_image, c.image);
        EXPECT_EQ(decided->copy, c.copy);
        EXPECT_EQ(decided->cut, c.cut);
        EXPECT_EQ(decided->paste, c.paste);
    }
}

TEST(DockClipboardShortcuts, ThePasteCarriesTheEventsText) {
    const auto pasted = decide_clipboard_shortcuts(shortcut_events(false, false, true));
    ASSERT_TRUE(pasted);
    // The optional is compared as a whole, so a missing text fails here just as a wrong one does.
    EXPECT_EQ(pasted->paste_text, "text");
    ClipboardShortcutInput copy_only = shortcut_keys(true, false, true, false, false);
    // A text without a Paste event: the decision must drop it, or a copy would carry a payload
    // that nobody asked to paste.
    copy_only.events.paste_text = "ignored";
    const auto copied = decide_clipboard_shortcuts(copy_only);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->paste_text);
}

// Two levels, each with a point and the ground with a second one; the dock shows both
// level panes, the system clipboard is a fresh memory clipboard.
struct ShortcutRouting {
    // The members are initialised in the order they are declared, and that order matters: the
    // points go into small.model first, and views then takes the model over by move. After that,
    // small can no longer be used to add points.
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex ground_point = small.point({1, 1}, lib_model::path::PathPointKind::PathPoint);
    lib_model::graph::NodeIndex upper_point =
        small.point({2, 2}, lib_model::path::PathPointKind::PathPoint, &small.upper);
    LevelKey ground = small.ground;
    LevelKey upper = small.upper;
    // The fixture keeps its own pointer to the clipboard it installs, so a test can read back the
    // text or image that a shortcut wrote.
    std::shared_ptr<lib_utils::clipboard::MemoryClipboard> system =
        std::make_shared<lib_utils::clipboard::MemoryClipboard>();
    // The order of the levels fixes the viewport indices the tests use: 0 is the ground, 1 the
    // upper level.
    plan_views_testing::PlanViews views{std::move(small.model), {small.ground, small.upper}};

    ShortcutRouting() { lib_utils::clipboard::install_clipboard(system); }

    // Takes a finished ClipboardShortcut and skips decide_clipboard_shortcuts, so these tests
    // cover the routing alone. The call runs inside a GUI frame because it needs the frame's
    // context.
    void run(const ClipboardShortcut& shortcut) {
        views.gui().frame([&] { run_clipboard_shortcut(views.ctx(), shortcut, views.views(), views.plan_clipboard); });
    }
    // The points a sent paste creates.
    std::size_t pasted_points(const std::vector<lib_model::messenger::Msg>& sent) {
        std::size_t count = 0;
        for (const auto& msg : sent) {
            const auto* execute = msg.get_if<lib_model::messenger::Msg::ExecuteModelCommand>();
            if (!execute) continue;
            const auto* batch = execute->command.get_if<lib_model::commands::model::ModelCmd::SelectionBatch>();
            // Batches with another description, or with none, are passed over, so a deletion sent
            // by a cut would not count as a paste.
            if (!batch || !batch->description.message || batch->description.message->view() != "history-paste-selection") continue;
            for (const auto& item : *batch->commands) {
                const auto* point = item.get_if<lib_model::commands::path_point::PathPointCmd>();
                if (point && point->is<lib_model::commands::path_point::PathPointCmd::PathPointCreate>()) ++count;
            }
        }
        return count;
    }
};

TEST(DockClipboardShortcuts, CopyInOneLevelPastesInAnotherThroughTheSharedClipboard) {
    ShortcutRouting f;
    f.views.viewport(0).write()->set_pp_selected(f.ground_point, true);
    // The fields are level, copy_as_image, copy, cut, paste and paste_text, in that order.
    f.run(ClipboardShortcut{f.ground, false, true, false, false, {}});
    // Copying elements clears the selection, which the test of copy, cut and paste in one frame
    // builds on.
    EXPECT_TRUE(f.views.viewport(0).read()->selection().empty());
    EXPECT_EQ(f.views.plan_clipboard.read()->pathpoints.size(), 1u);
    ASSERT_TRUE(f.system->text());
    EXPECT_TRUE(f.system->text()->starts_with("OVX_CLIPBOARD_V1\n"));

    // No paste text is given, so the paste takes what the copy left in the shared plan_clipboard,
    // although that came from the other level.
    f.run(ClipboardShortcut{f.upper, false, false, false, true, {}});
    const auto sent = requests(f.views);
    EXPECT_EQ(f.pasted_points(sent), 1u);
    // The viewport that pasted waits for its new elements; the one that was copied from must not.
    EXPECT_TRUE(f.views.viewport(1).read()->paste_follow().waiting());
    EXPECT_FALSE(f.views.viewport(0).read()->paste_follow().waiting());
}

TEST(DockClipboardShortcuts, APastedPayloadReplacesTheSharedClipboardAndForeignTextDoesNot) {
    ShortcutRouting f;
    lib_gui::plan::Clipboard foreign;
    // Three points against the single copied one, so the number of created points tells which
    // clipboard a paste used.
    for (float x : {1.0f, 2.0f, 3.0f}) {
        foreign.pathpoints.push_back({"", "", lib_model::PathPointId::new_v4(), Pos2{x, 1}, Vec2{0, 0},
                                      lib_model::path::PathPointKind::PathPoint});
    }
    foreign.compute_bounds();
    // The payload begins with the 17 bytes of "OVX_CLIPBOARD_V1\n". The carriage return case cuts
    // them off with substr(17) and puts a header ending in "\r\n" before the same body, so that
    // the header alone makes it foreign.
    const std::string payload = *foreign.to_payload_string();

    f.views.viewport(0).write()->set_pp_selected(f.ground_point, true);
    f.run(ClipboardShortcut{f.ground, false, true, false, false, {}});
    // A copy by value, kept to show at the end that the shared clipboard was really replaced.
    const lib_gui::plan::Clipboard copied = *f.views.plan_clipboard.read();
    (void)requests(f.views);

    struct PasteCase {
        const char* name;
        std::optional<std::string> text;
        std::size_t points;
    };
    // The rows share one fixture and depend on their order: the last one expects 3 points because
    // the payload before it replaced the clipboard, while the first three still find the single
    // copied point.
    const PasteCase cases[] = {
        {"no text: what the clipboard holds", std::nullopt, 1},
        {"plain text is not ours", std::string("a line of text"), 1},
        {"a payload with a carriage return is not ours", "OVX_CLIPBOARD_V1\r\n" + payload.substr(17), 1},
        {"a payload of another project replaces it", payload, 3},
        {"and stays after a later foreign text", std::string("{}"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.run(ClipboardShortcut{f.upper, false, false, false, true, c.text});
        EXPECT_EQ(f.pasted_points(requests(f.views)), c.points);
    }
    EXPECT_NE(*f.views.plan_clipboard.read(), copied);
}

TEST(DockClipboardShortcuts, NothingHappensWhenTheLevelsPaneIsNotShownOrHasNoViewport) {
    ShortcutRouting f;
    // With a point selected, a copy or cut that was wrongly routed would show up in the checks
    // below.
    f.views.viewport(0).write()->set_pp_selected(f.ground_point, true);
    // The ground's tab is behind another tab: only the upper pane is shown.
    f.views.shown.erase(f.views.shown.begin());
    f.run(ClipboardShortcut{f.ground, false, true, true, false, {}});
    EXPECT_TRUE(f.views.plan_clipboard.read()->is_empty());
    // The selection survives, so neither the copy nor the cut reached the hidden ground viewport.
    EXPECT_FALSE(f.views.viewport(0).read()->selection().empty());
    EXPECT_TRUE(requests(f.views).empty());

    // Shown, but the dock has no viewport for it.
    f.views.shown.push_back(ShownLevelPane{f.ground, std::nullopt, Rect{{0, 0}, {10, 10}}, true});
    // The pane is now listed as shown but has nullopt in place of a viewport, so the copy has
    // nowhere to go and must leave the clipboard empty.
    f.run(ClipboardShortcut{f.ground, false, true, false, false, {}});
    EXPECT_TRUE(f.views.plan_clipboard.read()->is_empty());
}

TEST(DockClipboardShortcuts, CopyCutAndPasteOfOneFrameRunInThatOrder) {
    ShortcutRouting f;
    f.views.viewport(0).write()->set_pp_selected(f.ground_point, true);
    // Copy, cut and paste are all set for the ground. Had the cut run before the copy, it would
    // still have found the point selected and sent a deletion too.
    f.run(ClipboardShortcut{f.ground, false, true, true, true, {}});
    const auto sent = requests(f.views);
    // The copy took the selection, so the cut found nothing to delete; the paste ran
    // with what the copy left.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(f.pasted_points(sent), 1u);
}

TEST(DockClipboardShortcuts, APasteWaitsForThePanesFirstLayout) {
    ShortcutRouting f;
    f.views.viewport(0).write()->set_pp_selected(f.ground_point, true);
    // Fills the shared clipboard first, so the missing request further down comes from the missing
    // rectangle and not from an empty clipboard.
    f.run(ClipboardShortcut{f.ground, false, true, false, false, {}});
    // Index 1 is the upper level's pane. Without a rectangle it counts as shown but not yet laid
    // out, and a paste into it sends nothing in that frame.
    f.views.shown[1].rect.reset();
    f.run(ClipboardShortcut{f.upper, false, false, false, true, {}});
    EXPECT_TRUE(requests(f.views).empty());
}

TEST(DockClipboardShortcuts, CopyAsImageCopiesNoElements) {
    ShortcutRouting f;
    {
        // The inner block ends the write access before run() goes to the same viewport.
        auto vp = f.views.viewport(0).write();
        vp->set_pp_selected(f.ground_point, true);
        // A fixed drawing of 4 by 2 stands in for the viewport's own, so the size of the resulting
        // image is known in advance.
        vp->selection_svg_source = [](const LevelViewport&) -> lib_utils::Result<lib_gui::plan::viewport::SelectionSvg> {
            return lib_gui::plan::viewport::SelectionSvg{
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"2\"><rect width=\"4\" "
                "height=\"2\" fill=\"#ff0000\"/></svg>",
                4.0f, 2.0f};
        };
    }
    // Both copy_as_image and copy are set. The image wins: no elements reach the plan clipboard
    // and no payload text reaches the system clipboard.
    f.run(ClipboardShortcut{f.ground, true, true, false, false, {}});
    EXPECT_TRUE(f.views.plan_clipboard.read()->is_empty());
    EXPECT_FALSE(f.views.viewport(0).read()->selection().empty());  // the image copy keeps the selection
    ASSERT_TRUE(f.system->image());
    // The drawing's width of 4 becomes 4 pixels, so the image is made at one pixel per unit.
    EXPECT_EQ(f.system->image()->width, 4u);
    EXPECT_FALSE(f.system->text());
}

}  // namespace

}  // namespace dock_clipboard_shortcuts_test
