// A level plan's side of a destination drag: its marks, and the drop on a viewport.
#include "lib_gui/plan/viewport/destination_drop.hpp"

#include <algorithm>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;

// Drops the pulses older than the pulse time at `now`.
template <class Pulse>
void drop_old_pulses(std::vector<Pulse>& pulses, double now) {
    // The comparison is strict, so a pulse exactly 0.45 old still stays. With `now` at 10.0, one
    // started at 9.5 (age 0.5) goes and one started at 9.6 (age 0.4) is kept.
    std::erase_if(pulses, [now](const Pulse& pulse) { return now - pulse.started > kDestinationDragPulseSeconds; });
}

}  // namespace

// Old pulses are removed only when a new one of the same kind arrives. The last ones therefore
// stay in the list after their time, and whoever animates them has to check their age.
void DestinationDropMarks::pulse_point(const PathPointId& point, double now) {
    drop_old_pulses(point_pulses_, now);
    // Appending keeps the list oldest first as long as `now` does not run backwards. A point
    // pulsed twice in quick succession has two entries.
    point_pulses_.push_back(PointPulse{point, now});
}

void DestinationDropMarks::pulse_sign(const SignKey& sign, double now) {
    drop_old_pulses(sign_pulses_, now);
    sign_pulses_.push_back(SignPulse{sign, now});
}

bool can_drop_destination(const LevelViewport& viewport, const lib_model::DestinationId& destination) {
    // Held until the return, because `found` points into the model.
    const auto model = viewport.model().read();
    const auto* found = model->destination_dictionary.find_destination(destination);
    if (found == nullptr) return false;
    return !found->level_key || *found->level_key == viewport.level_key();
}

std::optional<PathPointId> destination_drop_target_at_screen_pos(LevelViewport& viewport, float x, float y) {
    const auto point = viewport.pathpoint_by_screen_pos(Pos2{x, y}, viewport.current_base_shape_size());
    if (!point) return std::nullopt;
    return viewport.targetpoint_id_for_index(*point);
}

lib_utils::Result<PathPointId> apply_destination_drop(LevelViewport& viewport,
                                                      const lib_model::DestinationId& destination, bool in_batch,
                                                      float x, float y) {
    if (!can_drop_destination(viewport, destination)) {
        return lib_utils::fail("Destination level does not match the hovered level");
    }
    const auto wrap = [in_batch](ModelCmd command) {
        return in_batch ? Msg{Msg::ExecuteModelCommandInBatch{std::move(command)}}
                        : Msg{Msg::ExecuteModelCommand{std::move(command)}};
    };
    if (const auto target = destination_drop_target_at_screen_pos(viewport, x, y)) {
        bool bound_already = false;
        {
            // A second read, after the one in `can_drop_destination`: the model may have changed
            // in between, so the index and the point are looked up again and can fail. The block
            // ends this read before a message is sent.
            const auto model = viewport.model().read();
            auto index = model->pathpoint_index_by_id(*target);
            if (!index) return std::unexpected(index.error());
            auto point = model->pathpoint(*index);
            if (!point) return std::unexpected(point.error());
            bound_already = (*point)->destination_id == destination;
        }
        if (!bound_already) {
            viewport.send_message(wrap(ModelCmd{ModelCmd::DestinationDropOntoTarget{destination, *target}}));
        }
        // Returned even when nothing was sent, so a repeated drop on the same point still counts
        // as a success.
        return *target;
    }
    // The id is made here and travels in the command, so the caller can be told the new point's id
    // without waiting for the command to run.
    const PathPointId created = PathPointId::new_v4();
    const Pos2 position = viewport.view().screen_to_model(Pos2{x, y});
    viewport.send_message(
        wrap(ModelCmd{ModelCmd::DestinationDropCreateTarget{destination, viewport.level_key(), position, created}}));
    return created;
}

}  // namespace lib_gui::plan::viewport
