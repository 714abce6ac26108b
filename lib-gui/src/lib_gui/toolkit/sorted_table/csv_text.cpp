/*
 * Turns records of text fields into CSV bytes. The records pass through the one `writer_` in call
 * order, and `finish`, callable only on an rvalue, uses that writer up and returns its text as
 * bytes or its error.
 */
#include "lib_gui/toolkit/sorted_table/csv_text.hpp"

#include "lib_utils/utf8.hpp"

namespace lib_gui::sorted_table {

TableCsvWriter::TableCsvWriter(TableCsvOptions options)
    : writer_(lib_utils::csv::WriterOptions{.delimiter = options.delimiter,
                                            .quoting = options.quoting,
                                            .record_end = lib_utils::csv::RecordEnd::Lf,
                                            .byte_order_mark = options.byte_order_mark}) {}

lib_utils::Status TableCsvWriter::record(std::span<const std::string> fields) {
    bool valid = true;
    for (const std::string& field : fields) valid = valid && lib_utils::is_valid_utf8(field);
    if (valid) return writer_.write_record(fields);
    // All fields are copied, valid ones included, because the writer takes one contiguous span;
    // `repaired_` is cleared first so no earlier record's fields remain.
    repaired_.clear();
    for (const std::string& field : fields) repaired_.push_back(lib_utils::lossy_utf8(field));
    return writer_.write_record(std::span<const std::string>(repaired_));
}

lib_utils::Result<lib_utils::Bytes> TableCsvWriter::finish() && {
    auto text = std::move(writer_).finish();
    if (!text) return std::unexpected(text.error());
    return lib_utils::Bytes(text->begin(), text->end());
}

}  // namespace lib_gui::sorted_table
