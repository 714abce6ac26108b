// The viewport's side of a destination drag: whether a destination may be dropped on
// this level, the target point under the pointer, the drop (bind or create) and the
// pulse that marks the placed point.
#include <algorithm>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;

}  // namespace

bool LevelViewport::can_drop_destination(const lib_model::DestinationId& destination) const {
    const auto model = model_.read();
    const auto* found = model->destination_dictionary.find_destination(destination);
    if (found == nullptr) return false;
    return !found->level_key || *found->level_key == level_;
}

std::optional<PathPointId> LevelViewport::destination_drop_target_at_screen_pos(float x, float y) {
    const auto point = pathpoint_by_screen_pos(Pos2{x, y}, current_base_shape_size());
    if (!point) return std::nullopt;
    return targetpoint_id_for_index(*point);
}

lib_utils::Result<PathPointId> LevelViewport::apply_destination_drop(const lib_model::DestinationId& destination,
                                                                    bool in_batch, float x, float y) {
    if (!can_drop_destination(destination)) return lib_utils::fail("Destination level does not match the hovered level");
    const auto wrap = [in_batch](ModelCmd command) {
        return in_batch ? Msg{Msg::ExecuteModelCommandInBatch{std::move(command)}}
                        : Msg{Msg::ExecuteModelCommand{std::move(command)}};
    };
    if (const auto target = destination_drop_target_at_screen_pos(x, y)) {
        bool bound_already = false;
        {
            const auto model = model_.read();
            auto index = model->pathpoint_index_by_id(*target);
            if (!index) return std::unexpected(index.error());
            auto point = model->pathpoint(*index);
            if (!point) return std::unexpected(point.error());
            bound_already = (*point)->destination_id == destination;
        }
        if (!bound_already) send(wrap(ModelCmd{ModelCmd::DestinationDropOntoTarget{destination, *target}}));
        return *target;
    }
    const PathPointId created = PathPointId::new_v4();
    const Pos2 position = view.screen_to_model(Pos2{x, y});
    send(wrap(ModelCmd{ModelCmd::DestinationDropCreateTarget{destination, level_, position, created}}));
    return created;
}

void LevelViewport::trigger_destination_drag_pulse(const PathPointId& target, double now) {
    std::erase_if(destination_drag_pulses_,
                  [now](const PointPulse& pulse) { return now - pulse.started > kDestinationDragPulseSeconds; });
    destination_drag_pulses_.push_back(PointPulse{target, now});
}

}  // namespace lib_gui::plan::viewport
