#pragma once
// The input modes of a level viewport, a part the viewport owns: the current mode
// (lib_gui/plan/ui_mode.hpp) with its per-mode state, every change of it (what leaving
// one mode and entering another asks, input/mode_change.hpp), and the frame's pointer
// and key input handed to the current mode: the one place that switches on the mode.
// Each mode's own handling is in input/modes/, in a file named after the mode.
//
// The modes own the drag previews they drive and reach the viewport only through its
// `ModeHost` (input/mode_host.hpp).

#include <optional>

#include "lib_gui/plan/context_menu/context_menu_kind.hpp"
#include "lib_gui/plan/ui_mode.hpp"
#include "lib_gui/plan/viewport/input/drag_previews.hpp"
#include "lib_gui/plan/viewport/input/frame_input.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::viewport {

class ModeHost;

class InputModes {
public:
    // The current mode, none when idle.
    const std::optional<UiMode>& current() const { return mode_; }
    // The calibration in progress, none in any other mode.
    const UiMode::Calibration* calibration() const { return mode_ ? mode_->get_if<UiMode::Calibration>() : nullptr; }
    // The open context menu, none in any other mode.
    std::optional<context_menu::ContextMenuKind> context_menu() const;
    // The previews of the sign being turned and the group being dragged, which the
    // modes start, move and release (input/drag_previews.hpp).
    DragPreviews& previews() { return previews_; }
    const DragPreviews& previews() const { return previews_; }

    // Every change of the mode: stores `next` (none: idle) and does what the change
    // asks (input/mode_change.hpp): a closed menu's or calibration's numbers dropped,
    // an unconfirmed calibration left idle abandoned, a segment chain's batch finished
    // or begun, a single drag's move sent, an unsent rotation preview dropped, the
    // default cursor when idle and the wait cursor while a drawing loads; then a
    // repaint.
    void change(Context& ctx, ModeHost& host, std::optional<UiMode> next);

    // The frame's view steps in the current mode: Space held over the plan with no tool
    // active starts panning and its release ends it; the wheel or touchpad pans while
    // no tool is active.
    void handle_pan_start_stop(Context& ctx, ModeHost& host, const FrameInput& input);
    void handle_gesture_pan(ModeHost& host, const FrameInput& input);
    // The rest of the frame's pointer and key input in the current mode (after the
    // viewport took the frame's input time and keyboard scope and the pasted items):
    // what the mode takes first (a
    // press closing a menu, the calibration's rectangle), the pointer's hover, a drag's
    // start, frame and release, a context click, a primary click, and Escape.
    lib_utils::Status handle_input(Context& ctx, ModeHost& host, const FrameInput& input, float r);

    // After the selection changed: idle with two or more items selected enters
    // `GroupSelection`, which fewer than two leave.
    void update_group_selection(Context& ctx, ModeHost& host);

private:
    // The steps of `handle_input`, each handing the input to the mode `mode` (the mode
    // at the frame's start) or, idle, to the plan.
    void handle_hover_state(Context& ctx, ModeHost& host, const std::optional<UiMode>& mode, Pos2 p, float r);
    void handle_primary_click_event(Context& ctx, ModeHost& host, const FrameInput& input,
                                    const std::optional<UiMode>& mode, Pos2 p, float r);
    void handle_context_click(Context& ctx, ModeHost& host, const std::optional<UiMode>& mode, Pos2 p, float r);
    lib_utils::Status handle_drag_start_event(Context& ctx, ModeHost& host, const std::optional<UiMode>& mode,
                                              const FrameInput& input, float r);
    lib_utils::Status handle_drag_update(Context& ctx, ModeHost& host, const UiMode& mode, const FrameInput& input);
    void handle_drag_release(Context& ctx, ModeHost& host, const UiMode& mode);
    void handle_escape(Context& ctx, ModeHost& host, const FrameInput& input, const std::optional<UiMode>& mode);

    std::optional<UiMode> mode_;
    DragPreviews previews_;
};

}  // namespace lib_gui::plan::viewport
