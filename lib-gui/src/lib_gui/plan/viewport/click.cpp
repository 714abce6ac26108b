// What a primary click selects where no tool takes it, and what resting or moving the
// pointer over the plan updates.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::messenger::Msg;

}  // namespace

// Hit tests run in the order sign, point, segment, and the first hit ends the call, so a sign
// lying over a point takes the click. For signs and target points, pinning wins over
// multi-selection when both apply. Group selection mode is refreshed last on every path, because
// it depends on the selection just changed.
void LevelViewport::select_at(Context& ctx, const FrameInput& input, Pos2 p, float r) {
    // Selection: signs first, then path points, then path segments.
    const bool multi = should_multi_select(input);
    const bool pin = should_pin_inspection_overlay(input);
    if (const auto sign = sign_by_screen_pos(p, r)) {
        if (pin) {
            clear_all_selection(true);
            select_sign(*sign);
            send(Msg{Msg::SignSelected{*sign}});
            inspection_.close_target_overlay();
            open_sign_inspector(*sign);
        } else if (multi) {
            // A multi click toggles the sign and leaves the rest of the selection alone.
            // SignSelected goes out only when the sign is added, not when it is removed.
            inspection_.close_any();
            if (selection_.contains(EntityId::sign(*sign))) {
                deselect_sign(*sign);
            } else {
                select_sign(*sign);
                send(Msg{Msg::SignSelected{*sign}});
            }
        } else {
            clear_all_selection(true);
            select_sign(*sign);
            send(Msg{Msg::SignSelected{*sign}});
        }
        exit_ui_mode(ctx);
        update_group_selection_mode(ctx);
        return;
    }
    if (const auto point = pathpoint_by_screen_pos(p, r)) {
        const auto target = targetpoint_id_for_index(*point);
        // Pinning needs a target point. On any other point a pin click falls through to the multi
        // or plain case.
        if (target && pin) {
            clear_all_selection(true);
            set_pp_selected(*point, true);
            inspection_.close_sign_overlay();
            inspection_.open_pinned_target(*target);
            // The destination is copied out in a block of its own so that the model's read lock is
            // released before any message is sent. Inside the block, `p` is the path point and
            // hides the screen position.
            std::optional<lib_model::DestinationId> destination;
            {
                const auto model = model_.read();
                if (const auto* p = model->paths.node_weight(*point)) destination = p->destination_id;
            }
            // A target point without a destination leaves the dictionary's selection as it was.
            if (destination) {
                send(Msg{Msg::SelectDestinationNodeInDictionary{
                    lib_model::dest_dict::model::DestinationNodeRef::destination(*destination)}});
            }
            send(Msg{Msg::SelectSignInspectorMessagesForTarget{*target}});
            // The bus does not hand a viewport its own messages.
            inspectors_.select_messages_for_target(*target);
            pulse_signs_showing_target_messages(*target);
        } else if (multi) {
            inspection_.close_any();
            set_pp_selected(*point, !pp_selected(*point));
        } else {
            clear_all_selection(true);
            set_pp_selected(*point, true);
        }
        update_group_selection_mode(ctx);
        return;
    }
    if (const auto segment = pathsegment_by_screen_pos(p, r)) {
        // Pinning has no meaning for segments, so only multi is checked, and a pin click without
        // multi selects the segment alone.
        if (multi) {
            inspection_.close_any();
            set_ps_selected(*segment, !ps_selected(*segment));
        } else {
            clear_all_selection(true);
            set_ps_selected(*segment, true);
        }
        exit_ui_mode(ctx);
        update_group_selection_mode(ctx);
        return;
    }
    // Nothing was hit: the selection is cleared even when multi is held.
    exit_ui_mode(ctx);
    clear_all_selection(true);
    update_group_selection_mode(ctx);
}

// Updates the hover state for a resting or moving pointer, with signs taking precedence over
// points. One of the two hover trackers gets the item and the other gets nullopt, so a sign and a
// target are not tracked as hovered together.
void LevelViewport::hover_at(Context& ctx, Pos2 p, float r) {
    std::optional<double> repaint_after;
    if (const auto sign = sign_by_screen_pos(p, r)) {
        drawable_states_.set_hovered(EntityId::sign(*sign), true, now_);
        hovered_sign_ = *sign;
        const bool in_window = inspectors_.contains(*sign);
        repaint_after = inspection_.update_sign_hover(*sign, now_, in_window);
        (void)inspection_.update_target_hover(std::nullopt, now_);
    } else {
        (void)inspection_.update_sign_hover(std::nullopt, now_, false);
        std::optional<PathPointId> target;
        // Stays empty when no point is hit or the point has no target id, which then reports to
        // the tracker that no target is hovered.
        if (const auto point = pathpoint_by_screen_pos(p, r)) target = targetpoint_id_for_index(*point);
        repaint_after = inspection_.update_target_hover(target, now_);
    }
    // The tracker may ask to be called again after a delay in seconds, so 0.25 schedules a repaint
    // a quarter of a second ahead. Without it, a pointer at rest might bring no new frame in which
    // the delay could be seen to have passed.
    if (repaint_after) {
        ctx.request_repaint_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(*repaint_after)));
    }
}

}  // namespace lib_gui::plan::viewport
