// The viewport's selection: selecting and deselecting items, clearing, the group
// selection mode, deleting the selection as one command, the rectangle's selection and
// the pasted items selected once they arrived (the selection itself and the commands
// built from it: selection/).
#include <algorithm>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;

}  // namespace

// Takes a model that is already being read, so callers holding the guard need no second one. The
// selection stores the point's id and not its index; an index without a point changes nothing.
void LevelViewport::set_pp_selected_in(const Model& model, NodeIndex point, bool selected) {
    if (const auto* p = model.paths.node_weight(point)) selection_.set(EntityId::path_point(p->id), selected, now_);
}

void LevelViewport::set_ps_selected_in(const Model& model, EdgeIndex segment, bool selected) {
    if (const auto* s = model.paths.edge_weight(segment)) selection_.set(EntityId::path_segment(s->id), selected, now_);
}

// Takes its own read lock. Code that already holds a guard calls the variant with the model
// instead.
void LevelViewport::set_pp_selected(NodeIndex point, bool selected) {
    const auto model = model_.read();
    set_pp_selected_in(*model, point, selected);
}

void LevelViewport::set_ps_selected(EdgeIndex segment, bool selected) {
    const auto model = model_.read();
    set_ps_selected_in(*model, segment, selected);
}

// An index that no longer names a point counts as not selected.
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

// A sign's key is already its identity in the selection, so no model lookup or lock is needed, and
// a key is not checked against the model.
void LevelViewport::select_sign(const SignKey& sign) { selection_.set(EntityId::sign(sign), true, now_); }

void LevelViewport::deselect_sign(const SignKey& sign) { selection_.set(EntityId::sign(sign), false, now_); }

void LevelViewport::deselect_all_signs() { selection_.clear_signs(); }

// Besides the selection this closes any inspection overlay, pinned ones included, and drops the
// drag states and the group preview, which would otherwise outlive the items they belong to.
// `announce` decides just whether the message that no sign is selected goes out.
void LevelViewport::clear_all_selection(bool announce) {
    selection_.clear();
    inspection_.close_any();
    if (announce) send(Msg{Msg::SignSelected{std::nullopt}});
    drawable_states_.clear_all_dragged();
    modes_.previews().drop_group();
}

// None both for an index without a point and for a point of another kind, so a caller cannot tell
// the two apart.
std::optional<PathPointId> LevelViewport::targetpoint_id_for_index(NodeIndex point) const {
    const auto model = model_.read();
    const auto* p = model->paths.node_weight(point);
    if (p == nullptr || p->kind != lib_model::path::PathPointKind::TargetPoint) return std::nullopt;
    return p->id;
}

// Builds the command from the selection first and clears the selection afterwards; the other way
// round there would be nothing left to delete. When no command results, the selection is still
// cleared and the mode left.
void LevelViewport::delete_selected_objects(Context& ctx) {
    if (selection_.empty()) return;
    if (plan::is_active(modes_.current())) return;
    std::optional<ModelCmd> command;
    {
        // The guard lives in this block alone, so the model is no longer locked when the message
        // is sent and the selection cleared.
        const auto model = model_.read();
        command = build_group_delete_cmd(selection_, *model, level_,
                                         lib_model::commands::CommandDescription::plain("history-delete-selection"));
    }
    if (command) send(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
    clear_all_selection(true);
    exit_ui_mode(ctx);
}

void LevelViewport::select_in_rectangle(Pos2 start, Pos2 end, bool additive) {
    const Pos2 a = view_.screen_to_model(start);
    const Pos2 b = view_.screen_to_model(end);
    // Sorts the corners so that the rectangle can be drawn in any direction: model corners (5, 1)
    // and (2, 4) give the area from (2, 1) to (5, 4).
    const Rect area{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    // A rectangle without width or height does nothing at all, so it does not clear the existing
    // selection either.
    if (area.width() > 0.0f && area.height() > 0.0f) {
        if (!additive) clear_all_selection(false);
        std::vector<SignKey> signs;
        {
            const auto model = model_.read();
            const LevelItems& items = level_items(*model);
            const auto& graph = model->paths;
            // The indices come from the level's items for this same model under the same guard,
            // which is why the node is used without a null check.
            for (const NodeIndex index : items.points) {
                if (area.contains(graph.node_weight(index)->pos2)) set_pp_selected_in(*model, index, true);
            }
            for (const EdgeIndex index : items.segments) {
                const auto ends = graph.edge_endpoints(index);
                // Both ends must lie inside. A segment that crosses the area, or has just one end
                // in it, is not selected.
                if (ends && area.contains(graph.node_weight(ends->first)->pos2) &&
                    area.contains(graph.node_weight(ends->second)->pos2)) {
                    set_ps_selected_in(*model, index, true);
                }
            }
            for (const SignKey& key : items.signs) {
                if (area.contains(model->signs.get(key)->pos2)) signs.push_back(key);
            }
        }
        // The keys were gathered under the read lock and are selected once it is released.
        for (const SignKey& key : signs) select_sign(key);
    }
}

// Selects pasted items in two stages. While a paste is waiting, each call tries to find its items
// and selects them once all are there; after that, as long as paste_ still hands the paste out for
// reselecting, the same items are selected again.
void LevelViewport::follow_paste(Context& ctx) {
    // Resolves every id of `paste` under one read lock; none when an item is missing.
    struct Resolved {
        std::vector<NodeIndex> points;
        std::vector<EdgeIndex> segments;
    };
    // All or nothing: one missing point, segment or sign means that the paste has not fully
    // arrived, so a part of it is never selected.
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
            // Signs are selected by key, so it is enough that they exist and no index is kept.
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
            // Cleared only once every item has been found, so the previous selection stays while
            // the paste is on its way. It also has to come before select_all, which adds to what
            // is selected.
            clear_all_selection(true);
            {
                const auto model = model_.read();
                select_all(*model, *waiting, *resolved);
            }
            // Comes after the selecting, because `waiting` points to the paste that paste_ handed
            // out and is read until then.
            paste_.arrived(now_);
            update_group_selection_mode(ctx);
        } else {
            paste_.still_missing(now_);
        }
    }
    // Checked in the same call, even right after an arrival. Nothing is cleared here, so items
    // selected in the meantime stay selected.
    if (const PasteSelection* shown = paste_.reselecting(now_)) {
        bool reselected = false;
        {
            const auto model = model_.read();
            if (auto resolved = resolve(*model, *shown)) {
                select_all(*model, *shown, *resolved);
                reselected = true;
            }
        }
        // Runs after the read guard is released, and only if the whole paste was found.
        if (reselected) update_group_selection_mode(ctx);
    }
}

}  // namespace lib_gui::plan::viewport
