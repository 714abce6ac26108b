#pragma once
// What the tests read of a level viewport that nothing on the screen shows: the paste
// still waiting for its items (selection/paste_follow.hpp).

#include "lib_gui/plan/viewport/level_viewport.hpp"

namespace lib_gui::plan::viewport {

struct LevelViewportProbe {
    static PasteFollow& paste_follow(LevelViewport& vp) { return vp.paste_; }
};

// The paste `vp` follows (found by argument lookup: `paste_follow(vp)`).
inline PasteFollow& paste_follow(LevelViewport& vp) { return LevelViewportProbe::paste_follow(vp); }

}  // namespace lib_gui::plan::viewport
