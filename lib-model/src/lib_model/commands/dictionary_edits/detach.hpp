#pragma once
// Detaching manual sign messages from destinations and groups: removing the manual
// messages whose source is a node of a collected impact (impact.hpp), within a
// `GroupDeleteScope`, as one dictionary batch.

#include <optional>
#include <vector>

#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"
#include "lib_model/commands/dictionary_edits/group_delete_scope.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"

namespace lib_model::commands::dictionary_edits {

// One manual-message removal per distinct message key, by key, for the attachments of
// the impact's groups (`GroupOnly`), destinations (`Destinations`) or both (`All`).
[[nodiscard]] std::vector<CompositeItem> detach_manual_message_items(const DestinationSelectionImpact& impact,
                                                                     GroupDeleteScope scope);

// "history-detach-manual-messages": none when nothing is attached within the scope.
[[nodiscard]] std::optional<ModelCmd> build_detach_manual_messages_cmd(const DestinationSelectionImpact& impact,
                                                                       GroupDeleteScope scope);

}  // namespace lib_model::commands::dictionary_edits
