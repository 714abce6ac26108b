#pragma once
// Deleting destinations, groups or a mixed selection: one dictionary batch built from a
// collected `DestinationSelectionImpact` (impact.hpp) that first clears every reference
// to the doomed nodes and then removes them, so one undo brings everything back.
//
// Item lists run from the last item to the first, so each list names the removals
// first and the references after them: when it runs, a delete takes away the hierarchy
// rows, then the membership rows, then the manual messages, then the bindings, and only
// then the groups and destinations. Every list goes through `dedup_composite_items`, so
// a row or message named twice is removed once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"
#include "lib_model/commands/dictionary_edits/group_delete_scope.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_model::commands::dictionary_edits {

// Remove(id, snapshot) for each id (in the given order) that has a snapshot in the impact.
[[nodiscard]] std::vector<CompositeItem> destination_remove_items(std::span<const DestinationId> ids,
                                                                  const DestinationSelectionImpact& impact);
[[nodiscard]] std::vector<CompositeItem> group_remove_items(std::span<const DestinationGroupId> ids,
                                                            const DestinationSelectionImpact& impact);

// What makes two items the same for `dedup_composite_items`: a removal is named by its
// node, row or message, a binding change by its point and new binding (not its previous
// binding), any other item by its whole debug form.
struct CompositeItemIdentity {
    // Which of those rules applies (0: the whole debug form).
    std::uint8_t rule = 0;
    lib_utils::Uuid first;
    lib_utils::Uuid second;
    std::string debug;
    bool operator==(const CompositeItemIdentity&) const = default;
};
[[nodiscard]] CompositeItemIdentity composite_item_identity(const CompositeItem& item);
// The items without repeats: the first item of each identity is kept, in order.
[[nodiscard]] std::vector<CompositeItem> dedup_composite_items(std::vector<CompositeItem> items);

// "history-delete-destinations": none when the impact has no destination.
[[nodiscard]] std::optional<ModelCmd> build_delete_destinations_cmd(const DestinationSelectionImpact& impact);
// "history-delete-destination-groups": none when the impact has neither group nor
// destination. `GroupOnly` keeps the destinations and their bindings; `Destinations`
// keeps the groups; `All` removes both.
[[nodiscard]] std::optional<ModelCmd> build_delete_groups_cmd(const DestinationSelectionImpact& impact,
                                                              GroupDeleteScope scope);
// "history-delete-selection": as `All`.
[[nodiscard]] std::optional<ModelCmd> build_delete_mixed_selection_cmd(const DestinationSelectionImpact& impact);

}  // namespace lib_model::commands::dictionary_edits
