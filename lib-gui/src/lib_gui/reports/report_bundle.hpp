#pragma once
// The report bundle: one ZIP archive built in memory with, in this order,
//   per ticked level (level order): "{stem}-{level}{plan suffix}.pdf" then ".svg"
//     (each when its format is on in the location-plan options),
//   "{stem}{BoQ suffix}.csv", then "{stem}{schedule suffix}.csv",
// the two CSV names ending in "-localised.csv" instead of ".csv" in the localised
// dialect (one trailing ".csv" replaced). Both CSV files are always there, also when no
// level is ticked for them. The level is named by its code, or by its key's text when
// the model no longer holds it; the stem, level names and suffixes are made safe as
// file-name parts. Every entry is deflated, mode 0644, and carries the export's local
// time; the plans' PDF files carry it as their creation date. The bundle is suggested
// as "{stem}-reports-{YYYY-MM-DD}.zip".
//
// The levels' plans are made and compressed on several threads at once (lib_utils
// `parallel_for_each`, each thread taking the next level), then put into the archive in
// level order: the archive's bytes are the same however many threads make them. A
// failure is the one the first failing level (its PDF before its SVG) would have given
// one level at a time; levels after it are not made.

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/reports/plan_export.hpp"
#include "lib_gui/reports/sign_boq.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui::reports {

struct ReportBundleRequest {
    reports::sign_boq::ModelHandle model;
    reports::sign_boq::SettingsHandle settings;
    std::vector<lib_model::LevelKey> plan_levels;
    std::vector<lib_model::LevelKey> boq_levels;
    std::vector<lib_model::LevelKey> schedule_levels;
    bool csv_localised = false;
    const lib_i18n::ReportContext* report = nullptr;  // required
    std::time_t started = 0;                          // the export's time
    const PlanExporter* plans = nullptr;              // required
    // The plans made at once: 0 for the machine's threads (at most 8).
    std::size_t threads = 0;
};

struct ReportBundle {
    lib_utils::Bytes archive;
    std::string suggested_name;
};

// "name-localised.csv" for "name.csv"; a name without that ending gets "-localised.csv"
// after it whole.
[[nodiscard]] std::string localised_csv_name(std::string_view name);
// The local calendar date of `time` as "YYYY-MM-DD".
[[nodiscard]] lib_utils::Result<std::string> iso_local_date(std::time_t time);
// The level's code, or its key's text when the model no longer holds it.
[[nodiscard]] std::string level_name(const lib_model::model::Model& model, const lib_model::LevelKey& level);

[[nodiscard]] lib_utils::Result<ReportBundle> build_report_bundle(const ReportBundleRequest& request);

}  // namespace lib_gui::reports
