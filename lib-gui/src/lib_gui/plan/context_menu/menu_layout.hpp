#pragma once
// Where the controls of an open context menu were drawn in its last frame, by the
// control's message id ("context-point-delete", ...): the GUI memory keeps one record
// per menu panel. The smoke runs and the frame-driven tests click through it.

#include <map>
#include <optional>
#include <string>

#include "lib_geometry/types.hpp"
#include "lib_gui/toolkit/id.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::context_menu {

struct MenuControlRects {
    std::map<std::string, lib_geometry::Rect> rects;
};

// The memory id of a panel's record.
[[nodiscard]] Id menu_control_rects_id(const std::string& panel_id_text);
// Records the toolkit's last item under `name` for the panel.
void note_menu_control(Context& ctx, const std::string& panel_id_text, const std::string& name);
// The rectangle recorded for `name`, if the panel drew it.
[[nodiscard]] std::optional<lib_geometry::Rect> menu_control_rect(Context& ctx, const std::string& panel_id_text,
                                                                  const std::string& name);

}  // namespace lib_gui::plan::context_menu
