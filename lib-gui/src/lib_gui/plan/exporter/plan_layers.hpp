#pragma once
// The layers of a level's plan document above its drawing, in this order: sign type
// symbols (types used on the level), supportive, target and decision point symbols,
// the segment symbol and one "use" per segment, association lines from points to their
// signs, each sign's placement, face names and badge, each point's "use", centre dot
// (decision points that keep more than the best route per target) and label. The
// report export settings choose the layers; texts are checked against the report
// fonts. The caller holds the model and settings read locks.

#include <map>
#include <span>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/exporter/svg_context.hpp"
#include "lib_gui/plan/exporter/svg_document.hpp"
#include "lib_gui/plan/exporter/svg_symbols.hpp"
#include "lib_i18n/context.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_settings/report_export.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_model::sign {
struct Sign;
}

namespace lib_gui::plan::exporter {

// Model to document: (x·scale + ox, oy − y·scale).
struct PlanMapping {
    float scale = 1.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    lib_geometry::Pos2 map(lib_geometry::Pos2 p) const { return lib_geometry::Pos2{p.x * scale + ox, oy - p.y * scale}; }
};

struct PlanLayerInput {
    const lib_model::model::Model& model;
    lib_model::LevelKey level;
    const lib_settings::report_export::ReportExportSettings& flags;
    const SvgContext& ctx;
    PlanMapping mapping;
    const lib_i18n::ReportContext& texts;
};

using FaceNamesByType = std::map<lib_model::SignTypeKey, std::vector<LabelSpec>>;

// Appends one symbol per sign type used by a sign of `level` (in the sign type map's
// order) and returns the non-empty face-name lists by type.
FaceNamesByType add_sign_symbols(std::vector<SvgElement>& children, float base_size,
                                 const lib_model::model::Model& model, const lib_model::LevelKey& level);
// The same for the signs given (those of a level, in the sign map's order).
FaceNamesByType add_sign_symbols(std::vector<SvgElement>& children, float base_size,
                                 const lib_model::model::Model& model,
                                 std::span<const std::pair<lib_model::SignKey, const lib_model::sign::Sign*>> signs);

// One segment's "use" of the segment symbol from `start` to `end` (document), as
// "translate(x,y) rotate(α) scale(length,1)"; nothing when the ends (nearly) coincide.
void add_segment_use(std::vector<SvgElement>& children, lib_geometry::Pos2 start, lib_geometry::Pos2 end);
// A line from a point to one of its signs in the sign type's colour.
void add_association_line(std::vector<SvgElement>& children, lib_geometry::Pos2 point, lib_geometry::Pos2 sign,
                          std::string color, float stroke_width);
// A point's "use" of its kind's symbol, and the centre dot of a decision point that
// keeps more than the best route per target.
void add_point_use(std::vector<SvgElement>& children, const lib_model::path::PathPoint& point,
                   lib_geometry::Pos2 at, const SvgContext& ctx);
// The point symbols chosen, in the order supportive, target, decision.
void add_point_symbols(std::vector<SvgElement>& children, const SvgContext& ctx, bool supportive, bool target,
                       bool decision);

[[nodiscard]] lib_utils::Status append_plan_layers(std::vector<SvgElement>& children, const PlanLayerInput& input);

}  // namespace lib_gui::plan::exporter
