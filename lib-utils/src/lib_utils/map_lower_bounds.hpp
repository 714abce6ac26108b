#pragma once
// `map_lower_bounds`: where many keys sit in one large ordered map, found together.
//
// A lookup in a map of a few hundred thousand nodes waits for memory at nearly every
// level of the tree (the nodes lie scattered over tens of megabytes): about 1.5 µs each
// on the machines measured, one wait after the other. Searched side by side (a level of
// each search in turn, each next node asked for ahead of its use), the waits of up to
// `kMapLookupLanes` searches overlap, and a few hundred lookups cost what a few dozen
// did. The result of each search is the map's own `lower_bound` of its key.
//
// The side-by-side walk reads the tree's nodes as the standard library of this build
// (GNU libstdc++) lays them out; with another library each key is looked up alone.

#include <algorithm>
#include <cstddef>
#include <map>
#include <span>

namespace lib_utils {

inline constexpr std::size_t kMapLookupLanes = 32;

// Sets `out[i]` to `map.lower_bound(keys[i])` for every i (`out` as long as `keys`).
template <class Key, class Value, class Compare, class Allocator>
void map_lower_bounds(const std::map<Key, Value, Compare, Allocator>& map, std::span<const Key> keys,
                      std::span<typename std::map<Key, Value, Compare, Allocator>::const_iterator> out) {
    using Map = std::map<Key, Value, Compare, Allocator>;
    using ConstIterator = typename Map::const_iterator;
#if defined(__GLIBCXX__)
    using NodeBase = std::_Rb_tree_node_base;
    using Node = std::_Rb_tree_node<typename Map::value_type>;
    const Compare less = map.key_comp();
    // The end iterator's node is the tree's header; its parent is the root.
    const NodeBase* const header = map.end()._M_node;
    const NodeBase* const root = header->_M_parent;
    const auto ask_ahead = [](const NodeBase* node) {
        // The links and the key follow one another at the node's start.
        __builtin_prefetch(node);
        __builtin_prefetch(reinterpret_cast<const char*>(node) + sizeof(NodeBase) + sizeof(Key) - 1);
    };
    for (std::size_t first = 0; first < keys.size(); first += kMapLookupLanes) {
        const std::size_t lanes = std::min(kMapLookupLanes, keys.size() - first);
        const NodeBase* at[kMapLookupLanes];
        const NodeBase* bound[kMapLookupLanes];
        std::size_t walking = 0;
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            at[lane] = root;
            bound[lane] = header;
            if (root != nullptr) ++walking;
        }
        while (walking > 0) {
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                const NodeBase* node = at[lane];
                if (node == nullptr) continue;
                const Key& key = static_cast<const Node*>(node)->_M_valptr()->first;
                if (!less(key, keys[first + lane])) {
                    bound[lane] = node;
                    node = node->_M_left;
                } else {
                    node = node->_M_right;
                }
                if (node != nullptr) {
                    ask_ahead(node);
                } else {
                    --walking;
                }
                at[lane] = node;
            }
        }
        for (std::size_t lane = 0; lane < lanes; ++lane) out[first + lane] = ConstIterator(bound[lane]);
    }
#else
    for (std::size_t i = 0; i < keys.size(); ++i) out[i] = map.lower_bound(keys[i]);
#endif
}

// Calls `use(i, place)` for each i in turn, `place` being where `keys[i]` sits in `map`
// (its lower bound), found `kMapLookupLanes` at a time together right before their
// calls, so `use` may change the map between calls. A place found before such a change
// stays a position of the map unless that very entry was erased; an insertion may leave
// it short of the exact lower bound (still right as a hint for an insertion).
template <class Key, class Value, class Compare, class Allocator, class Use>
void map_lower_bounds_in_turn(const std::map<Key, Value, Compare, Allocator>& map, std::span<const Key> keys,
                              Use&& use) {
    typename std::map<Key, Value, Compare, Allocator>::const_iterator places[kMapLookupLanes];
    for (std::size_t first = 0; first < keys.size(); first += kMapLookupLanes) {
        const std::size_t lanes = std::min(kMapLookupLanes, keys.size() - first);
        map_lower_bounds(map, keys.subspan(first, lanes), std::span(places, lanes));
        for (std::size_t lane = 0; lane < lanes; ++lane) use(first + lane, places[lane]);
    }
}

}  // namespace lib_utils
