#pragma once
// The label of a target point on a level's plan: the name of the destination it is
// bound to and the point's own number, "{label} ({point})" ("report-target-label").
// The label is the destination's main message, or "report-unbound" when the point has
// no binding or its destination is gone or has no main message; the number is "P" and
// the point's index with at least two digits (P07, P123).
//
// One form for the interface (the plan in the level viewport, a copied selection),
// which never fails, and one for exported plans in the report's language, which fails
// when the point is missing or a text is missing from the report's catalogue. The
// caller holds the model read lock.

#include <string>

#include "lib_i18n/context.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::views {

// An unknown point gives "report-unbound" with the number "P??".
[[nodiscard]] std::string target_point_ui_label(const lib_model::model::Model& model, lib_model::PathPointId point,
                                                const lib_i18n::UiContext& ui);
[[nodiscard]] lib_utils::Result<std::string> target_point_report_label(const lib_model::model::Model& model,
                                                                       lib_model::PathPointId point,
                                                                       const lib_i18n::ReportContext& report);

}  // namespace lib_gui::views
