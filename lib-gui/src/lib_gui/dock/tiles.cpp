/*
 * Builds, reads, checks and edits the dock's tile tree. Containers hold only ids, so each step
 * from a tile to its children goes through the store, and a tile's parent is found by searching
 * for the container that names it. The read functions share one walk from the root, while the
 * edits detach, replace or erase ids and keep a tab container's active child and a split's shares
 * in step. `simplify` sits on top of both: it tidies the tree from the leaves up, then wraps bare
 * panes in tabs if asked to. Building and replacing do not check the ids they are given;
 * `check_tree` is what tests a whole tree against the rules.
 */
#include "lib_gui/dock/tiles.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "lib_utils/overloaded.hpp"

namespace lib_gui::dock {
namespace {

// A stored tree deeper than this is not one the dock wrote; walks stop there too.
constexpr std::size_t kMaxDockTreeDepth = 64;

// The writable twin of `container_of`: null for a missing tile and for a pane alike. The pointer
// dies when that tile is erased from the store, so callers look it up again after a step that may
// erase tiles.
Container* dock_container_mut(Tiles& tiles, TileId id) {
    const auto found = tiles.tiles.find(id);
    return found == tiles.tiles.end() ? nullptr : found->second.get_if<Container>();
}

// Removes the id from the container only; the child's tile stays in the store. A grid loses the
// whole cell, so the cells after it move up by one, while cells that were already empty stay.
void erase_dock_child(Container& container, TileId child) {
    std::visit(lib_utils::overloaded{
                   [&](Tabs& tabs) {
                       std::erase(tabs.children, child);
                       // A tab container must not go on showing a child it no longer holds. With
                       // children 4, 5, 6 and 5 active, removing 5 makes 4 active; removing an
                       // inactive child leaves the active one as it is.
                       if (tabs.active == child) {
                           tabs.active = tabs.children.empty() ? std::nullopt : std::optional(tabs.children.front());
                       }
                   },
                   [&](Linear& linear) {
                       std::erase(linear.children, child);
                       linear.shares.erase(child);
                   },
                   [&](Grid& grid) { std::erase(grid.children, std::optional<TileId>(child)); },
               },
               container.kind);
}

}  // namespace

// Takes the next id and steps the counter. The counter has to stay above every stored id, because
// `insert_or_assign` would overwrite a tile already standing under the new id.
TileId insert_pane(Tiles& tiles, Pane pane) {
    const TileId id = tiles.next_tile_id++;
    tiles.tiles.insert_or_assign(id, Tile{std::move(pane)});
    return id;
}

// The children named by the container are not looked up here, nor taken out of a container that
// already holds them. A caller wrapping a placed tile must put the new container in that tile's
// place afterwards, or the tile has two parents.
TileId insert_container(Tiles& tiles, Container container) {
    const TileId id = tiles.next_tile_id++;
    tiles.tiles.insert_or_assign(id, Tile{std::move(container)});
    return id;
}

TileId insert_tab_tile(Tiles& tiles, std::vector<TileId> children) {
    Tabs tabs;
    // Read before the list is moved away in the next step. An empty list gives a tab container
    // with nothing active.
    if (!children.empty()) tabs.active = children.front();
    tabs.children = std::move(children);
    return insert_container(tiles, Container{std::move(tabs)});
}

// The shares add up to 1: a fraction of 0.25 gives 0.25 and 0.75. The fraction is not clamped, and
// the two ids must differ, since the shares are keyed by id.
TileId insert_split_tile(Tiles& tiles, LinearDir dir, TileId first, TileId second, float fraction) {
    Linear linear{{first, second}, dir, {}};
    linear.shares[first] = fraction;
    linear.shares[second] = 1.0f - fraction;
    return insert_container(tiles, Container{std::move(linear)});
}

// Returns a copy, which lets callers such as `simplify_dock_tile` and `remove_recursively` change
// or erase the container while they go through its children. The ids may name tiles that the store
// does not have.
std::vector<TileId> children_of(const Tiles& tiles, TileId id) {
    const Container* container = container_of(tiles, id);
    if (container == nullptr) return {};
    return std::visit(lib_utils::overloaded{
                          [](const Tabs& tabs) { return tabs.children; },
                          [](const Linear& linear) { return linear.children; },
                          [](const Grid& grid) {
                              std::vector<TileId> cells;
                              for (const auto& cell : grid.children) {
                                  if (cell) cells.push_back(*cell);
                              }
                              return cells;
                          },
                      },
                      container->kind);
}

// No parent links are kept, so this goes through the whole store and costs time in its size. If
// several containers name the child, the one with the lowest id is returned.
std::optional<TileId> parent_of(const Tiles& tiles, TileId child) {
    for (const auto& [id, tile] : tiles.tiles) {
        if (!tile.is<Container>()) continue;
        const auto children = children_of(tiles, id);
        if (std::find(children.begin(), children.end(), child) != children.end()) return id;
    }
    return std::nullopt;
}

// Null for a missing tile or a container. The store is a `std::map`, so the pointer survives
// inserting and erasing other tiles, but not erasing this one.
const Pane* pane_of(const Tiles& tiles, TileId id) {
    const auto found = tiles.tiles.find(id);
    return found == tiles.tiles.end() ? nullptr : found->second.get_if<Pane>();
}

const Container* container_of(const Tiles& tiles, TileId id) {
    const auto found = tiles.tiles.find(id);
    return found == tiles.tiles.end() ? nullptr : found->second.get_if<Container>();
}

bool is_tab_container(const Tiles& tiles, TileId id) {
    const Container* container = container_of(tiles, id);
    return container != nullptr && container->is<Tabs>();
}

// Searches the whole store, so it can also find a pane that the root does not reach or that is
// hidden.
std::optional<TileId> find_pane(const Tiles& tiles, const std::function<bool(const Pane&)>& match) {
    for (const auto& [id, tile] : tiles.tiles) {
        if (const Pane* pane = tile.get_if<Pane>(); pane != nullptr && match(*pane)) return id;
    }
    return std::nullopt;
}

namespace {

// Depth-first from the root, each tile once, children in order; `follow` picks the
// children to go on with.
template <class Follow>
std::vector<TileId> walk_dock_from_root(const Tree& tree, Follow follow) {
    // An explicit stack replaces recursion. Each entry carries its depth, with the root at 0.
    std::vector<TileId> out;
    if (!tree.root) return out;
    std::unordered_set<TileId> seen;
    std::vector<std::pair<TileId, std::size_t>> stack{{*tree.root, 0}};
    while (!stack.empty()) {
        const auto [id, depth] = stack.back();
        stack.pop_back();
        // Skips ids without a tile and tiles already met, which is what ends the walk on a ring. A
        // tile counts as met before `follow` is asked, so one that was refused is not asked about
        // again.
        if (!tree.tiles.tiles.contains(id) || !seen.insert(id).second) continue;
        std::vector<TileId> next;
        if (!follow(id, next)) continue;
        out.push_back(id);
        // A tile at depth 64 is still listed, but its children are not; `check_tree` accepts the
        // same depth.
        if (depth >= kMaxDockTreeDepth) continue;
        // Pushed in reverse because the last one pushed comes off first: children 2, 3 go on as 3,
        // 2 and are visited as 2, 3.
        for (auto it = next.rbegin(); it != next.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    return out;
}

}  // namespace

// Counts hidden tiles and inactive tabs as reachable, unlike `shown_tiles`;
// `drop_unreachable_tiles` relies on this to keep them.
std::vector<TileId> reachable_tiles(const Tree& tree) {
    return walk_dock_from_root(tree, [&](TileId id, std::vector<TileId>& next) {
        next = children_of(tree.tiles, id);
        return true;
    });
}

std::vector<TileId> shown_tiles(const Tree& tree) {
    if (!tree.root || tree.tiles.invisible.contains(*tree.root)) return {};
    return walk_dock_from_root(tree, [&](TileId id, std::vector<TileId>& next) {
        // Refusing the tile leaves it out of the result and also keeps the walk from its children.
        if (tree.tiles.invisible.contains(id)) return false;
        const Container* container = container_of(tree.tiles, id);
        if (container != nullptr) {
            if (const Tabs* tabs = container->get_if<Tabs>()) {
                // A tab container with no active child is listed itself, but nothing below it is.
                if (tabs->active) next.push_back(*tabs->active);
            } else {
                next = children_of(tree.tiles, id);
            }
        }
        return true;
    });
}

// Looks at every tile in the store, not only at those the root reaches. The first pass checks the
// named ids and records each child's parent; the second climbs those parents to find rings and
// excess depth.
lib_utils::Status check_tree(const Tree& tree) {
    const Tiles& tiles = tree.tiles;
    if (tree.root && !tiles.tiles.contains(*tree.root)) return lib_utils::fail("the root tile {} is missing", *tree.root);
    std::unordered_map<TileId, TileId> parent;
    for (const auto& [id, tile] : tiles.tiles) {
        if (!tile.is<Container>()) continue;
        for (const TileId child : children_of(tiles, id)) {
            if (!tiles.tiles.contains(child)) return lib_utils::fail("tile {} holds the missing tile {}", id, child);
            if (child == id) return lib_utils::fail("tile {} holds itself", id);
            // `emplace` refuses a key it already has, so this catches a child held by two
            // containers as well as one listed twice in the same container.
            if (!parent.emplace(child, id).second) return lib_utils::fail("tile {} has two places", child);
        }
        const Tabs* tabs = tile.get_if<Container>()->get_if<Tabs>();
        if (tabs != nullptr && tabs->active && !tiles.tiles.contains(*tabs->active)) {
            return lib_utils::fail("tile {} shows the missing tile {}", id, *tabs->active);
        }
    }
    if (tree.root && parent.contains(*tree.root)) return lib_utils::fail("the root tile {} has a parent", *tree.root);
    // Every tile has at most one parent: following parents from any tile ends at a tile
    // without one, unless the tiles contain themselves in a ring. Each tile is settled once.
    enum class Mark : std::uint8_t { OnPath, Settled };
    std::unordered_map<TileId, std::pair<Mark, std::size_t>> marks;  // mark, depth below a top tile
    for (const auto& [start, tile] : tiles.tiles) {
        std::vector<TileId> path;
        TileId at = start;
        std::size_t top_depth = 0;
        // Climbs from `start` until it meets a tile marked before or one without a parent. Tiles
        // settled by earlier climbs are not climbed again, so the work stays in line with the
        // number of tiles.
        while (true) {
            if (const auto mark = marks.find(at); mark != marks.end()) {
                // Earlier climbs have settled their whole path, so a tile still marked as on the
                // path belongs to this climb: it has been reached from itself.
                if (mark->second.first == Mark::OnPath) return lib_utils::fail("tile {} contains itself", at);
                top_depth = mark->second.second;
                break;
            }
            marks.emplace(at, std::pair{Mark::OnPath, std::size_t{0}});
            path.push_back(at);
            const auto up = parent.find(at);
            if (up == parent.end()) {
                top_depth = 0;
                // The top tile is settled here at depth 0 and taken off the path, so that the loop
                // below starts with its child at depth 1.
                path.pop_back();
                marks[at] = {Mark::Settled, 0};
                break;
            }
            at = up->second;
        }
        // Goes back down from the highest unsettled tile, one level deeper each time. For 1
        // holding 2 holding 3, starting at 3: 1 settles at 0, then 2 at 1 and 3 at 2.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            ++top_depth;
            if (top_depth > kMaxDockTreeDepth) return lib_utils::fail("the tiles nest deeper than {}", kMaxDockTreeDepth);
            marks[*it] = {Mark::Settled, top_depth};
        }
    }
    return {};
}

// Changes one parent at most, which is enough under the rule that a tile has a single place.
// Detaching the root leaves the tree without one.
void detach_tile(Tree& tree, TileId child) {
    if (const auto parent = parent_of(tree.tiles, child)) {
        if (Container* container = dock_container_mut(tree.tiles, *parent)) erase_dock_child(*container, child);
    }
    if (tree.root == child) tree.root.reset();
}

// Detaches first, so that no container is left naming an erased tile.
void remove_recursively(Tree& tree, TileId id) {
    detach_tile(tree, id);
    std::vector<TileId> stack{id};
    while (!stack.empty()) {
        const TileId at = stack.back();
        stack.pop_back();
        if (!tree.tiles.tiles.contains(at)) continue;
        // The children have to be read before the tile is erased, or everything below it would
        // stay behind in the store. A ring still ends, as an erased tile is skipped when met
        // again.
        for (const TileId child : children_of(tree.tiles, at)) stack.push_back(child);
        tree.tiles.tiles.erase(at);
        tree.tiles.invisible.erase(at);
    }
}

// The replacement is not looked up in the store, and `old` itself stays there; only the
// container's references change.
bool replace_child_tile(Tree& tree, TileId parent, TileId old, TileId replacement) {
    Container* container = dock_container_mut(tree.tiles, parent);
    if (container == nullptr) return false;
    return std::visit(lib_utils::overloaded{
                          [&](Tabs& tabs) {
                              const auto found = std::find(tabs.children.begin(), tabs.children.end(), old);
                              if (found == tabs.children.end()) return false;
                              *found = replacement;
                              if (tabs.active == old) tabs.active = replacement;
                              return true;
                          },
                          [&](Linear& linear) {
                              const auto found = std::find(linear.children.begin(), linear.children.end(), old);
                              if (found == linear.children.end()) return false;
                              *found = replacement;
                              if (const auto share = linear.shares.find(old); share != linear.shares.end()) {
                                  // Copied out before the erase ends the iterator. A child without
                                  // a share gets no entry for its replacement either, so it goes
                                  // on counting as 1.
                                  const float value = share->second;
                                  linear.shares.erase(share);
                                  linear.shares[replacement] = value;
                              }
                              return true;
                          },
                          [&](Grid& grid) {
                              const auto found =
                                  std::find(grid.children.begin(), grid.children.end(), std::optional<TileId>(old));
                              if (found == grid.children.end()) return false;
                              *found = replacement;
                              return true;
                          },
                      },
                      container->kind);
}

// Without a parent, the root is overwritten without comparing it to `old`.
void put_in_place(Tree& tree, std::optional<TileId> parent, TileId old, TileId replacement) {
    if (parent && replace_child_tile(tree, *parent, old, replacement)) return;
    tree.root = replacement;
}

// Collects the path from the tile up to the root first and changes the tree only once the path is
// known to end there, so a false result leaves the tree as it was.
bool make_active(Tree& tree, TileId id) {
    std::vector<TileId> path;
    for (std::optional<TileId> at = id; at; at = parent_of(tree.tiles, *at)) {
        // Stops on a ring, and on a path of more than 65 tiles, which is the root and 64 levels
        // below it.
        if (std::find(path.begin(), path.end(), *at) != path.end() || path.size() > kMaxDockTreeDepth) return false;
        path.push_back(*at);
    }
    if (path.back() != tree.root) return false;
    // Runs from the root down in parent and child pairs. For the path 5, 3, 1 with root 1, it
    // first makes 1 show 3, then 3 show 5, and unhides 3 and 5 on the way.
    for (std::size_t i = path.size(); i-- > 1;) {
        if (Container* container = dock_container_mut(tree.tiles, path[i])) {
            if (Tabs* tabs = container->get_if<Tabs>()) tabs->active = path[i - 1];
        }
        tree.tiles.invisible.erase(path[i - 1]);
    }
    return true;
}

// Without a root nothing is reachable and the store is emptied. The id counter is left alone, so
// dropped ids are not handed out again.
void drop_unreachable_tiles(Tree& tree) {
    const auto reachable = reachable_tiles(tree);
    const std::unordered_set<TileId> keep(reachable.begin(), reachable.end());
    std::erase_if(tree.tiles.tiles, [&](const auto& entry) { return !keep.contains(entry.first); });
    std::erase_if(tree.tiles.invisible, [&](TileId id) { return !keep.contains(id); });
}

namespace {

// What the parent, or `simplify` for the root, must do with the tile just visited. `with` has a
// meaning only for `Replace`.
struct DockSimplifyOutcome {
    enum class Kind : std::uint8_t { Keep, Remove, Replace };
    Kind kind = Kind::Keep;
    TileId with = 0;
};

// Tidies the children first, so the rules for this tile see their final state. A tile that is to
// go has already been erased from the store on return; the caller still has to remove or replace
// the id that names it.
DockSimplifyOutcome simplify_dock_tile(Tree& tree, TileId id, const SimplificationOptions& options, std::size_t depth) {
    using Kind = DockSimplifyOutcome::Kind;
    auto& store = tree.tiles.tiles;
    if (!store.contains(id)) return {Kind::Remove};
    if (store.at(id).is<Pane>()) return {Kind::Keep};
    if (depth < kMaxDockTreeDepth) {
        for (const TileId child : children_of(tree.tiles, id)) {
            const DockSimplifyOutcome outcome = simplify_dock_tile(tree, child, options, depth + 1);
            // Looked up again for each child, because the recursion erases tiles and a pointer
            // taken before it might no longer be valid.
            Container* container = dock_container_mut(tree.tiles, id);
            if (container == nullptr) break;
            if (outcome.kind == Kind::Remove) erase_dock_child(*container, child);
            if (outcome.kind == Kind::Replace) (void)replace_child_tile(tree, id, child, outcome.with);
        }
    }
    Container* container = dock_container_mut(tree.tiles, id);
    if (container == nullptr) return {Kind::Remove};
    if (options.join_nested_linear_containers) {
        if (Linear* linear = container->get_if<Linear>()) {
            // Built aside because the loop still reads the old children and shares. The children
            // have been joined already, so taking up one level here is enough to flatten a deeper
            // nest of the same direction.
            Linear joined{{}, linear->dir, {}};
            for (const TileId child : linear->children) {
                const float share = linear->shares.contains(child) ? linear->shares.at(child) : 1.0f;
                const Container* inner = container_of(tree.tiles, child);
                const Linear* inner_linear = inner ? inner->get_if<Linear>() : nullptr;
                if (inner_linear != nullptr && inner_linear->dir == linear->dir) {
                    float sum = 0.0f;
                    for (const TileId grand : inner_linear->children) {
                        sum += inner_linear->shares.contains(grand) ? inner_linear->shares.at(grand) : 1.0f;
                    }
                    for (const TileId grand : inner_linear->children) {
                        const float part = inner_linear->shares.contains(grand) ? inner_linear->shares.at(grand) : 1.0f;
                        joined.children.push_back(grand);
                        // The grandchildren divide the room their container had. With a share of
                        // 0.5 and inner shares 1 and 3, they get 0.125 and 0.375, again 0.5
                        // together. If the inner shares add up to 0, each takes the full outer
                        // share, which avoids dividing by zero.
                        joined.shares[grand] = sum > 0.0f ? share * part / sum : share;
                    }
                    store.erase(child);
                } else {
                    joined.children.push_back(child);
                    joined.shares[child] = share;
                }
            }
            *linear = std::move(joined);
        }
    }
    const bool tabs = container->is<Tabs>();
    // Read after the joining, which can change the number of children and so decide whether the
    // rules below apply.
    const auto children = children_of(tree.tiles, id);
    if (children.empty() && (tabs ? options.prune_empty_tabs : options.prune_empty_containers)) {
        store.erase(id);
        tree.tiles.invisible.erase(id);
        return {Kind::Remove};
    }
    if (children.size() == 1) {
        const TileId only = children.front();
        // Keeps the tab container around a lone pane when panes must have tabs; otherwise it would
        // be removed here and built anew by `simplify`. A lone container gets no such protection.
        const bool pane_keeps_tabs = tabs && options.all_panes_must_have_tabs && pane_of(tree.tiles, only) != nullptr;
        if ((tabs ? options.prune_single_child_tabs : options.prune_single_child_containers) && !pane_keeps_tabs) {
            store.erase(id);
            tree.tiles.invisible.erase(id);
            // The parent puts the child where this tile stood: if tab container 4 holds only split
            // 5, then 4 is erased and 5 takes its position and share.
            return {Kind::Replace, only};
        }
    }
    return {Kind::Keep};
}

}  // namespace

// Pruning comes before wrapping, because pruning can leave a pane directly in a split or as the
// root.
void simplify(Tree& tree, const SimplificationOptions& options) {
    if (!tree.root) return;
    const DockSimplifyOutcome outcome = simplify_dock_tile(tree, *tree.root, options, 0);
    if (outcome.kind == DockSimplifyOutcome::Kind::Remove) tree.root.reset();
    if (outcome.kind == DockSimplifyOutcome::Kind::Replace) tree.root = outcome.with;
    if (!options.all_panes_must_have_tabs || !tree.root) return;
    if (pane_of(tree.tiles, *tree.root) != nullptr) {
        // A root pane has no container to hold its tabs, so the new tab container becomes the
        // root.
        tree.root = insert_tab_tile(tree.tiles, {*tree.root});
        return;
    }
    // The list is taken before wrappers are added, so new tab containers are not visited. Only
    // splits and grids need work, as panes in a tab container already have their tab.
    for (const TileId id : reachable_tiles(tree)) {
        const Container* container = container_of(tree.tiles, id);
        if (container == nullptr || container->is<Tabs>()) continue;
        for (const TileId child : children_of(tree.tiles, id)) {
            if (pane_of(tree.tiles, child) == nullptr) continue;
            // The wrapper is built first and then takes the pane's position, and in a split also
            // its share, so the layout keeps its proportions.
            const TileId wrapper = insert_tab_tile(tree.tiles, {child});
            (void)replace_child_tile(tree, id, child, wrapper);
        }
    }
}

}  // namespace lib_gui::dock
