#pragma once
// `RoutePath`: the path points of one route, from its decision point to its target, in
// walking order. An immutable list with value semantics: copies share one stored list
// (a route's path is handed from the route choice to every face that takes the route,
// to the planner's leaves and to the plans), equality and order compare the ids
// element by element, a prefix before the longer path.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <type_traits>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "lib_model/keys.hpp"

namespace lib_model::routing {

// Room for `size` path ids in one shared allocation, neither set nor zeroed: every id is
// written with `std::construct_at` (or an uninitialized copy) before it is read.
inline std::shared_ptr<PathPointId[]> path_storage_for_overwrite(std::size_t size) {
    static_assert(std::is_trivially_copyable_v<PathPointId> && std::is_trivially_destructible_v<PathPointId>);
    struct alignas(PathPointId) Slot {
        std::byte bytes[sizeof(PathPointId)];
    };
    std::shared_ptr<Slot[]> slots = std::make_shared_for_overwrite<Slot[]>(size);
    auto* const first = reinterpret_cast<PathPointId*>(slots.get());
    return std::shared_ptr<PathPointId[]>(std::move(slots), first);
}

class RoutePath {
public:
    RoutePath() = default;
    // A copy of the ids, held in one shared allocation.
    explicit RoutePath(std::span<const PathPointId> ids) : size_(ids.size()) {
        if (ids.empty()) return;
        auto stored = path_storage_for_overwrite(ids.size());
        std::uninitialized_copy(ids.begin(), ids.end(), stored.get());
        ids_ = std::move(stored);
    }
    // `size` ids at `offset` of a list other paths share (one allocation for many routes).
    RoutePath(const std::shared_ptr<const PathPointId[]>& storage, std::size_t offset, std::size_t size)
        : size_(size) {
        if (size == 0) return;
        ids_ = std::shared_ptr<const PathPointId[]>(storage, storage.get() + offset);
    }
    explicit RoutePath(const std::vector<PathPointId>& ids) : RoutePath(std::span<const PathPointId>(ids)) {}
    RoutePath(std::initializer_list<PathPointId> ids) : RoutePath(std::span<const PathPointId>(ids.begin(), ids.size())) {}

    std::span<const PathPointId> ids() const {
        if (!ids_) return {};
        return {ids_.get(), size_};
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const PathPointId& operator[](std::size_t i) const { return ids_[i]; }
    auto begin() const { return ids().begin(); }
    auto end() const { return ids().end(); }
    std::vector<PathPointId> to_vector() const { return {begin(), end()}; }

    friend bool operator==(const RoutePath& a, const RoutePath& b) {
        if (a.ids_ == b.ids_) return a.size_ == b.size_;
        const auto x = a.ids();
        const auto y = b.ids();
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    friend std::strong_ordering operator<=>(const RoutePath& a, const RoutePath& b) {
        if (a.ids_ == b.ids_ && a.size_ == b.size_) return std::strong_ordering::equal;
        const auto x = a.ids();
        const auto y = b.ids();
        return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
    }

private:
    std::shared_ptr<const PathPointId[]> ids_;
    std::size_t size_ = 0;
};

}  // namespace lib_model::routing
