#pragma once
// What the plan shows of a drag before the model has it: the angle of a sign being
// turned and the positions of items dragged together, kept from the press until the
// model shows the result (or, when it never does, for a while after the command was
// sent). A part the level viewport owns; the plan painter sees it through the
// viewport's effective positions and angles. Plain data: the caller sends the command
// a release returns and gives the model to look at.

#include <optional>
#include <utility>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/viewport/interaction_state.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::viewport {

// How long a sent group move may wait for the model before its preview is dropped (the
// command failed).
inline constexpr double kGroupMovePreviewTimeoutSeconds = 2.0;
// How long a sent rotation may wait for the model before its preview is dropped (the
// command failed).
inline constexpr double kRotationPreviewTimeoutSeconds = 2.0;

// The angles a turn's release sends: from where the turn began to the previewed angle.
struct SentRotation {
    float before = 0.0f;
    float after = 0.0f;
    bool operator==(const SentRotation&) const = default;
};

class DragPreviews {
public:
    // --- Turning a sign ----------------------------------------------------------------

    // The angle `sign` is shown at: its preview, else `rotation`.
    float sign_rotation(const lib_model::SignKey& sign, float rotation) const;
    // A turn of `sign` pressed at `press`: it starts from the sign's preview when one is
    // still shown (a turn sent but not yet in the model), else from `stored`. The start.
    float start_rotation(const lib_model::SignKey& sign, Pos2 press, float stored);
    // The preview follows the pointer: its direction from the press on screen, in steps
    // of 5 degrees, as a model angle (`rotation_preview_angle`). False when no turn of
    // `sign` is going on.
    bool turn_to(const lib_model::SignKey& sign, Pos2 pointer);
    // The turn of `sign` released at input time `now`: the angles to send when it turned
    // (the preview then waits for the model), none when it came back to its start or
    // the angle is not a number (the preview is dropped), or when no turn of `sign`
    // was going on.
    std::optional<SentRotation> release_rotation(const lib_model::SignKey& sign, double now);
    // The turn of `sign` was left without its release: the preview goes, unless it
    // was sent already.
    void abandon_rotation(const lib_model::SignKey& sign);
    // A sent turn's preview ends once the model shows its angle, its sign is gone, or
    // the model never took it (after `kRotationPreviewTimeoutSeconds`).
    void settle_rotation(const lib_model::model::Model& model, double now);
    bool rotation_shown() const { return rotation_.has_value(); }
    bool rotation_sent() const { return rotation_ && rotation_->state == PendingSignRotation::State::Sent; }
    // The angle a turn pressed at `press_pos` previews with the pointer at `pointer`.
    static float rotation_preview_angle(Pos2 press_pos, Pos2 pointer);

    // --- Several items dragged together --------------------------------------------------

    // A group drag begins (a sent one's preview goes).
    void start_group(GroupDragState drag);
    // The group drag or the sent one waiting for the model; none.
    const GroupDragState* group() const { return group_ ? &*group_ : nullptr; }
    // The group's movement (already kept inside the level).
    void move_group(Vec2 delta);
    // Where a point or sign of the group is shown: its start plus the movement, else
    // `position`.
    Pos2 point_position(lib_model::graph::NodeIndex point, Pos2 position) const;
    Pos2 sign_position(const lib_model::SignKey& sign, Pos2 position) const;
    // The group drag released at input time `now`: the one command that moves its items
    // in `model` ("history-move-selection"), the preview then waiting for the model;
    // none when nothing moves (the preview goes).
    std::optional<lib_model::commands::model::ModelCmd> release_group(const lib_model::model::Model& model,
                                                                      double now);
    // A sent group move's preview ends once the model shows every moved position, or
    // the model never took it (after `kGroupMovePreviewTimeoutSeconds`); a group drag
    // going on stays.
    void settle_group(const lib_model::model::Model& model, double now);
    bool group_sent() const { return group_sent_; }
    // Drops the group drag and its preview.
    void drop_group();

private:
    std::optional<PendingSignRotation> rotation_;
    std::optional<GroupDragState> group_;
    // The group's move was sent, at this input time.
    bool group_sent_ = false;
    double group_sent_at_ = 0.0;
};

}  // namespace lib_gui::plan::viewport
