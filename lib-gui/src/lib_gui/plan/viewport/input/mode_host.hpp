#pragma once
// What the input modes of a level viewport need of the viewport: the transform (read,
// and panned), the model and settings, the dragged and inspection flags they change,
// the hit tests, the selection, the bus, the plan's own hover and click and what
// leaving a menu or the calibration asks. Small operations only: the viewport's state
// is never handed out to change. The viewport implements it (privately,
// `ViewportModeHost`); tests of the modes go through the viewport.

#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/context_menu/context_menu_kind.hpp"
#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::viewport {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

class Selection;
struct FrameInput;
struct ViewTransform;

class ModeHost {
public:
    // --- The plan's state -----------------------------------------------------------

    virtual const ViewTransform& view() const = 0;
    // Moves the plan by `delta` screen points (nothing when the offset would not be
    // finite).
    virtual void pan_by(Vec2 delta) = 0;
    virtual const ModelHandle& model() const = 0;
    virtual const SettingsHandle& settings() const = 0;
    virtual lib_model::LevelKey level_key() const = 0;
    // Input time of the current frame (seconds).
    virtual double now() const = 0;
    // Marks the item dragged or not (at the frame's input time).
    virtual void set_dragged(const EntityId& item, bool dragged) = 0;
    virtual const Selection& selection() const = 0;
    // Sends on the viewport's messenger.
    virtual void send(lib_model::messenger::Msg msg) = 0;

    // --- Hit tests (screen position, radius) ----------------------------------------

    virtual std::optional<lib_model::graph::NodeIndex> pathpoint_at(Pos2 p, float r) = 0;
    virtual std::optional<lib_model::graph::EdgeIndex> pathsegment_at(Pos2 p, float r) = 0;
    virtual std::optional<lib_model::SignKey> sign_at(Pos2 p, float r) = 0;
    // Whether the position is on a selected item.
    virtual bool selection_at(Pos2 p, float r) = 0;

    // --- The selection --------------------------------------------------------------

    virtual void select_pathpoint(lib_model::graph::NodeIndex point, bool selected) = 0;
    virtual void select_pathsegment(lib_model::graph::EdgeIndex segment, bool selected) = 0;
    virtual void select_sign(const lib_model::SignKey& sign) = 0;
    // Empties the selection (announcing "no sign" when asked).
    virtual void clear_selection(bool announce) = 0;
    // A primary click's selection where no tool takes the click.
    virtual void select_at(Context& ctx, const FrameInput& input, Pos2 p, float r) = 0;
    // Selects what lies inside the rectangle spanned by two screen positions (after
    // clearing the selection unless `additive`); nothing for an empty rectangle.
    virtual void select_in_rectangle(Pos2 a, Pos2 b, bool additive) = 0;
    // A group drag of the selection from `press`: false when nothing can move.
    virtual bool start_group_drag(Pos2 press) = 0;
    // Ends a group drag with its one command.
    virtual void release_group_drag() = 0;
    // A group's movement kept inside the level.
    virtual Vec2 clamp_group_delta(const Rect& bounds, Vec2 delta) const = 0;

    // --- The pointer on the plan -----------------------------------------------------

    // The inspection overlays wait while a tool or a drag is active.
    virtual void suppress_inspection(bool suppressed) = 0;
    // A context click: no overlay shown, no candidate, no start time.
    virtual void reset_inspection_hover() = 0;
    // No pointer over the plan: the overlays' hover candidates dropped.
    virtual void end_inspection_hover() = 0;
    // The pointer resting or moving on the plan: the hovered items and the inspection
    // dwell.
    virtual void hover_at(Context& ctx, Pos2 p, float r) = 0;
    // Marks the point hovered (the segment chain's next point).
    virtual void mark_hovered_pathpoint(lib_model::graph::NodeIndex point) = 0;
    // Escape on a focused inspector window closes it; whether it did.
    virtual bool close_focused_inspector(Context& ctx, const FrameInput& input) = 0;

    // --- Leaving a mode -------------------------------------------------------------

    // A context menu closes: its numbers are dropped and a comment typed into a path
    // point menu is sent.
    virtual void close_menu_edits(Context& ctx, const context_menu::ContextMenuKind& menu) = 0;
    // The calibration ends: its numbers are dropped.
    virtual void close_calibration_edits(Context& ctx) = 0;
    // The calibration ends idle: a calibration that was not confirmed is abandoned.
    virtual void abandon_unconfirmed_calibration() = 0;

protected:
    ~ModeHost() = default;
};

}  // namespace lib_gui::plan::viewport
