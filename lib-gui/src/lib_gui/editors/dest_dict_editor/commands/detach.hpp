#pragma once
// Detaching manual sign messages from destinations and groups: removing the manual
// messages whose source is a node of a collected impact (impact.hpp), within a
// `GroupDeleteScope`, as one dictionary batch.

#include <optional>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/commands/dictionary_batch.hpp"
#include "lib_gui/editors/dest_dict_editor/commands/impact.hpp"
#include "lib_gui/editors/dest_dict_editor/group_delete_scope.hpp"

namespace lib_gui::editors::dest_dict_editor::commands {

// One manual-message removal per distinct message key, by key, for the attachments of
// the impact's groups (`GroupOnly`), destinations (`Destinations`) or both (`All`).
[[nodiscard]] std::vector<CompositeItem> detach_manual_message_items(const DestinationSelectionImpact& impact,
                                                                     GroupDeleteScope scope);

// "history-detach-manual-messages": none when nothing is attached within the scope.
[[nodiscard]] std::optional<ModelCmd> build_detach_manual_messages_cmd(const DestinationSelectionImpact& impact,
                                                                       GroupDeleteScope scope);

}  // namespace lib_gui::editors::dest_dict_editor::commands
