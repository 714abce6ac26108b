#pragma once
// Writing the properties dialog's draft back: for existing destinations and groups one
// update entry per record that still exists (a copy before and after the edit, for the
// update builders of commands/create_update.hpp), the membership changes that still
// apply, and for a new destination its record.
//
// Only changed fields are written (props_editor_draft.hpp); every other field keeps each
// record's own value, so one edit of a mixed field writes the same value into every
// edited item and leaves the rest alone. Weights are held within 1 to 100. The records
// are read again here, under the caller's read lock, so a record changed meanwhile is
// updated from what it holds now and one deleted meanwhile gives no entry.

#include <optional>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

using dictionary_edits::DestinationBatchUpdate;
using dictionary_edits::DestinationGroupBatchUpdate;
using dictionary_edits::MessageSlot;

// Writes the field into the record's slot: a changed mode first (an empty optional slot
// receives an empty text atom to convert), then a touched text that differs from the
// known common one (trimmed; in number mode with its number; a blank optional slot is
// cleared).
void apply_message_field_to_destination(lib_model::dest_dict::model::Destination& destination, MessageSlot slot,
                                        const MessageFieldDraft& field);
void apply_message_field_to_group(lib_model::dest_dict::model::DestinationGroup& group, MessageSlot slot,
                                  const MessageFieldDraft& field);

// One entry per edited id whose record exists, in the input's order, also when nothing
// changes (the update builders drop those).
[[nodiscard]] std::vector<DestinationBatchUpdate> props_editor_destination_updates(
    const lib_model::model::Model& model, const DestinationPropsEditorState& state);
[[nodiscard]] std::vector<DestinationGroupBatchUpdate> props_editor_group_updates(
    const lib_model::model::Model& model, const DestinationPropsEditorState& state);

// The pending membership changes that still apply to the dictionary as it is now:
// removals of rows it still lists, additions of rows it does not list yet between a
// destination and a group that both still exist.
[[nodiscard]] std::vector<dictionary_edits::DestinationGroupMembershipChange> props_editor_membership_changes(
    const lib_model::model::Model& model, const DestinationPropsEditorState& state);

// None when the trimmed text is empty; otherwise the atom of the draft's mode with the
// trimmed text (and its number in number mode).
[[nodiscard]] std::optional<lib_model::dest_dict::model::MessageAtom> optional_message_atom_from_draft(
    const MessageFieldDraft& field);
// The new destination of a new-destination draft, from its values alone, under a new id.
[[nodiscard]] lib_model::dest_dict::model::Destination new_destination_from_draft(
    const lib_model::model::Model& model, const DestinationPropsEditorDraft& draft);

}  // namespace lib_gui::editors::dest_dict_editor
