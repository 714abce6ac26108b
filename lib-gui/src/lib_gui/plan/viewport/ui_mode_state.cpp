// Mode changes: every change of the mode goes through one routine, which carries out
// what the change asks (input/mode_change.hpp).
#include <cmath>

#include "lib_gui/plan/context_menu/context_menu.hpp"
#include "lib_gui/plan/viewport/input/mode_change.hpp"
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

}  // namespace

void LevelViewport::set_ui_mode(Context& ctx, UiMode mode) { change_mode(ctx, std::move(mode)); }

void LevelViewport::exit_ui_mode(Context& ctx) { change_mode(ctx, std::nullopt); }

void LevelViewport::change_mode(Context& ctx, std::optional<UiMode> next) {
    const std::optional<UiMode> old = std::exchange(mode_, std::move(next));
    const ModeChange change = mode_change(old, mode_);
    if (!mode_) ctx.set_cursor(CursorIcon::Default);
    if (change.closed_menu) {
        NumericInput::cancel_scope(ctx, context_numeric_owner_id());
        // A comment typed into a closing path point menu is sent, not lost.
        if (const auto* point = change.closed_menu->get_if<context_menu::ContextMenuKind::PathPoint>()) {
            context_menu::flush_pathpoint_comment_edit(ctx, *this, point->point);
        }
    }
    if (change.calibration_ended) NumericInput::cancel_scope(ctx, calibration_numeric_owner_id());
    if (change.calibration_left_idle && !drawing_.calibration_committed()) abandon_calibration();
    if (change.finish_segment_batch) send(Msg{Msg::FinishModelCommandBatch{}});
    // A single drag left for another mode ends with its move, so the model never
    // keeps a live change without an undo step.
    if (change.finished_drag) finish_single_drag(*change.finished_drag);
    if (change.rotation_left) previews_.abandon_rotation(*change.rotation_left);
    if (change.begin_segment_batch) {
        send(Msg{Msg::BeginModelCommandBatch{
            lib_model::commands::CommandDescription::plain("history-create-path-segments")}});
    }
    if (change.wait_cursor) ctx.set_cursor(CursorIcon::Wait);
    ctx.request_repaint();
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
    if (drawing_.has_pending()) {
        // Loaded but never applied: the model never had it.
        drawing_.discard_pending();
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
    drawing_.drop_texture();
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
