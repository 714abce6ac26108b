#pragma once
// The panes of a just-opened project taking turns at their first frame, so that no
// frame pays for all of them at once.
//
// The frame that installs the project draws only the dock's tab bars; the next one
// the level plans alone; then the other panes shown get their first frame one a
// frame, in the layout's order, the sign bill of quantities last. A pane waits while
// the font atlas is rebuilt or due to be (the characters the pane before it noted
// are rasterised in the frame after it). A pane that had its first frame is drawn in
// every frame after; once every pane shown has had its turn the turns end and the
// dock draws as ever (a pane shown later is drawn at once). Plain values, decided
// without a frame (the dock asks `panes_to_draw` once a frame).

#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "lib_gui/dock/pane.hpp"
#include "lib_gui/dock/tiles.hpp"

namespace lib_gui::dock {

// A pane the frame's layout shows, in the layout's order.
struct ShownPane {
    TileId id = 0;
    Pane pane;
};

struct PaneTurns {
    // The panes that had their first frame.
    std::set<TileId> started;
    // The frames decided so far.
    std::uint64_t frames = 0;
};

// The panes of `shown` drawn in this frame (a subset of it, in its order); records the
// pane whose turn it is. `atlas_busy`: the font atlas was rebuilt for this frame or is
// due to be.
std::vector<TileId> panes_to_draw(PaneTurns& turns, std::span<const ShownPane> shown, bool atlas_busy);

// Every pane of `shown` had its first frame: the turns are over.
bool every_pane_started(const PaneTurns& turns, std::span<const ShownPane> shown);

}  // namespace lib_gui::dock
