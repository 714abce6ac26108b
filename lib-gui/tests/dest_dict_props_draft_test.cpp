// The properties dialog's draft: inputs from selections, the draft built from one or
// several records (common and mixed values), the Apply test, switching a message
// field's mode, the level label, and the aligned field row.

#include <imgui.h>

#include <gtest/gtest.h>

#include "lib_gui/editors/dest_dict_editor/aligned_destination_row.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_model/commands/description.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

namespace dest_dict_props_draft_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_gui::editors::dest_dict_editor;
using Input = DestinationPropsEditorInput;
using Mode = MessageAtomMode;

// A failed build is recorded as a test failure, not a crash: EXPECT_TRUE lets the code run on, and
// the default state returned then gives the caller something to compare instead of an empty
// optional to dereference. The input is moved into the state, while the model stays with the
// fixture.
DestinationPropsEditorState state_for(const Dictionary& f, Input input) {
    auto state = DestinationPropsEditorState::from_model(std::move(input), f.model);
    EXPECT_TRUE(state);
    return state ? *state : DestinationPropsEditorState{};
}

// The number of distinct ids picks the form of the input, not the length of the selection: {a, a}
// gives the single-record form, and {b, a, b} gives the list {a, b}, with the repeat gone and the
// order no longer that of the clicks. An empty selection gives no input at all.
TEST(PropsEditorDraft, SelectionsBecomeInputs) {
    const DestinationId a(ordered_uuid(1, 1));
    const DestinationId b(ordered_uuid(1, 2));
    EXPECT_EQ(Input::destination_selection({b, a, b}), (Input{Input::Destinations{{a, b}}}));
    EXPECT_EQ(Input::destination_selection({a, a}), (Input{Input::Destination{a}}));
    EXPECT_EQ(Input::destination_selection({}), std::nullopt);
    const DestinationGroupId g(ordered_uuid(2, 1));
    const DestinationGroupId h(ordered_uuid(2, 2));
    EXPECT_EQ(Input::group_selection({h, g}), (Input{Input::Groups{{g, h}}}));
    EXPECT_EQ(Input::group_selection({h}), (Input{Input::Group{h}}));
    EXPECT_EQ(Input::group_selection({}), std::nullopt);
    // Both accessors return a list whether the input holds one record or several, and asking a
    // group input for destinations gives an empty list, not an error.
    EXPECT_EQ((Input{Input::Destinations{{a, b}}}.destination_ids()), (std::vector<DestinationId>{a, b}));
    EXPECT_TRUE((Input{Input::Group{g}}.destination_ids().empty()));
    EXPECT_EQ((Input{Input::Group{g}}.group_ids()), (std::vector<DestinationGroupId>{g}));
}

// Each field is compared across the records on its own, so one draft can hold common and mixed
// fields side by side. What a mixed field shows differs by field: the weight shows the first
// record's value, the signing distance shows none, and a text shows an empty string.
TEST(PropsEditorDraft, SeveralRecordsShareOrMixEachField) {
    Dictionary f;
    const auto d1 = f.destination("d1", "  Hall ");
    const auto d2 = f.destination("d2", "Hall");
    auto& second = f.dictionary().destinations.at(d2);
    second.msg_1 = MessageAtom{Mode::Integer, "", 5};
    second.weight = 80;
    second.level_key = std::nullopt;
    second.level_code = " B2 ";
    auto& first = f.dictionary().destinations.at(d1);
    first.msg_1 = MessageAtom{Mode::Text, "5", std::nullopt};
    first.weight = 20;
    first.signing_distance_m = 10.0f;
    // The third id is in no dictionary. It is skipped, not counted as a record that differs, so
    // fields equal in d1 and d2 still come out as common, and the state is built as long as one
    // record is found.
    const auto state = state_for(f, Input{Input::Destinations{{d1, d2, DestinationId(ordered_uuid(1, 9))}}});
    const auto& draft = state.draft;
    // Main messages are trimmed: common. 5 as a number and as a text: a common text, a
    // mixed mode showing the first item's.
    EXPECT_EQ(draft.msg.text, DraftValue<std::string>::known("Hall"));
    EXPECT_EQ(draft.msg_1.text, DraftValue<std::string>::known("5"));
    EXPECT_EQ(draft.msg_1.mode, DraftValue<Mode>::mixed(Mode::Text));
    EXPECT_EQ(draft.msg_2.text, DraftValue<std::string>::known(""));
    // 20 and 80 differ, so the field is mixed and shows the first record's 20. The signing
    // distance on the next line is mixed too, but its shown value is none, not the 10 of the first
    // record.
    EXPECT_EQ(draft.weight, DraftValue<std::uint32_t>::mixed(20));
    EXPECT_EQ(draft.signing_distance_m, DraftValue<std::optional<float>>::mixed(std::nullopt));
    // The value shown is the first record's level, ground, while the second has only the code B2.
    // The two are compared as whole level values, so a level held by key and one held by code
    // leave no common value.
    EXPECT_EQ(draft.level.value, (DestinationLevelDraftValue{DestinationLevelDraftValue::Level{f.ground}}));
    EXPECT_EQ(draft.level.common, std::nullopt);
    EXPECT_EQ(draft.expand_distance_m, DraftValue<std::optional<float>>::known(std::nullopt));
    // Memberships are edited for one record at a time: a draft of several destinations carries
    // none. With mixed fields alone and nothing touched there is also nothing to apply.
    EXPECT_FALSE(state.membership);
    EXPECT_FALSE(state.can_apply());

    // Touching a mixed field is a change, even left as shown.
    auto touched = state;
    // A mixed field has no common value for the shown one to equal, so the flag alone makes the
    // change. That is how a user can give all the selected records the value that is already on
    // display.
    touched.draft.signing_distance_m.touched = true;
    EXPECT_TRUE(touched.can_apply());
    // Mixed texts: an empty value.
    f.dictionary().destinations.at(d2).msg.text = "Lobby";
    EXPECT_EQ(state_for(f, Input{Input::Destinations{{d1, d2}}}).draft.msg.text, DraftValue<std::string>::mixed(""));

    // Nothing of the input exists: no state.
    EXPECT_FALSE(DestinationPropsEditorState::from_model(Input{Input::Destinations{{DestinationId(ordered_uuid(1, 9)),
                                                                                    DestinationId(ordered_uuid(1, 8))}}},
                                                         f.model));
    EXPECT_FALSE(DestinationPropsEditorState::from_model(Input{Input::Group{DestinationGroupId(ordered_uuid(2, 9))}},
                                                         f.model));
}

TEST(PropsEditorDraft, OneRecordAndANewDestination) {
    Dictionary f;
    const auto d1 = f.destination("d1", "Hall");
    const auto g1 = f.group("g1", "Wing");
    const auto g2 = f.group("g2", "Annex");
    f.member(g1, d1);
    f.member(g2, d1);
    f.dictionary().groups.at(g1).expand_distance_m = 4.0f;
    const auto one = state_for(f, Input{Input::Destination{d1}});
    ASSERT_TRUE(one.membership);
    // Pairs are written group first, then destination. The same set type serves both kinds of
    // record: here it lists the groups of d1, and for g1 below it lists the destinations of that
    // group.
    EXPECT_EQ(one.membership->existing, (MembershipSet{{g1, d1}, {g2, d1}}));
    EXPECT_FALSE(one.membership_pick);
    const auto group = state_for(f, Input{Input::Group{g1}});
    EXPECT_EQ(group.membership->existing, (MembershipSet{{g1, d1}}));
    EXPECT_EQ(group.draft.expand_distance_m, DraftValue<std::optional<float>>::known(4.0f));
    // A group has no level, yet the draft still has the field. It is filled with the empty level
    // as a known value, so it reads as neither mixed nor changed.
    EXPECT_EQ(group.draft.level, DraftValue<DestinationLevelDraftValue>::known({}));

    // A new destination: the first level in the project's order (highest first), the
    // signing distance when it is switched on by default, weight 50, active.
    f.model.auto_enable_signing_distance = true;
    f.model.default_destination_msg_mode = Mode::Integer;  // not consulted
    // The defaults are read from the model when the state is built, so the settings above must be
    // in place before this call.
    auto fresh = state_for(f, Input{Input::NewDestination{}});
    EXPECT_EQ(fresh.draft.level.value, (DestinationLevelDraftValue{DestinationLevelDraftValue::Level{f.upper}}));
    EXPECT_EQ(fresh.draft.signing_distance_m.value, f.model.default_signing_distance_m);
    EXPECT_EQ(fresh.draft.weight.value, 50u);
    EXPECT_TRUE(fresh.draft.is_active.value);
    EXPECT_EQ(fresh.draft.msg.mode.value, Mode::Text);
    EXPECT_FALSE(fresh.membership);
    // Create stays off until a field differs from its first value.
    EXPECT_FALSE(fresh.can_apply());
    // Value and flag are set together, as an edit in the dialog would leave them. Setting the
    // value back to "" below leaves the flag on, and Create goes off again: for a field with a
    // known first value, being touched is not enough, the value must differ as well.
    fresh.draft.msg.text.value = "Lab";
    fresh.draft.msg.text.touched = true;
    EXPECT_TRUE(fresh.can_apply());
    fresh.draft.msg.text.value = "";
    EXPECT_FALSE(fresh.can_apply());
}

// Apply needs two things at once: at least one real change, and number texts that parse in every
// message field in number mode. The message "12a" in number mode breaks the second rule from the
// start, so the weight change alone is not enough until that text is mended.
TEST(PropsEditorDraft, ApplyNeedsAChangeAndValidNumbers) {
    Dictionary f;
    const auto d1 = f.destination("d1", "12a");
    f.dictionary().destinations.at(d1).msg.mode = Mode::Integer;
    const auto g1 = f.group("g1", "Wing");
    auto state = state_for(f, Input{Input::Destination{d1}});
    EXPECT_EQ(state.draft.msg.text.value, "12a");
    EXPECT_EQ(state.draft.msg.mode.value, Mode::Integer);
    EXPECT_FALSE(state.can_apply());
    // A touched field equal to its common value is no change.
    state.draft.weight.touched = true;
    EXPECT_FALSE(state.can_apply());
    // A change with an invalid number draft (even untouched) keeps Apply off.
    state.draft.weight.value = 70;
    EXPECT_FALSE(state.can_apply());
    // The message is not marked as touched here, so the change that counts is still the weight of
    // 70, and the loop tests only whether the text is valid. An empty text is a valid number
    // draft, and so is a signed number with spaces around it.
    for (const std::string fixed : {"12", "", " -7 "}) {
        auto mended = state;
        mended.draft.msg.text.value = fixed;
        EXPECT_TRUE(mended.can_apply()) << fixed;
    }
    // One bad text for each rule: a sign without digits, twenty nines, which are beyond the range
    // of a 64-bit integer, and a space between digits, which trimming at the ends cannot remove.
    for (const std::string bad : {"+", "99999999999999999999", "1 2"}) {
        auto broken = state;
        broken.draft.msg.text.value = bad;
        EXPECT_FALSE(broken.can_apply()) << bad;
    }
    auto as_text = state;
    // Only number mode checks the text. Once the mode is text the draft is valid, and the pending
    // weight change can go through.
    as_text.draft.msg.switch_mode(Mode::Text);
    EXPECT_TRUE(as_text.can_apply());
    // A pending membership is a change.
    auto membership = state_for(f, Input{Input::Destination{f.destination("d2", "Ok")}});
    membership.membership->add({g1, DestinationId(ordered_uuid(1, 2))});
    EXPECT_TRUE(membership.can_apply());

    // Fields of the other kind never count: the level for groups, expand fields for destinations.
    auto group = state_for(f, Input{Input::Group{g1}});
    // The three parts are the shown value, the common value and the touched flag. With no common
    // value and the flag on, this would count as a change in any field that is looked at, so Apply
    // staying off shows that the level is left out for groups.
    group.draft.level = {DestinationLevelDraftValue{DestinationLevelDraftValue::Missing{"X"}}, std::nullopt, true};
    EXPECT_FALSE(group.can_apply());
    group.draft.expand_on_ambiguity_override.value = lib_model::dest_dict::model::AmbiguityOverride::Collapse;
    group.draft.expand_on_ambiguity_override.touched = true;
    EXPECT_TRUE(group.can_apply());
    auto destination = state_for(f, Input{Input::Destination{f.destination("d3", "Ok")}});
    // The mirror case: 5 with no common value, marked as touched, is a change by every measure
    // except that a destination does not have this field.
    destination.draft.expand_distance_m = {5.0f, std::nullopt, true};
    EXPECT_FALSE(destination.can_apply());
}

// Conversion depends on whether the mode was settled before the switch. A known mode converts at
// once. A mixed mode does not convert on the first choice, as the text may have been a number in
// one record and a text in another, but that choice settles it and the next switch converts.
TEST(PropsEditorDraft, SwitchingAModeConvertsAKnownOrTouchedText) {
    struct Case {
        std::string name;
        MessageFieldDraft field;
        std::vector<Mode> switches;
        std::string text;
        bool text_touched;
        bool changed;
    };
    const auto known = [](std::string text, Mode mode) {
        return MessageFieldDraft{DraftValue<std::string>::known(std::move(text)), DraftValue<Mode>::known(mode)};
    };
    // The text is common but the modes differ, and Text is only what is shown. Choosing Text is
    // therefore a change, though nothing on display moves.
    MessageFieldDraft mixed_mode{DraftValue<std::string>::known("Room 12"), DraftValue<Mode>::mixed(Mode::Text)};
    MessageFieldDraft all_mixed{DraftValue<std::string>::mixed(""), DraftValue<Mode>::mixed(Mode::Text)};
    const std::vector<Case> cases{
        {"a number to text loses its sign and zeros", known("+005", Mode::Integer), {Mode::Text}, "5", true, true},
        {"an invalid number to text empties it", known("12a", Mode::Integer), {Mode::Text}, "", true, true},
        {"a text to a number keeps the number in it", known("Room 12", Mode::Text), {Mode::Integer}, "12", true, true},
        {"the same mode changes nothing", known("Hall", Mode::Text), {Mode::Text}, "Hall", false, false},
        {"a mixed mode, first choice: no conversion, still a change", mixed_mode, {Mode::Text}, "Room 12", false, true},
        {"a mixed mode, first choice converts nothing", mixed_mode, {Mode::Integer}, "Room 12", false, true},
        {"a mixed mode, second choice converts",
         MessageFieldDraft{DraftValue<std::string>::known("+012"), DraftValue<Mode>::mixed(Mode::Text)},
         {Mode::Integer, Mode::Text},
         "12",
         true,
         true},
        {"a mixed text stays empty", all_mixed, {Mode::Integer, Mode::Text}, "", false, true},
    };
    for (const Case& c : cases) {
        MessageFieldDraft field = c.field;
        // The switches run in order on one copy, since the second depends on what the first left.
        // From "+012" with a mixed mode, Integer keeps the text as it is, and Text then reads it
        // as a number and writes "12".
        for (const Mode mode : c.switches) field.switch_mode(mode);
        EXPECT_EQ(field.text.value, c.text) << c.name;
        EXPECT_EQ(field.text.touched, c.text_touched) << c.name;
        // Every switch marks the mode as touched, even one to the mode already set. Whether that
        // is a change is decided in changed(): for "Hall" the mode still equals its common value,
        // so the answer is no.
        EXPECT_TRUE(field.mode.touched) << c.name;
        EXPECT_EQ(field.changed(), c.changed) << c.name;
    }
}

TEST(PropsEditorDraft, LevelValuesAndLabels) {
    Dictionary f;
    const auto& ui = lib_model::commands::english_context();
    const auto d1 = f.destination("d1", "Hall");
    auto& d = f.dictionary().destinations.at(d1);
    d.level_code = "Elsewhere";  // ignored beside a key
    EXPECT_EQ(DestinationLevelDraftValue::of(d), (DestinationLevelDraftValue{DestinationLevelDraftValue::Level{f.ground}}));
    // Without a key the code decides. It is trimmed first, so " B2 " becomes a missing level named
    // B2, and a code of spaces alone counts as no level at all.
    d.level_key = std::nullopt;
    d.level_code = " B2 ";
    const auto missing = DestinationLevelDraftValue::of(d);
    EXPECT_EQ(missing, (DestinationLevelDraftValue{DestinationLevelDraftValue::Missing{"B2"}}));
    d.level_code = "  ";
    EXPECT_EQ(DestinationLevelDraftValue::of(d), DestinationLevelDraftValue{});

    EXPECT_EQ(destination_level_label(f.model, missing, ui), ui.text("level-missing", {{"code", "B2"}}));
    EXPECT_EQ(destination_level_label(f.model, {}, ui), "Unassigned");
    EXPECT_EQ(destination_level_label(f.model, {DestinationLevelDraftValue::Level{f.ground}}, ui),
              lib_gui::views::level_text(ui, *f.model.levels.find(f.ground)));
    // A key that is not among the model's levels is not the same as no level: it gets the
    // "missing" label, with the uuid standing where the code would be, so the user can see that
    // something is still set.
    const LevelKey gone(ordered_uuid(6, 1));
    EXPECT_EQ(destination_level_label(f.model, {DestinationLevelDraftValue::Level{gone}}, ui),
              ui.text("level-missing", {{"code", fmt::format("{}", gone.uuid())}}));
}

TEST(PropsEditorDraft, AlignedRowPutsTheEditorBesideALabelColumn) {
    lib_gui::testing::Headless headless;
    struct Seen {
        ImVec2 start;
        float available = 0;
        ImVec2 editor_min;
        ImVec2 editor_max;
        std::vector<ImDrawVert> stripe;
        int vertices_before = 0;
    };
    // Draws one row in a frame of its own and copies out what is needed. The vertices are copied
    // inside the frame, while the draw list still holds them, and the count taken before the row
    // separates its vertices from those the window drew earlier.
    const auto row = [&](const std::string& label, bool striped, float width) {
        Seen seen;
        headless.window_frame([&] {
            seen.start = ImGui::GetCursorScreenPos();
            seen.available = ImGui::GetContentRegionAvail().x;
            ImDrawList* draw = ImGui::GetWindowDrawList();
            seen.vertices_before = draw->VtxBuffer.Size;
            aligned_destination_row(
                headless.ctx(), label, striped,
                [&] {
                    // The button is 40 high, taller than one line of label text, so the height of
                    // the row is the height of the editor, and the stripe can be checked against
                    // the button's bottom edge.
                    ImGui::Button("Edit", ImVec2(60.0f, 40.0f));
                    seen.editor_min = ImGui::GetItemRectMin();
                    seen.editor_max = ImGui::GetItemRectMax();
                },
                width);
            for (int i = seen.vertices_before; i < seen.vertices_before + 4 && i < draw->VtxBuffer.Size; ++i) {
                seen.stripe.push_back(draw->VtxBuffer[i]);
            }
        });
        return seen;
    };
    const Seen striped = row("Weight", true, 120.0f);
    EXPECT_FLOAT_EQ(striped.editor_min.x, striped.start.x + 120.0f + kAlignedRowSpacing);
    EXPECT_FLOAT_EQ(striped.editor_min.y, striped.start.y);
    // The stripe is painted first (behind), across the area and as high as the row.
    ASSERT_EQ(striped.stripe.size(), 4u);
    const std::uint32_t faint = headless.ctx().visuals().faint_bg_color.to_imgui();
    for (const ImDrawVert& v : striped.stripe) EXPECT_EQ(v.col, faint);
    EXPECT_FLOAT_EQ(striped.stripe[0].pos.x, striped.start.x);
    EXPECT_FLOAT_EQ(striped.stripe[0].pos.y, striped.start.y);
    // A plain filled rectangle has four vertices, going round from the top left, so index 0 is the
    // top left corner and index 2 the bottom right. These two fix the whole stripe.
    EXPECT_FLOAT_EQ(striped.stripe[2].pos.x, striped.start.x + striped.available);
    EXPECT_FLOAT_EQ(striped.stripe[2].pos.y, striped.editor_max.y);

    // A label wider than the column pushes the editor; a plain row paints no stripe first.
    const Seen plain = row("A label much wider than the column", false, 20.0f);
    EXPECT_GT(plain.editor_min.x, plain.start.x + 20.0f + kAlignedRowSpacing);
    for (const ImDrawVert& v : plain.stripe) EXPECT_NE(v.col, faint);
}

}  // namespace

}  // namespace dest_dict_props_draft_test
