/*
 * Orders the values of table cells and turns them, and the sort badges of columns, into text.
 * ColumnDataType::cmp first compares which kind of value each cell holds, and only for equal kinds
 * calls the comparison for that kind. The helpers return weak orderings, since values that differ
 * can rank the same. display_text uses fixed formats and takes no locale.
 */
#include "lib_gui/toolkit/sorted_table/column.hpp"

#include <fmt/core.h>

#include <cmath>

#include "lib_utils/overloaded.hpp"

namespace lib_gui::sorted_table {
namespace {

using V = ColumnDataType;

// NaN sorts after every number, and two NaNs are equivalent. With plain < tests NaN would be
// equivalent to both 1 and 2 while 1 is less than 2, which breaks the consistent order that
// sorting relies on.
std::weak_ordering compare_floats(double a, double b) {
    const bool a_nan = std::isnan(a);
    const bool b_nan = std::isnan(b);
    if (a_nan || b_nan) {
        if (a_nan && b_nan) return std::weak_ordering::equivalent;
        return a_nan ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    if (a < b) return std::weak_ordering::less;
    if (b < a) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;  // also -0 and +0
}

std::weak_ordering compare_texts(std::string_view a, std::string_view b) {
    // Byte-wise as unsigned bytes: std::string_view's comparison uses char_traits,
    // which compares as unsigned char.
    return a.compare(b) <=> 0;
}

// A missing value sorts before a present one, because false orders before true; two missing ones
// are equivalent. The inner comparison runs only when both values exist.
template <class T>
std::weak_ordering compare_optional(const std::optional<T>& a, const std::optional<T>& b,
                                    std::weak_ordering (*inner)(const T&, const T&)) {
    if (!a || !b) return a.has_value() <=> b.has_value();
    return inner(*a, *b);
}

// Only the rank counts, so two directions of equal rank are equivalent even if their texts differ.
std::weak_ordering compare_directions(const DirectionValue& a, const DirectionValue& b) {
    return a.rank <=> b.rank;
}

// Gives compare_optional a function with the exact signature it takes; compare_texts has
// string_view parameters and would not match.
std::weak_ordering compare_owned_texts(const std::string& a, const std::string& b) {
    return compare_texts(a, b);
}

}  // namespace

std::weak_ordering ColumnDataType::cmp(const ColumnDataType& a, const ColumnDataType& b) {
    // Mixed kinds are ordered by their position in the variant, so reordering its alternatives
    // changes the sort. Without this line they would reach the catch-all below and count as
    // equivalent, though it is meant for two Custom values.
    if (a.kind.index() != b.kind.index()) return a.kind.index() <=> b.kind.index();
    return std::visit(
        lib_utils::overloaded{
            [](const Bool& x, const Bool& y) -> std::weak_ordering { return x.value <=> y.value; },
            [](const OptionalDirection& x, const OptionalDirection& y) {
                return compare_optional(x.value, y.value, compare_directions);
            },
            [](const Float& x, const Float& y) { return compare_floats(x.value, y.value); },
            [](const Count& x, const Count& y) -> std::weak_ordering { return x.value <=> y.value; },
            [](const Text& x, const Text& y) { return compare_texts(x.value, y.value); },
            [](const OptionalText& x, const OptionalText& y) {
                return compare_optional(x.value, y.value, compare_owned_texts);
            },
            [](const LongText& x, const LongText& y) { return compare_texts(x.value, y.value); },
            [](const auto&, const auto&) -> std::weak_ordering { return std::weak_ordering::equivalent; },
        },
        a.kind, b.kind);
}

// A missing direction gives an empty string, while a missing optional text gives "None".
std::string ColumnDataType::display_text() const {
    return std::visit(
        lib_utils::overloaded{
            [](const Bool& v) { return std::string(v.value ? "yes" : "no"); },
            [](const OptionalDirection& v) {
                return v.value ? std::string(v.value->text) : std::string();
            },
            [](const Float& v) {
                // Handled before formatting to fix the spelling, since fmt writes nan in lower
                // case. Finite values get one decimal: 2.36 becomes "2.4".
                if (std::isnan(v.value)) return std::string("NaN");
                if (std::isinf(v.value)) return std::string(v.value > 0 ? "inf" : "-inf");
                return fmt::format("{:.1f}", v.value);
            },
            [](const Count& v) { return fmt::format("{}", v.value); },
            [](const Text& v) { return std::string(v.value); },
            [](const OptionalText& v) { return v.value ? *v.value : std::string("None"); },
            [](const LongText& v) { return std::string(v.value); },
            [](const Custom&) { return std::string("custom data"); },
        },
        kind);
}

// The arrow comes straight before the priority: ascending with priority 2 gives an up arrow and
// "2", while a plain badge gives just "2".
std::string badge_text(const ColumnSortBadge& badge) {
    const char* marker = "";
    switch (badge.marker) {
        case SortMarker::Ascending:
            marker = "\xe2\xac\x86";  // U+2B06
            break;
        case SortMarker::Descending:
            marker = "\xe2\xac\x87";  // U+2B07
            break;
        case SortMarker::Plain:
            break;
    }
    return fmt::format("{}{}", marker, badge.priority);
}

}  // namespace lib_gui::sorted_table
