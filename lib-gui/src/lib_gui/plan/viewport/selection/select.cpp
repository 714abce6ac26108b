// The selection: selecting and deselecting items, clearing, the group-selection mode,
// and deleting the selection as one command.
#include <set>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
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
    if (const auto* p = model.paths.node_weight(point)) selection_.set(EntityId::path_point(p->id), selected, now);
}

void LevelViewport::set_ps_selected_in(const Model& model, EdgeIndex segment, bool selected) {
    if (const auto* s = model.paths.edge_weight(segment)) selection_.set(EntityId::path_segment(s->id), selected, now);
}

void LevelViewport::set_pp_selected(NodeIndex point, bool selected) {
    const auto model = model_.read();
    set_pp_selected_in(*model, point, selected);
}

void LevelViewport::set_ps_selected(EdgeIndex segment, bool selected) {
    const auto model = model_.read();
    set_ps_selected_in(*model, segment, selected);
}

bool LevelViewport::pp_selected(NodeIndex point) const {
    const auto model = model_.read();
    const auto* p = model->paths.node_weight(point);
    return p != nullptr && selection_.contains(EntityId::path_point(p->id));
}

bool LevelViewport::ps_selected(EdgeIndex segment) const {
    const auto model = model_.read();
    const auto* s = model->paths.edge_weight(segment);
    return s != nullptr && selection_.contains(EntityId::path_segment(s->id));
}

void LevelViewport::select_sign(const SignKey& sign) { selection_.set(EntityId::sign(sign), true, now); }

void LevelViewport::deselect_sign(const SignKey& sign) { selection_.set(EntityId::sign(sign), false, now); }

void LevelViewport::deselect_all_signs() { selection_.clear_signs(); }

void LevelViewport::clear_all_selection(bool announce) {
    selection_.clear();
    inspection.close_any();
    if (announce) send(Msg{Msg::SignSelected{std::nullopt}});
    drawable_states_.clear_all_dragged();
    previews_.drop_group();
}

DrawableProps LevelViewport::drawable_props(const EntityId& item) const {
    DrawableProps props = drawable_states_.get(item);
    if (const auto since = selection_.selected_since(item)) {
        props.selected = true;
        props.selected_changed_at = *since;
    }
    return props;
}

std::optional<PathPointId> LevelViewport::targetpoint_id_for_index(NodeIndex point) const {
    const auto model = model_.read();
    const auto* p = model->paths.node_weight(point);
    if (p == nullptr || p->kind != lib_model::path::PathPointKind::TargetPoint) return std::nullopt;
    return p->id;
}

void LevelViewport::update_group_selection_mode(Context& ctx) {
    const std::size_t n = selection_.count();
    if (!mode_ && n > 1) {
        set_ui_mode(ctx, UiMode{UiMode::GroupSelection{}});
    } else if (mode_ && mode_->is<UiMode::GroupSelection>() && n < 2) {
        exit_ui_mode(ctx);
    }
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
    if (selection_.empty()) return;
    if (mode_ && !mode_->is<UiMode::GroupSelection>()) return;
    if (auto command = build_group_delete_cmd(lib_model::commands::CommandDescription::plain("history-delete-selection"))) {
        send(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
    }
    clear_all_selection(true);
    exit_ui_mode(ctx);
}

}  // namespace lib_gui::plan::viewport
