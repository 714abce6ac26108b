/*
 * Turns the hover reports and the input time into at most one open overlay, plus one candidate
 * with the time its rest began. Signs and target points share these fields, so an update that has
 * nothing to wait for drops the candidate just when it is of its own kind; otherwise the two
 * updates would wipe out each other's waiting time. Both updates first sort out the cases in which
 * nothing may open, a pinned overlay among them, and then leave the timing to rest_on.
 */
#include "lib_gui/plan/viewport/overlay_state/overlay_state.hpp"

namespace lib_gui::plan::viewport {
namespace {

// Compares the pin state exactly. Called with false it matches an unpinned overlay alone, which is
// how the hover code closes its own overlays and leaves pinned ones open.
template <class K>
bool active_is(const std::optional<ActiveInspectionOverlay>& active, bool pinned) {
    return active && active->target.is<K>() && active->pinned == pinned;
}

// The pointer resting on `target` (of kind K) at `now`: the rest starts (a new
// candidate, closing an unpinned overlay of the same kind), goes on, or has lasted
// long enough and opens the target's overlay. The seconds still to wait, if any.
template <class K>
std::optional<double> rest_on(InspectionState& state, const InspectionTarget& target, double now) {
    if (state.inspection_hover_candidate == target) {
        if (!state.inspection_hover_since) {
            state.inspection_hover_since = now;
            return std::nullopt;
        }
        // With a rest begun at 10.0, a call at 10.25 returns 0.75 still to wait, and a call at
        // 11.0 or later opens the overlay.
        const double elapsed = now - *state.inspection_hover_since;
        if (elapsed >= kInspectionDwellSeconds) {
            // Replaces whatever overlay is open, so callers must have ruled out a pinned one.
            // Candidate and start time stay, so later calls for the same item set the same overlay
            // again and do not start a new wait.
            state.active_inspection_overlay = ActiveInspectionOverlay{target, false};
            return std::nullopt;
        }
        return kInspectionDwellSeconds - elapsed;
    }
    if (active_is<K>(state.active_inspection_overlay, false)) state.active_inspection_overlay.reset();
    state.inspection_hover_candidate = target;
    state.inspection_hover_since = now;
    return std::nullopt;
}

}  // namespace

std::optional<double> InspectionState::update_sign_hover(const std::optional<lib_model::SignKey>& hovered,
                                                         double now, bool in_inspector_window) {
    using Sign = InspectionTarget::Sign;
    const auto drop_sign_candidate = [&] {
        if (inspection_hover_candidate && inspection_hover_candidate->is<Sign>()) {
            inspection_hover_candidate.reset();
            inspection_hover_since.reset();
        }
    };
    // Suppression closes an unpinned sign overlay at once; a pinned one stays.
    if (inspection_suppressed) {
        if (active_is<Sign>(active_inspection_overlay, false)) active_inspection_overlay.reset();
        drop_sign_candidate();
        return std::nullopt;
    }
    // Without a hovered sign just the candidate goes. An overlay already open is left as it is, so
    // moving off the sign does not close it here.
    if ((active_inspection_overlay && active_inspection_overlay->pinned) || !hovered) {
        drop_sign_candidate();
        return std::nullopt;
    }
    // The inspector window already shows this sign, so its overlay closes and no wait starts.
    if (in_inspector_window) {
        if (active_is<Sign>(active_inspection_overlay, false)) active_inspection_overlay.reset();
        drop_sign_candidate();
        return std::nullopt;
    }
    // An open target overlay keeps its place: resting on a sign neither replaces it nor begins to
    // count.
    if (active_inspection_overlay && active_inspection_overlay->target.is<InspectionTarget::TargetMessages>()) {
        drop_sign_candidate();
        return std::nullopt;
    }
    return rest_on<Sign>(*this, InspectionTarget{Sign{*hovered}}, now);
}

std::optional<double> InspectionState::update_target_hover(const std::optional<lib_model::PathPointId>& hovered,
                                                           double now) {
    using Targets = InspectionTarget::TargetMessages;
    // The mirror of the sign rules: an open sign overlay blocks target hovers. Skipping drops a
    // waiting target and closes no overlay.
    const bool skip = inspection_suppressed || (active_inspection_overlay && active_inspection_overlay->pinned) ||
                      (active_inspection_overlay && active_inspection_overlay->target.is<InspectionTarget::Sign>()) ||
                      !hovered;
    if (skip) {
        if (inspection_hover_candidate && inspection_hover_candidate->is<Targets>()) {
            inspection_hover_candidate.reset();
            inspection_hover_since.reset();
        }
        return std::nullopt;
    }
    return rest_on<Targets>(*this, InspectionTarget{Targets{*hovered}}, now);
}

// Closes the sign overlay whether pinned or not, unlike the hover update, which spares a pinned
// one.
void InspectionState::close_sign_overlay() {
    if (active_inspection_overlay && active_inspection_overlay->target.is<InspectionTarget::Sign>()) {
        active_inspection_overlay.reset();
    }
    if (inspection_hover_candidate && inspection_hover_candidate->is<InspectionTarget::Sign>()) {
        inspection_hover_candidate.reset();
        inspection_hover_since.reset();
    }
}

void InspectionState::close_target_overlay() {
    if (active_inspection_overlay && active_inspection_overlay->target.is<InspectionTarget::TargetMessages>()) {
        active_inspection_overlay.reset();
    }
    if (inspection_hover_candidate && inspection_hover_candidate->is<InspectionTarget::TargetMessages>()) {
        inspection_hover_candidate.reset();
        inspection_hover_since.reset();
    }
}

// Leaves inspection_suppressed as it is, since that flag is not part of the hover.
void InspectionState::close_any() {
    active_inspection_overlay.reset();
    inspection_hover_candidate.reset();
    inspection_hover_since.reset();
}

void InspectionState::reset_hover() { close_any(); }

// Replaces any open overlay without a wait. A target candidate may remain, and the next
// update_target_hover drops it because the overlay is pinned.
void InspectionState::open_pinned_target(const lib_model::PathPointId& target) {
    active_inspection_overlay = ActiveInspectionOverlay{InspectionTarget{InspectionTarget::TargetMessages{target}}, true};
}

}  // namespace lib_gui::plan::viewport
