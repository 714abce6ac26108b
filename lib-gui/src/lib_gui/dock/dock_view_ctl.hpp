#pragma once
// The dock controller: everything the project window's panes show (the level
// viewports, the two tables, the dictionary editor, the sign-face pane and the plan
// copy buffer they share), the operations that open, focus and close level tabs in the
// tile tree, and the tree's behaviour while it is drawn (titles, tabs, pane contents;
// dock_frame.cpp).
//
// The tree (`Tree`, tiles.hpp) is kept beside the controller by its owner and passed to
// every operation that reads or changes the arrangement. Main thread only. The
// controller owns its level viewports (each until its tab closes), its panes and the
// plan copy buffer; the others see a viewport through a pointer into the controller.
//
// The Edit commands (copy, cut, paste, copy as image, delete) act on one level plan of
// the dock (`edit_target`); the shell's command table runs them from the Edit menu and
// from their keyboard shortcuts alike (lib_gui/dock/level_edits.hpp).
//
// The destination drag (dock_destination_drag.cpp): the dock holds one drag session
// controller (plan/destination_drag/drag_session.hpp), made at the first drag with
// a messenger of its own on the project's bus (the placement batch is begun and
// finished through it). Per frame, in this order: `handle_destination_drag_shortcuts`,
// `show`, the floating windows and dialogs, then `handle_destination_drag_session`. While a session runs every level pane's viewport
// is told so before it is drawn, and leaves the pointer to the session.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "lib_gui/dock/pane_turns.hpp"
#include "lib_gui/dock/tiles.hpp"
#include "lib_gui/dock/tree_layout.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/sign_messages/sign_face_pane.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/destination_drag/drag_session.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_i18n/context.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}
namespace lib_gui::reports {
class MessageSchedulePane;
class SignBoqPane;
}  // namespace lib_gui::reports

namespace lib_gui::dock {

using lib_model::LevelKey;
using ModelHandle = lib_model::commands::ModelHandle;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;
using ClipboardHandle = std::shared_ptr<plan::Clipboard>;

// What one frame of the dock gives its host: the location plan export a level plan's
// menu asked for in that frame (none: not asked; the last one when several did).
struct DockFrame {
    std::optional<plan::context_menu::LevelPlanExportRequest> level_plan_export;
};

struct DockHandles {
    ModelHandle model;
    SettingsHandle settings;
    lib_model::messenger::MsgDispatcher* dispatcher = nullptr;
};

class DockViewCtl {
public:
    // The controller and a tree with the default layout: the schedule and sign-face
    // panes side by side (0.5) above the dictionary and bill-of-quantities tabs (0.75),
    // dictionary active. Builds, in this order, the clipboard, the schedule table, the
    // dictionary editor, the sign-face pane and the bill-of-quantities table.
    static std::pair<std::unique_ptr<DockViewCtl>, Tree> create(const DockHandles& handles);
    // The controller and the stored tree repaired: planner panes removed, the tree
    // simplified, a missing dictionary pane added, a viewport for every level pane,
    // the tables filtered to those levels. Never fails.
    static std::pair<std::unique_ptr<DockViewCtl>, Tree> try_from_deserialized_tree(Tree tree,
                                                                                    const DockHandles& handles);

    explicit DockViewCtl(const DockHandles& handles);
    // The viewports it holds forget what they read of it.
    ~DockViewCtl();
    DockViewCtl(const DockViewCtl&) = delete;
    DockViewCtl& operator=(const DockViewCtl&) = delete;

    // Shows the viewport's level in a tab: focuses an existing one (the viewport given
    // is dropped), else adds a tab beside the last active level tab (or the first level
    // tab shown, or any), or a new tab container left of everything (0.55).
    void open_level_tab(Tree& tree, std::unique_ptr<plan::viewport::LevelViewport> viewport);
    // Removes the level's tab and drops its viewport after ending its mode (with `ctx`,
    // when given); the released viewport's bus client id, none without a tab.
    std::optional<std::uint64_t> close_level_tab(Tree& tree, const LevelKey& level, Context* ctx);

    // The first level pane among the tiles shown.
    static std::optional<std::pair<TileId, LevelKey>> active_level_tile(const Tree& tree);
    // The level's viewport the dock holds (null: none); it lives until its tab closes.
    plan::viewport::LevelViewport* level_viewport_for_level_key(const LevelKey& level) const;
    bool clipboard_has_ovx() const;
    static bool replace_child_tile(Tree& tree, TileId parent, TileId old, TileId replacement);
    static const SimplificationOptions& dock_simplification_options();

    // One frame of the dock in the current window's remaining room.
    DockFrame show(Tree& tree, Context& ctx);
    // The same in `area` (tests place the dock themselves).
    DockFrame show_in(Tree& tree, Context& ctx, const Rect& area);
    // The level panes of the tiles shown, in the walk's order, with their rectangles of
    // the last layout and whether the toolkit saw the pointer over them in that frame.
    std::vector<plan::ShownLevelPane> shown_level_panes(const Tree& tree) const;

    // --- The destination drag (dock_destination_drag.cpp) ------------------------------
    // Hands a destination drag asked for by a dictionary (pane or window) to the drag
    // session: a running one ends first; the ids whose destinations exist start the
    // next (none: no session). A request is used up whether or not a session takes it.
    void start_destination_drag(std::vector<lib_model::DestinationId> destinations);
    // Ends the session, finishing its placement batch when one was begun.
    void cancel_destination_drag();
    // Escape without modifiers while a session runs ends it; true then (the key used).
    bool handle_destination_drag_shortcuts(Context& ctx);
    // The session's frame step: the level under the pointer, a drop on release or a
    // placement on click, the card painted beside the pointer.
    void handle_destination_drag_session(const Tree& tree, Context& ctx);
    const std::optional<plan::destination_drag::DestinationDragSession>& destination_drag() const;
    bool destination_drag_active() const { return destination_drag_ && destination_drag_->active(); }

    // --- Behaviour (dock_behaviour.cpp) --------------------------------------------------
    // The title of a tile: a pane's, "pane-group" for a container, "pane-missing" when absent.
    std::string tile_title(const Tree& tree, TileId id) const;
    std::string pane_title(const Pane& pane) const;
    // Only level tabs close.
    static bool is_tab_closable(const Tree& tree, TileId id);
    // A level tab's close button: asks the project to close it (through the viewport's
    // own messenger); the tab stays until the project does.
    void on_tab_close(const Tree& tree, TileId id) const;
    // Remembers the level of a tab or canvas the user clicked, dragged or focused.
    void note_level_used(const Tree& tree, TileId id);
    // Hands the dictionary editor's pulses to every viewport (time `now`); whether
    // there were any.
    bool deliver_dictionary_pulses(double now);

    // The table panes' level filter: the open levels, or every level when none is open.
    void update_level_filters();

    // From the next frame on the panes take turns at their first frame (pane_turns.hpp);
    // the shell asks for it when it installs an opened project.
    void take_turns_at_first_frames();
    bool panes_taking_turns() const { return pane_turns_.has_value(); }

    editors::dest_dict_editor::DestinationDictionaryEditor& dictionary_editor() { return dictionary_editor_; }
    const ClipboardHandle& clipboard() const { return clipboard_; }
    reports::MessageSchedulePane& message_schedule() { return *message_schedule_; }
    reports::SignBoqPane& sign_boq() { return *sign_boq_; }
    const DockHandles& handles() const { return handles_; }

    lib_i18n::UiContext ui_context = i18n::fallback_context();
    std::optional<LevelKey> last_active_level;
    // The last frame's layout, for the tests and the clipboard's use of the shown level.
    DockLayout last_layout;

private:
    // The frame's parts (dock_frame.cpp).
    void draw_tab_bar(Tree& tree, Context& ctx, TileId tabs_id, const Rect& bar);
    // Draws one pane; what its frame asks of the host goes into `frame`.
    void draw_pane(Context& ctx, TileId id, const Pane& pane, const Rect& rect, DockFrame& frame);
    void handle_splitters(Tree& tree, Context& ctx);
    // The least size of a pane for the layout: every pane's tile at least the metrics'
    // tile size, the schedule as wide as its table's columns, the sign-face pane as wide
    // as `sign_face_width`, the dictionary as high as its two tables ask.
    Vec2 pane_minimum(const Tree& tree, TileId id, float sign_face_width) const;
    // The frame's layout in `area`: the sign-face pane as wide as all its columns need
    // while the level plans keep at least `kPlansLeastShare` of the area's width with it,
    // else only as wide as its toolbar and its columns up to the Message column need.
    DockLayout lay_out(const Tree& tree, const Rect& area) const;
    void handle_tab_drag(Tree& tree, Context& ctx);
    // Gives the viewport the dock's plan clipboard and its selection's SVG for copy as image.
    void adopt_viewport(plan::viewport::LevelViewport& shown);
    std::vector<plan::viewport::LevelViewport*> viewport_list() const;
    plan::destination_drag::DestinationDragController& drag_controller();

    DockHandles handles_;
    DockMetrics metrics_;
    ClipboardHandle clipboard_ = std::make_shared<plan::Clipboard>();
    std::unique_ptr<reports::MessageSchedulePane> message_schedule_;
    editors::dest_dict_editor::DestinationDictionaryEditor dictionary_editor_;
    editors::sign_messages::SignFaceTabVc sign_face_;
    std::unique_ptr<reports::SignBoqPane> sign_boq_;
    std::map<LevelKey, std::unique_ptr<plan::viewport::LevelViewport>> level_viewports_;
    // The destination drag's controller, made at the first drag.
    std::optional<plan::destination_drag::DestinationDragController> destination_drag_;
    // The level panes the toolkit saw the pointer over in the last frame.
    std::set<TileId> level_panes_under_pointer_;
    // The panes' turns at their first frame, while they last, and the atlas builds the
    // last frame saw (a build since then made this frame's start heavy).
    std::optional<PaneTurns> pane_turns_;
    std::uint64_t font_builds_seen_ = 0;

    // Drags in progress: a tab (its tile) and a splitter (the container and border).
    std::optional<TileId> dragged_tab_;
    std::optional<Splitter> dragged_splitter_;
    // What the schedule and the dictionary panes needed in the last frame they were
    // drawn (0 before then).
    float schedule_min_width_ = 0.0f;
    float dictionary_min_height_ = 0.0f;
    // What the sign-face pane needed in the last frame it was drawn: its width with
    // every column, and with its toolbar and headers up to the Message column whole.
    float sign_face_columns_width_ = 0.0f;
    float sign_face_header_width_ = 0.0f;
};

}  // namespace lib_gui::dock
