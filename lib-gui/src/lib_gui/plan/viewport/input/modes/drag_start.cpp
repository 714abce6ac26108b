// What a drag starts when it begins idle or in a group selection: a group drag on a
// selection of two or more, turning (Shift) or moving a sign, moving a path point, or a
// selection rectangle.
#include "lib_gui/plan/viewport/input/drag_previews.hpp"
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/selection/selection.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport";

using lib_model::messenger::Msg;

// A drag on a sign: selected, then turned with Shift held, else moved.
lib_utils::Status start_sign_drag(const ModeStep& step, const FrameInput& input, const lib_model::SignKey& sign) {
    ModeHost& host = step.host;
    host.select_sign(sign);
    host.send(Msg{Msg::SignSelected{sign}});
    // The frame never waits for another thread's hold on the model (the regeneration
    // of sign messages, for one).
    auto model = host.model().try_read();
    if (!model) {
        auto status = lib_utils::fail("Can't move sign {} because the model is locked. Try again in a moment.", sign);
        OVX_TRACE("{}", status.error().message);
        return status;
    }
    const auto* weight = (*model)->signs.get(sign);
    if (weight == nullptr) return lib_utils::fail("Can't get sign {} for move", sign);
    const Pos2 position = weight->pos2;
    const float model_rotation = weight->rot;
    model.reset();
    host.set_dragged(EntityId::sign(sign), true);
    if (shift_test(input)) {
        const Pos2 p = *input.interaction_pos;
        const float a0 = step.modes.previews().start_rotation(sign, p, model_rotation);
        step.enter(UiMode{UiMode::RotateSign{sign, p, a0}});
    } else {
        step.enter(UiMode{UiMode::MoveSign{sign, position}});
    }
    return {};
}

void start_pathpoint_drag(const ModeStep& step, lib_model::graph::NodeIndex point) {
    ModeHost& host = step.host;
    std::optional<Pos2> position;
    {
        const auto model = host.model().read();
        auto p = model->pathpoint(point);
        if (p) {
            host.set_dragged(EntityId::path_point((*p)->id), true);
            position = (*p)->pos2;
        } else {
            (void)lib_log::ok_or_log_error(lib_utils::Status(std::unexpected(std::move(p).error())));
        }
    }
    if (position) step.enter(UiMode{UiMode::MovePathPoint{*position, point}});
}

}  // namespace

lib_utils::Status start_drag(const ModeStep& step, const FrameInput& input, Pos2 press, float r, bool group) {
    ModeHost& host = step.host;
    const UiMode rectangle{UiMode::RectangleSelection{press, press, should_multi_select(input)}};
    if ((group || host.selection().count() >= 2) && host.selection_at(press, r)) {
        if (host.start_group_drag(press) && !group) step.enter(UiMode{UiMode::GroupSelection{}});
        return {};
    }
    if (group) {
        step.enter(rectangle);
        return {};
    }
    if (const auto sign = host.sign_at(press, r)) return start_sign_drag(step, input, *sign);
    if (const auto point = host.pathpoint_at(press, r)) {
        start_pathpoint_drag(step, *point);
        return {};
    }
    step.enter(rectangle);
    return {};
}

}  // namespace lib_gui::plan::viewport
