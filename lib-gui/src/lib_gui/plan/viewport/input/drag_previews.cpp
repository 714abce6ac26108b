// The previews of a sign being turned and of items dragged together.
#include "lib_gui/plan/viewport/input/drag_previews.hpp"

#include <cmath>
#include <vector>

#include "lib_model/model/model.hpp"

namespace lib_gui::plan::viewport {
namespace {

using lib_model::commands::model::ModelCmd;

constexpr float kRotationStep = 0.08726647f;  // 5 degrees
// A turn smaller than this is no turn.
constexpr float kUnturned = 1e-5f;

}  // namespace

// Takes the direction from the press to the pointer, rounds it to the nearest step and negates it,
// because y runs down on screen and up in the model. A pointer 10 right and 1 below the press has
// theta of about 0.0997, which is 1.14 steps, and gives -0.0873.
float DragPreviews::rotation_preview_angle(Pos2 press_pos, Pos2 pointer) {
    const float theta = std::atan2(pointer.y - press_pos.y, pointer.x - press_pos.x);
    return -(std::round(theta / kRotationStep) * kRotationStep);
}

float DragPreviews::sign_rotation(const lib_model::SignKey& sign, float rotation) const {
    // Holds for a turn still dragged and for one already sent, so the sign doesn't jump back
    // between the release and the model's update.
    return rotation_ && rotation_->sign == sign ? rotation_->rotation : rotation;
}

float DragPreviews::start_rotation(const lib_model::SignKey& sign, Pos2 press, float stored) {
    const float start = rotation_ && rotation_->sign == sign ? rotation_->rotation : stored;
    // There is one slot for all signs: a new turn replaces the preview of another sign, even one
    // still waiting for the model.
    rotation_ = PendingSignRotation{sign, press, start, start, PendingSignRotation::State::Dragging, 0.0};
    return start;
}

bool DragPreviews::turn_to(const lib_model::SignKey& sign, Pos2 pointer) {
    // The state is checked too, so a preview already sent can't drift from the angle its command
    // carries.
    if (!rotation_ || rotation_->sign != sign || rotation_->state != PendingSignRotation::State::Dragging) return false;
    // The angle is set outright from the pointer's direction; the angle the sign started with
    // plays no part in it.
    rotation_->rotation = rotation_preview_angle(rotation_->press_pos, pointer);
    return true;
}

std::optional<SentRotation> DragPreviews::release_rotation(const lib_model::SignKey& sign, double now) {
    if (!rotation_ || rotation_->sign != sign || rotation_->state != PendingSignRotation::State::Dragging) {
        return std::nullopt;
    }
    const float start = rotation_->start_rotation;
    const float preview = rotation_->rotation;
    // Finiteness is asked separately, because a comparison with NaN is false and would let it pass
    // as a real turn.
    if (turn_between(start, preview) <= kUnturned || !std::isfinite(preview)) {
        rotation_.reset();
        return std::nullopt;
    }
    // From here on only settle_rotation or a new turn ends the preview.
    rotation_->state = PendingSignRotation::State::Sent;
    rotation_->sent_at = now;
    return SentRotation{start, preview};
}

void DragPreviews::abandon_rotation(const lib_model::SignKey& sign) {
    if (rotation_ && rotation_->sign == sign && rotation_->state == PendingSignRotation::State::Dragging) {
        rotation_.reset();
    }
}

void DragPreviews::settle_rotation(const lib_model::model::Model& model, double now) {
    // A turn still being dragged is left alone, whatever the model shows.
    if (!rotation_ || rotation_->state != PendingSignRotation::State::Sent) return;
    const auto* sign = model.signs.get(rotation_->sign);
    // A preview the model never takes (the rotation failed) is dropped after a while:
    // the sign shows its stored angle again.
    if (sign == nullptr || turn_between(sign->rot, rotation_->rotation) <= kUnturned ||
        now - rotation_->sent_at >= kRotationPreviewTimeoutSeconds) {
        rotation_.reset();
    }
}

void DragPreviews::start_group(GroupDragState drag) {
    group_ = std::move(drag);
    // Without this reset a flag left from an earlier move would let settle_group end the new drag.
    group_sent_ = false;
}

void DragPreviews::move_group(Vec2 delta) {
    // Replaces the movement rather than adding to it: the delta counts from the items' origins.
    if (group_) group_->delta = delta;
}

Pos2 DragPreviews::point_position(lib_model::graph::NodeIndex point, Pos2 position) const {
    if (!group_) return position;
    const auto it = group_->pathpoint_origins.find(point);
    // Computed from the origin and not from the given position, so the result stays the same when
    // the model already holds the moved point; adding to that would count the movement twice.
    return it == group_->pathpoint_origins.end() ? position : it->second + group_->delta;
}

Pos2 DragPreviews::sign_position(const lib_model::SignKey& sign, Pos2 position) const {
    if (!group_) return position;
    const auto it = group_->sign_origins.find(sign);
    return it == group_->sign_origins.end() ? position : it->second + group_->delta;
}

std::optional<ModelCmd> DragPreviews::release_group(const lib_model::model::Model& model, double now) {
    if (!group_) return std::nullopt;
    const GroupDragState& drag = *group_;
    std::vector<lib_model::commands::model::PathPointLayoutMove> point_moves;
    std::vector<lib_model::commands::model::SignLayoutMove> sign_moves;
    // A tiny or non-finite movement leaves both lists empty, which ends below in dropping the
    // preview.
    if (drag.delta.length_sq() > kUnchangedSquaredLength && drag.delta.is_finite()) {
        for (const auto& [index, origin] : drag.pathpoint_origins) {
            // The index is turned into the point's id, which the command carries. A point that has
            // left the model since the drag began is skipped.
            const auto* point = model.paths.node_weight(index);
            if (point == nullptr) continue;
            const Pos2 to = origin + drag.delta;
            // Checked per item as well, since a small delta added to a large coordinate can round
            // back to the origin.
            if ((to - origin).length_sq() <= kUnchangedSquaredLength) continue;
            point_moves.push_back({point->id, origin, to});
        }
        for (const auto& [key, origin] : drag.sign_origins) {
            const Pos2 to = origin + drag.delta;
            if ((to - origin).length_sq() <= kUnchangedSquaredLength) continue;
            sign_moves.push_back({key, origin, to});
        }
    }
    if (point_moves.empty() && sign_moves.empty()) {
        drop_group();
        return std::nullopt;
    }
    // The drag stays as the preview until the model shows the moved items.
    group_sent_ = true;
    // Starts the wait that settle_group measures.
    group_sent_at_ = now;
    return ModelCmd{ModelCmd::SelectionLayoutBatch{lib_model::commands::CommandDescription::plain("history-move-selection"),
                                                   std::move(point_moves), std::move(sign_moves)}};
}

void DragPreviews::settle_group(const lib_model::model::Model& model, double now) {
    if (!group_sent_) return;
    // A move the model never takes (the command failed) drops its preview after a
    // while, so the items show where they stand.
    if (group_ && now - group_sent_at_ < kGroupMovePreviewTimeoutSeconds) {
        const Vec2 delta = group_->delta;
        for (const auto& [index, origin] : group_->pathpoint_origins) {
            const auto* point = model.paths.node_weight(index);
            // One item not yet in place keeps the whole preview. Items gone from the model are
            // passed over, or a deleted one would hold it until the timeout.
            if (point != nullptr && (point->pos2 - (origin + delta)).length_sq() > kUnchangedSquaredLength) return;
        }
        for (const auto& [key, origin] : group_->sign_origins) {
            const auto* sign = model.signs.get(key);
            if (sign != nullptr && (sign->pos2 - (origin + delta)).length_sq() > kUnchangedSquaredLength) return;
        }
    }
    // Reached when all remaining items stand where they were sent, or when the wait is over.
    drop_group();
}

void DragPreviews::drop_group() {
    group_.reset();
    // Both go together; the send time may stay, as it is read only while this flag is set.
    group_sent_ = false;
}

}  // namespace lib_gui::plan::viewport
