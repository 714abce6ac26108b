#pragma once
// The sortable table: any data source's rows as sortable columns, with a header of
// sort badges, an optional toolbar with CSV export and TSV copy, and a body the
// source lays out itself.
//
//     auto table = SortedTable<SignBoq>(SignBoq{...});   // SortedTable::new
//     table.striped = true;                              // display settings after building
//     ...
//     table.show_ui(ctx);                                // once per frame
//
// The table never reorders its source. It keeps a display order (row indices) and
// rebuilds it from its sort keys (sort.hpp) when the source reports changed rows or
// a header click changed the keys (the new order is built in the next frame;
// headers drawn later in the click's frame already show the new keys), and when its
// owner calls `sort_data`. The keys start as the source's `default_sort_keys`
// and are never stored.
//
// A frame of `show_ui`: the source prepares its data, reports changed rows and a
// row to reveal; the order is rebuilt when needed; the source handles its keys
// (which may ask for another row to reveal); then, in the table's scope, the toolbar
// row (the source's widgets, then, when asked for, "Export as CSV" and "Copy as
// TSV", enabled when the source has exportable data), the header with a badge per
// sort key (⬆1, ⬇2: the table's own badges replace the source's while a column is
// a key), the body, and the source's overlays over the rows, inside the table. The toolkit keeps the column widths
// for the session under an id made from the source's type (never saved).
//
// The table owns its source (`source()`). Main thread only.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include <fmt/core.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/sorted_table/column.hpp"
#include "lib_gui/toolkit/sorted_table/data_source.hpp"
#include "lib_gui/toolkit/sorted_table/export.hpp"
#include "lib_gui/toolkit/sorted_table/sort.hpp"
#include "lib_gui/toolkit/sorted_table/table_body.hpp"
#include "lib_gui/toolkit/sorted_table/table_ui.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_i18n/context.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_gui::sorted_table {

template <class S, class R = typename S::Row>
    requires DataSource<S, R>
class SortedTable {
public:
    // Copies the source's columns, shown columns and default keys, and keeps the
    // source. Sorts nothing yet: the first `show_ui` (or `sort_data`) does.
    explicit SortedTable(S source)
        : column_defs_(source.columns()),
          visible_columns_(source.column_order()),
          sort_keys_(source.default_sort_keys()),
          display_order_(identity(source.row_count())),
          source_(std::move(source)),
          table_id_(typeid(S).name()) {}

    // Display settings, set by the owner right after building.
    std::optional<float> max_width;  // the table's greatest width, in points
    bool compact = false;
    bool fill_width = false;  // keep the full available width (else shrink to the columns)
    bool striped = true;

    S& source() { return source_; }
    const S& source() const { return source_; }
    const std::vector<ColumnDef<R>>& column_defs() const { return column_defs_; }
    const std::vector<std::size_t>& visible_columns() const { return visible_columns_; }
    const std::vector<std::size_t>& display_order() const { return display_order_; }
    const std::vector<SortKey>& sort_keys() const { return sort_keys_; }
    bool needs_sort() const { return needs_sort_; }
    // The width the shown columns needed side by side in the last frame (0 before the
    // first): a host that sizes the table's room can leave it at least that.
    float columns_width() const { return columns_need_.all; }
    // The same for the shown columns up to and including the one at `position` (0
    // before the first frame, and for a position not shown).
    float columns_width_through(std::size_t position) const {
        return position < columns_need_.through.size() ? columns_need_.through[position] : 0.0f;
    }

    // Rebuilds the display order from 0 .. row_count − 1 by the sort keys.
    void sort_data() {
        const S& source = source_;
        display_order_ = identity(source.row_count());
        std::vector<KeyColumn> keys;
        keys.reserve(sort_keys_.size());
        for (const SortKey& key : sort_keys_) keys.push_back(key_column(source, key.column, key.ascending));
        sort_by_keys(display_order_, keys);
        needs_sort_ = false;
    }

    // A primary click on the header of `column` (sort.hpp); the order follows in
    // the next frame.
    void toggle_sort_key(std::size_t column) {
        sorted_table::toggle_sort_key(sort_keys_, column);
        needs_sort_ = true;
    }

    void show_ui(Context& ctx) {
        const lib_i18n::UiContext& ui = i18n::context(ctx);
        bool changed = false;
        std::optional<std::size_t> follow_row;
        {
            S& source = source_;
            source.prepare_data_to_display(ctx);
            changed = source.take_data_changed();
            follow_row = source.take_row_to_reveal();
        }
        if (changed || needs_sort_) sort_data();
        std::optional<std::size_t> reveal = position_of(follow_row);
        {
            S& source = source_;
            source.handle_keyboard_navigation(ctx, display_order_);
            if (auto row = source.take_row_to_reveal()) reveal = position_of(row);
        }

        const detail::TableLayout layout{max_width, compact, fill_width, striped};
        const TableMetrics metrics = TableMetrics::of(ctx, compact);
        const Visuals visuals = ctx.visuals();
        bool show_toolbar = false;
        bool show_export_controls = false;
        {
            const S& source = source_;
            show_toolbar = source.show_toolbar();
            show_export_controls = source.show_export_controls();
        }
        detail::begin_scope(ctx, table_id_, layout);
        if (show_toolbar) {
            detail::begin_toolbar_row(ctx, metrics);
            toolbar_row(ctx, metrics, show_export_controls, follow_row, reveal);
            detail::end_toolbar_row(ctx, metrics);
        }
        std::vector<const ColumnHeader*> shown;
        shown.reserve(visible_columns_.size());
        for (std::size_t c : visible_columns_) shown.push_back(&column_def(c).header());
        if (detail::begin_table(ctx, table_id_, shown, layout, metrics, display_order_.size(), columns_need_)) {
            detail::begin_header_row(metrics);
            header_row_with_sorting_controls(ctx, visuals, ui, metrics);
            TableBody body(ctx, reveal);
            {
                S& source = source_;
                source.table_body(ctx, display_order_, body);
            }
            // Inside the table, over its rows: what the overlays put there (a band's
            // drop-down) takes the pointer where the rows would.
            detail::begin_overlays();
            {
                S& source = source_;
                source.paint_table_overlays(ctx);
            }
            detail::end_overlays();
            detail::end_table(ctx, shown, layout);
        }
        detail::end_scope(ctx, layout);
    }

    // The source's export of the rows in display order, without any user interface.
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> data_as_csv(std::optional<char> delimiter = std::nullopt) const {
        const S& source = source_;
        return source.as_csv_buffer(display_order_, delimiter);
    }

    // The source's localised report export of the rows in display order.
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> data_as_report_csv(const lib_i18n::ReportContext& report,
                                                                        std::optional<char> delimiter = std::nullopt) const
        requires HasReportCsv<S>
    {
        const S& source = source_;
        return source.as_report_csv_buffer(display_order_, report, delimiter);
    }

private:
    static std::vector<std::size_t> identity(std::size_t n) {
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }

    // The values of a column for the rows of the display order, each computed once.
    // A column the source does not have ends the program: keys only ever name the
    // source's own columns.
    KeyColumn key_column(const S& source, std::size_t column, bool ascending) const {
        const std::vector<ColumnDef<R>>& columns = source.columns();
        if (column >= columns.size()) {
            lib_utils::fatal_error(fmt::format("The sort key's column {} is not one of the table's {} columns",
                                               column, columns.size()));
        }
        const auto& cell_value = columns[column].cell_value;
        KeyColumn key(ascending, display_order_.size());
        for (std::size_t index : display_order_) {
            const R* row = source.row(index);
            key.add(row != nullptr ? std::optional<ColumnDataType>(cell_value(*row)) : std::nullopt);
        }
        return key;
    }

    const ColumnDef<R>& column_def(std::size_t column) const {
        if (column >= column_defs_.size()) {
            lib_utils::fatal_error(fmt::format("The shown column {} is not one of the table's {} columns", column,
                                               column_defs_.size()));
        }
        return column_defs_[column];
    }

    // The position of a data row in the display order (first match), if it is there.
    std::optional<std::size_t> position_of(std::optional<std::size_t> row) const {
        if (!row) return std::nullopt;
        const auto it = std::find(display_order_.begin(), display_order_.end(), *row);
        if (it == display_order_.end()) return std::nullopt;
        return static_cast<std::size_t>(it - display_order_.begin());
    }

    void toolbar_row(Context& ctx, const TableMetrics& metrics, bool show_export_controls,
                     std::optional<std::size_t> follow_row, std::optional<std::size_t>& reveal) {
        bool changed = false;
        {
            S& source = source_;
            source.toolbar_ui(ctx);
            changed = source.take_data_changed();
        }
        if (changed) {
            sort_data();
            reveal = position_of(follow_row);
        }
        if (!show_export_controls) return;
        bool enabled = false;
        {
            const S& source = source_;
            enabled = source.has_exportable_data(display_order_);
        }
        const detail::ExportClicks clicks = detail::export_buttons(ctx, metrics, enabled);
        if (clicks.export_csv) export_csv(ctx);
        if (clicks.copy_tsv) copy_tsv();
    }

    void export_csv(Context& ctx) {
        const S& source = source_;
        auto bytes = source.as_csv_buffer(display_order_, std::nullopt);
        if (!bytes) return;  // the source has nothing to export (it says why in its own views)
        save_csv_export(ctx, *bytes, source.csv_file_name());
    }

    void copy_tsv() {
        const S& source = source_;
        auto bytes = source.as_csv_buffer(display_order_, '\t');
        if (!bytes) return;
        copy_tsv_to_clipboard(*bytes);
    }

    void header_row_with_sorting_controls(Context& ctx, const Visuals& visuals, const lib_i18n::UiContext& ui,
                                          const TableMetrics& metrics) {
        for (std::size_t position = 0; position < visible_columns_.size(); ++position) {
            const std::size_t c = visible_columns_[position];
            const ColumnDef<R>& def = column_def(c);
            detail::HeaderCell cell;
            std::optional<std::string> description = def.description;
            {
                const S& source = source_;
                const auto key = std::find_if(sort_keys_.begin(), sort_keys_.end(),
                                              [&](const SortKey& k) { return k.column == c; });
                if (key != sort_keys_.end()) {
                    cell.badge = ColumnSortBadge{std::nullopt, static_cast<std::uint32_t>(key - sort_keys_.begin() + 1),
                                                 key->ascending ? SortMarker::Ascending : SortMarker::Descending};
                } else {
                    cell.badge = source.column_sort_badge(c, ui);
                }
                cell.halign = source.column_halign(c);
                if (auto title = source.column_title_id(c)) {
                    cell.title = ui.text(*title);
                } else {
                    cell.title = def.header_text.value_or(def.label);
                }
                if (auto hint = source.column_hint_id(c)) description = ui.text(*hint);
            }
            cell.hover_text = detail::header_hover_text(description, cell.badge ? cell.badge->hint : std::nullopt);
            cell.icon = def.header_icon ? &*def.header_icon : nullptr;
            cell.sortable = def.sortable;
            if (detail::header_cell(ctx, position, cell, visuals, metrics)) toggle_sort_key(c);
        }
    }

    std::vector<ColumnDef<R>> column_defs_;
    std::vector<std::size_t> visible_columns_;
    std::vector<SortKey> sort_keys_;
    std::vector<std::size_t> display_order_;
    S source_;
    std::string table_id_;
    bool needs_sort_ = true;
    ColumnsNeed columns_need_;
};

}  // namespace lib_gui::sorted_table
