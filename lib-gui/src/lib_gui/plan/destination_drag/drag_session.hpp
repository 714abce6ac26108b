#pragma once
// The destination drag session: destinations dragged out of the dictionary editor (a
// dock pane or its floating window) across the dock onto a level's plan. The dock
// holds one `DestinationDragController` and runs it every frame: the Escape shortcut
// before the dock is shown (`handle_destination_drag_shortcuts`), the session's step
// after every pane, window and dialog of the frame (`handle_destination_drag_session`).
//
// One destination is dropped by releasing the pointer over a plan; several are placed
// one after another by clicks (placement mode), all inside one command batch
// "history-drop-target-destinations". The batch is begun and finished through the
// controller's own messenger (the project's), never through a level viewport's, so it
// is finished also when the last level tab closed meanwhile: no batch stays open.
// The placement itself is the hovered viewport's (`viewport::apply_destination_drop`).
//
// Per frame: destinations deleted meanwhile leave the list (the session ends with the
// last one); the hovered level is the first shown level pane whose rectangle holds the
// pointer (and whose area the toolkit sees under it); its viewport gives the target
// point under the pointer when the first destination can be dropped there, which every
// other viewport forgets; then a release (dragging) or a primary click (placing) acts;
// then the card is painted beside the pointer (drag_card.hpp).
//
// Main thread. The model is read under its read lock, one viewport's lock is held at a
// time and only for one call.

#include <optional>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/destination_drag/drag_card.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/presentation/text_render.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::destination_drag {

struct DestinationDragSession {
    // Still to be placed, the next first; never empty.
    std::vector<lib_model::DestinationId> destination_ids;
    // A drag of several released over a plan: the destinations are placed by clicks.
    bool placement_mode = false;
    // The placement's command batch was begun.
    bool batch_open = false;
    bool operator==(const DestinationDragSession&) const = default;
};

// The frame's pointer as the session reads it.
struct DragPointerInput {
    // The latest known pointer position.
    std::optional<Pos2> pointer;
    bool primary_clicked = false;  // pressed and released without a drag
    bool any_released = false;     // any button went up
    double time = 0.0;             // the frame's input time (seconds)
};

// What the step leaves to paint: the card's text at the pointer.
struct DragCardPaint {
    Pos2 pointer;
    DragCardText text;
};

class DestinationDragController {
public:
    DestinationDragController(lib_model::commands::ModelHandle model, lib_model::messenger::Messenger messenger);

    const std::optional<DestinationDragSession>& destination_drag() const { return session_; }
    bool active() const { return session_.has_value(); }

    // Ends a running session, then starts one with the ids whose destinations exist
    // (in their order); none exist: no session.
    void start_destination_drag(const std::vector<lib_model::DestinationId>& ids, const DockLevelViews& views);
    // Ends the session: finishes its batch when one was begun, and clears every
    // viewport's drag flag and hover target.
    void cancel_destination_drag(const DockLevelViews& views);
    // Escape without modifiers while a session runs: the key is used, the floating
    // windows' Escape is suppressed for this frame, the session ends; true then.
    bool handle_destination_drag_shortcuts(Context& ctx, const DockLevelViews& views);
    // The frame's step without the toolkit: the card to paint, if any.
    std::optional<DragCardPaint> step(const DragPointerInput& input, const DockLevelViews& views);
    // The frame's step: the input read from the toolkit, the step, the card painted.
    void handle_destination_drag_session(Context& ctx, const DockLevelViews& views);

private:
    void end_session(const DockLevelViews& views);

    lib_model::commands::ModelHandle model_;
    lib_model::messenger::Messenger messenger_;
    std::optional<DestinationDragSession> session_;
};

// The level whose shown plan pane holds `pointer` (first in the dock's walk).
[[nodiscard]] std::optional<lib_model::LevelKey> hovered_level_at(const DockLevelViews& views, Pos2 pointer);

// The frame's pointer read from the toolkit.
[[nodiscard]] DragPointerInput read_drag_pointer_input();

// Paints the card on the toolkit's foreground layer ("destination_drag_overlay"), the
// title through the text renderer kept under "destination_drag_overlay_bidi_renderer"
// with the model's universal font order.
void paint_drag_card(Context& ctx, const DragCardPaint& card,
                     const std::vector<lib_model::text_render::UniversalFallbackFont>& font_order);

}  // namespace lib_gui::plan::destination_drag
