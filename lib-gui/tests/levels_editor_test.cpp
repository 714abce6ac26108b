// The Level Manager against a real project: its commands travel over the project's bus,
// the project runs them, and the model's announcements come back to the manager.
#include "lib_gui/editors/levels_editor/levels_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/channel.hpp"

namespace levels_editor_test {

namespace {

namespace le = lib_gui::editors::levels_editor;
using le::LevelsEditorMode;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::LevelKey;
using lib_model::commands::CompositeItem;
using lib_model::commands::level::LevelCmd;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::level::levels::Level;
using lib_model::messenger::Messenger;
using lib_model::messenger::Msg;
using lib_model::units::LengthUnit;
using lib_project::project::Project;

// A project, the manager over it in a headless GUI, and a probe that sees every message.
struct Manager {
    // Members are destroyed in reverse order, so the editor goes before the project whose model
    // and dispatcher it was built from, and the GUI goes last.
    lib_gui::testing::Headless gui{ImVec2(1280, 900)};
    std::unique_ptr<Project> project;
    std::optional<Messenger> probe;
    // Receives one token per repaint request of the project. The channel made here is a
    // placeholder that the constructor replaces, because the sending half has to go into the
    // project's callback.
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;
    std::unique_ptr<le::LevelsEditor> editor;
    // Grows over the whole life of the manager and is not cleared, so counts taken from it cover
    // everything sent so far.
    std::vector<Msg> seen;
    // Handed to show_window in each frame, which sets it to false when the window closes.
    bool open = true;

    // Takes the model by value and passes it on to the project. Callers must copy the keys and ids
    // they need before moving their fixture's model in here.
    explicit Manager(lib_model::model::Model model) {
        project = std::move(*lib_project::project::Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(model)), lib_project::project::SettingsHandle::make(lib_settings::settings::Settings{}),
            lib_project::meta::Meta::new_project()));
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        // Wakes pump_until as soon as the project has something to show. The result of the send is
        // ignored because a missed token merely costs one timeout.
        project->set_repaint_request([tx = std::move(tx)] { (void)tx.send(1); });
        // Joins the bus before the editor exists, so no message the editor sends can slip past the
        // probe.
        probe.emplace(project->dispatcher().add_sender());
        editor = std::make_unique<le::LevelsEditor>(project->model(), project->dispatcher());
    }

    void frame(const lib_gui::testing::Input& input = {}) {
        gui.frame([&] { editor->show_window(gui.ctx(), open); }, input);
    }
    // The second, empty frame releases the key. Without it, calls in a row would look like one key
    // held down instead of separate presses.
    void key(lib_gui::Key k) {
        lib_gui::testing::Input input;
        input.keys_down = {k};
        frame(input);
        frame();
    }
    // The text goes to whichever field has the focus, so a field has to be activated first.
    void type_text(const std::string& text) {
        lib_gui::testing::Input input;
        input.typed = text;
        frame(input);
    }
    // A click on the manager's Delete button where it is drawn (greyed out or not).
    void click_delete() {
        for (int i = 0; i < 2; ++i) frame();  // a new window is drawn from its second frame on
        // The label is looked up through the GUI's own translation, so the search does not depend
        // on the language in use.
        const auto drawn = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(gui.ctx(), "level-delete"));
        ASSERT_TRUE(drawn);
        const ImVec2 at(drawn->center().x, drawn->center().y);
        // Press and release need a frame each: a button reacts to the release after it has seen
        // the press.
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at, false});
    }
    // A click on `text` where the window draws it.
    void click_text(const std::string& text) {
        for (int i = 0; i < 2; ++i) frame();
        const auto drawn = lib_gui::testing::find_drawn_text(text);
        // A failed ASSERT leaves this helper alone and not the calling test, which goes on with
        // the click missing; the text is printed to tell such a failure apart.
        ASSERT_TRUE(drawn) << text;
        const ImVec2 at(drawn->center().x, drawn->center().y);
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at, false});
    }
    void click_label(lib_i18n::MessageId id) { click_text(lib_gui::i18n::text(gui.ctx(), id)); }
    // Tab into the grid's first field, the code.
    void focus_code() {
        for (int i = 0; i < 3; ++i) frame();
        key(lib_gui::Key::Tab);
        // Zero means that no widget is active. Without this check the following keystrokes would
        // go nowhere and the failure would show up much later.
        ASSERT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
    }
    // Erases the code in its field, types `text` and leaves the field with Enter (a field
    // in use keeps showing its own text).
    void type_code(const std::string& text) {
        focus_code();
        // A code holds at most ten characters, so twelve strokes empty the field whatever it held.
        // Surplus strokes on an empty field do nothing.
        for (int i = 0; i < 12; ++i) key(lib_gui::Key::Backspace);
        type_text(text);
        key(lib_gui::Key::Enter);
        // Enter must have released the field, since an active field draws its own buffer and not
        // the editor's working copy.
        ASSERT_EQ(ImGui::GetCurrentContext()->ActiveId, 0u);
    }
    // In the open deletion dialog: a click on "Delete" in the `row`-th choice row (0 the
    // bound destinations, 1 the manual destinations, 2 the manual groups); the three
    // choices read alike, so the row is told by its place.
    void choose_delete_in_row(std::size_t row) {
        for (int i = 0; i < 2; ++i) frame();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        ASSERT_FALSE(g.OpenPopupStack.empty());
        // The dialog is the topmost open popup. Searching by its window name leaves out the
        // manager's own Delete button behind it, which carries the same text.
        const std::string dialog = g.OpenPopupStack.back().Window->Name;
        auto places = lib_gui::testing::find_all_drawn_text(lib_gui::i18n::text(gui.ctx(), "level-delete"), dialog);
        // Orders the matches from top to bottom, so that `row` can be used as an index whatever
        // order they were drawn in.
        std::sort(places.begin(), places.end(),
                  [](const auto& a, const auto& b) { return a.rect.min.y < b.rect.min.y; });
        // Guards the index below: with exactly three matches, rows 0 to 2 are valid and mean what
        // the comment above says.
        ASSERT_EQ(places.size(), 3u);
        const ImVec2 at(places[row].center().x, places[row].center().y);
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at, false});
    }
    // Where the last frame showed `text` in the grid row labelled `label`, right of the
    // label (a field's text, or a number and its unit; part of a longer text unless
    // `whole`).
    std::optional<lib_gui::testing::DrawnText> in_row(lib_i18n::MessageId label, const std::string& text,
                                                      bool whole = true) {
        const auto at = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(gui.ctx(), label));
        if (!at) return std::nullopt;
        for (const auto& drawn : lib_gui::testing::find_all_drawn_text(text, {}, whole)) {
            // Same row means that the vertical centres differ by less than half a frame height; at
            // a frame height of 20 points that is less than 10. Text left of the label's end is
            // skipped, which also rules out the label itself.
            if (drawn.rect.min.x > at->rect.max.x &&
                std::abs(drawn.center().y - at->center().y) < 0.5f * ImGui::GetFrameHeight()) {
                return drawn;
            }
        }
        return std::nullopt;
    }
    // Judges the last frame drawn. After a change to the editor a frame must run first, or the old
    // text is found.
    bool row_shows(lib_i18n::MessageId label, const std::string& text, bool whole = true) {
        return in_row(label, text, whole).has_value();
    }
    // A click on the elevation field showing `shown` (it opens as a text field with its
    // number selected in the next frame), then `text` typed over the number and, unless
    // `commit` is false, Enter.
    void type_elevation(const std::string& shown, const std::string& text, bool commit = true) {
        for (int i = 0; i < 2; ++i) frame();
        // `shown` has to match the complete drawn text, unit included, such as "0 m".
        const auto number = in_row("level-elevation", shown);
        ASSERT_TRUE(number) << shown;
        const ImVec2 at(number->center().x, number->center().y);
        // Moves the pointer over the field one frame ahead, so the press in the next frame meets a
        // field that is already hovered.
        frame(lib_gui::testing::Input{at});
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at, false});
        frame();
        type_text(text);
        // Without Enter the field stays open and its number pending, a state of its own that the
        // editor has to handle.
        if (commit) key(lib_gui::Key::Enter);
    }
    // Whether the details show the level as the model holds it: its code and description.
    bool shows_level(const LevelKey& key) {
        const auto shown = level(key);
        if (!shown) return false;
        // An empty description draws nothing that could be found, so that row is skipped instead
        // of counted as a mismatch.
        return row_shows("level-code", shown->code) &&
               (shown->description.empty() || row_shows("level-description", shown->description));
    }
    // A click far from the window: the focused field lets go.
    void leave() {
        // Ten points in from the lower right corner of the 1280 × 900 display.
        frame(lib_gui::testing::Input{ImVec2(1270, 890), true});
        frame(lib_gui::testing::Input{ImVec2(1270, 890), false});
    }
    void take_messages() {
        while (auto msg = probe->try_recv()) seen.push_back(std::move(*msg));
    }
    // Runs the project and the manager until `done` (waiting for the bus, not for time).
    bool pump_until(const std::function<bool()>& done) {
        // Bounds the wait: at most 100 rounds with up to 200 ms each, so a condition that is not
        // met fails after about 20 seconds of waiting instead of hanging.
        for (int i = 0; i < 100; ++i) {
            take_messages();
            // The project runs the commands first and the manager draws afterwards, so an
            // announcement made in this round can already be picked up by the frame before `done`
            // looks.
            project->check_and_handle_messages();
            frame();
            if (done()) return true;
            (void)passes.recv_timeout(std::chrono::milliseconds(200));
        }
        return done();
    }
    std::optional<Level> level(const LevelKey& key) {
        // The read access ends with this function, and a copy of the level is returned. The caller
        // can therefore keep the result while the project goes on changing the model.
        auto model = project->model().read();
        const Level* found = model->levels.find(key);
        return found ? std::optional<Level>(*found) : std::nullopt;
    }
    std::size_t level_count() { return project->model().read()->levels.size(); }
    // The level commands seen on the bus so far.
    std::vector<LevelCmd> level_commands() {
        // Drains the bus first, then rebuilds the list from everything seen. Calling it again
        // returns the earlier commands once more, not just the new ones.
        take_messages();
        std::vector<LevelCmd> out;
        for (const Msg& msg : seen) {
            if (const auto* level = msg.get_if<Msg::ExecuteLevelCommand>()) out.push_back(level->command);
        }
        return out;
    }
};

// Needs at least one level, because front() of an empty sequence is undefined. The order puts the
// highest elevation first.
LevelKey first_in_order(const lib_model::model::Model& model) { return model.levels.ordered_iter().front()->first; }

TEST(LevelManager, OpensOnTheFirstLevelInOrderAndWithoutLevelsShowsTheHint) {
    model_fixture::SmallModel small;
    // Read before the model is moved into the manager.
    const LevelKey first = first_in_order(small.model);
    Manager m(std::move(small.model));
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Edit);
    EXPECT_EQ(m.editor->selected(), first);
    for (int i = 0; i < 3; ++i) m.frame();
    EXPECT_TRUE(m.open);
    EXPECT_FALSE(m.editor->modified());
    EXPECT_TRUE(m.shows_level(first));

    // Without a level there is nothing to select, and drawing several frames in that state must
    // still work.
    Manager empty{lib_model::model::Model{}};
    EXPECT_EQ(empty.editor->mode(), LevelsEditorMode::NoSelection);
    EXPECT_EQ(empty.editor->selected(), std::nullopt);
    for (int i = 0; i < 3; ++i) empty.frame();
}

TEST(LevelManager, EditsDisableTheListUntilSavedOrCancelled) {
    model_fixture::SmallModel small;
    const LevelKey ground = small.ground;
    Manager m(std::move(small.model));
    m.editor->set_mode(LevelsEditorMode::Edit, ground);
    m.frame();
    EXPECT_TRUE(m.editor->list_enabled(m.gui.ctx()));

    m.type_code("GF");
    EXPECT_TRUE(m.editor->modified());
    EXPECT_FALSE(m.editor->list_enabled(m.gui.ctx()));
    m.editor->cancel(m.gui.ctx());
    EXPECT_FALSE(m.editor->modified());
    // cancel changes the working copy alone; what is on screen follows with the next frame.
    m.frame();
    EXPECT_TRUE(m.row_shows("level-code", "L0"));
    EXPECT_FALSE(m.row_shows("level-code", "GF"));

    m.type_code("GF");
    m.editor->save_changes();
    // The announcement reloads the working copy.
    ASSERT_TRUE(m.pump_until([&] { return m.level(ground)->code == "GF" && !m.editor->modified(); }));
    // One command for the whole sequence: neither the typing nor the cancelled first edit has sent
    // anything.
    const auto commands = m.level_commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(commands[0].is<LevelCmd::UpdateFromPrototype>());
    EXPECT_TRUE(m.row_shows("level-code", "GF"));
    EXPECT_FALSE(m.editor->modified());

    // Undo reaches the open copy the same way.
    ASSERT_TRUE(m.project->undo().has_value());
    // Waits for the drawn text and not for the model, because the model is restored before the
    // editor has reloaded its copy.
    ASSERT_TRUE(m.pump_until([&] { return m.row_shows("level-code", "L0"); }));
}

TEST(LevelManager, CreateRefusesADuplicateElevationAndSendsAValidLevel) {
    model_fixture::SmallModel small;
    Manager m(std::move(small.model));
    m.editor->set_mode(LevelsEditorMode::Create, std::nullopt);
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Create);
    EXPECT_EQ(m.editor->selected(), std::nullopt);
    m.frame();
    EXPECT_FALSE(m.editor->list_enabled(m.gui.ctx()));
    // A new window is drawn from its second frame on, so the default code can be looked for only
    // now.
    m.frame();
    EXPECT_TRUE(m.row_shows("level-code", "L_"));

    // Elevation 0 is taken by "L0": nothing is sent and the form stays.
    m.type_code("B1");
    // The refusal is decided in the editor, before anything reaches the bus, so the form and the
    // typed code remain for correction.
    m.editor->save_changes();
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Create);
    EXPECT_TRUE(m.level_commands().empty());

    m.type_elevation("0 m", "-3");
    m.editor->save_changes();
    // The editor returns to Edit as soon as the command is sent, before the project has inserted
    // the level.
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Edit);
    // The fixture's two levels and the new one.
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 3; }));
    ASSERT_EQ(m.level_commands().size(), 1u);
    EXPECT_TRUE(m.level_commands()[0].is<LevelCmd::InsertWithPrototype>());
}

TEST(LevelManager, CloneCarriesTheOptionsAndThePrefixFollowsTheCodeUntilTyped) {
    model_fixture::SmallModel small;
    const LevelKey ground = small.ground;
    Manager m(std::move(small.model));
    m.editor->set_mode(LevelsEditorMode::Clone, ground);
    ASSERT_EQ(m.editor->mode(), LevelsEditorMode::Clone);
    EXPECT_EQ(m.editor->selected(), ground);
    m.frame();
    m.frame();
    EXPECT_TRUE(m.row_shows("level-code", "L0_clone"));
    // A fresh clone form counts as unmodified, unlike Create, which disables the list right away.
    EXPECT_TRUE(m.editor->list_enabled(m.gui.ctx()));  // until the first change

    using Transform = lib_model::level::levels::LevelDestinationMessageTransform;
    m.click_label("level-clone-destinations");
    m.click_label("level-prefix-messages");
    EXPECT_EQ(m.editor->clone_options().handling, lib_model::level::levels::LevelDestinationHandling::CloneDestinations);
    // The suggested prefix is the clone's code with an underscore: "L0_clone" gives "L0_clone_".
    // Once the code is "L9" the prefix follows to "L9_", as nobody has typed into the prefix
    // field.
    EXPECT_EQ(m.editor->clone_options().message_transform, (Transform{Transform::PrefixText{"L0_clone_"}}));
    EXPECT_TRUE(m.editor->modified());
    m.type_code("L9");
    EXPECT_EQ(m.editor->clone_options().message_transform, (Transform{Transform::PrefixText{"L9_"}}));

    // The copy starts at its source's elevation of 0, which is taken, and so is 4 by the upper
    // level. 8 is free.
    m.type_elevation("0 m", "8");
    // Kept from before the save, while the form is still in Clone mode, to be compared with the
    // options that travel in the command.
    const auto options = m.editor->clone_options();
    m.editor->save_changes();
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Edit);
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 3; }));
    const auto commands = m.level_commands();
    ASSERT_EQ(commands.size(), 1u);
    const auto* copy = commands[0].get_if<LevelCmd::CopyWithPrototype>();
    // get_if gives null for another kind of command, and the lines below dereference the pointer.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->source, ground);
    EXPECT_EQ(copy->options, options);
    EXPECT_EQ(copy->prototype->code, "L9");
}

TEST(LevelManager, AChangedLengthUnitReloadsTheDetailsInTheNewUnit) {
    model_fixture::SmallModel small;
    const LevelKey upper = small.upper;
    Manager m(std::move(small.model));
    m.editor->set_mode(LevelsEditorMode::Edit, upper);
    m.type_code("UNSAVED");
    ASSERT_TRUE(m.editor->modified());
    // Sent through the probe, so the change reaches the manager from outside, as if another part
    // of the program had asked for it.
    m.probe->notify_dispatcher(Msg{Msg::ExecuteModelCommand{ModelCmd{ModelCmd::SetLengthUnit{LengthUnit::Meter, LengthUnit::Foot}}}});
    ASSERT_TRUE(m.pump_until([&] { return m.editor->loaded()->ms_mu == LengthUnit::Foot; }));
    // The reload takes precedence over the unsaved code: "UNSAVED" is dropped and the details show
    // "L1" again. Keeping the draft would mix numbers of the old unit with the new one.
    EXPECT_FALSE(m.editor->modified());
    EXPECT_TRUE(m.shows_level(upper));
    EXPECT_TRUE(m.row_shows("level-code", "L1"));
    EXPECT_TRUE(m.row_shows("level-description", "Upper"));
    // 4 / 0.3048 = 13.123…, shown with two decimals.
    EXPECT_TRUE(m.row_shows("level-elevation", "13.12'"));  // 4 m
}

TEST(LevelManager, TwoManagersKeepTheirOwnDrafts) {
    model_fixture::SmallModel small;
    Manager m(std::move(small.model));
    le::LevelsEditor other(m.project->model(), m.project->dispatcher());
    m.type_code("MINE");
    // Draws the second editor in place of the first, so the texts found afterwards belong to
    // `other` alone. Two frames are needed because its window is new.
    for (int i = 0; i < 2; ++i) m.gui.frame([&] { other.show_ui(m.gui.ctx()); });
    // A new manager opens on the first level in order, here the upper one at 4 m.
    EXPECT_TRUE(m.row_shows("level-code", "L1"));
    EXPECT_FALSE(lib_gui::testing::find_drawn_text("MINE"));
    m.frame();
    // The draft lives in its editor and not in the GUI state, so it survives frames in which that
    // editor is not drawn.
    EXPECT_TRUE(m.row_shows("level-code", "MINE"));
}

// Tab walks the grid's fields in order: code, description, elevation.
TEST(LevelManagerGrid, FocusingAndLeavingAFieldMarksNothing) {
    model_fixture::SmallModel small;
    Manager m(std::move(small.model));
    for (int i = 0; i < 3; ++i) m.frame();
    m.key(lib_gui::Key::Tab);
    // The second Tab leaves the code and enters the description, so both the leaving and the
    // entering of a field are covered.
    m.key(lib_gui::Key::Tab);
    ASSERT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
    m.leave();
    // Leaving a field writes its text back, and that must not count as an edit when the text is
    // the same.
    EXPECT_FALSE(m.editor->modified());
    m.frame();
    EXPECT_TRUE(m.shows_level(first_in_order(*m.project->model().read())));
}

TEST(LevelManagerGrid, TheCodeTakesTenCharactersAndAClearedCodeBecomesTheDefault) {
    model_fixture::SmallModel small;
    Manager m(std::move(small.model));
    for (int i = 0; i < 3; ++i) m.frame();
    // Tab selects the whole content, so the text typed next replaces the old code instead of being
    // added to it.
    m.key(lib_gui::Key::Tab);
    m.type_text("ABCDEFGHIJ");  // over the selected code: ten fit
    // (A field in use draws more after its text: the text is looked for as a part.)
    EXPECT_TRUE(m.row_shows("level-code", "ABCDEFGHIJ", false));
    EXPECT_TRUE(m.editor->modified());
    m.type_text("K");  // an eleventh is refused
    EXPECT_TRUE(m.row_shows("level-code", "ABCDEFGHIJ", false));
    EXPECT_FALSE(m.row_shows("level-code", "ABCDEFGHIJK", false));
    // Ten strokes empty the field only if the eleventh character was really refused and not just
    // hidden.
    for (int i = 0; i < 10; ++i) m.key(lib_gui::Key::Backspace);
    // An empty field shows its placeholder (cut at the field's end).
    const std::string placeholder = lib_gui::i18n::text(m.gui.ctx(), "level-code-placeholder");
    EXPECT_TRUE(m.row_shows("level-code", placeholder.substr(0, 12), false));
    // The default comes in when the field is left, not while it is empty and still in use; until
    // then the placeholder is shown.
    m.leave();
    EXPECT_TRUE(m.row_shows("level-code", "L_"));
}

TEST(LevelManagerGrid, APendingNumberDisablesThePrimaryButtonAndTheListButNotCancel) {
    model_fixture::SmallModel small;
    Manager m(std::move(small.model));
    for (int i = 0; i < 3; ++i) m.frame();
    // A half-typed number in the elevation field.
    const std::string finish = lib_gui::i18n::text(m.gui.ctx(), "numeric-finish-or-cancel");
    EXPECT_FALSE(lib_gui::testing::find_drawn_text(finish));
    // Opens the field of the upper level, on which the manager starts, and leaves "5" in it
    // without Enter.
    m.type_elevation("4 m", "5", false);
    m.frame();
    ASSERT_TRUE(lib_gui::testing::find_drawn_text(finish));
    // The number is not yet part of the working copy. Switching levels now would lose it without
    // notice, so the list stays locked until it is finished or cancelled.
    EXPECT_FALSE(m.editor->list_enabled(m.gui.ctx()));
    m.editor->cancel(m.gui.ctx());
    m.frame();
    EXPECT_FALSE(lib_gui::testing::find_drawn_text(finish));
    // The field gives up its pending state while the frame after cancel is drawn; one more frame
    // lets the rest of the window settle on it.
    m.frame();
    EXPECT_TRUE(m.editor->list_enabled(m.gui.ctx()));
}

// --- Deletion ------------------------------------------------------------------------

struct DictionaryModel {
    // Declared first because the constructor fills its dictionary, points and signs. Tests that
    // move the model out must copy the ids they need beforehand.
    model_fixture::SmallModel small;
    DestinationId a = DestinationId::new_v4();
    DestinationId b = DestinationId::new_v4();
    // Not bound to any point of the fixture, so a deletion can reach it through a manual message
    // alone.
    DestinationId elsewhere = DestinationId::new_v4();
    DestinationGroupId only_level = DestinationGroupId::new_v4();  // members a, b
    DestinationGroupId mixed = DestinationGroupId::new_v4();       // members a, elsewhere
    lib_model::PathPointId tp1, tp2, tp3;
    lib_model::SignMsgKey to_destination, to_group, plain;

    DictionaryModel() {
        auto& dict = small.model.destination_dictionary_mut();
        for (const DestinationId id : {a, b, elsewhere}) {
            lib_model::dest_dict::model::Destination d;
            d.id = id;
            dict.destinations.emplace(id, d);
        }
        for (const DestinationGroupId id : {only_level, mixed}) {
            lib_model::dest_dict::model::DestinationGroup g;
            g.id = id;
            dict.groups.emplace(id, g);
        }
        // A group is orphaned when all its members that have a record are being deleted.
        // "only_level" qualifies with a and b, while "mixed" does not because of `elsewhere`.
        dict.memberships = {{only_level, a}, {only_level, b}, {mixed, a}, {mixed, elsewhere},
                            {only_level, DestinationId::new_v4()}};  // a row without a record
        // Adds a target point at (x, 1) bound to `id` and returns the point's lasting id, not the
        // index, since commands name points by id.
        const auto bind = [&](DestinationId id, float x) {
            const auto index = small.point({x, 1.0f}, model_fixture::PathPointKind::TargetPoint);
            (*small.model.pathpoint_mut(index))->destination_id = id;
            return small.id_of(index);
        };
        tp1 = bind(a, 1.0f);
        tp2 = bind(a, 2.0f);  // the same destination twice
        tp3 = bind(b, 3.0f);
        // An ordinary point without a destination, there to carry the sign, so it must not turn up
        // among the bound ones.
        const auto dp = small.point({5.0f, 5.0f});
        const auto sign = small.sign(dp, small.single);
        const lib_model::SignFaceRef face{sign, 0};
        using lib_model::dest_dict::model::DestinationNodeRef;
        to_destination = small.manual_message(face);
        // Keeps the source it is created with. A test can point it at a bound destination later.
        plain = small.manual_message(face);
        to_group = small.manual_message(face);
        set_source(to_destination, DestinationNodeRef::destination(elsewhere));
        set_source(to_group, DestinationNodeRef::group(mixed));
    }
    // Works on a copy and inserts it again under the same key, which replaces the stored message.
    // The key must exist and the message be a manual one: std::get throws for another kind.
    void set_source(lib_model::SignMsgKey key, lib_model::dest_dict::model::DestinationNodeRef source) {
        auto message = *small.model.sign_messages.find(key);
        std::get<lib_model::sign_msg::SignMsgManual>(message.kind).source = source;
        (void)small.model.sign_messages.insert(key, message);
    }
};

TEST(LevelDeleteImpact, CountsBoundDestinationsOnceAndFindsOrphanGroups) {
    DictionaryModel d;
    const auto impact = le::collect_level_delete_impact(d.small.model, d.small.ground);
    // Three points but two destinations: `bound` lists points, so a appears twice there, while the
    // id list below holds it once.
    EXPECT_EQ(impact.bound.size(), 3u);
    std::vector<DestinationId> bound{d.a, d.b};
    // The ids are random, so their order differs from run to run; the expected list has to be
    // sorted like the collected one.
    std::sort(bound.begin(), bound.end());
    EXPECT_EQ(impact.bound_destination_ids, bound);
    // "only_level" has only bound members (its row without a record is ignored); "mixed"
    // keeps a member elsewhere.
    EXPECT_EQ(le::bound_orphan_group_ids(d.small.model, impact.bound_destination_ids),
              std::vector<DestinationGroupId>{d.only_level});
    EXPECT_EQ(impact.orphan_group_count, 1u);
    EXPECT_EQ(impact.manual_destination_ids, std::vector<DestinationId>{d.elsewhere});
    EXPECT_EQ(impact.manual_group_ids, std::vector<DestinationGroupId>{d.mixed});
    // Just the message that shows `elsewhere`. The one showing a group is counted with the groups,
    // and "plain" with neither.
    ASSERT_EQ(impact.manual_destinations.size(), 1u);
    EXPECT_EQ(impact.manual_destinations[0].sign_msg_key, d.to_destination);

    // The upper level has nothing.
    const auto none = le::collect_level_delete_impact(d.small.model, d.small.upper);
    // Compares with a default impact, so a single stray entry in any of its fields would show.
    EXPECT_EQ(none, le::LevelDeleteImpact{});
}

// What a batch does, item by item: the level removed, the dictionary nodes removed, the
// points unbound and the manual messages removed, each counted as often as named.
struct BatchEffect {
    std::vector<LevelKey> levels;
    // A multiset, not a set: removing the same node twice in a batch would otherwise go unnoticed.
    // It also makes the comparison independent of the order of the items.
    std::multiset<DestinationId> destinations;
    std::multiset<DestinationGroupId> groups;
    std::multiset<lib_model::PathPointId> unbound;
    std::multiset<lib_model::SignMsgKey> messages;
};

// Sorts the items by what they remove. Commands of other kinds are passed over, so the result says
// nothing about them.
BatchEffect effect_of(const std::vector<CompositeItem>& items) {
    namespace ddc = lib_model::dest_dict::commands;
    BatchEffect e;
    for (const CompositeItem& item : items) {
        if (const auto* level = item.get_if<LevelCmd>()) {
            if (const auto* remove = level->get_if<LevelCmd::Remove>()) e.levels.push_back(remove->level);
        } else if (const auto* point = item.get_if<PathPointCmd>()) {
            const auto* set = point->get_if<PathPointCmd::PathPointSetDestination>();
            // An empty `after` means that the point loses its destination. Setting another
            // destination is not an unbinding and is left out.
            if (set != nullptr && !set->after) e.unbound.insert(set->point);
        } else if (const auto* sign = item.get_if<SignCmd>()) {
            if (const auto* remove = sign->get_if<SignCmd::SignMsgManualRemove>()) e.messages.insert(remove->key);
        } else if (const auto* destination = item.get_if<ddc::DestinationCmd>()) {
            if (const auto* remove = destination->get_if<ddc::DestinationCmd::Remove>()) e.destinations.insert(remove->id);
        } else if (const auto* group = item.get_if<ddc::DestinationGroupCmd>()) {
            if (const auto* remove = group->get_if<ddc::DestinationGroupCmd::Remove>()) e.groups.insert(remove->id);
        }
    }
    return e;
}

TEST(LevelDeleteImpact, TheBatchRemovesTheLevelFirstThenDeletesUnbindsAndDetachesPerChoice) {
    using B = le::BoundDestinationDeleteAction;
    using M = le::ManualAttachmentDeleteAction;
    // The expectation is a function because the ids are created anew with each fixture and cannot
    // stand in a constant table.
    struct Case {
        const char* name;
        le::DeleteChoices choices;
        bool message_shows_bound;  // the "plain" message shows bound destination a
        // Filled from the fixture's ids.
        std::function<BatchEffect(const DictionaryModel&)> expected;
    };
    // The choices are listed as bound destinations, manual destinations, manual groups. In all
    // rows the level is removed, its three points lose their binding and the two manual messages
    // go; the choices decide just which dictionary nodes go too. In "delete bound and groups",
    // "only_level" goes as an orphan of a and b, and "mixed" because the groups' row says Delete.
    const Case cases[] = {
        {"keep everything", {B::Unbind, M::Detach, M::Detach}, false,
         [](const DictionaryModel& d) {
             return BatchEffect{{d.small.ground}, {}, {}, {d.tp1, d.tp2, d.tp3}, {d.to_destination, d.to_group}};
         }},
        {"delete the manual destination", {B::Unbind, M::Delete, M::Detach}, false,
         [](const DictionaryModel& d) {
             return BatchEffect{{d.small.ground}, {d.elsewhere}, {}, {d.tp1, d.tp2, d.tp3},
                                {d.to_destination, d.to_group}};
         }},
        // Deleting the bound destinations takes their orphan group with them; their
        // points are unbound by the dictionary's removal alone.
        {"delete bound and groups", {B::Delete, M::Detach, M::Delete}, false,
         [](const DictionaryModel& d) {
             return BatchEffect{{d.small.ground}, {d.a, d.b}, {d.only_level, d.mixed}, {d.tp1, d.tp2, d.tp3},
                                {d.to_destination, d.to_group}};
         }},
        {"delete everything", {B::Delete, M::Delete, M::Delete}, false,
         [](const DictionaryModel& d) {
             return BatchEffect{{d.small.ground}, {d.a, d.b, d.elsewhere}, {d.only_level, d.mixed},
                                {d.tp1, d.tp2, d.tp3}, {d.to_destination, d.to_group}};
         }},
        // A detached message showing a deleted destination goes with the destination,
        // once.
        {"detach a message of a deleted destination", {B::Delete, M::Detach, M::Detach}, true,
         [](const DictionaryModel& d) {
             return BatchEffect{{d.small.ground}, {d.a, d.b}, {d.only_level}, {d.tp1, d.tp2, d.tp3},
                                {d.to_destination, d.to_group, d.plain}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so the altered message of the last case cannot affect the
        // others.
        DictionaryModel d;
        if (c.message_shows_bound) {
            d.set_source(d.plain, lib_model::dest_dict::model::DestinationNodeRef::destination(d.a));
        }
        // Collected after the message was changed and from the same model as the batch, since the
        // impact is a snapshot that does not follow later changes.
        const auto impact = le::collect_level_delete_impact(d.small.model, d.small.ground);
        const ModelCmd batch = le::build_level_delete_batch(d.small.model, d.small.ground, impact, c.choices);
        const auto* selection = batch.get_if<ModelCmd::SelectionBatch>();
        // Another kind of command gives null here. The checks below need the batch, as it is what
        // makes the deletion a single step in the history.
        ASSERT_NE(selection, nullptr);
        ASSERT_TRUE(selection->description.message.has_value());
        EXPECT_EQ(*selection->description.message, lib_i18n::MessageId("history-delete-level"));
        const auto& items = *selection->commands;
        ASSERT_FALSE(items.empty());
        ASSERT_TRUE(items[0].is<LevelCmd>());  // listed first: it runs last
        const BatchEffect got = effect_of(items);
        const BatchEffect want = c.expected(d);
        // Compared field by field, so a failure names the part that differs.
        EXPECT_EQ(got.levels, want.levels);
        EXPECT_EQ(got.destinations, want.destinations);
        EXPECT_EQ(got.groups, want.groups);
        EXPECT_EQ(got.unbound, want.unbound);
        EXPECT_EQ(got.messages, want.messages);
    }
}

TEST(LevelDeleteImpact, AnEmptyRowGoesBackToItsFirstChoice) {
    // All three rows start on Delete. The impact below has an entry for the last row alone, so the
    // first two fall back to Unbind and Detach and the third keeps its choice. A choice made for a
    // row that has become empty thus cannot linger.
    le::DeleteChoices choices{le::BoundDestinationDeleteAction::Delete, le::ManualAttachmentDeleteAction::Delete,
                              le::ManualAttachmentDeleteAction::Delete};
    le::LevelDeleteImpact impact;
    impact.manual_group_ids = {DestinationGroupId::new_v4()};
    choices.reset_empty_rows(impact);
    EXPECT_EQ(choices, (le::DeleteChoices{le::BoundDestinationDeleteAction::Unbind,
                                          le::ManualAttachmentDeleteAction::Detach,
                                          le::ManualAttachmentDeleteAction::Delete}));
}

TEST(LevelManagerDelete, TheLastLevelCannotBeDeletedAndNothingIsSent) {
    lib_model::model::Model model;
    const LevelKey only = LevelKey::new_v4();
    model.levels.insert_with_key(only, Level::new_level("L0", "", LengthUnit::Meter, 0.0f));
    Manager m(std::move(model));
    EXPECT_FALSE(m.editor->delete_enabled());
    // The greyed-out button is still drawn, so the click really lands on it and must open nothing.
    m.click_delete();
    // Confirming without an open dialog is refused as well, so the rule does not hang on the
    // button's look alone.
    EXPECT_FALSE(m.editor->confirm_delete());
    m.take_messages();
    // Checks every message seen, not just level commands.
    EXPECT_TRUE(m.seen.empty());
    EXPECT_FALSE(m.editor->delete_modal_open());
}

TEST(LevelManagerDelete, ConfirmingDeletesTheLevelAndUnbindsAsOneUndoStep) {
    DictionaryModel d;
    const LevelKey ground = d.small.ground;
    const auto tp1 = d.tp1;
    Manager m(std::move(d.small.model));
    m.editor->set_mode(LevelsEditorMode::Edit, ground);
    m.click_delete();
    for (int i = 0; i < 2; ++i) m.frame();
    EXPECT_TRUE(m.editor->delete_modal_open());
    // No choice is touched, so the first ones apply: the points are unbound and the destinations
    // stay.
    ASSERT_TRUE(m.editor->confirm_delete());
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 1; }));
    EXPECT_NE(m.editor->selected(), ground);
    // A single undo has to bring back both the level and the binding checked at the end. Were they
    // separate steps, the point would still be unbound.
    ASSERT_TRUE(m.project->undo().has_value());
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 2; }));
    auto model = m.project->model().read();
    EXPECT_TRUE((*model->pathpoint_by_id(tp1))->destination_id.has_value());
}

TEST(LevelManagerDelete, DeletingBoundDestinationsRemovesThemWithTheLevelAndUndoBringsThemBack) {
    DictionaryModel d;
    const LevelKey ground = d.small.ground;
    const DestinationId a = d.a;
    const DestinationGroupId orphan = d.only_level;
    Manager m(std::move(d.small.model));
    m.editor->set_mode(LevelsEditorMode::Edit, ground);
    m.click_delete();
    for (int i = 0; i < 2; ++i) m.frame();
    ASSERT_TRUE(m.editor->delete_modal_open());
    // Must come before confirming, as the batch is built from the choices standing at that moment.
    m.choose_delete_in_row(0);  // the bound destinations
    ASSERT_TRUE(m.editor->confirm_delete());
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 1; }));
    {
        // The block ends this read access before the undo below, which has to change the model.
        auto model = m.project->model().read();
        EXPECT_FALSE(model->destination_dictionary.destinations.contains(a));
        // The group was not chosen in any row; it goes because its last recorded members, a and b,
        // are deleted.
        EXPECT_FALSE(model->destination_dictionary.groups.contains(orphan));
    }
    ASSERT_TRUE(m.project->undo().has_value());
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 2; }));
    auto model = m.project->model().read();
    EXPECT_TRUE(model->destination_dictionary.destinations.contains(a));
    EXPECT_TRUE(model->destination_dictionary.groups.contains(orphan));
}

// Clones the upper level through the manager as "L9" at 8 m, the highest elevation (the
// first level in the list), and selects the clone.
std::optional<LevelKey> clone_upper_as_highest(Manager& m, const LevelKey& upper) {
    // The Clone button copies the selected level, so the upper one has to be selected first.
    m.editor->set_mode(LevelsEditorMode::Edit, upper);
    m.click_label("level-clone");
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Clone);
    m.type_code("L9");
    // The copy shows its source's 4 m. 8 m avoids the clash and places it above the others.
    m.type_elevation("4 m", "8");
    m.editor->save_changes();
    if (!m.pump_until([&] { return m.level_count() == 3; })) return std::nullopt;
    std::optional<LevelKey> clone;
    {
        auto model = m.project->model().read();
        // The key of the clone is created with it and not known here, so the level is found by the
        // code typed above.
        for (const auto* entry : model->levels.ordered_iter()) {
            if (entry->second.code == "L9") clone = entry->first;
        }
        EXPECT_EQ(clone, first_in_order(*model));
    }
    // Saving sends the command before the level exists, so the clone is selected explicitly once
    // the model holds it.
    if (clone) m.editor->set_mode(LevelsEditorMode::Edit, *clone);
    return clone;
}

// Whether the next frame shows the clone "L9" anywhere (in the details or the list).
bool shows_clone(Manager& m) {
    m.frame();
    // Searches for a part of a text, because the list may draw the code together with other text.
    return lib_gui::testing::find_drawn_text("L9", {}, false).has_value();
}

// The deletion runs after the manager moved on: it shows the first remaining level in
// the list's order, never the deleted one, and Clone copies that level.
TEST(LevelManagerDelete, AfterDeletingTheFirstLevelTheNextOneIsShown) {
    model_fixture::SmallModel small;
    const LevelKey upper = small.upper;
    Manager m(std::move(small.model));
    const auto clone = clone_upper_as_highest(m, upper);
    ASSERT_TRUE(clone);
    m.click_delete();
    for (int i = 0; i < 2; ++i) m.frame();
    ASSERT_TRUE(m.editor->delete_modal_open());
    ASSERT_TRUE(m.editor->confirm_delete());
    // Three levels after cloning, two after the deletion.
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 2; }));
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Edit);
    // With the clone at 8 m gone, the upper level at 4 m is the highest and so the first in order.
    EXPECT_EQ(m.editor->selected(), upper);
    EXPECT_FALSE(shows_clone(m));
    EXPECT_TRUE(m.shows_level(upper));

    m.click_label("level-clone");
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::Clone);
    EXPECT_EQ(m.editor->selected(), upper);
    m.frame();
    // The suggested code shows which level is really copied: a stale selection would give
    // "L9_clone".
    EXPECT_TRUE(m.row_shows("level-code", "L1_clone"));
}

// A selected level taken away by others (here the undo of its cloning) leaves the
// manager with nothing selected: no details, and Clone and Delete disabled.
TEST(LevelManagerDelete, ALevelGoneElsewhereLeavesNothingSelected) {
    model_fixture::SmallModel small;
    const LevelKey upper = small.upper;
    Manager m(std::move(small.model));
    ASSERT_TRUE(clone_upper_as_highest(m, upper));
    m.frame();
    ASSERT_TRUE(m.row_shows("level-code", "L9"));
    // The undo goes straight to the project, so the manager learns of the loss through the
    // announcement and not through an action of its own.
    ASSERT_TRUE(m.project->undo().has_value());
    ASSERT_TRUE(m.pump_until([&] { return m.level_count() == 2; }));
    EXPECT_EQ(m.editor->mode(), LevelsEditorMode::NoSelection);
    EXPECT_EQ(m.editor->selected(), std::nullopt);
    // Covers the list as well as the details: neither may go on showing a level that the model no
    // longer has.
    EXPECT_FALSE(shows_clone(m));
    EXPECT_TRUE(lib_gui::testing::find_drawn_text(lib_gui::i18n::text(m.gui.ctx(), "level-select-hint")));
    for (const lib_i18n::MessageId button : {lib_i18n::MessageId("level-clone"), lib_i18n::MessageId("level-delete")}) {
        const auto drawn = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(m.gui.ctx(), button));
        ASSERT_TRUE(drawn);
        // The buttons are still drawn, so the check is on their greyed-out state and not on their
        // absence.
        EXPECT_FALSE(drawn->enabled());
    }
}

TEST(LevelManagerDelete, EscapeClosesTheDialogAndThenTheManager) {
    model_fixture::SmallModel small;
    Manager m(std::move(small.model));
    m.click_delete();
    for (int i = 0; i < 3; ++i) m.frame();
    ASSERT_TRUE(m.editor->delete_modal_open());
    m.key(lib_gui::Key::Escape);
    m.frame();
    EXPECT_FALSE(m.editor->delete_modal_open());
    // The first Escape belongs to the dialog alone. If the manager read the same key press, both
    // would close at once.
    EXPECT_TRUE(m.open);
    m.frame();
    // With no dialog left and no field in use, the same key now reaches the window and clears
    // `open`.
    m.key(lib_gui::Key::Escape);
    m.frame();
    EXPECT_FALSE(m.open);
}

}  // namespace

}  // namespace levels_editor_test
