#pragma once
// The level viewport's selection as a small SVG document (the copy-as-image action
// renders it for the clipboard): exactly the selected items and what they need, in
// screen units, cropped to them.
//
// Drawn: the selected points; both ends of every selected segment; every selected
// sign with its decision point, a line from that point to the sign (width 0.75), its
// placement, face names and badge. Labels: a selected point always (target points with
// their destination label in the interface language, other points "P" and the number),
// an unselected one when `show_pp_labels` holds its kind. The document spans these
// items with their labels and badges, padded by 3 B (B = the viewport's current base
// size), at least 1 × 1, and has "width" and "height" besides its view box. All four
// point and segment symbols are always present; the font list is the default one; no
// text is checked against the report fonts.

#include <set>
#include <string>

#include "lib_gui/plan/viewport/selection/plan_clipboard.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_settings::settings {
struct Settings;
}
namespace lib_gui::plan::viewport {
class LevelViewport;
class Selection;
}

namespace lib_gui::plan::exporter {

// What the selection holds that still exists (read under the model read lock).
struct SelectionExportData {
    std::set<lib_model::PathPointId> selected_points;
    std::set<lib_model::PathPointId> points_to_draw;
    std::set<lib_model::PathSegmentId> segments;
    std::set<lib_model::SignKey> signs;
};

// A selection on the plan of a level, drawn on screen through `view`.
struct SelectionOnScreen {
    const viewport::Selection& selection;
    lib_model::LevelKey level;
    viewport::ViewTransform view;
};

// The document of the selection with its width and height in SVG user units (what copy
// as image draws), read from `model` and `settings` (the caller holds their read
// locks), its labels in `ui`'s language. Errors: "selection is empty" (nothing
// selected, or nothing of it exists any more), "selection has no drawable items",
// "selection bounds are not finite numbers".
[[nodiscard]] lib_utils::Result<viewport::SelectionSvg> selection_svg(const SelectionOnScreen& on_screen,
                                                                      const lib_model::model::Model& model,
                                                                      const lib_settings::settings::Settings& settings,
                                                                      const lib_i18n::UiContext& ui);
// The document of a viewport's selection, in the interface language of `ctx`; the same
// errors.
[[nodiscard]] lib_utils::Result<std::string> selection_to_svg(const viewport::LevelViewport& viewport,
                                                              Context& ctx);

}  // namespace lib_gui::plan::exporter
