#pragma once
// A level viewport: the interactive plan of one level. The level's drawing underneath,
// the path network and the signs on top, and the tools that edit them: pan and zoom,
// selection (click, Command-click, rectangle), dragging points and signs, turning a
// sign, chains of new segments, placing a new sign face, splitting a segment, Delete
// and Escape.
//
// The record keeps the view transform, the selection, the drawable states shared with
// the plan painter, the input modes (input/input_modes.hpp: the current mode of
// lib_gui/plan/ui_mode.hpp, its changes and the frame's input in it, reaching the
// viewport only through its `ModeHost`) and the interaction state. It reads the model and the settings
// under their read locks (never holding a lock across a call that sends or takes it
// again) and changes the project by sending commands over its messenger. Two changes
// skip the bus: the live drag of a single point or sign, frame by frame before the one
// command its release sends (whose old position is where the drag began), so the
// drag is one undo step.
//
// One header, a section per area; each area's functions are defined in its own source
// beside this header (construction and transform, modes, the frame and its messages,
// clicks and hover, input, selection and hit tests, group drags).
//
// Main thread only, always through the shared handle's write lock (the dock takes it
// around the frame).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/context_menu/level_plan_export.hpp"
#include "lib_gui/plan/drawable_state.hpp"
#include "lib_gui/plan/level_items.hpp"
#include "lib_gui/plan/plan_painter.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/plan/ui_mode.hpp"
#include "lib_gui/plan/viewport/drawing/level_drawing.hpp"
#include "lib_gui/plan/viewport/input/drag_previews.hpp"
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
#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/level/drawing.hpp"
#include "lib_model/path/path_point.hpp"
#include "lib_model/sign/sign.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/shared.hpp"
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

// How long a destination drag's pulse lasts.
inline constexpr double kDestinationDragPulseSeconds = 0.45;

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

class LevelViewport;
// The SVG of a viewport's selection, as the plan exporter draws it; an empty selection
// is an error.
using SelectionSvgSource = std::function<lib_utils::Result<SelectionSvg>(const LevelViewport&)>;

class LevelViewport final : public plan::PathnetOverlayContext {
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
    Id context_numeric_owner_id() const { return ui_mode_id.with("context-numeric"); }
    Id calibration_numeric_owner_id() const { return ui_mode_id.with("calibration-numeric"); }
    // Fits the level (its bounding rectangle) into `canvas` with the user's padding.
    void fit_to_canvas(const Rect& canvas);
    // Takes `unit` as the model's unit, keeping the plan's size on screen.
    void rescale_to_unit(lib_model::units::LengthUnit unit);
    // The base size of the plan symbols on screen: the project's base size factor times
    // the smaller side of the level's rectangle on screen; 7 when the level is gone.
    float current_base_shape_size() const;
    float current_base_shape_size(const Model& model, float base_size_factor) const;
    // The painter the frame paints with (a recording one until another is given).
    void set_plan_painter(std::unique_ptr<PlanPainter> painter) { painter_ = std::move(painter); }
    PlanPainter& plan_painter() { return *painter_; }

    // --- Modes (ui_mode_state.cpp; the modes themselves in input/input_modes.hpp) --------

    // The current mode, none when idle.
    const std::optional<UiMode>& ui_mode() const override { return modes_.current(); }
    // Changes the mode to `mode`, doing what the change asks (input/mode_change.hpp):
    // leaving a context menu or the calibration cancels its numeric edits (not while
    // it stays that menu or calibration), leaving a segment chain finishes its command
    // batch and entering one begins it ("history-create-path-segments"), leaving a
    // single drag for another mode sends its move; then asks for a repaint.
    void set_ui_mode(Context& ctx, UiMode mode) override;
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
    // Pulses handed over from the dictionary (input time `now`); entries older than
    // 0.45 s are dropped before each append.
    void add_destination_drag_pulse(const PathPointId& point, double now);
    void add_destination_sign_pulse(const SignKey& sign, double now);
    // Drains the messenger and handles what concerns this viewport.
    void check_and_handle_messages(Context& ctx);
    // Sends `msg` on the viewport's messenger (the context menus' commands).
    void send_message(lib_model::messenger::Msg msg) const { send(std::move(msg)); }
    // The frame's first step (before and after the messages): the drag previews end
    // once the model shows them, their sign is gone, or the model never took them
    // (input/drag_previews.hpp).
    void settle_drag_previews();
    // A length field floating on the line from `first` to `second` (a quarter of the
    // way), bound to `value`; the field's response.
    Response paint_line_dimension_popover(Context& ctx, Id id, std::optional<GuiColor> colour, float& value,
                                          lib_model::units::LengthUnit unit, Pos2 first, Pos2 second);

    // --- Pointer and keyboard input (level_viewport.cpp, ui_mode_state.cpp) --------------

    // The frame's input steps: panning with Space, zooming, gesture panning, then
    // `handle_input`, what the pointer and the keys do on the plan in the current mode
    // (input/input_modes.hpp: its clicks, drags and releases, the context click, Escape).
    void handle_pan_start_stop(Context& ctx, const FrameInput& input);
    void handle_zoom(const FrameInput& input, const Rect& canvas);
    void handle_gesture_pan(const FrameInput& input);
    lib_utils::Status handle_input(Context& ctx, const FrameInput& input, float r);

    // --- Selection and hit tests (selection/*.cpp) ---------------------------------------

    // What is selected (selection/selection.hpp).
    const Selection& selection() const { return selection_; }
    // Selects or deselects the item in the graph slot; nothing when the slot is empty.
    void set_pp_selected(NodeIndex point, bool selected);
    void set_ps_selected(EdgeIndex segment, bool selected);
    void select_sign(const SignKey& sign);
    void deselect_sign(const SignKey& sign);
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
    // The selection as the model holds it on this level (`resolve_selection`).
    ResolvedSelection resolved_selection(const Model& model) const { return resolve_selection(selection_, model, level_); }
    // The command deleting the selection, or none when nothing selected is left.
    std::optional<lib_model::commands::model::ModelCmd> build_group_delete_cmd(
        const lib_model::commands::CommandDescription& description) const;

    // --- Copy, cut, paste, copy as image (selection/clipboard.cpp) -----------------------

    // The buffer of the selection: the selected points, the selected segments with both
    // their ends, the selected signs with their decision points (each point once; items
    // the model no longer has are skipped), with bounds and centre. None when nothing
    // is selected.
    std::optional<lib_gui::plan::Clipboard> build_clipboard_from_selection() const;
    // Builds the buffer, makes it the shared plan clipboard's content and puts its
    // payload text (when it has one) on the system clipboard; false, changing nothing,
    // when nothing is selected.
    bool copy_selection_to_clipboard_with_os(Context& ctx);
    // The Copy command: the copy, then "notice-selection-copied", the selection cleared
    // and the mode left (nothing of that when nothing was copied).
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
    // The Copy-as-image command: the selection's SVG (`selection_svg_source`) drawn at
    // the GUI's pixels per point, at most 4096 pixels on its longer side, put on the
    // system clipboard ("notice-image-copied"); any failure does nothing.
    void copy_selection_as_image(Context& ctx);

    // --- Group drags (selection/group_drag.cpp) ------------------------------------------

    // `delta` limited so that `bounds` stays inside the level's rectangle, per axis;
    // (0, 0) when the level is gone.
    Vec2 clamp_group_delta(const Rect& bounds, Vec2 delta) const;

    // --- Align, distribute, group (selection/layout.cpp) ---------------------------------

    // The path points the selection moves (selected points and both ends of selected
    // segments, ascending id, each once) and its selected signs (ascending key text).
    SelectionMotionItems collect_selection_motion_items() const;
    // The command of a layout action over the selection; none for fewer than two
    // items or when nothing would move. The caller sends it.
    std::optional<lib_model::commands::model::ModelCmd> build_selection_command(LayoutAction action) const;
    // The target points touched by the selection (selected points, segment ends, the
    // decision points of selected signs), ascending id, each once.
    std::vector<PathPointId> selected_targetpoint_ids_for_grouping() const;
    // Creates a destination group of the destinations bound to those target points, or
    // selects the existing group of exactly them (with the builder's notice); false
    // when there is nothing to group.
    bool create_destination_group_from_selection();

    // --- Inspection overlays and hover state (overlay_state/*.cpp) -----------------------

    // The screen points of a route of this level's points; none for fewer than two
    // ids, an id that is gone or a point on another level.
    std::optional<std::vector<Pos2>> overlay_path_screen_points(std::span<const PathPointId> path) const;
    // A message hovered in another view (none: the hover ended).
    void set_externally_hovered_message(const std::optional<lib_model::SignMsgKey>& key);
    // The overlays' data kept per model revision (overlay_state/overlay_caches.hpp).
    OverlayCaches& overlays() { return overlays_; }
    // Each sign showing messages to `target` pulses (entries older than 0.45 s dropped
    // first).
    void pulse_signs_showing_target_messages(const PathPointId& target);

    // --- Sign inspector windows (sign_windows/*.cpp) ---------------------------------

    // The pin click on a sign: its window focused, else a new one opened beside the sign
    // and focused.
    void open_sign_inspector(const SignKey& sign);
    // The windows of one frame (after the plan), and the route highlight of the row
    // hovered in one of them.
    void show_sign_inspector_windows(Context& ctx);

    // --- Destination drop (destination_drop.cpp) ----------------------------------------

    // The destination exists and has no level or this viewport's level.
    bool can_drop_destination(const lib_model::DestinationId& destination) const;
    // The target point under the screen position (the point hit test with the current
    // base shape size); none over anything else.
    std::optional<PathPointId> destination_drop_target_at_screen_pos(float x, float y);
    // Places the destination at the screen position: a target point under it is bound
    // (`DestinationDropOntoTarget`; nothing sent when it is bound to the destination
    // already), elsewhere a new bound target point is made there
    // (`DestinationDropCreateTarget` with a fresh id); sent inside the open batch when
    // `in_batch`. The bound or new point's id; "Destination level does not match the
    // hovered level" when the destination can't be dropped here, or the model's lookup
    // error for a point that vanished.
    lib_utils::Result<PathPointId> apply_destination_drop(const lib_model::DestinationId& destination, bool in_batch,
                                                          float x, float y);
    // Records a pulse of the point at `now` after dropping the pulses older than 0.45 s.
    void trigger_destination_drag_pulse(const PathPointId& target, double now);
    // Set by the drag session every frame (none on every viewport but the hovered one).
    void set_destination_drag_hover_target(std::optional<PathPointId> target) {
        destination_drag_hover_target_ = std::move(target);
    }

    // --- The level's drawing (drawing/*.cpp) ---------------------------------------------

    // The drawing under the plan and its import (drawing/level_drawing.hpp).
    LevelDrawing& drawing() { return drawing_; }
    const LevelDrawing& drawing() const { return drawing_; }
    // Starts an import: discards a drawing an earlier import left waiting, enters
    // `LoadingDrawing` with the wait cursor and shows the open panel.
    void level_pick_and_load_drawing(Context& ctx);
    // Takes what the loader posted for the latest import (run by every frame): a drawing
    // starts `Calibration` with the help shown; a failed import only ends the mode.
    void take_loaded_drawings(Context& ctx);

    // The calibration view, run by the frame instead of the plan while the mode is
    // `Calibration`, inside the calibration's numeric edit scope.
    void handle_calibration(Context& ctx, const Rect& pane);
    void handle_calibration_inner(Context& ctx, const Rect& pane);
    // The confirmation dialog over the accepted rectangle; false when it ended the mode
    // ("x", cancel, or confirm).
    bool show_overlay_and_process_calibration_confirmation(Context& ctx, const Rect& pane,
                                                           lib_model::level::drawing::CalibrationInput& input);
    // Sends the command of a confirmed calibration (the waiting imported drawing
    // installed and calibrated, else the level's drawing recalibrated) and leaves the mode.
    void confirm_calibration(Context& ctx, const lib_model::level::drawing::CalibrationInput& input);
    // The help dialog; whether it stays open.
    bool show_calibration_help_modal(Context& ctx);
    void calibration_help_text(Context& ctx);

    // --- The render-context seam (level_viewport.cpp; the overlays in
    //     active_overlays.cpp) ------------------------------------------------------------

    LevelKey level_key() const override { return level_; }
    const ModelHandle& model() const override { return model_; }
    const SettingsHandle& settings() const override { return settings_; }
    const DrawableStateMap& drawable_states() const override { return drawable_states_; }
    DrawableProps drawable_props(const EntityId& item) const override;
    std::optional<DrawablePropsStamp> drawable_props_stamp() const override;
    bool drawable_props_changed_since(const DrawablePropsStamp& since, std::vector<EntityId>& out) const override;
    Pos2 effective_pathpoint_pos(NodeIndex point, Pos2 position) const override;
    Pos2 effective_sign_pos(const SignKey& sign, Pos2 position) const override;
    float effective_sign_rotation(const SignKey& sign, float rotation) const override;
    Pos2 model_to_screen_pos(Pos2 model) const override { return view.model_to_screen(model); }
    Pos2 screen_to_model_pos(Pos2 screen) const override { return view.screen_to_model(screen); }
    std::optional<PathPointId> destination_drag_hover_target() const override { return destination_drag_hover_target_; }
    bool sign_message_hover_target_contains(const PathPointId& target) const override;
    bool sign_message_hover_destination_group_contains(const lib_model::DestinationGroupId& group) const override;
    bool any_sign_message_hover_destination_group() const override;
    std::span<const PointPulse> destination_drag_pulses() const override { return destination_drag_pulses_; }
    std::span<const SignPulse> destination_sign_pulses() const override { return destination_sign_pulses_; }
    float model_to_screen_angle(float angle) const override { return ViewTransform::model_to_screen_angle(angle); }
    lib_utils::Uuid id() const override { return id_; }
    DrawableStateMap& drawable_states_mut() override { return drawable_states_; }
    std::optional<views::inspection::SignOverlayData> active_sign_overlay_data() override;
    void finalize_sign_overlay_frame(const SignKey& sign, bool label_engaged, bool label_held) override;
    std::shared_ptr<const views::inspection::TargetMessageOverlayData> active_target_message_overlay_data() override;
    void finalize_target_message_overlay_frame(const PathPointId& target, bool label_engaged,
                                               bool label_held) override;
    // The row hovered in this level's inspector windows (drawn after the plan: it is
    // highlighted from the next frame, under the inspection labels), else the message
    // hovered in another view.
    std::optional<views::inspection::SignOverlayRow> externally_hovered_sign_row() const override {
        return inspector_hovered_row_ ? inspector_hovered_row_ : externally_hovered_sign_row_;
    }
    void paint_sign_overlay_row_highlight(Painter& painter, const views::inspection::SignOverlayRow& row,
                                          float base_shape_size) override;

    // --- State ---------------------------------------------------------------------------

    ViewTransform view;
    lib_model::units::LengthUnit length_unit = lib_model::units::LengthUnit::Meter;
    bool needs_initial_fit = true;
    // Input time of the current frame (seconds).
    double now = 0.0;
    // The plan's rectangle on screen in the latest frame.
    Rect plan_rect{{0.0f, 0.0f}, {1280.0f, 800.0f}};
    // The id the viewport's toolkit items and numeric edit scopes derive theirs from.
    Id ui_mode_id;

    InspectionState inspection;
    std::optional<NodeIndex> hovered_pathpoint;
    std::optional<SignKey> hovered_sign;

    // The project's plan clipboard, shared by its viewports (the dock hands its handle
    // to each viewport it makes; a viewport made alone has one of its own).
    std::shared_ptr<lib_gui::plan::Clipboard> plan_clipboard = std::make_shared<lib_gui::plan::Clipboard>();
    // Where copy as image takes the selection's SVG from; none: nothing is copied.
    SelectionSvgSource selection_svg_source;

    // Set by the dock while a destination is dragged over the plan.
    bool destination_drag_active = false;

private:
    // The modes reach the viewport through it (viewport_mode_host.hpp).
    friend class ViewportModeHost;
    // The tests read the waiting paste through it (level_viewport_probe.hpp).
    friend struct LevelViewportProbe;

    // Abandons a calibration that was not confirmed.
    void abandon_calibration();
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
    // The turned sign's and the dragged group's previews.
    DragPreviews previews_;
    // A window of `sign` placed beside it inside `container` (the plan's rectangle) with
    // the base size `base_size`, its table sending through the viewport's messenger;
    // none when the sign or its type is missing.
    std::optional<SignInspectorWindowState> new_sign_inspector_window(const SignKey& sign, const Rect& container,
                                                                      float base_size);
    // Where a w × h window of `sign` opens: beside the sign's anchor (its group-drag
    // preview included) on the side its label points to, clamped into `container`.
    std::optional<Pos2> default_sign_inspector_position(const SignKey& sign, const Rect& container, float base_size,
                                                        float w, float h) const;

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
    std::vector<PointPulse> destination_drag_pulses_;
    std::vector<SignPulse> destination_sign_pulses_;
    std::optional<PathPointId> destination_drag_hover_target_;

};

}  // namespace lib_gui::plan::viewport
