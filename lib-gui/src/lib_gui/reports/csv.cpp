/*
 * Produces the CSV bytes of two reports from shared model and settings handles. The bill of
 * quantities goes through a table view that is filtered and sorted before it is written, while the
 * schedule is built directly from the locked model and settings.
 */
#include "lib_gui/reports/csv.hpp"

#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::reports::csv {

lib_utils::Result<lib_utils::Bytes> bill_of_quantities_csv(const reports::sign_boq::ModelHandle& model,
                                                           const reports::sign_boq::SettingsHandle& settings,
                                                           std::optional<std::vector<lib_model::LevelKey>> level_filter,
                                                           const lib_i18n::ReportContext* report,
                                                           std::optional<char> delimiter_override) {
    // Declared before the table, so it is destroyed after it and stays valid for the table's whole
    // life.
    lib_model::messenger::MsgDispatcher dispatcher;
    auto table = reports::sign_boq::SignBoq::new_table_view(model, settings, dispatcher);
    table.source().set_level_filter(std::move(level_filter));
    table.sort_data();
    if (report != nullptr) return table.data_as_report_csv(*report, delimiter_override);
    return table.data_as_csv(delimiter_override);
}

lib_utils::Result<lib_utils::Bytes> message_schedule_csv(const reports::sign_boq::ModelHandle& model,
                                                         const reports::sign_boq::SettingsHandle& settings,
                                                         const std::optional<std::vector<lib_model::LevelKey>>& levels,
                                                         const lib_i18n::ReportContext* report,
                                                         std::optional<char> delimiter_override) {
    // Both guards live until the result has been built, so the references passed on stay valid and
    // the rows come from one state of the model.
    auto model_guard = model.read();
    auto settings_guard = settings.read();
    return lib_gui::reports::message_schedule_csv(*model_guard, settings_guard->user, levels,
                                                  report, delimiter_override);
}

}  // namespace lib_gui::reports::csv
