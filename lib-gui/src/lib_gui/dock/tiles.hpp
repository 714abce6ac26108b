#pragma once
// The dock's tile tree: tiles are panes (leaves) or containers (tab containers,
// horizontal and vertical splits, grids), kept in one store by tile id; the tree has a
// root, a set of tiles marked invisible and the size it was last laid out at.
//
// Everything here is plain data and free functions (no toolkit), so the tree's rules
// are tested without a frame. A tree read from a project file is untrusted: whatever
// walks it follows only tiles present in the store and visits each tile at most once,
// so a container naming a missing tile, or holding itself, never sends a walk past the
// store or round for ever (`check_tree` refuses such a tree outright).

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "lib_gui/dock/pane.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::dock {

using TileId = std::uint64_t;

enum class LinearDir : std::uint8_t { Horizontal, Vertical };

struct Tabs {
    std::vector<TileId> children;
    std::optional<TileId> active;
    bool operator==(const Tabs&) const = default;
};

// A split: children side by side (Horizontal) or one above the other (Vertical); each
// child takes its share of the room over the sum of the shares (a child without a
// share counts 1).
struct Linear {
    std::vector<TileId> children;
    LinearDir dir = LinearDir::Horizontal;
    std::map<TileId, float> shares;
    bool operator==(const Linear&) const = default;
};

struct Grid {
    // Cells in reading order; an empty cell is none.
    std::vector<std::optional<TileId>> children;
    // None: the column count is chosen automatically.
    std::optional<std::uint64_t> columns;
    std::vector<float> col_shares;
    std::vector<float> row_shares;
    bool operator==(const Grid&) const = default;
};

struct Container {
    std::variant<Tabs, Linear, Grid> kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const Container&) const = default;
};

struct Tile {
    std::variant<Pane, Container> kind;
    OVX_VARIANT_HOLDER(kind)
    bool operator==(const Tile&) const = default;
};

struct Tiles {
    TileId next_tile_id = 1;
    std::map<TileId, Tile> tiles;
    std::set<TileId> invisible;
    bool operator==(const Tiles&) const = default;
};

struct Tree {
    std::uint64_t id = 0;
    std::optional<TileId> root;
    Tiles tiles;
    float height = std::numeric_limits<float>::infinity();
    float width = std::numeric_limits<float>::infinity();
    bool operator==(const Tree&) const = default;
};

// --- Building -----------------------------------------------------------------------------

TileId insert_pane(Tiles& tiles, Pane pane);
TileId insert_container(Tiles& tiles, Container container);
// A tab container over `children`, the first one active.
TileId insert_tab_tile(Tiles& tiles, std::vector<TileId> children);
// A split of two children whose first takes `fraction` of the room.
TileId insert_split_tile(Tiles& tiles, LinearDir dir, TileId first, TileId second, float fraction);

// --- Reading --------------------------------------------------------------------------------

// The children of a container in order (a grid's occupied cells); none for a pane or a
// missing tile.
std::vector<TileId> children_of(const Tiles& tiles, TileId id);
// The container holding `child`, if any.
std::optional<TileId> parent_of(const Tiles& tiles, TileId child);
const Pane* pane_of(const Tiles& tiles, TileId id);
const Container* container_of(const Tiles& tiles, TileId id);
bool is_tab_container(const Tiles& tiles, TileId id);
// The first pane (in tile id order) that `match` accepts.
std::optional<TileId> find_pane(const Tiles& tiles, const std::function<bool(const Pane&)>& match);
// The tiles reachable from the root, each once, depth first in child order.
std::vector<TileId> reachable_tiles(const Tree& tree);
// The tiles shown: from a visible root, depth first, skipping invisible tiles with
// everything below them; below a tab container only its active child.
std::vector<TileId> shown_tiles(const Tree& tree);

// A stored tree is a tree only when its root and every child named exist, no tile has
// two parents and none contains itself; the error says which rule failed.
lib_utils::Status check_tree(const Tree& tree);

// --- Changing -------------------------------------------------------------------------------

// Takes `child` out of its parent container (the tile stays in the store).
void detach_tile(Tree& tree, TileId child);
// Detaches `id` and deletes it with everything below it.
void remove_recursively(Tree& tree, TileId id);
// Puts `replacement` in the place of `old` among `parent`'s children: at its position
// in a tab container (active when `old` was), with `old`'s share in a split, in its
// cell in a grid. False when `parent` is missing, is a pane or does not hold `old`.
bool replace_child_tile(Tree& tree, TileId parent, TileId old, TileId replacement);
// Puts `replacement` where `old` stood: in `parent` (the parent `old` had before the
// replacement was built around it), or as the root when there was none or the
// replacement fails.
void put_in_place(Tree& tree, std::optional<TileId> parent, TileId old, TileId replacement);
// Makes `id` shown: every tab container on the path from the root to it shows the
// child leading there. False when `id` is not reachable from the root.
bool make_active(Tree& tree, TileId id);
// Drops the tiles the root does not reach (and ids named by the invisible set only).
void drop_unreachable_tiles(Tree& tree);

// How the tree is tidied.
struct SimplificationOptions {
    bool prune_empty_tabs = true;
    bool prune_empty_containers = true;
    bool prune_single_child_tabs = true;
    bool prune_single_child_containers = true;
    bool all_panes_must_have_tabs = false;
    bool join_nested_linear_containers = true;
};

void simplify(Tree& tree, const SimplificationOptions& options);

}  // namespace lib_gui::dock
