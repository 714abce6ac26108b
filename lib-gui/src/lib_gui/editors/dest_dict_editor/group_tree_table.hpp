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

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/table_render.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"

namespace lib_gui::editors::dest_dict_editor {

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

// How a group's two distance cells edit their value (read under the model's read lock):
// the signing distance switches on at the project's default signing distance and steps
// by its distance step (at least 0.1); the expand threshold switches on at the project's
// group disclosure distance and steps by 1. Both: 0 to 1,000,000 at one decimal, shown
// in the walking-distance unit.
enum class GroupDistance : std::uint8_t { Signing, Expand };
[[nodiscard]] DistanceCellOptions group_distance_options(const lib_utils::Shared<lib_model::model::Model>& model,
                                                         GroupDistance which);

// The connected-levels cell: a weak "—" without codes, the code alone for one, else a
// pill with the layers icon and the number of codes; with codes, a hover text listing
// them one per line.
struct GroupLevelCodeLook {
    enum class Kind : std::uint8_t { None, One, Pill };
    Kind kind = Kind::None;
    std::string text;   // the dash, the code or the count
    std::string hover;  // empty: none
    bool operator==(const GroupLevelCodeLook&) const = default;
};
[[nodiscard]] GroupLevelCodeLook group_level_code_look(Context& ctx, std::span<const std::string> codes);
void show_group_level_code_cell(Context& ctx, std::span<const std::string> codes);

// The body's maximum height for a bucket height: less the header, never below 0.
[[nodiscard]] float group_body_height(float bucket_height);

// The table; returns whether its column widths changed in this frame.
bool show_group_bucket(Context& ctx, DestinationDictionaryEditor& editor, const GroupBucketArgs& args);

}  // namespace lib_gui::editors::dest_dict_editor
