#pragma once
// The template bundle a user fills in to start a dictionary from a spreadsheet: the
// destinations CSV with three sample rows (two destinations, one with messages in
// Latin, Chinese and Arabic letters, and a group; every id empty), the memberships CSV
// with only its header, and "instructions.txt", a fixed English text (part of the
// bundle's format, the same for every delimiter and without a byte-order mark). The
// sample rows write message modes as "text" and "number" and the override as
// "expand". Nothing of the project is read.

#include <string>
#include <string_view>
#include <vector>

#include "lib_model/dest_dict/csv/format.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::dest_dict::csv {

// The two template files' bytes, with the byte-order mark when asked; the CSV
// writer's error for a delimiter that cannot separate fields.
[[nodiscard]] lib_utils::Result<std::string> destination_dictionary_template_destinations_csv_bytes(
    char delimiter, bool include_utf8_bom);
[[nodiscard]] lib_utils::Result<std::string> destination_dictionary_template_memberships_csv_bytes(
    char delimiter, bool include_utf8_bom);

// The text of "instructions.txt" (21 lines, each ending with LF).
[[nodiscard]] std::string_view destination_dictionary_template_instructions();

// The destinations template, the memberships template (named as the exported files)
// and "instructions.txt", in that order; the first error instead of a partial list.
[[nodiscard]] lib_utils::Result<std::vector<CsvFile>> destination_dictionary_template_files(
    std::string_view stem, std::string_view suffix, char delimiter, bool include_utf8_bom);

}  // namespace lib_model::dest_dict::csv
