/*
 * Plans a destination CSV import against the model's current state: hands the dictionary, levels,
 * paths and sign messages, with the two optional CSV texts and both flags, to the planner and
 * returns its plan.
 */
#include "lib_model/model/model.hpp"

namespace lib_model::model {

dest_dict::csv::DestinationCsvImportPlan Model::destination_dictionary_import_csv_plan_from_bytes(
    std::optional<std::string_view> destinations_csv, std::optional<std::string_view> memberships_csv,
    bool create_missing, bool sync) const {
    return dest_dict::csv::plan_destination_csv_import(
        {destination_dictionary, levels, paths, sign_messages},
        {.destinations_csv = destinations_csv,
         .memberships_csv = memberships_csv,
         .create_missing = create_missing,
         .sync = sync});
}

}  // namespace lib_model::model
