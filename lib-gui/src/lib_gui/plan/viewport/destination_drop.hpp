#pragma once
// A level plan's side of a destination drag. The marks the plan shows, set by the drag
// session and the dictionary: whether a drag is on (the plan takes no pointer input
// meanwhile), the target point under the dragged destination, and the pulses of placed
// or named target points and signs. And the drop itself, on a viewport: whether a
// destination may be dropped on its level, the target point under the pointer, and the
// drop (bind or create).

#include <optional>
#include <span>
#include <vector>

#include "lib_gui/plan/render_context.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::plan::viewport {

class LevelViewport;

// How long a pulse lasts: a new pulse first drops those older than this.
inline constexpr double kDestinationDragPulseSeconds = 0.45;

class DestinationDropMarks {
public:
    bool drag_active() const { return drag_active_; }
    void set_drag_active(bool active) { drag_active_ = active; }
    // The target point under the dragged destination (none on every plan but the
    // hovered one).
    const std::optional<lib_model::PathPointId>& hover_target() const { return hover_target_; }
    void set_hover_target(std::optional<lib_model::PathPointId> target) { hover_target_ = std::move(target); }
    // A pulse of the point or sign from input time `now`.
    void pulse_point(const lib_model::PathPointId& point, double now);
    void pulse_sign(const lib_model::SignKey& sign, double now);
    // The pulses to animate, oldest first.
    std::span<const PointPulse> point_pulses() const { return point_pulses_; }
    std::span<const SignPulse> sign_pulses() const { return sign_pulses_; }

private:
    bool drag_active_ = false;
    std::optional<lib_model::PathPointId> hover_target_;
    std::vector<PointPulse> point_pulses_;
    std::vector<SignPulse> sign_pulses_;
};

// The destination exists and has no level or the viewport's level.
bool can_drop_destination(const LevelViewport& viewport, const lib_model::DestinationId& destination);
// The target point under the screen position (the point hit test with the current base
// shape size); none over anything else.
std::optional<lib_model::PathPointId> destination_drop_target_at_screen_pos(LevelViewport& viewport, float x, float y);
// Places the destination at the screen position: a target point under it is bound
// (`DestinationDropOntoTarget`; nothing sent when it is bound to the destination
// already), elsewhere a new bound target point is made there
// (`DestinationDropCreateTarget` with a fresh id); sent inside the open batch when
// `in_batch`. The bound or new point's id; "Destination level does not match the
// hovered level" when the destination can't be dropped here, or the model's lookup
// error for a point that vanished.
lib_utils::Result<lib_model::PathPointId> apply_destination_drop(LevelViewport& viewport,
                                                                 const lib_model::DestinationId& destination,
                                                                 bool in_batch, float x, float y);

}  // namespace lib_gui::plan::viewport
