#pragma once
// What a change of a level viewport's mode asks of the viewport, decided from the mode
// it leaves and the one it enters (none: the viewport goes idle). One decision for
// every change, so that every way out of a mode ends it the same way: Escape, a click,
// a menu's button, another tool, closing the tab.

#include <optional>

#include "lib_gui/plan/context_menu/context_menu_kind.hpp"
#include "lib_gui/plan/ui_mode.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui::plan::viewport {

struct ModeChange {
    // A context menu closes (another menu, or no menu, follows): the numbers typed in
    // it are dropped and a comment typed into a path point menu is sent.
    std::optional<context_menu::ContextMenuKind> closed_menu;
    // The calibration ends: the numbers typed in it are dropped; going idle also
    // abandons a calibration that was not confirmed.
    bool calibration_ended = false;
    bool calibration_left_idle = false;
    // A chain of new segments ends, or starts ("history-create-path-segments").
    bool finish_segment_batch = false;
    bool begin_segment_batch = false;
    // A single drag ends with its one move command (a `MovePathPoint` or `MoveSign`).
    std::optional<UiMode> finished_drag;
    // A sign's rotation drag ends without its release: an unsent preview is dropped.
    std::optional<lib_model::SignKey> rotation_left;
    // The wait cursor shows (a drawing is being loaded).
    bool wait_cursor = false;

    bool operator==(const ModeChange&) const = default;
};

// The change from `old` to `next`. Writing back the same mode with new values (the
// pointer, a calibration's rectangle, the same menu) changes nothing, and so does the
// same single drag of the same item.
ModeChange mode_change(const std::optional<UiMode>& old, const std::optional<UiMode>& next);

}  // namespace lib_gui::plan::viewport
