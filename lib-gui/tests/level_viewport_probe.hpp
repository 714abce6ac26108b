#pragma once
// What the tests and benchmarks reach of a level viewport that nothing on the screen
// shows or sets: the paste still waiting for its items (selection/paste_follow.hpp),
// the frame's input time, the inspection state a painter test starts from, the items
// marked hovered, the length unit the transform follows, the plan clipboard it holds,
// the overlays' data it keeps, the viewport as the painter's render context, the
// painter it paints with (replaced by a recording one), and the view placed by hand
// with or without the fit of the first shown frame.

#include <memory>
#include <utility>

#include "lib_gui/plan/viewport/level_viewport.hpp"

namespace lib_gui::plan::viewport {

struct LevelViewportProbe {
    static PasteFollow& paste_follow(LevelViewport& vp) { return vp.paste_; }
    static double& input_time(LevelViewport& vp) { return vp.now_; }
    static InspectionState& inspection(LevelViewport& vp) { return vp.inspection_; }
    static std::optional<SignKey>& hovered_sign(LevelViewport& vp) { return vp.hovered_sign_; }
    static std::optional<NodeIndex>& hovered_pathpoint(LevelViewport& vp) { return vp.hovered_pathpoint_; }
    static lib_model::units::LengthUnit length_unit(const LevelViewport& vp) { return vp.length_unit_; }
    static const std::shared_ptr<lib_gui::plan::Clipboard>& plan_clipboard(const LevelViewport& vp) {
        return vp.plan_clipboard_;
    }
    static OverlayCaches& overlays(LevelViewport& vp) { return vp.overlays_; }
    static plan::PathnetOverlayContext& render_context(LevelViewport& vp) { return vp.render_context_; }
    static PlanPainter& plan_painter(LevelViewport& vp) { return *vp.painter_; }
    static void set_plan_painter(LevelViewport& vp, std::unique_ptr<PlanPainter> painter) {
        vp.painter_ = std::move(painter);
    }
    static void set_view(LevelViewport& vp, const ViewTransform& view) { vp.view_ = view; }
    static bool& needs_initial_fit(LevelViewport& vp) { return vp.needs_initial_fit_; }
};

// Found by argument lookup: `paste_follow(vp)`, `inspection_state(vp)`, ...
inline PasteFollow& paste_follow(LevelViewport& vp) { return LevelViewportProbe::paste_follow(vp); }
inline double& input_time(LevelViewport& vp) { return LevelViewportProbe::input_time(vp); }
inline InspectionState& inspection_state(LevelViewport& vp) { return LevelViewportProbe::inspection(vp); }
inline std::optional<SignKey>& hovered_sign(LevelViewport& vp) { return LevelViewportProbe::hovered_sign(vp); }
inline std::optional<NodeIndex>& hovered_pathpoint(LevelViewport& vp) {
    return LevelViewportProbe::hovered_pathpoint(vp);
}
inline lib_model::units::LengthUnit length_unit(const LevelViewport& vp) { return LevelViewportProbe::length_unit(vp); }
inline const std::shared_ptr<lib_gui::plan::Clipboard>& plan_clipboard(const LevelViewport& vp) {
    return LevelViewportProbe::plan_clipboard(vp);
}
inline OverlayCaches& overlays(LevelViewport& vp) { return LevelViewportProbe::overlays(vp); }
inline plan::PathnetOverlayContext& render_context(LevelViewport& vp) { return LevelViewportProbe::render_context(vp); }
inline PlanPainter& plan_painter(LevelViewport& vp) { return LevelViewportProbe::plan_painter(vp); }
inline void set_plan_painter(LevelViewport& vp, std::unique_ptr<PlanPainter> painter) {
    LevelViewportProbe::set_plan_painter(vp, std::move(painter));
}
// Places the plan; the first shown frame still fits the level unless told it need not.
inline void set_view(LevelViewport& vp, const ViewTransform& view) { LevelViewportProbe::set_view(vp, view); }
inline bool needs_initial_fit(LevelViewport& vp) { return LevelViewportProbe::needs_initial_fit(vp); }
inline void set_needs_initial_fit(LevelViewport& vp, bool needs) { LevelViewportProbe::needs_initial_fit(vp) = needs; }

}  // namespace lib_gui::plan::viewport
