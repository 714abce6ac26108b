#pragma once
// What the tests and benchmarks reach of a level viewport that nothing on the screen
// shows or sets: the paste still waiting for its items (selection/paste_follow.hpp),
// the frame's input time, the inspection state a painter test starts from, the items
// marked hovered, and the length unit the transform follows.

#include "lib_gui/plan/viewport/level_viewport.hpp"

namespace lib_gui::plan::viewport {

struct LevelViewportProbe {
    static PasteFollow& paste_follow(LevelViewport& vp) { return vp.paste_; }
    static double& input_time(LevelViewport& vp) { return vp.now_; }
    static InspectionState& inspection(LevelViewport& vp) { return vp.inspection_; }
    static std::optional<SignKey>& hovered_sign(LevelViewport& vp) { return vp.hovered_sign_; }
    static std::optional<NodeIndex>& hovered_pathpoint(LevelViewport& vp) { return vp.hovered_pathpoint_; }
    static lib_model::units::LengthUnit length_unit(const LevelViewport& vp) { return vp.length_unit_; }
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

}  // namespace lib_gui::plan::viewport
