/*
 * Compares the mode being left with the one being entered and records what has to be done, without
 * doing any of it. The visitor on the old mode decides what ends; the two assignments after it
 * decide what starts. `InputModes::change` then carries out the result in its own order. A mode
 * written back with new values must not count as left, so most arms first look for the same kind
 * in the new mode.
 */
#include "lib_gui/plan/viewport/input/mode_change.hpp"

#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

template <class K>
bool entering(const UiMode* next) {
    // A null pointer stands for going idle and so matches no mode.
    return next != nullptr && next->is<K>();
}

}  // namespace

ModeChange mode_change(const std::optional<UiMode>& old, const std::optional<UiMode>& next) {
    ModeChange change;
    const UiMode* to = next ? &*next : nullptr;
    if (old) {
        std::visit(lib_utils::overloaded{
                       [&](const UiMode::ContextMenu& menu) {
                           const auto* same = to != nullptr ? to->get_if<UiMode::ContextMenu>() : nullptr;
                           // Menus are compared by kind, so opening a different menu directly from
                           // an open one still closes the first.
                           if (same == nullptr || !(same->kind == menu.kind)) change.closed_menu = menu.kind;
                       },
                       [&](const UiMode::Calibration&) {
                           if (entering<UiMode::Calibration>(to)) return;
                           change.calibration_ended = true;
                           // Replacing the calibration with another tool sets only
                           // `calibration_ended`; going idle sets both flags.
                           change.calibration_left_idle = to == nullptr;
                       },
                       [&](const UiMode::CreatePathSegments&) {
                           change.finish_segment_batch = !entering<UiMode::CreatePathSegments>(to);
                       },
                       [&](const UiMode::MovePathPoint& move) {
                           const auto* same = to != nullptr ? to->get_if<UiMode::MovePathPoint>() : nullptr;
                           // Compares the item, not the position. Dragging point 3 further reports
                           // nothing, while switching from point 3 to point 5 reports the old drag
                           // of point 3.
                           if (same == nullptr || same->point != move.point) change.finished_drag = *old;
                       },
                       [&](const UiMode::MoveSign& move) {
                           const auto* same = to != nullptr ? to->get_if<UiMode::MoveSign>() : nullptr;
                           if (same == nullptr || same->sign != move.sign) change.finished_drag = *old;
                       },
                       [&](const UiMode::RotateSign& rotate) {
                           if (!entering<UiMode::RotateSign>(to)) change.rotation_left = rotate.sign;
                       },
                       [](const auto&) {},
                   },
                   old->kind);
    }
    // Never true together with `finish_segment_batch`: that one needs a chain on the old side
    // only, this one on the new side only.
    change.begin_segment_batch =
        entering<UiMode::CreatePathSegments>(to) && !(old && old->is<UiMode::CreatePathSegments>());
    change.wait_cursor = entering<UiMode::LoadingDrawing>(to);
    return change;
}

}  // namespace lib_gui::plan::viewport
