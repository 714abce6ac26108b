// A new sign face in two clicks: `NewSignFacePosition` places it where the first click
// is, `NewSignFaceRotation` turns it towards the pointer until the second click sends
// it.
#include <cmath>

#include "lib_gui/plan/painter/tool_preview.hpp"
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_model/bus/msg.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;

}  // namespace

void place_new_sign_face(const ModeStep& step, const UiMode::NewSignFacePosition& position, Pos2 p) {
    auto request = position.request;
    request.pos = step.host.view().screen_to_model(p);
    step.enter(UiMode{UiMode::NewSignFaceRotation{p, std::move(request)}});
}

void confirm_new_sign_face(const ModeStep& step, const UiMode::NewSignFaceRotation& rotation) {
    const auto& request = rotation.request;
    if (request.pos.is_finite() && std::isfinite(request.rot)) {
        step.host.send(Msg{Msg::ExecuteSignCommand{{SignCmd::SignCreate{request, std::nullopt}}}});
    }
    step.leave();
}

void turn_new_sign_face(const ModeStep& step, UiMode::NewSignFaceRotation& rotation, Pos2 p) {
    rotation.pointer = p;
    // As the face's preview turns it.
    rotation.request.rot =
        painter::snapped_rotation(step.host.view().model_to_screen(rotation.request.pos), p, rotation.request.rot);
}

}  // namespace lib_gui::plan::viewport
