// The input modes: every change of the mode, and the frame's input handed to the
// current mode (the one place that switches on it).
#include "lib_gui/plan/viewport/input/input_modes.hpp"

#include "lib_gui/plan/viewport/input/mode_change.hpp"
#include "lib_gui/plan/viewport/input/mode_host.hpp"
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/overlay_state/overlay_state.hpp"
#include "lib_gui/plan/viewport/selection/selection.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::messenger::Msg;

// Returns true at most once per key press: the first taker marks Escape as used, and a later test
// of `key_used` in the same frame then fails. Callers put it last in their conditions, so the key
// is claimed only when there is something to end.
bool take_escape(Context& ctx, const FrameInput& input) {
    if (!input.escape_pressed || key_used(ctx, Key::Escape)) return false;
    mark_key_used(ctx, Key::Escape);
    return true;
}

// What the mode takes of the frame's input before the plan's own handling; whether
// it took it.
bool taken_by_mode(const ModeStep& step, const UiMode& mode, const FrameInput& input) {
    // A true result makes `handle_input` return at once, so hover, drags, clicks and Escape are
    // all skipped for that frame.
    return std::visit(lib_utils::overloaded{
                          [&](const UiMode::ContextMenu&) { return press_closes_menu(step, input); },
                          [&](const UiMode::LoadingDrawing&) {
                              // The cursor is set again on each frame handled while loading. The
                              // false result lets the rest of the input, including Escape, go on
                              // as usual.
                              step.ctx.set_cursor(CursorIcon::Wait);
                              return false;
                          },
                          [&](const UiMode::Calibration& calibration) {
                              // Without an interaction position the frame goes on to the plan's
                              // hover and to Escape. With one, the calibration keeps the frame
                              // even if its rectangle does not change. This test is also what lets
                              // `drag_calibration_rectangle` dereference the position.
                              if (!input.interaction_pos) return false;
                              drag_calibration_rectangle(step, input, calibration);
                              return true;
                          },
                          [](const auto&) { return false; },
                      },
                      mode.kind);
}

}  // namespace

// The pointer resting or moving on the plan: the mode follows the pointer (a chain's
// next point shows hovered), then the plan's own hover.
void InputModes::handle_hover_state(Context& ctx, ModeHost& host, const std::optional<UiMode>& mode, Pos2 p,
                                    float r) {
    const ModeStep step{ctx, host, *this};
    if (mode) {
        // The pointer is written into a copy, and the copy is stored as the next mode.
        // `mode_change` sees the same kind on both sides, so moving the pointer in a segment chain
        // neither finishes nor begins a batch.
        UiMode next = *mode;
        std::visit(lib_utils::overloaded{
                       [&](UiMode::CreatePathSegments& chain) { chain.pointer = p; },
                       [&](UiMode::NewSignFacePosition& position) { position.pointer = p; },
                       [&](UiMode::NewSignFaceRotation& rotation) { turn_new_sign_face(step, rotation, p); },
                       [&](UiMode::NewPathPointBySplittingSegment& split) { split.pointer = p; },
                       [&](UiMode::RectangleSelection& rectangle) { rectangle.current = p; },
                       [](auto&) {},
                   },
                   next.kind);
        // Read before `next` is moved from on the following line.
        const bool chain = next.is<UiMode::CreatePathSegments>();
        step.enter(std::move(next));
        if (chain) hover_in_segment_chain(step, p, r);
    }
    // Runs with and without a mode, after the mode has taken the new pointer.
    step.host.hover_at(step.ctx, p, r);
}

// A primary click: the tools that take clicks of their own; in any other mode the
// click selects.
void InputModes::handle_primary_click_event(Context& ctx, ModeHost& host, const FrameInput& input,
                                            const std::optional<UiMode>& mode, Pos2 p, float r) {
    const ModeStep step{ctx, host, *this};
    // Starts true for any mode, and only the catch-all arm resets it. In `GroupSelection`, for
    // example, no click arm matches, so `taken` becomes false and the click reaches `select_at`. A
    // new mode with a click of its own needs its own arm here, or its clicks will also select.
    bool taken = mode.has_value();
    if (mode) {
        std::visit(lib_utils::overloaded{
                       [&](const UiMode::CreatePathSegments& chain) { click_in_segment_chain(step, chain, p, r); },
                       [&](const UiMode::NewSignFacePosition& position) { place_new_sign_face(step, position, p); },
                       [&](const UiMode::NewSignFaceRotation& rotation) { confirm_new_sign_face(step, rotation); },
                       [&](const UiMode::NewPathPointBySplittingSegment& split) {
                           click_to_split_segment(step, split, p);
                       },
                       [&](const auto&) { taken = false; },
                   },
                   mode->kind);
    }
    if (!taken) step.host.select_at(step.ctx, input, p, r);
}

// A secondary click: idle, the menu of what is under the pointer; in a tool or drag,
// the group's menu on a selection of two or more, else the mode ends; an open menu
// closes.
void InputModes::handle_context_click(Context& ctx, ModeHost& host, const std::optional<UiMode>& mode, Pos2 p,
                                      float r) {
    const ModeStep step{ctx, host, *this};
    // Done ahead of all branches, so the inspection hover is dropped whether a menu opens, closes
    // or a tool ends.
    step.host.reset_inspection_hover();
    if (!mode) {
        open_context_menu_at(step, p, r);
    } else if (!mode->is<UiMode::ContextMenu>()) {
        if (!open_group_menu_at(step, p, r)) step.leave();
    } else {
        step.leave();
    }
}

// A drag's start: Space held pans; idle or in a group selection the drag starts what
// lies under the press; any other mode keeps it.
lib_utils::Status InputModes::handle_drag_start_event(Context& ctx, ModeHost& host,
                                                       const std::optional<UiMode>& mode, const FrameInput& input,
                                                       float r) {
    const ModeStep step{ctx, host, *this};
    // Without the press position there is nothing to hit test, so the drag is dropped without an
    // error.
    if (!input.press_origin) return {};
    const Pos2 q = *input.press_origin;
    // Tested before the mode, so panning replaces even a tool in progress. The replaced mode still
    // ends properly: a segment chain left this way has its batch finished by `change`.
    if (input.space_down) {
        step.enter(UiMode{UiMode::Panning{q}});
        return {};
    }
    const bool group = mode && mode->is<UiMode::GroupSelection>();
    // A segment chain, for example, stays as it is when the pointer is dragged. The empty status
    // means success, not that a drag began.
    if (mode && !group) return {};
    return start_drag(step, input, q, r, group);
}

// Precondition: `interaction_pos` is set. `handle_input` tests it before any drag branch, so the
// dereference below has no check of its own.
lib_utils::Status InputModes::handle_drag_update(Context& ctx, ModeHost& host, const UiMode& mode,
                                                  const FrameInput& input) {
    const ModeStep step{ctx, host, *this};
    const Pos2 p = *input.interaction_pos;
    return std::visit(
        lib_utils::overloaded{
            [&](const UiMode::GroupSelection&) -> lib_utils::Status {
                drag_group(step, p);
                return {};
            },
            [&](const UiMode::RectangleSelection& rectangle) -> lib_utils::Status {
                drag_selection_rectangle(step, rectangle, p);
                return {};
            },
            [&](const UiMode::MovePathPoint& move) { return drag_pathpoint(step, move, p); },
            [&](const UiMode::RotateSign& rotate) { return turn_sign(step, rotate, p); },
            [&](const UiMode::MoveSign& move) { return drag_sign(step, move, input); },
            [&](const UiMode::Panning& panning) -> lib_utils::Status {
                drag_panning(step, panning, p);
                return {};
            },
            [](const auto&) -> lib_utils::Status { return {}; },
        },
        mode.kind);
}

void InputModes::handle_drag_release(Context& ctx, ModeHost& host, const UiMode& mode) {
    const ModeStep step{ctx, host, *this};
    // `Panning` falls to the empty arm, so releasing the button does not end it; the release of
    // Space does, in `handle_pan_start_stop`.
    std::visit(lib_utils::overloaded{
                   [&](const UiMode::GroupSelection&) { release_group(step); },
                   [&](const UiMode::RectangleSelection& rectangle) { release_selection_rectangle(step, rectangle); },
                   // Leaving a single drag sends its move from where the drag began.
                   [&](const UiMode::MovePathPoint&) { step.leave(); },
                   [&](const UiMode::MoveSign&) { step.leave(); },
                   [&](const UiMode::RotateSign& rotate) { release_sign_rotation(step, rotate); },
                   [](const auto&) {},
               },
               mode.kind);
}

std::optional<context_menu::ContextMenuKind> InputModes::context_menu() const {
    // The kind is copied into the result, so it stays valid after the mode changes, unlike the
    // pointer that `calibration()` returns.
    const auto* menu = mode_ ? mode_->get_if<UiMode::ContextMenu>() : nullptr;
    if (menu == nullptr) return std::nullopt;
    return menu->kind;
}

void InputModes::change(Context& ctx, ModeHost& host, std::optional<UiMode> next) {
    // The new mode is stored before any host call below, so whatever reads `current()` during
    // those calls sees the mode being entered. The old one lives on in `old` for the comparison.
    const std::optional<UiMode> old = std::exchange(mode_, std::move(next));
    const ModeChange change = mode_change(old, mode_);
    if (!mode_) ctx.set_cursor(CursorIcon::Default);
    if (change.closed_menu) host.close_menu_edits(ctx, *change.closed_menu);
    if (change.calibration_ended) host.close_calibration_edits(ctx);
    if (change.calibration_left_idle) host.abandon_unconfirmed_calibration();
    if (change.finish_segment_batch) host.send(Msg{Msg::FinishModelCommandBatch{}});
    // A single drag left for another mode ends with its move, so the model never
    // keeps a live change without an undo step.
    if (change.finished_drag) {
        // `mode_change` fills `finished_drag` only with these two kinds, and with the drag's last
        // values, which `mode_` no longer holds.
        if (const auto* point = change.finished_drag->get_if<UiMode::MovePathPoint>()) {
            finish_pathpoint_drag(host, *point);
        } else if (const auto* sign = change.finished_drag->get_if<UiMode::MoveSign>()) {
            finish_sign_drag(host, *sign);
        }
    }
    // A turn left without its release drops its preview, and the sign is drawn at rest.
    if (change.rotation_left) {
        previews_.abandon_rotation(*change.rotation_left);
        host.set_dragged(EntityId::sign(*change.rotation_left), false);
    }
    // Comes after the closing steps on purpose: a comment sent by a closing menu, or the move of a
    // finished drag, goes out before the batch begins and so stays outside the segment chain's
    // batch.
    if (change.begin_segment_batch) {
        host.send(Msg{Msg::BeginModelCommandBatch{
            lib_model::commands::CommandDescription::plain("history-create-path-segments")}});
    }
    if (change.wait_cursor) ctx.set_cursor(CursorIcon::Wait);
    // Requested even when the same mode is written back, since a moved pointer or rectangle has to
    // be drawn again.
    ctx.request_repaint();
}

void InputModes::handle_pan_start_stop(Context& ctx, ModeHost& host, const FrameInput& input) {
    if (space_starts_panning(mode_, input)) {
        // Releasing Space goes idle, not back to whatever mode the panning replaced. In any other
        // mode the release does nothing.
        start_panning_with_space(ModeStep{ctx, host, *this}, input);
    } else if (input.space_released && mode_ && mode_->is<UiMode::Panning>()) {
        change(ctx, host, std::nullopt);
    }
}

void InputModes::handle_gesture_pan(ModeHost& host, const FrameInput& input) { pan_with_scroll(host, mode_, input); }

lib_utils::Status InputModes::handle_input(Context& ctx, ModeHost& host, const FrameInput& input, float r) {
    const ModeStep step{ctx, host, *this};
    // A copy, not a reference: the steps below may call `change`, which replaces `mode_` while a
    // visitor still holds references into the mode it was given. All steps of the frame therefore
    // work on the mode at its start.
    const std::optional<UiMode> mode = mode_;
    host.suppress_inspection(plan::is_active(mode));
    if (mode && taken_by_mode(step, *mode, input)) return {};

    // The order of the branches decides frames with several flags. A drag's start is tested before
    // `dragged`, so a frame with both starts the drag and skips its update.
    if (!input.interaction_pos) {
        if (input.hover_pos) {
            handle_hover_state(ctx, host, mode, *input.hover_pos, r);
        } else {
            host.end_inspection_hover();
        }
    } else if (input.drag_started && input.primary_down) {
        // A failure returns here, before Escape and the final inspection update.
        if (auto status = handle_drag_start_event(ctx, host, mode, input, r); !status) return status;
    } else if (!input.dragged && !input.drag_stopped) {
        const Pos2 p = *input.interaction_pos;
        // A secondary click wins when both clicks arrive in one frame.
        if (input.secondary_clicked) {
            handle_context_click(ctx, host, mode, p, r);
        } else if (input.clicked) {
            handle_primary_click_event(ctx, host, input, mode, p, r);
        } else {
            handle_hover_state(ctx, host, mode, p, r);
        }
    } else if (input.dragged && mode) {
        // Idle drag and release frames match neither of the last two branches and do nothing.
        if (auto status = handle_drag_update(ctx, host, *mode, input); !status) return status;
    } else if (input.drag_stopped && mode) {
        handle_drag_release(ctx, host, *mode);
    }

    // Gets the mode from the frame's start. A menu opened by this frame's click is therefore not
    // closed by an Escape pressed in the same frame.
    handle_escape(ctx, host, input, mode);
    // Reads `mode_` again, because the steps may have changed it: a drag begun in this frame
    // suppresses the overlays now and not one frame later.
    host.suppress_inspection(plan::is_active(mode_));
    return {};
}

void InputModes::handle_escape(Context& ctx, ModeHost& host, const FrameInput& input,
                               const std::optional<UiMode>& mode) {
    const auto scope = views::active_scope(ctx);
    const views::KeyboardScope plan{views::KeyboardScope::Level{host.level_key()}};
    const views::KeyboardScope inspector{views::KeyboardScope::LevelInspector{host.level_key()}};
    // Escape counts only while the keyboard belongs to this level's plan or its inspector, so a
    // viewport of another level leaves the key alone.
    if (!scope || (*scope != plan && *scope != inspector)) return;
    // An open menu comes first and ends the function even without a key press. One Escape thus
    // closes the menu and leaves the focused inspector and the selection as they were.
    if (mode && mode->is<UiMode::ContextMenu>()) {
        if (take_escape(ctx, input)) {
            suppress_floating_window_escape(ctx);  // the plan's Escape: no floating window closes on it
            change(ctx, host, std::nullopt);
        }
        return;
    }
    if (host.close_focused_inspector(ctx, input)) return;
    // With no mode and nothing selected, the short circuit leaves Escape unclaimed for others.
    // Otherwise one press both clears the selection and ends the mode.
    if ((mode || !host.selection().empty()) && take_escape(ctx, input)) {
        suppress_floating_window_escape(ctx);
        host.clear_selection(true);
        if (mode) change(ctx, host, std::nullopt);
    }
}

void InputModes::update_group_selection(Context& ctx, ModeHost& host) {
    const std::size_t n = host.selection().count();
    // Only idle and `GroupSelection` react to the count. Going from one to two selected items
    // while idle enters the group and dropping back to one leaves it, but a selection that grows
    // during panning leaves the panning in place.
    if (!mode_ && n > 1) {
        change(ctx, host, UiMode{UiMode::GroupSelection{}});
    } else if (mode_ && mode_->is<UiMode::GroupSelection>() && n < 2) {
        change(ctx, host, std::nullopt);
    }
}

}  // namespace lib_gui::plan::viewport
