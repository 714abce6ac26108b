/*
 * Builds the texts of import diagnostics: one shared helper puts the row prefix in front of a
 * message, and the debug forms are made from a field table and a switch over the severities.
 */
#include "lib_model/dest_dict/csv/diagnostics.hpp"

#include <fmt/core.h>

#include "lib_utils/stored_debug.hpp"

namespace lib_model::dest_dict::csv {

namespace {

constexpr lib_utils::stored::Record kDiagnostic{"DestinationCsvImportDiagnostic", [](auto& f, auto& d) {
    f("row", d.row);
    f("message", d.message);
    f("severity", d.severity);
}};

}  // namespace

std::string csv_row_message(std::size_t row, std::string_view text) { return fmt::format("CSV row {}: {}", row, text); }

std::string unreadable_record_message(std::size_t row, const lib_utils::Error& error) {
    return csv_row_message(row, error.message);
}

std::string debug_text(DestinationCsvImportSeverity severity) {
    switch (severity) {
        case DestinationCsvImportSeverity::Info: return "Info";
        case DestinationCsvImportSeverity::Warning: return "Warning";
        case DestinationCsvImportSeverity::Error: return "Error";
    }
    // Reached only by a value outside the three enumerators, which a cast can produce; it keeps
    // the function from ending without a return.
    return "Info";
}

std::string debug_text(const DestinationCsvImportDiagnostic& diagnostic) {
    return lib_utils::stored::debug_record(kDiagnostic, diagnostic);
}

}  // namespace lib_model::dest_dict::csv
