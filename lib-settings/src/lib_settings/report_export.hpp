#pragma once
// The choices for exporting location plans: the file formats (SVG, PDF) and which
// elements of the plan are drawn. Member `report_export` of the settings record.
//
// Stored form: the ten booleans in declaration order, all required (a settings
// record without the whole member takes the default instead); the JSON array form
// needs exactly ten values. The record enforces no relation between its flags.

#include "lib_settings/stored_fwd.hpp"

namespace lib_settings::report_export {

struct ReportExportSettings {
    bool export_to_svg = false;
    bool export_to_pdf = true;
    bool include_signs = true;
    bool include_target_points = false;
    bool include_target_labels = false;        // no effect while target points are off
    bool include_target_associations = false;  // no effect while target points are off
    bool include_decision_points = false;
    bool include_decision_labels = false;        // no effect while decision points are off
    bool include_decision_associations = false;  // no effect while decision points are off
    bool include_paths = false;  // with the paths, the supportive points (never labelled)

    bool operator==(const ReportExportSettings&) const = default;
};

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, ReportExportSettings& out);
void to_json(lib_utils::json::Writer& w, const ReportExportSettings& settings);
// The record `ReportExportSettings(...)`, its name optional when read.
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, ReportExportSettings& out);
void to_notation(lib_utils::notation::Writer& w, const ReportExportSettings& settings);

}  // namespace lib_settings::report_export
