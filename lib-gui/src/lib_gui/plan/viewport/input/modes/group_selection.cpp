// A group selection (`GroupSelection`, two or more items selected): a drag on the
// selection moves all of them as a preview, kept inside the level, and its release
// sends the one move.
#include "lib_gui/plan/viewport/input/drag_previews.hpp"
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"

namespace lib_gui::plan::viewport {

void drag_group(const ModeStep& step, Pos2 p) {
    ModeHost& host = step.host;
    const GroupDragState* group = step.modes.previews().group();
    if (group == nullptr) return;
    const float s = host.view().s();
    const Vec2 proposed{(p.x - group->press_pos.x) / s, (p.y - group->press_pos.y) / -s};
    step.modes.previews().move_group(host.clamp_group_delta(group->origin_bounds, proposed));
}

void release_group(const ModeStep& step) {
    if (step.modes.previews().group()) step.host.release_group_drag();
}

}  // namespace lib_gui::plan::viewport
