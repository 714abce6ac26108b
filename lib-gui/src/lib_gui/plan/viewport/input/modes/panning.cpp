// Panning the plan (`Panning`): Space held over the plan with no tool active, or a drag
// started with Space held, moves the view with the pointer; the wheel and the touchpad
// pan without a mode while no tool is active.
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"

namespace lib_gui::plan::viewport {

bool space_starts_panning(const std::optional<UiMode>& mode, const FrameInput& input) {
    return input.space_down && !plan::is_active(mode) && !input.wants_keyboard_input;
}

void start_panning_with_space(const ModeStep& step, const FrameInput& input) {
    if (input.hovered && input.pointer) step.enter(UiMode{UiMode::Panning{*input.pointer}});
}

void pan_with_scroll(ModeHost& host, const std::optional<UiMode>& mode, const FrameInput& input) {
    if (plan::is_active(mode) || !input.hovered) return;
    const Vec2 d = input.scroll_translation;
    if (d.x == 0.0f && d.y == 0.0f) return;
    host.pan_by(d);
}

void drag_panning(const ModeStep& step, const UiMode::Panning& panning, Pos2 p) {
    step.host.pan_by(p - panning.pointer);
    step.enter(UiMode{UiMode::Panning{p}});
}

}  // namespace lib_gui::plan::viewport
