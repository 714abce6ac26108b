#pragma once
// The chrome both dictionary tables share: the column catalogue, the header cells, the
// one table builder both tables are made with, and the following of a column's resize
// handle while it is dragged.
//
// Both tables show the same columns with the same stored widths (the editor's
// `column_widths`); only the group table draws the header row. A column's default width
// is also its minimum. Every column but the last starts at its stored width and is
// resizable; the last takes the table's remaining width, never less than its stored
// width. Columns 0 to 3 (the messages and the level) clip what does not fit; the others
// do not, and a resize drag stops at the widest content their cells drew in the frame
// before. The toolkit's own measure of a cell's content runs from the cell's left edge
// to its last item, which for a control centred or laid out from the right is the whole
// column, so it could never let such a column narrow; the cells report their own
// content width instead (`note_cell_content_width`).
//
// The toolkit's tables know no per-column minimum, give no public read of the widths
// they used and cannot forget a layout on request: `ResizableTable` adds the three on
// top of the toolkit's internals, so the tables themselves never touch them. A reset
// makes the toolkit forget the layout it remembers under the table's id, so the columns
// start again from the stored widths; the tables ask for it when the other table moved
// a width, and a resize in one table reaches the other.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/editor_state.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_i18n/message_id.hpp"

struct ImGuiTable;

namespace lib_gui {
class Context;
}
namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

class DestinationDictionaryEditor;

// One column of the catalogue (indices 0 to 9). Index 9 has no header; it is in neither
// visible list but keeps a stored width.
struct DictionaryColumn {
    std::optional<lib_i18n::MessageId> header;
    std::optional<lib_i18n::MessageId> hint;
    float default_width = 0.0f;  // also the minimum
    bool clipped = false;
};
[[nodiscard]] const DictionaryColumn& dictionary_column(std::size_t index);

// The `unit` argument of the distance headers: "m" or "ft" after the project's walking
// distance unit.
[[nodiscard]] std::string_view walking_distance_unit_text(const lib_model::model::Model& model);

// The header text of a column in the interface language, with the unit for the two
// distance columns; empty for a column without a header.
[[nodiscard]] std::string column_header_text(Context& ctx, std::size_t column, std::string_view unit);

// Draws one header cell: 0 to 3 a strong label centred both ways in the whole cell; 4 to
// 7 the same with the column's hint as hover text; 8 a strong label from the left,
// centred vertically; any other index nothing. Reads the unit under the model lock and
// notes the widest line as the cell's content.
void show_column_header(Context& ctx, DestinationDictionaryEditor& editor, std::size_t column);

// A column's minimum width: its default width, and for a column that does not clip at
// least the widest content its cells drew (`content`, rounded up to a whole point).
[[nodiscard]] float column_minimum_width(std::size_t column, const ColumnWidths& content);
// The minimum of every column for the frame being drawn, from the content of the frame
// before.
[[nodiscard]] ColumnWidths column_minimum_widths(Context& ctx, const DestinationDictionaryEditor& editor);

// Notes that a cell of `column` drew content `width` points wide in this frame: for a
// control placed in the middle of the cell or against its right edge, the control's own
// width; for one drawn from the cell's left edge, up to its right edge.
void note_cell_content_width(Context& ctx, DestinationDictionaryEditor& editor, std::size_t column, float width);

// The table a bucket draws, configured by `build_resizable_table`. Use: `begin`, then
// (once per frame, in this order) the header row, the body and `used_widths`, then
// `end`.
class ResizableTable {
public:
    ResizableTable(Id id, std::optional<std::size_t> scroll_row, float max_body_height,
                   std::span<const std::size_t> columns, const ColumnWidths& stored, const ColumnWidths& minimums);

    // Opens the table `header_height` + the body's maximum height high (at most the
    // space left): stripes, resizable columns, the columns of the visible list with their
    // stored widths, each but the last held at its minimum, the last given the remaining
    // width but no less than its minimum. A table narrower than its columns need
    // scrolls sideways. `reset` first makes the toolkit forget the layout it remembers, so every
    // column starts again from its stored width. False when the table is not drawn
    // (then nothing else but the destructor may be called).
    bool begin(Context& ctx, bool reset, float header_height = 0.0f);
    // A header row `height` high, calling `cell(column index)` in each visible column.
    void header_row(float height, const std::function<void(std::size_t column)>& cell);
    // The rows: only those in view are built, `row(index)` for each in a row of
    // `row_height` under its own id scope; the scroll row is scrolled to and centred.
    void body(std::size_t row_count, float row_height, const std::function<void(std::size_t row)>& row);
    // The widths the table used in this frame, one per visible column.
    [[nodiscard]] std::vector<float> used_widths() const;
    void end();

    ResizableTable(const ResizableTable&) = delete;
    ResizableTable& operator=(const ResizableTable&) = delete;
    ~ResizableTable();

private:
    // The width the columns need side by side, from the table's last frame (none after
    // a reset).
    float columns_needed_width(const ImGuiTable* last_frame) const;

    Id id_;
    std::optional<std::size_t> scroll_row_;
    float max_body_height_ = 0.0f;
    std::span<const std::size_t> columns_;
    ColumnWidths stored_;
    ColumnWidths minimums_;
    bool open_ = false;
};

// The builder both tables are made with; `table_id` is the bucket's identity (the
// editor's base salted with the host and "de2_groups_table" / "de2_destinations_table").
// The minimums are those of `column_minimum_widths` for this frame.
[[nodiscard]] ResizableTable build_resizable_table(Context& ctx, const DestinationDictionaryEditor& editor, Id table_id,
                                                   std::optional<std::size_t> scroll_row, float max_body_height,
                                                   std::span<const std::size_t> columns);

// The width of the last visible column: the table's remaining width once the other
// columns and every column's padding and border (`column_chrome`) are taken off, never
// less than its stored width.
[[nodiscard]] float last_column_width(float table_width, std::span<const float> other_widths, float column_chrome,
                                      float stored_width);

// Following resize handles within the frame. `handle_offsets` holds, per position of
// the visible list, how far the pointer has moved since the press on that column's
// resize handle, or none while the handle is not dragged. Each dragged column's stored
// width grows by the movement since the last step (`drags`, per column index) and stays
// at least its minimum (`minimums`, per column index); a handle let go clears its step.
// True when a stored width moved by more than half a point.
bool follow_resize_drags(ColumnWidths& widths, ColumnWidths& drags, std::span<const std::size_t> columns,
                         std::span<const std::optional<float>> handle_offsets,
                         const ColumnWidths& minimums = kDefaultColumnWidths);

enum class DictionaryTable : std::uint8_t { Groups, Destinations };

// Runs `follow_resize_drags` for the table drawn under `table_id` in this frame, with
// that table's drag steps (`group_table_resize_drags` or
// `destination_table_resize_drags`) and this frame's column minimums. True when a
// stored width changed.
bool apply_table_resize_responses(DestinationDictionaryEditor& editor, Context& ctx, Id table_id,
                                  DictionaryTable which, std::span<const std::size_t> columns);

}  // namespace lib_gui::editors::dest_dict_editor
