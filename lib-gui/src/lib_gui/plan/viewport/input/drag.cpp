// Drags on the plan: what a drag starts (panning, a group drag, moving or turning a
// sign, moving a path point, a selection rectangle), what each dragged frame does, and
// the one command its release sends.
#include <cmath>

#include <fmt/format.h>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport";

using lib_model::commands::model::ModelCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;

}  // namespace

// Decides what a drag does, by priority: panning with Space, a group drag, a rectangle from group
// mode, a sign, a path point, else a rectangle. Hits are tested at the press origin, not at the
// current pointer, which has already passed the drag threshold. The mode set here is what later
// frames read in handle_drag_update and handle_drag_release.
void LevelViewport::handle_drag_start(Context& ctx, const FrameInput& input, float r, lib_utils::Status& status) {
    if (!input.press_origin) return;
    const Pos2 q = *input.press_origin;
    if (input.space_down) {
        // Starting from the press origin lets the first update also pan by the distance covered
        // before the drag was recognised.
        set_ui_mode(ctx, UiMode{UiMode::Panning{q}});
        return;
    }
    const bool group = mode_ && mode_->is<UiMode::GroupSelection>();
    // A mode other than group selection keeps its hold: the drag starts nothing.
    if (mode_ && !group) return;
    // Two or more selected items move together even when group mode is not set. In group mode, a
    // press that misses the selection falls through to a new rectangle.
    if ((group || selection_.count() >= 2) && selection_hit_test(q, r)) {
        (void)start_group_drag(ctx, q);
        return;
    }
    if (group) {
        set_ui_mode(ctx, UiMode{UiMode::RectangleSelection{q, q, should_multi_select(input)}});
        return;
    }
    if (const auto sign = sign_by_screen_pos(q, r)) {
        // Selected before the lock is tried, so a drag refused below still leaves the sign
        // selected and announced.
        select_sign(*sign);
        send(Msg{Msg::SignSelected{*sign}});
        // The frame never waits for another thread's hold on the model (the
        // regeneration of sign messages, for one).
        auto model = model_.try_read();
        if (!model) {
            status = lib_utils::fail("Can't move sign {} because the model is locked. Try again in a moment.", *sign);
            OVX_TRACE("{}", status.error().message);
            return;
        }
        const auto* weight = (*model)->signs.get(*sign);
        if (weight == nullptr) {
            status = lib_utils::fail("Can't get sign {} for move", *sign);
            return;
        }
        // The weight points into the model, so both values are copied before the guard is let go.
        const Pos2 position = weight->pos2;
        const float model_rotation = weight->rot;
        model.reset();
        drawable_states_.set_dragged(EntityId::sign(*sign), true, now);
        if (shift_test(input)) {
            // Needs interaction_pos, which handle_input has checked. The turn is measured from the
            // pointer's place now, not from the press origin used for the hit test.
            const Pos2 p = *input.interaction_pos;
            const float a0 = previews_.start_rotation(*sign, p, model_rotation);
            set_ui_mode(ctx, UiMode{UiMode::RotateSign{*sign, p, a0}});
        } else {
            set_ui_mode(ctx, UiMode{UiMode::MoveSign{*sign, position}});
        }
        return;
    }
    if (const auto point = pathpoint_by_screen_pos(q, r)) {
        // Filled only when the lookup succeeds, so that the mode is set after the read lock has
        // ended and not at all for a point the model can't return.
        std::optional<Pos2> position;
        {
            const auto model = model_.read();
            auto p = model->pathpoint(*point);
            if (p) {
                drawable_states_.set_dragged(EntityId::path_point((*p)->id), true, now);
                position = (*p)->pos2;
            } else {
                (void)lib_log::ok_or_log_error(lib_utils::Status(std::unexpected(std::move(p).error())));
            }
        }
        if (position) set_ui_mode(ctx, UiMode{UiMode::MovePathPoint{*position, *point}});
        // A hit on a point ends here even when its lookup failed, so no rectangle starts on top of
        // it.
        return;
    }
    set_ui_mode(ctx, UiMode{UiMode::RectangleSelection{q, q, should_multi_select(input)}});
}

// Runs on each dragged frame after the one that started the drag and needs interaction_pos. The
// mode is the caller's copy, so set_ui_mode may replace the current mode while the visitor still
// reads the old values.
lib_utils::Status LevelViewport::handle_drag_update(Context& ctx, const FrameInput& input, const UiMode& mode) {
    const Pos2 p = *input.interaction_pos;
    const float s = view.s();
    return std::visit(
        lib_utils::overloaded{
            [&](const UiMode::GroupSelection&) -> lib_utils::Status {
                if (const GroupDragState* group = previews_.group()) {
                    // The whole distance since the press, in model units with y pointing up. At
                    // scale 2, a press at (100, 100) and a pointer at (140, 80) give (20, 10).
                    // Because nothing accumulates, a group stopped by the clamp follows again once
                    // the pointer is back in range.
                    const Vec2 proposed{(p.x - group->press_pos.x) / s, (p.y - group->press_pos.y) / -s};
                    previews_.move_group(clamp_group_delta(group->origin_bounds, proposed));
                }
                return {};
            },
            [&](const UiMode::RectangleSelection& rectangle) -> lib_utils::Status {
                // Both corners stay in screen coordinates until the release, and the additive
                // choice stays as it was at the press.
                set_ui_mode(ctx, UiMode{UiMode::RectangleSelection{rectangle.start, p, rectangle.additive}});
                return {};
            },
            [&](const UiMode::MovePathPoint& move) -> lib_utils::Status {
                const Pos2 at = view.screen_to_model(p);
                if (!at.is_finite()) return {};
                // The point moves in the model itself on each frame, unlike a group or a turn,
                // which are only previewed until the release.
                auto model = model_.write();
                if (auto moved = model->move_pathpoint(move.point, at); !moved) {
                    return std::unexpected(std::move(moved).error());
                }
                return {};
            },
            [&](const UiMode::RotateSign& rotate) -> lib_utils::Status {
                // Only the preview turns here; the model keeps its angle until the command of
                // release_rotation is carried out.
                if (!previews_.turn_to(rotate.sign, p)) {
                    return lib_utils::fail("Can't update rotation preview for sign {}", rotate.sign);
                }
                ctx.request_repaint();
                return {};
            },
            [&](const UiMode::MoveSign& move) -> lib_utils::Status {
                // The stored position is read afresh each frame, and the read lock ends with the
                // block, before the command below is handed the model.
                Pos2 position;
                {
                    const auto model = model_.read();
                    const auto* sign = model->signs.get(move.sign);
                    if (sign == nullptr) return lib_utils::fail("Can't get sign {}", move.sign);
                    position = sign->pos2;
                }
                const Vec2 d = input.pointer_delta;
                // Adds this frame's movement to the stored position. At scale 4 a pointer delta of
                // (8, -4) moves the sign by (2, 1), the negative divisor turning screen y into
                // model y.
                const Pos2 next = position + Vec2{d.x / s, d.y / -s};
                if (!next.is_finite()) return {};
                // A copy, so the settings are not held while the command runs.
                const lib_settings::user::UserSettings user = settings_.read()->user;
                return SignCmd::exec(SignCmd{SignCmd::SignMove{move.sign, position, next}}, model_, user);
            },
            [&](const UiMode::Panning& panning) -> lib_utils::Status {
                const Vec2 offset = view.pan_offset + (p - panning.pointer);
                if (offset.is_finite()) view.pan_offset = offset;
                // Remembers the pointer of this frame, so the next one adds only the new movement
                // and not the whole distance again.
                set_ui_mode(ctx, UiMode{UiMode::Panning{p}});
                return {};
            },
            [](const auto&) -> lib_utils::Status { return {}; },
        },
        mode.kind);
}

void LevelViewport::handle_drag_release(Context& ctx, const UiMode& mode) {
    std::visit(lib_utils::overloaded{
                   [&](const UiMode::GroupSelection&) {
                       // Group selection mode is not left here, so the same items can be dragged
                       // again.
                       if (previews_.group()) release_group_drag();
                   },
                   [&](const UiMode::RectangleSelection& rectangle) { release_rectangle_selection(ctx, rectangle); },
                   // Leaving a single drag sends its move from where the drag began.
                   [&](const UiMode::MovePathPoint&) { exit_ui_mode(ctx); },
                   [&](const UiMode::MoveSign&) { exit_ui_mode(ctx); },
                   [&](const UiMode::RotateSign& rotate) { release_rotation(ctx, rotate); },
                   [](const auto&) {},
               },
               mode.kind);
}

void LevelViewport::release_rotation(Context& ctx, const UiMode::RotateSign& rotate) {
    drawable_states_.set_dragged(EntityId::sign(rotate.sign), false, now);
    // Gives nothing when the sign came back to its start; then no command is sent.
    if (const auto sent = previews_.release_rotation(rotate.sign, now)) {
        send(Msg{Msg::ExecuteSignCommand{{SignCmd::SignRotate{rotate.sign, sent->before, sent->after}}}});
    }
    // By now the preview is either marked as sent or gone, so abandon_rotation would no longer
    // drop one that waits for the model.
    exit_ui_mode(ctx);
}

void LevelViewport::release_group_drag() {
    std::optional<ModelCmd> command;
    {
        const auto model = model_.read();
        // The command is built under the read lock but sent only after the lock has ended.
        command = previews_.release_group(*model, now);
    }
    // Cleared even when no command results, or the items of a drag without movement would stay
    // marked as dragged.
    drawable_states_.clear_all_dragged();
    if (command) send(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

void LevelViewport::release_rectangle_selection(Context& ctx, const UiMode::RectangleSelection& rectangle) {
    const Pos2 a = view.screen_to_model(rectangle.start);
    const Pos2 b = view.screen_to_model(rectangle.current);
    // The drag may run in any direction and y flips between screen and model, so the corners are
    // sorted. Model corners (2, 8) and (6, 3) give the area from (2, 3) to (6, 8).
    const Rect area{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    // A rectangle without width or height picks nothing and leaves the old selection as it is.
    if (area.width() > 0.0f && area.height() > 0.0f) {
        if (!rectangle.additive) clear_all_selection(false);
        // Signs are only gathered under the lock and selected after it, while points and segments
        // are set through the variants that take the model already locked.
        std::vector<SignKey> signs;
        {
            const auto model = model_.read();
            const LevelItems& items = level_items(*model);
            const auto& graph = model->paths;
            for (const NodeIndex index : items.points) {
                if (area.contains(graph.node_weight(index)->pos2)) set_pp_selected_in(*model, index, true);
            }
            for (const EdgeIndex index : items.segments) {
                // A segment counts only when both its ends lie inside; one that merely crosses the
                // area is left out.
                const auto ends = graph.edge_endpoints(index);
                if (ends && area.contains(graph.node_weight(ends->first)->pos2) &&
                    area.contains(graph.node_weight(ends->second)->pos2)) {
                    set_ps_selected_in(*model, index, true);
                }
            }
            for (const SignKey& key : items.signs) {
                if (area.contains(model->signs.get(key)->pos2)) signs.push_back(key);
            }
        }
        for (const SignKey& key : signs) select_sign(key);
    }
    // The rectangle mode must go first, as the group mode that follows from the new selection
    // would otherwise be left again at once.
    exit_ui_mode(ctx);
    update_group_selection_mode(ctx);
}

}  // namespace lib_gui::plan::viewport
