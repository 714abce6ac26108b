#pragma once
// The sign inspector windows a level viewport floats over its plan
// (sign_window.hpp): their list in drawing order (the last on top), the focused
// one, and what the message row hovered in one of them names on the level, rebuilt
// every frame. The part opens (its tables send through the viewport's messenger), keeps,
// focuses, closes and shows them.

#include <optional>
#include <set>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/render_context.hpp"
#include "lib_gui/plan/viewport/input/frame_input.hpp"
#include "lib_gui/plan/viewport/sign_windows/sign_window.hpp"
#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::plan::viewport {

class SignInspectorWindows {
public:
    bool contains(const lib_model::SignKey& sign) const;

    // Puts the window on top and focuses it.
    void add(SignInspectorWindowState window);
    // The pin click on `sign` (seen through `view`): its window focused, else a new one
    // opened beside the sign on the side its label points to, inside `plan` with the
    // base size `base_size`, and focused, its table sending over a send-only end of
    // `messenger`; nothing when the sign or its type is missing.
    void open(const lib_model::SignKey& sign, const PathnetGeometryContext& view, const lib_geometry::Rect& plan,
              float base_size, const lib_model::messenger::Messenger& messenger);
    // Brings the sign's window to the top and focuses it; false when it has none.
    bool focus(const lib_model::SignKey& sign);
    // Removes every window of the sign; the focus goes to the last remaining window.
    void close(const lib_model::SignKey& sign);
    // Escape closes the focused window when no text field, popup or modal dialog has
    // the keyboard; true when it did.
    bool close_focused_with_escape(Context& ctx, const FrameInput& input);

    // Every window's table selects the messages leading to `target` (or naming `node`).
    void select_messages_for_target(const lib_model::PathPointId& target);
    void select_messages_for_destination(const lib_model::dest_dict::model::DestinationNodeRef& node);

    // The windows of one frame of the plan seen through `view` (viewport `viewport`, plan
    // rectangle `plan`): placement, moving, the table, the leader lines drawn into the
    // current window's draw list, focus, closing (also of a window whose sign is gone or
    // left the level), and Delete kept from the plan while a window has the pointer or
    // the keyboard. The row hovered in a window, for its route highlight.
    std::optional<views::inspection::SignOverlayRow> show(Context& ctx, const PathnetGeometryContext& view,
                                                   const lib_utils::Uuid& viewport, const lib_geometry::Rect& plan);
    // What the row hovered in the latest frame names on the level.
    bool hover_targets_contain(const lib_model::PathPointId& target) const { return hover_targets_.contains(target); }
    bool hover_groups_contain(const lib_model::DestinationGroupId& group) const { return hover_groups_.contains(group); }
    bool any_hover_group() const { return !hover_groups_.empty(); }
    // The message of the row hovered in the latest frame.
    const std::optional<lib_model::SignMsgKey>& hovered_message() const { return hovered_message_; }

private:
    std::vector<SignInspectorWindowState> windows_;
    std::optional<lib_model::SignKey> focused_;
    std::set<lib_model::PathPointId> hover_targets_;
    std::set<lib_model::DestinationGroupId> hover_groups_;
    std::optional<lib_model::SignMsgKey> hovered_message_;
};

}  // namespace lib_gui::plan::viewport
