#pragma once
// The Edit commands on a level plan of the dock: copy, cut, paste and copy as image of
// plan elements, and deleting the selection. The shell's command table runs them from
// the Edit menu and from their keyboard shortcuts alike, on one level: the level holding
// the keyboard scope when its plan is shown (its tab is the visible one and the dock has
// its viewport), else the first level plan shown, in the dock's order (`edit_target`).
//
// Each operation is one call on the target's viewport. A paste pastes the dock's shared
// plan clipboard (which the shell first replaces with a payload of ours found on the
// system clipboard) at the centre of the plan's rectangle of the last layout, and nothing
// before the plan's first layout (`can_paste_into`). Main thread.

#include <optional>
#include <string>

#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::dock {

// The level plan the Edit commands act on; none when no level plan is shown.
[[nodiscard]] const plan::ShownLevelPane* edit_target(const plan::DockLevelViews& views,
                                                      const std::optional<lib_model::LevelKey>& scope_level);

// The plan's selection holds a path point, path segment or sign.
[[nodiscard]] bool has_selection(const plan::ShownLevelPane& pane);
// The plan was laid out, so a paste has somewhere to go.
[[nodiscard]] bool can_paste_into(const plan::ShownLevelPane& pane);

// The operations; a paste into a plan not laid out yet does nothing.
void paste(const plan::ShownLevelPane& pane);
void cut(Context& ctx, const plan::ShownLevelPane& pane);
void copy(Context& ctx, const plan::ShownLevelPane& pane);
void copy_as_image(Context& ctx, const plan::ShownLevelPane& pane);
void delete_selection(Context& ctx, const plan::ShownLevelPane& pane);

}  // namespace lib_gui::dock
