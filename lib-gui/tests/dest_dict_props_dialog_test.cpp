// The dictionary's properties dialog: title, confirm text and width per input, the
// field rows' markers and hints, the membership section's lists and actions, the
// command of an Apply, the reveal after Create, and the dialog drawn in the editor's
// frame with Create, Apply, Cancel and Escape.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dest_dict_editor_fixture.hpp"
#include "lib_gui/editors/dest_dict_editor/membership_section.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_dialog.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_field_rows.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/layout_checks.hpp"
#include "lib_gui/testing/screen_text.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"

namespace dest_dict_props_dialog_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
namespace ddf = dest_dict_editor_fixture;
using PropsInput = dde::DestinationPropsEditorInput;
using lib_gui::testing::Headless;
using lib_gui::testing::Input;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::dest_dict::model::DestinationGroupMembership;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtomMode;
using lib_model::messenger::Msg;

// Builds the dialog's state from the model. If that yields nothing, the test is marked as failed
// and a default state is returned, so callers never dereference an empty result. EXPECT is used
// because ASSERT cannot return from a function that has a value to give back.
dde::DestinationPropsEditorState props_dialog_state_for(const lib_model::model::Model& model, PropsInput input) {
    auto state = dde::DestinationPropsEditorState::from_model(std::move(input), model);
    EXPECT_TRUE(state);
    return state ? *state : dde::DestinationPropsEditorState{};
}

// Keeps only the messages that run a model command, in sending order. An empty result therefore
// means that no command was sent; other messages may still have been.
std::vector<std::string> props_dialog_history_labels(const std::vector<Msg>& sent) {
    std::vector<std::string> labels;
    for (const Msg& msg : sent) {
        if (const auto* run = std::get_if<Msg::ExecuteModelCommand>(&msg.kind)) {
            labels.push_back(dest_dict_fixture::label_of(run->command));
        }
    }
    return labels;
}

TEST(PropsDialog, TitleConfirmWidthAndCountPerInput) {
    // These ids belong to no dictionary. The functions under test look only at the input, so no
    // model is needed.
    const DestinationId a(dest_dict_fixture::ordered_uuid(1, 1));
    const DestinationId b(dest_dict_fixture::ordered_uuid(1, 2));
    const DestinationGroupId g(dest_dict_fixture::ordered_uuid(2, 1));
    const DestinationGroupId h(dest_dict_fixture::ordered_uuid(2, 2));
    // content_width is the width of the application window, width is what the dialog should get in
    // it.
    struct Case {
        PropsInput input;
        std::string title;
        std::string confirm;
        float content_width;
        float width;
        std::size_t count;
    };
    // A single item's dialog follows the window between two bounds: 300 gives 240, 200 gives no
    // less than 180, and 2000 gives no more than 780. The inputs for several items stay at 400
    // even at 2000. The count is the number of ids held.
    const std::vector<Case> cases{
        {{PropsInput::NewDestination{}}, "dictionary-new-title", "common-create", 1000.0f, 400.0f, 1},
        {{PropsInput::Destination{a}}, "dictionary-edit-title", "common-apply", 300.0f, 240.0f, 1},
        {{PropsInput::Destination{a}}, "dictionary-edit-title", "common-apply", 200.0f, 180.0f, 1},
        {{PropsInput::Destination{a}}, "dictionary-edit-title", "common-apply", 2000.0f, 780.0f, 1},
        {{PropsInput::Group{g}}, "dictionary-edit-group-title", "common-apply", 2000.0f, 780.0f, 1},
        {{PropsInput::Destinations{{a, b, DestinationId(dest_dict_fixture::ordered_uuid(1, 9))}}},
         "dictionary-edit-selection-title", "common-apply", 2000.0f, 400.0f, 3},
        {{PropsInput::Groups{{g, h}}}, "dictionary-edit-groups-title", "common-apply", 2000.0f, 400.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " at " + std::to_string(c.content_width));
        EXPECT_EQ(dde::props_editor_title_id(c.input).view(), c.title);
        EXPECT_EQ(dde::props_editor_confirm_id(c.input).view(), c.confirm);
        // The dialog's width, as its modal is given it in a window that wide.
        Headless gui(ImVec2(c.content_width, 800.0f));
        // Starts at 0, which no case expects, so the comparison fails if the frame never runs the
        // callback.
        float width = 0.0f;
        gui.frame([&] { width = lib_gui::width(dde::props_editor_preferred_width(c.input)); });
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_EQ(dde::props_editor_item_count(c.input), c.count);
    }
}

TEST(PropsDialog, FieldMarkersAndMessageHints) {
    using Marker = dde::PropsFieldMarker;
    // The draft holds the value, the common value and the touched flag. As the value is itself
    // optional, the common value has two layers: an empty outer one means the items differ, while
    // an empty inner one means they all agree on having no value.
    struct MarkerCase {
        const char* what;
        dde::DraftValue<std::optional<float>> draft;
        Marker marker;
    };
    // NaN compares unequal to itself, so a touched NaN counts as a change even against a common
    // NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For a known common value the marker needs both the touched flag and a difference: 5 against
    // 5 stays unmarked when touched, 6 against 5 is marked. For mixed values touching is enough,
    // since there is no common value to compare with.
    const std::vector<MarkerCase> markers{
        {"mixed, untouched", {std::nullopt, std::nullopt, false}, Marker::Mixed},
        {"mixed, touched", {std::nullopt, std::nullopt, true}, Marker::Changed},
        {"known, untouched", {5.0f, std::optional<float>(5.0f), false}, Marker::None},
        {"known, touched, same value", {5.0f, std::optional<float>(5.0f), true}, Marker::None},
        {"known, touched, other value", {6.0f, std::optional<float>(5.0f), true}, Marker::Changed},
        {"known absent, touched on", {6.0f, std::make_optional(std::optional<float>()), true}, Marker::Changed},
        {"NaN equals nothing", {nan, std::optional<float>(nan), true}, Marker::Changed},
    };
    for (const auto& c : markers) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dde::props_field_marker(c.draft), c.marker);
    }

    // markers says whether mixed values are pointed out, optional whether the field may be left
    // empty. Both are passed to the hint, but the mode label takes only markers.
    struct HintCase {
        const char* what;
        dde::MessageFieldDraft draft;
        bool markers;
        bool optional;
        std::string hint;
        std::string mode;
        bool invalid;
    };
    // Builds an untouched field. A common text or common mode of nullopt stands for selected items
    // that differ in it.
    const auto text_field = [](std::string text, std::optional<std::string> common, MessageAtomMode mode,
                               std::optional<MessageAtomMode> mode_common) {
        dde::MessageFieldDraft d;
        d.text = {std::move(text), std::move(common), false};
        d.mode = {mode, mode_common, false};
        return d;
    };
    // The rows show which hint wins. Mixed text comes before the "empty clears" hint, but only
    // with markers on; number mode also comes before "empty clears"; the plain message hint is
    // left for a required text field. A number is invalid only in number mode: "12a" fails, while
    // " -4 " and a blank text pass.
    const std::vector<HintCase> hints{
        {"mixed text with markers", text_field("", std::nullopt, MessageAtomMode::Text, MessageAtomMode::Text), true,
         true, "dictionary-mixed-values", "message-mode-text-short", false},
        {"mixed text without markers", text_field("", std::nullopt, MessageAtomMode::Text, MessageAtomMode::Text),
         false, true, "dictionary-empty-clears", "message-mode-text-short", false},
        {"number mode", text_field("", std::string(), MessageAtomMode::Integer, MessageAtomMode::Integer), true, true,
         "dictionary-enter-number", "message-mode-number-short", false},
        {"mixed mode", text_field("", std::string(), MessageAtomMode::Text, std::nullopt), true, false,
         "message-sort-message", "common-mixed", false},
        {"digits then a letter", text_field("12a", std::string("12a"), MessageAtomMode::Integer, MessageAtomMode::Integer),
         false, false, "dictionary-enter-number", "message-mode-number-short", true},
        {"negative with spaces", text_field(" -4 ", std::string(" -4 "), MessageAtomMode::Integer, MessageAtomMode::Integer),
         false, false, "dictionary-enter-number", "message-mode-number-short", false},
        {"blank number", text_field("  ", std::string("  "), MessageAtomMode::Integer, MessageAtomMode::Integer), false,
         false, "dictionary-enter-number", "message-mode-number-short", false},
        {"text mode never invalid", text_field("12a", std::string("12a"), MessageAtomMode::Text, MessageAtomMode::Text),
         false, false, "message-sort-message", "message-mode-text-short", false},
    };
    for (const auto& c : hints) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dde::props_message_field_hint(c.draft, c.markers, c.optional).view(), c.hint);
        EXPECT_EQ(dde::props_message_mode_label(c.draft, c.markers).view(), c.mode);
        EXPECT_EQ(dde::props_message_number_invalid(c.draft), c.invalid);
    }
}

// Zeta and alpha are both in g1 (byte order lists Zeta first); twin labels order by id.
struct MembershipDialogFixture : dest_dict_fixture::Dictionary {
    DestinationId alpha = destination("d1", "alpha");
    DestinationId zeta = destination("d2", "Zeta");
    // Created before twin_a although its id is larger, so a list in creation order would show the
    // two the wrong way round.
    DestinationId twin_b = destination("d4", "Twin");
    DestinationId twin_a = destination("d3", "Twin");
    // Belongs to no group, so it is the one destination that g1's dialog can still offer.
    DestinationId lone = destination("d5", "Lone");
    DestinationGroupId g1 = group("g1", "Wing");
    DestinationGroupId g2 = group("g2", "Block");
    MembershipDialogFixture() {
        for (auto d : {alpha, zeta, twin_b, twin_a}) member(g1, d);
        member(g2, alpha);
    }
    // Gives the labels in view order, with " +" after a pending addition and " -" after a pending
    // removal, so one comparison covers order, content and state.
    std::vector<std::string> labels(const dde::MembershipSectionView& view) const {
        std::vector<std::string> out;
        for (const auto& row : view.rows) {
            out.push_back(row.label + (row.state == dde::MembershipRowState::Added     ? " +"
                                       : row.state == dde::MembershipRowState::Removed ? " -"
                                                                                        : ""));
        }
        return out;
    }
};

TEST(PropsDialogMembership, ListsSortsExcludesAndOffers) {
    MembershipDialogFixture f;
    auto group_state = props_dialog_state_for(f.model, PropsInput{PropsInput::Group{f.g1}});
    auto view = dde::membership_section_view(f.model, group_state);
    // The view is optional, so the test stops here rather than read an empty one.
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->for_group);
    // Upper-case letters come before lower-case ones in byte order: T, then Z, then a.
    EXPECT_EQ(f.labels(*view), (std::vector<std::string>{"Twin", "Twin", "Zeta", "alpha"}));
    EXPECT_EQ(view->rows[0].membership.dest_id, f.twin_a);  // the smaller id first
    // Members already listed are excluded from what can be added; lone is not listed, so it stays
    // available.
    EXPECT_TRUE(view->excluded.contains(DestinationNodeRef::destination(f.zeta)));
    EXPECT_FALSE(view->excluded.contains(DestinationNodeRef::destination(f.lone)));
    EXPECT_TRUE(view->can_add);

    // Remove, then Undo on the same row; add a destination, then Undo it.
    dde::click_membership_row(group_state, view->rows[2]);
    // The view is a snapshot of model and draft, so it is fetched again after each action. Zeta
    // keeps its place while marked as removed, which is why index 2 still finds it for the Undo.
    view = dde::membership_section_view(f.model, group_state);
    EXPECT_EQ(f.labels(*view), (std::vector<std::string>{"Twin", "Twin", "Zeta -", "alpha"}));
    // The same call now undoes, because the row passed in carries the Removed state.
    dde::click_membership_row(group_state, view->rows[2]);
    view = dde::membership_section_view(f.model, group_state);
    EXPECT_EQ(f.labels(*view), (std::vector<std::string>{"Twin", "Twin", "Zeta", "alpha"}));
    dde::add_membership_node(group_state, DestinationNodeRef::group(f.g2));  // wrong kind: ignored
    dde::add_membership_node(group_state, DestinationNodeRef::destination(f.lone));
    view = dde::membership_section_view(f.model, group_state);
    // The new row is sorted in with the others instead of appended: "Lone" comes before "Twin" and
    // lands at index 0, where the next click expects it.
    EXPECT_EQ(f.labels(*view), (std::vector<std::string>{"Lone +", "Twin", "Twin", "Zeta", "alpha"}));
    EXPECT_FALSE(view->can_add);  // every destination is listed now
    // Undoing an addition takes the row away altogether, unlike undoing a removal, which leaves it
    // in the list.
    dde::click_membership_row(group_state, view->rows[0]);
    view = dde::membership_section_view(f.model, group_state);
    EXPECT_EQ(f.labels(*view), (std::vector<std::string>{"Twin", "Twin", "Zeta", "alpha"}));

    // A destination in every group offers nothing; a removed group is not offered.
    auto dest_state = props_dialog_state_for(f.model, PropsInput{PropsInput::Destination{f.alpha}});
    view = dde::membership_section_view(f.model, dest_state);
    EXPECT_EQ(f.labels(*view), (std::vector<std::string>{"Block", "Wing"}));
    EXPECT_FALSE(view->can_add);
    // Row 0 is "Block", the group g2. Once marked as removed it stays excluded, so it comes back
    // through Undo on its row and not by being added a second time.
    dde::click_membership_row(dest_state, view->rows[0]);
    view = dde::membership_section_view(f.model, dest_state);
    EXPECT_TRUE(view->excluded.contains(DestinationNodeRef::group(f.g2)));

    // A group deleted meanwhile leaves the list although the draft still names it.
    auto lone_state = props_dialog_state_for(f.model, PropsInput{PropsInput::Destination{f.lone}});
    // lone starts without memberships, which still gives a section, only one without rows. That
    // differs from several destinations, which give no section at all.
    EXPECT_TRUE(dde::membership_section_view(f.model, lone_state)->rows.empty());
    dde::add_membership_node(lone_state, DestinationNodeRef::group(f.g2));
    EXPECT_EQ(f.labels(*dde::membership_section_view(f.model, lone_state)), (std::vector<std::string>{"Block +"}));
    // Erased from the model only; the draft's pending addition of g2 is left as it was. The view
    // has to check the draft against the current groups, or it would list a group that no longer
    // exists.
    f.dictionary().groups.erase(f.g2);
    EXPECT_TRUE(dde::membership_section_view(f.model, lone_state)->rows.empty());

    // Several destinations have no section.
    EXPECT_FALSE(dde::membership_section_view(
        f.model, props_dialog_state_for(f.model, PropsInput{PropsInput::Destinations{{f.alpha, f.zeta}}})));
}

// The scroll height is cut to whole rows. Five rows take 5 · 18 + 4 · 3 = 102, and a sixth would
// need 123, more than the 122 available. At a height of 50 only 50 − 14 − 16 − 8 = 12 remains,
// less than one row.
TEST(PropsDialogMembership, Heights) {
    struct Case {
        float granted;
        bool can_add;
        float list;
    };
    // Interaction height 18, small text 12.
    const std::vector<Case> cases{{100.0f, true, 160.0f}, {300.0f, true, 274.0f}, {300.0f, false, 258.0f},
                                  {190.0f, false, 160.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.granted);
        EXPECT_FLOAT_EQ(dde::membership_list_height(c.granted, 18.0f, 12.0f, c.can_add), c.list);
    }
    // 160 high, stroke 1, text 16, rows 18 apart by 3: 160 − 14 − 16 − 8 = 122 → 5 rows = 102.
    EXPECT_FLOAT_EQ(dde::membership_scroll_height(160.0f, 1.0f, 16.0f, 18.0f), 102.0f);
    // Below one row the height stays as it is.
    EXPECT_FLOAT_EQ(dde::membership_scroll_height(50.0f, 1.0f, 16.0f, 18.0f), 12.0f);
}

// Each state is taken when its dialog would open, while the command is worked out from the model
// as it is at Apply. The deletions in between check that entries that are gone are dropped from
// the edit.
TEST(PropsDialog, ApplyCommandFromTheCurrentModel) {
    ddf::Tree tree;
    // The model moves into the handle; the tree's ids are plain values and stay usable afterwards.
    auto handle = dde::ModelHandle::make(std::move(tree.model));
    // The read guard ends with the lambda, so no read is still held when the test writes through
    // the handle further down.
    auto state = [&](PropsInput input) {
        auto guard = handle.read();
        return props_dialog_state_for(*guard, std::move(input));
    };
    // Nothing changed: no command.
    auto unchanged = state(PropsInput{PropsInput::Destination{tree.d1}});
    EXPECT_FALSE(dde::props_editor_apply_command(handle, unchanged));
    // A pending membership alone gives the properties command.
    auto joined = state(PropsInput{PropsInput::Destination{tree.d7}});
    // The pair is group first, then destination. No field of the draft is touched, so the
    // membership is the only reason this dialog can apply.
    joined.membership->add({tree.a, tree.d7});
    ASSERT_TRUE(joined.can_apply());
    auto command = dde::props_editor_apply_command(handle, joined);
    ASSERT_TRUE(command);
    EXPECT_EQ(dest_dict_fixture::label_of(*command), "history-update-destination-dictionary");
    // A weight edit of several destinations, one deleted meanwhile.
    auto several = state(PropsInput{PropsInput::Destinations{{tree.d1, tree.d2}}});
    // Value and touched flag are set together, as an edit in the dialog would leave them. The
    // value alone would not count as an edit.
    several.draft.weight.value = 70;
    several.draft.weight.touched = true;
    // The write guard is a temporary that ends with this statement, before the next call reads the
    // model.
    handle.write()->destination_dictionary_mut().destinations.erase(tree.d2);
    // The state still names d2, but d1 remains, so there is still something to update.
    command = dde::props_editor_apply_command(handle, several);
    ASSERT_TRUE(command);
    EXPECT_EQ(dest_dict_fixture::label_of(*command), "history-update-destination-properties");
    // Both deleted: nothing is left to apply.
    handle.write()->destination_dictionary_mut().destinations.erase(tree.d1);
    EXPECT_FALSE(dde::props_editor_apply_command(handle, several));
    // The membership's group deleted meanwhile: nothing is left of the change.
    handle.write()->destination_dictionary_mut().groups.erase(tree.a);
    // d7 itself still exists. Its only pending change pointed to the erased group, so no command
    // is left.
    EXPECT_FALSE(dde::props_editor_apply_command(handle, joined));
}

TEST(PropsDialog, RevealAfterCreate) {
    using dde::ActivityFilter;
    using dde::AttachedFilter;
    using dde::BoundedFilter;
    // active is the activity of the created destination. The fields ending in _after are the
    // filters expected once it has been revealed.
    struct Case {
        ActivityFilter activity;
        AttachedFilter attached;
        BoundedFilter bounded;
        bool active;
        ActivityFilter activity_after;
        AttachedFilter attached_after;
        BoundedFilter bounded_after;
    };
    // A filter changes only if it would hide the new destination, which counts as detached and
    // unbound. All stays All, and Detached and Unbound stay too. Activity follows the destination:
    // Active turns to Inactive for an inactive one, and Inactive to Active for an active one.
    const std::vector<Case> cases{
        {ActivityFilter::All, AttachedFilter::All, BoundedFilter::All, true, ActivityFilter::All, AttachedFilter::All,
         BoundedFilter::All},
        {ActivityFilter::Active, AttachedFilter::Attached, BoundedFilter::Bound, false, ActivityFilter::Inactive,
         AttachedFilter::Detached, BoundedFilter::Unbound},
        {ActivityFilter::Inactive, AttachedFilter::Detached, BoundedFilter::Unbound, true, ActivityFilter::Active,
         AttachedFilter::Detached, BoundedFilter::Unbound},
    };
    const DestinationId created(dest_dict_fixture::ordered_uuid(1, 42));
    for (const Case& c : cases) {
        // The filters, selections, anchors and group scroll target are filled first, so the checks
        // below see them being reset and not merely their initial values.
        dde::DestinationDictionaryEditorState s;
        s.group_tree_selection = {dde::GroupTreeSelection::group(DestinationGroupId(dest_dict_fixture::ordered_uuid(2, 1)))};
        s.group_anchor_row = 3;
        s.search_text = "find";
        s.level_filter = {"L1"};
        s.activity_filter = c.activity;
        s.attached_filter = c.attached;
        s.bounded_filter = c.bounded;
        s.destination_selection = {DestinationId(dest_dict_fixture::ordered_uuid(1, 1))};
        s.destination_anchor_row = 2;
        s.scroll_to_group = DestinationGroupId(dest_dict_fixture::ordered_uuid(2, 1));
        dde::reveal_new_destination(s, created, c.active);
        EXPECT_TRUE(s.group_selection_is_root_only());
        EXPECT_FALSE(s.group_anchor_row);
        EXPECT_TRUE(s.search_text.empty());
        EXPECT_TRUE(s.level_filter.empty());
        EXPECT_EQ(s.activity_filter, c.activity_after);
        EXPECT_EQ(s.attached_filter, c.attached_after);
        EXPECT_EQ(s.bounded_filter, c.bounded_after);
        // The old selection is replaced, not extended, and the anchor rows are cleared because
        // they refer to rows of the earlier lists.
        EXPECT_EQ(s.destination_selection, (std::set<DestinationId>{created}));
        EXPECT_FALSE(s.destination_anchor_row);
        EXPECT_EQ(s.scroll_to_destination, created);
        // The pending scroll to a group is dropped, so the new destination is the only scroll
        // target left.
        EXPECT_FALSE(s.scroll_to_group);
        EXPECT_EQ(s.active_bucket, dde::ActiveBucket::Destinations);
    }
}

// The editor's window with the dialog over it; the modal's frame for clicks.
struct PropsDialogDriver {
    // Held by reference, so the editor must outlive the driver.
    ddf::EditorOver& over;
    Headless gui{ImVec2(1600, 1000)};
    // Passed to show_window, which may clear it; a test can thus tell closing the window from
    // closing just the dialog.
    bool open = true;

    // Sets the keyboard scope before each drawing of the window, so that keys such as Escape are
    // handled for the dictionary's window.
    void draw() {
        lib_gui::views::set_active_scope(
            gui.ctx(), lib_gui::views::KeyboardScope{
                           lib_gui::views::KeyboardScope::DestinationDictionaryWindow{}});
        over.ed().show_window(gui.ctx(), open);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame([&] { draw(); });
    }
    // Finds the modal by its name, made of a fixed text and the editor's widget id. Before the
    // modal is first drawn the result is an empty rectangle of width 0. Dear ImGui keeps a
    // window's record after it closes, so whether the dialog is open is read from props_editor
    // instead.
    ImRect modal_rect() {
        const auto id = over.ed().widget_id("destination_props_editor_modal");
        ImGuiWindow* window =
            ImGui::FindWindowByName(("destination_props_editor_modal_" + std::to_string(id.value)).c_str());
        return window != nullptr ? window->Rect() : ImRect();
    }
    // The footer's buttons: the confirm button on the left, Cancel on the right.
    void click_confirm() {
        // The point lies 23 in from the left edge and 24 up from the bottom. For a modal of 400 by
        // 300 at the origin that is (23, 276).
        const ImRect r = modal_rect();
        gui.click(ImVec2(r.Min.x + 15.0f + 8.0f, r.Max.y - 15.0f - 9.0f), [&] { draw(); }, false);
    }
    void click_cancel() {
        // The mirror image of the confirm click: 23 in from the right edge, so (377, 276) in a
        // modal of 400 by 300 at the origin.
        const ImRect r = modal_rect();
        gui.click(ImVec2(r.Max.x - 15.0f - 8.0f, r.Max.y - 15.0f - 9.0f), [&] { draw(); }, false);
    }
};

// Remove on each row of a group's membership list marks that row's membership, while
// the rows the section draws (made anew in each frame) lie elsewhere in every frame:
// each frame's rows are kept here, as the planner's allocations may place them.
TEST(PropsDialogMembership, RemoveActsOnItsRowWhileTheRowsMove) {
    ddf::Tree tree;
    const DestinationGroupId group = tree.a;
    ddf::EditorOver over(std::move(tree.model));
    PropsDialogDriver driver{over};
    over.ed().open_destination_props_editor(PropsInput{PropsInput::Group{group}});
    ASSERT_TRUE(over.st().props_editor);
    // Keeping every view alive stops its memory from being used again, so the section's next rows
    // get other addresses. A button whose identity came from its row's address would change
    // between press and release, and the click would be lost.
    std::vector<dde::MembershipSectionView> kept_rows;
    // Draws the window, then stores a view of the same state. It returns early if the dialog has
    // closed, as there is no state left to read then.
    const auto draw = [&] {
        driver.draw();
        if (!over.st().props_editor) return;
        auto model = over.model.read();
        if (auto view = dde::membership_section_view(*model, *over.st().props_editor)) {
            kept_rows.push_back(std::move(*view));
        }
    };
    for (int i = 0; i < 4; ++i) driver.gui.frame(draw);
    // Taken once, before any removal. Removed rows keep their places, so the index also fits the
    // rows drawn later.
    std::vector<dde::MembershipListRow> rows;
    {
        auto model = over.model.read();
        rows = dde::membership_section_view(*model, *over.st().props_editor)->rows;
    }
    ASSERT_EQ(rows.size(), 3u);
    // The caption is looked up in the current language, so the search matches what is drawn.
    const std::string remove = lib_gui::i18n::text(driver.gui.ctx(), "dictionary-remove");
    const std::string modal = "destination_props_editor_modal";
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(rows[row].label);
        // The rows above show Undo now: the topmost Remove is this row's.
        auto buttons = lib_gui::testing::find_all_drawn_text(remove, modal);
        // Each earlier pass turned one Remove into Undo: of three rows, 3, then 2, then 1 still
        // show it.
        ASSERT_EQ(buttons.size(), rows.size() - row);
        // Compares positions on the screen, so the order in which the texts were found does not
        // matter.
        const auto top = std::ranges::min_element(
            buttons, [](const auto& a, const auto& b) { return a.rect.min.y < b.rect.min.y; });
        driver.gui.click(ImVec2(top->center().x, top->center().y), draw, false);
        // One more frame, so the clicked row already shows Undo when the next pass searches for
        // Remove.
        driver.gui.frame(draw);
        ASSERT_TRUE(over.st().props_editor && over.st().props_editor->membership);
        const auto& removed = over.st().props_editor->membership->removed;
        // The count shows that the click marked exactly one more membership, the next check that
        // it was the right one.
        EXPECT_EQ(removed.size(), row + 1);
        EXPECT_TRUE(removed.contains(rows[row].membership));
    }
}

TEST(PropsDialog, CreateSendsOneCommandAndRevealsTheDestination) {
    ddf::Tree tree;
    ddf::EditorOver over(std::move(tree.model));
    PropsDialogDriver driver{over};
    // This search text and filter would hide the new destination, so the checks at the end show
    // that Create also reveals it.
    over.st().search_text = "zzz";
    over.st().bounded_filter = dde::BoundedFilter::Bound;
    over.ed().open_destination_props_editor(PropsInput{PropsInput::NewDestination{}});
    ASSERT_TRUE(over.st().props_editor);
    // Order of the values: current text, common text, touched. The draft is written directly
    // instead of typing into the dialog.
    over.st().props_editor->draft.msg.text = {" Atrium ", std::string(), true};
    over.st().props_editor->draft.weight = {150, 50u, true};
    driver.frames(4);
    EXPECT_GT(driver.modal_rect().GetWidth(), 0.0f);
    (void)over.sent();
    driver.click_confirm();
    EXPECT_FALSE(over.st().props_editor);
    // Each call to sent() hands over the messages since the last one. The call before the click
    // dropped the earlier ones, so these come from Create alone.
    const auto sent = over.sent();
    EXPECT_EQ(props_dialog_history_labels(sent), (std::vector<std::string>{"history-create-destination"}));
    // The new id is made during Create and not known to the test, so it is read from the selection
    // and compared with the scroll target.
    ASSERT_EQ(over.st().destination_selection.size(), 1u);
    EXPECT_EQ(over.st().scroll_to_destination, *over.st().destination_selection.begin());
    EXPECT_TRUE(over.st().search_text.empty());
    EXPECT_EQ(over.st().bounded_filter, dde::BoundedFilter::Unbound);
}

TEST(PropsDialog, ApplyCancelAndEscapeOnAnOpenDialog) {
    ddf::Tree tree;
    ddf::EditorOver over(std::move(tree.model));
    PropsDialogDriver driver{over};
    // Several destinations with one mixed field touched: Apply sends one update.
    over.ed().open_destination_props_editor(*PropsInput::destination_selection({tree.d1, tree.d3}));
    // Two distinct ids make the input one for several destinations, not a single destination's
    // dialog.
    ASSERT_TRUE(over.st().props_editor);
    EXPECT_TRUE(over.st().props_editor->input.is<PropsInput::Destinations>());
    driver.frames(4);
    EXPECT_TRUE(over.st().props_editor);  // stays open while nothing happens
    over.st().props_editor->draft.weight = {90, 50u, true};
    // Lets the dialog draw once with the edited draft before its confirm button is clicked.
    driver.frames(1);
    (void)over.sent();
    driver.click_confirm();
    EXPECT_FALSE(over.st().props_editor);
    EXPECT_EQ(props_dialog_history_labels(over.sent()),
              (std::vector<std::string>{"history-update-destination-properties"}));

    // Cancel writes nothing.
    over.ed().open_destination_props_editor(PropsInput{PropsInput::Group{tree.a}});
    // An edit is pending on purpose: with an unchanged draft, an empty list of commands would say
    // nothing about Cancel.
    over.st().props_editor->draft.weight = {90, 50u, true};
    driver.frames(4);
    driver.click_cancel();
    EXPECT_FALSE(over.st().props_editor);
    EXPECT_TRUE(props_dialog_history_labels(over.sent()).empty());

    // Escape closes it without writing; the window stays open.
    over.ed().open_destination_props_editor(PropsInput{PropsInput::Destination{tree.d1}});
    over.st().props_editor->draft.weight = {90, 50u, true};
    driver.frames(4);
    // Escape has an edit to discard as well, and it must close only the dialog, leaving the
    // window's open flag set.
    driver.gui.press_key(lib_gui::Key::Escape, [&] { driver.draw(); }, false);
    EXPECT_FALSE(over.st().props_editor);
    EXPECT_TRUE(driver.open);
    EXPECT_TRUE(props_dialog_history_labels(over.sent()).empty());

    // Opening for ids that are all gone leaves no dialog.
    over.ed().open_destination_props_editor(
        PropsInput{PropsInput::Destination{DestinationId(dest_dict_fixture::ordered_uuid(1, 99))}});
    EXPECT_FALSE(over.st().props_editor);
}

// Every kind of input's dialog fits its width (no sideways scrolling), at a large and a
// small application window, and in the window's own layout rules.
TEST(PropsDialog, EveryDialogFitsItsWidth) {
    // The inputs are built before the model is moved into the editor. Together they cover a new
    // destination, one destination, one group, several destinations and several groups.
    ddf::Tree tree;
    const std::vector<PropsInput> inputs{PropsInput{PropsInput::NewDestination{}},
                                         PropsInput{PropsInput::Destination{tree.d1}},
                                         PropsInput{PropsInput::Group{tree.a}},
                                         *PropsInput::destination_selection({tree.d1, tree.d3}),
                                         *PropsInput::group_selection({tree.a, tree.b})};
    ddf::EditorOver over(std::move(tree.model));
    for (const ImVec2 display : {ImVec2(1800, 1100), ImVec2(1280, 800)}) {
        // A new driver brings its own interface context for each size, while the editor and its
        // state are shared by both passes.
        PropsDialogDriver driver{over};
        driver.frames(1);
        ImGui::GetIO().DisplaySize = display;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            over.ed().open_destination_props_editor(inputs[i]);
            // Dear ImGui settles the size of a window that fits its content over several frames,
            // so the layout is measured only after a few.
            driver.frames(5);
            ASSERT_TRUE(over.st().props_editor) << i;
            const ImRect dialog = driver.modal_rect();
            EXPECT_GT(dialog.GetWidth(), 0.0f) << i;
            const auto faults = lib_gui::testing::layout_faults(driver.gui.ctx());
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(faults.empty()) << "input " << i << " at " << display.x << ": " << faults.front();
            // Closes the dialog by dropping its state, without a command. The two frames that
            // follow let the modal disappear before the next input opens its own.
            over.st().props_editor.reset();
            driver.frames(2);
        }
    }
}

}  // namespace

}  // namespace dest_dict_props_dialog_test
