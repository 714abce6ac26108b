#pragma once
// The drawing of a sortable table: the parts every table shares, apart from the
// template that ties them to a data source (sorted_table.hpp).
//
// For data sources: `full_row_interaction` (a row's hover and click, even when a
// widget inside the row took the click) and `paint_header_icon`; the cells
// themselves are drawn with `ColumnDataType::ui` (cell_ui.cpp).
//
// `detail` holds the table's own frame: its scope (width limit, compact spacing),
// the toolbar row and its two buttons, the toolkit table with one column per shown
// column, and the header cells with their badges, titles, icons, hover texts and
// clicks. A header cell is one band filled with the open widgets' weak background;
// its content (badge or a gap, icon, title) is aligned as the source asks, laid out
// right to left for the end alignment, and a click sorts only when the column is
// sortable and the click came from the pointer (keyboard activation does not sort).

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/sorted_table/column.hpp"

namespace lib_gui {
class Context;
struct Visuals;
}  // namespace lib_gui

namespace lib_gui::sorted_table {

struct RowInteraction {
    bool hovered = false;
    // The primary button was clicked in this frame with the pointer inside the row.
    bool clicked = false;
};

// Registers a hover-only item over `row_rect` (the visible part of it) under `id`.
RowInteraction full_row_interaction(Context& ctx, const lib_geometry::Rect& row_rect, Id id);

// Takes exactly `size` × `size` points at the layout cursor, without interaction,
// and paints the icon scaled to that square, tinted.
Response paint_header_icon(Context& ctx, const HeaderIcon& icon, GuiColor tint, float size);

// The constants of a table's layout, normal or compact, in points.
struct TableMetrics {
    bool compact = false;
    float space_above_toolbar;
    float space_below_toolbar;
    float header_height;
    float header_spacing;   // between the items of a header cell
    float badge_gap;        // in place of a missing badge
    float badge_spacing;
    float interact_height;
    float indent;           // before the toolbar's first item and between the buttons

    static TableMetrics of(Context& ctx, bool compact);
    // The header icon's side for an interactive height.
    float header_icon_size() const;
};

// The widths a table's shown columns needed side by side in its last frame, each with
// the vertical scroll bar when the table showed one or its rows were due to bring one.
struct ColumnsNeed {
    float all = 0.0f;
    // By position: the columns from the first up to and including that one.
    std::vector<float> through;
};

namespace detail {

struct TableLayout {
    std::optional<float> max_width;
    bool compact = false;
    bool fill_width = false;
    bool striped = true;
};

// Opens the table's scope: its id, width limit and (compact) spacing.
void begin_scope(Context& ctx, std::string_view id, const TableLayout& layout);
void end_scope(Context& ctx, const TableLayout& layout);

// The toolbar row: space above, the row's first 4 (compact 2) points; the source's
// widgets and the buttons follow on the same line (`same_line` before each).
void begin_toolbar_row(Context& ctx, const TableMetrics& metrics);
void end_toolbar_row(Context& ctx, const TableMetrics& metrics);
void same_line(float spacing = -1.0f);

struct ExportClicks {
    bool export_csv = false;
    bool copy_tsv = false;
};
// "Export as CSV" and "Copy as TSV" with their hover texts; greyed out and
// unclickable when not `enabled`.
ExportClicks export_buttons(Context& ctx, const TableMetrics& metrics, bool enabled);

// Opens the toolkit table (one column per entry of `shown`), each column within its
// width range (never narrower than its minimum, nor than its contents unless it
// clips them). A fill-width table is as wide as the space offered (within
// `max_width`), another one as its columns need, at most that space; when the columns
// need more, the table scrolls sideways. Its height shrinks to its contents.
// `need` receives the widths the columns need side by side (with a vertical scroll bar
// when the table had one, or when its `rows` below the header of `metrics`, each at
// least a line of text high, cannot fit the height it is offered: so that rows
// arriving in one frame, with the bar they bring, find the room for it already given).
// False when it is not drawn (then neither the header nor the body is either).
bool begin_table(Context& ctx, std::string_view id, std::span<const ColumnHeader* const> shown,
                 const TableLayout& layout, const TableMetrics& metrics, std::size_t rows, ColumnsNeed& need);
// Between them, after the body: drawing and widgets over the whole table, not one
// cell (behind the cells' contents), in the table's own scrolled area.
void begin_overlays();
void end_overlays();
// Closes it, noting the height of its contents for the next frame.
void end_table(Context& ctx, std::span<const ColumnHeader* const> shown, const TableLayout& layout);

struct HeaderCell {
    std::string title;  // empty: no title
    std::optional<ColumnSortBadge> badge;
    HAlign halign = HAlign::Center;
    std::optional<std::string> hover_text;
    const HeaderIcon* icon = nullptr;
    bool sortable = true;
};

void begin_header_row(const TableMetrics& metrics);
// Draws the header cell of the shown column at `position`; true when the pointer
// clicked a sortable column's cell.
bool header_cell(Context& ctx, std::size_t position, const HeaderCell& cell, const Visuals& visuals,
                 const TableMetrics& metrics);

// The hover text of a header: the description and the badge's hint, a blank line
// between them when there are both.
std::optional<std::string> header_hover_text(const std::optional<std::string>& description,
                                             const std::optional<std::string>& badge_hint);

}  // namespace detail

}  // namespace lib_gui::sorted_table
