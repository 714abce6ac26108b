#pragma once
// The level viewport as the plan painter's render context (lib_gui/plan/render_context.hpp),
// read from the viewport's parts: where each item is drawn this frame (the drag
// previews), what it is drawn with (the drawable states and the selection), the
// destination drag's marks and pulses, what a hovered message names, and the inspection
// overlays the painter labels. The viewport owns one and hands it to the painter and
// the sign inspector windows.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lib_gui/plan/render_context.hpp"

namespace lib_gui::plan::viewport {

class LevelViewport;

class ViewportRenderContext final : public plan::PathnetOverlayContext {
public:
    explicit ViewportRenderContext(LevelViewport& viewport) : vp_(viewport) {}

    lib_model::LevelKey level_key() const override;
    const ModelHandle& model() const override;
    const SettingsHandle& settings() const override;
    const DrawableStateMap& drawable_states() const override;
    DrawableProps drawable_props(const EntityId& item) const override;
    std::optional<DrawablePropsStamp> drawable_props_stamp() const override;
    bool drawable_props_changed_since(const DrawablePropsStamp& since, std::vector<EntityId>& out) const override;
    Pos2 effective_pathpoint_pos(lib_model::graph::NodeIndex point, Pos2 position) const override;
    Pos2 effective_sign_pos(const lib_model::SignKey& sign, Pos2 position) const override;
    float effective_sign_rotation(const lib_model::SignKey& sign, float rotation) const override;
    Pos2 model_to_screen_pos(Pos2 model) const override;
    Pos2 screen_to_model_pos(Pos2 screen) const override;
    std::optional<lib_model::PathPointId> destination_drag_hover_target() const override;
    bool sign_message_hover_target_contains(const lib_model::PathPointId& target) const override;
    bool sign_message_hover_destination_group_contains(const lib_model::DestinationGroupId& group) const override;
    bool any_sign_message_hover_destination_group() const override;
    std::span<const PointPulse> destination_drag_pulses() const override;
    std::span<const SignPulse> destination_sign_pulses() const override;
    float model_to_screen_angle(float angle) const override;

    lib_utils::Uuid id() const override;
    DrawableStateMap& drawable_states_mut() override;
    const std::optional<plan::UiMode>& ui_mode() const override;
    void set_ui_mode(Context& ctx, plan::UiMode mode) override;
    std::optional<views::inspection::SignOverlayData> active_sign_overlay_data() override;
    void finalize_sign_overlay_frame(const lib_model::SignKey& sign, bool label_engaged, bool label_held) override;
    std::shared_ptr<const views::inspection::TargetMessageOverlayData> active_target_message_overlay_data() override;
    void finalize_target_message_overlay_frame(const lib_model::PathPointId& target, bool label_engaged,
                                               bool label_held) override;
    // The row hovered in the level's inspector windows (drawn after the plan: it is
    // highlighted from the next frame, under the inspection labels), else the message
    // hovered in another view.
    std::optional<views::inspection::SignOverlayRow> externally_hovered_sign_row() const override;
    void paint_sign_overlay_row_highlight(Painter& painter, const views::inspection::SignOverlayRow& row,
                                          float base_shape_size) override;

private:
    LevelViewport& vp_;
};

}  // namespace lib_gui::plan::viewport
