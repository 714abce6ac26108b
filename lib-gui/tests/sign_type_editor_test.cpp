// The Sign Type Manager against a real project: its commands travel over the project's
// bus, the project runs them, and the model's announcements come back to the manager.
#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/views/sign_type_selector.hpp"
#include "lib_i18n/isolation.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/sign/sign_type/dyn_property.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/channel.hpp"

namespace sign_type_editor_test {

namespace {

namespace ste = lib_gui::editors::sign_type_editor;
using lib_model::SignTypeKey;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Messenger;
using lib_model::messenger::Msg;
using lib_model::sign::sign_type_map::SignTypeCodeError;
using lib_project::project::Project;
using ste::FaceConfiguration;
using ste::SignCategory;
using ste::SignType;

// Puts a type under a fresh key and hands the key back, so a test can still name the type after
// the model has been moved into a project. The generated code is overwritten, which allows codes
// such as "d2" or "DX" that a prefix and a number would not give.
SignTypeKey add_type(lib_model::model::Model& model, const std::string& code, SignCategory category) {
    const SignTypeKey key = SignTypeKey::new_v4();
    SignType type = SignType::create(category, "X", 1);
    type.code = code;
    (void)model.sign_types.insert(key, std::move(type));
    return key;
}

// A project, the manager over it in a headless GUI, and a probe that sees every message.
struct Manager {
    // Members are destroyed in reverse order: the editor goes before the probe, and both go before
    // the project whose dispatcher they were built from. Keep that order when adding members.
    lib_gui::testing::Headless gui{ImVec2(1280, 900)};
    std::unique_ptr<Project> project;
    std::optional<Messenger> probe;
    // Starts as the receiving end of a throwaway channel; the constructor swaps in the one that
    // the project's repaint request feeds.
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;
    std::unique_ptr<ste::SignTypeEditor> editor;
    // Messages the probe has received, oldest first. Only pump_until fills it, so a test that
    // searches it has to pump first.
    std::vector<Msg> seen;
    bool open = true;

    // Takes the model by value and moves it into the project, so tests copy the keys they need
    // before calling this. Afterwards the model is reached through project->model().
    explicit Manager(lib_model::model::Model model) {
        project = std::move(*lib_project::project::Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(model)), lib_project::project::SettingsHandle::make(lib_settings::settings::Settings{}),
            lib_project::meta::Meta::new_project()));
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        // A repaint request leaves a token in `passes`, which ends the wait in pump_until early.
        // The sender is moved into the callback and lives as long as it does.
        project->set_repaint_request([tx = std::move(tx)] { (void)tx.send(1); });
        probe.emplace(project->dispatcher().add_sender());
        editor = std::make_unique<ste::SignTypeEditor>(project->model(), project->settings(), project->dispatcher());
    }

    // Draws the manager once with the given input. Text lookups read what the last frame drew, so
    // a change made directly on the editor shows in them only after another call.
    void frame(const lib_gui::testing::Input& input = {}) {
        gui.frame([&] { editor->show_window(gui.ctx(), open); }, input);
    }
    // The second, empty frame releases the key. Without it, repeated calls with the same key would
    // look like one key held down rather than separate presses.
    void key(lib_gui::Key k) {
        lib_gui::testing::Input input;
        input.keys_down = {k};
        frame(input);
        frame();
    }
    // A click into the field showing `shown`, which is then emptied and given `text`.
    void retype_field(const std::string& shown, const std::string& text) {
        // Draws up-to-date text before it is searched for. A failed ASSERT below leaves only this
        // helper, not the calling test, which then goes on with the field unchanged.
        for (int i = 0; i < 2; ++i) frame();
        const auto drawn = lib_gui::testing::find_drawn_text(shown);
        ASSERT_TRUE(drawn) << shown;
        const ImVec2 at(drawn->center().x, drawn->center().y);
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at, false});
        // The click may put the caret anywhere in the text, so End moves it behind the last
        // character before deleting. One Backspace is sent per byte, which fits ASCII codes: "I01"
        // takes three.
        key(lib_gui::Key::End);
        for (std::size_t i = 0; i < shown.size(); ++i) key(lib_gui::Key::Backspace);
        lib_gui::testing::Input typed;
        typed.typed = text;
        // The field keeps the focus here, so the caller sees the text exactly as typed,
        // surrounding spaces included.
        frame(typed);
    }
    // Where the last frame showed `text` in the details row labelled `label`, right of
    // the label.
    std::optional<lib_gui::testing::DrawnText> in_row(lib_i18n::MessageId label, const std::string& text) {
        // The label is looked up through the translations, so the search matches whatever language
        // the GUI shows.
        const auto at = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(gui.ctx(), label));
        if (!at) return std::nullopt;
        for (const auto& drawn : lib_gui::testing::find_all_drawn_text(text)) {
            // The same text may be drawn elsewhere in the window. Only a match that starts right
            // of the label and whose centre lies within half a frame height of the label's counts
            // as being in its row.
            if (drawn.rect.min.x > at->rect.max.x &&
                std::abs(drawn.center().y - at->center().y) < 0.5f * ImGui::GetFrameHeight()) {
                return drawn;
            }
        }
        return std::nullopt;
    }
    bool row_shows(lib_i18n::MessageId label, const std::string& text) { return in_row(label, text).has_value(); }
    // Press and release go into separate frames, so the GUI sees the button go down and then up at
    // the same spot.
    void click(ImVec2 at) {
        frame(lib_gui::testing::Input{at, true});
        frame(lib_gui::testing::Input{at, false});
    }
    void type_text(const std::string& text) {
        lib_gui::testing::Input typed;
        typed.typed = text;
        frame(typed);
    }
    // The code field showing `code` emptied and given `text`.
    void retype_code(const std::string& code, const std::string& text) {
        for (int i = 0; i < 2; ++i) frame();
        // Searches by row rather than by text alone, since a type's code can be drawn outside the
        // details form too.
        const auto shown = in_row("sign-type-code", code);
        ASSERT_TRUE(shown) << code;
        click(ImVec2(shown->center().x, shown->center().y));
        key(lib_gui::Key::End);
        for (std::size_t i = 0; i < code.size(); ++i) key(lib_gui::Key::Backspace);
        type_text(text);
    }
    // Types `text` into the (empty) description field, below the code field showing
    // `code`, and leaves it with Enter.
    void type_description(const std::string& code, const std::string& text) {
        for (int i = 0; i < 2; ++i) frame();
        const auto shown = in_row("sign-type-code", code);
        const auto label = lib_gui::testing::find_drawn_text(lib_gui::i18n::text(gui.ctx(), "sign-type-description"));
        ASSERT_TRUE(shown && label) << code;
        // An empty field draws no text to aim at. The click therefore takes its x from the code's
        // text, 4 pixels in from its left edge, and its y from the description's label, which
        // relies on both fields starting in the same column.
        click(ImVec2(shown->rect.min.x + 4.0f, label->center().y));
        type_text(text);
        key(lib_gui::Key::Enter);
    }
    // Runs the project and the manager until `done` (waiting for the bus, not for time).
    bool pump_until(const std::function<bool()>& done) {
        // At most 100 passes, each waiting up to 200 ms, so a condition that is never met fails
        // after roughly 20 seconds instead of hanging. The probe is drained before the project
        // handles its messages, so a message found in `seen` was sent before the project's turn in
        // that same pass. A frame is drawn before `done` is asked, so `done` may also look at the
        // screen.
        for (int i = 0; i < 100; ++i) {
            while (auto msg = probe->try_recv()) seen.push_back(std::move(*msg));
            project->check_and_handle_messages();
            frame();
            if (done()) return true;
            (void)passes.recv_timeout(std::chrono::milliseconds(200));
        }
        return done();
    }
    // Returns null for a key the model does not hold. Otherwise the type is copied while the model
    // is being read, so the pointer outlives that access. The copy is static and shared by all
    // calls: the next successful call overwrites it, even for another key, so compare values
    // rather than keeping two results.
    const SignType* type(const SignTypeKey& key) {
        static SignType copy;
        auto model = project->model().read();
        const SignType* found = model->sign_types.get(key);
        if (!found) return nullptr;
        copy = *found;
        return &copy;
    }
};

TEST(SignTypeManager, ListsInCollationOrderAndStartsOnTheFirst) {
    lib_model::model::Model model;
    // Inserted out of order on purpose. The expected order is d2, D9, D10: case is ignored and
    // numbers compare by value. Plain byte order would give D10, D9, d2, and insertion order would
    // also start with D10.
    const SignTypeKey d10 = add_type(model, "D10", SignCategory::Direction);
    add_type(model, "D9", SignCategory::Direction);
    const SignTypeKey d2 = add_type(model, "d2", SignCategory::Direction);
    Manager m(std::move(model));
    EXPECT_EQ(m.editor->selected(), d2);
    ASSERT_TRUE(m.editor->working_copy());
    EXPECT_EQ(m.editor->working_copy()->code, "d2");
    EXPECT_EQ(ste::ordered_keys(*m.project->model().read()).back(), d10);
    for (int i = 0; i < 3; ++i) m.frame();
    EXPECT_TRUE(m.open);
}

TEST(SignTypeManager, TheWorkingCopyIsSavedOrCancelled) {
    model_fixture::SmallModel small;
    // The key is copied out before the model is moved into the manager.
    const SignTypeKey d01 = small.single;
    Manager m(std::move(small.model));
    ASSERT_EQ(m.editor->selected(), d01);

    const std::string code = m.type(d01)->code;

    // Cancel reloads the model's values.
    m.type_description(code, "Lobby");
    EXPECT_TRUE(m.editor->details_changed());
    EXPECT_EQ(m.editor->working_copy()->short_description, std::optional<std::string>("Lobby"));
    EXPECT_TRUE(m.row_shows("sign-type-description", "Lobby"));
    m.editor->cancel_details(m.gui.ctx());
    EXPECT_FALSE(m.editor->details_changed());
    EXPECT_EQ(m.editor->working_copy()->short_description, std::nullopt);
    // Cancelling changes only the editor's copy; the screen lookup needs a new frame to see it.
    m.frame();
    EXPECT_FALSE(m.row_shows("sign-type-description", "Lobby"));

    // Save sends the update; the announcement reloads the copy.
    m.type_description(code, "Lobby");
    ASSERT_TRUE(m.editor->details_changed());
    m.editor->save_details();
    // The change mark is cleared as soon as the update is sent, before the project has run it. The
    // wait that follows therefore watches the model, not this flag.
    EXPECT_FALSE(m.editor->details_changed());
    ASSERT_TRUE(m.pump_until([&] { return m.type(d01)->short_description == std::optional<std::string>("Lobby"); }));
    EXPECT_EQ(m.editor->working_copy()->short_description, std::optional<std::string>("Lobby"));
    EXPECT_TRUE(m.row_shows("sign-type-description", "Lobby"));
    // Undo reaches the open copy the same way.
    ASSERT_TRUE(m.project->undo());
    // Waits on the working copy instead of the model, because the point is that the undo reaches
    // the open form. The last pumped frame already shows the result, so none is drawn here.
    ASSERT_TRUE(m.pump_until([&] { return !m.editor->working_copy()->short_description; }));
    EXPECT_FALSE(m.row_shows("sign-type-description", "Lobby"));
}

TEST(SignTypeManager, CloneAndCreateSelectTheNewType) {
    model_fixture::SmallModel small;
    const SignTypeKey d01 = small.single;
    Manager m(std::move(small.model));
    m.editor->clone_selected();
    // Cloning only sends a command. This flag stays set until the new type's announcement arrives,
    // and that announcement moves the selection and clears the flag.
    EXPECT_TRUE(m.editor->select_next_created());
    ASSERT_TRUE(m.pump_until([&] { return m.editor->selected() != d01; }));
    EXPECT_FALSE(m.editor->select_next_created());
    const SignTypeKey copy = *m.editor->selected();
    EXPECT_NE(m.type(copy), nullptr);

    // The new-type form: its code is sent as the check gives it, trimmed.
    m.editor->add();
    ASSERT_TRUE(m.editor->new_signtype_category_and_prefix());
    m.editor->choose_new_category(SignCategory::Identification);
    EXPECT_EQ(m.editor->new_signtype_category_and_prefix()->code, "I01");
    m.retype_field("I01", "  I7 ");
    // The form stores the raw text; trimming happens in create_new_signtype, as the command
    // checked below shows.
    ASSERT_EQ(m.editor->new_signtype_category_and_prefix()->code, "  I7 ");
    ASSERT_TRUE(m.editor->create_new_signtype());
    // The form closes once the command is sent, while the new type is selected only after the bus
    // round trip.
    EXPECT_FALSE(m.editor->new_signtype_category_and_prefix());
    ASSERT_TRUE(m.pump_until([&] { return m.editor->selected() != copy; }));
    EXPECT_EQ(m.editor->working_copy()->code, "I7");
    EXPECT_EQ(m.editor->working_copy()->category, SignCategory::Identification);
    // The project was built with default settings, so a new type takes its colour from the default
    // style.
    EXPECT_EQ(m.editor->working_copy()->color, lib_settings::style::StyleSettings{}.color_tp);
    bool sent_trimmed = false;
    for (const Msg& msg : m.seen) {
        if (const auto* execute = msg.get_if<Msg::ExecuteModelCommand>()) {
            if (const auto* create = execute->command.get_if<ModelCmd::SignTypeCreate>()) {
                // Each match overwrites the flag, so the last SignTypeCreate seen decides. An
                // earlier one, with another code, does not disturb the result.
                sent_trimmed = create->code == "I7";
            }
        }
    }
    EXPECT_TRUE(sent_trimmed);
}

TEST(SignTypeManager, DeletingSelectsTheFirstTypeAndAUsedTypeStays) {
    model_fixture::SmallModel small;
    const auto point = small.point({1, 1});
    // Placing a sign of this type is what makes it used, and so makes the project refuse its
    // removal.
    small.sign(point, small.double_sided);
    const SignTypeKey first = small.single;
    const SignTypeKey used = small.double_sided;
    Manager m(std::move(small.model));
    m.editor->select_signtype(used);
    m.editor->delete_selected();
    EXPECT_EQ(m.editor->selected(), first);  // at once
    // Once the project has taken the removal, it has run it (and refused it).
    ASSERT_TRUE(m.pump_until([&] {
        // A refused removal leaves the model unchanged, so there is no model state to wait for.
        // The command's own passage over the bus is the signal instead.
        for (const Msg& msg : m.seen) {
            const auto* execute = msg.get_if<Msg::ExecuteModelCommand>();
            if (execute && execute->command.is<ModelCmd::SignTypeRemoved>()) return true;
        }
        return false;
    }));
    // One more frame lets the manager take in anything the project sent back before the selection
    // is checked again.
    m.frame();
    EXPECT_NE(m.type(used), nullptr);  // "SignType is used and can't be removed."
    EXPECT_EQ(m.editor->selected(), first);
}

TEST(SignTypeManager, DeletingTheOnlyTypeShowsTheHint) {
    lib_model::model::Model model;
    const SignTypeKey only = add_type(model, "D01", SignCategory::Direction);
    Manager m(std::move(model));
    // With no other type to fall back on, both the selection and the working copy must end up
    // empty.
    m.editor->delete_selected();
    // The removal reaches the manager on the bus after the project ran it.
    ASSERT_TRUE(m.pump_until([&] { return m.type(only) == nullptr && !m.editor->selected(); }));
    EXPECT_EQ(m.editor->selected(), std::nullopt);
    EXPECT_FALSE(m.editor->working_copy());
}

TEST(SignTypeManager, ASignSelectedInThePlanShowsItsType) {
    model_fixture::SmallModel small;
    const auto point = small.point({1, 1});
    const auto sign = small.sign(point, small.double_sided);
    const SignTypeKey first = small.single;
    const SignTypeKey double_sided = small.double_sided;
    Manager m(std::move(small.model));
    m.retype_code(m.type(first)->code, "unsaved");
    ASSERT_TRUE(m.editor->details_changed());
    // The probe also serves as a sender here, standing in for the plan that announces a selected
    // sign.
    m.probe->notify_dispatcher(Msg{Msg::SignSelected{sign}});
    ASSERT_TRUE(m.pump_until([&] { return m.editor->selected() == double_sided; }));
    EXPECT_FALSE(m.editor->details_changed());  // the unsaved edit is dropped
    // An empty selection is a message too: it takes the manager back to the first type in the
    // list.
    m.probe->notify_dispatcher(Msg{Msg::SignSelected{std::nullopt}});
    ASSERT_TRUE(m.pump_until([&] { return m.editor->selected() == first; }));
}

TEST(SignTypeCodes, ErrorsAndProposals) {
    lib_model::model::Model model;
    const SignTypeKey d01 = add_type(model, "D01", SignCategory::Direction);
    add_type(model, "d07", SignCategory::Direction);
    add_type(model, "DX", SignCategory::Direction);
    Manager m(std::move(model));
    lib_gui::Context& ctx = m.gui.ctx();
    // `key` names the type being edited, whose own code is no conflict; it is empty when a new
    // type's code is checked. That is why "d01" is refused for a new type but accepted for D01
    // itself.
    struct Case {
        std::optional<SignTypeKey> key;
        const char* code;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {std::nullopt, "   ", "Sign type code must not be blank"},
        {std::nullopt, "a\tb", "Sign type code must not contain control characters"},
        {std::nullopt, "d01", "Sign type code conflicts with D01"},
        {d01, "d01", ""},  // its own code
        {std::nullopt, " D02 ", ""},
    };
    for (const Case& c : cases) {
        const ste::CodeCheck& check = m.editor->check_code(c.key, c.code);
        if (*c.message == '\0') {
            EXPECT_TRUE(check.has_value()) << c.code;
        } else {
            ASSERT_FALSE(check.has_value()) << c.code;
            // Values inserted into a message are wrapped in invisible direction-isolation marks,
            // which are stripped to compare plain text.
            EXPECT_EQ(lib_i18n::strip_isolation_marks(ste::code_error_message(ctx, check.error())), c.message);
        }
    }
    // An accepted check carries the trimmed code, which is the form that gets sent.
    EXPECT_EQ(*m.editor->check_code(std::nullopt, " D02 "), "D02");
    // Built by hand because this model has no signs that could produce such a conflict. Only the
    // wording is tested.
    const ste::SignTypeCodeCheckError clash{SignTypeCodeError{SignTypeCodeError::SignConflict{"D01-L0.01", "d01-l0.01"}}};
    EXPECT_EQ(lib_i18n::strip_isolation_marks(ste::code_error_message(ctx, clash)),
              "Sign ID D01-L0.01 conflicts with d01-l0.01");

    // Proposals follow the largest number of the category's letter.
    m.editor->add();
    // The largest number among the D codes is 7, from the lower-case "d07", so the proposal is 8
    // padded to two digits. "DX" has no number and does not count.
    EXPECT_EQ(m.editor->new_signtype_category_and_prefix()->code, "D08");
    m.editor->choose_new_category(SignCategory::Identification);
    EXPECT_EQ(m.editor->new_signtype_category_and_prefix()->code, "I01");
    // Fingerpost is Direction only.
    m.editor->choose_new_face_configuration(FaceConfiguration::FingerPost);
    // Category and face configuration constrain each other in both directions: choosing a
    // fingerpost turns Identification back into Direction and proposes a D code again.
    EXPECT_EQ(m.editor->new_signtype_category_and_prefix()->category, SignCategory::Direction);
    EXPECT_EQ(m.editor->new_signtype_category_and_prefix()->code, "D08");
    m.editor->choose_new_category(SignCategory::Navigation);
    // In the other direction, Navigation cannot keep the fingerpost, so the face configuration
    // falls back to single-sided.
    EXPECT_EQ(m.editor->new_signtype_category_and_prefix()->face_configuration, FaceConfiguration::SingleSided);
    m.editor->cancel_new_signtype();
    EXPECT_FALSE(m.editor->new_signtype_category_and_prefix());
}

TEST(SignTypeSelector, OffersTheRememberedOrTheFirstQualifyingType) {
    lib_model::model::Model model;
    // ID-B is created first, so that picking the first created type would give a different answer
    // from picking the first in the list.
    const SignTypeKey id_b = add_type(model, "ID-B", SignCategory::Identification);
    const SignTypeKey id_a = add_type(model, "ID-A", SignCategory::Identification);
    const SignTypeKey dir = add_type(model, "D01", SignCategory::Direction);
    lib_gui::testing::Headless gui;
    const lib_model::commands::ModelHandle handle(std::move(model));
    const lib_gui::Id menu = lib_gui::Id::from_text("pp_cm_tp_stk_id");
    std::optional<SignTypeKey> selected;
    const auto draw = [&] {
        lib_gui::views::ui_signtype_combo(gui.ctx(), menu, handle, selected, lib_gui::views::signtypes_for_id_signs());
    };
    // Drawing the combo with nothing selected fills `selected` in; no click is involved.
    gui.window_frame(draw);
    EXPECT_EQ(selected, id_a);  // collation order, not creation order
    selected = id_b;
    // Drawing once with ID-B selected is what makes the selector remember it for the next empty
    // selection.
    gui.window_frame(draw);
    selected.reset();  // the next menu
    gui.window_frame(draw);
    EXPECT_EQ(selected, id_b);
    (void)handle.write()->sign_types.remove(id_b);
    // The remembered type is now gone from the model, so the choice has to fall back to the first
    // qualifying one.
    selected.reset();
    gui.window_frame(draw);
    EXPECT_EQ(selected, id_a);
    // A type of another category is never offered.
    selected = dir;
    gui.window_frame(draw);
    EXPECT_EQ(selected, id_a);
    std::optional<SignTypeKey> none;
    lib_model::commands::ModelHandle empty{lib_model::model::Model{}};
    gui.window_frame([&] {
        lib_gui::views::ui_signtype_combo(gui.ctx(), menu, empty, none, lib_gui::views::signtypes_for_id_signs());
    });
    // With no type to offer, the selection stays empty.
    EXPECT_EQ(none, std::nullopt);
}

// Each type picked from the open list with a click (a press frame, then a release
// frame) is the one chosen and closes the list. The list the selector draws is built
// anew in every frame; each frame's list is kept here, so the next frame's lies at
// another address, as it may in the planner.
TEST(SignTypeSelector, EveryTypeInTheListCanBeChosenWhileTheListMoves) {
    lib_model::model::Model model;
    std::vector<SignTypeKey> keys;  // in the list's order
    // The codes are listed in collation order, so an index into `keys` is also a position in the
    // drawn list.
    for (const char* code : {"D01", "D02", "D03", "N01", "N02"}) {
        keys.push_back(add_type(model, code, code[0] == 'D' ? SignCategory::Direction : SignCategory::Navigation));
    }
    const lib_model::commands::ModelHandle handle(std::move(model));
    lib_gui::testing::Headless gui;
    const lib_gui::Id menu = lib_gui::Id::from_text("pp_cm_dp_stk_id");
    std::optional<SignTypeKey> selected;
    std::vector<std::vector<std::pair<SignTypeKey, const SignType*>>> kept_lists;
    const auto draw = [&] {
        lib_gui::views::ui_signtype_combo(gui.ctx(), menu, handle, selected,
                                          lib_gui::views::signtypes_for_dir_nav_signs());
        kept_lists.push_back(handle.read()->sign_types.ordered_iter());
    };
    const auto name = [&](const SignTypeKey& key) { return handle.read()->sign_types.get(key)->name_short(); };
    const auto centre = [](const lib_gui::testing::DrawnText& text) {
        return ImVec2(text.center().x, text.center().y);
    };
    constexpr std::string_view kList = "##Combo";  // the toolkit's name of a combo's list
    for (std::size_t target = 0; target < keys.size(); ++target) {
        SCOPED_TRACE(name(keys[target]));
        // Starts on the type after the target, wrapping round, so the pick is a real change. For
        // the last of the five, (4 + 1) % 5 gives the first.
        const std::size_t start = (target + 1) % keys.size();
        selected = keys[start];
        for (int i = 0; i < 2; ++i) gui.window_frame(draw);
        // Restricted to the window "test", where the closed combo shows its current choice; the
        // open list is searched separately under its own window name.
        const auto shown = lib_gui::testing::find_drawn_text(name(keys[start]), "test");
        ASSERT_TRUE(shown);
        gui.click(centre(*shown), draw);
        // The click opens the list; this further frame draws it, so its items can be found.
        gui.window_frame(draw);
        const auto item = lib_gui::testing::find_drawn_text(name(keys[target]), kList);
        ASSERT_TRUE(item);
        gui.click(centre(*item), draw);
        EXPECT_EQ(selected, keys[target]);
        gui.window_frame(draw);
        // The chosen name may still be drawn in the closed combo, so only the list's window is
        // searched.
        EXPECT_FALSE(lib_gui::testing::find_drawn_text(name(keys[target]), kList));
    }
}

}  // namespace

namespace {

// The details form alone in a window, driven by the keyboard (Tab walks its text fields
// in order: code, description, then the other fields).
struct DetailsForm {
    lib_gui::testing::Headless gui{ImVec2(1000, 800)};
    // The form edits this value in place, so tests check its fields directly. There is no project,
    // bus or saving step behind it.
    SignType type = SignType::create(SignCategory::Direction, "D", 1);
    // The form sets this when something is edited. Nothing in this struct clears it, so a test
    // that checks a second edit resets it first.
    bool changed = false;

    void frame(const lib_gui::testing::Input& input = {}) {
        gui.window_frame(
            [&] {
                ste::SignTypeEditor::ui_signtype_details(gui.ctx(), type, lib_settings::style::StyleSettings{},
                                                         ste::SignDimensionUnit::Inches, changed);
            },
            input);
    }
    void key(lib_gui::Key k) {
        lib_gui::testing::Input input;
        input.keys_down = {k};
        frame(input);
        frame();
    }
    void type_text(const std::string& text) {
        lib_gui::testing::Input input;
        input.typed = text;
        frame(input);
    }
    // Clicks near the bottom-right corner of the 1000 × 800 display, away from the fields, so the
    // active field loses the focus without Enter being pressed.
    void leave() {
        frame(lib_gui::testing::Input{ImVec2(990, 790), true});
        frame(lib_gui::testing::Input{ImVec2(990, 790), false});
    }
};

TEST(SignTypeDetailsForm, FocusingAndLeavingAFieldMarksNothing) {
    DetailsForm f;
    f.type.short_description = "Lobby";
    for (int i = 0; i < 3; ++i) f.frame();
    f.key(lib_gui::Key::Tab);  // the code
    f.key(lib_gui::Key::Tab);  // the description
    // Proves that a field really was being edited. Otherwise the checks below would pass even if
    // Tab had reached nothing.
    ASSERT_NE(ImGui::GetCurrentContext()->ActiveId, 0u);
    f.leave();
    EXPECT_FALSE(f.changed);
    EXPECT_EQ(f.type.short_description, std::optional<std::string>("Lobby"));
}

TEST(SignTypeDetailsForm, TypingMarksTheFormAndABlankDescriptionBecomesNone) {
    DetailsForm f;
    for (int i = 0; i < 3; ++i) f.frame();
    f.key(lib_gui::Key::Tab);
    f.type_text("X");
    EXPECT_TRUE(f.changed);
    // Looks only at the last character, so it holds whether the typed X replaced the old code or
    // was added to its end.
    EXPECT_EQ(f.type.code.back(), 'X');

    f.changed = false;
    f.key(lib_gui::Key::Tab);
    f.type_text("   ");
    EXPECT_TRUE(f.changed);
    EXPECT_EQ(f.type.short_description, std::optional<std::string>("   "));  // as typed while editing
    // Leaving the field is what normalises it: three spaces trim to nothing, and an empty
    // description is stored as no value rather than as an empty string.
    f.leave();
    EXPECT_EQ(f.type.short_description, std::nullopt);  // trimmed when left
}

TEST(SignTypeDetailsForm, TabWalksEveryFieldInReadingOrderUpToTheOutline) {
    // Code, description, width, height, depth, drawing reference, then the outline in its
    // own scrolling box; Shift+Tab goes back. Strokes come as the window records them.
    DetailsForm f;
    for (int i = 0; i < 3; ++i) f.frame();
    // Strokes are only queued here; the form sees them when raw_frames plays them back further
    // down.
    lib_gui::testing::KeyStrokes keys;
    const auto draw = lib_gui::testing::in_full_window([&] {
        ste::SignTypeEditor::ui_signtype_details(f.gui.ctx(), f.type, lib_settings::style::StyleSettings{},
                                                 ste::SignDimensionUnit::Inches, f.changed);
    });
    for (const char* typed : {"D7", "Lobby", "36", "48", "2", "R1", "Brushed steel"}) {
        keys.press(lib_gui::Key::Tab);
        keys.type(typed);
    }
    // From the outline, one step back lands on the drawing reference, which already holds "R1".
    keys.press(lib_gui::Key::Tab, lib_gui::Modifiers::shift_only());
    keys.type("R2");
    keys.press(lib_gui::Key::Enter);
    f.gui.raw_frames(draw, keys);
    EXPECT_EQ(f.type.code, "D7");
    EXPECT_EQ(f.type.short_description, std::optional<std::string>("Lobby"));
    EXPECT_EQ(f.type.long_description, std::optional<std::string>("Brushed steel"));
    namespace dyn = lib_model::dyn_property;
    const dyn::DynamicValue* dimensions = f.type.props.get("Dimensions");
    ASSERT_NE(dimensions, nullptr);
    const auto mm = dyn::to_dimensions(*dimensions);
    ASSERT_TRUE(mm.has_value());
    const std::array<float, 3> inches{36.0f, 48.0f, 2.0f};
    // Typed in inches but stored in millimetres: 36, 48 and 2 become 914.4, 1219.2 and 50.8. The
    // tolerance absorbs float rounding.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR((*mm)[i], inches[i] * 25.4f, 0.01f) << i;
    const dyn::DynamicValue* reference = f.type.props.get("Drawing reference");
    ASSERT_NE(reference, nullptr);
    // "R2" alone shows both that Shift+Tab went back exactly one field and that the text typed
    // there replaced "R1" instead of being added to it.
    EXPECT_EQ(dyn::to_text(*reference).value_or(""), "R2");
}

}  // namespace

}  // namespace sign_type_editor_test
