// A rubber-band selection (`RectangleSelection`): the rectangle follows the pointer,
// and its release selects what it holds.
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"

namespace lib_gui::plan::viewport {

void drag_selection_rectangle(const ModeStep& step, const UiMode::RectangleSelection& rectangle, Pos2 p) {
    step.enter(UiMode{UiMode::RectangleSelection{rectangle.start, p, rectangle.additive}});
}

void release_selection_rectangle(const ModeStep& step, const UiMode::RectangleSelection& rectangle) {
    step.host.select_in_rectangle(rectangle.start, rectangle.current, rectangle.additive);
    step.leave();
    step.modes.update_group_selection(step.ctx, step.host);
}

}  // namespace lib_gui::plan::viewport
