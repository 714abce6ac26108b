// The input steps of a frame: panning with Space, zooming with Command and the wheel,
// panning with the wheel or touchpad, then everything else the pointer and the keys do
// on the plan (clicks, drags, the context click, Escape) and the selection of freshly
// pasted items.
#include <algorithm>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::messenger::Msg;
using ContextMenuKind = context_menu::ContextMenuKind;

// Floating editor windows leave this frame's Escape alone: it was the plan's.
void suppress_floating_window_escape(Context& ctx, std::uint64_t frame) {
    // Storing the frame number instead of a flag makes the note go stale by itself on the next
    // frame.
    ctx.memory().insert(Id::from_text("floating_window_escape_suppressed_frame"), frame);
}

// Marks the key as used when it succeeds, so a second call in the same frame gets false and one
// press closes one thing only. Call it last in a condition, once there is something to close.
bool take_escape(Context& ctx, const FrameInput& input) {
    if (!input.escape_pressed || key_used(ctx, Key::Escape)) return false;
    mark_key_used(ctx, Key::Escape);
    return true;
}

}  // namespace

void LevelViewport::handle_pan_start_stop(Context& ctx, const FrameInput& input) {
    // Space typed into a text field must not start panning.
    if (input.space_down && !plan::is_active(mode_) && !input.wants_keyboard_input) {
        if (input.hovered && input.pointer) set_ui_mode(ctx, UiMode{UiMode::Panning{*input.pointer}});
    } else if (input.space_released && mode_ && mode_->is<UiMode::Panning>()) {
        exit_ui_mode(ctx);
    }
}

void LevelViewport::handle_zoom(const FrameInput& input, const Rect& canvas) {
    const float z = input.zoom_factor;
    // Comparing with exactly 1 works because the snapshot leaves the factor untouched at that
    // value when there is no zoom.
    if (z == 1.0f || !input.pointer || !input.hovered || !canvas.contains(*input.pointer)) return;
    const float sensitivity = settings_.read()->user.zoom_sensitivity;
    view.zoom_at(*input.pointer, z, sensitivity);
}

void LevelViewport::handle_gesture_pan(const FrameInput& input) {
    if (plan::is_active(mode_) || !input.hovered) return;
    const Vec2 d = input.scroll_translation;
    if (d.x == 0.0f && d.y == 0.0f) return;
    // The wheel translation is in screen points, like the pan offset, so it is added without the
    // scale.
    const Vec2 offset = view.pan_offset + d;
    // The offset carries over from frame to frame, so a single non-finite value stored here would
    // spoil all later ones.
    if (offset.is_finite()) view.pan_offset = offset;
}

// Runs the rest of a frame's input in a fixed order: keyboard scope, pasted items, what the
// current mode takes for itself, then one pointer branch, and Escape at the end. A failed drag
// start or update returns its status at once, before Escape is looked at.
lib_utils::Status LevelViewport::handle_input(Context& ctx, const FrameInput& input, float r) {
    // Set first, since the hover, paste and drag steps below read this member as their time.
    now = input.time;
    // A secondary click too: the menu it opens closes on Escape whichever view had the
    // keyboard before.
    if (input.clicked || input.secondary_clicked || (input.drag_started && input.primary_down) || input.has_focus) {
        views::set_active_scope(ctx, {views::KeyboardScope::Level{level_}});
    }
    // Comes before the copy of the mode, because selecting pasted items can change it.
    follow_paste(ctx);

    // A copy of the mode as the frame found it. The handlers below may set or leave modes while
    // still reading this one, and a drag begun in this frame is not updated until the next.
    const std::optional<UiMode> mode = mode_;
    inspection.inspection_suppressed = plan::is_active(mode);
    // What a mode takes of the frame's input before the plan's own handling.
    bool taken = false;
    if (mode) {
        std::visit(lib_utils::overloaded{
                       [&](const UiMode::ContextMenu&) {
                           // A press on the plan closes the menu.
                           taken = input.button_down_on;
                           if (taken) exit_ui_mode(ctx);
                       },
                       [&](const UiMode::LoadingDrawing&) { ctx.set_cursor(CursorIcon::Wait); },
                       [&](const UiMode::Calibration& calibration) {
                           // Without a press the calibration takes nothing, and hovering goes on
                           // below.
                           taken = input.interaction_pos.has_value();
                           if (taken) handle_calibration_rectangle(ctx, input, calibration);
                       },
                       [](const auto&) {},
                   },
                   mode->kind);
    }
    // Input taken by the mode goes no further: no hover, click, drag or Escape handling follows in
    // this frame.
    if (taken) return {};

    // The pointer is not pressing the canvas: it either hovers over it or is elsewhere, and then
    // both hover targets are cleared.
    if (!input.interaction_pos) {
        if (input.hover_pos) {
            handle_hover_state(ctx, mode, *input.hover_pos, r);
        } else {
            (void)inspection.update_sign_hover(std::nullopt, now, false);
            (void)inspection.update_target_hover(std::nullopt, now);
        }
    } else if (input.drag_started && input.primary_down) {
        lib_utils::Status status;
        // This branch stands before the one for updates because the starting frame also reports
        // the drag as going on.
        handle_drag_start(ctx, input, r, status);
        if (!status) return status;
    } else if (!input.dragged && !input.drag_stopped) {
        const Pos2 p = *input.interaction_pos;
        if (input.secondary_clicked) {
            handle_context_click(ctx, p, r);
        } else if (input.clicked) {
            handle_primary_click_event(ctx, input, mode, p, r);
        } else {
            handle_hover_state(ctx, mode, p, r);
        }
    } else if (input.dragged && mode) {
        // A drag that set no mode, such as one refused because the model was locked, does nothing
        // on its further frames.
        if (auto status = handle_drag_update(ctx, input, *mode); !status) return status;
    } else if (input.drag_stopped && mode) {
        handle_drag_release(ctx, *mode);
    }

    handle_escape(ctx, input, mode);
    // Worked out again, as the steps above may have entered or left a mode since the first time.
    inspection.inspection_suppressed = plan::is_active(mode_);
    return {};
}

// With no mode set, opens the menu of whatever lies under the pointer, trying the selected group
// first, then a sign, a path point, a segment and finally the bare level. With a mode set, the
// click mostly leaves that mode.
void LevelViewport::handle_context_click(Context& ctx, Pos2 p, float r) {
    inspection.reset_hover();
    const std::optional<UiMode> mode = mode_;
    const auto menu = [&](ContextMenuKind::Kind kind) {
        set_ui_mode(ctx, UiMode{UiMode::ContextMenu{ContextMenuKind{std::move(kind)}}});
    };
    if (!mode) {
        // The group comes first, so a click on one of several selected items offers the group's
        // menu and not that item's own.
        if (selection_.count() >= 2 && selection_hit_test(p, r)) {
            menu(ContextMenuKind::Group{p});
        } else if (const auto sign = sign_by_screen_pos(p, r)) {
            menu(ContextMenuKind::Sign{p, *sign});
        } else if (const auto point = pathpoint_by_screen_pos(p, r)) {
            set_pp_selected(*point, true);
            menu(ContextMenuKind::PathPoint{*point, p});
        } else if (const auto segment = pathsegment_by_screen_pos(p, r)) {
            set_ps_selected(*segment, true);
            menu(ContextMenuKind::PathSegment{*segment, p});
        } else {
            // Keeps the model position along with the screen one, so a later pan or zoom doesn't
            // change the place that was clicked.
            menu(ContextMenuKind::Level{p, view.screen_to_model(p)});
        }
    } else if (!mode->is<UiMode::ContextMenu>()) {
        // In another mode only a click on the selected group opens a menu; a click beside it just
        // leaves the mode.
        if (selection_.count() >= 2 && selection_hit_test(p, r)) {
            menu(ContextMenuKind::Group{p});
        } else {
            exit_ui_mode(ctx);
        }
    } else {
        // A second context click while a menu is open closes it and opens no new one.
        exit_ui_mode(ctx);
    }
}

// Escape undoes one layer per press: an open context menu, then a focused inspector, then the
// selection together with the mode. It acts only while the keyboard scope is this level or its
// inspector, so other levels don't react to the same key.
void LevelViewport::handle_escape(Context& ctx, const FrameInput& input, const std::optional<UiMode>& mode) {
    const auto scope = views::active_scope(ctx);
    const bool ours = scope && (scope == views::KeyboardScope{views::KeyboardScope::Level{level_}} ||
                                scope == views::KeyboardScope{
                                             views::KeyboardScope::LevelInspector{level_}});
    if (!ours) return;
    if (mode && mode->is<UiMode::ContextMenu>()) {
        if (take_escape(ctx, input)) {
            suppress_floating_window_escape(ctx, input.frame);
            exit_ui_mode(ctx);
        }
        // Returns even without Escape, so the inspectors and the selection are not considered
        // while a menu is open.
        return;
    }
    if (inspectors_.close_focused_with_escape(ctx, input)) return;
    // The key is taken only when there is a mode or a selection to end; otherwise it stays free
    // for others.
    if ((mode || !selection_.empty()) && take_escape(ctx, input)) {
        suppress_floating_window_escape(ctx, input.frame);
        clear_all_selection(true);
        if (mode) exit_ui_mode(ctx);
    }
}

// Selects pasted items once the model has them, then selects them again for as long as paste_ asks
// for it. The paste names its items by id and key, and these are looked up in the model on each
// pass.
void LevelViewport::follow_paste(Context& ctx) {
    // Resolves every id of `paste` under one read lock; none when an item is missing.
    struct Resolved {
        std::vector<NodeIndex> points;
        std::vector<EdgeIndex> segments;
    };
    const auto resolve = [&](const Model& model, const PasteSelection& paste) -> std::optional<Resolved> {
        Resolved out;
        for (const auto& id : paste.pathpoints) {
            auto index = model.pathpoint_index_by_id(id);
            // All or nothing: one missing item gives up the whole lookup, so a paste that has
            // arrived in part is never half selected.
            if (!index) return std::nullopt;
            out.points.push_back(*index);
        }
        for (const auto& id : paste.pathsegments) {
            auto index = model.pathsegment_index_by_id(id);
            if (!index) return std::nullopt;
            out.segments.push_back(*index);
        }
        for (const auto& key : paste.signs) {
            if (!model.signs.contains(key)) return std::nullopt;
        }
        return out;
    };
    const auto select_all = [&](const Model& model, const PasteSelection& paste, const Resolved& resolved) {
        // The caller holds the read lock; these variants work on the model it passes in.
        for (const NodeIndex index : resolved.points) set_pp_selected_in(model, index, true);
        for (const EdgeIndex index : resolved.segments) set_ps_selected_in(model, index, true);
        for (const SignKey& key : paste.signs) select_sign(key);
    };

    if (const PasteSelection* waiting = paste_.waiting()) {
        std::optional<Resolved> resolved;
        {
            const auto model = model_.read();
            // Only the lookup happens under this lock, which ends before the old selection is
            // cleared.
            resolved = resolve(*model, *waiting);
        }
        if (resolved) {
            // Cleared only now that all items were found, so the user's selection stays while the
            // paste is still on its way.
            clear_all_selection(true);
            {
                const auto model = model_.read();
                select_all(*model, *waiting, *resolved);
            }
            paste_.arrived(now);
            // Follows the selection and runs outside the lock, as the group mode depends on what
            // is now selected.
            update_group_selection_mode(ctx);
        } else {
            paste_.still_missing(now);
        }
    }
    // This pass adds to the selection without clearing it first, and it does nothing when an item
    // has gone missing again.
    if (const PasteSelection* shown = paste_.reselecting(now)) {
        bool reselected = false;
        {
            const auto model = model_.read();
            if (auto resolved = resolve(*model, *shown)) {
                select_all(*model, *shown, *resolved);
                // Noted here so that the group mode is updated after the read lock has ended.
                reselected = true;
            }
        }
        if (reselected) update_group_selection_mode(ctx);
    }
}

}  // namespace lib_gui::plan::viewport
