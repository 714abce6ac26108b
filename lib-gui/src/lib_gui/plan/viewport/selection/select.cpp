// The selection: selecting and deselecting items, clearing, the group-selection mode,
// and deleting the selection as one command.
#include <algorithm>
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

std::optional<DrawablePropsStamp> LevelViewport::drawable_props_stamp() const {
    return DrawablePropsStamp{drawable_states_.flag_changes().count(), selection_.changes().count()};
}

bool LevelViewport::drawable_props_changed_since(const DrawablePropsStamp& since, std::vector<EntityId>& out) const {
    return drawable_states_.flag_changes().changed_since(since.states, out) &&
           selection_.changes().changed_since(since.selection, out);
}

std::optional<PathPointId> LevelViewport::targetpoint_id_for_index(NodeIndex point) const {
    const auto model = model_.read();
    const auto* p = model->paths.node_weight(point);
    if (p == nullptr || p->kind != lib_model::path::PathPointKind::TargetPoint) return std::nullopt;
    return p->id;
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
    if (plan::is_active(modes_.current())) return;
    if (auto command = build_group_delete_cmd(lib_model::commands::CommandDescription::plain("history-delete-selection"))) {
        send(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
    }
    clear_all_selection(true);
    exit_ui_mode(ctx);
}

void LevelViewport::select_in_rectangle(Pos2 start, Pos2 end, bool additive) {
    const Pos2 a = view.screen_to_model(start);
    const Pos2 b = view.screen_to_model(end);
    const Rect area{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    if (area.width() > 0.0f && area.height() > 0.0f) {
        if (!additive) clear_all_selection(false);
        std::vector<SignKey> signs;
        {
            const auto model = model_.read();
            const LevelItems& items = level_items(*model);
            const auto& graph = model->paths;
            for (const NodeIndex index : items.points) {
                if (area.contains(graph.node_weight(index)->pos2)) set_pp_selected_in(*model, index, true);
            }
            for (const EdgeIndex index : items.segments) {
                const auto ends = graph.edge_endpoints(index);
                if (ends && area.contains(graph.node_weight(ends->first)->pos2) &&
                    area.contains(graph.node_weight(ends->second)->pos2)) {
                    set_ps_selected_in(*model, index, true);
                }
            }
            for (const SignKey& key : items.signs) {
                if (area.contains(model->signs.get(key)->pos2)) signs.push_back(key);
            }
        }
        for (const SignKey& key : signs) select_sign(key);
    }
}

void LevelViewport::follow_paste(Context& ctx) {
    // Resolves every id of `paste` under one read lock; none when an item is missing.
    struct Resolved {
        std::vector<NodeIndex> points;
        std::vector<EdgeIndex> segments;
    };
    const auto resolve = [&](const Model& model, const PasteSelection& paste) -> std::optional<Resolved> {
        Resolved out;
        for (const auto& id : paste.pathpoints) {
            auto index = model.pathpoint_index_by_id(id);
            if (!index) return std::nullopt;
            out.points.push_back(*index);
        }
        for (const auto& id : paste.pathsegments) {
            auto index = model.pathsegment_index_by_id(id);
            if (!index) return std::nullopt;
            out.segments.push_back(*index);
        }
        for (const auto& key : paste.signs) {
            if (!model.signs.contains(key)) return std::nullopt;
        }
        return out;
    };
    const auto select_all = [&](const Model& model, const PasteSelection& paste, const Resolved& resolved) {
        for (const NodeIndex index : resolved.points) set_pp_selected_in(model, index, true);
        for (const EdgeIndex index : resolved.segments) set_ps_selected_in(model, index, true);
        for (const SignKey& key : paste.signs) select_sign(key);
    };

    if (const PasteSelection* waiting = paste_.waiting()) {
        std::optional<Resolved> resolved;
        {
            const auto model = model_.read();
            resolved = resolve(*model, *waiting);
        }
        if (resolved) {
            clear_all_selection(true);
            {
                const auto model = model_.read();
                select_all(*model, *waiting, *resolved);
            }
            paste_.arrived(now);
            update_group_selection_mode(ctx);
        } else {
            paste_.still_missing(now);
        }
    }
    if (const PasteSelection* shown = paste_.reselecting(now)) {
        bool reselected = false;
        {
            const auto model = model_.read();
            if (auto resolved = resolve(*model, *shown)) {
                select_all(*model, *shown, *resolved);
                reselected = true;
            }
        }
        if (reselected) update_group_selection_mode(ctx);
    }
}

}  // namespace lib_gui::plan::viewport
