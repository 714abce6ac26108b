#pragma once
// The order in which top-level windows are stacked, settled once per frame after every
// window is drawn (`Context::end_frame`), so that no window has to force itself to the
// front every frame:
//
// - a pop-up (a combo box's list, a menu, a context pop-up) lies above the window that
//   opened it and above every other window but the modal dialogs (those it opened from
//   a modal dialog lie above that dialog);
// - a window declared to float above another (`float_above`: a plan's context menu, a
//   sign inspector window, a value pop-over) lies above that owner, above the owner's
//   floating windows of a lower layer, and, within one layer, in the order of the
//   declarations of the frame (the last one on top);
// - modal dialogs, with everything they opened, lie above every other window, in the
//   order they were opened;
// - otherwise windows keep the order the user gave them (a click brings a window to
//   the front), moved only as far as the rules above need.
//
// Windows not drawn in the frame, child windows and tooltips are left where they are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lib_gui {

class Context;

// A top-level window of the toolkit, by its id.
struct WindowRef {
    std::uint32_t id = 0;
    bool operator==(const WindowRef&) const = default;
};

// The top-level window the current window belongs to (itself, or the window a child
// area is drawn in). Called between a window's begin and end.
[[nodiscard]] WindowRef current_top_window();

// The layers of the windows floating above one owner, the lower first.
enum class FloatLayer : std::uint8_t {
    Window,  // panels that stay open beside the owner's contents (inspector windows)
    Menu,    // menus and pop-overs the owner opened for a moment
};

// Called between the begin and end of a top-level window: this frame, it floats above
// `owner` in `layer`.
void float_above(Context& ctx, WindowRef owner, FloatLayer layer);

// Settles the stacking order of the frame's windows (see the banner). The context
// calls it after the frame's last window and before drawing.
void arrange_window_order(Context& ctx);

// The decision, as plain data: one entry per top-level window drawn in the frame, in
// the current stacking order (back to front).
struct StackEntry {
    // The index of the entry it must lie above, if any.
    std::optional<std::size_t> owner{};
    // A pop-up: above every entry of its group that is none.
    bool popup = false;
    // Among the entries sharing an owner: higher ranks lie above lower ones, equal
    // ranks by `sequence` when both have one, else in their current order.
    int rank = 0;
    std::optional<std::size_t> sequence{};
    // A modal dialog: its position among the open modals (the first opened is 0).
    std::optional<std::size_t> modal{};
};
// The new stacking order, as indices into `entries` (back to front): every entry above
// its owner and its owner's lower-ranked entries, pop-ups above the other entries,
// modals and what lies above them on top of everything else, and otherwise the current
// order.
[[nodiscard]] std::vector<std::size_t> stacking_order(std::span<const StackEntry> entries);

}  // namespace lib_gui
