#pragma once
// A sign inspector window pinned over the plan: the message table of one sign (all of
// its faces), floating beside the sign and tied to it by a thin leader line in the
// colour of the sign's type. The window opens on the side the sign's label points to,
// stays inside the viewport's rectangle (also when the viewport shrinks), is moved by
// dragging its title strip or margin, and closes with its close button, with Escape
// while it is the focused one, or by itself when its sign is gone or leaves the level.
//
// The table sends through a send-only end of the viewport's messenger (same client
// id): it never reads the viewport's queue, so the viewport stays its queue's one
// reader. The table rebuilds its rows from the model every frame.

#include <optional>

#include "lib_geometry/types.hpp"
#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_type.hpp"

namespace lib_gui::plan::viewport {

// Window size at creation, also the minimum of its resizable area.
inline constexpr lib_geometry::Vec2 kSignInspectorWindowSize{310.0f, 220.0f};
inline constexpr float kSignInspectorInnerMargin = 3.0f;
inline constexpr float kSignInspectorTitleHeight = 22.0f;
inline constexpr float kSignInspectorLeaderWidth = 1.3f;
// The framed window is at most this wide.
inline constexpr float kSignInspectorMaxFramedWidth = 1100.0f;

struct SignInspectorWindowState {
    editors::sign_messages::SignInspectorTable table;
    lib_model::SignKey sign;
    lib_geometry::Pos2 position;  // top-left, screen points
    lib_geometry::Vec2 size = kSignInspectorWindowSize;
};

// `x`, `y` clamped per axis into [rect.min, max(rect.max − size, rect.min)]: a window
// larger than the rectangle sits at its left or top edge.
[[nodiscard]] lib_geometry::Pos2 clamp_window_position(const lib_geometry::Rect& rect, float x, float y, float w,
                                                       float h);
// How far a window opens from its sign, in label vectors times the base size: 1.8 for
// single-sided and flat double-sided types, 3.0 for multi-sided and fingerpost ones.
[[nodiscard]] float sign_inspector_offset_factor(lib_model::sign::sign_type::FaceConfiguration configuration);
// The unclamped top-left corner of a w × h window for a sign at screen `anchor` whose
// label vector is `label_rayon`: the anchor plus the scaled vector, moved left (up) by
// the window's width (height) when the vector points left (up); a vector of about
// zero length counts as pointing down-right.
[[nodiscard]] lib_geometry::Pos2 sign_inspector_top_left(lib_geometry::Pos2 anchor, lib_geometry::Vec2 label_rayon,
                                                         float base_size, float factor, float w, float h);

}  // namespace lib_gui::plan::viewport
