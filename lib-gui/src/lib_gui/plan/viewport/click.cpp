// What a primary click on the plan does in each mode, and what resting or moving the
// pointer over the plan updates.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;

constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr float kNewFaceStep = 0.2617994f;  // 15 degrees

}  // namespace

float LevelViewport::new_face_rotation(Pos2 face_screen_pos, Pos2 pointer, float previous) const {
    const float angle = std::atan2(pointer.y - face_screen_pos.y, pointer.x - face_screen_pos.x);
    if (!(std::abs(angle) > kFloatEpsilon)) return previous;
    const float snapped = std::round(angle / kNewFaceStep) * kNewFaceStep;
    return std::abs(snapped) < kFloatEpsilon ? 0.0f : snapped;
}

void LevelViewport::handle_primary_click_event(Context& ctx, const FrameInput& input,
                                               const std::optional<UiMode>& mode, Pos2 p, float r) {
    // The tools that take clicks of their own; in any other mode a click selects.
    bool taken = mode.has_value();
    if (mode) {
        std::visit(lib_utils::overloaded{
                       [&](const UiMode::CreatePathSegments& chain) { click_in_segment_chain(ctx, chain, p, r); },
                       [&](const UiMode::NewSignFacePosition& position) {
                           auto request = position.request;
                           request.pos = view.screen_to_model(p);
                           set_ui_mode(ctx, UiMode{UiMode::NewSignFaceRotation{p, std::move(request)}});
                       },
                       [&](const UiMode::NewSignFaceRotation& rotation) {
                           const auto& request = rotation.request;
                           if (request.pos.is_finite() && std::isfinite(request.rot)) {
                               send(Msg{Msg::ExecuteSignCommand{{SignCmd::SignCreate{request, std::nullopt}}}});
                           }
                           exit_ui_mode(ctx);
                       },
                       [&](const UiMode::NewPathPointBySplittingSegment& split) {
                           const Pos2 at = view.screen_to_model(p);
                           std::optional<Msg> command;
                           {
                               const auto model = model_.read();
                               if (const auto* segment = model->paths.edge_weight(split.segment);
                                   segment && at.is_finite()) {
                                   command = Msg{Msg::ExecutePathPointCommand{{PathPointCmd::PathPointCreateBySplittingPs{
                                       segment->id, split.segment_start, split.direction, at, std::nullopt}}}};
                               }
                           }
                           if (command) send(std::move(*command));
                           exit_ui_mode(ctx);
                       },
                       [&](const auto&) { taken = false; },
                   },
                   mode->kind);
    }
    if (!taken) select_at(ctx, input, p, r);
}

void LevelViewport::click_in_segment_chain(Context& ctx, const UiMode::CreatePathSegments& chain, Pos2 p, float r) {
    const auto clicked = pathpoint_by_screen_pos(p, r);
    if (!clicked) return;
    set_pp_selected(*clicked, true);
    std::optional<Msg> command;
    {
        const auto model = model_.read();
        const auto* from = model->paths.node_weight(chain.from);
        const auto* to = model->paths.node_weight(*clicked);
        if (from == nullptr || to == nullptr) return;
        // The start point itself, or a point already joined to it, would be refused by
        // the command (with an error for the user): the chain goes on from the clicked
        // point without a new segment.
        const bool joined = *clicked == chain.from || model->paths.find_edge(chain.from, *clicked);
        if (!joined) {
            command = Msg{Msg::ExecutePathSegmentCommandInBatch{
                {PathSegmentCmd::PathSegmentCreate{from->id, to->id, std::nullopt}}}};
        }
    }
    if (command) send(std::move(*command));
    set_ui_mode(ctx, UiMode{UiMode::CreatePathSegments{p, *clicked}});
}

void LevelViewport::select_at(Context& ctx, const FrameInput& input, Pos2 p, float r) {
    // Selection: signs first, then path points, then path segments.
    const bool multi = should_multi_select(input);
    const bool pin = should_pin_inspection_overlay(input);
    if (const auto sign = sign_by_screen_pos(p, r)) {
        if (pin) {
            clear_all_selection(true);
            select_sign(*sign);
            send(Msg{Msg::SignSelected{*sign}});
            inspection.close_target_overlay();
            open_sign_inspector(*sign);
        } else if (multi) {
            inspection.close_any();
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
        if (target && pin) {
            clear_all_selection(true);
            set_pp_selected(*point, true);
            inspection.close_sign_overlay();
            inspection.open_pinned_target(*target);
            std::optional<lib_model::DestinationId> destination;
            {
                const auto model = model_.read();
                if (const auto* p = model->paths.node_weight(*point)) destination = p->destination_id;
            }
            if (destination) {
                send(Msg{Msg::SelectDestinationNodeInDictionary{
                    lib_model::dest_dict::model::DestinationNodeRef::destination(*destination)}});
            }
            send(Msg{Msg::SelectSignInspectorMessagesForTarget{*target}});
            // The bus does not hand a viewport its own messages.
            inspectors_.select_messages_for_target(*target);
            pulse_signs_showing_target_messages(*target);
        } else if (multi) {
            inspection.close_any();
            set_pp_selected(*point, !pp_selected(*point));
        } else {
            clear_all_selection(true);
            set_pp_selected(*point, true);
        }
        update_group_selection_mode(ctx);
        return;
    }
    if (const auto segment = pathsegment_by_screen_pos(p, r)) {
        if (multi) {
            inspection.close_any();
            set_ps_selected(*segment, !ps_selected(*segment));
        } else {
            clear_all_selection(true);
            set_ps_selected(*segment, true);
        }
        exit_ui_mode(ctx);
        update_group_selection_mode(ctx);
        return;
    }
    exit_ui_mode(ctx);
    clear_all_selection(true);
    update_group_selection_mode(ctx);
}

void LevelViewport::handle_hover_state(Context& ctx, const std::optional<UiMode>& mode, Pos2 p, float r) {
    if (mode) {
        UiMode next = *mode;
        std::visit(lib_utils::overloaded{
                       [&](UiMode::CreatePathSegments& chain) { chain.pointer = p; },
                       [&](UiMode::NewSignFacePosition& position) { position.pointer = p; },
                       [&](UiMode::NewSignFaceRotation& rotation) {
                           rotation.pointer = p;
                           // The face turns towards the pointer in steps of 15 degrees.
                           rotation.request.rot = new_face_rotation(view.model_to_screen(rotation.request.pos), p,
                                                                    rotation.request.rot);
                       },
                       [&](UiMode::NewPathPointBySplittingSegment& split) { split.pointer = p; },
                       [&](UiMode::RectangleSelection& rectangle) { rectangle.current = p; },
                       [](auto&) {},
                   },
                   next.kind);
        const bool chain = next.is<UiMode::CreatePathSegments>();
        set_ui_mode(ctx, std::move(next));
        if (chain) {
            if (const auto point = pathpoint_by_screen_pos(p, r)) {
                const auto model = model_.read();
                if (const auto* weight = model->paths.node_weight(*point)) {
                    drawable_states_.set_hovered(EntityId::path_point(weight->id), true, now);
                    hovered_pathpoint = *point;
                }
            }
        }
    }
    std::optional<double> repaint_after;
    if (const auto sign = sign_by_screen_pos(p, r)) {
        drawable_states_.set_hovered(EntityId::sign(*sign), true, now);
        hovered_sign = *sign;
        const bool in_window = inspectors_.contains(*sign);
        repaint_after = inspection.update_sign_hover(*sign, now, in_window);
        (void)inspection.update_target_hover(std::nullopt, now);
    } else {
        (void)inspection.update_sign_hover(std::nullopt, now, false);
        std::optional<PathPointId> target;
        if (const auto point = pathpoint_by_screen_pos(p, r)) target = targetpoint_id_for_index(*point);
        repaint_after = inspection.update_target_hover(target, now);
    }
    if (repaint_after) {
        ctx.request_repaint_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(*repaint_after)));
    }
}

}  // namespace lib_gui::plan::viewport
