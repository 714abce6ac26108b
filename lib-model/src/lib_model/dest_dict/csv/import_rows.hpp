#pragma once
// Reading the CSV files of an import into row records of text cells.
//
// A file is read as a spreadsheet saves it: blank lines and lines of blanks or of
// delimiters alone make no record, wherever they stand (empty rows above the header
// too); the header is the first line that holds anything else, and the delimiter is the
// one that stands most often on that line (`detect_csv_delimiter`). The double quote
// quotes fields (doubled inside), records end at CR, LF or CRLF, a leading byte-order
// mark is skipped, and header names and fields are trimmed of white space. Header
// names are matched to the row record's fields exactly (letter case matters), other
// columns are ignored wherever they stand, and an absent column gives empty cells,
// except `kind` (and `from_kind`, `to_kind`), without which every record fails with
// "missing field `kind`: ..." (saying that names are case-sensitive and listing the
// columns). A known name given twice makes every record fail ("duplicate field `x`");
// so does a record with another number of fields than the header, or one that is not
// UTF-8 (the error says to save the file as CSV UTF-8; a UTF-16 file, or one that is
// no text at all, fails as a whole), or one of more than `kMaxImportFields` fields.
//
// Records are numbered per file in the order read: the header is row 1, the first
// record after it row 2; a record that fails to read keeps its number and reading goes
// on. The planner drives the loop and decides what a failure means (it reports it with
// `unreadable_record_message` and stops).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib_utils/csv/header_line.hpp"
#include "lib_utils/csv/header_reader.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::dest_dict::csv {

// The delimiter to read a file with: the one of ",", ";", TAB and "|" that stands most
// often on its header line (`lib_utils::csv::header_line`: after a byte-order mark, the
// first line with more than white space and delimiters), outside quoted fields
// (`lib_utils::csv::most_frequent_delimiter`: a header cell "Room; floor" does not make
// the semicolon the delimiter); ties go to the earlier of the four, and "," when there
// is no such line or none of them stands on it.
[[nodiscard]] char detect_csv_delimiter(std::string_view bytes);

// The header line of a file as its rows are read, after a byte-order mark: what
// recognises a file by its first row reads this line.
[[nodiscard]] lib_utils::csv::HeaderLine import_header_line(std::string_view bytes);

// A record of the destinations CSV: its cells as read (trimmed), by column name.
struct DestinationCsvImportRow {
    std::string id;
    std::string kind;
    std::string level_code;
    std::string msg_mode;
    std::string msg;
    std::string msg_1_mode;
    std::string msg_1;
    std::string msg_2_mode;
    std::string msg_2;
    std::string weight;
    std::string signing_distance_m;
    std::string expand_distance_m;
    std::string expand_on_ambiguity_override;
    std::string is_active;

    bool operator==(const DestinationCsvImportRow&) const = default;
};

// A record of the memberships CSV.
struct DestinationHierarchyCsvImportRow {
    std::string relation_kind;
    std::string from_kind;
    std::string from_id;
    std::string to_kind;
    std::string to_id;

    bool operator==(const DestinationHierarchyCsvImportRow&) const = default;
};

// The most fields a record of an import may have: as many as a spreadsheet has
// columns, so that no record of an outside file takes more than a bounded memory.
inline constexpr std::size_t kMaxImportFields = 16'384;

// The options every file of an import is read with.
inline constexpr lib_utils::csv::ReaderOptions kImportReaderOptions{.skip_byte_order_mark = true,
                                                                    .skip_blank_lines = true,
                                                                    .trim = true,
                                                                    .skip_empty_records = true,
                                                                    .detect_delimiter = true,
                                                                    .max_fields = kMaxImportFields};

// Whether a file holds at most `limit` records after its header, counted as its rows are
// read (a record that fails to read counts too). Reading stops at the record past the
// limit, so a huge file is refused after reading little of it.
[[nodiscard]] bool import_records_within(std::string_view bytes, std::size_t limit);

// One record after the header: its row number and the row, or the reader's error.
template <class Row>
struct CsvImportRecord {
    std::size_t row = 0;
    lib_utils::Result<Row> value;
};

// Reads the records of one file (the bytes must outlive the reader).
template <class Row>
class CsvImportReader {
public:
    explicit CsvImportReader(std::string_view bytes);

    // The next record, or nothing at the end of the file.
    [[nodiscard]] std::optional<CsvImportRecord<Row>> next();

    [[nodiscard]] char delimiter() const { return reader_.delimiter(); }

private:
    lib_utils::csv::HeaderReader reader_;
};

using DestinationCsvImportReader = CsvImportReader<DestinationCsvImportRow>;
using DestinationHierarchyCsvImportReader = CsvImportReader<DestinationHierarchyCsvImportRow>;

extern template class CsvImportReader<DestinationCsvImportRow>;
extern template class CsvImportReader<DestinationHierarchyCsvImportRow>;

// "DestinationCsvImportRow { id: \"…\", kind: \"dest\", … }".
std::string debug_text(const DestinationCsvImportRow& row);
std::string debug_text(const DestinationHierarchyCsvImportRow& row);

}  // namespace lib_model::dest_dict::csv
