// The level viewport as the plan painter's render context, read from its parts.
#include "lib_gui/plan/viewport/viewport_render_context.hpp"

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

lib_model::LevelKey ViewportRenderContext::level_key() const { return vp_.level_; }
const ModelHandle& ViewportRenderContext::model() const { return vp_.model_; }
const SettingsHandle& ViewportRenderContext::settings() const { return vp_.settings_; }
const DrawableStateMap& ViewportRenderContext::drawable_states() const { return vp_.drawable_states_; }
DrawableStateMap& ViewportRenderContext::drawable_states_mut() { return vp_.drawable_states_; }
Pos2 ViewportRenderContext::model_to_screen_pos(Pos2 model) const { return vp_.view_.model_to_screen(model); }
Pos2 ViewportRenderContext::screen_to_model_pos(Pos2 screen) const { return vp_.view_.screen_to_model(screen); }
float ViewportRenderContext::model_to_screen_angle(float angle) const {
    return ViewTransform::model_to_screen_angle(angle);
}
std::optional<PathPointId> ViewportRenderContext::destination_drag_hover_target() const {
    return vp_.destination_drop_.hover_target();
}
std::span<const PointPulse> ViewportRenderContext::destination_drag_pulses() const {
    return vp_.destination_drop_.point_pulses();
}
std::span<const SignPulse> ViewportRenderContext::destination_sign_pulses() const {
    return vp_.destination_drop_.sign_pulses();
}
lib_utils::Uuid ViewportRenderContext::id() const { return vp_.id_; }
const std::optional<UiMode>& ViewportRenderContext::ui_mode() const { return vp_.ui_mode(); }
void ViewportRenderContext::set_ui_mode(Context& ctx, UiMode mode) { vp_.set_ui_mode(ctx, std::move(mode)); }
// A row hovered in one of the viewport's own inspector windows wins over a row reported from
// outside; the outside one counts again as soon as no inspector row is hovered.
std::optional<views::inspection::SignOverlayRow> ViewportRenderContext::externally_hovered_sign_row() const {
    return vp_.inspector_hovered_row_ ? vp_.inspector_hovered_row_ : vp_.externally_hovered_sign_row_;
}

// The painter hands in the position it has and draws at the one the input modes' previews answer
// with. The model is not touched, so a preview needs no undo. Sign positions and rotations below
// work the same way.
Pos2 ViewportRenderContext::effective_pathpoint_pos(NodeIndex point, Pos2 position) const {
    return vp_.modes_.previews().point_position(point, position);
}

Pos2 ViewportRenderContext::effective_sign_pos(const SignKey& sign, Pos2 position) const {
    return vp_.modes_.previews().sign_position(sign, position);
}

float ViewportRenderContext::effective_sign_rotation(const SignKey& sign, float rotation) const {
    return vp_.modes_.previews().sign_rotation(sign, rotation);
}

// Joins two sources, the viewport's own hover set and that of the inspector windows; a target
// named by either counts.
bool ViewportRenderContext::sign_message_hover_target_contains(const PathPointId& target) const {
    return vp_.sign_message_hover_targets_.contains(target) || vp_.inspectors_.hover_targets_contain(target);
}

bool ViewportRenderContext::sign_message_hover_destination_group_contains(
    const lib_model::DestinationGroupId& group) const {
    return vp_.sign_message_hover_destination_groups_.contains(group) || vp_.inspectors_.hover_groups_contain(group);
}

// Has to look at the same two sources as the group test above. If one were left out here, a group
// could be contained while this reports that there is none.
bool ViewportRenderContext::any_sign_message_hover_destination_group() const {
    return !vp_.sign_message_hover_destination_groups_.empty() || vp_.inspectors_.any_hover_group();
}


// Selection is kept apart from the other drawable flags, so it is laid over a local copy of them
// and the stored state stays as it was. The change time comes from the selection too, and is set
// only for a selected item.
DrawableProps ViewportRenderContext::drawable_props(const EntityId& item) const {
    DrawableProps props = vp_.drawable_states_.get(item);
    if (const auto since = vp_.selection_.selected_since(item)) {
        props.selected = true;
        props.selected_changed_at = *since;
    }
    return props;
}

// One change count for each of the two sources drawable_props merges. A further source of props
// would need its own count here and its own test in drawable_props_changed_since, or changes in it
// would go unnoticed.
std::optional<DrawablePropsStamp> ViewportRenderContext::drawable_props_stamp() const {
    return DrawablePropsStamp{vp_.drawable_states_.flag_changes().count(), vp_.selection_.changes().count()};
}

bool ViewportRenderContext::drawable_props_changed_since(const DrawablePropsStamp& since,
                                                         std::vector<EntityId>& out) const {
    // Both logs must answer for the result to be true. When the first returns false the second is
    // not asked, so the contents of `out` are complete only on true; on false the caller has to
    // treat any item as possibly changed.
    return vp_.drawable_states_.flag_changes().changed_since(since.states, out) &&
           vp_.selection_.changes().changed_since(since.selection, out);
}

std::optional<views::inspection::SignOverlayData> ViewportRenderContext::active_sign_overlay_data() {
    const auto& active = vp_.inspection_.active_inspection_overlay;
    // Suppression hides the overlay without closing it, so it can show again once suppression
    // ends.
    if (vp_.inspection_.inspection_suppressed || !active) return std::nullopt;
    const auto* sign = active->target.get_if<InspectionTarget::Sign>();
    if (sign == nullptr) return std::nullopt;
    const SignKey key = sign->sign;
    // Cached per model revision (overlay_state/overlay_caches.hpp).
    std::optional<views::inspection::SignOverlayData> data = vp_.overlays_.sign(key);
    // An unpinned overlay without data is closed so that it is not looked up again next frame. A
    // pinned one stays active and simply yields nothing.
    if (!data && active && !active->pinned) vp_.inspection_.close_sign_overlay();
    return data;
}

std::shared_ptr<const views::inspection::TargetMessageOverlayData>
ViewportRenderContext::active_target_message_overlay_data() {
    const auto& active = vp_.inspection_.active_inspection_overlay;
    if (vp_.inspection_.inspection_suppressed || !active) return nullptr;
    const auto* target = active->target.get_if<InspectionTarget::TargetMessages>();
    if (target == nullptr) return nullptr;
    // Copied before anything can close the overlay, since `target` points into the active one.
    const PathPointId point = target->target;
    const bool pinned = active->pinned;
    if (pinned) {
        // A pinned overlay lives while its target point alone is selected.
        bool only_that_point = vp_.selection_.count() == 1 && vp_.selection_.contains(EntityId::path_point(point));
        if (only_that_point) {
            const auto model = vp_.model_.read();
            const auto found = model->pathpoint_by_id(point);
            // The id may be gone from the model, or the point may have changed its kind; either
            // ends the pinned overlay even though the selection still matches.
            only_that_point = found && (*found)->kind == lib_model::path::PathPointKind::TargetPoint;
        }
        if (!only_that_point) {
            vp_.inspection_.close_target_overlay();
            return nullptr;
        }
    }
    // Cached per model revision and built off the frame (overlay_state/overlay_caches.hpp):
    // an overlay still being built is no failure.
    OverlayCaches::ForFrame shown = vp_.overlays_.target_for_frame(point, pinned);
    // Missing data closes the overlay only when nothing is being built and it is not pinned. While
    // a build runs the caller gets null and the overlay stays active, so a later frame can show
    // the result.
    if (!shown.data && !shown.building && !pinned) vp_.inspection_.close_target_overlay();
    return std::move(shown.data);
}

// Ends a hover overlay once neither its label nor its sign has the pointer. The checks on the
// active overlay matter because another sign may have taken over by now: only an unpinned overlay
// still showing this very sign is closed.
void ViewportRenderContext::finalize_sign_overlay_frame(const SignKey& sign, bool label_engaged, bool label_held) {
    if (label_engaged || label_held || vp_.hovered_sign_ == sign) return;
    const auto& active = vp_.inspection_.active_inspection_overlay;
    if (!active || active->pinned) return;
    const auto* shown = active->target.get_if<InspectionTarget::Sign>();
    if (shown == nullptr || shown->sign != sign) return;
    vp_.inspection_.close_sign_overlay();
}

void ViewportRenderContext::finalize_target_message_overlay_frame(const PathPointId& target, bool label_engaged,
                                                                  bool label_held) {
    if (label_engaged || label_held) return;
    const auto& candidate = vp_.inspection_.inspection_hover_candidate;
    // Unlike the sign version, this one asks the pending hover candidate: while the pointer rests
    // on the same target the overlay stays. A candidate for another target or for a sign does not
    // keep it open.
    if (candidate) {
        const auto* resting = candidate->get_if<InspectionTarget::TargetMessages>();
        if (resting != nullptr && resting->target == target) return;
    }
    const auto& active = vp_.inspection_.active_inspection_overlay;
    if (!active || active->pinned) return;
    const auto* shown = active->target.get_if<InspectionTarget::TargetMessages>();
    if (shown == nullptr || shown->target != target) return;
    vp_.inspection_.close_target_overlay();
}

}  // namespace lib_gui::plan::viewport
