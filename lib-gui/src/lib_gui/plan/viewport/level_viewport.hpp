#pragma once
// A level viewport: the interactive plan of one level. The level's drawing underneath,
// the path network and the signs on top, and the tools that edit them: pan and zoom,
// selection (click, Command-click, rectangle), dragging points and signs, turning a
// sign, chains of new segments, placing a new sign face, splitting a segment, Delete
// and Escape.
//
// The record keeps the view transform, the selection, the drawable states shared with
// the plan painter and the interaction state; the current mode lives in the GUI memory
// under `ui_mode_id` (lib_gui/plan/ui_mode.hpp). It reads the model and the settings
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
#include "lib_gui/plan/viewport/drawing/drawing_load.hpp"
#include "lib_gui/plan/viewport/input/frame_input.hpp"
#include "lib_gui/plan/viewport/inspector_windows/inspector_window.hpp"
#include "lib_gui/plan/viewport/interaction_state.hpp"
#include "lib_gui/plan/viewport/overlay_state/overlay_state.hpp"
#include "lib_gui/plan/viewport/overlay_state/target_overlay_builds.hpp"
#include "lib_gui/plan/viewport/selection/layout.hpp"
#include "lib_gui/plan/viewport/selection/plan_clipboard.hpp"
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

// A move whose squared length is at most this counts as no move.
inline constexpr float kUnchangedSquaredLength = 1.1920929e-7f;
// How long a destination drag's pulse lasts.
inline constexpr double kDestinationDragPulseSeconds = 0.45;
// How long a paste keeps its items selected.
inline constexpr double kPasteReselectSeconds = 0.75;
// How long a paste may wait for its items before it is given up (the paste failed).
inline constexpr double kPasteResolveTimeoutSeconds = 3.0;
// How long a sent group move may wait for the model before its preview is dropped (the
// command failed).
inline constexpr double kGroupMovePreviewTimeoutSeconds = 2.0;
// How long a sent rotation may wait for the model before its preview is dropped (the
// command failed).
inline constexpr double kRotationPreviewTimeoutSeconds = 2.0;

// The split payload read from the model: the segment's start and end and its direction.
struct SegmentSplitGeometry {
    Pos2 start;
    Pos2 end;
    Vec2 direction;
    bool operator==(const SegmentSplitGeometry&) const = default;
};

// The selected items that are still what the user selected: path points and segments
// whose slot still holds an item of this level marked selected (a slot freed by a
// removal may hold a later item), and signs present on this level. Pointers into the
// model, valid while the caller holds its read lock.
struct ResolvedSelection {
    struct Point {
        NodeIndex index;
        const lib_model::path::PathPoint* point = nullptr;
    };
    struct Segment {
        EdgeIndex index;
        const lib_model::path::PathSegment* segment = nullptr;
        const lib_model::path::PathPoint* first = nullptr;
        const lib_model::path::PathPoint* second = nullptr;
    };
    struct Sign {
        SignKey key;
        const lib_model::sign::Sign* sign = nullptr;
    };
    std::vector<Point> points;      // ascending index
    std::vector<Segment> segments;  // ascending index
    std::vector<Sign> signs;        // key order
};

class LevelViewport;
// The SVG of a viewport's selection, as the plan exporter draws it; an empty selection
// is an error.
using SelectionSvgSource = std::function<lib_utils::Result<SelectionSvg>(const LevelViewport&)>;

// The extensions the drawing import offers: "png", "jpg", "jpeg", "webp", "tiff", "svg".
const std::vector<std::string>& drawing_import_extensions();
// The loader thread's work for import number `import` of `level`: the file read (or
// the panel's cancel), the "notice-drawing-loading" notice, the drawing decoded by its
// extension and its colour image made. Reads the model under its read lock only.
DrawingLoadOutcome load_drawing_for_level(std::uint64_t import, lib_utils::file_loader::LoadOutcome outcome,
                                          const ModelHandle& model, const LevelKey& level);

// The destinations and groups a display reference names: a group's member
// destinations and the group itself, or the one destination.
std::pair<std::set<lib_model::DestinationId>, std::set<lib_model::DestinationGroupId>>
destination_ids_and_groups_for_display_ref(const Model& model,
                                           const lib_model::dest_dict::model::DestinationNodeRef& reference);

class LevelViewport final : public plan::PathnetOverlayContext {
public:
    // --- Construction, transform, title (level_viewport.cpp) ---------------------------

    // A new viewport of `level` in a shared handle: a random id, its mode id made from
    // "{id}_ui_mode", the model's length unit, a messenger registered with `dispatcher`
    // after every earlier client, an empty selection, scale (1, −1), offset (0, 0), and
    // the first shown frame fitting the level. No mode is stored.
    static lib_utils::Shared<LevelViewport> create(const LevelKey& level, ModelHandle model, SettingsHandle settings,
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

    // --- Modes (ui_mode_state.cpp) --------------------------------------------------------

    // The mode stored for this viewport, none when idle.
    std::optional<UiMode> current_ui_mode(Context& ctx) const { return UiMode::get_ctx_ui_mode(ctx, ui_mode_id); }
    // The transition from the stored mode to `mode`: leaving a context menu or the
    // calibration cancels its numeric edits (not while it stays that menu or
    // calibration), leaving a segment chain finishes its command batch and entering one
    // begins it ("history-create-path-segments"), leaving a single drag for another
    // mode sends its move; then stores `mode` and asks for a repaint.
    void set_ui_mode(Context& ctx, UiMode mode) override;
    // Leaves the current mode: finishes a segment chain's batch, cancels a menu's or
    // the calibration's edits (abandoning an unconfirmed drawing), ends a single drag
    // with its move command, drops an unsent rotation preview; default cursor, repaint.
    void exit_ui_mode(Context& ctx);
    void begin_new_sign_face_step_position(Context& ctx, NodeIndex point, lib_model::sign::SignPrototype request,
                                           Pos2 position);
    // The segment's ends read from the model; the model's error when the segment or an
    // end is missing.
    lib_utils::Result<SegmentSplitGeometry> prepare_ui_mode_new_pp_by_splitting_ps(EdgeIndex segment) const;

    // --- The frame and its messages (widget.cpp, messages.cpp) ---------------------------

    // One frame of the plan in the available space of the current window: messages,
    // transform, input, drawing, painter, inspector windows, context menu. Returns the
    // canvas's response.
    Response ui(Context& ctx);
    // The same with an input snapshot given by the caller (tests, benchmarks); the
    // canvas is `canvas` and nothing is allocated in the toolkit's layout.
    Response run_frame(Context& ctx, const Rect& canvas, const Response& response, const FrameInput& input);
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
    // Drops a sent rotation preview once the model shows it, its sign is gone, or the
    // model never took it (the command failed).
    void sync_pending_sign_rotation_preview();
    // Ends a group drag's preview once the model shows the moved positions.
    void sync_pending_group_drag_preview();
    // A length field floating on the line from `first` to `second` (a quarter of the
    // way), bound to `value`; the field's response.
    Response paint_line_dimension_popover(Context& ctx, Id id, std::optional<GuiColor> colour, float& value,
                                          lib_model::units::LengthUnit unit, Pos2 first, Pos2 second);

    // --- Primary clicks and hover (click.cpp) --------------------------------------------

    void handle_primary_click_event(Context& ctx, const FrameInput& input, const std::optional<UiMode>& mode,
                                    Pos2 p, float r);
    void handle_hover_state(Context& ctx, const std::optional<UiMode>& mode, Pos2 p, float r);
    // The rotation of a new face turned towards `pointer`: the angle on screen rounded
    // to 15 degrees; `previous` when the pointer is on the face's position.
    float new_face_rotation(Pos2 face_screen_pos, Pos2 pointer, float previous) const;

    // --- Pointer and keyboard input (input/*.cpp) ----------------------------------------

    void handle_pan_start_stop(Context& ctx, const FrameInput& input);
    void handle_zoom(const FrameInput& input, const Rect& canvas);
    void handle_gesture_pan(Context& ctx, const FrameInput& input);
    lib_utils::Status handle_input(Context& ctx, const FrameInput& input, float r);
    // Command (Control) held, other modifiers allowed.
    static bool should_multi_select(const FrameInput& input) { return input.modifiers.ctrl; }
    // Shift held without Command.
    static bool shift_test(const FrameInput& input) { return input.modifiers.shift && !input.modifiers.ctrl; }
    // Option and Command held (Alt and Control), Shift not.
    static bool should_pin_inspection_overlay(const FrameInput& input) {
        return input.modifiers.alt && input.modifiers.ctrl && !input.modifiers.shift;
    }
    // The preview angle of a rotation drag: the pointer's direction from the press on
    // screen, in steps of 5 degrees, as a model angle.
    static float rotation_preview_angle(Pos2 press_pos, Pos2 pointer);

    // --- Selection and hit tests (selection/*.cpp) ---------------------------------------

    void set_pp_selected(NodeIndex point, bool selected);
    void set_ps_selected(EdgeIndex segment, bool selected);
    void select_sign(const SignKey& sign);
    void deselect_sign(const SignKey& sign);
    void deselect_all_signs();
    // Empties the selection (flags and sets), closes the inspection overlay, announces
    // "no sign" when asked, and ends any group drag and its preview.
    void clear_all_selection(bool announce);
    std::optional<NodeIndex> pathpoint_by_screen_pos(Pos2 p, float r);
    std::optional<EdgeIndex> pathsegment_by_screen_pos(Pos2 p, float r);
    std::optional<SignKey> sign_by_screen_pos(Pos2 p, float r);
    bool selection_hit_test(Pos2 p, float r);
    std::optional<PathPointId> targetpoint_id_for_index(NodeIndex point) const;
    void update_group_selection_mode(Context& ctx);
    void delete_selected_objects(Context& ctx);
    ResolvedSelection resolved_selection(const Model& model) const;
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

    // Starts a group drag of the selection at `press`; false when nothing can move.
    bool start_group_drag(Context& ctx, Pos2 press);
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

    // The target points on this level and the destination groups that a message's
    // destination reference names (none for an identification message).
    std::pair<std::set<PathPointId>, std::set<lib_model::DestinationGroupId>> sign_message_hover_targets_for_level(
        const Model& model, const lib_model::sign_msg::SignMsgType& message) const;
    // The screen points of a route of this level's points; none for fewer than two
    // ids, an id that is gone or a point on another level.
    std::optional<std::vector<Pos2>> overlay_path_screen_points(std::span<const PathPointId> path) const;
    // A message hovered in another view (none: the hover ended).
    void set_externally_hovered_message(const std::optional<lib_model::SignMsgKey>& key);
    // The target overlay's data (none: it cannot be built), cached per model revision
    // while its target and level stay: the frames between share it, uncopied. Built
    // here when the cache does not hold it.
    std::shared_ptr<const inspection::TargetMessageOverlayData> build_target_message_overlay_data(const PathPointId& target,
                                                                                                  bool pinned) const;
    // What a frame shows of the target overlay: the cached data when current; else,
    // while it is built off the frame (target_overlay_builds.hpp), the cached data of
    // the same target built from an earlier model, or none, with `building` set.
    struct TargetOverlayForFrame {
        std::shared_ptr<const inspection::TargetMessageOverlayData> data;
        bool building = false;
    };
    TargetOverlayForFrame target_message_overlay_for_frame(const PathPointId& target, bool pinned);
    // Whether frames build the target overlay off the frame (on by default) or in the
    // frame that asks for it.
    void set_target_overlays_built_off_frame(bool off_frame) { target_overlays_off_frame_ = off_frame; }
    // The threads a target overlay's build off the frame takes (target_overlay_builds.hpp).
    void set_target_overlay_build_threads(std::size_t threads) { target_overlay_builds_.set_threads(threads); }
    // Waits for the target overlay being built off the frame, if any, and installs it.
    void wait_for_target_overlay_build();
    // Waits until the running build off the frame, if any, has ended; the next frame
    // installs it.
    void wait_for_target_overlay_build_end() { target_overlay_builds_.wait_ended(); }
    // The sign overlay's data, cached per model revision while its sign stays (its
    // route plans take far longer than a frame).
    std::optional<inspection::SignOverlayData> build_sign_overlay_data(const SignKey& sign) const;
    // Each sign showing messages to `target` pulses (entries older than 0.45 s dropped
    // first).
    void pulse_signs_showing_target_messages(const PathPointId& target);

    // --- Sign inspector windows (inspector_windows/*.cpp) ---------------------------------

    // A window of `sign` placed beside it inside `container` (the plan's rectangle) with
    // the base size `base_size`; none when the sign or its type is missing.
    std::optional<SignInspectorWindowState> new_sign_inspector_window(const SignKey& sign, const Rect& container,
                                                                      float base_size);
    // Where a w × h window of `sign` opens: beside the sign's anchor (its group-drag
    // preview included) on the side its label points to, clamped into `container`.
    std::optional<Pos2> default_sign_inspector_position(const SignKey& sign, const Rect& container, float base_size,
                                                        float w, float h) const;
    // Brings the sign's window to the top and focuses it; false when it has none.
    bool focus_sign_inspector(const SignKey& sign);
    // Removes every window of the sign; the focus goes to the last remaining window.
    void close_sign_inspector(const SignKey& sign);
    // The pin click on a sign: its window focused, else a new one opened and focused.
    void open_sign_inspector(const SignKey& sign);
    // Every window's table selects the messages leading to `target` (or naming `node`).
    void select_sign_inspector_messages_for_target(const PathPointId& target);
    void select_sign_inspector_messages_for_destination(const lib_model::dest_dict::model::DestinationNodeRef& node);
    // The windows of one frame (after the plan): placement, moving, the table, the
    // leader lines, the row hover, focus and closing.
    void show_sign_inspector_windows(Context& ctx);
    // Escape closes the focused window when no text field, popup or modal dialog has
    // the keyboard; true when it did.
    bool close_focused_sign_inspector_with_escape(Context& ctx, const FrameInput& input);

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

    // Starts an import: discards a drawing an earlier import left waiting, enters
    // `LoadingDrawing` with the wait cursor and shows the open panel ("drawing-image-files");
    // the picked file is read and decoded on a loader thread, which posts the outcome
    // and wakes the loop. Main thread.
    void level_pick_and_load_drawing(Context& ctx);
    // Takes what the loader posted for the latest import (run by every frame): a
    // drawing goes into `pending_drawing`, its texture is uploaded and `Calibration`
    // starts with the help shown ("notice-drawing-loaded"); an undecodable file gives
    // "notice-drawing-load-failed"; a cancelled panel or unreadable file only ends the
    // mode.
    void take_loaded_drawings(Context& ctx);
    // Empties `pending_drawing`; when it held a drawing, marks the texture dirty.
    void discard_pending_drawing();
    // The texture to show: the pending drawing's, else the level's drawing's. Rebuilt
    // when dirty; an SVG is rasterised (at most 8000 pixels a side) and a raster image
    // converted on a builder thread, so a new texture may take a few frames, during
    // which `drawing_texture_building` is true and the earlier texture stays. The colour
    // image then goes up as tiles of at most `kDrawingTileSide` pixels a side, one tile's
    // texture made a frame and its rows sent in bands, one band a frame, and is shown
    // once every tile is complete (`drawing_texture_building` stays true meanwhile, with
    // no texture shown). The id stands for the whole drawing (its first tile's texture).
    std::optional<TextureId> level_drawing_texture(Context& ctx);
    bool drawing_texture_building() const { return texture_building_ || drawing_upload_.has_value(); }
    // The current texture's size in pixels; (0, 0) without one.
    Vec2 drawing_texture_size() const;
    // Paints the drawing's texture stretched over `rect`, tile by tile.
    void paint_drawing_texture(Painter& painter, const Rect& rect) const;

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
    Pos2 effective_pathpoint_pos(NodeIndex point, Pos2 position) const override;
    Pos2 effective_sign_pos(const SignKey& sign, Pos2 position) const override;
    float effective_sign_rotation(const SignKey& sign, float rotation) const override;
    Pos2 model_to_screen_pos(Pos2 model) const override { return view.model_to_screen(model); }
    Pos2 screen_to_model_pos(Pos2 screen) const override { return view.screen_to_model(screen); }
    std::optional<PathPointId> destination_drag_hover_target() const override { return destination_drag_hover_target_; }
    bool sign_message_hover_target_contains(const PathPointId& target) const override;
    bool sign_message_hover_destination_group_contains(const lib_model::DestinationGroupId& group) const override;
    std::span<const PointPulse> destination_drag_pulses() const override { return destination_drag_pulses_; }
    std::span<const SignPulse> destination_sign_pulses() const override { return destination_sign_pulses_; }
    float model_to_screen_angle(float angle) const override { return ViewTransform::model_to_screen_angle(angle); }
    lib_utils::Uuid id() const override { return id_; }
    DrawableStateMap& drawable_states_mut() override { return drawable_states_; }
    std::optional<UiMode> ui_mode(Context& ctx) const override { return current_ui_mode(ctx); }
    std::optional<inspection::SignOverlayData> active_sign_overlay_data() override;
    void finalize_sign_overlay_frame(const SignKey& sign, bool label_engaged, bool label_held) override;
    std::shared_ptr<const inspection::TargetMessageOverlayData> active_target_message_overlay_data() override;
    void finalize_target_message_overlay_frame(const PathPointId& target, bool label_engaged,
                                               bool label_held) override;
    // The row hovered in this level's inspector windows (drawn after the plan: it is
    // highlighted from the next frame, under the inspection labels), else the message
    // hovered in another view.
    std::optional<inspection::SignOverlayRow> externally_hovered_sign_row() const override {
        return inspector_hovered_row_ ? inspector_hovered_row_ : externally_hovered_sign_row_;
    }
    void paint_sign_overlay_row_highlight(Painter& painter, const inspection::SignOverlayRow& row, float base_shape_size) override;

    // --- State ---------------------------------------------------------------------------

    ViewTransform view;
    lib_model::units::LengthUnit length_unit = lib_model::units::LengthUnit::Meter;
    bool needs_initial_fit = true;
    // Input time of the current frame (seconds).
    double now = 0.0;
    // The plan's rectangle on screen in the latest frame.
    Rect plan_rect{{0.0f, 0.0f}, {1280.0f, 800.0f}};
    Id ui_mode_id;

    Selection selection;
    InspectionState inspection;
    std::optional<NodeIndex> hovered_pathpoint;
    std::optional<SignKey> hovered_sign;
    std::optional<PendingSignRotation> pending_sign_rotation;
    std::optional<GroupDragState> group_drag;
    bool group_drag_preview_pending = false;
    // Input time at which the pending group move was sent.
    double group_drag_sent_at = 0.0;

    // The project's plan clipboard, shared by its viewports (the dock hands its handle
    // to each viewport it makes; a viewport made alone has one of its own).
    lib_utils::Shared<lib_gui::plan::Clipboard> plan_clipboard;
    // Where copy as image takes the selection's SVG from; none: nothing is copied.
    SelectionSvgSource selection_svg_source;

    std::optional<PasteSelection> paste_selection;
    std::optional<PasteSelection> last_paste_selection;
    std::optional<double> paste_reselect_until;
    std::optional<double> ignore_external_selection_until;

    std::vector<SignInspectorWindowState> sign_inspectors;  // drawing order, the last on top
    std::optional<SignKey> focused_sign_inspector;
    bool calibration_committed = false;
    // The location plan export the level menu asked for last; the shell's report
    // dialog takes it.
    std::optional<context_menu::LevelPlanExportRequest> report_dialog;
    // Set by the dock while a destination is dragged over the plan.
    bool destination_drag_active = false;

    // The level's drawing: the slot the drawing loader fills (its own lock), whether
    // the texture must be rebuilt (set from any thread), and the texture.
    lib_utils::Shared<std::optional<lib_model::level::drawing::Drawing>> pending_drawing;
    std::shared_ptr<std::atomic<bool>> drawing_texture_dirty = std::make_shared<std::atomic<bool>>(false);
    std::optional<TextureId> drawing_texture;

private:
    // The mode change without the repaint request (shared by `set_ui_mode`).
    void transition_to(Context& ctx, const std::optional<UiMode>& old, UiMode mode);
    // Sends the command that ends a single drag (`MovePathPoint` or `MoveSign`) and
    // clears the item's dragged flag; nothing when the item is gone.
    void finish_single_drag(const UiMode& drag);
    // A comment typed into a closing path point menu is sent, not lost.
    void flush_menu_comment(Context& ctx, const UiMode::ContextMenu& menu);
    // Abandons a calibration that was not confirmed.
    void abandon_calibration();
    // The frame's steps after the canvas is known.
    void frame_messages_and_transform(Context& ctx, const Rect& canvas);
    void frame_input_steps(Context& ctx, const Rect& canvas, const FrameInput& input, float r);
    void frame_paint(Context& ctx, const Rect& canvas, float r);
    // handle_input's steps.
    void follow_paste(Context& ctx);
    void handle_drag_start(Context& ctx, const FrameInput& input, float r, lib_utils::Status& status);
    lib_utils::Status handle_drag_update(Context& ctx, const FrameInput& input, const UiMode& mode);
    void handle_drag_release(Context& ctx, const UiMode& mode);
    void handle_context_click(Context& ctx, Pos2 p, float r);
    void handle_escape(Context& ctx, const FrameInput& input, const std::optional<UiMode>& mode);
    void handle_calibration_rectangle(Context& ctx, const FrameInput& input, UiMode::Calibration calibration);
    void release_group_drag();
    void release_rectangle_selection(Context& ctx, const UiMode::RectangleSelection& rectangle);
    // Selection helpers under a model lock the caller holds.
    void set_pp_selected_in(const Model& model, NodeIndex point, bool selected);
    void set_ps_selected_in(const Model& model, EdgeIndex segment, bool selected);
    const LevelItems& level_items(const Model& model);
    void send(lib_model::messenger::Msg msg) const { messenger_.notify_dispatcher(std::move(msg)); }
    // The drawing texture's steps: a finished colour image uploaded (or its error
    // logged), and a new build started for the current content.
    void install_drawing_image(Context& ctx, const std::string& name,
                               lib_utils::Result<std::shared_ptr<const lib_utils::image::DynamicImage>> image);
    void start_drawing_texture_build(Context& ctx);
    // Makes the next tile's texture or sends the next band of rows of the drawing being
    // uploaded (once a frame); shows the drawing once complete.
    void continue_drawing_upload(Context& ctx);

    lib_utils::Uuid id_;
    LevelKey level_;
    ModelHandle model_;
    SettingsHandle settings_;
    Messenger messenger_;
    DrawableStateMap drawable_states_;
    // The level's lists, shared with the recording painter.
    std::shared_ptr<LevelItemIndex> items_ = std::make_shared<LevelItemIndex>();
    std::unique_ptr<PlanPainter> painter_;

    std::optional<double> paste_pending_since_;
    std::optional<inspection::SignOverlayRow> externally_hovered_sign_row_;
    // Whether the toolkit's theme was dark in the latest frame (the highlight colours).
    bool dark_theme_ = false;
    // The latest target overlay built, for its target, pin, level and model revision.
    struct TargetOverlayCache {
        PathPointId target;
        bool pinned = false;
        std::uint64_t revision = 0;
        std::shared_ptr<const inspection::TargetMessageOverlayData> data;
    };
    mutable std::optional<TargetOverlayCache> target_overlay_cache_;
    // The cache's data with the pin asked for (one copy when the pin changed).
    std::shared_ptr<const inspection::TargetMessageOverlayData> pinned_target_overlay(bool pinned) const;
    // Installs a build finished off the frame into the cache.
    void install_target_overlay(BuiltTargetOverlay built);
    TargetOverlayBuilds target_overlay_builds_;
    bool target_overlays_off_frame_ = true;
    // The toolkit's repaint handle, for builds that end between frames.
    std::shared_ptr<Repaint> repaint_;
    // The latest sign overlay built, for its sign and model revision.
    struct SignOverlayCache {
        SignKey sign;
        std::uint64_t revision = 0;
        std::optional<inspection::SignOverlayData> data;
    };
    mutable std::optional<SignOverlayCache> sign_overlay_cache_;
    std::set<PathPointId> sign_message_hover_targets_;
    std::set<PathPointId> inspector_hover_targets_;
    std::optional<inspection::SignOverlayRow> inspector_hovered_row_;
    std::optional<lib_model::SignMsgKey> inspector_hovered_message_;
    std::set<lib_model::DestinationGroupId> sign_message_hover_destination_groups_;
    std::set<lib_model::DestinationGroupId> inspector_hover_destination_groups_;
    std::vector<PointPulse> destination_drag_pulses_;
    std::vector<SignPulse> destination_sign_pulses_;
    std::optional<PathPointId> destination_drag_hover_target_;

    // Imports: the latest import's number and the loader threads' channel (sender, receiver).
    std::uint64_t drawing_import_ = 0;
    std::pair<lib_utils::Sender<DrawingLoadOutcome>, lib_utils::Receiver<DrawingLoadOutcome>> drawing_loads_ =
        lib_utils::channel<DrawingLoadOutcome>();
    // The texture: the tiles that own it, the number of the content it was built
    // for, whether a build runs, and whether the current content has had its build.
    TiledTexture drawing_tiles_;
    std::uint64_t texture_generation_ = 0;
    bool texture_building_ = false;
    bool texture_settled_ = false;
    // The texture on its way up, and the frame that made its latest tile or band.
    std::optional<TiledUpload> drawing_upload_;
    std::optional<std::uint64_t> drawing_upload_frame_;
    std::pair<lib_utils::Sender<DrawingImageBuild>, lib_utils::Receiver<DrawingImageBuild>> texture_builds_ =
        lib_utils::channel<DrawingImageBuild>();
};

}  // namespace lib_gui::plan::viewport
