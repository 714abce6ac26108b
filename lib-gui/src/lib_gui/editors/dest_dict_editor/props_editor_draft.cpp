/*
 * Turns model records into the draft that the properties dialog edits, and holds the rules for
 * changing and judging that draft. The two selection constructors reduce a list of ids to one
 * input variant; `from_model` then looks the records up, fills the fields through the common-value
 * helpers and, for a single item, copies its memberships. From there the draft stands on its own:
 * `switch_mode` edits a message field and `can_apply` weighs the values against the common ones
 * recorded at the start. Only `destination_level_label` goes back to the model, to find a level's
 * caption.
 */
#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "lib_gui/views/level_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace dd = lib_model::dest_dict::model;
using lib_model::dest_dict::model::MessageAtom;

namespace {

// `std::unique` drops only neighbouring duplicates, so the sort has to come first: 3, 1, 3 becomes
// 1, 3, 3 and then 1, 3.
template <class Id>
std::vector<Id> sorted_once(std::vector<Id> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The shown text of a message slot: its main message, empty for an empty slot.
std::string slot_text(const std::optional<MessageAtom>& atom) {
    // An atom without a main message also gives the empty text, so it compares equal to an empty
    // slot here.
    return atom ? atom->main_message().value_or(std::string()) : std::string();
}

// An empty slot counts as text mode, so a selection mixing empty slots with text messages still
// has a common mode.
MessageAtomMode slot_mode(const std::optional<MessageAtom>& atom) {
    return atom ? atom->mode : MessageAtomMode::Text;
}

MessageFieldDraft known_message(const std::optional<MessageAtom>& atom) {
    return {DraftValue<std::string>::known(slot_text(atom)), DraftValue<MessageAtomMode>::known(slot_mode(atom))};
}

// A field over several items: known when every item gives the same value, otherwise
// mixed showing `when_mixed`.
template <class T, class Records, class Get>
DraftValue<T> common_field(const Records& records, Get get, T when_mixed) {
    // Needs at least one record; `from_model` returns before filling when none was found. A single
    // record is compared with itself and so gives a known value, except for a NaN, which equals
    // nothing and ends up mixed.
    const T first = get(*records.front());
    for (const auto* record : records) {
        if (!(get(*record) == first)) return DraftValue<T>::mixed(std::move(when_mixed));
    }
    return DraftValue<T>::known(first);
}

// The same, showing the first item's value when mixed.
template <class T, class Records, class Get>
DraftValue<T> common_field(const Records& records, Get get) {
    return common_field<T>(records, get, get(*records.front()));
}

// Text and mode are compared separately: items showing the same text under different modes get a
// common text and a mixed mode. A mixed text is shown empty, a mixed mode as the first item's.
template <class Records, class Slot>
MessageFieldDraft common_message(const Records& records, Slot slot) {
    return {common_field<std::string>(
                records, [&](const auto& r) { return slot_text(slot(r)); }, std::string()),
            common_field<MessageAtomMode>(records, [&](const auto& r) { return slot_mode(slot(r)); })};
}

// The fields every input has, taken from the records (one or several, all of one kind).
template <class Records>
void fill_common_fields(DestinationPropsEditorDraft& draft, const Records& records) {
    // Wrapped in an optional so that `msg` goes through the same slot helpers as the two optional
    // slots.
    draft.msg = common_message(records, [](const auto& r) { return std::optional<MessageAtom>(r.msg); });
    draft.msg_1 = common_message(records, [](const auto& r) { return r.msg_1; });
    draft.msg_2 = common_message(records, [](const auto& r) { return r.msg_2; });
    draft.weight = common_field<std::uint32_t>(records, [](const auto& r) { return r.weight; });
    // Unlike the weight, a mixed distance shows no value instead of the first item's: 2 and 3 give
    // an empty mixed field, and so do 2 and no distance.
    draft.signing_distance_m = common_field<std::optional<float>>(
        records, [](const auto& r) { return r.signing_distance_m; }, std::nullopt);
    draft.is_active = common_field<bool>(records, [](const auto& r) { return r.is_active; });
}

void fill_destination_fields(DestinationPropsEditorDraft& draft,
                             const std::vector<const dd::Destination*>& records) {
    fill_common_fields(draft, records);
    draft.level = common_field<DestinationLevelDraftValue>(
        records, [](const dd::Destination& r) { return DestinationLevelDraftValue::of(r); });
    // Set as known because a default `DraftValue` has no common value and would read as mixed.
    draft.expand_distance_m = DraftValue<std::optional<float>>::known(std::nullopt);
    draft.expand_on_ambiguity_override = DraftValue<std::optional<AmbiguityOverride>>::known(std::nullopt);
}

void fill_group_fields(DestinationPropsEditorDraft& draft, const std::vector<const dd::DestinationGroup*>& records) {
    fill_common_fields(draft, records);
    draft.level = DraftValue<DestinationLevelDraftValue>::known(DestinationLevelDraftValue{});
    draft.expand_distance_m = common_field<std::optional<float>>(
        records, [](const dd::DestinationGroup& r) { return r.expand_distance_m; }, std::nullopt);
    draft.expand_on_ambiguity_override = common_field<std::optional<AmbiguityOverride>>(
        records, [](const dd::DestinationGroup& r) { return r.expand_on_ambiguity_override; }, std::nullopt);
}

// Every field starts as known, with its default as the common value, so an untouched new draft has
// no changes and a field set back to its default stops counting as changed.
DestinationPropsEditorDraft new_destination_draft(const lib_model::model::Model& model) {
    DestinationPropsEditorDraft draft;
    draft.msg = known_message(std::nullopt);
    draft.msg_1 = known_message(std::nullopt);
    draft.msg_2 = known_message(std::nullopt);
    // Starts on the first level in the model's order, or unassigned when the model has no levels.
    const auto levels = model.levels.ordered_iter();
    draft.level = DraftValue<DestinationLevelDraftValue>::known(
        levels.empty() ? DestinationLevelDraftValue{}
                       : DestinationLevelDraftValue{DestinationLevelDraftValue::Level{levels.front()->first}});
    draft.weight = DraftValue<std::uint32_t>::known(dd::kDefaultNodeWeight);
    draft.signing_distance_m = DraftValue<std::optional<float>>::known(
        model.auto_enable_signing_distance ? std::optional(model.default_signing_distance_m) : std::nullopt);
    draft.expand_distance_m = DraftValue<std::optional<float>>::known(std::nullopt);
    draft.is_active = DraftValue<bool>::known(true);
    draft.expand_on_ambiguity_override = DraftValue<std::optional<AmbiguityOverride>>::known(std::nullopt);
    return draft;
}

// A number-mode draft that does not parse (blank parses as "no number").
bool invalid_number(const MessageFieldDraft& field) {
    // The outer optional says whether the text parsed, the inner one whether it held a number.
    // Testing only the outer one lets a blank field through.
    return field.mode.value == MessageAtomMode::Integer && !MessageAtom::parse_integer_draft(field.text.value);
}

}  // namespace

std::optional<DestinationPropsEditorInput> DestinationPropsEditorInput::group_selection(
    std::vector<DestinationGroupId> ids) {
    // Duplicates go before the count is taken, so the same id given twice becomes a single
    // `Group`, not a list of one.
    ids = sorted_once(std::move(ids));
    if (ids.empty()) return std::nullopt;
    if (ids.size() == 1) return DestinationPropsEditorInput{Group{ids.front()}};
    return DestinationPropsEditorInput{Groups{std::move(ids)}};
}

std::optional<DestinationPropsEditorInput> DestinationPropsEditorInput::destination_selection(
    std::vector<DestinationId> ids) {
    // The sorted order also makes two inputs compare equal when the same destinations were picked
    // in a different order.
    ids = sorted_once(std::move(ids));
    if (ids.empty()) return std::nullopt;
    if (ids.size() == 1) return DestinationPropsEditorInput{Destination{ids.front()}};
    return DestinationPropsEditorInput{Destinations{std::move(ids)}};
}

std::vector<DestinationId> DestinationPropsEditorInput::destination_ids() const {
    if (const auto* one = get_if<Destination>()) return {one->id};
    if (const auto* many = get_if<Destinations>()) return many->ids;
    return {};
}

std::vector<DestinationGroupId> DestinationPropsEditorInput::group_ids() const {
    if (const auto* one = get_if<Group>()) return {one->id};
    if (const auto* many = get_if<Groups>()) return many->ids;
    return {};
}

bool DestinationPropsEditorInput::is_group_input() const { return is<Group>() || is<Groups>(); }

void MessageFieldDraft::switch_mode(MessageAtomMode new_mode) {
    // Both are read before the mode is overwritten, as the tests below depend on the earlier
    // state. Choosing the mode already shown still touches the field, which is how a mixed mode is
    // settled to the displayed one.
    const MessageAtomMode old_mode = mode.value;
    const bool touched_before = mode.touched;
    mode.value = new_mode;
    mode.touched = true;
    if (new_mode == old_mode) return;
    // The first choice of a mode in a mixed selection converts nothing.
    if (!mode.common && !touched_before) return;
    // The empty text of a mixed field stays empty.
    if (!text.common && !text.touched) return;
    // The conversion runs on a temporary atom, so the draft text follows the same rules as a
    // stored message.
    MessageAtom atom;
    atom.mode = old_mode;
    if (old_mode == MessageAtomMode::Integer) {
        // A blank or unparsable draft is not handed to the atom; with "12", both the number 12 and
        // its decimal text are set before the switch.
        const auto parsed = MessageAtom::parse_integer_draft(text.value);
        if (parsed && *parsed) {
            atom.integer = **parsed;
            atom.text = dd::decimal_text(**parsed);
        }
    } else {
        atom.text = std::string(lib_utils::text::trim_white_space(text.value));
    }
    (void)atom.switch_mode(new_mode);  // false only when the mode is already the new one
    std::string shown = atom.main_message().value_or(std::string());
    // The text is touched only if the conversion altered it, so a pure mode switch does not mark
    // the text as edited. The comparison is with the raw buffer, so spaces lost in trimming can
    // count as a difference.
    if (shown != text.value) {
        text.value = std::move(shown);
        text.touched = true;
    }
}

// The key wins when both key and code are present. Trimming makes " A " and "A" the same level, so
// two such destinations share a common value, and a code of blanks alone counts as unassigned.
DestinationLevelDraftValue DestinationLevelDraftValue::of(const lib_model::dest_dict::model::Destination& destination) {
    if (destination.level_key) return {Level{*destination.level_key}};
    if (destination.level_code) {
        const std::string_view code = lib_utils::text::trim_white_space(*destination.level_code);
        if (!code.empty()) return {Missing{std::string(code)}};
    }
    return {Unassigned{}};
}

std::optional<DestinationPropsEditorState> DestinationPropsEditorState::from_model(
    DestinationPropsEditorInput input, const lib_model::model::Model& model) {
    const auto& dictionary = model.destination_dictionary;
    DestinationPropsEditorState state;
    if (input.is<DestinationPropsEditorInput::NewDestination>()) {
        state.draft = new_destination_draft(model);
    } else if (const auto* one = input.get_if<DestinationPropsEditorInput::Destination>()) {
        const dd::Destination* record = dictionary.find_destination(one->id);
        if (record == nullptr) return std::nullopt;
        fill_destination_fields(state.draft, {record});
        // Created even if there are no memberships: an empty set means a single item in no group,
        // while an absent one means memberships are not edited for this input.
        state.membership.emplace();
        for (const DestinationGroupId& group : dictionary.group_ids_for_destination(one->id)) {
            state.membership->existing.insert({group, one->id});
        }
    } else if (const auto* one = input.get_if<DestinationPropsEditorInput::Group>()) {
        const dd::DestinationGroup* record = dictionary.find_group(one->id);
        if (record == nullptr) return std::nullopt;
        fill_group_fields(state.draft, {record});
        state.membership.emplace();
        for (const DestinationId& member : dictionary.destination_ids_for_group(one->id)) {
            // The pair is group first, destination second, the same as when a destination is
            // edited.
            state.membership->existing.insert({one->id, member});
        }
    } else if (const auto* many = input.get_if<DestinationPropsEditorInput::Destinations>()) {
        std::vector<const dd::Destination*> records;
        for (const DestinationId& id : many->ids) {
            // Ids deleted meanwhile are skipped for the common values but stay in `input`: with 1,
            // 2, 3 selected and 2 gone, the draft compares only 1 and 3.
            if (const auto* record = dictionary.find_destination(id)) records.push_back(record);
        }
        if (records.empty()) return std::nullopt;
        fill_destination_fields(state.draft, records);
    } else if (const auto* many = input.get_if<DestinationPropsEditorInput::Groups>()) {
        std::vector<const dd::DestinationGroup*> records;
        for (const DestinationGroupId& id : many->ids) {
            if (const auto* record = dictionary.find_group(id)) records.push_back(record);
        }
        if (records.empty()) return std::nullopt;
        fill_group_fields(state.draft, records);
    }
    // Moved last because `one` and `many` point into `input` during the branches above.
    state.input = std::move(input);
    return state;
}

// Typing a value and then restoring the common one leaves nothing to apply. The number check
// covers all three messages, so "abc" in one number field blocks Apply even if the only change is
// the weight.
bool DestinationPropsEditorState::can_apply() const {
    const bool groups = input.is_group_input();
    const bool changed = draft.msg.changed() || draft.msg_1.changed() || draft.msg_2.changed() ||
                         (!groups && draft.level.changed()) || draft.weight.changed() ||
                         draft.signing_distance_m.changed() || draft.is_active.changed() ||
                         (groups && (draft.expand_distance_m.changed() ||
                                     draft.expand_on_ambiguity_override.changed())) ||
                         (membership && membership->has_changes());
    if (!changed) return false;
    return !invalid_number(draft.msg) && !invalid_number(draft.msg_1) && !invalid_number(draft.msg_2);
}

std::string destination_level_label(const lib_model::model::Model& model, const DestinationLevelDraftValue& level,
                                    const lib_i18n::UiContext& ui) {
    if (const auto* on = level.get_if<DestinationLevelDraftValue::Level>()) {
        // Looked up on each call, so the label follows the model as it is now; a key whose level
        // is gone shows its uuid instead.
        if (const auto* found = model.levels.find(on->key)) return lib_gui::views::level_text(ui, *found);
        return ui.text("level-missing", {{"code", fmt::format("{}", on->key.uuid())}});
    }
    if (const auto* missing = level.get_if<DestinationLevelDraftValue::Missing>()) {
        return ui.text("level-missing", {{"code", missing->code}});
    }
    return ui.text("level-unassigned");
}

}  // namespace lib_gui::editors::dest_dict_editor
