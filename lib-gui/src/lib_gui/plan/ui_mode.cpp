/*
 * Answers two questions about a viewport mode: whether it counts as active, and what its variant
 * is called in logs.
 */
#include "lib_gui/plan/ui_mode.hpp"

#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan {

// No stored mode gives false, as the optional is tested before it is dereferenced. A stored
// GroupSelection also gives false, because it describes a selection and not a running tool, while
// Panning or ContextMenu gives true.
bool is_active(const std::optional<UiMode>& mode) { return mode && !mode->is<UiMode::GroupSelection>(); }

// The views point at string literals, so a returned name stays valid after the mode is gone.
std::string_view variant_name(const UiMode& mode) {
    // There is one overload per alternative and no generic fallback, so a new alternative in
    // UiMode::Kind fails to compile until it gets a name here.
    return std::visit(lib_utils::overloaded{
                          [](const UiMode::LoadingDrawing&) { return std::string_view("LoadingDrawing"); },
                          [](const UiMode::ContextMenu&) { return std::string_view("ContextMenu"); },
                          [](const UiMode::Calibration&) { return std::string_view("Calibration"); },
                          [](const UiMode::CreatePathSegments&) { return std::string_view("CreatePathSegments"); },
                          [](const UiMode::NewSignFacePosition&) { return std::string_view("NewSignFacePosition"); },
                          [](const UiMode::NewSignFaceRotation&) { return std::string_view("NewSignFaceRotation"); },
                          [](const UiMode::NewPathPointBySplittingSegment&) {
                              return std::string_view("NewPathPointBySplittingSegment");
                          },
                          [](const UiMode::GroupSelection&) { return std::string_view("GroupSelection"); },
                          [](const UiMode::RectangleSelection&) { return std::string_view("RectangleSelection"); },
                          [](const UiMode::MovePathPoint&) { return std::string_view("MovePathPoint"); },
                          [](const UiMode::RotateSign&) { return std::string_view("RotateSign"); },
                          [](const UiMode::MoveSign&) { return std::string_view("MoveSign"); },
                          [](const UiMode::Panning&) { return std::string_view("Panning"); },
                      },
                      mode.kind);
}

}  // namespace lib_gui::plan
