/*
 * Turns the drafts of the properties dialog into batch updates, membership changes or a new
 * destination; the model is only read, and the results are returned to the caller. For an update,
 * each selected record is copied, the changed fields are applied to the copy, and the record and
 * its copy are returned together with the id. Fields that did not change keep each record's own
 * value, so a mixed selection stays mixed where nobody edited it. In a message the mode is applied
 * before the text, because the new text takes the mode the record has by then. A new destination
 * takes its values from the draft whether they changed or not.
 */
#include "lib_gui/editors/dest_dict_editor/props_editor_write_back.hpp"

#include <algorithm>
#include <string>

#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace dd = lib_model::dest_dict::model;
using dd::MessageAtom;

namespace {

// The number a trimmed draft holds in number mode; none when blank or not a number.
std::optional<std::int64_t> number_in(std::string_view trimmed) {
    // The parse tells a blank from text that is no number; here both come out as none.
    const auto parsed = MessageAtom::parse_integer_draft(trimmed);
    return parsed ? *parsed : std::nullopt;
}

// The text is kept even when it does not parse: in number mode "12" stores the text and the
// integer 12, while "abc" stores the text and no integer.
MessageAtom atom_with_text(MessageAtomMode mode, std::string_view trimmed) {
    MessageAtom atom;
    atom.mode = mode;
    atom.text = std::string(trimmed);
    if (mode == MessageAtomMode::Integer) atom.integer = number_in(trimmed);
    return atom;
}

// Serves destinations and groups alike: both have a `msg` that is always present and optional
// `msg_1` and `msg_2`.
template <class Record>
void apply_message_field(Record& record, MessageSlot slot, const MessageFieldDraft& field) {
    // The main message is not optional in the record, so it is copied into an optional to let one
    // reference serve all slots. For the other two slots the reference is the record's own field,
    // and edits land there directly.
    std::optional<MessageAtom> optional_main(record.msg);
    std::optional<MessageAtom>& atom = slot == MessageSlot::Msg    ? optional_main
                                       : slot == MessageSlot::Msg1 ? record.msg_1
                                                                   : record.msg_2;
    if (field.mode.changed()) {
        // A slot without a message gets an empty one, so that there is an atom to switch.
        if (!atom) atom = MessageAtom{};
        (void)atom->switch_mode(field.mode.value);  // false only when it has the mode already
    }
    // A touched text equal to the common one is not written: "Exit" retyped as "Exit" changes
    // nothing. Without a common value, a touched text is always written. The comparison uses the
    // untrimmed text, so "Exit " counts as written and is trimmed afterwards.
    const bool text_written =
        field.text.touched && !(field.text.common && field.text.value == *field.text.common);
    if (text_written) {
        const std::string_view trimmed = lib_utils::text::trim_white_space(field.text.value);
        // A blank removes an optional message, but the main one becomes an empty text, so the
        // optional that is moved back at the end always has a value.
        if (slot != MessageSlot::Msg && trimmed.empty()) {
            atom.reset();
        } else {
            // The mode comes from the record, not from the draft. With mixed modes left alone,
            // writing "12" gives a number in one record and plain text in another.
            atom = atom_with_text(atom ? atom->mode : MessageAtomMode::Text, trimmed);
        }
    }
    if (slot == MessageSlot::Msg) record.msg = std::move(*optional_main);
}

// The level's key and code as a destination stores them.
void apply_level(const lib_model::model::Model& model, dd::Destination& destination,
                 const DestinationLevelDraftValue& level) {
    if (const auto* on = level.get_if<DestinationLevelDraftValue::Level>()) {
        destination.level_key = on->key;
        // The code is copied from the model's level; when the key is not found, the key is stored
        // without a code.
        const auto* found = model.levels.find(on->key);
        destination.level_code = found == nullptr ? std::nullopt : std::optional(found->code);
    } else if (const auto* missing = level.get_if<DestinationLevelDraftValue::Missing>()) {
        // A missing level keeps its code without a key, which sets it apart from unassigned, where
        // both are empty.
        destination.level_key = std::nullopt;
        destination.level_code = missing->code;
    } else {
        destination.level_key = std::nullopt;
        destination.level_code = std::nullopt;
    }
}

// The fields destinations and groups share, written where changed.
template <class Record>
void apply_shared_fields(Record& after, const DestinationPropsEditorDraft& draft) {
    if (draft.weight.changed()) after.weight = dictionary_edits::clamp_weight(draft.weight.value);
    if (draft.signing_distance_m.changed()) after.signing_distance_m = draft.signing_distance_m.value;
    if (draft.is_active.changed()) after.is_active = draft.is_active.value;
}

}  // namespace

void apply_message_field_to_destination(dd::Destination& destination, MessageSlot slot,
                                        const MessageFieldDraft& field) {
    apply_message_field(destination, slot, field);
}

void apply_message_field_to_group(dd::DestinationGroup& group, MessageSlot slot, const MessageFieldDraft& field) {
    apply_message_field(group, slot, field);
}

std::vector<DestinationBatchUpdate> props_editor_destination_updates(const lib_model::model::Model& model,
                                                                     const DestinationPropsEditorState& state) {
    const DestinationPropsEditorDraft& draft = state.draft;
    std::vector<DestinationBatchUpdate> updates;
    for (const DestinationId& id : state.input.destination_ids()) {
        const dd::Destination* record = model.destination_dictionary.find_destination(id);
        // An id whose record is gone from the model is skipped, so the result can be shorter than
        // the selection.
        if (record == nullptr) continue;
        dd::Destination after = *record;
        apply_message_field_to_destination(after, MessageSlot::Msg, draft.msg);
        apply_message_field_to_destination(after, MessageSlot::Msg1, draft.msg_1);
        apply_message_field_to_destination(after, MessageSlot::Msg2, draft.msg_2);
        if (draft.level.changed()) apply_level(model, after, draft.level.value);
        apply_shared_fields(after, draft);
        // Added even when the copy equals the record; nothing here filters out updates without
        // effect.
        updates.push_back({*record, std::move(after), id});
    }
    return updates;
}

std::vector<DestinationGroupBatchUpdate> props_editor_group_updates(const lib_model::model::Model& model,
                                                                    const DestinationPropsEditorState& state) {
    const DestinationPropsEditorDraft& draft = state.draft;
    std::vector<DestinationGroupBatchUpdate> updates;
    for (const DestinationGroupId& id : state.input.group_ids()) {
        const dd::DestinationGroup* record = model.destination_dictionary.find_group(id);
        if (record == nullptr) continue;
        dd::DestinationGroup after = *record;
        apply_message_field_to_group(after, MessageSlot::Msg, draft.msg);
        apply_message_field_to_group(after, MessageSlot::Msg1, draft.msg_1);
        apply_message_field_to_group(after, MessageSlot::Msg2, draft.msg_2);
        apply_shared_fields(after, draft);
        // A changed draft may hold no value, and writing it clears the group's distance.
        if (draft.expand_distance_m.changed()) after.expand_distance_m = draft.expand_distance_m.value;
        if (draft.expand_on_ambiguity_override.changed()) {
            after.expand_on_ambiguity_override = draft.expand_on_ambiguity_override.value;
        }
        updates.push_back({*record, std::move(after), id});
    }
    return updates;
}

std::vector<dictionary_edits::DestinationGroupMembershipChange> props_editor_membership_changes(
    const lib_model::model::Model& model, const DestinationPropsEditorState& state) {
    if (!state.membership) return {};
    const auto& dictionary = model.destination_dictionary;
    const auto listed = [&](const dd::DestinationGroupMembership& m) {
        return std::find(dictionary.memberships.begin(), dictionary.memberships.end(), m) !=
               dictionary.memberships.end();
    };
    std::vector<dictionary_edits::DestinationGroupMembershipChange> changes = state.membership->changes();
    // Drops changes the current model has made pointless: a removal stays only if the membership
    // is still listed, an addition only if it is not listed yet and both its group and its
    // destination exist.
    std::erase_if(changes, [&](const dictionary_edits::DestinationGroupMembershipChange& change) {
        const dd::DestinationGroupMembership& m = change.membership();
        if (change.is<dictionary_edits::DestinationGroupMembershipChange::Remove>()) return !listed(m);
        return listed(m) || !dictionary.groups.contains(m.group_id) || !dictionary.destinations.contains(m.dest_id);
    });
    return changes;
}

std::optional<MessageAtom> optional_message_atom_from_draft(const MessageFieldDraft& field) {
    const std::string_view trimmed = lib_utils::text::trim_white_space(field.text.value);
    if (trimmed.empty()) return std::nullopt;
    return atom_with_text(field.mode.value, trimmed);
}

// There is no earlier record to preserve, so the changed flags are ignored. Each call makes a new
// id, so calling it twice for one draft gives two different destinations.
dd::Destination new_destination_from_draft(const lib_model::model::Model& model,
                                           const DestinationPropsEditorDraft& draft) {
    dd::Destination destination;
    destination.id = DestinationId::new_v4();
    // The main message is set even when blank, while the two optional ones stay empty then.
    destination.msg = atom_with_text(draft.msg.mode.value, lib_utils::text::trim_white_space(draft.msg.text.value));
    destination.msg_1 = optional_message_atom_from_draft(draft.msg_1);
    destination.msg_2 = optional_message_atom_from_draft(draft.msg_2);
    apply_level(model, destination, draft.level.value);
    destination.weight = dictionary_edits::clamp_weight(draft.weight.value);
    destination.signing_distance_m = draft.signing_distance_m.value;
    destination.is_active = draft.is_active.value;
    destination.scope = dd::DestinationScope::Global;
    return destination;
}

}  // namespace lib_gui::editors::dest_dict_editor
