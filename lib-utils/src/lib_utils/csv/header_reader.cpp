/*
 * Turns CSV records into cells in the order of the caller's column list, by the names in the first
 * record. The first call of next() reads the header and fills positions_; later calls copy the
 * views of each record through positions_ into cells_. Faults of the header are stored, not
 * reported at once, so a caller learns of them only from the records next() returns.
 */
#include "lib_utils/csv/header_reader.hpp"

#include <algorithm>
#include <string>

#include "lib_utils/text.hpp"

namespace lib_utils::csv {

HeaderReader::HeaderReader(std::string_view text, ReaderOptions options, std::span<const Column> columns)
    : reader_(text, options), columns_(columns), positions_(columns.size(), kAbsent), cells_(columns.size()) {}

// With the columns a, b and the header "b,x,a", positions_ becomes {2, 0} and header_size_ 3. The
// names are views that the next reader_.next() may invalidate, so error texts are formatted here
// while they still hold.
void HeaderReader::read_header() {
    header_read_ = true;
    std::optional<Record> header = reader_.next();
    if (!header) {
        finished_ = true;
        return;
    }
    if (!header->fields) {
        // Kept whole, with its row and line, so that next() can hand it out once and then finish.
        unreadable_header_ = std::move(header);
        return;
    }
    const Fields names = *header->fields;
    header_size_ = names.size();
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto column = std::ranges::find(columns_, names[index], &Column::name);
        // Unknown names are passed over before the duplicate check, so they may repeat freely.
        if (column == columns_.end()) continue;
        std::size_t& position = positions_[static_cast<std::size_t>(column - columns_.begin())];
        if (position != kAbsent) {
            if (!header_error_) header_error_ = Error(fmt::format("duplicate field `{}`", column->name));
            continue;
        }
        position = index;
    }
    // A duplicate name is reported in preference to a missing column.
    if (header_error_) return;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].required && positions_[c] == kAbsent) {
            header_error_ = Error(missing_field_message(columns_[c].name, names));
            return;
        }
    }
}

std::string HeaderReader::missing_field_message(std::string_view name, Fields header) const {
    std::string expected;
    for (const Column& column : columns_) {
        if (!expected.empty()) expected += ", ";
        expected += column.name;
    }
    const auto same_but_case = std::ranges::find_if(
        header, [name](std::string_view written) { return text::ascii_lower(written) == text::ascii_lower(name); });
    if (same_but_case != header.end()) {
        return fmt::format("missing field `{}`: the column names in row 1 are case-sensitive, and `{}` is not `{}` "
                           "(the columns are {})",
                           name, *same_but_case, name, expected);
    }
    return fmt::format("missing field `{}`: row 1 names no column `{}` (the column names, case-sensitive, are {})",
                       name, name, expected);
}

std::optional<Record> HeaderReader::next() {
    if (!header_read_) read_header();
    if (finished_) return std::nullopt;
    if (unreadable_header_) {
        finished_ = true;
        return std::move(unreadable_header_);
    }
    std::optional<Record> record = reader_.next();
    if (!record) {
        finished_ = true;
        return record;
    }
    // A record's own reading error goes before the header's.
    if (!record->fields) return record;
    if (header_error_) {
        // Copied, not moved: each later record that reads well needs the same error again.
        record->fields = std::unexpected(*header_error_);
        return record;
    }
    const Fields fields = *record->fields;
    if (fields.size() != header_size_) {
        record->fields = fail("the record has {} field{}, the header has {}", fields.size(),
                              fields.size() == 1 ? "" : "s", header_size_);
        return record;
    }
    // The size check above keeps each stored position inside fields, since positions come from a
    // header of that same size.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        cells_[c] = positions_[c] == kAbsent ? std::string_view() : fields[positions_[c]];
    }
    record->fields = Fields(cells_);
    return record;
}

}  // namespace lib_utils::csv
