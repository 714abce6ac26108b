// The command that deletes a selection as one undo step.
#include <algorithm>
#include <set>

#include "lib_gui/plan/viewport/selection/selection.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::commands::CompositeItem;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::model::Model;

}  // namespace

// The selection is resolved first, so an item the model no longer holds on this level gets no
// delete command. All points are handled before segments and signs, because those are tested
// against the full set of deleted points. With point A and segments A-B and C-D selected, the
// batch holds the deletes of A and C-D only.
std::optional<ModelCmd> build_group_delete_cmd(const Selection& selection, const Model& model, const LevelKey& level,
                                               const lib_model::commands::CommandDescription& description) {
    std::vector<CompositeItem> points;
    std::vector<CompositeItem> segments;
    std::vector<CompositeItem> signs;
    {
        // The resolved pointers lead into the model, so they stay inside this block; the commands
        // built here carry ids and keys instead.
        const ResolvedSelection selected = resolve_selection(selection, model, level);
        std::set<PathPointId> deleted_points;
        for (const auto& p : selected.points) {
            deleted_points.insert(p.point->id);
            points.push_back(CompositeItem{PathPointCmd{PathPointCmd::PathPointDelete{p.point->id, std::nullopt}}});
        }
        for (const auto& s : selected.segments) {
            // A segment goes with a deleted end point.
            if (deleted_points.contains(s.first->id) || deleted_points.contains(s.second->id)) continue;
            segments.push_back(
                CompositeItem{PathSegmentCmd{PathSegmentCmd::PathSegmentDelete{s.segment->id, std::nullopt}}});
        }
        for (const auto& s : selected.signs) {
            // A sign goes with its deleted decision point.
            if (deleted_points.contains(s.sign->decision_point)) continue;
            signs.push_back(CompositeItem{SignCmd{SignCmd::SignRemove{s.key, std::nullopt}}});
        }
    }
    std::vector<CompositeItem> items = std::move(points);
    for (auto& item : segments) items.push_back(std::move(item));
    for (auto& item : signs) items.push_back(std::move(item));
    // A segment or sign skipped above implies a point delete in the list, so the list is empty
    // only when the resolution found nothing. Returning none then avoids an undo step that does
    // nothing.
    if (items.empty()) return std::nullopt;
    return ModelCmd{ModelCmd::SelectionBatch{description, std::move(items)}};
}

}  // namespace lib_gui::plan::viewport
