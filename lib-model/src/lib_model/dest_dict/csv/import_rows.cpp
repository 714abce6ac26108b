/*
 * Turns the bytes of an import CSV into row records of text cells, and answers two smaller
 * questions about the same bytes: which line is the header, and whether the record count stays
 * within a limit. A column table for each row type tells the header reader what to look up, and
 * the cells it hands back are copied by position into the row. Counting and reading use the same
 * options, so they agree on what makes a record.
 */
#include "lib_model/dest_dict/csv/import_rows.hpp"

#include <array>
#include <span>

#include "lib_utils/stored_debug.hpp"

namespace lib_model::dest_dict::csv {

namespace {

using lib_utils::csv::Column;
namespace stored = lib_utils::stored;

// Pairs each field with the name it shows in debug text. Nothing derives this list from the
// struct, so a new field needs a line here too.
constexpr stored::Record kDestinationRow{"DestinationCsvImportRow", [](auto& f, auto& r) {
    f("id", r.id);
    f("kind", r.kind);
    f("level_code", r.level_code);
    f("msg_mode", r.msg_mode);
    f("msg", r.msg);
    f("msg_1_mode", r.msg_1_mode);
    f("msg_1", r.msg_1);
    f("msg_2_mode", r.msg_2_mode);
    f("msg_2", r.msg_2);
    f("weight", r.weight);
    f("signing_distance_m", r.signing_distance_m);
    f("expand_distance_m", r.expand_distance_m);
    f("expand_on_ambiguity_override", r.expand_on_ambiguity_override);
    f("is_active", r.is_active);
}};

constexpr stored::Record kHierarchyRow{"DestinationHierarchyCsvImportRow", [](auto& f, auto& r) {
    f("relation_kind", r.relation_kind);
    f("from_kind", r.from_kind);
    f("from_id", r.from_id);
    f("to_kind", r.to_kind);
    f("to_id", r.to_id);
}};

// The columns each row record reads, in the order of its fields; the cells of a
// record come in this order.
constexpr std::array<Column, 14> kDestinationImportColumns{{
    {"id"}, {"kind", true}, {"level_code"}, {"msg_mode"}, {"msg"}, {"msg_1_mode"}, {"msg_1"}, {"msg_2_mode"},
    {"msg_2"}, {"weight"}, {"signing_distance_m"}, {"expand_distance_m"}, {"expand_on_ambiguity_override"},
    {"is_active"},
}};

// Cells are picked by index further down, so a column's place here is its index there: from_id
// stands third and is read as c[2].
constexpr std::array<Column, 5> kHierarchyImportColumns{{
    {"relation_kind"}, {"from_kind", true}, {"from_id"}, {"to_kind", true}, {"to_id"},
}};

// Has no general definition, so a reader for a row type without its own specialisation does not
// compile.
template <class Row>
struct RowColumns;

template <>
struct RowColumns<DestinationCsvImportRow> {
    static std::span<const Column> columns() { return kDestinationImportColumns; }
    // The indexes 0 to 13 follow the column table and the struct at once. As every field is a
    // string, two swapped columns would still compile and put text in the wrong field.
    static DestinationCsvImportRow row(lib_utils::csv::Fields c) {
        return {std::string(c[0]),  std::string(c[1]),  std::string(c[2]),  std::string(c[3]), std::string(c[4]),
                std::string(c[5]),  std::string(c[6]),  std::string(c[7]),  std::string(c[8]), std::string(c[9]),
                std::string(c[10]), std::string(c[11]), std::string(c[12]), std::string(c[13])};
    }
};

template <>
struct RowColumns<DestinationHierarchyCsvImportRow> {
    static std::span<const Column> columns() { return kHierarchyImportColumns; }
    static DestinationHierarchyCsvImportRow row(lib_utils::csv::Fields c) {
        return {std::string(c[0]), std::string(c[1]), std::string(c[2]), std::string(c[3]), std::string(c[4])};
    }
};

}  // namespace

char detect_csv_delimiter(std::string_view bytes) { return import_header_line(bytes).delimiter; }

lib_utils::csv::HeaderLine import_header_line(std::string_view bytes) {
    // These three bytes are the UTF-8 byte-order mark. Left in place, they would become part of
    // the first header cell. Only the local view is shortened.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return lib_utils::csv::header_line(bytes, kMaxImportFields);
}

bool import_records_within(std::string_view bytes, std::size_t limit) {
    lib_utils::csv::Reader reader(bytes, kImportReaderOptions);
    // Input without even a header passes for every limit, zero included.
    if (!reader.next()) return true;  // the header
    for (std::size_t records = 0; reader.next();) {
        // The count rises before the comparison, so with a limit of 2 the third record returns
        // false, while a file of exactly 2 runs to its end.
        if (++records > limit) return false;
    }
    return true;
}

template <class Row>
CsvImportReader<Row>::CsvImportReader(std::string_view bytes)
    : reader_(bytes, kImportReaderOptions, RowColumns<Row>::columns()) {}

template <class Row>
std::optional<CsvImportRecord<Row>> CsvImportReader<Row>::next() {
    std::optional<lib_utils::csv::Record> record = reader_.next();
    if (!record) return std::nullopt;
    // A failed record is still returned, with its row number and the error moved into it. An empty
    // result therefore means the end of the file and not a failure, and the caller can go on after
    // an error.
    if (!record->fields) return CsvImportRecord<Row>{record->row, std::unexpected(std::move(record->fields).error())};
    return CsvImportRecord<Row>{record->row, RowColumns<Row>::row(*record->fields)};
}

// The member definitions are in this source file and the header declares these instantiations
// extern, so another row type needs its own line here besides its column table.
template class CsvImportReader<DestinationCsvImportRow>;
template class CsvImportReader<DestinationHierarchyCsvImportRow>;

std::string debug_text(const DestinationCsvImportRow& row) { return stored::debug_record(kDestinationRow, row); }

std::string debug_text(const DestinationHierarchyCsvImportRow& row) { return stored::debug_record(kHierarchyRow, row); }

}  // namespace lib_model::dest_dict::csv
