#pragma once
// An undirected graph whose node and edge indices stay valid while other elements are
// removed (the container of the path network).
//
// Slots. Nodes and edges live in two slot arrays addressed by `NodeIndex` and
// `EdgeIndex` (lib_model/graph/index.hpp). Removing an element leaves its slot vacant
// and moves nothing else. An addition takes a vacant slot when there is one, the most
// recently vacated first, and only otherwise grows its array by one slot. Removing a
// node first removes its edges in ascending edge index (so the highest of them is the
// most recently vacated edge slot), then vacates the node's slot.
//
// Capacity. At most `Limits::max_nodes` node slots and `Limits::max_edges` edge slots,
// 2^32 - 1 each unless a smaller limit is given (indices 0 to 2^32 - 2; the largest
// 32-bit value is `end()`). An addition beyond the limit returns no index and changes
// nothing.
//
// Edges keep their two ends in the order given (first, second); the graph is still
// undirected. The container itself accepts self-loops and several edges between one
// pair; callers that forbid them check with `find_edge` first.
//
// Adjacency order. `incident(n)` lists the edges touching n in ascending edge index,
// each with the node at its other end (a self-loop once, with n as the other end).
// The order depends on the indices alone, so a graph rebuilt from its stored form has
// the adjacency of the graph that was written; the searches (lib_model/graph/search.hpp)
// and everything that walks the network rely on it.
//
// Iteration. `nodes()` and `edges()` visit the occupied slots in ascending index;
// `vacant_nodes()` and `vacant_edges()` list the vacant ones in the order additions take
// them (a restore that adds in that order gives each element the slot it left).
//
// Rebuilding a stored graph. `append_node_slot` and `append_edge_slot` add one slot at
// the end, occupied or vacant, without taking vacant slots; vacant slots appended this
// way are queued as if vacated in ascending order, so the highest is reused first.
// `insert_vacant_node_slots` places such vacant slots among node slots appended before.
// A reader that appends many edges may leave them out of the incidence lists
// (`append_unlinked_edge_slot`) and link them all at once (`link_edges_from`): each
// list then grows once, to its exact length, and ends as linking one by one leaves it.
//
// Equality compares every slot and the order in which vacant slots will be reused.
//
// Revision. `revision()` names the graph's present state (lib_model/graph/revision.hpp):
// every change renews it, and so does every hand-out of write access (a node's or an
// edge's weight by pointer, the iteration of weights for writing), whether or not
// anything is then written. Equality ignores it.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib_model/graph/index.hpp"
#include "lib_model/graph/large_blocks.hpp"
#include "lib_model/graph/revision.hpp"
#include "lib_model/slot_pool.hpp"

namespace lib_model::graph {

template <class N, class E>
class StableGraph {
public:
    using NodeWeight = N;
    using EdgeWeight = E;

    // The most slots of one kind: every 32-bit value but the `end()` marker.
    static constexpr std::uint32_t kMaxSlots = NodeIndex::kEndValue;

    struct Limits {
        std::uint32_t max_nodes = kMaxSlots;
        std::uint32_t max_edges = kMaxSlots;
        bool operator==(const Limits&) const = default;
    };

    // One edge at a node, with the node at its other end.
    struct Incidence {
        EdgeIndex edge;
        NodeIndex other;
        bool operator==(const Incidence&) const = default;
    };
    // A node's incidence list: a few entries, from the pool of small blocks
    // (lib_model/slot_pool.hpp), so that a large network's hundred thousand lists fill
    // a few large blocks.
    using Incidences = std::vector<Incidence, PooledSmallAllocator<Incidence>>;

    // An edge's ends in the order it was added.
    struct Ends {
        NodeIndex first;
        NodeIndex second;
        bool operator==(const Ends&) const = default;
    };

private:
    // A vacant slot holds a default weight and no incidences; `next_vacant` links the
    // vacant slots in the order additions take them.
    struct NodeSlot {
        N weight{};
        Incidences incident;                // ascending edge index
        std::uint32_t next_vacant = kEndValue;
        bool occupied = false;
        bool operator==(const NodeSlot&) const = default;
    };
    // An edge slot has no room of its own for the vacancy: a vacant slot's first end is
    // the `end()` marker and its second end links the vacant slots (the `end()` marker
    // after the last), its weight the default one.
    struct EdgeSlot {
        E weight{};
        Ends ends{NodeIndex::end(), NodeIndex::end()};
        bool occupied() const { return !ends.first.is_end(); }
        std::uint32_t next_vacant() const { return ends.second.value(); }
        void make_vacant(std::uint32_t next) { ends = {NodeIndex::end(), NodeIndex(next)}; }
        bool operator==(const EdgeSlot&) const = default;
    };
    static constexpr std::uint32_t kEndValue = NodeIndex::kEndValue;

    static bool occupied(const NodeSlot& slot) { return slot.occupied; }
    static bool occupied(const EdgeSlot& slot) { return slot.occupied(); }

public:
    // The bytes of one node slot and of one edge slot (a node's incidence list is held
    // apart).
    static constexpr std::size_t kNodeSlotBytes = sizeof(NodeSlot);
    static constexpr std::size_t kEdgeSlotBytes = sizeof(EdgeSlot);

public:
    // Occupied slots in ascending index; `W` is `const N` or `N`.
    template <class Slot, class W>
    class NodeIterator {
    public:
        struct Ref {
            NodeIndex index;
            W& weight;
        };
        using value_type = Ref;
        using difference_type = std::ptrdiff_t;

        NodeIterator() = default;
        NodeIterator(Slot* slots, std::size_t size, std::size_t pos) : slots_(slots), size_(size), pos_(pos) {
            skip_vacant();
        }
        Ref operator*() const { return {NodeIndex(static_cast<std::uint32_t>(pos_)), slots_[pos_].weight}; }
        NodeIterator& operator++() {
            ++pos_;
            skip_vacant();
            return *this;
        }
        NodeIterator operator++(int) {
            NodeIterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const NodeIterator& other) const { return pos_ == other.pos_; }

    private:
        void skip_vacant() {
            while (pos_ < size_ && !StableGraph::occupied(slots_[pos_])) ++pos_;
        }
        Slot* slots_ = nullptr;
        std::size_t size_ = 0;
        std::size_t pos_ = 0;
    };

    template <class Slot, class W>
    class EdgeIterator {
    public:
        struct Ref {
            EdgeIndex index;
            NodeIndex first;
            NodeIndex second;
            W& weight;
        };
        using value_type = Ref;
        using difference_type = std::ptrdiff_t;

        EdgeIterator() = default;
        EdgeIterator(Slot* slots, std::size_t size, std::size_t pos) : slots_(slots), size_(size), pos_(pos) {
            skip_vacant();
        }
        Ref operator*() const {
            Slot& s = slots_[pos_];
            return {EdgeIndex(static_cast<std::uint32_t>(pos_)), s.ends.first, s.ends.second, s.weight};
        }
        EdgeIterator& operator++() {
            ++pos_;
            skip_vacant();
            return *this;
        }
        EdgeIterator operator++(int) {
            EdgeIterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const EdgeIterator& other) const { return pos_ == other.pos_; }

    private:
        void skip_vacant() {
            while (pos_ < size_ && !StableGraph::occupied(slots_[pos_])) ++pos_;
        }
        Slot* slots_ = nullptr;
        std::size_t size_ = 0;
        std::size_t pos_ = 0;
    };

    template <class It>
    struct Range {
        It first;
        It last;
        It begin() const { return first; }
        It end() const { return last; }
    };

    using ConstNodeIterator = NodeIterator<const NodeSlot, const N>;
    using MutNodeIterator = NodeIterator<NodeSlot, N>;
    using ConstEdgeIterator = EdgeIterator<const EdgeSlot, const E>;
    using MutEdgeIterator = EdgeIterator<EdgeSlot, E>;

    StableGraph() = default;
    explicit StableGraph(Limits limits)
        : limits_{std::min(limits.max_nodes, kMaxSlots), std::min(limits.max_edges, kMaxSlots)} {}

    const Limits& limits() const { return limits_; }
    std::size_t node_count() const { return node_count_; }
    std::size_t edge_count() const { return edge_count_; }
    // Number of node slots, vacant ones included (every node index is below it).
    std::size_t node_bound() const { return nodes_.size(); }
    std::size_t edge_bound() const { return edges_.size(); }
    // One past the highest occupied slot (0 for no nodes / no edges).
    std::size_t occupied_node_bound() const {
        std::size_t n = nodes_.size();
        while (n > 0 && !nodes_[n - 1].occupied) --n;
        return n;
    }
    std::size_t occupied_edge_bound() const {
        std::size_t n = edges_.size();
        while (n > 0 && !edges_[n - 1].occupied()) --n;
        return n;
    }

    // The vacant slots in the order additions take them: the most recently vacated first.
    std::vector<NodeIndex> vacant_nodes() const {
        std::vector<NodeIndex> order;
        for (std::uint32_t i = vacant_node_; i != kEndValue; i = nodes_[i].next_vacant) order.push_back(NodeIndex(i));
        return order;
    }
    std::vector<EdgeIndex> vacant_edges() const {
        std::vector<EdgeIndex> order;
        for (std::uint32_t i = vacant_edge_; i != kEndValue; i = edges_[i].next_vacant()) order.push_back(EdgeIndex(i));
        return order;
    }

    bool contains_node(NodeIndex n) const { return n.slot() < nodes_.size() && nodes_[n.slot()].occupied; }
    bool contains_edge(EdgeIndex e) const { return e.slot() < edges_.size() && edges_[e.slot()].occupied(); }

    // The weight at an index; null for a vacant slot or an index beyond the end.
    const N* node_weight(NodeIndex n) const { return contains_node(n) ? &nodes_[n.slot()].weight : nullptr; }
    N* node_weight(NodeIndex n) {
        revision_.renew();
        return contains_node(n) ? &nodes_[n.slot()].weight : nullptr;
    }
    const E* edge_weight(EdgeIndex e) const { return contains_edge(e) ? &edges_[e.slot()].weight : nullptr; }
    E* edge_weight(EdgeIndex e) {
        revision_.renew();
        return contains_edge(e) ? &edges_[e.slot()].weight : nullptr;
    }

    std::optional<Ends> edge_endpoints(EdgeIndex e) const {
        if (!contains_edge(e)) return std::nullopt;
        return edges_[e.slot()].ends;
    }

    // The edges touching `n` in ascending edge index (empty for a vacant slot).
    std::span<const Incidence> incident(NodeIndex n) const {
        if (n.slot() >= nodes_.size()) return {};
        return nodes_[n.slot()].incident;
    }

    // The lowest-indexed edge joining `a` and `b` in either order, if any.
    std::optional<EdgeIndex> find_edge(NodeIndex a, NodeIndex b) const {
        if (!contains_node(a) || !contains_node(b)) return std::nullopt;
        // Scan the shorter list: its node has fewer edges to look through.
        const auto& la = nodes_[a.slot()].incident;
        const auto& lb = nodes_[b.slot()].incident;
        const bool use_a = la.size() <= lb.size();
        const NodeIndex wanted = use_a ? b : a;
        for (const Incidence& i : use_a ? la : lb) {
            if (i.other == wanted) return i.edge;
        }
        return std::nullopt;
    }

    Range<ConstNodeIterator> nodes() const {
        return {ConstNodeIterator(nodes_.data(), nodes_.size(), 0),
                ConstNodeIterator(nodes_.data(), nodes_.size(), nodes_.size())};
    }
    Range<MutNodeIterator> nodes_mut() {
        revision_.renew();
        return {MutNodeIterator(nodes_.data(), nodes_.size(), 0),
                MutNodeIterator(nodes_.data(), nodes_.size(), nodes_.size())};
    }
    Range<ConstEdgeIterator> edges() const {
        return {ConstEdgeIterator(edges_.data(), edges_.size(), 0),
                ConstEdgeIterator(edges_.data(), edges_.size(), edges_.size())};
    }
    Range<MutEdgeIterator> edges_mut() {
        revision_.renew();
        return {MutEdgeIterator(edges_.data(), edges_.size(), 0),
                MutEdgeIterator(edges_.data(), edges_.size(), edges_.size())};
    }

    // Adds a node in the most recently vacated slot, or at the end; no index when
    // every slot is taken.
    [[nodiscard]] std::optional<NodeIndex> add_node(N weight) {
        revision_.renew();
        if (vacant_node_ != kEndValue) {
            const std::uint32_t i = vacant_node_;
            NodeSlot& slot = nodes_[i];
            vacant_node_ = slot.next_vacant;
            slot.next_vacant = kEndValue;
            slot.weight = std::move(weight);
            slot.occupied = true;
            ++node_count_;
            return NodeIndex(i);
        }
        return append_node_slot(std::optional<N>(std::move(weight)));
    }

    // Adds an edge between two occupied node slots (in this order) in the most recently
    // vacated edge slot, or at the end; no index when an end is vacant or out of range,
    // or when every slot is taken.
    [[nodiscard]] std::optional<EdgeIndex> add_edge(NodeIndex first, NodeIndex second, E weight) {
        revision_.renew();
        if (!contains_node(first) || !contains_node(second)) return std::nullopt;
        if (vacant_edge_ != kEndValue) {
            const std::uint32_t i = vacant_edge_;
            EdgeSlot& slot = edges_[i];
            vacant_edge_ = slot.next_vacant();
            slot.weight = std::move(weight);
            slot.ends = {first, second};
            link(EdgeIndex(i), first, second);
            ++edge_count_;
            return EdgeIndex(i);
        }
        return append_edge_slot(first, second, std::move(weight));
    }

    // Removes an edge and returns its weight; nothing for a vacant or missing slot.
    std::optional<E> remove_edge(EdgeIndex e) {
        revision_.renew();
        if (!contains_edge(e)) return std::nullopt;
        EdgeSlot& slot = edges_[e.slot()];
        unlink(e, slot.ends.first);
        if (slot.ends.second != slot.ends.first) unlink(e, slot.ends.second);
        std::optional<E> weight(std::move(slot.weight));
        slot.weight = E{};
        slot.make_vacant(vacant_edge_);
        vacant_edge_ = e.value();
        --edge_count_;
        return weight;
    }

    // Removes a node with all its edges (ascending edge index) and returns its weight;
    // nothing for a vacant or missing slot.
    std::optional<N> remove_node(NodeIndex n) {
        revision_.renew();
        if (!contains_node(n)) return std::nullopt;
        while (!nodes_[n.slot()].incident.empty()) (void)remove_edge(nodes_[n.slot()].incident.front().edge);
        NodeSlot& slot = nodes_[n.slot()];
        std::optional<N> weight(std::move(slot.weight));
        slot.weight = N{};
        slot.occupied = false;
        slot.incident = {};
        slot.next_vacant = vacant_node_;
        vacant_node_ = n.value();
        --node_count_;
        return weight;
    }

    // Removes everything; the limits stay.
    void clear() {
        revision_.renew();
        nodes_.clear();
        edges_.clear();
        node_count_ = 0;
        edge_count_ = 0;
        vacant_node_ = kEndValue;
        vacant_edge_ = kEndValue;
    }

    void reserve(std::size_t nodes, std::size_t edges) {
        nodes_.reserve(nodes);
        edges_.reserve(edges);
    }

    // Adds one node slot at the end, occupied by `weight` or vacant; no index when
    // every slot is taken.
    [[nodiscard]] std::optional<NodeIndex> append_node_slot(std::optional<N> weight) {
        revision_.renew();
        if (nodes_.size() >= limits_.max_nodes) return std::nullopt;
        const auto i = static_cast<std::uint32_t>(nodes_.size());
        NodeSlot& slot = nodes_.emplace_back();
        if (weight) {
            slot.weight = std::move(*weight);
            slot.occupied = true;
            ++node_count_;
        } else {
            slot.next_vacant = vacant_node_;
            vacant_node_ = i;
        }
        return NodeIndex(i);
    }

    // Rebuilding a stored graph whose occupied node slots were appended first: makes the
    // slots `holes` vacant (ascending, each below the node slots there will be), the
    // occupied slots moving up in their order, and queues them for reuse as appending
    // them would have. Only while every node slot is occupied and there is no edge.
    void insert_vacant_node_slots(std::span<const std::uint32_t> holes) {
        revision_.renew();
        assert(edges_.empty() && node_count_ == nodes_.size());
        if (holes.empty()) return;
        std::size_t from = nodes_.size();
        nodes_.resize(nodes_.size() + holes.size());
        std::size_t hole = holes.size();
        for (std::size_t i = nodes_.size(); i-- > 0 && hole > 0;) {
            if (holes[hole - 1] == i) {
                --hole;
                nodes_[i] = NodeSlot{};
                continue;
            }
            --from;
            if (from != i) nodes_[i] = std::move(nodes_[from]);
        }
        for (std::uint32_t h : holes) {
            nodes_[h] = NodeSlot{};
            nodes_[h].next_vacant = vacant_node_;
            vacant_node_ = h;
        }
    }

    // Adds one vacant edge slot at the end; no index when every slot is taken.
    [[nodiscard]] std::optional<EdgeIndex> append_edge_slot() {
        revision_.renew();
        if (edges_.size() >= limits_.max_edges) return std::nullopt;
        const auto i = static_cast<std::uint32_t>(edges_.size());
        EdgeSlot& slot = edges_.emplace_back();
        slot.make_vacant(vacant_edge_);
        vacant_edge_ = i;
        return EdgeIndex(i);
    }

    // Adds one occupied edge slot at the end; no index when an end is vacant or out of
    // range, or when every slot is taken.
    [[nodiscard]] std::optional<EdgeIndex> append_edge_slot(NodeIndex first, NodeIndex second, E weight) {
        revision_.renew();
        const auto appended = append_unlinked_edge_slot(first, second, std::move(weight));
        if (appended) link(*appended, first, second);
        return appended;
    }

    // Adds one occupied edge slot at the end like `append_edge_slot`, without entering
    // it in its ends' incidence lists: until `link_edges_from` links it, the graph is
    // being rebuilt and nothing but further appends may be asked of it. No state of the
    // graph is named meanwhile, so the revision is renewed once, by `link_edges_from`
    // (a large network's half a million appends take no new number each).
    [[nodiscard]] std::optional<EdgeIndex> append_unlinked_edge_slot(NodeIndex first, NodeIndex second, E weight) {
        if (!contains_node(first) || !contains_node(second)) return std::nullopt;
        if (edges_.size() >= limits_.max_edges) return std::nullopt;
        const auto i = static_cast<std::uint32_t>(edges_.size());
        edges_.emplace_back(std::move(weight), Ends{first, second});
        ++edge_count_;
        return EdgeIndex(i);
    }

    // Links the occupied edge slots from `first` on, all appended unlinked (every edge
    // linked before has a lower index): each incidence list is made room for its new
    // entries once, then takes them in ascending edge index.
    void link_edges_from(EdgeIndex first) {
        revision_.renew();
        std::vector<std::uint32_t> added(nodes_.size(), 0);
        for (std::size_t i = first.slot(); i < edges_.size(); ++i) {
            const EdgeSlot& slot = edges_[i];
            if (!slot.occupied()) continue;
            ++added[slot.ends.first.slot()];
            if (slot.ends.second != slot.ends.first) ++added[slot.ends.second.slot()];
        }
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            if (added[n] != 0) nodes_[n].incident.reserve(nodes_[n].incident.size() + added[n]);
        }
        for (std::size_t i = first.slot(); i < edges_.size(); ++i) {
            const EdgeSlot& slot = edges_[i];
            if (!slot.occupied()) continue;
            const EdgeIndex e(static_cast<std::uint32_t>(i));
            assert(nodes_[slot.ends.first.slot()].incident.empty() ||
                   nodes_[slot.ends.first.slot()].incident.back().edge < e);
            nodes_[slot.ends.first.slot()].incident.push_back({e, slot.ends.second});
            if (slot.ends.second != slot.ends.first) {
                assert(nodes_[slot.ends.second.slot()].incident.empty() ||
                       nodes_[slot.ends.second.slot()].incident.back().edge < e);
                nodes_[slot.ends.second.slot()].incident.push_back({e, slot.ends.first});
            }
        }
    }

    // The revision of the graph's present state.
    const Revision& revision() const { return revision_; }

    bool operator==(const StableGraph& other) const {
        return nodes_ == other.nodes_ && edges_ == other.edges_ && node_count_ == other.node_count_ &&
               edge_count_ == other.edge_count_ && vacant_node_ == other.vacant_node_ &&
               vacant_edge_ == other.vacant_edge_ && limits_ == other.limits_;
    }

private:
    // Most points of a path network have at most four segments: room for four at the
    // first edge saves the list's growing steps.
    static constexpr std::size_t kFirstIncidenceCapacity = 4;

    static void insert_sorted(Incidences& list, Incidence item) {
        if (list.capacity() == 0) list.reserve(kFirstIncidenceCapacity);
        if (list.empty() || list.back().edge < item.edge) {
            list.push_back(item);
            return;
        }
        auto at = std::lower_bound(list.begin(), list.end(), item.edge,
                                   [](const Incidence& i, EdgeIndex e) { return i.edge < e; });
        list.insert(at, item);
    }

    void link(EdgeIndex e, NodeIndex first, NodeIndex second) {
        insert_sorted(nodes_[first.slot()].incident, {e, second});
        if (second != first) insert_sorted(nodes_[second.slot()].incident, {e, first});
    }

    void unlink(EdgeIndex e, NodeIndex at) {
        auto& list = nodes_[at.slot()].incident;
        auto it = std::lower_bound(list.begin(), list.end(), e,
                                   [](const Incidence& i, EdgeIndex x) { return i.edge < x; });
        if (it != list.end() && it->edge == e) list.erase(it);
    }

    // The slot arrays are a large network's largest blocks: in large pages where the
    // system offers them (lib_model/graph/large_blocks.hpp).
    std::vector<NodeSlot, LargeBlockAllocator<NodeSlot>> nodes_;
    std::vector<EdgeSlot, LargeBlockAllocator<EdgeSlot>> edges_;
    std::size_t node_count_ = 0;
    std::size_t edge_count_ = 0;
    std::uint32_t vacant_node_ = kEndValue;  // head of the vacant node slots, most recent first
    std::uint32_t vacant_edge_ = kEndValue;
    Limits limits_;
    Revision revision_;
};

}  // namespace lib_model::graph
