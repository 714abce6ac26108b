// Writing the properties draft back into records: only changed fields, each record
// keeping its own values elsewhere; message slots by mode and text; levels; new
// destinations; and a draft gone stale while the dialog was open.

#include <gtest/gtest.h>

#include "lib_gui/editors/dest_dict_editor/props_editor_write_back.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"
#include "lib_project/project/project.hpp"

namespace dest_dict_write_back_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_gui::editors::dest_dict_editor;
using Input = DestinationPropsEditorInput;
using Mode = MessageAtomMode;

// Two records made to agree in some fields and differ in others: both say "Hall", the weights are
// 20 and 80, msg_1 is filled only in d1 and msg_2 only in d2. The tests rely on this mix to see
// shared and mixed draft fields. The member initialisers can call destination() because the base
// is built before them.
struct TwoDestinations : Dictionary {
    DestinationId d1 = destination("d1", "Hall");
    DestinationId d2 = destination("d2", "Hall");
    TwoDestinations() {
        auto& a = dictionary().destinations.at(d1);
        a.weight = 20;
        a.msg_1 = MessageAtom{Mode::Text, "East", std::nullopt};
        auto& b = dictionary().destinations.at(d2);
        b.weight = 80;
        b.msg_2 = MessageAtom{Mode::Integer, "", 3};
    }
    // Builds a new state from the model as it is at the call. A state taken earlier keeps its old
    // common values when the model changes later, which the tests on stale drafts use.
    DestinationPropsEditorState state() const {
        return *DestinationPropsEditorState::from_model(Input{Input::Destinations{{d1, d2}}}, model);
    }
    // The records after the write-back, in input order.
    std::vector<Destination> written(const DestinationPropsEditorState& s) const {
        std::vector<Destination> out;
        for (const auto& update : props_editor_destination_updates(model, s)) out.push_back(update.after);
        return out;
    }
};

TEST(PropsWriteBack, OnlyChangedFieldsAreWritten) {
    TwoDestinations f;
    auto s = f.state();
    // Without edits there is still one update for each record, and its result equals the stored
    // record.
    auto untouched = f.written(s);
    ASSERT_EQ(untouched.size(), 2u);
    EXPECT_EQ(untouched[0], *f.dictionary().find_destination(f.d1));
    EXPECT_EQ(untouched[1], *f.dictionary().find_destination(f.d2));

    struct Case {
        std::uint32_t shown;
        std::uint32_t stored;
    };
    // The stored weight is kept within 1 to 100: 0 becomes 1 and 250 becomes 100, while 20 goes
    // through as it is and replaces d2's 80.
    for (const Case c : {Case{0, 1}, Case{250, 100}, Case{20, 20}}) {
        auto weight = f.state();
        weight.draft.weight.value = c.shown;
        // The touched flag marks the field as edited, so setting the value alone would not stand
        // for a user's change.
        weight.draft.weight.touched = true;
        for (const auto& d : f.written(weight)) EXPECT_EQ(d.weight, c.stored);
        EXPECT_EQ(f.written(weight)[0].msg_1, untouched[0].msg_1);
    }

    auto cleared = f.state();
    // The braces fill value, common value and touched flag, in that order.
    cleared.draft.msg_1.text = {"", cleared.draft.msg_1.text.common, true};
    cleared.draft.msg.text = {" ", cleared.draft.msg.text.common, true};
    const auto after = f.written(cleared);
    // Clearing an optional slot removes its atom, while the main message keeps an atom with empty
    // text. The single blank put into msg is trimmed to that empty text.
    EXPECT_EQ(after[0].msg_1, std::nullopt);
    EXPECT_EQ(after[0].msg, (MessageAtom{Mode::Text, "", std::nullopt}));
    EXPECT_EQ(after[1].msg.text, "");
    EXPECT_EQ(after[1].msg_2, untouched[1].msg_2);
}

TEST(PropsWriteBack, TextsAgainstTheirCommonValue) {
    TwoDestinations f;
    // Equal to the common value: nothing, whatever the records hold now.
    auto same = f.state();
    // The value is still "Hall", the common text from when the state was made, so d2's later
    // "Lobby" must survive even though the field is touched.
    same.draft.msg.text.touched = true;
    f.dictionary().destinations.at(f.d2).msg.text = "Lobby";
    EXPECT_EQ(f.written(same)[1].msg.text, "Lobby");
    // Blanks around it: a change, written trimmed.
    auto blanks = same;
    // The comparison with the common text comes before trimming, so " Hall " differs from "Hall"
    // and is written. It replaces "Lobby" in d2 and leaves d1 as it was.
    blanks.draft.msg.text.value = " Hall ";
    EXPECT_EQ(f.written(blanks)[1].msg.text, "Hall");
    EXPECT_EQ(f.written(blanks)[0], *f.dictionary().find_destination(f.d1));

    // A number-mode text is stored as typed beside its number.
    const auto d3 = f.destination("d3");
    f.dictionary().destinations.at(d3).msg = MessageAtom{Mode::Integer, "", 5};
    auto typed = *DestinationPropsEditorState::from_model(Input{Input::Destination{d3}}, f.model);
    typed.draft.msg.text = {"+5", typed.draft.msg.text.common, true};
    const auto updates = props_editor_destination_updates(f.model, typed);
    ASSERT_EQ(updates.size(), 1u);
    // The typed "+5" stays as text and is parsed to 5 beside it, so the user's spelling is not
    // normalised.
    EXPECT_EQ(updates[0].after.msg, (MessageAtom{Mode::Integer, "+5", 5}));
    // A draft that is no number keeps its text and has no number.
    typed.draft.msg.text.value = " 12a ";
    EXPECT_EQ(props_editor_destination_updates(f.model, typed)[0].after.msg,
              (MessageAtom{Mode::Integer, "12a", std::nullopt}));
}

TEST(PropsWriteBack, ModesAndTextsTogether) {
    TwoDestinations f;
    // Typing a number into msg_2 (mixed: empty and a number) with its mode left mixed.
    auto s = f.state();
    // The steps below need a mixed slot: d1 has no msg_2 and d2 has the number 3, so there is no
    // common text.
    ASSERT_FALSE(s.draft.msg_2.text.common);
    s.draft.msg_2.text = {"42", std::nullopt, true};
    auto after = f.written(s);
    // Since the mode was not touched, each record follows its own: the empty slot of d1 becomes a
    // text atom, while d2 stays a number and has 42 parsed from the new text.
    EXPECT_EQ(after[0].msg_2, (MessageAtom{Mode::Text, "42", std::nullopt}));
    EXPECT_EQ(after[1].msg_2, (MessageAtom{Mode::Integer, "42", 42}));

    // A new mode with a new text: the new mode's atom with the parsed number.
    auto both = f.state();
    // Touching mode and text together gives both records the same atom, whether the slot held
    // "East" as in d1 or nothing as in d2.
    both.draft.msg_1.mode = {Mode::Integer, both.draft.msg_1.mode.common, true};
    both.draft.msg_1.text = {"7", both.draft.msg_1.text.common, true};
    after = f.written(both);
    EXPECT_EQ(after[0].msg_1, (MessageAtom{Mode::Integer, "7", 7}));
    EXPECT_EQ(after[1].msg_1, (MessageAtom{Mode::Integer, "7", 7}));

    // A mode alone on an empty optional slot leaves an empty atom of that mode.
    auto mode_only = f.state();
    mode_only.draft.msg_1.mode = {Mode::Integer, std::nullopt, true};
    after = f.written(mode_only);
    EXPECT_EQ(after[1].msg_1, (MessageAtom{Mode::Integer, "", std::nullopt}));
    EXPECT_EQ(after[0].msg_1->mode, Mode::Integer);
}

TEST(PropsWriteBack, LevelsAndMissingRecords) {
    TwoDestinations f;
    // A key that belongs to no level in the dictionary, as for a level deleted meanwhile.
    const LevelKey gone(ordered_uuid(6, 1));
    struct Case {
        DestinationLevelDraftValue level;
        std::optional<LevelKey> key;
        std::optional<std::string> code;
    };
    // A known level writes its key and code. An unknown key is kept but gets no code, a missing
    // level keeps only its code, and an empty choice clears both.
    const Case cases[] = {
        {{DestinationLevelDraftValue::Level{f.upper}}, f.upper, "L1"},
        {{DestinationLevelDraftValue::Level{gone}}, gone, std::nullopt},
        {{DestinationLevelDraftValue::Missing{"B2"}}, std::nullopt, "B2"},
        {{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto s = f.state();
        s.draft.level = {c.level, s.draft.level.common, true};
        for (const auto& d : f.written(s)) {
            EXPECT_EQ(d.level_key, c.key);
            EXPECT_EQ(d.level_code, c.code);
        }
    }
    // A record deleted meanwhile gives no entry; one changed meanwhile is `before` as it is now.
    auto s = f.state();
    // The state was taken before these two changes, so it still lists d1 and was built when d2
    // weighed 80.
    f.dictionary().destinations.erase(f.d1);
    f.dictionary().destinations.at(f.d2).weight = 99;
    const auto updates = props_editor_destination_updates(f.model, s);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].id, f.d2);
    EXPECT_EQ(updates[0].before.weight, 99u);
    // The weight was not touched in the draft, so the result keeps the current 99 and does not
    // fall back to 80.
    EXPECT_EQ(updates[0].after.weight, 99u);
}

TEST(PropsWriteBack, GroupFields) {
    Dictionary f;
    const auto g1 = f.group("g1", "Wing");
    const auto g2 = f.group("g2", "Annex");
    f.dictionary().groups.at(g1).expand_distance_m = 5.0f;
    auto s = *DestinationPropsEditorState::from_model(Input{Input::Groups{{g1, g2}}}, f.model);
    // An empty value that is marked as touched is written as no distance. It takes the 5 away from
    // g1 although the common value is empty as well, because the groups differed.
    s.draft.expand_distance_m = {std::nullopt, std::nullopt, true};
    s.draft.expand_on_ambiguity_override = {lib_model::dest_dict::model::AmbiguityOverride::Expand,
                                            s.draft.expand_on_ambiguity_override.common, true};
    s.draft.is_active = {false, s.draft.is_active.common, true};
    const auto updates = props_editor_group_updates(f.model, s);
    ASSERT_EQ(updates.size(), 2u);
    for (const auto& update : updates) {
        EXPECT_EQ(update.after.expand_distance_m, std::nullopt);
        EXPECT_EQ(update.after.expand_on_ambiguity_override, lib_model::dest_dict::model::AmbiguityOverride::Expand);
        EXPECT_FALSE(update.after.is_active);
        EXPECT_EQ(update.after.msg, update.before.msg);
    }
    // A state made for groups gives no destination updates, so an Apply can call both functions
    // whatever the dialog was opened for.
    EXPECT_TRUE(props_editor_destination_updates(f.model, s).empty());
}

TEST(PropsWriteBack, NewDestinationFromTheDraftValues) {
    Dictionary f;
    auto s = *DestinationPropsEditorState::from_model(Input{Input::NewDestination{}}, f.model);
    // Only the values are set here, not the touched flags: a new record has no stored fields to
    // keep, so the draft values are taken as they are.
    s.draft.msg.text.value = " 12 ";
    s.draft.msg.mode.value = Mode::Integer;
    s.draft.msg_1.text.value = "  ";
    s.draft.msg_2.text.value = " x ";
    s.draft.weight.value = 0;
    s.draft.signing_distance_m.value = 8.0f;
    const Destination d = new_destination_from_draft(f.model, s.draft);
    EXPECT_FALSE(d.id.is_nil());
    // The same rules as for existing records hold: texts are trimmed, the number is parsed, a
    // blank optional slot stays empty and a weight of 0 becomes 1.
    EXPECT_EQ(d.msg, (MessageAtom{Mode::Integer, "12", 12}));
    EXPECT_EQ(d.msg_1, std::nullopt);
    EXPECT_EQ(d.msg_2, (MessageAtom{Mode::Text, "x", std::nullopt}));
    // The test sets no level, activity or scope, so these checks fix what a new destination starts
    // with.
    EXPECT_EQ(d.level_key, f.upper);
    EXPECT_EQ(d.level_code, "L1");
    EXPECT_EQ(d.weight, 1u);
    EXPECT_EQ(d.signing_distance_m, 8.0f);
    EXPECT_TRUE(d.is_active);
    EXPECT_EQ(d.scope, lib_model::dest_dict::model::DestinationScope::Global);
    // Each call makes a new id, so a caller that needs the same record twice must keep the first
    // result.
    EXPECT_NE(new_destination_from_draft(f.model, s.draft).id, d.id);
}

// Memberships changed elsewhere while the dialog was open: what no longer applies is
// left out, so the Apply batch runs.
TEST(PropsWriteBack, AStaleMembershipDraftStillApplies) {
    Dictionary f;
    const auto d1 = f.destination("d1", "Hall");
    const auto g1 = f.group("g1", "Wing");
    const auto g2 = f.group("g2", "Annex");
    const auto g3 = f.group("g3", "Gone");
    const auto g4 = f.group("g4", "Also");
    f.member(g1, d1);
    f.member(g4, d1);
    auto s = *DestinationPropsEditorState::from_model(Input{Input::Destination{d1}}, f.model);
    // The draft collects four membership changes, and three of them lose their ground below. Only
    // the removal from g4 still has a membership to act on.
    s.membership->remove({g1, d1});  // removed elsewhere too
    s.membership->remove({g4, d1});  // still there
    s.membership->add({g2, d1});     // added elsewhere too
    s.membership->add({g3, d1});     // its group deleted meanwhile
    s.draft.weight = {70, s.draft.weight.common, true};
    // Stands for edits made elsewhere: g1 has already lost d1, and g2 has already gained it.
    f.dictionary().memberships = {{g4, d1}, {g2, d1}};
    f.dictionary().groups.erase(g3);

    const auto changes = props_editor_membership_changes(f.model, s);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], DestinationGroupMembershipChange::remove({g4, d1}));

    // The updates and the command are built before the model is moved into the project, because
    // they read it from the fixture.
    const auto command = dictionary_edits::build_props_editor_apply_cmd(props_editor_destination_updates(f.model, s),
                                                                props_editor_group_updates(f.model, s), changes);
    ASSERT_TRUE(command);
    auto project = std::move(*lib_project::project::Project::build_from_model_settings_meta(
            lib_project::project::ModelHandle::make(std::move(f.model)), lib_project::project::SettingsHandle::make(lib_settings::settings::Settings{}),
            lib_project::meta::Meta::new_project()));
    project->handle_model_command(*command);
    // The weight and the membership change must arrive as one undo step, so that a single undo
    // takes back the whole Apply.
    EXPECT_EQ(project->undo_manager().undo_stack().size(), 1u);
    const auto model = project->model().read();
    // The removal from g4 has run, and the membership in g2 that was added elsewhere is there
    // once, not twice.
    EXPECT_EQ(model->destination_dictionary.memberships, (std::vector<DestinationGroupMembership>{{g2, d1}}));
    EXPECT_EQ(model->destination_dictionary.find_destination(d1)->weight, 70u);
}

}  // namespace

}  // namespace dest_dict_write_back_test
