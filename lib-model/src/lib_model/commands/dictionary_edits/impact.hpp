#pragma once
// What a selection of destinations and groups touches in the model, worked out in one
// pass before anything is deleted, unbound or detached: the selected ids that exist (with
// the member destinations of selected groups when asked), copies of their records, the
// path points bound to the destinations, the manual sign messages that name the nodes,
// and the membership and hierarchy rows that refer to them.
//
// `DestinationSelectionImpact` is a self-contained copy (no reference into the model):
// it may be kept across frames and still describes the model as it was when collected.
// The delete guard inspects it, the delete, unbind and detach builders turn it into
// commands, the editor's row clicks point their highlight pulses at its bindings.
//
// Orders: ids ascending (16 bytes, first most significant: the order of their texts),
// each once; memberships by group id, then destination id; hierarchy rows by parent
// group, then child (destinations before groups, then by id);
// bindings and attachments by point id or message key; identical entries collapse to
// the first. Ids that no longer exist are dropped without notice.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::commands::dictionary_edits {

using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationGroupMap;
using lib_model::dest_dict::model::DestinationGroupMembership;
using lib_model::dest_dict::model::DestinationHierarchyRow;
using lib_model::dest_dict::model::DestinationMap;
using lib_model::dest_dict::model::DestinationNodeRef;

// A path point bound to a destination of the selection.
struct TargetBindingImpact {
    PathPointId target_point_id;
    DestinationId destination_id;
    // The point's binding exactly as found (the unbind command carries it back on undo).
    std::optional<DestinationId> old_binding;
    bool operator==(const TargetBindingImpact&) const = default;
};

// A manual sign message whose source is a node of the selection.
struct ManualMessageAttachmentImpact {
    DestinationNodeRef node;
    SignMsgKey message_key;
    // The sign whose face carries the message.
    SignKey sign_key;
    bool operator==(const ManualMessageAttachmentImpact&) const = default;
};

struct DestinationSelectionImpact {
    std::vector<DestinationId> destination_ids;
    std::vector<DestinationGroupId> group_ids;
    std::map<DestinationId, Destination> destination_snapshots;
    std::map<DestinationGroupId, DestinationGroup> group_snapshots;
    // Only destinations with at least one bound point have an entry.
    std::map<DestinationId, std::vector<TargetBindingImpact>> target_bindings;
    // Only nodes named by at least one manual message have an entry.
    std::map<DestinationNodeRef, std::vector<ManualMessageAttachmentImpact>> manual_attachments;
    std::vector<DestinationGroupMembership> memberships;
    std::vector<DestinationHierarchyRow> hierarchy_rows;

    // Whether the id is among `destination_ids` (`group_ids`), which are ascending.
    [[nodiscard]] bool contains_destination(const DestinationId& id) const;
    [[nodiscard]] bool contains_group(const DestinationGroupId& id) const;
    // Whether the node is a destination or group of the impact.
    [[nodiscard]] bool contains_node(const DestinationNodeRef& node) const;

    // Every binding, by destination id, then point id; a point listed twice counts once.
    [[nodiscard]] std::vector<TargetBindingImpact> flat_target_bindings() const;
    // Every attachment, by message key; a key listed twice counts once.
    [[nodiscard]] std::vector<ManualMessageAttachmentImpact> flat_manual_attachments() const;

    bool operator==(const DestinationSelectionImpact&) const = default;
};

// Collects the impact of the given destinations and groups; with
// `include_member_destinations` the existing member destinations of the existing groups
// join the destinations. Reads the model only: the caller holds its read lock.
[[nodiscard]] DestinationSelectionImpact collect_destination_selection_impact(
    const lib_model::model::Model& model, std::span<const DestinationId> destination_ids,
    std::span<const DestinationGroupId> group_ids, bool include_member_destinations);

}  // namespace lib_model::commands::dictionary_edits
