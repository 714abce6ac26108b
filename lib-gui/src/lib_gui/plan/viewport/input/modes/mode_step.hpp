#pragma once
// Each input mode's own handling, one file per mode, called by `InputModes` (the one
// place that switches on the mode) with the step of the frame they work in: the
// toolkit context, the viewport as their host, and the way to another mode.

#include <optional>

#include "lib_gui/plan/ui_mode.hpp"
#include "lib_gui/plan/viewport/input/frame_input.hpp"
#include "lib_gui/plan/viewport/input/input_modes.hpp"
#include "lib_gui/plan/viewport/input/mode_host.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui::plan::viewport {

struct ModeStep {
    Context& ctx;
    ModeHost& host;
    InputModes& modes;

    // Changes the mode (input/input_modes.hpp).
    void enter(UiMode mode) const { modes.change(ctx, host, std::move(mode)); }
    void leave() const { modes.change(ctx, host, std::nullopt); }
};

// --- Idle (drag_start.cpp, context_menu.cpp) ----------------------------------------

// What a drag pressed at `press` starts while idle or in a group selection (`group`):
// a group drag on the selection, a rectangle (always in a group selection), turning
// (Shift) or moving a sign, moving a path point, else a rectangle.
lib_utils::Status start_drag(const ModeStep& step, const FrameInput& input, Pos2 press, float r, bool group);
// A context click while idle: the menu of what is under the pointer (the selection's
// group, a sign, a path point or segment, which gets selected, else the level).
void open_context_menu_at(const ModeStep& step, Pos2 p, float r);
// The group's menu when the click is on a selection of two or more; false otherwise.
bool open_group_menu_at(const ModeStep& step, Pos2 p, float r);

// --- ContextMenu (context_menu.cpp) --------------------------------------------------

// A press on the plan closes the menu; whether the press was taken.
bool press_closes_menu(const ModeStep& step, const FrameInput& input);

// --- Calibration (calibration.cpp) ---------------------------------------------------

// The calibration's rectangle: dragged over the drawing (square with Shift), kept
// inside it, accepted on release when large enough.
void drag_calibration_rectangle(const ModeStep& step, const FrameInput& input, UiMode::Calibration calibration);

// --- CreatePathSegments (segment_chain.cpp) ------------------------------------------

// A click on a path point adds the segment from the chain's point (in the chain's
// batch) and goes on from the clicked point.
void click_in_segment_chain(const ModeStep& step, const UiMode::CreatePathSegments& chain, Pos2 p, float r);
// The path point under the pointer shows hovered.
void hover_in_segment_chain(const ModeStep& step, Pos2 p, float r);

// --- NewSignFacePosition, NewSignFaceRotation (new_sign_face.cpp) ---------------------

// The first click places the face; the second sends it and ends the mode.
void place_new_sign_face(const ModeStep& step, const UiMode::NewSignFacePosition& position, Pos2 p);
void confirm_new_sign_face(const ModeStep& step, const UiMode::NewSignFaceRotation& rotation);
// The face turns towards the pointer, in steps of 15 degrees; it keeps its rotation
// while the pointer is on the face's position or straight right of it.
void turn_new_sign_face(const ModeStep& step, UiMode::NewSignFaceRotation& rotation, Pos2 p);

// --- NewPathPointBySplittingSegment (split_segment.cpp) -------------------------------

// The click places the new point on the segment and ends the mode.
void click_to_split_segment(const ModeStep& step, const UiMode::NewPathPointBySplittingSegment& split, Pos2 p);

// --- MovePathPoint, MoveSign (single_drag.cpp) ----------------------------------------

// Each dragged frame writes the item's new position to the model (no command yet).
lib_utils::Status drag_pathpoint(const ModeStep& step, const UiMode::MovePathPoint& move, Pos2 p);
lib_utils::Status drag_sign(const ModeStep& step, const UiMode::MoveSign& move, const FrameInput& input);
// Leaving the drag sends its one move command from where it began and clears the
// item's dragged flag; nothing when the item is gone.
void finish_pathpoint_drag(ModeHost& host, const UiMode::MovePathPoint& move);
void finish_sign_drag(ModeHost& host, const UiMode::MoveSign& move);

// --- RotateSign (rotate_sign.cpp) -----------------------------------------------------

lib_utils::Status turn_sign(const ModeStep& step, const UiMode::RotateSign& rotate, Pos2 p);
// The release sends the rotation (when it turned) and ends the mode.
void release_sign_rotation(const ModeStep& step, const UiMode::RotateSign& rotate);

// --- GroupSelection (group_selection.cpp) ---------------------------------------------

// A group drag's frame moves the preview, kept inside the level.
void drag_group(const ModeStep& step, Pos2 p);
// The release sends the group's move.
void release_group(const ModeStep& step);

// --- RectangleSelection (rectangle_selection.cpp) -------------------------------------

void drag_selection_rectangle(const ModeStep& step, const UiMode::RectangleSelection& rectangle, Pos2 p);
// The release selects what the rectangle holds, ends the mode and enters a group
// selection when two or more items are selected.
void release_selection_rectangle(const ModeStep& step, const UiMode::RectangleSelection& rectangle);

// --- Panning (panning.cpp) ------------------------------------------------------------

// Space held with no tool active and no text field taking the keys starts panning
// (its release ends it) ...
bool space_starts_panning(const std::optional<UiMode>& mode, const FrameInput& input);
// ... when the pointer is over the plan.
void start_panning_with_space(const ModeStep& step, const FrameInput& input);
// The wheel or touchpad pans while no tool is active.
void pan_with_scroll(ModeHost& host, const std::optional<UiMode>& mode, const FrameInput& input);
// A drag while panning moves the view by the pointer's movement.
void drag_panning(const ModeStep& step, const UiMode::Panning& panning, Pos2 p);

}  // namespace lib_gui::plan::viewport
