#pragma once
// The small records a level viewport keeps between frames while the user works: the
// preview of a sign rotation, the state of a group drag and the items a
// paste is creating.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui::plan::viewport {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;

// A move whose squared length is at most this counts as no move.
inline constexpr float kUnchangedSquaredLength = 1.1920929e-7f;

// The smaller turn between two angles (radians), in [0, π]; not a number when either is not.
inline float turn_between(float a, float b) {
    constexpr float full = 2.0f * std::numbers::pi_v<float>;
    float d = std::fmod(a - b, full);
    if (d < 0.0f) d += full;
    return std::min(d, full - d);
}

// The rotation a sign is shown at before the model has it.
struct PendingSignRotation {
    enum class State : std::uint8_t {
        Dragging,  // the drag goes on
        Sent,      // the command was sent; waiting for the model
    };
    lib_model::SignKey sign;
    Pos2 press_pos;
    float start_rotation = 0.0f;
    float rotation = 0.0f;  // the previewed angle, radians
    State state = State::Dragging;
    // Input time at which the command was sent.
    double sent_at = 0.0;

    bool operator==(const PendingSignRotation&) const = default;
};

// Several selected items dragged together: where each started, where the drag
// started, the movement so far (model units, already kept inside the level) and the
// rectangle of the starting positions.
struct GroupDragState {
    std::map<NodeIndex, Pos2> pathpoint_origins;
    std::map<lib_model::SignKey, Pos2> sign_origins;
    Pos2 press_pos;
    Vec2 delta;
    Rect origin_bounds;

    bool operator==(const GroupDragState&) const = default;
};

// The items a paste is creating, by id; selected once they all exist in the model.
struct PasteSelection {
    std::vector<lib_model::PathPointId> pathpoints;
    std::vector<lib_model::PathSegmentId> pathsegments;
    std::vector<lib_model::SignKey> signs;

    bool operator==(const PasteSelection&) const = default;
};

}  // namespace lib_gui::plan::viewport
