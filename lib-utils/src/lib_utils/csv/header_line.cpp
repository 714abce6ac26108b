#include "lib_utils/csv/header_line.hpp"

#include <algorithm>

#include "lib_utils/csv/delimiter.hpp"
#include "lib_utils/csv/reader.hpp"
#include "lib_utils/text.hpp"

namespace lib_utils::csv {
namespace {

// Whether every piece of the line between delimiters is white space or nothing.
bool holds_nothing(std::string_view line) {
    while (true) {
        const std::size_t end = line.find_first_of(kCandidateDelimiters);
        if (!text::trim_white_space(line.substr(0, end)).empty()) return false;
        if (end == std::string_view::npos) return true;
        line.remove_prefix(end + 1);
    }
}

bool every_field_empty(Fields fields) {
    return std::ranges::all_of(fields, [](std::string_view field) { return field.empty(); });
}

}  // namespace

HeaderLine header_line(std::string_view text, std::size_t max_fields) {
    std::size_t offset = 0;
    std::size_t line = 1;
    while (offset < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", offset), text.size());
        const std::string_view piece = text.substr(offset, end - offset);
        if (holds_nothing(piece)) {
            if (end == text.size()) break;
            offset = end + 1;
            if (text[end] == '\r' && offset < text.size() && text[offset] == '\n') ++offset;
            ++line;
            continue;
        }
        // The record starting here read as the reader will read it, with this line's
        // delimiter: one of quoted blanks alone ("","",""; a quoted cell may run over
        // line breaks) is passed over as a whole, as the reader passes it over.
        const char delimiter = most_frequent_delimiter(piece);
        Reader reader(text.substr(offset), ReaderOptions{.delimiter = delimiter, .trim = true, .max_fields = max_fields},
                      Reader::Unchecked{});
        const std::optional<Record> record = reader.next();
        if (!record || !record->fields || !every_field_empty(*record->fields)) {
            return {.offset = offset, .line = line, .text = piece, .delimiter = delimiter};
        }
        offset += reader.pos_;
        line += reader.line_ - 1;
    }
    return {.offset = text.size(), .line = line, .text = {}, .delimiter = ','};
}

}  // namespace lib_utils::csv
