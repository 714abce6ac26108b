// Construction, the view transform, the tab title and the render-context seam.
#include "lib_gui/plan/viewport/level_viewport.hpp"

#include <cmath>

#include <fmt/format.h>

#include "lib_gui/plan/painter/pathnet_drawer.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

std::unique_ptr<LevelViewport> LevelViewport::create(const LevelKey& level, ModelHandle model,
                                                     SettingsHandle settings, MsgDispatcher& dispatcher) {
    return std::make_unique<LevelViewport>(level, std::move(model), std::move(settings), dispatcher);
}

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
    ui_mode_id = Id::from_text(fmt::format("{}_ui_mode", id_.to_string()));
    length_unit = model_.read()->length_unit;
}

std::string LevelViewport::tab_name(const lib_i18n::UiContext& ui) const {
    const auto model = model_.read();
    const auto* level = model->levels.find(level_);
    if (level == nullptr) return {};
    return lib_gui::views::level_text(ui, *level);
}

void LevelViewport::fit_to_canvas(const Rect& canvas) {
    const float padding = settings_.read()->user.screen_padding_multiplier;
    const Rect bounds = model_.read()->bounding_rect(level_);
    view.fit(bounds, canvas, padding);
}

void LevelViewport::rescale_to_unit(lib_model::units::LengthUnit unit) {
    if (unit == length_unit) return;
    view.rescale_for_unit(length_unit, unit);
    length_unit = unit;
}

float LevelViewport::current_base_shape_size() const {
    const float factor = settings_.read()->project.base_size_factor;
    const auto model = model_.read();
    return current_base_shape_size(*model, factor);
}

float LevelViewport::current_base_shape_size(const Model& model, float base_size_factor) const {
    const auto* level = model.levels.find(level_);
    if (level == nullptr) return 7.0f;
    // From the scale alone: the sides measured between two panned screen positions
    // would wobble in their last bits with the pan, and every kept plan item with them.
    const Vec2 size = level->ms_rect.max - level->ms_rect.min;
    const float width = std::abs(size.x * view.scale.x);
    const float height = std::abs(size.y * view.scale.y);
    return base_size_factor * (std::isnan(height) ? width : std::min(width, height));
}

Pos2 LevelViewport::effective_pathpoint_pos(NodeIndex point, Pos2 position) const {
    return previews_.point_position(point, position);
}

Pos2 LevelViewport::effective_sign_pos(const SignKey& sign, Pos2 position) const {
    return previews_.sign_position(sign, position);
}

float LevelViewport::effective_sign_rotation(const SignKey& sign, float rotation) const {
    return previews_.sign_rotation(sign, rotation);
}

bool LevelViewport::sign_message_hover_target_contains(const PathPointId& target) const {
    return sign_message_hover_targets_.contains(target) || inspectors_.hover_targets_contain(target);
}

bool LevelViewport::sign_message_hover_destination_group_contains(const lib_model::DestinationGroupId& group) const {
    return sign_message_hover_destination_groups_.contains(group) || inspectors_.hover_groups_contain(group);
}

bool LevelViewport::any_sign_message_hover_destination_group() const {
    return !sign_message_hover_destination_groups_.empty() || inspectors_.any_hover_group();
}


void LevelViewport::handle_zoom(const FrameInput& input, const Rect& canvas) {
    const float z = input.zoom_factor;
    if (z == 1.0f || !input.pointer || !input.hovered || !canvas.contains(*input.pointer)) return;
    const float sensitivity = settings_.read()->user.zoom_sensitivity;
    view.zoom_at(*input.pointer, z, sensitivity);
}

}  // namespace lib_gui::plan::viewport
