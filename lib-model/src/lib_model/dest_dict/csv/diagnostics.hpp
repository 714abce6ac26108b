#pragma once
// What reading and planning a CSV import report: plain English texts (shown as they
// stand) with a severity and, for a warning about one row, the row number. A text
// about a row begins "CSV row {}: " with the row number, the header being row 1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"

namespace lib_model::dest_dict::csv {

enum class DestinationCsvImportSeverity : std::uint8_t { Info = 0, Warning = 1, Error = 2 };

struct DestinationCsvImportDiagnostic {
    // The row the diagnostic belongs to; absent for one about the whole import.
    std::optional<std::size_t> row;
    std::string message;
    DestinationCsvImportSeverity severity = DestinationCsvImportSeverity::Info;

    static DestinationCsvImportDiagnostic warning(std::size_t row, std::string message) {
        return {row, std::move(message), DestinationCsvImportSeverity::Warning};
    }
    // An error carries no row: where it concerns one, its number is in the text.
    static DestinationCsvImportDiagnostic error(std::string message) {
        return {std::nullopt, std::move(message), DestinationCsvImportSeverity::Error};
    }

    bool operator==(const DestinationCsvImportDiagnostic&) const = default;
};

// "CSV row {row}: {text}".
[[nodiscard]] std::string csv_row_message(std::size_t row, std::string_view text);

// The text for a record the reader could not turn into a row: "CSV row {row}: " and
// the reader's own error.
[[nodiscard]] std::string unreadable_record_message(std::size_t row, const lib_utils::Error& error);

// "Info", "Warning", "Error".
std::string debug_text(DestinationCsvImportSeverity severity);
// "DestinationCsvImportDiagnostic { row: Some(3), message: \"…\", severity: Warning }".
std::string debug_text(const DestinationCsvImportDiagnostic& diagnostic);

}  // namespace lib_model::dest_dict::csv
