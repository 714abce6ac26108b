#pragma once
// Sort keys of a table and the sorting of its display order.
//
// A table's sort order is a list of keys (column, ascending), the first the primary
// key. The order is that of one stable pass per key from the last key to the first:
// the first key decides, the next breaks its ties, and rows equal on every key keep
// their row order. A descending key inverts each comparison instead of reversing the
// list, so ties inside a descending key keep their order too.
//
// A primary click on a sortable column's header changes the keys:
// - a column not among them is appended, ascending (the lowest priority);
// - an ascending key turns descending where it stands;
// - a descending key is removed and the keys after it move up.
// So repeated clicks cycle a column through ascending, descending and unsorted, and
// the order of the first clicks decides the priorities.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "lib_gui/table/column.hpp"

namespace lib_gui::sorted_table {

// One key of a sort order: a column index and its direction.
struct SortKey {
    std::size_t column = 0;
    bool ascending = true;

    bool operator==(const SortKey&) const = default;
};

// Applies a header click on `column` to `keys` (see the banner).
void toggle_sort_key(std::vector<SortKey>& keys, std::size_t column);

// The values of one key for the rows of a display order: values[i] belongs to the
// row at display_order[i]; an empty value (a row the source no longer has) is equal
// to every other.
struct KeyValues {
    std::vector<std::optional<ColumnDataType>> values;
    bool ascending = true;
};

// Reorders `display_order` as the stable passes of the banner would, `keys[0]`
// being the primary key. Each value is computed once per row before; the passes
// themselves compare the prepared values (a single sort by all keys at once when
// every row has its values, which gives the same order).
void sort_by_keys(std::vector<std::size_t>& display_order, std::span<const KeyValues> keys);

}  // namespace lib_gui::sorted_table
