// Construction, the view transform, the tab title, the calibration the frame runs and
// the hit tests over the level's items.
#include "lib_gui/plan/viewport/level_viewport.hpp"

#include <cmath>

#include <fmt/format.h>

#include "lib_gui/plan/painter/pathnet_drawer.hpp"
#include "lib_gui/plan/viewport/drawing/calibration_view.hpp"
#include "lib_gui/plan/viewport/selection/hit_test.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

std::unique_ptr<LevelViewport> LevelViewport::create(const LevelKey& level, ModelHandle model,
                                                     SettingsHandle settings, MsgDispatcher& dispatcher) {
    return std::make_unique<LevelViewport>(level, std::move(model), std::move(settings), dispatcher);
}

// Members are initialised in the order the class declares them, not the order written here.
// `drawing_` and `overlays_` rely on `model_` and `level_` coming before them, since the `model`
// parameter has been moved from by then, and `painter_` relies on `items_`, whose list it shares.
LevelViewport::LevelViewport(const LevelKey& level, ModelHandle model, SettingsHandle settings,
                             MsgDispatcher& dispatcher)
    : id_(lib_utils::Uuid::new_v4()),
      level_(level),
      model_(std::move(model)),
      settings_(std::move(settings)),
      messenger_(dispatcher.add_sender()),
      drawing_(model_, level_),
      overlays_(model_, level_),
      painter_(std::make_unique<painter::PathnetPlanPainter>(items_)) {
    // Derived from the random id, so two viewports of the same level do not share toolkit ids or
    // numeric edit scopes.
    ui_mode_id_ = Id::from_text(fmt::format("{}_ui_mode", id_.to_string()));
    length_unit_ = model_.read()->length_unit;
}

std::string LevelViewport::tab_name(const lib_i18n::UiContext& ui) const {
    const auto model = model_.read();
    const auto* level = model->levels.find(level_);
    if (level == nullptr) return {};
    return lib_gui::views::level_text(ui, *level);
}

void LevelViewport::fit_to_canvas(const Rect& canvas) {
    // The padding and the bounds are copied out in separate statements, so the settings lock is
    // released before the model is locked, and neither is held during the fit.
    const float padding = settings_.read()->user.screen_padding_multiplier;
    const Rect bounds = model_.read()->bounding_rect(level_);
    view_.fit(bounds, canvas, padding);
}

void LevelViewport::rescale_to_unit(lib_model::units::LengthUnit unit) {
    // With the unit unchanged the view is left alone, so repeated calls do not rescale it again.
    if (unit == length_unit_) return;
    view_.rescale_for_unit(length_unit_, unit);
    // Stored only after the rescale, which needs the old unit to work out the change.
    length_unit_ = unit;
}

float LevelViewport::current_base_shape_size() const {
    const float factor = settings_.read()->project.base_size_factor;
    const auto model = model_.read();
    return base_shape_size(view_, *model, level_, factor);
}


void LevelViewport::handle_zoom(const FrameInput& input, const Rect& canvas) {
    const float z = input.zoom_factor;
    // A factor of exactly 1 means no zoom. The zoom is centred on the pointer, so there must be
    // one, over the plan and inside the canvas; its presence is tested before it is dereferenced.
    if (z == 1.0f || !input.pointer || !input.hovered || !canvas.contains(*input.pointer)) return;
    const float sensitivity = settings_.read()->user.zoom_sensitivity;
    view_.zoom_at(*input.pointer, z, sensitivity);
}

void LevelViewport::handle_calibration(Context& ctx, const Rect& pane) {
    widgets::NumericInput::scope(ctx, calibration_numeric_owner_id(), [&] {
        // Looked up inside the scope, so the scope is entered even when no calibration is running.
        const UiMode::Calibration* calibration = modes_.calibration();
        if (calibration == nullptr) return;
        const CalibrationSite site{model_, level_, ui_mode_id_, calibration_numeric_owner_id(), length_unit_};
        // The step is a value of its own: the cases below change the mode and work from
        // `step.input`, no longer from `calibration`.
        CalibrationStep step = handle_calibration_inner(ctx, drawing_, site, calibration->input, pane);
        switch (step.kind) {
            case CalibrationStep::Kind::Unchanged: break;
            case CalibrationStep::Kind::Continue:
                // The edited input is stored by entering `Calibration` again; as the mode stays a
                // calibration, its numeric edits are not cancelled.
                set_ui_mode(ctx, UiMode{UiMode::Calibration{std::move(step.input)}});
                break;
            case CalibrationStep::Kind::Leave: exit_ui_mode(ctx); break;
            case CalibrationStep::Kind::Confirm: confirm_calibration(ctx, step.input); break;
        }
    });
}

void LevelViewport::confirm_calibration(Context& ctx, const lib_model::level::drawing::CalibrationInput& input) {
    // The command is built and sent before the mode is left, because leaving abandons an
    // unconfirmed drawing and the command is made from `drawing_`.
    send(lib_model::messenger::Msg{
        lib_model::messenger::Msg::ExecuteLevelCommand{calibration_command(drawing_, level_, input)}});
    exit_ui_mode(ctx);
}

const LevelItems& LevelViewport::level_items(const Model& model) {
    // The hit tests call this while holding the read lock that `model` comes from, and use the
    // list before releasing it.
    return items_->refresh(model, level_, model_.revision());
}

std::optional<NodeIndex> LevelViewport::pathpoint_by_screen_pos(Pos2 p, float r) {
    const auto model = model_.read();
    return pathpoint_at(view_, *model, level_items(*model), p, r);
}

std::optional<EdgeIndex> LevelViewport::pathsegment_by_screen_pos(Pos2 p, float r) {
    // Copied before the model is locked, so the two locks are not held together.
    const float line_width_factor = settings_.read()->project.line_width_factor;
    const auto model = model_.read();
    return pathsegment_at(view_, *model, level_items(*model), line_width_factor, p, r);
}

std::optional<SignKey> LevelViewport::sign_by_screen_pos(Pos2 p, float r) {
    // Signs are found by the anchors the painter stored: while the level's list is of
    // the model's current revision, no lock is needed, so a drag start on a sign never
    // waits for another thread's hold on the model.
    if (const LevelItems* items = items_->current(level_, model_.revision())) {
        return sign_at(drawable_states_, *items, p, r);
    }
    // The stored list is not of the current revision: it is refreshed under the read lock, which
    // may wait for a writer.
    const auto model = model_.read();
    return sign_at(drawable_states_, level_items(*model), p, r);
}

bool LevelViewport::selection_hit_test(Pos2 p, float r) {
    // Each test takes and releases its own lock, so none is nested. An unselected hit does not end
    // the search: with an unselected point over a selected segment, the first test fails and the
    // second can still give true. Within one kind, only the item the hit test returns is checked.
    if (auto point = pathpoint_by_screen_pos(p, r); point && pp_selected(*point)) return true;
    if (auto segment = pathsegment_by_screen_pos(p, r); segment && ps_selected(*segment)) return true;
    if (auto sign = sign_by_screen_pos(p, r); sign && selection_.contains(EntityId::sign(*sign))) return true;
    return false;
}

}  // namespace lib_gui::plan::viewport
