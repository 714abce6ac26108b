#pragma once
// The drawing pieces both dictionary tables share: the one row height, the width a
// row's badge strip takes, and how a row learns what the controls in its cells did.
//
// A cell that holds a control (a checkbox, a number field, a message editor) reports a
// `CellInteraction`; a row ORs the reports of all its cells. A control's click selects
// the row, its right-click (when it does not keep the menu) opens the row's menu, and a
// busy control stops the row from starting a drag. The row's context menu hangs on the
// union of every cell's response and the row's own, so it opens anywhere on the row.

#include <optional>
#include <span>
#include <string>

#include "lib_gui/editors/dest_dict_editor/editor_state.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/widgets/numeric_option_input.hpp"
#include "lib_gui/toolkit/widgets/shown_unit.hpp"
#include "lib_gui/views/message_atom_editor.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}
namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

// One badge at the right end of a main-message cell: its text, hover text and tone
// (0 plain, 1 selection tint, 2 warning).
struct RowBadge {
    std::string text;
    std::string hover;
    int tone = 0;
    bool operator==(const RowBadge&) const = default;
};

struct CellInteraction {
    std::optional<Response> control_response;
    bool control_clicked = false;
    bool control_secondary_clicked = false;
    bool control_busy = false;
    bool control_keeps_menu = false;

    CellInteraction& operator|=(const CellInteraction& other);
};

// Whether a row drag starts in this frame: the primary button was pressed inside
// `row_rect` and the pointer has now moved past the drag threshold, no widget holds the
// pointer or the keyboard (`control_busy`, or an active widget such as a value being
// dragged), and no row drag of this press started before. `drag_memory` is the id
// under which the table remembers that a drag of the current press started.
[[nodiscard]] bool row_drag_starts(const lib_geometry::Rect& row_rect, const CellInteraction& cells, Id drag_memory);

// The row height of both tables from the body text's row height and the control height:
// the larger of text + 8 and control + 4; when one is not a number, the other.
[[nodiscard]] float row_height_for(float text_row_height, float control_height);
[[nodiscard]] float table_row_height(Context& ctx);

// The badge strip's width from the badges' text widths and the item spacing: each badge
// takes its text width + 12 + one spacing; no badges take nothing.
[[nodiscard]] float badges_width_for(std::span<const float> text_widths, float item_spacing);
[[nodiscard]] float reserved_badges_width(Context& ctx, std::span<const RowBadge> badges);

// How both tables edit a walking distance (a group's or a destination's signing
// distance, a group's disclosure distance): switched on at the model's default signing
// distance, dragged by its distance step, 0 to 1,000,000 at one decimal, shown in the
// walking-distance unit. Reads the model under its read lock.
struct DistanceCellOptions {
    widgets::NumericOptionSpec option;
    std::optional<widgets::ShownUnit> unit;
};
[[nodiscard]] DistanceCellOptions distance_cell_options(const lib_utils::Shared<lib_model::model::Model>& model);

// A message cell's key in widget ids ("msg", "msg_1", "msg_2") and its column's title.
[[nodiscard]] std::string_view message_slot_key(dictionary_edits::MessageSlot slot);
[[nodiscard]] lib_i18n::MessageId message_slot_label(dictionary_edits::MessageSlot slot);

// A message cell of either table: the message editor under `editor_id` (its text laid
// out under `renderer_id`), `width` points wide, with the slot's column title as its hint,
// a dash for a blank value, the mode badge and menu, and the full text on hover but in
// the main message. The editor holds the row while it edits, has the keyboard or starts
// a drag, and keeps the row's menu from opening while it edits or shows its own; the
// commit it hands back is for the caller to store.
struct MessageAtomCell {
    CellInteraction interaction;
    std::optional<views::MessageAtomEditorAction> action;
};
[[nodiscard]] MessageAtomCell message_atom_cell(Context& ctx, Id editor_id, Id renderer_id,
                                                dictionary_edits::MessageSlot slot,
                                                const std::optional<views::MessageAtom>& atom, float width,
                                                std::span<const fonts::UniversalFallbackFont> fonts);

// Merges `candidate` into the row's context response (a copy when the row has none yet,
// else their union); nothing for an empty candidate.
void merge_row_context_response(std::optional<Response>& row, const std::optional<Response>& candidate);

// The report of a plain control.
[[nodiscard]] CellInteraction row_control_pass_through_from_response(const Response& response);

// Writes the widths a table used back as the stored widths of its shown columns, each
// raised to its column's minimum (`minimums`, per column index: the default widths
// unless given); nothing unless there is exactly one used width per shown column. True
// when any stored width moved by more than half a point.
bool write_back_column_widths(DestinationDictionaryEditorState& state, std::span<const std::size_t> columns,
                              std::span<const float> used, const ColumnWidths& minimums = kDefaultColumnWidths);

}  // namespace lib_gui::editors::dest_dict_editor
