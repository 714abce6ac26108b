// Turning a sign (`RotateSign`, a drag that started on it with Shift held): each frame
// turns the preview towards the pointer; the release sends the one rotation.
#include "lib_gui/plan/viewport/input/drag_previews.hpp"
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/sign.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;

}  // namespace

lib_utils::Status turn_sign(const ModeStep& step, const UiMode::RotateSign& rotate, Pos2 p) {
    if (!step.modes.previews().turn_to(rotate.sign, p)) {
        return lib_utils::fail("Can't update rotation preview for sign {}", rotate.sign);
    }
    step.ctx.request_repaint();
    return {};
}

void release_sign_rotation(const ModeStep& step, const UiMode::RotateSign& rotate) {
    ModeHost& host = step.host;
    host.set_dragged(EntityId::sign(rotate.sign), false);
    if (const auto sent = step.modes.previews().release_rotation(rotate.sign, host.now())) {
        host.send(Msg{Msg::ExecuteSignCommand{{SignCmd::SignRotate{rotate.sign, sent->before, sent->after}}}});
    }
    step.leave();
}

}  // namespace lib_gui::plan::viewport
