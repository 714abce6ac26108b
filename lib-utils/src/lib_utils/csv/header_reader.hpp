#pragma once
// Reading CSV text whose first record names the columns, into the fields a caller
// asks for by name.
//
// The caller lists the columns it knows. Header names are compared with them exactly
// (case matters; with `trim` the names are trimmed first); columns of other names are
// ignored wherever they stand. Each record after the header gives its cells in the
// order of the caller's list, an empty text for a column the header lacks. Records
// keep the reader's row numbers, so the first record after the header is row 2.
//
// A record fails to read, with its row, when:
// - the reader cannot read it (see reader.hpp);
// - a known name stands twice in the header: "duplicate field `name`";
// - a required column is not in the header: "missing field `name`: ...", saying that
//   the column names of row 1 are case-sensitive (naming a header name that differs
//   from it only in letter case) and listing the caller's columns;
// - its number of fields differs from the header's: "the record has N fields, the
//   header has M" ("1 field" for one).
// A header that cannot be read itself gives one failed record, row 1, and nothing
// after it; a text without records after the header gives no record and no error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/csv/reader.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::csv {

struct Column {
    std::string_view name;
    bool required = false;
};

class HeaderReader {
public:
    // `columns` must outlive the reader.
    HeaderReader(std::string_view text, ReaderOptions options, std::span<const Column> columns);
    HeaderReader(std::span<const std::uint8_t> bytes, ReaderOptions options, std::span<const Column> columns)
        : HeaderReader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options,
                       columns) {}

    // The next record after the header, its cells in the order of the columns, or
    // nothing at the end of the text. The cells stay valid until the next call.
    [[nodiscard]] std::optional<Record> next();

    // The delimiter the text is read with.
    [[nodiscard]] char delimiter() const { return reader_.delimiter(); }

private:
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

    void read_header();
    std::string missing_field_message(std::string_view name, Fields header) const;

    Reader reader_;
    std::span<const Column> columns_;
    bool header_read_ = false;
    bool finished_ = false;
    std::size_t header_size_ = 0;
    std::vector<std::size_t> positions_;  // per column: its field index, or kAbsent
    std::optional<Error> header_error_;   // duplicate or missing fields
    std::optional<Record> unreadable_header_;
    std::vector<std::string_view> cells_;
};

}  // namespace lib_utils::csv
