// A single drag of one path point (`MovePathPoint`) or sign (`MoveSign`): each frame
// writes the item's position to the model, and leaving the mode sends the one move
// command from where the drag began, so the drag is one undo step.
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::messenger::Msg;

}  // namespace

lib_utils::Status drag_pathpoint(const ModeStep& step, const UiMode::MovePathPoint& move, Pos2 p) {
    const Pos2 at = step.host.view().screen_to_model(p);
    // A position that is not finite never reaches the model: the call still succeeds and the point
    // stays where it was.
    if (!at.is_finite()) return {};
    auto model = step.host.model().write();
    if (auto moved = model->move_pathpoint(move.point, at); !moved) return std::unexpected(std::move(moved).error());
    return {};
}

// Moves the sign by the pointer's movement in this frame, not to the pointer, so the offset
// between the press and the sign's own position is kept.
lib_utils::Status drag_sign(const ModeStep& step, const UiMode::MoveSign& move, const FrameInput& input) {
    ModeHost& host = step.host;
    Pos2 position;
    {
        // The read lock ends with this block, before `exec` is given the model handle to make the
        // move.
        const auto model = host.model().read();
        const auto* sign = model->signs.get(move.sign);
        if (sign == nullptr) return lib_utils::fail("Can't get sign {}", move.sign);
        position = sign->pos2;
    }
    const float s = host.view().s();
    const Vec2 d = input.pointer_delta;
    // Screen y runs against model y, hence the minus: at a scale of 2, a pointer movement of (10,
    // 6) moves the sign by (5, -3).
    const Pos2 next = position + Vec2{d.x / s, d.y / -s};
    if (!next.is_finite()) return {};
    // A copy, so the settings lock is released before the command runs.
    const lib_settings::user::UserSettings user = host.settings().read()->user;
    return SignCmd::exec(SignCmd{SignCmd::SignMove{move.sign, position, next}}, host.model(), user);
}

void finish_pathpoint_drag(ModeHost& host, const UiMode::MovePathPoint& move) {
    // Filled under the read lock and sent after it, so the model is not locked during the send.
    std::optional<Msg> command;
    {
        const auto model = host.model().read();
        auto point = model->pathpoint(move.point);
        if (!point) return;
        // Cleared before the finite check, so the point does not stay marked as dragged when no
        // command follows.
        host.set_dragged(EntityId::path_point((*point)->id), false);
        const Pos2 at = (*point)->pos2;
        if (!move.start_pos.is_finite() || !at.is_finite()) return;
        command = Msg{Msg::ExecutePathPointCommand{{PathPointCmd::PathPointMove{(*point)->id, move.start_pos, at}}}};
    }
    host.send(std::move(*command));
}

void finish_sign_drag(ModeHost& host, const UiMode::MoveSign& move) {
    Pos2 at;
    {
        const auto model = host.model().read();
        const auto* sign = model->signs.get(move.sign);
        if (sign == nullptr) return;
        at = sign->pos2;
    }
    // As for a path point, the flag is cleared before the check that may end the function without
    // a command.
    host.set_dragged(EntityId::sign(move.sign), false);
    if (!move.start_pos.is_finite() || !at.is_finite()) return;
    host.send(Msg{Msg::ExecuteSignCommand{{SignCmd::SignMove{move.sign, move.start_pos, at}}}});
}

}  // namespace lib_gui::plan::viewport
