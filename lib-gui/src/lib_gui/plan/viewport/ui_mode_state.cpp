// Mode changes: the transition routine every mode change goes through, and leaving a
// mode.
#include <cmath>

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::messenger::Msg;
using widgets::NumericInput;

// Whether `next` continues the same single drag as `drag`.
bool same_drag(const UiMode& drag, const UiMode& next) {
    if (const auto* a = drag.get_if<UiMode::MovePathPoint>()) {
        const auto* b = next.get_if<UiMode::MovePathPoint>();
        return b && b->point == a->point;
    }
    if (const auto* a = drag.get_if<UiMode::MoveSign>()) {
        const auto* b = next.get_if<UiMode::MoveSign>();
        return b && b->sign == a->sign;
    }
    return false;
}

}  // namespace

void LevelViewport::set_ui_mode(Context& ctx, UiMode mode) {
    transition_to(ctx, current_ui_mode(ctx), std::move(mode));
    ctx.request_repaint();
}

void LevelViewport::transition_to(Context& ctx, const std::optional<UiMode>& old, UiMode mode) {
    if (old) {
        if (const auto* menu = old->get_if<UiMode::ContextMenu>()) {
            // The same menu written back (the hover handling does so every frame) keeps
            // the numbers typed in it.
            const auto* next = mode.get_if<UiMode::ContextMenu>();
            if (next == nullptr || !(next->kind == menu->kind)) {
                NumericInput::cancel_scope(ctx, context_numeric_owner_id());
                flush_menu_comment(ctx, *menu);
            }
        }
        if (old->is<UiMode::Calibration>()) {
            if (mode.is<UiMode::Calibration>()) {
                UiMode::set_ctx_ui_mode(ctx, ui_mode_id, std::move(mode));
                return;
            }
            NumericInput::cancel_scope(ctx, calibration_numeric_owner_id());
        }
        if (old->is<UiMode::CreatePathSegments>()) {
            if (mode.is<UiMode::CreatePathSegments>()) {
                UiMode::set_ctx_ui_mode(ctx, ui_mode_id, std::move(mode));
                return;
            }
            send(Msg{Msg::FinishModelCommandBatch{}});
        }
        // A single drag left for another mode ends with its move, so the model never
        // keeps a live change without an undo step.
        if ((old->is<UiMode::MovePathPoint>() || old->is<UiMode::MoveSign>()) && !same_drag(*old, mode)) {
            finish_single_drag(*old);
        }
        if (const auto* rotate = old->get_if<UiMode::RotateSign>(); rotate && !mode.is<UiMode::RotateSign>()) {
            if (pending_sign_rotation && pending_sign_rotation->sign == rotate->sign &&
                pending_sign_rotation->state == PendingSignRotation::State::Dragging) {
                pending_sign_rotation.reset();
            }
        }
    }
    if (mode.is<UiMode::CreatePathSegments>() && !(old && old->is<UiMode::CreatePathSegments>())) {
        send(Msg{Msg::BeginModelCommandBatch{
            lib_model::commands::CommandDescription::plain("history-create-path-segments")}});
    }
    const bool loading = mode.is<UiMode::LoadingDrawing>();
    UiMode::set_ctx_ui_mode(ctx, ui_mode_id, std::move(mode));
    if (loading) ctx.set_cursor(CursorIcon::Wait);
}

void LevelViewport::exit_ui_mode(Context& ctx) {
    const std::optional<UiMode> old = UiMode::reset_ctx_ui_mode(ctx, ui_mode_id);
    ctx.set_cursor(CursorIcon::Default);
    ctx.request_repaint();
    if (!old) return;
    if (old->is<UiMode::CreatePathSegments>()) {
        send(Msg{Msg::FinishModelCommandBatch{}});
    } else if (const auto* menu = old->get_if<UiMode::ContextMenu>()) {
        NumericInput::cancel_scope(ctx, context_numeric_owner_id());
        flush_menu_comment(ctx, *menu);
    } else if (old->is<UiMode::Calibration>()) {
        NumericInput::cancel_scope(ctx, calibration_numeric_owner_id());
        if (!calibration_committed) abandon_calibration();
    } else if (const auto* rotate = old->get_if<UiMode::RotateSign>()) {
        if (pending_sign_rotation && pending_sign_rotation->sign == rotate->sign &&
            pending_sign_rotation->state == PendingSignRotation::State::Dragging) {
            pending_sign_rotation.reset();
        }
    } else if (old->is<UiMode::MovePathPoint>() || old->is<UiMode::MoveSign>()) {
        finish_single_drag(*old);
    }
}

void LevelViewport::flush_menu_comment(Context& ctx, const UiMode::ContextMenu& menu) {
    if (const auto* point = menu.kind.get_if<context_menu::ContextMenuKind::PathPoint>()) {
        context_menu::flush_pathpoint_comment_edit(ctx, *this, point->point);
    }
}

void LevelViewport::finish_single_drag(const UiMode& drag) {
    if (const auto* move = drag.get_if<UiMode::MovePathPoint>()) {
        std::optional<Msg> command;
        {
            const auto model = model_.read();
            auto point = model->pathpoint(move->point);
            if (!point) return;
            drawable_states_.set_dragged(EntityId::path_point((*point)->id), false, now);
            const Pos2 at = (*point)->pos2;
            if (!move->start_pos.is_finite() || !at.is_finite()) return;
            command = Msg{Msg::ExecutePathPointCommand{{lib_model::commands::path_point::PathPointCmd::PathPointMove{
                (*point)->id, move->start_pos, at}}}};
        }
        send(std::move(*command));
    } else if (const auto* move = drag.get_if<UiMode::MoveSign>()) {
        Pos2 at;
        {
            const auto model = model_.read();
            const auto* sign = model->signs.get(move->sign);
            if (sign == nullptr) return;
            at = sign->pos2;
        }
        drawable_states_.set_dragged(EntityId::sign(move->sign), false, now);
        if (!move->start_pos.is_finite() || !at.is_finite()) return;
        send(Msg{Msg::ExecuteSignCommand{
            {lib_model::commands::sign::SignCmd::SignMove{move->sign, move->start_pos, at}}}});
    }
}

void LevelViewport::abandon_calibration() {
    std::optional<lib_model::level::drawing::Drawing> waiting;
    {
        auto slot = pending_drawing.write();
        waiting = std::move(*slot);
        slot->reset();
    }
    if (waiting) {
        // Loaded but never applied: the model never had it.
        drawing_texture_dirty->store(true);
        drawing_texture.reset();
        return;
    }
    bool has_drawing = false;
    {
        const auto model = model_.read();
        if (const auto* level = model->levels.find(level_)) {
            if (level->drawing && level->drawing->dc) return;  // an abandoned recalibration keeps the old one
            has_drawing = level->drawing.has_value();
        }
    }
    lib_log::Notice("notice-calibration-cancelled").emit(lib_utils::log::Level::Warn);
    if (has_drawing) {
        // Removed as an undoable command, so the project counts as modified and undo
        // stays consistent with the model.
        send(Msg{Msg::ExecuteLevelCommand{{lib_model::commands::level::LevelCmd::DrawingRemove{level_, std::nullopt}}}});
    }
    drawing_texture.reset();
}

void LevelViewport::begin_new_sign_face_step_position(Context& ctx, NodeIndex point,
                                                      lib_model::sign::SignPrototype request, Pos2 position) {
    set_pp_selected(point, false);
    set_ui_mode(ctx, UiMode{UiMode::NewSignFacePosition{position, std::move(request)}});
}

lib_utils::Result<SegmentSplitGeometry> LevelViewport::prepare_ui_mode_new_pp_by_splitting_ps(EdgeIndex segment) const {
    const auto model = model_.read();
    auto ends = model->pathsegment_endpoints(segment);
    if (!ends) return std::unexpected(std::move(ends).error());
    auto first = model->pathpoint(ends->first);
    if (!first) return std::unexpected(std::move(first).error());
    auto second = model->pathpoint(ends->second);
    if (!second) return std::unexpected(std::move(second).error());
    const Pos2 start = (*first)->pos2;
    const Pos2 end = (*second)->pos2;
    return SegmentSplitGeometry{start, end, end - start};
}

}  // namespace lib_gui::plan::viewport
