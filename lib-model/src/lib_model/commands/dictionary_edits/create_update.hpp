#pragma once
// Creating a destination and updating destinations and groups: the properties dialog's
// Apply (whole records before and after, and membership changes), the one-field edits
// of the editor's table cells, and switching records active or inactive. Each builder
// turns the records its caller read under the model read lock into one dictionary
// batch (dictionary_batch.hpp) with its "history-…" label; none reads the model.
//
// Orders: updates are listed by id (16 bytes, first most significant), membership
// changes by group id, then destination id, then Add before Remove; repeated equal
// changes count once. Weights are held within 1 to 100.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::commands::dictionary_edits {

using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::dest_dict::model::AmbiguityOverride;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationGroupMembership;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;

// One destination of a properties Apply: the record as stored and as it is to be.
struct DestinationBatchUpdate {
    Destination before;
    Destination after;
    DestinationId id;
    bool operator==(const DestinationBatchUpdate&) const = default;
};

struct DestinationGroupBatchUpdate {
    DestinationGroup before;
    DestinationGroup after;
    DestinationGroupId id;
    bool operator==(const DestinationGroupBatchUpdate&) const = default;
};

// One pending membership change (Add sorts before Remove).
struct DestinationGroupMembershipChange {
    struct Add {
        DestinationGroupMembership membership;
        bool operator==(const Add&) const = default;
    };
    struct Remove {
        DestinationGroupMembership membership;
        bool operator==(const Remove&) const = default;
    };
    using Kind = std::variant<Add, Remove>;
    Kind kind;

    static DestinationGroupMembershipChange add(DestinationGroupMembership m) { return {Add{m}}; }
    static DestinationGroupMembershipChange remove(DestinationGroupMembership m) { return {Remove{m}}; }
    [[nodiscard]] const DestinationGroupMembership& membership() const;

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const DestinationGroupMembershipChange&) const = default;
};

// Which message of a record an edit targets: `msg`, `msg_1` or `msg_2`.
enum class MessageSlot : std::uint8_t { Msg, Msg1, Msg2 };

// The weight held within 1 to 100 (0 becomes 1, anything above 100 becomes 100).
[[nodiscard]] std::uint32_t clamp_weight(std::uint32_t weight);

// The main message made from a draft: the trimmed text in `mode`, in number mode with
// the number the text holds (none when it holds none or is no whole number).
[[nodiscard]] MessageAtom message_atom_for_mode(MessageAtomMode mode, std::string_view draft);
// As `message_atom_for_mode`, but none when the trimmed draft is empty (an optional
// message is cleared).
[[nodiscard]] std::optional<MessageAtom> parse_optional_message_atom_for_mode(MessageAtomMode mode,
                                                                              std::string_view draft);

// "history-create-destination": the one item Create(destination), the record as given
// (a nil id gets a fresh one when the item runs).
[[nodiscard]] ModelCmd build_create_destination_cmd(Destination destination);

// Update items in id order, leaving out updates whose `before` equals `after` (whose id
// is set to the update's id first).
[[nodiscard]] std::vector<CompositeItem> destination_update_items(std::vector<DestinationBatchUpdate> updates);
[[nodiscard]] std::vector<CompositeItem> group_update_items(std::vector<DestinationGroupBatchUpdate> updates);
// Membership Add/Remove items in (group, destination, kind) order, each distinct change once.
[[nodiscard]] std::vector<CompositeItem> group_membership_items(std::vector<DestinationGroupMembershipChange> changes);

// "history-update-destination-properties" / "history-update-destination-group-properties";
// none when nothing changes.
[[nodiscard]] std::optional<ModelCmd> build_update_destinations_cmd(std::vector<DestinationBatchUpdate> updates);
[[nodiscard]] std::optional<ModelCmd> build_update_groups_cmd(std::vector<DestinationGroupBatchUpdate> updates);
// "history-update-destination-dictionary": destination updates, then group updates,
// then membership changes; none when all three give nothing.
[[nodiscard]] std::optional<ModelCmd> build_props_editor_apply_cmd(std::vector<DestinationBatchUpdate> destinations,
                                                                   std::vector<DestinationGroupBatchUpdate> groups,
                                                                   std::vector<DestinationGroupMembershipChange> changes);

// One-field edits: the single item Update(id, current, current with the field set),
// also when the value is the one stored.
[[nodiscard]] ModelCmd update_destination_weight_cmd(DestinationId id, const Destination& current,
                                                     std::uint32_t weight);
[[nodiscard]] ModelCmd update_group_weight_cmd(DestinationGroupId id, const DestinationGroup& current,
                                               std::uint32_t weight);
[[nodiscard]] ModelCmd update_destination_signing_distance_cmd(DestinationId id, const Destination& current,
                                                               std::optional<float> distance_m);
[[nodiscard]] ModelCmd update_group_signing_distance_cmd(DestinationGroupId id, const DestinationGroup& current,
                                                         std::optional<float> distance_m);
[[nodiscard]] ModelCmd update_group_expand_distance_cmd(DestinationGroupId id, const DestinationGroup& current,
                                                        std::optional<float> distance_m);
[[nodiscard]] ModelCmd update_group_ambiguity_override_cmd(DestinationGroupId id, const DestinationGroup& current,
                                                           std::optional<AmbiguityOverride> choice);
// The main message is never cleared (a blank draft gives an empty text); `msg_1` and
// `msg_2` become `parse_optional_message_atom_for_mode`.
[[nodiscard]] ModelCmd update_destination_message_atom_cmd(DestinationId id, const Destination& current,
                                                           MessageSlot slot, std::string_view draft,
                                                           MessageAtomMode mode);
[[nodiscard]] ModelCmd update_group_message_atom_cmd(DestinationGroupId id, const DestinationGroup& current,
                                                     MessageSlot slot, std::string_view draft, MessageAtomMode mode);

// One Update per pair, in the given order, with `is_active` set; labelled
// "history-activate-…" or "history-deactivate-…" by the flag. None for an empty list.
[[nodiscard]] std::optional<ModelCmd> set_destinations_active_cmd(
    std::span<const std::pair<DestinationId, Destination>> destinations, bool active);
[[nodiscard]] std::optional<ModelCmd> set_groups_active_cmd(
    std::span<const std::pair<DestinationGroupId, DestinationGroup>> groups, bool active);

}  // namespace lib_model::commands::dictionary_edits
