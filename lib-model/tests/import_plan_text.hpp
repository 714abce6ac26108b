#pragma once
// An import plan's counters and diagnostics as short texts, for tests to compare.

#include <string>
#include <vector>

#include <fmt/core.h>

#include "lib_model/dest_dict/csv/import_plan.hpp"

namespace import_plan_text {

using lib_model::dest_dict::csv::DestinationCsvImportPlan;

// The counters as "created d/g/m/h updated d/g skipped d/g/m/h removed d/g/m/h cleanup b/m".
inline std::string counters(const DestinationCsvImportPlan& p) {
    return fmt::format("created {}/{}/{}/{} updated {}/{} skipped {}/{}/{}/{} removed {}/{}/{}/{} cleanup {}/{}",
                       p.destinations_created, p.groups_created, p.memberships_created, p.hierarchy_rows_created,
                       p.destinations_updated, p.groups_updated, p.destinations_skipped, p.groups_skipped,
                       p.memberships_skipped, p.hierarchy_rows_skipped, p.destinations_removed, p.groups_removed,
                       p.memberships_removed, p.hierarchy_rows_removed, p.target_bindings_cleared,
                       p.manual_messages_removed);
}

// "Warning@3: text", "Error: text".
inline std::vector<std::string> diagnostics(const DestinationCsvImportPlan& p) {
    std::vector<std::string> out;
    for (const auto& d : p.diagnostics) {
        out.push_back(fmt::format("{}{}: {}", debug_text(d.severity), d.row ? fmt::format("@{}", *d.row) : "",
                                  d.message));
    }
    return out;
}

}  // namespace import_plan_text
