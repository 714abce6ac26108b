/*
 * Maps the ten export choices to and from JSON and the notation through one shared field list. All
 * four functions hand that list to the generic record functions, so a further choice needs a
 * member in the struct and a line in the list. The notation side uses the generic reader directly,
 * because a record of booleans has no float to check for being finite.
 */
#include "lib_settings/report_export.hpp"

#include "lib_utils/json.hpp"
#include "lib_utils/notation.hpp"

namespace lib_settings::report_export {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {
// A further field added without kDefault would make every record stored before it fail to read.
constexpr stored::Record kReportExportSettings{"ReportExportSettings", [](auto& f, auto& s) {
    f("export_to_svg", s.export_to_svg);
    f("export_to_pdf", s.export_to_pdf);
    f("include_signs", s.include_signs);
    f("include_target_points", s.include_target_points);
    f("include_target_labels", s.include_target_labels);
    f("include_target_associations", s.include_target_associations);
    f("include_decision_points", s.include_decision_points);
    f("include_decision_labels", s.include_decision_labels);
    f("include_decision_associations", s.include_decision_associations);
    f("include_paths", s.include_paths);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, ReportExportSettings& out) {
    return json::read_record(v, kReportExportSettings, out);
}
void to_json(json::Writer& w, const ReportExportSettings& settings) {
    json::write_record(w, kReportExportSettings, settings);
}
notation::ReadStatus from_notation(const notation::Value& v, ReportExportSettings& out) {
    return notation::read_record(v, kReportExportSettings, out);
}
void to_notation(notation::Writer& w, const ReportExportSettings& settings) {
    notation::write_record(w, kReportExportSettings, settings);
}

}  // namespace lib_settings::report_export
