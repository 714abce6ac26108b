#pragma once
// The dictionary editor's toolbar, the first row of both hosts: New destination, the
// Find field, the three filter buttons (activity ☢, attachment ✋, binding ◎), the
// Levels menu, Clear filters, the export button ("Export CSV", or "Export CSV
// Template" while the dictionary is empty) and Import CSV (disabled while an import
// is loading). It changes only the editor's view state, opens the properties dialog,
// runs an export or starts the import loader; it sends nothing on the bus.

#include <string>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/editor_state.hpp"
#include "lib_gui/toolkit/widgets/multi_state_button.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

class DestinationDictionaryEditor;

// The three filter buttons' states in click order (tooltips from the catalogue).
[[nodiscard]] std::vector<widgets::MultiStateButtonState<ActivityFilter>> activity_filter_states(Context& ctx);
[[nodiscard]] std::vector<widgets::MultiStateButtonState<AttachedFilter>> attached_filter_states(Context& ctx);
[[nodiscard]] std::vector<widgets::MultiStateButtonState<BoundedFilter>> bounded_filter_states(Context& ctx);

// A Find text other than white space, a chosen level or a filter other than All.
[[nodiscard]] bool any_filter_active(const DestinationDictionaryEditorState& state);
// Empties the Find text and the levels and sets the three filters to All.
void clear_filters(DestinationDictionaryEditorState& state);

void show_toolbar(Context& ctx, DestinationDictionaryEditor& editor, const std::vector<std::string>& level_options,
                  bool dictionary_not_empty);

}  // namespace lib_gui::editors::dest_dict_editor
