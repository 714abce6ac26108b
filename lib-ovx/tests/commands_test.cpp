// The planner's commands run both ways on the same project: each command's entry
// clicked in the Edit (or File) menu and its shortcut pressed, from two copies of one
// project in the same state, leave the same project, history, clipboards and notices
// behind. Paste arms the duplicate sign id check both ways and pastes into the level
// whose plan holds the keyboard. Beside it, which key presses each command takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app_harness.hpp"
#include "shown_menus.hpp"
#include "lib_gui/dock/level_edits.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/notice_log.hpp"
#include "lib_ovx/commands.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_utils/clipboard.hpp"

namespace commands_test {

namespace {

using app_harness::Harness;
using lib_gui::platform::KeyEvent;
using lib_gui::platform::RawEvent;
using lib_gui::platform::RawModifiers;
using lib_ovx::commands::CommandId;
using lib_ovx::commands::CommandState;

// The level "L1" (shown first) with a corner joined to a decision point with a sign,
// and a second decision point whose sign has the same number.
struct SceneModel {
    // The initialisers below run in declaration order and build on each other: the points need
    // small, the segment needs corner and decision, and the signs need their points. Reordering
    // the fields would use values that are not set yet.
    model_fixture::SmallModel small;
    lib_model::graph::NodeIndex corner = small.point({4, 4}, lib_model::path::PathPointKind::PathPoint, &small.upper);
    lib_model::graph::NodeIndex decision = small.point({12, 8}, lib_model::path::PathPointKind::DecisionPoint, &small.upper);
    lib_model::graph::NodeIndex other = small.point({20, 8}, lib_model::path::PathPointKind::DecisionPoint, &small.upper);
    lib_model::graph::EdgeIndex segment = small.join(corner, decision);
    lib_model::SignKey first = small.sign(decision, small.single);
    lib_model::SignKey second = small.sign(other, small.single);

    // The project file's text.
    std::string text() {
        // Gives the second sign the first one's number, then moves the model into a project to
        // write it out. The move empties small.model, so text() can be called once per SceneModel;
        // the indices and keys kept in the other fields are still used afterwards by the scenes.
        const auto* sign = small.model.signs.get(first);
        EXPECT_TRUE(small.model.signs.set_id(second, sign->id, sign->id_code));
        auto project = app_harness::windowed_project(std::move(small.model));
        auto written = lib_project::wire::write_project_file(project->emit_latest());
        EXPECT_TRUE(written);
        return written ? *written : std::string();
    }
};

// What a command may change, as plain values.
struct Outcome {
    std::size_t points = 0;
    std::size_t segments = 0;
    std::size_t signs = 0;
    std::string name;
    std::size_t undo_steps = 0;
    std::size_t redo_steps = 0;
    std::size_t selected = 0;  // points, segments and signs selected in the plan
    std::size_t plan_clipboard = 0;
    std::size_t clipboard_texts = 0;
    std::size_t clipboard_images = 0;
    std::vector<std::string> notices;
    bool saved = false;
    // The defaulted comparison covers every field, so a field added here is compared between the
    // menu run and the shortcut run without further work.
    bool operator==(const Outcome&) const = default;
};

// Lets a failed expectation print both states in words.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "points " << o.points << ", segments " << o.segments << ", signs " << o.signs << ", name " << o.name
        << ", undo " << o.undo_steps << ", redo " << o.redo_steps << ", selected " << o.selected << ", plan clipboard "
        << o.plan_clipboard << ", texts " << o.clipboard_texts << ", images " << o.clipboard_images << ", saved "
        << o.saved << ", notices";
    for (const auto& n : o.notices) out << " " << n;
    return out;
}

// One copy of the project, open in the planner with its plan laid out, the plan's
// every element selected and the keyboard in the plan.
struct Scene {
    // Held here as well as installed globally, so that outcome() can count what was written to it.
    // Members are destroyed in reverse order: the channel and messengers go first, then the
    // harness with its project, and this clipboard last.
    std::shared_ptr<lib_utils::clipboard::MemoryClipboard> system =
        std::make_shared<lib_utils::clipboard::MemoryClipboard>();
    Harness h;
    test_help::NoticeLog* notices = nullptr;
    // Not owned: the application's project list holds the project.
    lib_project::project::Project* project = nullptr;
    lib_model::LevelKey level;
    std::optional<lib_model::messenger::Messenger> inbox;
    std::optional<lib_model::messenger::Messenger> probe;
    // Gets one value for each repaint the project asks for. The initial receiver is only a
    // placeholder whose sender is already gone; the constructor replaces it.
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;

    // Opens the project from the same text for each scene, so that the compared runs start from
    // equal states. The clipboard comes first, then the project, then frames that lay out the
    // plan, and only then the selection and the keyboard scope, which need a shown level.
    Scene(const std::string& text, const SceneModel& ids) {
        lib_utils::clipboard::install_clipboard(system);
        const lib_ovx::project_window::WindowMaker windows;
        // The path gives the project a place in the harness's folder, but the content comes from
        // memory; nothing is written there by opening it.
        auto built = lib_project::project::Project::from_bytes_json_versioned(
            h.dir / "plan.ovx", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            windows.factory());
        EXPECT_TRUE(built);
        auto open = windows.open(std::move(*built));
        project = open.get();
        // Two members of the bus are needed: the probe sends a marker, and the inbox sees it come
        // back from another sender.
        inbox = project->dispatcher().add_sender();
        probe = project->dispatcher().add_sender();
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        // Turns each repaint request into a value on the channel, so that settle() can sleep until
        // the bus has moved instead of spinning.
        project->set_repaint_request([tx = std::move(tx)] { (void)tx.send(1); });
        // The pointer in `project` was taken before this move and stays valid, because only the
        // owning handle moves, not the project.
        h.app->projects.push_back(std::move(open));
        h.frames(3);
        const auto target = h.project_window()->dock().edit_target(h.ctx());
        EXPECT_TRUE(target);
        level = target->level;
        {
            lib_gui::plan::viewport::LevelViewport* vp = target->viewport;
            // These indices come from the model before it was written out. Using them here relies
            // on the project file keeping the order of points and segments when it is read back.
            for (const auto point : {ids.corner, ids.decision, ids.other}) vp->set_pp_selected(point, true);
            vp->set_ps_selected(ids.segment, true);
            // Only the first of the two signs with the same number is selected, so a copy holds
            // one sign and a paste adds exactly one.
            vp->select_sign(ids.first);
        }
        // Without the level scope the plan would not count as holding the keyboard, and the plan's
        // own shortcuts would not apply.
        lib_gui::views::set_active_scope(h.ctx(), lib_gui::views::KeyboardScope{lib_gui::views::KeyboardScope::Level{level}});
        // Installed last, after the project was opened and drawn, so that the log starts with the
        // scene ready.
        notices = &test_help::NoticeLog::install();
    }
    // The installed clipboard is global, so it is taken out before the next scene or test installs
    // its own.
    ~Scene() { lib_utils::clipboard::install_clipboard(nullptr); }

    // Waits until the bus relayed what was sent so far, then lets the planner handle it.
    void settle() {
        // The message's content does not matter, only its place: it is sent after everything the
        // command sent, so its return shows that the earlier messages were relayed too.
        probe->notify_dispatcher(lib_model::messenger::Msg{lib_model::messenger::Msg::SignMsgTextSourceUpdated{}});
        // Empties the inbox, then sleeps until the next repaint request if the probe's message was
        // not in it. The limit of 20 seconds applies to each wait, not to the whole loop, and a
        // timeout leaves settle() with a failed assertion.
        for (bool back = false; !back;) {
            while (auto envelope = inbox->try_recv_with_sender()) back = back || envelope->sender == probe->id();
            if (!back) {
                ASSERT_TRUE(passes.recv_timeout(std::chrono::seconds(20))) << "the bus did not relay";
            }
        }
        h.frames(2);
        // A save outlasts the two frames above. Waiting for both flags covers a save that has not
        // started yet as well as one that is running; otherwise outcome() could look before the
        // file exists.
        if (h.app->save_in_progress || h.app->pending_save) {
            h.until([&] { return !h.app->save_in_progress && !h.app->pending_save; });
        }
    }

    // The command's entry clicked on the menu bar, as a user chooses it: Save in File,
    // the others in Edit.
    void from_menu(CommandId id) {
        shown_menus::ShownMenus bar(h);
        ASSERT_TRUE(bar.open(id == CommandId::Save ? "File" : "Edit"));
        // The label is looked up after the menu was opened and before the click, while the history
        // is still the one the entry was drawn from.
        const std::string label = entry_label(id);
        ASSERT_TRUE(bar.choose(label)) << label;
        settle();
    }
    // The text of the command's entry: Undo and Redo name the step they take.
    std::string entry_label(CommandId id) {
        if (id == CommandId::Undo || id == CommandId::Redo) {
            // Built by the same function as the application's history state, so the expected text
            // follows the name of the step instead of being fixed in the test.
            const auto history = lib_ovx::app::history_state(project, false, lib_gui::i18n::context(h.ctx()));
            return id == CommandId::Undo ? history.undo_label : history.redo_label;
        }
        return lib_gui::i18n::text(h.ctx(), lib_ovx::commands::command(id).label);
    }
    // The command's first shortcut pressed and released, as the window records it.
    void from_keys(CommandId id) {
        // front() needs a command with at least one shortcut, so a command without keys must not
        // be passed here.
        const lib_ovx::commands::Shortcut& first = lib_ovx::commands::command(id).shortcuts.front();
        press(first.key, first.modifiers);
    }
    // `key` pressed and released with `modifiers` held around it.
    void press(lib_gui::Key key, lib_gui::Modifiers modifiers) {
        // The same modifier state goes with the modifier presses and with the key's own press and
        // release.
        const RawModifiers held{modifiers.ctrl, modifiers.shift, modifiers.alt, false};
        const std::pair<bool, int> modifier_keys[] = {
            {held.ctrl, GLFW_KEY_LEFT_CONTROL}, {held.shift, GLFW_KEY_LEFT_SHIFT}, {held.alt, GLFW_KEY_LEFT_ALT}};
        std::vector<RawEvent> events;
        // The order is that of a hand on the keyboard. Ctrl+Shift+C gives six events: Control
        // down, Shift down, C down, C up, Control up, Shift up.
        for (const auto& [down, code] : modifier_keys) {
            if (down) events.push_back(KeyEvent{code, true, held});
        }
        // The cast works because the toolkit's key values are used as GLFW key codes, the same
        // numbering as the modifier codes above.
        events.push_back(KeyEvent{static_cast<int>(key), true, held});
        events.push_back(KeyEvent{static_cast<int>(key), false, held});
        for (const auto& [down, code] : modifier_keys) {
            // The modifiers are released with an empty modifier state, so nothing stays held for
            // the frames after the press.
            if (down) events.push_back(KeyEvent{code, false, {}});
        }
        h.keys(events);
        settle();
    }

    // Reads the state as it is now and waits for nothing; call it after settle(), or a change
    // still on the bus is missed.
    Outcome outcome() {
        Outcome o;
        {
            // The read lock is held for this block only and is gone before the history and the
            // dock are asked.
            const auto model = project->model().read();
            o.name = model->name;
            o.signs = model->signs.size();
            o.points = model->paths.node_count();
            o.segments = model->paths.edge_count();
        }
        o.undo_steps = project->undo_manager().undo_stack().size();
        o.redo_steps = project->undo_manager().redo_stack().size();
        auto& dock = h.project_window()->dock();
        // The viewport is used without a check, so the scene's level must still be open in the
        // dock.
        o.selected = dock.dock().level_viewport_for_level_key(level)->selection().count();
        const auto& clipboard = dock.dock().clipboard();
        // Points, segments and signs are added up: a copy of the scene's selection counts three
        // points, one segment and one sign, so five.
        o.plan_clipboard = clipboard->pathpoints.size() + clipboard->pathsegments.size() + clipboard->signs.size();
        o.clipboard_texts = system->history().size();
        o.clipboard_images = system->image_count();
        o.notices = notices->notice_ids();
        // The regeneration after a change ends on its own thread, whenever it ends.
        std::erase(o.notices, std::string("notice-messages-regenerated"));
        // Setting up a scene does not write this file, so finding it shows that a save has
        // finished. Its content is not compared.
        o.saved = std::filesystem::exists(h.dir / "plan.ovx");
        return o;
    }
};

// A change of the project's name, one undo step.
void rename(Scene& s) {
    // The old name is copied out in a statement of its own, so the read lock has ended before the
    // command changes the model.
    const std::string name = s.project->model().read()->name;
    s.project->handle_model_command(
        lib_model::commands::model::ModelCmd{lib_model::commands::model::ModelCmd::UpdateName{name, "renamed"}});
    s.settle();
}

}  // namespace

// Each command runs in two scenes, once by its menu entry and once by its shortcut. Two checks are
// needed: `changed` proves that the command did something, and the final comparison proves that
// both ways did the same, including in fields that `changed` does not look at.
TEST(PlannerCommands, EachCommandFromItsMenuEntryAndFromItsShortcutLeavesTheSameProject) {
    SceneModel ids;
    const std::string text = ids.text();
    // The two members are plain function pointers, so their lambdas cannot capture anything; what
    // they need comes in as arguments.
    struct Case {
        CommandId command;
        // What runs in both copies first.
        void (*prepare)(Scene&);
        // What must differ from the state before, so that two idle runs do not pass.
        bool (*changed)(const Outcome& before, const Outcome& after);
    };
    const auto nothing = [](Scene&) {};
    // For Undo, the rename leaves one step, and undoing takes it from 1 to 0, so 0 + 1 == 1 and
    // the name differs. Redo renames and undoes first, so there is one step to take again. Save
    // gets a file path and a rename first, and expects the file to exist and the undo history to
    // be empty.
    const Case cases[] = {
        {CommandId::Undo, rename, [](const Outcome& b, const Outcome& a) { return a.undo_steps + 1 == b.undo_steps && a.name != b.name; }},
        {CommandId::Redo, [](Scene& s) { rename(s); ASSERT_TRUE(s.project->undo()); s.settle(); },
         [](const Outcome& b, const Outcome& a) { return a.redo_steps + 1 == b.redo_steps && a.name == "renamed"; }},
        {CommandId::CopyObjects, nothing, [](const Outcome& b, const Outcome& a) { return a.plan_clipboard > 0 && a.clipboard_texts > b.clipboard_texts; }},
        {CommandId::CutObjects, nothing, [](const Outcome& b, const Outcome& a) { return a.points < b.points && a.plan_clipboard > 0; }},
        {CommandId::CopyImage, nothing, [](const Outcome& b, const Outcome& a) { return a.clipboard_images == b.clipboard_images + 1; }},
        // Two signs share a number: the paste's own command runs the duplicate check.
        {CommandId::Paste, [](Scene& s) { s.from_menu(CommandId::CopyObjects); s.notices->clear(); },
         [](const Outcome& b, const Outcome& a) {
             // The preparation clears the log after copying, so the one notice counted here comes
             // from the paste. Exactly one is expected; a check that ran twice would fail.
             return a.signs == b.signs + 1 && std::ranges::count(a.notices, "notice-duplicate-sign-number") == 1;
         }},
        {CommandId::Delete, nothing, [](const Outcome& b, const Outcome& a) { return a.points < b.points && a.selected == 0; }},
        {CommandId::Save, [](Scene& s) { s.project->set_file_path(s.h.dir / "plan.ovx"); rename(s); },
         [](const Outcome&, const Outcome& a) { return a.saved && a.undo_steps == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(lib_ovx::commands::command(c.command).label.view()));
        std::vector<Outcome> outcomes;
        for (const bool keys : {false, true}) {
            // A new scene for each way, alive only for this pass: its constructor installs the
            // global clipboard and its destructor removes it, so two scenes must not overlap.
            Scene scene(text, ids);
            c.prepare(scene);
            // Taken after the preparation, so that `changed` measures the command alone and not
            // the rename or copy before it.
            const Outcome before = scene.outcome();
            if (keys) scene.from_keys(c.command);
            else scene.from_menu(c.command);
            const Outcome after = scene.outcome();
            EXPECT_TRUE(c.changed(before, after)) << (keys ? "shortcut" : "menu") << ": " << before << " -> " << after;
            outcomes.push_back(after);
        }
        // The loop goes through false and then true, so index 0 is the menu's result and index 1
        // the shortcut's.
        EXPECT_EQ(outcomes[0], outcomes[1]);
    }
}

TEST(PlannerCommands, AKeyPressIsTakenOnlyWhereItIsMeantForItsCommand) {
    using lib_ovx::commands::command;
    // The state each case starts from. It has no file path, which matters for Save and Save As at
    // the end of the test.
    CommandState plan;
    plan.project_open = true;
    plan.plan_has_keyboard = true;
    struct Case {
        const char* name;
        void (*change)(CommandState&);
        // Listed in the order of `all`, because the vectors are compared element by element.
        std::vector<CommandId> taken;
    };
    // Reenumerate is asked about in each case but expected in none of them: it has no shortcut.
    const std::vector<CommandId> all{CommandId::Undo,   CommandId::Redo,        CommandId::CopyObjects,
                                     CommandId::CutObjects, CommandId::CopyImage, CommandId::Paste,
                                     CommandId::Delete, CommandId::Reenumerate, CommandId::Save,
                                     CommandId::SaveAs};
    // The commands that act on the plan itself. They stay available while a save runs or a project
    // is being configured, when history and saving do not.
    const std::vector<CommandId> keys_of_plan{CommandId::CopyObjects, CommandId::CutObjects, CommandId::CopyImage,
                                              CommandId::Paste, CommandId::Delete};
    const Case cases[] = {
        {"the plan holds the keyboard", [](CommandState&) {},
         {CommandId::Undo, CommandId::Redo, CommandId::CopyObjects, CommandId::CutObjects, CommandId::CopyImage,
          CommandId::Paste, CommandId::Delete, CommandId::Save, CommandId::SaveAs}},
        {"a text field takes the plan's keys", [](CommandState& s) { s.text_field_focused = true; },
         {CommandId::Undo, CommandId::Redo, CommandId::Save, CommandId::SaveAs}},
        {"a table pane holds the keyboard", [](CommandState& s) { s.plan_has_keyboard = false; },
         {CommandId::Undo, CommandId::Redo, CommandId::Save, CommandId::SaveAs}},
        {"a popup or modal keeps Delete", [](CommandState& s) { s.popup_or_modal_open = true; },
         {CommandId::Undo, CommandId::Redo, CommandId::CopyObjects, CommandId::CutObjects, CommandId::CopyImage,
          CommandId::Paste, CommandId::Save, CommandId::SaveAs}},
        {"a floating window keeps Delete", [](CommandState& s) { s.delete_suppressed = true; },
         {CommandId::Undo, CommandId::Redo, CommandId::CopyObjects, CommandId::CutObjects, CommandId::CopyImage,
          CommandId::Paste, CommandId::Save, CommandId::SaveAs}},
        {"a save runs: history and save wait", [](CommandState& s) { s.save_running = true; }, keys_of_plan},
        {"a save waits to start: the save key waits",
         [](CommandState& s) { s.save_pending = true; },
         {CommandId::Undo, CommandId::Redo, CommandId::CopyObjects, CommandId::CutObjects, CommandId::CopyImage,
          CommandId::Paste, CommandId::Delete}},
        {"a new project is being configured", [](CommandState& s) { s.configuring = true; }, keys_of_plan},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's change does not carry over into the next.
        CommandState state = plan;
        c.change(state);
        std::vector<CommandId> taken;
        for (const CommandId id : all) {
            // This asks only whether the key press is meant for the command, not whether the
            // command can run now. That is why Save and Save As are both listed although the state
            // has no file path.
            if (command(id).shortcut_applies(state)) taken.push_back(id);
        }
        EXPECT_EQ(taken, c.taken) << c.name;
    }
    // Control+S is Save's while Save is enabled, Save As's otherwise.
    CommandState saved = plan;
    // enabled() settles which of the two Control+S reaches: with a path Save is enabled, and
    // without one Save is not but Save As is.
    saved.has_file_path = true;
    EXPECT_TRUE(command(CommandId::Save).enabled(saved));
    EXPECT_FALSE(command(CommandId::Save).enabled(plan));
    EXPECT_TRUE(command(CommandId::SaveAs).enabled(plan));
}

// Checks the menu entry and the shortcut separately against the same expected value, so the two
// cannot drift apart unnoticed.
TEST(PlannerCommands, EditPasteIsEnabledExactlyWhenControlVPastes) {
    SceneModel ids;
    const std::string text = ids.text();
    // A point copied in another planner window: its payload on the system clipboard.
    lib_gui::plan::Clipboard elsewhere;
    // The point gets a new id that the scene's project does not know, as a copy from another
    // project would.
    elsewhere.pathpoints.push_back(lib_gui::plan::ClipboardPathPoint{
        "", "", lib_model::PathPointId::new_v4(), lib_geometry::Pos2{6, 6}, lib_geometry::Vec2{0.70710677f, -0.70710677f}});
    // The bounds are brought up to date with the added point before the payload is written.
    elsewhere.compute_bounds();
    const std::optional<std::string> payload = elsewhere.to_payload_string();
    ASSERT_TRUE(payload);
    struct Case {
        const char* name;
        bool own_copy;                       // the plan's selection copied first
        std::optional<std::string> system;  // then the system clipboard's text
        bool pastes;
    };
    const Case cases[] = {
        {"both clipboards empty", false, std::nullopt, false},
        {"foreign text on the system clipboard", false, "a shopping list", false},
        {"another window's payload on the system clipboard", false, payload, true},
        {"the plan clipboard holds a copy", true, "a shopping list", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: copying in the plan also writes text to the system clipboard, so the
        // foreign text is set afterwards and replaces it. The last case then shows that the plan
        // clipboard alone is enough to paste.
        const auto prepare = [&](Scene& scene) {
            if (c.own_copy) scene.from_menu(CommandId::CopyObjects);
            if (c.system) {
                ASSERT_TRUE(scene.system->set_text(*c.system));
            }
        };
        {
            Scene scene(text, ids);
            prepare(scene);
            shown_menus::ShownMenus bar(scene.h);
            ASSERT_TRUE(bar.open("Edit"));
            // Compared with a filled optional, so an empty result fails even where the entry is
            // expected to be disabled.
            EXPECT_EQ(bar.entry("Paste"), std::optional(c.pastes));
        }
        {
            // A second scene, so that the menu left open above cannot take the key press.
            Scene scene(text, ids);
            prepare(scene);
            const std::size_t points = scene.outcome().points;
            scene.from_keys(CommandId::Paste);
            // Counting points is enough, since each content that can be pasted here holds at least
            // one.
            EXPECT_EQ(scene.outcome().points > points, c.pastes) << "Control+V";
        }
    }
}

TEST(PlannerCommands, APastedPayloadReplacesThePlanClipboardAndForeignTextDoesNot) {
    SceneModel ids;
    // One scene serves all cases, so their order is part of the test: the fourth case replaces the
    // plan clipboard, and the fifth relies on that.
    Scene scene(ids.text(), ids);
    scene.from_menu(CommandId::CopyObjects);  // the plan clipboard holds the scene's three points
    // One point copied in another planner window.
    lib_gui::plan::Clipboard elsewhere;
    elsewhere.pathpoints.push_back(lib_gui::plan::ClipboardPathPoint{
        "", "", lib_model::PathPointId::new_v4(), lib_geometry::Pos2{6, 6}, lib_geometry::Vec2{0, 0}});
    elsewhere.compute_bounds();
    const std::optional<std::string> payload = elsewhere.to_payload_string();
    ASSERT_TRUE(payload);
    struct Case {
        const char* name;
        std::optional<std::string> system;  // the system clipboard's text; none: an image
        std::size_t points;
    };
    // substr(17) drops the 16 characters of OVX_CLIPBOARD_V1 and the line break after them, so the
    // third case differs from a real payload only by its carriage return.
    const Case cases[] = {
        {"no text: what the plan clipboard holds", std::nullopt, 3},
        {"plain text is not ours", "a line of text", 3},
        {"a payload with a carriage return is not ours", "OVX_CLIPBOARD_V1\r\n" + payload->substr(17), 3},
        {"another window's payload replaces it", payload, 1},
        {"and stays after a later foreign text", "{}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.system) {
            ASSERT_TRUE(scene.system->set_text(*c.system));
        } else {
            // Skipping this step would not do for the case without text, because the copy above
            // left its own text on the system clipboard.
            ASSERT_TRUE(scene.system->set_image(lib_utils::clipboard::ClipboardImage{1, 1, {0, 0, 0, 255}}));
        }
        // Pasted points stay in the project, so each case counts from a new start. From n points
        // at first the totals are n+3, n+6, n+9, n+10 and n+11.
        const std::size_t points = scene.outcome().points;
        scene.from_menu(CommandId::Paste);
        EXPECT_EQ(scene.outcome().points - points, c.points);
    }
}

TEST(PlannerCommands, EachShortcutLabelIsWrittenFromItsCommandsKeys) {
    // Holds the expected label for each command, with an empty string where no shortcut is shown.
    // Several shortcuts of one command are joined by a comma.
    const std::map<CommandId, std::string> labels{
        {CommandId::Undo, "Ctrl+Z"},
        {CommandId::Redo, "Ctrl+Shift+Z"},
        {CommandId::CopyObjects, "Ctrl+C"},
        {CommandId::CutObjects, "Ctrl+X, Ctrl+Shift+X"},
        {CommandId::CopyImage, "Ctrl+Shift+C"},
        {CommandId::Paste, "Ctrl+V, Ctrl+Shift+V"},
        {CommandId::Delete, "Delete, Backspace"},
        {CommandId::Reenumerate, ""},
        {CommandId::Save, "Ctrl+S"},
        // Control+S stands in for Save's entry: shown there only.
        {CommandId::SaveAs, ""},
    };
    for (const lib_ovx::commands::Command& c : lib_ovx::commands::planner_commands()) {
        // Stops with the command's name when a new command has no entry here, before at() below
        // would throw.
        ASSERT_TRUE(labels.contains(c.id)) << c.label.view();
        EXPECT_EQ(lib_ovx::commands::shortcut_label(c.id), labels.at(c.id)) << c.label.view();
    }
    // With all three modifiers held, this fixes their written order as Ctrl, Shift, Alt, whichever
    // commands exist.
    EXPECT_EQ(lib_ovx::commands::shortcut_text({lib_gui::Key::Num1, lib_gui::Modifiers{true, true, true}}),
              "Ctrl+Shift+Alt+1");
}

TEST(PlannerCommands, DeleteAndBackspaceDeleteWithShiftOrAltHeldButNotWithControl) {
    SceneModel ids;
    const std::string text = ids.text();
    using lib_gui::Key;
    using lib_gui::Modifiers;
    struct Case {
        Key key;
        Modifiers held;
        bool deletes;
    };
    // The three values of Modifiers are Control, Shift and Alt in that order. The last case holds
    // Control and Shift together: Shift alone would allow the deletion, but Control still prevents
    // it.
    const Case cases[] = {
        {Key::Delete, Modifiers{false, true, false}, true},   {Key::Backspace, Modifiers{false, false, true}, true},
        {Key::Delete, Modifiers{false, true, true}, true},    {Key::Delete, Modifiers{true, false, false}, false},
        {Key::Backspace, Modifiers{true, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lib_ovx::commands::shortcut_text({c.key, c.held}));
        // Each case needs its points and selection intact, so a scene in which something was
        // deleted is not used again.
        Scene scene(text, ids);
        const std::size_t points = scene.outcome().points;
        scene.press(c.key, c.held);
        // Where nothing should be deleted, this relies on press() having settled; otherwise a late
        // deletion would go unseen.
        EXPECT_EQ(scene.outcome().points < points, c.deletes);
    }
}

}  // namespace commands_test
