#pragma once
// The group tree table in the upper part of the dictionary editor: the column headers
// both tables share, the root row "All destinations", then one row per shown group in
// tree order with its indentation, expand/collapse toggle, main message and badges
// (attached manual messages, and "PATH" for a row shown only on the way to matches),
// and the group's in-place editors in the other columns. The root row fills only the
// main column.
//
// As in the destinations table, a finished edit selects and reveals the group alone and
// sends one command; a group deleted meanwhile drops the edit.

#include <span>
#include <vector>

#include "lib_gui/fonts/fallback_font.hpp"
#include "lib_gui/model/dest_dict_editor/commands/create_update.hpp"
#include "lib_gui/model/dest_dict_editor/editor.hpp"
#include "lib_gui/model/dest_dict_editor/table_render.hpp"

namespace lib_gui::model::dest_dict_editor {

inline constexpr float kGroupHeaderHeight = 44.0f;
inline constexpr float kGroupIndentStep = 12.0f;
inline constexpr float kGroupToggleWidth = 18.0f;

// The badges of a group's main-message cell: attached manual messages ("✋:3", tone 2),
// then the path badge (tone 1) for a row with matching descendants that does not match.
[[nodiscard]] std::vector<RowBadge> group_row_badges(Context& ctx, const GroupRow& row);

// The toggle's glyph ("⊟" while the children show, else "⊞") and its hover text id
// (empty: none).
struct GroupToggleLook {
    std::string_view glyph;
    std::string_view hint;
};
[[nodiscard]] GroupToggleLook group_toggle_look(const GroupRow& row);

// Flips a group row's collapse: in the filtered view the filtered-view set, else the
// persistent set. True when the persistent set changed (then it is saved).
bool flip_group_row(DestinationDictionaryEditorState& state, const GroupRow& row);

// The body's maximum height for a bucket height: less the header, never below 0.
[[nodiscard]] float group_body_height(float bucket_height);

// The table; returns whether its column widths changed in this frame.
bool show_group_bucket(Context& ctx, DestinationDictionaryEditor& editor, const GroupBucketArgs& args);

// Puts the group tree table in place of the stand-in.
void install_group_tree_table(EditorEntryPoints& entry_points);

}  // namespace lib_gui::model::dest_dict_editor
