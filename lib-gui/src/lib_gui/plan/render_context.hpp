#pragma once
// The render-context seam: what the plan painter and the plan exporter may know of a
// level viewport. They never see the viewport itself; they read the model, the
// settings, where each item is to be drawn this frame and the pulses to animate
// through `PathnetGeometryContext`, and the painter also reads and changes the
// drawable states, the mode and the inspection overlays through
// `PathnetOverlayContext`. The level viewport is the one implementer of both.
//
// Every operation runs on the main thread inside the frame, while the frame holds the
// viewport. None blocks on anything but the model's read lock. `model()` and
// `settings()` hand out the shared handles: callers take the read lock themselves and
// release it before `set_ui_mode` or anything that sends a message.
//
// Positions: model positions in the level's length unit, screen positions in GUI
// points; screen = model × (s, −s) + offset, and screen angles are model angles with
// their sign flipped (the y axis points down on the screen).

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/ui_mode.hpp"
#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/shared.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_gui {
class Context;
class Painter;
}  // namespace lib_gui

namespace lib_gui::plan {

using lib_geometry::Pos2;
using ModelHandle = lib_model::commands::ModelHandle;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;

// A pulse on a target point or a sign, with the input time (seconds) it began.
struct PointPulse {
    lib_model::PathPointId point;
    double started = 0.0;
    bool operator==(const PointPulse&) const = default;
};
struct SignPulse {
    lib_model::SignKey sign;
    double started = 0.0;
    bool operator==(const SignPulse&) const = default;
};

// Where the drawable states' and the selection's change logs stood.
struct DrawablePropsStamp {
    std::uint64_t states = 0;
    std::uint64_t selection = 0;
    bool operator==(const DrawablePropsStamp&) const = default;
};

class PathnetGeometryContext {
public:
    virtual ~PathnetGeometryContext() = default;

    virtual lib_model::LevelKey level_key() const = 0;
    virtual const ModelHandle& model() const = 0;
    virtual const SettingsHandle& settings() const = 0;
    virtual const DrawableStateMap& drawable_states() const = 0;
    // What an item is drawn with this frame: its drawable state with the selected
    // flag and the time it was selected, from the viewport's selection.
    virtual DrawableProps drawable_props(const EntityId& item) const = 0;
    // The changes of `drawable_props` so far, for a reader that keeps the props between
    // frames: none when they are not followed (the reader asks for every item each
    // frame).
    virtual std::optional<DrawablePropsStamp> drawable_props_stamp() const { return std::nullopt; }
    // Appends to `out` the items whose props may have changed since `since` (repeats
    // included); false when any item may have.
    virtual bool drawable_props_changed_since(const DrawablePropsStamp& since, std::vector<EntityId>& out) const {
        (void)since;
        (void)out;
        return false;
    }
    // Where to draw a point or sign this frame, given its model position: moved by a
    // group drag in progress (or awaiting the model), else unchanged.
    virtual Pos2 effective_pathpoint_pos(lib_model::graph::NodeIndex point, Pos2 position) const = 0;
    virtual Pos2 effective_sign_pos(const lib_model::SignKey& sign, Pos2 position) const = 0;
    // A sign's rotation this frame: the rotation preview of that sign, else `rotation`.
    virtual float effective_sign_rotation(const lib_model::SignKey& sign, float rotation) const = 0;
    virtual Pos2 model_to_screen_pos(Pos2 model) const = 0;
    virtual Pos2 screen_to_model_pos(Pos2 screen) const = 0;
    // The target point under a destination being dragged onto the plan.
    virtual std::optional<lib_model::PathPointId> destination_drag_hover_target() const = 0;
    // Whether a message hovered elsewhere (another view or one of this viewport's
    // inspector windows) names the target point, or the destination group.
    virtual bool sign_message_hover_target_contains(const lib_model::PathPointId& target) const = 0;
    virtual bool sign_message_hover_destination_group_contains(const lib_model::DestinationGroupId& group) const = 0;
    // Whether `sign_message_hover_destination_group_contains` holds for any group at all
    // (when it does not, no group needs asking).
    virtual bool any_sign_message_hover_destination_group() const { return true; }
    // The pulses to animate, oldest first.
    virtual std::span<const PointPulse> destination_drag_pulses() const = 0;
    virtual std::span<const SignPulse> destination_sign_pulses() const = 0;
    virtual float model_to_screen_angle(float angle) const = 0;
};

class PathnetOverlayContext : public PathnetGeometryContext {
public:
    virtual lib_utils::Uuid id() const = 0;
    virtual DrawableStateMap& drawable_states_mut() = 0;
    virtual const std::optional<plan::UiMode>& ui_mode() const = 0;
    // The viewport's mode change (command batches, numeric scopes, cursor), then a
    // repaint request.
    virtual void set_ui_mode(Context& ctx, plan::UiMode mode) = 0;
    // The overlays to label this frame (built afresh from the model); an unpinned
    // overlay whose data cannot be built is closed.
    virtual std::optional<views::inspection::SignOverlayData> active_sign_overlay_data() = 0;
    // After the painter drew a sign's overlay label: whether the pointer engaged it
    // and whether it is held, so that an unpinned overlay that lost the pointer closes.
    virtual void finalize_sign_overlay_frame(const lib_model::SignKey& sign, bool label_engaged,
                                             bool label_held) = 0;
    // The target overlay's data, shared with the view's cache (none: no target overlay).
    virtual std::shared_ptr<const views::inspection::TargetMessageOverlayData> active_target_message_overlay_data() = 0;
    virtual void finalize_target_message_overlay_frame(const lib_model::PathPointId& target, bool label_engaged,
                                                       bool label_held) = 0;
    virtual std::optional<views::inspection::SignOverlayRow> externally_hovered_sign_row() const = 0;
    // Paints the route of a hovered overlay row on the plan.
    virtual void paint_sign_overlay_row_highlight(Painter& painter, const views::inspection::SignOverlayRow& row,
                                                  float base_shape_size) = 0;
};

}  // namespace lib_gui::plan
