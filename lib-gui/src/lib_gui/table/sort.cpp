#include "lib_gui/table/sort.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace lib_gui::sorted_table {
namespace {

using V = ColumnDataType;

// One key's values in the plainest form that keeps their order: numbers where every
// value is of one numeric kind, texts where every value is a text, the values
// themselves otherwise.
class PreparedKey {
public:
    PreparedKey(const KeyValues& key) : ascending_(key.ascending) {  // NOLINT: prepared from its values
        const std::size_t n = key.values.size();
        if (n == 0) {
            values_ = &key.values;
            return;
        }
        const std::size_t kind = key.values.front()->kind.index();
        const bool one_kind = std::all_of(key.values.begin(), key.values.end(),
                                          [&](const auto& v) { return v->kind.index() == kind; });
        if (one_kind && (key.values.front()->is<V::Text>() || key.values.front()->is<V::LongText>())) {
            form_ = Form::Texts;
            texts_.reserve(n);
            for (const auto& v : key.values) {
                texts_.push_back(v->is<V::Text>() ? v->get_if<V::Text>()->value : v->get_if<V::LongText>()->value);
            }
        } else if (one_kind && key.values.front()->is<V::Float>()) {
            form_ = Form::Floats;
            floats_.reserve(n);
            for (const auto& v : key.values) floats_.push_back(v->get_if<V::Float>()->value);
        } else if (one_kind && key.values.front()->is<V::Count>()) {
            form_ = Form::Counts;
            counts_.reserve(n);
            for (const auto& v : key.values) counts_.push_back(v->get_if<V::Count>()->value);
        } else {
            form_ = Form::Values;
            values_ = &key.values;
        }
    }

    // The comparison of the values at positions a and b, inverted for a descending key.
    int compare(std::uint32_t a, std::uint32_t b) const {
        const int order = compare_ascending(a, b);
        return ascending_ ? order : -order;
    }

private:
    enum class Form { Texts, Floats, Counts, Values };

    int compare_ascending(std::uint32_t a, std::uint32_t b) const {
        switch (form_) {
            case Form::Texts: {
                const int c = texts_[a].compare(texts_[b]);
                return (c > 0) - (c < 0);
            }
            case Form::Floats: {
                const double x = floats_[a];
                const double y = floats_[b];
                if (x < y) return -1;
                if (y < x) return 1;
                // Equal numbers, or a not-a-number (above every number, equal to another).
                return static_cast<int>(std::isnan(x)) - static_cast<int>(std::isnan(y));
            }
            case Form::Counts:
                return (counts_[a] > counts_[b]) - (counts_[a] < counts_[b]);
            case Form::Values: {
                const std::weak_ordering o = V::cmp(*(*values_)[a], *(*values_)[b]);
                return (o > 0) - (o < 0);
            }
        }
        return 0;
    }

    bool ascending_;
    Form form_ = Form::Values;
    std::vector<std::string_view> texts_;
    std::vector<double> floats_;
    std::vector<std::uint64_t> counts_;
    const std::vector<std::optional<V>>* values_ = nullptr;
};

// Applies `positions` (indices into the old order) to `display_order`.
void reorder(std::vector<std::size_t>& display_order, const std::vector<std::uint32_t>& positions) {
    std::vector<std::size_t> sorted(display_order.size());
    for (std::size_t i = 0; i < positions.size(); ++i) sorted[i] = display_order[positions[i]];
    display_order = std::move(sorted);
}

std::vector<std::uint32_t> identity(std::size_t n) {
    std::vector<std::uint32_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    return positions;
}

// One stable pass by one key whose values may be missing (equal to every value).
void pass_with_missing_rows(std::vector<std::size_t>& display_order, const KeyValues& key) {
    std::vector<std::uint32_t> positions = identity(display_order.size());
    std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto& va = key.values[a];
        const auto& vb = key.values[b];
        if (!va || !vb) return false;
        const std::weak_ordering order = V::cmp(*va, *vb);
        return key.ascending ? order < 0 : order > 0;
    });
    reorder(display_order, positions);
}

}  // namespace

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

void sort_by_keys(std::vector<std::size_t>& display_order, std::span<const KeyValues> keys) {
    const bool rows_missing = std::any_of(keys.begin(), keys.end(), [](const KeyValues& key) {
        return std::any_of(key.values.begin(), key.values.end(), [](const auto& v) { return !v.has_value(); });
    });
    if (rows_missing) {
        // "Equal to every other" is no ordering across keys: the passes one by one,
        // each key's values following the rows as they move.
        std::vector<KeyValues> moving(keys.begin(), keys.end());
        for (std::size_t k = moving.size(); k-- > 0;) {
            std::vector<std::size_t> positions(display_order.size());
            std::iota(positions.begin(), positions.end(), std::size_t{0});
            pass_with_missing_rows(positions, moving[k]);
            std::vector<std::size_t> order(display_order.size());
            for (std::size_t i = 0; i < positions.size(); ++i) order[i] = display_order[positions[i]];
            display_order = std::move(order);
            for (std::size_t j = 0; j < k; ++j) {
                std::vector<std::optional<V>> values(positions.size());
                for (std::size_t i = 0; i < positions.size(); ++i) values[i] = std::move(moving[j].values[positions[i]]);
                moving[j].values = std::move(values);
            }
        }
        return;
    }
    // Every pass stable and every key a total preorder: the passes from the last key
    // to the first give exactly the order by all keys at once, ties in row order.
    std::vector<PreparedKey> prepared(keys.begin(), keys.end());
    std::vector<std::uint32_t> positions = identity(display_order.size());
    std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const PreparedKey& key : prepared) {
            if (const int c = key.compare(a, b); c != 0) return c < 0;
        }
        return false;
    });
    reorder(display_order, positions);
}

}  // namespace lib_gui::sorted_table
