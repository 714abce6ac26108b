// A chain of new segments (`CreatePathSegments`): each click on a path point adds the
// segment from the chain's point, inside the chain's command batch.
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {

namespace {

using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::messenger::Msg;

}  // namespace

void click_in_segment_chain(const ModeStep& step, const UiMode::CreatePathSegments& chain, Pos2 p, float r) {
    ModeHost& host = step.host;
    const auto clicked = host.pathpoint_at(p, r);
    if (!clicked) return;
    host.select_pathpoint(*clicked, true);
    std::optional<Msg> command;
    {
        const auto model = host.model().read();
        const auto* from = model->paths.node_weight(chain.from);
        const auto* to = model->paths.node_weight(*clicked);
        if (from == nullptr || to == nullptr) return;
        // The start point itself, or a point already joined to it, would be refused by
        // the command (with an error for the user): the chain goes on from the clicked
        // point without a new segment.
        const bool joined = *clicked == chain.from || model->paths.find_edge(chain.from, *clicked);
        if (!joined) {
            command = Msg{Msg::ExecutePathSegmentCommandInBatch{
                {PathSegmentCmd::PathSegmentCreate{from->id, to->id, std::nullopt}}}};
        }
    }
    if (command) host.send(std::move(*command));
    step.enter(UiMode{UiMode::CreatePathSegments{p, *clicked}});
}

void hover_in_segment_chain(const ModeStep& step, Pos2 p, float r) {
    if (const auto point = step.host.pathpoint_at(p, r)) step.host.mark_hovered_pathpoint(*point);
}

}  // namespace lib_gui::plan::viewport
