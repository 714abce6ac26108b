#pragma once
// When the inspection overlays of a level viewport open and close: the pointer resting
// on a sign, or on a target point, for one second of input time opens that item's
// overlay; moving to another item starts over; a pin click keeps a target's overlay
// open; while a tool or drag (any mode but a group selection) is active, overlays stay
// closed. The rows the overlays show are built from the model when the painter asks.

#include <optional>
#include <variant>

#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::plan::viewport {

// Input time the pointer must rest on an item before its overlay opens.
inline constexpr double kInspectionDwellSeconds = 1.0;

struct InspectionTarget {
    struct Sign {
        lib_model::SignKey sign;
        bool operator==(const Sign&) const = default;
    };
    struct TargetMessages {
        lib_model::PathPointId target;
        bool operator==(const TargetMessages&) const = default;
    };
    using Kind = std::variant<Sign, TargetMessages>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const InspectionTarget&) const = default;
};

struct ActiveInspectionOverlay {
    InspectionTarget target;
    bool pinned = false;
    bool operator==(const ActiveInspectionOverlay&) const = default;
};

struct InspectionState {
    std::optional<ActiveInspectionOverlay> active_inspection_overlay;
    std::optional<InspectionTarget> inspection_hover_candidate;
    std::optional<double> inspection_hover_since;
    bool inspection_suppressed = false;

    // The sign under the pointer this frame (none when no sign or the plan is not
    // hovered); `in_inspector_window` tells whether one of the viewport's inspector
    // windows shows it. Gives the seconds after which a repaint is wanted while the
    // pointer rests, if any.
    std::optional<double> update_sign_hover(const std::optional<lib_model::SignKey>& hovered, double now,
                                            bool in_inspector_window);
    // The target point under the pointer (none when a sign is under it, or a point
    // that is not a target point).
    std::optional<double> update_target_hover(const std::optional<lib_model::PathPointId>& hovered, double now);

    // Closes a sign overlay and drops a sign candidate with its start time.
    void close_sign_overlay();
    // The same for a target-message overlay and candidate.
    void close_target_overlay();
    // Closes any overlay and drops any candidate.
    void close_any();
    // The pointer left: no overlay shown, no candidate, no start time.
    void reset_hover();
    // Opens the target's overlay at once, pinned.
    void open_pinned_target(const lib_model::PathPointId& target);

    bool operator==(const InspectionState&) const = default;
};

}  // namespace lib_gui::plan::viewport
