#pragma once
// The body of a sortable table, as a data source lays out its rows.
//
// The table hands a `TableBody` to the source's `table_body` together with the
// display order; the source adds one row per entry, in that order, either all of
// one height (only the rows in view are drawn, so a table of any length costs the
// same per frame) or one by one with heights of their own:
//
//     body.rows(row_height, order.size(), [&](std::size_t position, TableRow& row) {
//         const Row& r = *rows_[order[position]];
//         if (row.next_cell()) ColumnDataType{ColumnDataType::Text{r.code}}.ui(ctx, HAlign::Start);
//         if (row.next_cell()) ...
//     });
//
// A row that the table is to reveal (its position in the order) is always drawn
// and scrolled into view, once, in the frame the table asks for it.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "lib_geometry/types.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::sorted_table {

// The row being laid out.
class TableRow {
public:
    // The row's position in the display order.
    std::size_t position() const { return position_; }
    // Moves to the next cell, left to right; false when that cell is out of view
    // (nothing needs to be drawn there).
    bool next_cell();
    // Moves to the cell of the shown column at `column_position` (0 = leftmost).
    bool cell(std::size_t column_position);
    // The row's rectangle across every column, as far as it is laid out.
    lib_geometry::Rect rect() const;

private:
    friend class TableBody;
    explicit TableRow(std::size_t position) : position_(position) {}
    std::size_t position_;
};

class TableBody {
public:
    using DrawRow = std::function<void(std::size_t position, TableRow& row)>;

    // Made by the table; `reveal` is the position to scroll into view this frame.
    TableBody(Context& ctx, std::optional<std::size_t> reveal) : ctx_(ctx), reveal_(reveal) {}

    // `count` rows of `height` points, from position 0; only those in view (and the
    // row to reveal) are drawn.
    void rows(float height, std::size_t count, const DrawRow& draw_row);
    // One row per entry of `heights`, from the next position, each exactly its height
    // high; only the rows in view (and the row to reveal) are drawn, found through the
    // rows' prefix sums (row_offsets.hpp). A row of height 0 is never drawn.
    void rows_with_heights(std::span<const float> heights, const DrawRow& draw_row);
    // The row at the next position, at least `height` points high (0: the height of
    // its contents).
    void row(float height, const std::function<void(TableRow& row)>& draw_row);

    Context& ctx() const { return ctx_; }

private:
    void reveal(const TableRow& row);

    Context& ctx_;
    std::optional<std::size_t> reveal_;
    std::size_t next_position_ = 0;
};

}  // namespace lib_gui::sorted_table
