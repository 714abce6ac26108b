// A new path point splitting a segment (`NewPathPointBySplittingSegment`): the click
// places it on the segment and ends the mode.
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

namespace {

using lib_model::commands::path_point::PathPointCmd;
using lib_model::messenger::Msg;

}  // namespace

void click_to_split_segment(const ModeStep& step, const UiMode::NewPathPointBySplittingSegment& split, Pos2 p) {
    const Pos2 at = step.host.view().screen_to_model(p);
    std::optional<Msg> command;
    {
        const auto model = step.host.model().read();
        if (const auto* segment = model->paths.edge_weight(split.segment); segment && at.is_finite()) {
            command = Msg{Msg::ExecutePathPointCommand{{PathPointCmd::PathPointCreateBySplittingPs{
                segment->id, split.segment_start, split.direction, at, std::nullopt}}}};
        }
    }
    if (command) step.host.send(std::move(*command));
    step.leave();
}

}  // namespace lib_gui::plan::viewport
