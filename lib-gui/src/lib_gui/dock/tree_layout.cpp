/*
 * Turns a tile tree into screen rectangles, and turns a splitter drag or a tab drop back into
 * edits of that tree. layout_tree walks down from the root; in a split the walk first measures
 * what the children need, then share_out divides the length and the children are placed. The
 * resulting DockLayout must still match the tree when drop_target_at reads it, since hits are
 * tested on its rectangles while parents and tabs are looked up in the tree. apply_drop then
 * carries out the chosen target. Splitter drags change only the stored shares, so they show after
 * the next layout.
 */
#include "lib_gui/dock/tree_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace lib_gui::dock {
namespace {

// Bounds the recursion downwards and the climb through parents, so a tree that loops back on
// itself still ends. At this depth a tile measures as zero and its children are not placed.
constexpr std::size_t kMaxDockLayoutDepth = 64;

// A child without an entry counts as 1, while a zero, negative or non-finite entry counts as 0, so
// bad values never reach the sums in share_out.
float share_of(const Linear& linear, TileId child) {
    const auto found = linear.shares.find(child);
    const float share = found == linear.shares.end() ? 1.0f : found->second;
    return std::isfinite(share) && share > 0.0f ? share : 0.0f;
}

float positive_share(const std::vector<float>& shares, std::size_t index) {
    if (index >= shares.size()) return 1.0f;
    const float share = shares[index];
    return std::isfinite(share) && share > 0.0f ? share : 0.0f;
}

// State of one layout pass. It holds references to the caller's tree, metrics and layout, so it
// must not outlive the call, and its caches are valid only while the tree is unchanged.
struct LayoutWalk {
    const Tree& tree;
    const DockMetrics& metrics;
    const PaneMinimum& pane_minimum;
    DockLayout& out;
    // Tiles already placed; one listed twice keeps its first rectangle.
    std::unordered_set<TileId> seen;
    // Measured sizes by tile. Each nested split measures its children again while placing, so
    // without this the lower levels would be walked once per split above them.
    std::unordered_map<TileId, Vec2> minimums;

    // The least size of `id` and what it shows (see the banner of tree_layout.hpp).
    Vec2 minimum(TileId id, std::size_t depth = 0) {
        // Without a callback every minimum is zero, which leaves splits to their shares alone.
        if (!pane_minimum || depth >= kMaxDockLayoutDepth) return Vec2{0.0f, 0.0f};
        if (const auto found = minimums.find(id); found != minimums.end()) return found->second;
        Vec2 least{0.0f, 0.0f};
        const Container* container = container_of(tree.tiles, id);
        if (pane_of(tree.tiles, id) != nullptr) {
            least = pane_minimum(id);
        } else if (const Tabs* tabs = container != nullptr ? container->get_if<Tabs>() : nullptr) {
            for (const TileId child : tabs->children) {
                if (tree.tiles.invisible.contains(child)) continue;
                const Vec2 m = minimum(child, depth + 1);
                least = Vec2{std::max(least.x, m.x), std::max(least.y, m.y)};
            }
            // The bar adds height only, and it counts even when no child is visible. Grids have no
            // branch here and measure as zero.
            least.y += metrics.tab_bar_height;
        } else if (const Linear* linear = container != nullptr ? container->get_if<Linear>() : nullptr) {
            const bool horizontal = linear->dir == LinearDir::Horizontal;
            std::size_t shown = 0;
            for (const TileId child : linear->children) {
                if (tree.tiles.invisible.contains(child)) continue;
                const Vec2 m = minimum(child, depth + 1);
                if (horizontal) least = Vec2{least.x + m.x, std::max(least.y, m.y)};
                else least = Vec2{std::max(least.x, m.x), least.y + m.y};
                ++shown;
            }
            // The test for zero keeps the unsigned `shown - 1` from wrapping when every child is
            // hidden. Two children of 100x50 and 80x120 side by side with a gap of 2 need 182x120.
            const float gaps = metrics.gap_width * static_cast<float>(shown > 0 ? shown - 1 : 0);
            if (horizontal) least.x += gaps;
            else least.y += gaps;
        }
        minimums.emplace(id, least);
        return least;
    }

    void place(TileId id, const Rect& rect, std::size_t depth) {
        if (!tree.tiles.tiles.contains(id) || tree.tiles.invisible.contains(id) || !seen.insert(id).second) return;
        // Stored before the depth test, so a container at the limit still has a rectangle, though
        // nothing inside it does.
        out.rects[id] = rect;
        const Container* container = container_of(tree.tiles, id);
        if (container == nullptr || depth >= kMaxDockLayoutDepth) return;
        if (const Tabs* tabs = container->get_if<Tabs>()) {
            // A rectangle lower than the bar gives all its height to the bar, leaving the active
            // child a height of zero rather than a negative one.
            const float bar = std::min(metrics.tab_bar_height, rect.height());
            out.tab_bars.emplace_back(id, Rect{rect.min, Pos2{rect.max.x, rect.min.y + bar}});
            // Only the active child is placed, so the other tabs have no entry in `rects`.
            if (tabs->active) place(*tabs->active, Rect{Pos2{rect.min.x, rect.min.y + bar}, rect.max}, depth + 1);
            return;
        }
        if (const Linear* linear = container->get_if<Linear>()) {
            const bool horizontal = linear->dir == LinearDir::Horizontal;
            std::vector<TileId> shown;
            std::vector<float> shares;
            std::vector<float> least;
            for (const TileId child : linear->children) {
                if (tree.tiles.invisible.contains(child)) continue;
                shown.push_back(child);
                shares.push_back(share_of(*linear, child));
                // Only the side along the split can be traded between neighbours; across it each
                // child gets the full extent.
                const Vec2 m = minimum(child, depth + 1);
                least.push_back(horizontal ? m.x : m.y);
            }
            const auto sizes = share_out(horizontal ? rect.width() : rect.height(), metrics.gap_width, shares, least);
            float at = horizontal ? rect.min.x : rect.min.y;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const Rect child = horizontal ? Rect{Pos2{at, rect.min.y}, Pos2{at + sizes[i], rect.max.y}}
                                              : Rect{Pos2{rect.min.x, at}, Pos2{rect.max.x, at + sizes[i]}};
                place(shown[i], child, depth + 1);
                at += sizes[i];
                if (i + 1 < shown.size()) {
                    const std::size_t index = static_cast<std::size_t>(
                        std::find(linear->children.begin(), linear->children.end(), shown[i]) - linear->children.begin());
                    const Rect handle = horizontal
                                            ? Rect{Pos2{at, rect.min.y}, Pos2{at + metrics.gap_width, rect.max.y}}
                                            : Rect{Pos2{rect.min.x, at}, Pos2{rect.max.x, at + metrics.gap_width}};
                    out.splitters.push_back(Splitter{id, index, linear->dir, handle});
                }
                at += metrics.gap_width;
            }
            return;
        }
        if (const Grid* grid = container->get_if<Grid>()) {
            std::vector<TileId> cells;
            for (const auto& cell : grid->children) {
                // Empty and hidden cells are dropped before numbering, so later cells move up and
                // the shares apply to the resulting columns and rows.
                if (cell && !tree.tiles.invisible.contains(*cell)) cells.push_back(*cell);
            }
            if (cells.empty()) return;
            // A fixed count of 0 falls back to the automatic choice, and one above the number of
            // cells is cut to it, so no column stays empty.
            const std::size_t columns =
                grid->columns && *grid->columns > 0
                    ? static_cast<std::size_t>(std::min<std::uint64_t>(*grid->columns, cells.size()))
                    : auto_grid_columns(cells.size(), rect, metrics.gap_width, metrics.grid_aspect_ratio);
            // Rounds up: 5 cells in 2 columns take 3 rows, the last one partly filled.
            const std::size_t rows = (cells.size() + columns - 1) / columns;
            std::vector<float> col_shares;
            std::vector<float> row_shares;
            for (std::size_t c = 0; c < columns; ++c) col_shares.push_back(positive_share(grid->col_shares, c));
            for (std::size_t r = 0; r < rows; ++r) row_shares.push_back(positive_share(grid->row_shares, r));
            const auto widths = share_out(rect.width(), metrics.gap_width, col_shares, {});
            const auto heights = share_out(rect.height(), metrics.gap_width, row_shares, {});
            float y = rect.min.y;
            for (std::size_t r = 0; r < rows; ++r) {
                float x = rect.min.x;
                for (std::size_t c = 0; c < columns && r * columns + c < cells.size(); ++c) {
                    place(cells[r * columns + c], Rect{Pos2{x, y}, Pos2{x + widths[c], y + heights[r]}}, depth + 1);
                    x += widths[c] + metrics.gap_width;
                }
                y += heights[r] + metrics.gap_width;
            }
        }
    }
};

// Whether `tile` is `ancestor` or lies below it.
bool lies_within(const Tiles& tiles, TileId tile, TileId ancestor) {
    std::size_t steps = 0;
    // Starts at the tile itself, so a tile lies within itself.
    for (std::optional<TileId> at = tile; at && steps <= kMaxDockLayoutDepth; at = parent_of(tiles, *at), ++steps) {
        if (*at == ancestor) return true;
    }
    return false;
}

}  // namespace

std::vector<float> share_out(float length, float gap, const std::vector<float>& shares,
                             const std::vector<float>& minimums) {
    const std::size_t count = shares.size();
    std::vector<float> sizes(count, 0.0f);
    if (count == 0) return sizes;
    const float room = std::max(0.0f, length - gap * static_cast<float>(count - 1));
    std::vector<float> least(count, 0.0f);
    float least_total = 0.0f;
    for (std::size_t i = 0; i < count && i < minimums.size(); ++i) {
        // Entries missing from a shorter or empty `minimums` stay 0, as do negative and non-finite
        // ones.
        least[i] = std::isfinite(minimums[i]) ? std::max(minimums[i], 0.0f) : 0.0f;
        least_total += least[i];
    }
    if (least_total > room) {
        // The total exceeds a room of at least 0, so the division is sound. Minimums 150 and 50 in
        // a room of 100 give 75 and 25.
        for (std::size_t i = 0; i < count; ++i) sizes[i] = room * least[i] / least_total;
        return sizes;
    }
    // The parts share what the others' minimums leave; a part whose share falls below
    // its minimum keeps its minimum and leaves the sharing, until none falls below.
    std::vector<bool> held(count, false);
    // Shares 1, 1, 4 in a room of 300 first give 50, 50, 200. If the first part needs 80 it is
    // held there, and the next pass splits the other 220 into 44 and 176. Each repeat holds at
    // least one more part, so the loop ends.
    for (bool again = true; again;) {
        again = false;
        float free_room = room;
        float free_shares = 0.0f;
        std::size_t free_count = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (held[i]) {
                free_room -= least[i];
            } else {
                free_shares += shares[i];
                ++free_count;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (held[i]) {
                sizes[i] = least[i];
                continue;
            }
            // When the free parts have no positive share between them they split the free room
            // equally.
            sizes[i] = free_shares > 0.0f ? free_room * shares[i] / free_shares
                                          : free_room / static_cast<float>(free_count);
        }
        // Runs after all sizes of the pass are set, so every part is judged against the same free
        // room.
        for (std::size_t i = 0; i < count; ++i) {
            if (!held[i] && sizes[i] < least[i]) {
                held[i] = true;
                again = true;
            }
        }
    }
    return sizes;
}

DockLayout layout_tree(const Tree& tree, const Rect& area, const DockMetrics& metrics,
                       const PaneMinimum& pane_minimum) {
    DockLayout layout;
    if (!tree.root) return layout;
    LayoutWalk walk{tree, metrics, pane_minimum, layout, {}, {}};
    walk.place(*tree.root, area, 0);
    return layout;
}

std::size_t auto_grid_columns(std::size_t count, const Rect& area, float gap, float aspect_ratio) {
    if (count == 0) return 1;
    std::size_t best = 1;
    float best_error = std::numeric_limits<float>::infinity();
    // Tries every count. For 4 cells in 400x300 without gaps and an ideal of 4/3, two columns give
    // 200x150 cells and an error of 0.
    for (std::size_t columns = 1; columns <= count; ++columns) {
        const std::size_t rows = (count + columns - 1) / columns;
        const float width = (area.width() - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
        const float height = (area.height() - gap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
        // Counts whose gaps use up the room are passed over, which also keeps the logarithm's
        // argument positive; if none fits, the result is 1.
        if (width <= 0.0f || height <= 0.0f) continue;
        // The logarithm weighs twice too wide the same as twice too narrow. On a tie the smaller
        // count stays, because only a strictly lower error replaces it.
        const float error = std::abs(std::log((width / height) / aspect_ratio));
        if (error < best_error) {
            best_error = error;
            best = columns;
        }
    }
    return best;
}

// `sizes` is read with the same index as `linear.children`, so it needs one entry per child in
// that order. An index without a right-hand neighbour or a non-finite delta changes nothing.
void drag_splitter(Linear& linear, const std::vector<float>& sizes, std::size_t index, float delta, float min_size) {
    if (index + 1 >= linear.children.size() || index + 1 >= sizes.size() || !std::isfinite(delta)) return;
    const float first = sizes[index];
    const float second = sizes[index + 1];
    const float pair = first + second;
    if (pair <= 0.0f) return;
    // Both keep the minimum when the pair has room for two; else the border stays.
    const float low = std::min(min_size, pair / 2.0f) - first;
    // Sizes 300 and 500 with a minimum of 200 allow moves from -100 to 300. A pair shorter than
    // two minimums uses half its length as the limit instead.
    const float high = second - std::min(min_size, pair / 2.0f);
    // Holding the bounds to either side of zero keeps them in the order std::clamp requires, and a
    // part already below the limit is not pushed to grow.
    const float moved = std::clamp(delta, std::min(low, 0.0f), std::max(high, 0.0f));
    const TileId a = linear.children[index];
    const TileId b = linear.children[index + 1];
    const float share_sum = share_of(linear, a) + share_of(linear, b);
    // Keeping the pair's sum leaves the other children's sizes alone. If both shares count as 0,
    // the sum becomes 2, the same as two default shares.
    const float total = share_sum > 0.0f ? share_sum : 2.0f;
    linear.shares[a] = total * (first + moved) / pair;
    linear.shares[b] = total * (second - moved) / pair;
}

std::optional<DropTarget> drop_target_at(const Tree& tree, const DockLayout& layout, const DockMetrics& metrics,
                                         TileId dragged, Pos2 pointer) {
    const auto own_parent = parent_of(tree.tiles, dragged);
    for (const auto& [tabs_id, bar] : layout.tab_bars) {
        // The layout walk records a rectangle before the bar of the same tile, so this look-up
        // succeeds for any layout made by layout_tree.
        const Rect whole = layout.rects.at(tabs_id);
        // A container inside the dragged tile cannot receive it, as the tile would end up below
        // itself.
        if (!whole.contains(pointer) || lies_within(tree.tiles, tabs_id, dragged)) continue;
        const Container* container = container_of(tree.tiles, tabs_id);
        const Tabs* tabs = container ? container->get_if<Tabs>() : nullptr;
        if (tabs == nullptr) continue;
        const bool alone_here = own_parent == tabs_id && tabs->children.size() == 1;
        const Rect content{Pos2{whole.min.x, std::min(bar.max.y, whole.max.y)}, whole.max};
        DropTarget target{tabs_id, DropZone::Tabs, content, whole};
        if (!bar.contains(pointer) && content.width() > 0.0f && content.height() > 0.0f) {
            const float fx = (pointer.x - content.min.x) / content.width();
            const float fy = (pointer.y - content.min.y) / content.height();
            const Pos2 mid = content.center();
            // The outer quarter on each side picks an edge, while the preview covers half the
            // content. Left and right are tested first, so a corner such as (0.1, 0.1) counts as
            // left.
            if (fx < 0.25f) target = {tabs_id, DropZone::Left, Rect{content.min, Pos2{mid.x, content.max.y}}, whole};
            else if (fx > 0.75f) target = {tabs_id, DropZone::Right, Rect{Pos2{mid.x, content.min.y}, content.max}, whole};
            else if (fy < 0.25f) target = {tabs_id, DropZone::Top, Rect{content.min, Pos2{content.max.x, mid.y}}, whole};
            else if (fy > 0.75f) target = {tabs_id, DropZone::Bottom, Rect{Pos2{content.min.x, mid.y}, content.max}, whole};
        }
        (void)metrics;
        if (alone_here) return std::nullopt;
        // A tab dropped back on its own container's bar or middle has no target, but its edges
        // still split it off when it has siblings.
        if (target.zone == DropZone::Tabs && own_parent == tabs_id) return std::nullopt;
        return target;
    }
    return std::nullopt;
}

void apply_drop(Tree& tree, TileId dragged, const DropTarget& target) {
    if (!tree.tiles.tiles.contains(dragged) || !is_tab_container(tree.tiles, target.tabs) ||
        lies_within(tree.tiles, target.tabs, dragged)) {
        return;
    }
    // Detaching comes before any insertion, so the tile never has two parents. The checks above
    // must come first, since a refused drop has to leave the tree untouched.
    detach_tile(tree, dragged);
    if (target.zone == DropZone::Tabs) {
        auto& tabs = *tree.tiles.tiles.at(target.tabs).get_if<Container>()->get_if<Tabs>();
        tabs.children.push_back(dragged);
        tabs.active = dragged;
        return;
    }
    // Read before the split is created, because from then on the target also has the split as a
    // parent.
    const auto parent = parent_of(tree.tiles, target.tabs);
    // The dragged tile gets a tab container of its own, since drop_target_at finds targets only
    // through tab bars.
    const TileId wrapper = insert_tab_tile(tree.tiles, {dragged});
    const bool horizontal = target.zone == DropZone::Left || target.zone == DropZone::Right;
    const bool first = target.zone == DropZone::Left || target.zone == DropZone::Top;
    const TileId split = insert_split_tile(tree.tiles, horizontal ? LinearDir::Horizontal : LinearDir::Vertical,
                                           first ? wrapper : target.tabs, first ? target.tabs : wrapper, 0.5f);
    // The split takes the place the target held under its former parent, which completes the
    // exchange.
    put_in_place(tree, parent, target.tabs, split);
}

}  // namespace lib_gui::dock
