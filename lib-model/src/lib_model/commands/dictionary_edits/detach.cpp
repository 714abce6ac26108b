/*
 * Turns the manual messages recorded in an impact into removal items, one per message key. The
 * attachments are flattened, filtered by scope and by the impact's own ids, put in key order and
 * then converted. Deletes add the resulting list to their own batch, while the detach command
 * wraps it alone, leaving the nodes in place.
 */
#include "lib_model/commands/dictionary_edits/detach.hpp"

#include <algorithm>

#include "lib_model/commands/dictionary_edits/id_set.hpp"
#include "lib_model/commands/sign.hpp"

namespace lib_model::commands::dictionary_edits {

using lib_model::commands::sign::SignCmd;

namespace {

// Membership in the impact comes first: an attachment whose node is not among the impact's ids is
// refused whatever the scope, `All` included.
bool in_scope(const ManualMessageAttachmentImpact& attachment, const NodeSets& nodes, GroupDeleteScope scope) {
    const bool is_group = attachment.node.is<DestinationNodeRef::Group>();
    if (!nodes.contains(attachment.node)) return false;
    switch (scope) {
        case GroupDeleteScope::GroupOnly:
            return is_group;
        case GroupDeleteScope::Destinations:
            return !is_group;
        case GroupDeleteScope::All:
            return true;
    }
    // Reached only by a scope value outside the enum, for which nothing is detached.
    return false;
}

}  // namespace

std::vector<CompositeItem> detach_manual_message_items(const DestinationSelectionImpact& impact,
                                                       GroupDeleteScope scope) {
    // Both sets must outlive `nodes`, which refers to them and is used by the filter below.
    const IdSet<DestinationId> destinations{std::span<const DestinationId>(impact.destination_ids)};
    const IdSet<DestinationGroupId> groups{std::span<const DestinationGroupId>(impact.group_ids)};
    const NodeSets nodes{destinations, groups};
    // A copy of the impact's attachments, so filtering and sorting leave the impact untouched.
    std::vector<ManualMessageAttachmentImpact> kept = impact.flat_manual_attachments();
    std::erase_if(kept, [&](const auto& attachment) { return !in_scope(attachment, nodes, scope); });
    // The flat list is already by key, each key once; kept so whatever the impact holds.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.message_key < b.message_key; });
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const auto& a, const auto& b) { return a.message_key == b.message_key; }),
               kept.end());
    std::vector<CompositeItem> items;
    items.reserve(kept.size());
    for (const ManualMessageAttachmentImpact& attachment : kept) {
        items.push_back(CompositeItem{SignCmd{SignCmd::SignMsgManualRemove{attachment.message_key, std::nullopt}}});
    }
    return items;
}

std::optional<ModelCmd> build_detach_manual_messages_cmd(const DestinationSelectionImpact& impact,
                                                         GroupDeleteScope scope) {
    // An empty list after filtering, for example `GroupOnly` on an impact with destinations alone,
    // gives no command rather than an empty batch.
    return dictionary_batch_unless_empty("history-detach-manual-messages", detach_manual_message_items(impact, scope));
}

}  // namespace lib_model::commands::dictionary_edits
