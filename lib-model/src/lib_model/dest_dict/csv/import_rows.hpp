#pragma once
// Reading the CSV files of an import into row records of text cells.
//
// A file is read with the delimiter `detect_csv_delimiter` finds in it; the double
// quote quotes fields (doubled inside), records end at CR, LF or CRLF, blank lines and
// records of empty fields (the rows of delimiters alone spreadsheets write below their
// data) make no record, a leading byte-order mark is skipped, and header names and
// fields are trimmed of white space. The first record is the header: its names are
// matched to the row record's fields exactly (letter case matters), other columns are
// ignored wherever they stand, and an absent column gives empty cells, except `kind`
// (and `from_kind`, `to_kind`), without which every record fails with "missing field
// `kind`: ..." (saying that names are case-sensitive and listing the columns). A known
// name given twice makes every record fail ("duplicate field `x`"); so does a record
// with another number of fields than the header, or one that is not UTF-8 (the error
// says to save the file as CSV UTF-8; a UTF-16 file fails as a whole).
//
// Records are numbered per file in the order read: the header is row 1, the first
// record after it row 2; a record that fails to read keeps its number and reading goes
// on. The planner drives the loop and decides what a failure means (it reports it with
// `unreadable_record_message` and stops).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib_utils/csv/header_reader.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::dest_dict::csv {

// The delimiter to read a file with: the one of ",", ";", TAB and "|" that stands most
// often on the first line that has a byte (after a byte-order mark; every CR and LF
// ends a line), outside quoted fields (`lib_utils::csv::most_frequent_delimiter`: a
// header cell "Room; floor" does not make the semicolon the delimiter); ties go to
// the earlier of the four, and "," when there is no such line or none of them stands
// on it.
[[nodiscard]] char detect_csv_delimiter(std::string_view bytes);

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

    [[nodiscard]] char delimiter() const { return delimiter_; }

private:
    char delimiter_;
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
