#pragma once
// Where the dock's tiles go on screen, and the decisions of its two drags, as plain
// functions of the tree and the pointer (the frame in dock_frame.cpp draws them).
//
// Layout: a tab container keeps a tab bar at its top and gives the rest to its active
// child; a split shares its room (less the gaps) by its children's shares; a grid lays
// its cells out in rows, its columns chosen to bring each cell closest to the ideal
// aspect ratio unless fixed. Where panes state a minimum size, a split first gives each
// child the least its panes need (side by side along the split, the largest across
// it; a tab container the largest of its tabs and its bar) and shares out only the
// rest by the shares; when even the minimums do not fit, each child gets its
// minimum's part of the room. Splitter drags move the border between two neighbours of
// a split, keeping both at least the minimum size when there is room for that. A tab
// dropped on a tab bar or the middle of a pane joins that tab container; dropped near
// an edge it splits the container on that side.

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/dock/tiles.hpp"

namespace lib_gui::dock {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

struct DockMetrics {
    float tab_bar_height = 24.0f;
    float gap_width = 2.0f;
    float min_tile_size = 200.0f;
    float grid_aspect_ratio = 4.0f / 3.0f;
};

// One draggable border: between children `index` and `index + 1` of split `container`.
struct Splitter {
    TileId container = 0;
    std::size_t index = 0;
    LinearDir dir = LinearDir::Horizontal;
    Rect rect;
    bool operator==(const Splitter&) const = default;
};

struct DockLayout {
    // The rectangle of every shown tile (a tab container's includes its tab bar).
    std::unordered_map<TileId, Rect> rects;
    // The tab bars of the shown tab containers, in walk order.
    std::vector<std::pair<TileId, Rect>> tab_bars;
    std::vector<Splitter> splitters;
};

// The least width and height a pane needs to show its contents.
using PaneMinimum = std::function<Vec2(TileId)>;

DockLayout layout_tree(const Tree& tree, const Rect& area, const DockMetrics& metrics,
                       const PaneMinimum& pane_minimum = {});

// Splits `length` less the gaps between the parts by `shares`, each part at least its
// `minimums` entry when they all fit, else each its minimum's part of the room.
std::vector<float> share_out(float length, float gap, const std::vector<float>& shares,
                             const std::vector<float>& minimums);

// The grid's column count for `count` cells in `area` (an automatic grid).
std::size_t auto_grid_columns(std::size_t count, const Rect& area, float gap, float aspect_ratio);

// Moves the border between children `index` and `index + 1` of `linear` by `delta`
// points, given the children's current sizes along the split; the pair's share sum stays.
void drag_splitter(Linear& linear, const std::vector<float>& sizes, std::size_t index, float delta, float min_size);

enum class DropZone : std::uint8_t { Tabs, Left, Right, Top, Bottom };

struct DropTarget {
    TileId tabs = 0;  // the tab container dropped on
    DropZone zone = DropZone::Tabs;
    Rect preview;
    Rect parent;
    bool operator==(const DropTarget&) const = default;
};

// Where `dragged` would land with the pointer at `pointer`; none outside every tab
// container, and none where the drop would change nothing (its own single-tab
// container).
std::optional<DropTarget> drop_target_at(const Tree& tree, const DockLayout& layout, const DockMetrics& metrics,
                                         TileId dragged, Pos2 pointer);
// Moves `dragged` to `target` and makes it the shown tab there.
void apply_drop(Tree& tree, TileId dragged, const DropTarget& target);

}  // namespace lib_gui::dock
