#pragma once
// What the planner plugs into its dock: the message schedule and sign bill-of-quantities
// panes, and the Edit menu's copy, cut, paste and copy as image on the shown level.

#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_ovx/dock_views.hpp"

namespace lib_ovx::dock_seams {

lib_gui::dock::DockSeams planner_dock_seams();
dock_views::DockEditSeams planner_edit_seams();

}  // namespace lib_ovx::dock_seams
