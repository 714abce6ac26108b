#pragma once
// The CSV form a table's data source writes its export in when the export is the
// table's own rows, one record each (a source whose export is a file of another shape,
// written in parts as it is made, writes that itself).
//
// A header line first, then one record per row; every field enclosed in double
// quotes (a quote inside written twice), or only a field that holds the delimiter, a
// quote or a line break when the source asks for that; every record ended by a line
// feed; the delimiter and the byte-order mark as the source decides (the TSV copy asks
// for a tab). Tabs and line breaks inside a field stay inside its quotes. A field that
// is not UTF-8 is repaired (each broken run becomes U+FFFD) instead of failing the
// whole export.
//
// `columns_csv` writes the common case: the labels of the given columns as the
// header and each row's export texts (`ColumnDataType::display_text`) in the given
// order; rows the source no longer has are left out.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/toolkit/sorted_table/column.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::sorted_table {

struct TableCsvOptions {
    char delimiter = ',';
    bool byte_order_mark = false;
    lib_utils::csv::Quoting quoting = lib_utils::csv::Quoting::Always;
};

class TableCsvWriter {
public:
    explicit TableCsvWriter(TableCsvOptions options);

    // Fails (writing nothing) when the delimiter cannot be used or the record has
    // another number of fields than the first.
    [[nodiscard]] lib_utils::Status record(std::span<const std::string> fields);
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> finish() &&;

private:
    lib_utils::csv::Writer writer_;
    std::vector<std::string> repaired_;
};

template <class R, class RowAt>
lib_utils::Result<lib_utils::Bytes> columns_csv(const std::vector<ColumnDef<R>>& columns,
                                                std::span<const std::size_t> column_indices,
                                                std::span<const std::size_t> display_order, RowAt&& row_at,
                                                TableCsvOptions options) {
    TableCsvWriter writer(options);
    std::vector<std::string> fields;
    fields.reserve(column_indices.size());
    for (std::size_t c : column_indices) fields.push_back(columns.at(c).label);
    if (auto header = writer.record(fields); !header) return std::unexpected(header.error());
    for (std::size_t index : display_order) {
        const R* row = row_at(index);
        if (row == nullptr) continue;
        fields.clear();
        for (std::size_t c : column_indices) fields.push_back(columns.at(c).cell_value(*row).display_text());
        if (auto written = writer.record(fields); !written) return std::unexpected(written.error());
    }
    return std::move(writer).finish();
}

}  // namespace lib_gui::sorted_table
