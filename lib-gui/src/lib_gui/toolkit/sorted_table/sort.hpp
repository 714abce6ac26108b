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
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lib_gui/toolkit/sorted_table/column.hpp"

namespace lib_gui::sorted_table {

// One key of a sort order: a column index and its direction.
struct SortKey {
    std::size_t column = 0;
    bool ascending = true;

    bool operator==(const SortKey&) const = default;
};

// Applies a header click on `column` to `keys` (see the banner).
void toggle_sort_key(std::vector<SortKey>& keys, std::size_t column);

// The values of one sort key for the rows of a display order, added row by row in
// that order: numbers or texts in their plainest form while every value is of one
// kind, the values themselves otherwise. An empty value (a row the source no longer
// has) is equal to every other.
class KeyColumn {
public:
    explicit KeyColumn(bool ascending, std::size_t rows = 0);

    void add(std::optional<ColumnDataType> value);
    bool ascending() const { return ascending_; }
    std::size_t size() const;
    bool has_missing_rows() const { return missing_rows_; }

    // The values as values (the form the passes one by one compare).
    void make_general();
    const std::vector<std::optional<ColumnDataType>>& values() const { return values_; }
    std::vector<std::optional<ColumnDataType>>& values() { return values_; }

    // The comparison of the values at positions a and b (−1, 0, 1), inverted for a
    // descending key; both present.
    int compare(std::uint32_t a, std::uint32_t b) const;

private:
    enum class Form : std::uint8_t { Empty, Texts, Floats, Counts, Values };

    // A text with its first sixteen bytes as two big-endian numbers (zeros after a
    // shorter text): most comparisons end at the numbers, and texts of at most
    // sixteen bytes (codes, categories, names) are never read again.
    struct PrefixedText {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::string_view text;
    };

    bool fits(const ColumnDataType& value) const;
    void add_typed(const ColumnDataType& value);
    int compare_ascending(std::uint32_t a, std::uint32_t b) const;

    bool ascending_;
    bool missing_rows_ = false;
    Form form_ = Form::Empty;
    std::size_t kind_ = 0;  // the variant index of every value while typed
    std::size_t reserve_;
    std::vector<PrefixedText> texts_;
    std::vector<double> floats_;
    std::vector<std::uint64_t> counts_;
    std::vector<std::optional<ColumnDataType>> values_;
};

// Reorders `display_order` as the stable passes of the banner would, `keys[0]`
// being the primary key and keys[k] holding the values of the rows in the current
// display order. With every row present this is one sort by all keys at once
// (which gives the same order); otherwise the passes run one by one.
void sort_by_keys(std::vector<std::size_t>& display_order, std::vector<KeyColumn>& keys);

}  // namespace lib_gui::sorted_table
