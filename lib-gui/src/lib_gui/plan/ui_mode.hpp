#pragma once
// The mode of a level viewport: idle (no mode stored), or a tool waiting for clicks,
// a drag in progress, an open context menu, the calibration of a drawing.
//
// The viewport's input modes hold it (viewport/input/input_modes.hpp, never saved); the
// painter and the menus read it through the viewport. Changing it goes through the
// viewport (`LevelViewport::set_ui_mode`, `exit_ui_mode`), whose input modes also close
// and open command batches and numeric edit scopes (viewport/input/mode_change.hpp).
//
// Screen positions are in GUI points, model positions in the level's length unit.

#include <optional>
#include <string_view>
#include <variant>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/context_menu/context_menu_kind.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::plan {

using lib_geometry::Pos2;
using lib_geometry::Vec2;
using lib_model::graph::EdgeIndex;
using lib_model::graph::NodeIndex;

struct UiMode {
    // A drawing is being picked and loaded (the waiting cursor shows).
    struct LoadingDrawing {
        bool operator==(const LoadingDrawing&) const = default;
    };
    struct ContextMenu {
        context_menu::ContextMenuKind kind;
        bool operator==(const ContextMenu&) const = default;
    };
    // The drawing's scale is being calibrated: the rectangle step while no rectangle
    // has been accepted (`ss_c_rect` absent), then the dimension step.
    struct Calibration {
        lib_model::level::drawing::CalibrationInput input;
        bool operator==(const Calibration&) const = default;
    };
    // Segments are created in a chain starting at `from`.
    struct CreatePathSegments {
        Pos2 pointer;
        NodeIndex from;
        bool operator==(const CreatePathSegments&) const = default;
    };
    // A new sign face, first step: the user clicks where it goes.
    struct NewSignFacePosition {
        Pos2 pointer;
        lib_model::sign::SignPrototype request;
        bool operator==(const NewSignFacePosition&) const = default;
    };
    // Second step: the face turns towards the pointer until the click.
    struct NewSignFaceRotation {
        Pos2 pointer;
        lib_model::sign::SignPrototype request;
        bool operator==(const NewSignFaceRotation&) const = default;
    };
    // A new path point is placed on a segment, splitting it.
    struct NewPathPointBySplittingSegment {
        Pos2 pointer;
        Pos2 segment_start;
        Pos2 segment_end;
        Vec2 direction;  // segment_end - segment_start
        EdgeIndex segment;
        bool operator==(const NewPathPointBySplittingSegment&) const = default;
    };
    // Two or more items are selected; group actions apply.
    struct GroupSelection {
        bool operator==(const GroupSelection&) const = default;
    };
    // A rubber-band selection is being dragged.
    struct RectangleSelection {
        Pos2 start;
        Pos2 current;
        bool additive = false;
        bool operator==(const RectangleSelection&) const = default;
    };
    struct MovePathPoint {
        Pos2 start_pos;  // the point's model position at the press
        NodeIndex point;
        bool operator==(const MovePathPoint&) const = default;
    };
    // A sign is turned by a drag that started on it with Shift held.
    struct RotateSign {
        lib_model::SignKey sign;
        Pos2 press_pos;
        float start_rotation = 0.0f;
        bool operator==(const RotateSign&) const = default;
    };
    struct MoveSign {
        lib_model::SignKey sign;
        Pos2 start_pos;  // the sign's model position at the press
        bool operator==(const MoveSign&) const = default;
    };
    // The canvas is being panned (the grab cursor shows).
    struct Panning {
        Pos2 pointer;  // last screen position
        bool operator==(const Panning&) const = default;
    };

    using Kind = std::variant<LoadingDrawing, ContextMenu, Calibration, CreatePathSegments, NewSignFacePosition,
                              NewSignFaceRotation, NewPathPointBySplittingSegment, GroupSelection,
                              RectangleSelection, MovePathPoint, RotateSign, MoveSign, Panning>;
    Kind kind;

    OVX_VARIANT_HOLDER(kind)
    bool operator==(const UiMode&) const = default;
};

// Whether a mode counts as active for the inspection overlays and the input handling:
// any mode but `GroupSelection`.
bool is_active(const std::optional<UiMode>& mode);
// The variant's name, for logs: "CreatePathSegments", ...
std::string_view variant_name(const UiMode& mode);

}  // namespace lib_gui::plan
