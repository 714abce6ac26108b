/*
 * Sorts a display order by several keys, comparing compact copies of the cell values. A
 * `KeyColumn` collects one entry per row through `add`; it keeps a typed form (prefixed texts,
 * floats or counts) while the values stay of one kind and otherwise falls back to general values.
 * `sort_by_keys` needs entry i of each key to belong to entry i of the display order, and runs one
 * combined pass, or one pass per key when rows are missing. `toggle_sort_key` edits the list of
 * keys and takes no part in the sorting.
 */
#include "lib_gui/toolkit/sorted_table/sort.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <numeric>

namespace lib_gui::sorted_table {
namespace {

using V = ColumnDataType;

constexpr std::size_t kTextIndex = 4;      // ColumnDataType::Text
constexpr std::size_t kFloatIndex = 2;     // ColumnDataType::Float
constexpr std::size_t kCountIndex = 3;     // ColumnDataType::Count
constexpr std::size_t kLongTextIndex = 6;  // ColumnDataType::LongText

// The first sixteen bytes of a text (zeros after its end) as two big-endian numbers.
std::pair<std::uint64_t, std::uint64_t> leading_bytes(std::string_view text) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 16));
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, bytes, 8);
    std::memcpy(&second, bytes + 8, 8);
    // With the first byte as the most significant one, comparing the numbers gives the byte order
    // of the texts: "ab" becomes 0x6162 followed by zeros, below "b" with 0x62 first.
    if constexpr (std::endian::native == std::endian::little) {
        first = __builtin_bswap64(first);
        second = __builtin_bswap64(second);
    }
    return {first, second};
}

// The value must be a Text or a LongText: the second lookup is dereferenced without a check. The
// result borrows the row's text.
std::string_view text_of(const V& value) {
    if (const auto* t = value.get_if<V::Text>()) return t->value;
    return value.get_if<V::LongText>()->value;
}

// Applies `positions` (indices into the old order) to `order`.
template <class T>
void reorder(std::vector<T>& order, const std::vector<std::uint32_t>& positions) {
    std::vector<T> sorted;
    sorted.reserve(order.size());
    // Elements are moved out, so `positions` must name each index exactly once; for order {7, 8,
    // 9}, positions {2, 0, 1} give {9, 7, 8}.
    for (std::uint32_t p : positions) sorted.push_back(std::move(order[p]));
    order = std::move(sorted);
}

std::vector<std::uint32_t> identity(std::size_t n) {
    std::vector<std::uint32_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    return positions;
}

}  // namespace

// The form of a key is chosen by these index numbers, so a kind inserted into `Kind` must stop the
// build here instead of sending values into the wrong form.
static_assert(std::is_same_v<std::variant_alternative_t<kTextIndex, V::Kind>, V::Text>);
static_assert(std::is_same_v<std::variant_alternative_t<kFloatIndex, V::Kind>, V::Float>);
static_assert(std::is_same_v<std::variant_alternative_t<kCountIndex, V::Kind>, V::Count>);
static_assert(std::is_same_v<std::variant_alternative_t<kLongTextIndex, V::Kind>, V::LongText>);

KeyColumn::KeyColumn(bool ascending, std::size_t rows) : ascending_(ascending), reserve_(rows) {}

std::size_t KeyColumn::size() const {
    switch (form_) {
        case Form::Empty:
            return 0;
        case Form::Texts:
            return texts_.size();
        case Form::Floats:
            return floats_.size();
        case Form::Counts:
            return counts_.size();
        case Form::Values:
            return values_.size();
    }
    return 0;
}

bool KeyColumn::fits(const V& value) const {
    switch (form_) {
        case Form::Empty:
            // Only these four kinds have a typed form; a column that starts with any other kind
            // becomes general at once.
            return value.kind.index() == kTextIndex || value.kind.index() == kLongTextIndex ||
                   value.kind.index() == kFloatIndex || value.kind.index() == kCountIndex;
        case Form::Texts:
        case Form::Floats:
        case Form::Counts:
            return value.kind.index() == kind_;
        case Form::Values:
            return false;
    }
    return false;
}

void KeyColumn::add_typed(const V& value) {
    // The first value fixes the kind. Text and LongText share one form, and `kind_` remembers
    // which of the two it was. Callers check `fits` first.
    if (form_ == Form::Empty) {
        kind_ = value.kind.index();
        form_ = kind_ == kFloatIndex ? Form::Floats : (kind_ == kCountIndex ? Form::Counts : Form::Texts);
    }
    switch (form_) {
        case Form::Texts: {
            if (texts_.empty()) texts_.reserve(reserve_);
            const std::string_view text = text_of(value);
            const auto [first, second] = leading_bytes(text);
            texts_.push_back(PrefixedText{first, second, text});
            break;
        }
        case Form::Floats:
            if (floats_.empty()) floats_.reserve(reserve_);
            floats_.push_back(value.get_if<V::Float>()->value);
            break;
        case Form::Counts:
            if (counts_.empty()) counts_.reserve(reserve_);
            counts_.push_back(value.get_if<V::Count>()->value);
            break;
        case Form::Empty:
        case Form::Values:
            break;
    }
}

void KeyColumn::add(std::optional<V> value) {
    if (value && fits(*value)) {
        add_typed(*value);
        return;
    }
    // Reached by a missing row, a kind without a typed form, or a change of kind, such as a Count
    // after Floats. The earlier entries are converted before the new one is appended, so entry
    // numbers still match row numbers.
    make_general();
    missing_rows_ = missing_rows_ || !value;
    values_.push_back(std::move(value));
}

void KeyColumn::make_general() {
    if (form_ == Form::Values) return;
    values_.reserve(std::max(reserve_, size()));
    // The original text kind is restored because `cmp` ranks Text before LongText whatever their
    // contents.
    const auto typed = [&](std::string_view text) {
        return kind_ == kTextIndex ? V(V::Text{text}) : V(V::LongText{text});
    };
    // At most one of the three typed lists holds entries, so these loops keep the row order.
    for (const PrefixedText& t : texts_) values_.emplace_back(typed(t.text));
    for (double f : floats_) values_.emplace_back(V::Float{f});
    for (std::uint64_t c : counts_) values_.emplace_back(V::Count{c});
    texts_ = {};
    floats_ = {};
    counts_ = {};
    form_ = Form::Values;
}

int KeyColumn::compare(std::uint32_t a, std::uint32_t b) const {
    const int order = compare_ascending(a, b);
    // Negating the result, rather than reversing the sorted rows, leaves ties in row order for a
    // descending key too.
    return ascending_ ? order : -order;
}

int KeyColumn::compare_ascending(std::uint32_t a, std::uint32_t b) const {
    switch (form_) {
        case Form::Texts: {
            const PrefixedText& x = texts_[a];
            const PrefixedText& y = texts_[b];
            // Texts that differ within their first sixteen bytes are decided by two integer
            // comparisons, without reading the texts themselves.
            if (x.first != y.first) return x.first < y.first ? -1 : 1;
            if (x.second != y.second) return x.second < y.second ? -1 : 1;
            // Equal first sixteen bytes, zero padding included: a zero byte of one
            // text may stand where the other ended, so the lengths and the rest decide.
            if (x.text.size() <= 16 && y.text.size() <= 16) {
                return (x.text.size() > y.text.size()) - (x.text.size() < y.text.size());
            }
            const int c = x.text.compare(y.text);
            return (c > 0) - (c < 0);
        }
        case Form::Floats: {
            // With not-a-number against 2.0 both tests below fail and the last line gives 1 − 0 =
            // 1, so it sorts above; two of them give 0.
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
            const std::optional<V>& x = values_[a];
            const std::optional<V>& y = values_[b];
            // A missing row counts as equal to any value, which is not transitive: 1 and 0 both
            // equal it, yet differ from each other. `sort_by_keys` therefore treats such keys
            // separately.
            if (!x || !y) return 0;
            const std::weak_ordering o = V::cmp(*x, *y);
            return (o > 0) - (o < 0);
        }
        case Form::Empty:
            break;
    }
    return 0;
}

// Repeated calls for one column take it from ascending to descending to removed. A new key goes
// last, and a flipped key keeps its rank: from {2 up, 5 up}, toggling 2 gives {2 down, 5 up}, then
// {5 up}.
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

void sort_by_keys(std::vector<std::size_t>& display_order, std::vector<KeyColumn>& keys) {
    const bool rows_missing =
        std::any_of(keys.begin(), keys.end(), [](const KeyColumn& key) { return key.has_missing_rows(); });
    if (!rows_missing) {
        // Every pass stable and every key a total preorder: the passes from the last
        // key to the first give exactly the order by all keys at once, ties in row
        // order.
        std::vector<std::uint32_t> positions = identity(display_order.size());
        std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
            // The first key that tells two rows apart decides; with no keys at all the order stays
            // as it was.
            for (const KeyColumn& key : keys) {
                if (const int c = key.compare(a, b); c != 0) return c < 0;
            }
            return false;
        });
        reorder(display_order, positions);
        return;
    }
    // "Equal to every other" orders nothing across keys: the passes one by one, the
    // values of the keys still to come moving with their rows.
    for (KeyColumn& key : keys) key.make_general();
    // The last key goes first, so each later pass is by a more important key and the stable sort
    // keeps the earlier result among its ties.
    for (std::size_t k = keys.size(); k-- > 0;) {
        std::vector<std::uint32_t> positions = identity(display_order.size());
        std::stable_sort(positions.begin(), positions.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[k].compare(a, b) < 0; });
        reorder(display_order, positions);
        // Only keys not yet used must follow the rows; those already used keep their old
        // arrangement, so the keys no longer match the display order afterwards.
        for (std::size_t j = 0; j < k; ++j) reorder(keys[j].values(), positions);
    }
}

}  // namespace lib_gui::sorted_table
