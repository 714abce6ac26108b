// The selection: selecting and deselecting items, clearing, the group-selection mode,
// and deleting the selection as one command.
#include <set>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::CompositeItem;
using lib_model::commands::model::ModelCmd;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;

}  // namespace

void LevelViewport::set_pp_selected_in(const Model& model, NodeIndex point, bool selected) {
    if (const auto* p = model.paths.node_weight(point)) {
        drawable_states_.set_selected(EntityId::path_point(p->id), selected, now);
    }
    if (selected) {
        selection.pathpoints.insert(point);
    } else {
        selection.pathpoints.erase(point);
    }
}

void LevelViewport::set_ps_selected_in(const Model& model, EdgeIndex segment, bool selected) {
    if (auto s = lib_log::ok_or_log_trace_once(model.pathsegment(segment))) {
        drawable_states_.set_selected(EntityId::path_segment((*s)->id), selected, now);
    }
    if (selected) {
        selection.pathsegments.insert(segment);
    } else {
        selection.pathsegments.erase(segment);
    }
}

void LevelViewport::set_pp_selected(NodeIndex point, bool selected) {
    const auto model = model_.read();
    set_pp_selected_in(*model, point, selected);
}

void LevelViewport::set_ps_selected(EdgeIndex segment, bool selected) {
    const auto model = model_.read();
    set_ps_selected_in(*model, segment, selected);
}

void LevelViewport::select_sign(const SignKey& sign) {
    drawable_states_.set_selected(EntityId::sign(sign), true, now);
    selection.signs.insert(sign);
}

void LevelViewport::deselect_sign(const SignKey& sign) {
    drawable_states_.set_selected(EntityId::sign(sign), false, now);
    selection.signs.erase(sign);
}

void LevelViewport::deselect_all_signs() {
    for (const SignKey& sign : selection.signs) drawable_states_.set_selected(EntityId::sign(sign), false, now);
    selection.signs.clear();
}

void LevelViewport::clear_all_selection(bool announce) {
    {
        const auto model = model_.read();
        for (const NodeIndex point : std::set(selection.pathpoints)) set_pp_selected_in(*model, point, false);
        for (const EdgeIndex segment : std::set(selection.pathsegments)) set_ps_selected_in(*model, segment, false);
    }
    deselect_all_signs();
    inspection.close_any();
    if (announce) send(Msg{Msg::SignSelected{std::nullopt}});
    drawable_states_.clear_all_dragged();
    group_drag.reset();
    group_drag_preview_pending = false;
}

std::optional<PathPointId> LevelViewport::targetpoint_id_for_index(NodeIndex point) const {
    const auto model = model_.read();
    const auto* p = model->paths.node_weight(point);
    if (p == nullptr || p->kind != lib_model::path::PathPointKind::TargetPoint) return std::nullopt;
    return p->id;
}

void LevelViewport::update_group_selection_mode(Context& ctx) {
    const std::size_t n = selection.count();
    const std::optional<UiMode> mode = current_ui_mode(ctx);
    if (!mode && n > 1) {
        set_ui_mode(ctx, UiMode{UiMode::GroupSelection{}});
    } else if (mode && mode->is<UiMode::GroupSelection>() && n < 2) {
        exit_ui_mode(ctx);
    }
}

ResolvedSelection LevelViewport::resolved_selection(const Model& model) const {
    ResolvedSelection out;
    const auto& graph = model.paths;
    const auto on_level = [&](const lib_model::path::PathPoint* p) { return p != nullptr && p->level_key == level_; };
    for (const NodeIndex index : selection.pathpoints) {
        const auto* point = graph.node_weight(index);
        if (!on_level(point) || !drawable_states_.is_selected(EntityId::path_point(point->id))) continue;
        out.points.push_back({index, point});
    }
    for (const EdgeIndex index : selection.pathsegments) {
        const auto* segment = graph.edge_weight(index);
        const auto ends = graph.edge_endpoints(index);
        if (segment == nullptr || !ends) continue;
        const auto* first = graph.node_weight(ends->first);
        const auto* second = graph.node_weight(ends->second);
        if (!on_level(first) || !on_level(second)) continue;
        if (!drawable_states_.is_selected(EntityId::path_segment(segment->id))) continue;
        out.segments.push_back({index, segment, first, second});
    }
    for (const SignKey& key : selection.signs) {
        const auto* sign = model.signs.get(key);
        if (sign == nullptr) continue;
        auto point = model.pathpoint_by_id(sign->decision_point);
        if (!point || (*point)->level_key != level_) continue;
        out.signs.push_back({key, sign});
    }
    return out;
}

std::optional<ModelCmd> LevelViewport::build_group_delete_cmd(
    const lib_model::commands::CommandDescription& description) const {
    std::vector<CompositeItem> points;
    std::vector<CompositeItem> segments;
    std::vector<CompositeItem> signs;
    {
        const auto model = model_.read();
        const ResolvedSelection selected = resolved_selection(*model);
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
    if (items.empty()) return std::nullopt;
    return ModelCmd{ModelCmd::SelectionBatch{description, std::move(items)}};
}

void LevelViewport::delete_selected_objects(Context& ctx) {
    if (selection.empty()) return;
    const std::optional<UiMode> mode = current_ui_mode(ctx);
    if (mode && !mode->is<UiMode::GroupSelection>()) return;
    if (auto command = build_group_delete_cmd(lib_model::commands::CommandDescription::plain("history-delete-selection"))) {
        send(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
    }
    clear_all_selection(true);
    exit_ui_mode(ctx);
}

}  // namespace lib_gui::plan::viewport
