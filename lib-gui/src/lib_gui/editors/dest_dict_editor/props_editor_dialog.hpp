#pragma once
// The dictionary editor's properties dialog: "New Destination" (Create) and the edit
// dialogs of one or several destinations or groups (Apply). The editor holds its state
// in `props_editor` while it is open (editor.hpp: `open_destination_props_editor`,
// `show_destination_props_editor_dialog`).
//
// Layouts: a new destination shows its seven aligned field rows, striped and unframed;
// one destination or group shows the framed field block with the membership section to
// its right; several destinations or groups show a notice of how many are edited and the
// field grid with the Mixed and Changed markers.
//
// Confirming sends one command (nothing when no record would change, also when the
// edited records were deleted meanwhile); a created destination is revealed: the group
// tree selects its root row, the Find text and level filter are emptied, filters that
// would hide it switch to their opposite, and it is selected and scrolled to.
//
// Deciding is apart from drawing: the title, confirm text and width per input, the
// command of an Apply and the reveal are plain functions.

#include <cstddef>
#include <optional>

#include "lib_gui/editors/dest_dict_editor/editor_state.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_draft.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_utils/shared.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_gui {
class Context;
}

namespace lib_gui::editors::dest_dict_editor {

class DestinationDictionaryEditor;

[[nodiscard]] lib_i18n::MessageId props_editor_title_id(const DestinationPropsEditorInput& input);
[[nodiscard]] lib_i18n::MessageId props_editor_confirm_id(const DestinationPropsEditorInput& input);
// 400 points, 780 for one destination or one group (beside their membership section).
[[nodiscard]] float props_editor_preferred_width(const DestinationPropsEditorInput& input);
// The length of a multi-selection's id list (gone ids included), else 1.
[[nodiscard]] std::size_t props_editor_item_count(const DestinationPropsEditorInput& input);

// The command of an Apply from the draft and the model as it is now: records deleted
// meanwhile and membership changes that no longer apply are left out. None when nothing
// would change. The caller holds no lock.
[[nodiscard]] std::optional<lib_model::commands::model::ModelCmd> props_editor_apply_command(
    const lib_utils::Shared<lib_model::model::Model>& model, const DestinationPropsEditorState& state);

// The view state after creating the destination `id`: see the banner.
void reveal_new_destination(DestinationDictionaryEditorState& state, DestinationId id, bool is_active);

// The properties block (framed except for a new destination); its height in points.
float show_destination_props_editor_block(Context& ctx, DestinationDictionaryEditor& editor,
                                          DestinationPropsEditorState& state, float default_signing_distance_m,
                                          float distance_step_m, float default_disclosure_distance_m);

}  // namespace lib_gui::editors::dest_dict_editor
