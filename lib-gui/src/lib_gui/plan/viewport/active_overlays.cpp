// The sign and target overlays a level viewport hands to the plan painter: the open sign
// overlay's rows or the target overlay's rows, each rebuilt when the model changed,
// and the end of an unpinned overlay once the painter reports that neither its item
// nor its label holds the pointer.

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

std::optional<views::inspection::SignOverlayData> LevelViewport::active_sign_overlay_data() {
    const auto& active = inspection.active_inspection_overlay;
    if (inspection.inspection_suppressed || !active) return std::nullopt;
    const auto* sign = active->target.get_if<InspectionTarget::Sign>();
    if (sign == nullptr) return std::nullopt;
    const SignKey key = sign->sign;
    // Cached per model revision (overlay_state/overlay_caches.hpp).
    std::optional<views::inspection::SignOverlayData> data = overlays_.sign(key);
    if (!data && active && !active->pinned) inspection.close_sign_overlay();
    return data;
}

std::shared_ptr<const views::inspection::TargetMessageOverlayData> LevelViewport::active_target_message_overlay_data() {
    const auto& active = inspection.active_inspection_overlay;
    if (inspection.inspection_suppressed || !active) return nullptr;
    const auto* target = active->target.get_if<InspectionTarget::TargetMessages>();
    if (target == nullptr) return nullptr;
    const PathPointId point = target->target;
    const bool pinned = active->pinned;
    if (pinned) {
        // A pinned overlay lives while its target point alone is selected.
        bool only_that_point = selection_.count() == 1 && selection_.contains(EntityId::path_point(point));
        if (only_that_point) {
            const auto model = model_.read();
            const auto found = model->pathpoint_by_id(point);
            only_that_point = found && (*found)->kind == lib_model::path::PathPointKind::TargetPoint;
        }
        if (!only_that_point) {
            inspection.close_target_overlay();
            return nullptr;
        }
    }
    // Cached per model revision and built off the frame (overlay_state/overlay_caches.hpp):
    // an overlay still being built is no failure.
    OverlayCaches::ForFrame shown = overlays_.target_for_frame(point, pinned);
    if (!shown.data && !shown.building && !pinned) inspection.close_target_overlay();
    return std::move(shown.data);
}

void LevelViewport::finalize_sign_overlay_frame(const SignKey& sign, bool label_engaged, bool label_held) {
    if (label_engaged || label_held || hovered_sign == sign) return;
    const auto& active = inspection.active_inspection_overlay;
    if (!active || active->pinned) return;
    const auto* shown = active->target.get_if<InspectionTarget::Sign>();
    if (shown == nullptr || shown->sign != sign) return;
    inspection.close_sign_overlay();
}

void LevelViewport::finalize_target_message_overlay_frame(const PathPointId& target, bool label_engaged,
                                                          bool label_held) {
    if (label_engaged || label_held) return;
    const auto& candidate = inspection.inspection_hover_candidate;
    if (candidate) {
        const auto* resting = candidate->get_if<InspectionTarget::TargetMessages>();
        if (resting != nullptr && resting->target == target) return;
    }
    const auto& active = inspection.active_inspection_overlay;
    if (!active || active->pinned) return;
    const auto* shown = active->target.get_if<InspectionTarget::TargetMessages>();
    if (shown == nullptr || shown->target != target) return;
    inspection.close_target_overlay();
}

}  // namespace lib_gui::plan::viewport
