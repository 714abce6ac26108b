#pragma once
// A level viewport: the interactive plan of one level. The level's drawing underneath,
// the path network and the signs on top, and the tools that edit them: pan and zoom,
// selection (click, Command-click, rectangle), dragging points and signs, turning a
// sign, chains of new segments, placing a new sign face, splitting a segment, Delete
// and Escape.
//
// The viewport runs the frame and owns its parts, each in the folder beside this header
// that does its work: the input modes with their drag previews (input/, reaching the
// viewport only through the small operations of its `ModeHost`), the selection and its
// layout, clipboard and group drags (selection/), the drawing, its import and the
// calibration view (drawing/), the inspection overlays' data and hover (overlay_state/),
// the sign inspector windows (sign_windows/), a destination drag's marks
// (destination_drop.hpp) and the painter's render context (viewport_render_context.hpp).
// What the viewport keeps is the frame, the mode changes, the commands the menus call,
// and the level, model, settings, messenger and transform the parts share.
//
// It reads the model and the settings under their read locks (never holding a lock
// across a call that sends or takes it again) and changes the project by sending
// commands over its messenger. Two changes skip the bus: the live drag of a single point
// or sign, frame by frame before the one command its release sends (whose old position
// is where the drag began), so the drag is one undo step.
//
// Main thread only: the dock owns each viewport and runs its frame; no lock guards it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/context_menu/level_plan_export.hpp"
#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/level_items.hpp"
#include "lib_gui/plan/plan_painter.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/plan/ui_mode.hpp"
#include "lib_gui/plan/viewport/destination_drop.hpp"
#include "lib_gui/plan/viewport/drawing/level_drawing.hpp"
#include "lib_gui/plan/viewport/input/frame_input.hpp"
#include "lib_gui/plan/viewport/input/input_modes.hpp"
#include "lib_gui/plan/viewport/interaction_state.hpp"
#include "lib_gui/plan/viewport/overlay_state/overlay_caches.hpp"
#include "lib_gui/plan/viewport/overlay_state/overlay_state.hpp"
#include "lib_gui/plan/viewport/selection/layout.hpp"
#include "lib_gui/plan/viewport/selection/paste_follow.hpp"
#include "lib_gui/plan/viewport/selection/plan_clipboard.hpp"
#include "lib_gui/plan/viewport/selection/selection.hpp"
#include "lib_gui/plan/viewport/sign_windows/sign_windows.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"
#include "lib_gui/plan/viewport/viewport_render_context.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_i18n {
class UiContext;
}

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::viewport {

using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::messenger::Messenger;
using lib_model::messenger::MsgDispatcher;
using lib_model::model::Model;
using plan::ModelHandle;
using plan::PointPulse;
using plan::SettingsHandle;
using plan::SignPulse;
using plan::UiMode;

// The split payload read from the model: the segment's start and end and its direction.
struct SegmentSplitGeometry {
    Pos2 start;
    Pos2 end;
    Vec2 direction;
    bool operator==(const SegmentSplitGeometry&) const = default;
};

// What one frame of the plan gives its host: the canvas's response, and the location
// plan export the level menu asked for in that frame (none: not asked), which the host
// hands on to the report dialog.
struct LevelViewportFrame {
    Response response;
    std::optional<context_menu::LevelPlanExportRequest> report_dialog;
};

class LevelViewport final {
public:
    // --- Construction, transform, title (level_viewport.cpp) ---------------------------

    // A new viewport of `level`, owned by the caller: a random id, its mode id made from
    // "{id}_ui_mode", the model's length unit, a messenger registered with `dispatcher`
    // after every earlier client, an empty selection, scale (1, −1), offset (0, 0), and
    // the first shown frame fitting the level. No mode is stored.
    static std::unique_ptr<LevelViewport> create(const LevelKey& level, ModelHandle model, SettingsHandle settings,
                                                 MsgDispatcher& dispatcher);
    LevelViewport(const LevelKey& level, ModelHandle model, SettingsHandle settings, MsgDispatcher& dispatcher);

    // The level's caption (code, elevation with unit, description); empty when the level
    // is gone.
    std::string tab_name(const lib_i18n::UiContext& ui) const;
    // Owner ids of the numeric edit scopes of the context menus and of the calibration.
    Id context_numeric_owner_id() const { return ui_mode_id_.with("context-numeric"); }
    Id calibration_numeric_owner_id() const { return ui_mode_id_.with("calibration-numeric"); }
    // Fits the level (its bounding rectangle) into `canvas` with the user's padding.
    void fit_to_canvas(const Rect& canvas);
    // Takes `unit` as the model's unit, keeping the plan's size on screen.
    void rescale_to_unit(lib_model::units::LengthUnit unit);
    // The base size of the plan symbols on screen (`base_shape_size` of the view and the
    // project's base size factor): 7 when the level is gone.
    float current_base_shape_size() const;

    // --- Modes (ui_mode_state.cpp; the modes themselves in input/input_modes.hpp) --------

    // The current mode, none when idle.
    const std::optional<UiMode>& ui_mode() const { return modes_.current(); }
    // Changes the mode to `mode`, doing what the change asks (input/mode_change.hpp):
    // leaving a context menu or the calibration cancels its numeric edits (not while
    // it stays that menu or calibration), leaving a segment chain finishes its command
    // batch and entering one begins it ("history-create-path-segments"), leaving a
    // single drag for another mode sends its move; then asks for a repaint.
    void set_ui_mode(Context& ctx, UiMode mode);
    // Leaves the current mode the same way, also abandoning an unconfirmed drawing and
    // dropping an unsent rotation preview; the default cursor.
    void exit_ui_mode(Context& ctx);
    void begin_new_sign_face_step_position(Context& ctx, NodeIndex point, lib_model::sign::SignPrototype request,
                                           Pos2 position);
    // The segment's ends read from the model; the model's error when the segment or an
    // end is missing.
    lib_utils::Result<SegmentSplitGeometry> prepare_ui_mode_new_pp_by_splitting_ps(EdgeIndex segment) const;

    // --- The frame and its messages (widget.cpp, messages.cpp) ---------------------------

    // One frame of the plan in the available space of the current window: messages,
    // transform, input, drawing, painter, inspector windows, context menu. Returns the
    // canvas's response and what the menu asked for.
    LevelViewportFrame ui(Context& ctx);
    // The same with an input snapshot given by the caller (tests, benchmarks); the
    // canvas is `canvas` and nothing is allocated in the toolkit's layout.
    LevelViewportFrame run_frame(Context& ctx, const Rect& canvas, const Response& response, const FrameInput& input);
    // The bus client id of the viewport's messenger.
    std::uint64_t messenger_id() const { return messenger_.id(); }
    // Asks the project to close this viewport's tab.
    void request_close() const;
    // Drains the messenger and handles what concerns this viewport.
    void check_and_handle_messages(Context& ctx);
    // Sends `msg` on the viewport's messenger (the context menus' commands).
    void send_message(lib_model::messenger::Msg msg) const { send(std::move(msg)); }
    // The frame's first step (before and after the messages): the drag previews end
    // once the model shows them, their sign is gone, or the model never took them
    // (input/drag_previews.hpp).
    void settle_drag_previews();

    // --- Pointer and keyboard input (level_viewport.cpp, ui_mode_state.cpp) --------------

    // The frame's input steps: panning with Space, zooming, gesture panning, then
    // `handle_input`, what the pointer and the keys do on the plan in the current mode
    // (input/input_modes.hpp: its clicks, drags and releases, the context click, Escape).
    void handle_pan_start_stop(Context& ctx, const FrameInput& input);
    void handle_zoom(const FrameInput& input, const Rect& canvas);
    void handle_gesture_pan(const FrameInput& input);
    lib_utils::Status handle_input(Context& ctx, const FrameInput& input, float r);

    // --- Selection and hit tests (selecting.cpp, level_viewport.cpp; selection/) --------

    // What is selected (selection/selection.hpp).
    const Selection& selection() const { return selection_; }
    // Selects or deselects the item in the graph slot; nothing when the slot is empty.
    void set_pp_selected(NodeIndex point, bool selected);
    void set_ps_selected(EdgeIndex segment, bool selected);
    void select_sign(const SignKey& sign);
    void deselect_all_signs();
    // Empties the selection, closes the inspection overlay, announces "no sign" when
    // asked, and ends any group drag and its preview.
    void clear_all_selection(bool announce);
    std::optional<NodeIndex> pathpoint_by_screen_pos(Pos2 p, float r);
    std::optional<EdgeIndex> pathsegment_by_screen_pos(Pos2 p, float r);
    std::optional<SignKey> sign_by_screen_pos(Pos2 p, float r);
    bool selection_hit_test(Pos2 p, float r);
    std::optional<PathPointId> targetpoint_id_for_index(NodeIndex point) const;
    void update_group_selection_mode(Context& ctx);
    void delete_selected_objects(Context& ctx);

    // --- Copy, cut, paste, copy as image (clipboard_commands.cpp) -----------------------

    // The Copy command: the copy (selection/plan_clipboard.hpp) into the shared plan
    // clipboard, then "notice-selection-copied", the selection cleared and the mode left
    // (nothing of that when nothing was copied).
    void copy_selection_to_clipboard_and_clear(Context& ctx);
    // The Cut command: the copy, then the selection deleted as one command
    // ("history-cut-selection", "notice-selection-cut"), the selection cleared and the
    // mode left.
    void cut_selection_to_clipboard(Context& ctx);
    // The Paste command: the shared clipboard's content added to this level as one
    // command ("history-paste-selection"), centred in `pane` (screen) and kept inside
    // the level; its items become the pending paste selection ("notice-selection-pasted").
    // Signs of sign types the project lacks are left out, with one warning naming them.
    void paste_from_clipboard(const Rect& pane);
    // The Copy-as-image command: the selection's SVG (the plan exporter's, labelled in
    // the interface language) drawn at the GUI's pixels per point, at most 4096 pixels
    // on its longer side, put on the system clipboard ("notice-image-copied"); any
    // failure does nothing.
    void copy_selection_as_image(Context& ctx);

    // --- Group drags (group_drag.cpp) ----------------------------------------------------

    // `delta` limited so that `bounds` stays inside the level's rectangle, per axis;
    // (0, 0) when the level is gone.
    Vec2 clamp_group_delta(const Rect& bounds, Vec2 delta) const;

    // --- Inspection overlays (overlay_state/, messages.cpp) ------------------------------

    // Each sign showing messages to `target` pulses (entries older than 0.45 s dropped
    // first).
    void pulse_signs_showing_target_messages(const PathPointId& target);

    // --- Sign inspector windows (sign_windows/) ------------------------------------------

    // The pin click on a sign (sign_windows/sign_windows.hpp).
    void open_sign_inspector(const SignKey& sign) {
        inspectors_.open(sign, render_context_, plan_rect_, current_base_shape_size(), messenger_);
    }

    // --- Destination drags (destination_drop.hpp) ----------------------------------------

    // The marks a destination drag shows on the plan, and the pulses it animates.
    DestinationDropMarks& destination_drop() { return destination_drop_; }
    const DestinationDropMarks& destination_drop() const { return destination_drop_; }

    // --- The level's drawing (drawing/, ui_mode_state.cpp) ------------------------------

    // The drawing under the plan and its import (drawing/level_drawing.hpp).
    LevelDrawing& drawing() { return drawing_; }
    const LevelDrawing& drawing() const { return drawing_; }
    // Starts an import: discards a drawing an earlier import left waiting, enters
    // `LoadingDrawing` with the wait cursor and shows the open panel.
    void level_pick_and_load_drawing(Context& ctx);
    // Takes what the loader posted for the latest import (run by every frame): a drawing
    // starts `Calibration` with the help shown; a failed import only ends the mode.
    void take_loaded_drawings(Context& ctx);

    // The calibration view (drawing/calibration_view.hpp), run by the frame instead of
    // the plan while the mode is `Calibration`, inside the calibration's numeric edit
    // scope; the mode changed as the view says.
    void handle_calibration(Context& ctx, const Rect& pane);
    // Sends the command of a confirmed calibration and leaves the mode.
    void confirm_calibration(Context& ctx, const lib_model::level::drawing::CalibrationInput& input);

    // --- What the painter and the other views read ---------------------------------------

    LevelKey level_key() const { return level_; }
    const ModelHandle& model() const { return model_; }
    const SettingsHandle& settings() const { return settings_; }
    lib_utils::Uuid id() const { return id_; }
    const DrawableStateMap& drawable_states() const { return drawable_states_; }
    // A message hovered in another view (none: the hover ended).
    void set_externally_hovered_message(const std::optional<lib_model::SignMsgKey>& key);

    // --- State ---------------------------------------------------------------------------

    // The view transform (view_transform.hpp); the first shown frame fits the level.
    const ViewTransform& view() const { return view_; }
    // The plan's rectangle on screen in the latest frame.
    const Rect& plan_rect() const { return plan_rect_; }
    // The id the viewport's toolkit items and numeric edit scopes derive theirs from.
    Id ui_mode_id() const { return ui_mode_id_; }
    // Takes the project's plan clipboard, shared by its viewports (the dock hands its
    // handle to each viewport it makes; a viewport made alone has one of its own).
    void set_plan_clipboard(std::shared_ptr<lib_gui::plan::Clipboard> clipboard) {
        plan_clipboard_ = std::move(clipboard);
    }

private:
    // The modes reach the viewport through it (viewport_mode_host.hpp), the painter
    // through its render context (viewport_render_context.hpp).
    friend class ViewportModeHost;
    friend class ViewportRenderContext;
    // The tests and benchmarks reach what nothing on the screen shows, and place the plan
    // or give it a painter of their own, through it (lib-gui/tests/level_viewport_probe.hpp).
    friend struct LevelViewportProbe;

    // The frame's steps after the canvas is known.
    void frame_messages_and_transform(Context& ctx, const Rect& canvas);
    void frame_input_steps(Context& ctx, const Rect& canvas, const FrameInput& input, float r);
    void frame_paint(Context& ctx, const Rect& canvas, float r);
    // The plan's own hover at the pointer (the hovered items, the inspection dwell),
    // after the mode followed the pointer (click.cpp).
    void hover_at(Context& ctx, Pos2 p, float r);
    // A click's selection where no tool takes it: signs first, then path points, then
    // path segments (click.cpp).
    void select_at(Context& ctx, const FrameInput& input, Pos2 p, float r);
    // Pasted items selected once they arrived (selection/select.cpp).
    void follow_paste(Context& ctx);
    // Starts a group drag of the selection at `press`; false when nothing can move.
    bool start_group_drag(Pos2 press);
    // Ends a group drag: its one move command sent, the dragged flags cleared.
    void release_group_drag();
    // Selects what lies inside the rectangle spanned by two screen positions, after
    // clearing the selection unless `additive`; nothing for an empty rectangle.
    void select_in_rectangle(Pos2 a, Pos2 b, bool additive);
    void deselect_sign(const SignKey& sign);
    // Selection helpers under a model lock the caller holds.
    void set_pp_selected_in(const Model& model, NodeIndex point, bool selected);
    void set_ps_selected_in(const Model& model, EdgeIndex segment, bool selected);
    // Whether the item in the graph slot is selected (none is when the slot is empty).
    bool pp_selected(NodeIndex point) const;
    bool ps_selected(EdgeIndex segment) const;
    const LevelItems& level_items(const Model& model);
    void send(lib_model::messenger::Msg msg) const { messenger_.notify_dispatcher(std::move(msg)); }

    lib_utils::Uuid id_;
    LevelKey level_;
    ModelHandle model_;
    SettingsHandle settings_;
    Messenger messenger_;
    DrawableStateMap drawable_states_;
    Selection selection_;
    InputModes modes_;
    LevelDrawing drawing_;
    OverlayCaches overlays_;
    SignInspectorWindows inspectors_;
    PasteFollow paste_;
    DestinationDropMarks destination_drop_;
    ViewportRenderContext render_context_{*this};

    ViewTransform view_;
    lib_model::units::LengthUnit length_unit_ = lib_model::units::LengthUnit::Meter;
    bool needs_initial_fit_ = true;
    double now_ = 0.0;
    Rect plan_rect_{{0.0f, 0.0f}, {1280.0f, 800.0f}};
    Id ui_mode_id_;
    InspectionState inspection_;
    std::optional<NodeIndex> hovered_pathpoint_;
    std::optional<SignKey> hovered_sign_;
    std::shared_ptr<lib_gui::plan::Clipboard> plan_clipboard_ = std::make_shared<lib_gui::plan::Clipboard>();
    // The level's lists, shared with the recording painter.
    std::shared_ptr<LevelItemIndex> items_ = std::make_shared<LevelItemIndex>();
    std::unique_ptr<PlanPainter> painter_;

    std::optional<views::inspection::SignOverlayRow> externally_hovered_sign_row_;
    // Whether the toolkit's theme was dark in the latest frame (the highlight colours).
    bool dark_theme_ = false;
    std::set<PathPointId> sign_message_hover_targets_;
    // The row hovered in this level's inspector windows in the latest frame.
    std::optional<views::inspection::SignOverlayRow> inspector_hovered_row_;
    std::set<lib_model::DestinationGroupId> sign_message_hover_destination_groups_;
};

}  // namespace lib_gui::plan::viewport
