#pragma once
// The contract between a sortable table and the data source whose rows it shows.
//
// A source derives from `SortedTableDataSource<R>` (R: its row type), which gives
// the defaults of the optional operations, and defines the required ones (checked by
// `DataSource<S, R>`). The table is a template over the source type and calls the
// source's own members directly, so a source overrides a default simply by defining
// a member of the same name; nothing is dispatched at run time.
//
// The source owns its rows, its columns and its view state (filters, selection);
// the table owns only the display order, a permutation of 0 .. row_count − 1. The
// table owns the source and calls its operations on the main thread. Promises a
// source keeps:
// - when its rows are added, removed or rebuilt it raises its rows-changed flag in
//   the same frame (`take_data_changed` gives it once and clears it), so the table
//   rebuilds the order before passing it again; `row(i)` gives the same row for the
//   same i until then;
// - `take_row_to_reveal` likewise gives a row once;
// - `columns` and `column_order` never change after the table is built.
//
// Required:
//   const std::vector<ColumnDef<R>>& columns() const;
//   std::vector<std::size_t> column_order() const;  // shown columns, left to right
//   std::size_t row_count() const;
//   const R* row(std::size_t index) const;          // nullptr: no such row
//   bool take_data_changed();
//   bool show_toolbar() const;
//   bool show_export_controls() const;
//   void table_body(Context&, std::span<const std::size_t> display_order, TableBody&);
//   lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t> display_order,
//                                                     std::optional<char> delimiter) const;
// Optional (defaults below), and `as_report_csv_buffer(display_order, const
// lib_i18n::ReportContext&, std::optional<char>) const` for sources with a localised
// report export.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/toolkit/sorted_table/column.hpp"
#include "lib_gui/toolkit/sorted_table/sort.hpp"
#include "lib_gui/toolkit/sorted_table/table_body.hpp"
#include "lib_i18n/context.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::sorted_table {

template <class R>
class SortedTableDataSource {
public:
    using Row = R;

    // The sort order a new table starts with, primary key first.
    std::vector<SortKey> default_sort_keys() const { return {}; }
    // A message whose text replaces the header text of a column.
    std::optional<lib_i18n::MessageId> column_title_id(std::size_t /*column*/) const { return std::nullopt; }
    // A message whose text is the header's hover description.
    std::optional<lib_i18n::MessageId> column_hint_id(std::size_t /*column*/) const { return std::nullopt; }
    HAlign column_halign(std::size_t /*column*/) const { return HAlign::Center; }
    // A data row (index) to scroll into view, given once.
    std::optional<std::size_t> take_row_to_reveal() { return std::nullopt; }
    // Once per frame before anything else: drain messages, rebuild rows (and raise
    // the rows-changed flag when it did).
    void prepare_data_to_display(Context& /*ctx*/) {}
    // The source's own widgets in the toolbar row (filters, menus), all on one line:
    // each widget follows `ImGui::SameLine()`. May raise the rows-changed flag (the
    // table then sorts at once, in this frame).
    void toolbar_ui(Context& /*ctx*/) {}
    std::string csv_file_name() const { return "table_export.csv"; }
    // A badge for a column the table does not sort by.
    std::optional<ColumnSortBadge> column_sort_badge(std::size_t /*column*/,
                                                     const lib_i18n::UiContext& /*ui*/) const {
        return std::nullopt;
    }
    // Whether the export and copy buttons are enabled.
    bool has_exportable_data(std::span<const std::size_t> display_order) const { return !display_order.empty(); }
    // Paints over the table once its rows are laid out, in the table's own scrolled
    // area (widgets put there take the pointer over the rows); not called when the
    // table is not drawn.
    void paint_table_overlays(Context& /*ctx*/) {}
    // Reacts to keys; may set a row to reveal.
    void handle_keyboard_navigation(Context& /*ctx*/, std::span<const std::size_t> /*display_order*/) {}

protected:
    SortedTableDataSource() = default;
};

template <class S, class R>
concept DataSource =
    std::derived_from<S, SortedTableDataSource<R>> && std::movable<S> &&
    requires(S& s, const S& cs, Context& ctx, std::span<const std::size_t> order, TableBody& body) {
        { cs.columns() } -> std::convertible_to<const std::vector<ColumnDef<R>>&>;
        { cs.column_order() } -> std::convertible_to<std::vector<std::size_t>>;
        { cs.row_count() } -> std::convertible_to<std::size_t>;
        { cs.row(std::size_t{}) } -> std::convertible_to<const R*>;
        { s.take_data_changed() } -> std::convertible_to<bool>;
        { cs.show_toolbar() } -> std::convertible_to<bool>;
        { cs.show_export_controls() } -> std::convertible_to<bool>;
        s.table_body(ctx, order, body);
        { cs.as_csv_buffer(order, std::optional<char>{}) } -> std::same_as<lib_utils::Result<lib_utils::Bytes>>;
    };

template <class S>
concept HasReportCsv = requires(const S& cs, std::span<const std::size_t> order,
                                const lib_i18n::ReportContext& report) {
    { cs.as_report_csv_buffer(order, report, std::optional<char>{}) }
        -> std::same_as<lib_utils::Result<lib_utils::Bytes>>;
};

}  // namespace lib_gui::sorted_table
