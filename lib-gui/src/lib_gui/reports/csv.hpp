#pragma once
// The CSV files of the report bundle: the sign bill of quantities and the message
// schedule of the chosen levels (every level for none), localised with a report
// context, compatible without one. Each builds its rows on a bus of its own, so
// nothing it does reaches the open project's views.

#include <optional>
#include <vector>

#include "lib_gui/reports/sign_boq.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_i18n {
class ReportContext;
}

namespace lib_gui::reports::csv {

// The BoQ rows sorted by sign type code, as the pane's export writes them.
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> bill_of_quantities_csv(
    const reports::sign_boq::ModelHandle& model, const reports::sign_boq::SettingsHandle& settings,
    std::optional<std::vector<lib_model::LevelKey>> level_filter, const lib_i18n::ReportContext* report,
    std::optional<char> delimiter_override);

// The message schedule, under the model and settings read locks (model first).
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> message_schedule_csv(
    const reports::sign_boq::ModelHandle& model, const reports::sign_boq::SettingsHandle& settings,
    const std::optional<std::vector<lib_model::LevelKey>>& levels, const lib_i18n::ReportContext* report,
    std::optional<char> delimiter_override);

}  // namespace lib_gui::reports::csv
