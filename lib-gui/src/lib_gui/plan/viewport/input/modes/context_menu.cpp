// The context menus as a mode: opened by a context click on what lies under the
// pointer, closed by a press on the plan.
#include "lib_gui/plan/viewport/input/modes/mode_step.hpp"
#include "lib_gui/plan/viewport/selection/selection.hpp"
#include "lib_gui/plan/viewport/view_transform.hpp"

namespace lib_gui::plan::viewport {
namespace {

using ContextMenuKind = context_menu::ContextMenuKind;

void open_menu(const ModeStep& step, ContextMenuKind::Kind kind) {
    step.enter(UiMode{UiMode::ContextMenu{ContextMenuKind{std::move(kind)}}});
}

}  // namespace

bool open_group_menu_at(const ModeStep& step, Pos2 p, float r) {
    // The count is checked first, so the hit test runs only with two or more items selected. A
    // click beside the selection also gives false, which lets the caller go on to the single
    // items.
    if (step.host.selection().count() < 2 || !step.host.selection_at(p, r)) return false;
    open_menu(step, ContextMenuKind::Group{p});
    return true;
}

void open_context_menu_at(const ModeStep& step, Pos2 p, float r) {
    ModeHost& host = step.host;
    // Tried before the single items: a sign or point that belongs to the selection would otherwise
    // be found below and open its own menu instead of the group's.
    if (open_group_menu_at(step, p, r)) return;
    if (const auto sign = host.sign_at(p, r)) {
        open_menu(step, ContextMenuKind::Sign{p, *sign});
    } else if (const auto point = host.pathpoint_at(p, r)) {
        host.select_pathpoint(*point, true);
        open_menu(step, ContextMenuKind::PathPoint{*point, p});
    } else if (const auto segment = host.pathsegment_at(p, r)) {
        host.select_pathsegment(*segment, true);
        open_menu(step, ContextMenuKind::PathSegment{*segment, p});
    } else {
        // The menu gets the click both on screen and in model coordinates, the latter taken with
        // the view as it is at the click.
        open_menu(step, ContextMenuKind::Level{p, host.view().screen_to_model(p)});
    }
}

bool press_closes_menu(const ModeStep& step, const FrameInput& input) {
    if (!input.button_down_on) return false;
    step.leave();
    return true;
}

}  // namespace lib_gui::plan::viewport
