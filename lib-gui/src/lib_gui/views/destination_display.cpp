/*
 * Names a target point by joining a label and a point number through one translation entry. Both
 * public functions start from `find_point`, which goes from the id to an index and from the index
 * to the point. They differ in what an error becomes: the interface form replaces it with text,
 * while the report form hands it to its caller.
 */
#include "lib_gui/views/destination_display.hpp"

#include <optional>

#include <fmt/format.h>

#include "lib_model/model/model.hpp"

namespace lib_gui::views {

namespace {

using lib_model::dest_dict::model::DestinationNodeRef;

struct Found {
    // The bound destination's main message; none for an unbound point.
    std::optional<std::string> label;
    std::uint32_t idx = 0;
};

// Only a failed lookup of the point is an error. A point without a destination is a success with
// an empty label, and the callers choose the words for it.
lib_utils::Result<Found> find_point(const lib_model::model::Model& model, lib_model::PathPointId id) {
    auto index = model.pathpoint_index_by_id(id);
    if (!index) return std::unexpected(std::move(index).error());
    auto point = model.pathpoint(*index);
    if (!point) return std::unexpected(std::move(point).error());
    const lib_model::path::PathPoint& p = **point;
    Found found{std::nullopt, p.idx};
    if (p.destination_id) found.label = model.destination_node_label(DestinationNodeRef::destination(*p.destination_id));
    return found;
}

std::string point_number(std::uint32_t idx) { return fmt::format("P{:02}", idx); }

}  // namespace

std::string target_point_ui_label(const lib_model::model::Model& model, lib_model::PathPointId point,
                                  const lib_i18n::UiContext& ui) {
    const auto found = find_point(model, point);
    // A missing point and a missing label share this text, so only the number below tells them
    // apart.
    std::string label = found && found->label ? *found->label : ui.text("report-unbound");
    std::string number = found ? point_number(found->idx) : std::string("P??");
    return ui.text("report-target-label", {{"label", std::move(label)}, {"point", std::move(number)}});
}

lib_utils::Result<std::string> target_point_report_label(const lib_model::model::Model& model,
                                                         lib_model::PathPointId point,
                                                         const lib_i18n::ReportContext& report) {
    // Not const, so that the error or the label can be moved out of it.
    auto found = find_point(model, point);
    if (!found) return std::unexpected(std::move(found).error());
    std::string label;
    if (found->label) {
        label = std::move(*found->label);
    } else {
        auto unbound = report.text("report-unbound");
        if (!unbound) return std::unexpected(unbound.error().to_error());
        label = std::move(*unbound);
    }
    auto text = report.text("report-target-label",
                            {{"label", std::move(label)}, {"point", point_number(found->idx)}});
    if (!text) return std::unexpected(text.error().to_error());
    return std::move(*text);
}

}  // namespace lib_gui::views
