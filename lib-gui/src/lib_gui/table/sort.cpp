#include "lib_gui/table/sort.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace lib_gui::sorted_table {

void toggle_sort_key(std::vector<SortKey>& keys, std::size_t column) {
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const SortKey& k) { return k.column == column; });
    if (it == keys.end()) {
        keys.push_back(SortKey{column, true});
    } else if (it->ascending) {
        it->ascending = false;
    } else {
        keys.erase(it);
    }
}

void stable_sort_pass(std::vector<std::size_t>& display_order,
                      std::span<const std::optional<ColumnDataType>> values, bool ascending) {
    std::vector<std::uint32_t> positions(display_order.size());
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::optional<ColumnDataType>& va = values[a];
        const std::optional<ColumnDataType>& vb = values[b];
        if (!va || !vb) return false;
        const std::weak_ordering order = ColumnDataType::cmp(*va, *vb);
        return ascending ? order < 0 : order > 0;
    });
    std::vector<std::size_t> sorted(display_order.size());
    for (std::size_t i = 0; i < positions.size(); ++i) sorted[i] = display_order[positions[i]];
    display_order = std::move(sorted);
}

}  // namespace lib_gui::sorted_table
