#pragma once
// Columns of a sortable table and the one value type of their cells.
//
// A data source describes each column with a `ColumnDef<R>` (R: its row type): the
// header (label, replacement header text, hover description, icon), how wide the
// column is, whether a header click sorts by it, the function that gives a row's
// `ColumnDataType` and, optionally, its own cell drawing.
//
// `ColumnDataType` holds exactly one of eight kinds of value, in this order:
//
//     Bool, OptionalDirection, Float, Count, Text, OptionalText, LongText, Custom
//
// Order (`cmp`): values of different kinds compare by that order (every Bool before
// every direction, every number before every text, Custom last); within a kind:
// false before true; no direction before any, directions by their rank (the
// document's direction order); Float numerically with not-a-number above every
// number and equal to another not-a-number; Count numerically; Text and LongText
// byte by byte (a prefix before the longer text, no case folding, no collation);
// OptionalText nothing before any text; Custom always equal.
//
// Export text (`display_text`): "yes"/"no"; the direction's text or empty;
// Float with exactly one decimal, "." and no grouping ("12.3", "4.0"; "NaN", "inf",
// "-inf"); Count's digits; the text itself; OptionalText's text or "None"; Custom
// "custom data". The cell on screen is drawn by `draw_cell` (table_ui.hpp) instead,
// formatted for the interface's locale.
//
// Text and LongText borrow the row's text: a value lives only as long as the row
// (one comparison, one cell, one export field).
//
// A direction reaches the table as a `DirectionValue`, plain values the views layer
// makes from the document's direction (views/direction_cells.hpp): the table knows
// nothing of the document.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib_utils/bytes.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::sorted_table {

// A direction as a cell shows it: its place in the order of directions, its export
// text and the name of its arrow icon in the icon set (texts with static lifetime).
struct DirectionValue {
    std::uint8_t rank = 0;
    std::string_view text;
    std::string_view icon;
};

// Horizontal alignment of a header cell or a value in a cell.
enum class HAlign : std::uint8_t { Start, Center, End };

struct ColumnDataType {
    struct Bool {
        bool value = false;
    };
    struct OptionalDirection {
        std::optional<DirectionValue> value;
    };
    struct Float {
        double value = 0.0;
    };
    struct Count {
        std::uint64_t value = 0;
    };
    struct Text {
        std::string_view value;
    };
    struct OptionalText {
        std::optional<std::string> value;
    };
    struct LongText {
        std::string_view value;
    };
    struct Custom {};

    using Kind = std::variant<Bool, OptionalDirection, Float, Count, Text, OptionalText, LongText, Custom>;
    Kind kind = Custom{};

    ColumnDataType() = default;
    template <class K>
        requires std::is_constructible_v<Kind, K&&>
    ColumnDataType(K&& value) : kind(std::forward<K>(value)) {}  // NOLINT: a value of one kind converts

    OVX_VARIANT_HOLDER(kind)

    // The total order of the banner.
    static std::weak_ordering cmp(const ColumnDataType& a, const ColumnDataType& b);
    // The export text of the banner.
    std::string display_text() const;
    // Draws the value in the current table cell, placed by `halign` (cell_ui.cpp).
    void ui(Context& ctx, HAlign halign) const;
};

// A header icon: an image address and the image's bytes (registered under that
// address on first use).
struct HeaderIcon {
    std::string uri;
    lib_utils::SharedBytes bytes;
};

// How wide a column is: a fixed width, an automatic width starting from a suggestion,
// or the width that remains; limited to [min, max]. Without `clip` the column never
// becomes narrower than its contents. `resizable` unset follows the table (whose
// columns are resizable).
struct ColumnWidth {
    enum class Sizing : std::uint8_t { Fixed, Automatic, Remainder };

    Sizing sizing = Sizing::Automatic;
    float width = 100.0f;  // the fixed width, or the automatic width's suggestion
    float min = 0.0f;
    float max = std::numeric_limits<float>::infinity();
    bool clip = false;
    std::optional<bool> resizable = std::nullopt;

    static ColumnWidth fixed(float width) { return {Sizing::Fixed, width}; }
    static ColumnWidth automatic(float suggestion = 100.0f) { return {Sizing::Automatic, suggestion}; }
    static ColumnWidth remainder() { return {Sizing::Remainder, 0.0f}; }
    ColumnWidth at_least(float w) && {
        min = w;
        return *this;
    }
    ColumnWidth at_most(float w) && {
        max = w;
        return *this;
    }
    ColumnWidth clipped(bool c = true) && {
        clip = c;
        return *this;
    }
    ColumnWidth with_resizable(bool r) && {
        resizable = r;
        return *this;
    }
};

// The parts of a column the header needs (the same for every row type).
struct ColumnHeader {
    std::string label = "Column";
    // Replaces `label` in the header; an empty text gives an icon-only header.
    std::optional<std::string> header_text;
    // Hover text of the header when the source gives no hint id.
    std::optional<std::string> description;
    std::optional<HeaderIcon> header_icon;
    ColumnWidth column_width;
    bool sortable = true;
};

// One column of a source whose rows are R. The default is a sortable column named
// "Column" whose cells are `Custom` (shown as "n/a").
template <class R>
struct ColumnDef : ColumnHeader {
    std::function<ColumnDataType(const R&)> cell_value = [](const R&) { return ColumnDataType{}; };
    // Draws the cell instead of the value's own drawing, when set.
    std::function<void(Context&, const R&)> cell_ui;

    const ColumnHeader& header() const { return *this; }
};

enum class SortMarker : std::uint8_t { Ascending, Descending, Plain };

// A badge in a header: the column's rank in a sort order, with a direction marker
// and an optional hover hint.
struct ColumnSortBadge {
    std::optional<std::string> hint;
    std::uint32_t priority = 0;
    SortMarker marker = SortMarker::Plain;

    bool operator==(const ColumnSortBadge&) const = default;
};

// "⬆" for Ascending, "⬇" for Descending, nothing for Plain, followed by the
// priority's digits: "⬆1", "⬇2", "3".
std::string badge_text(const ColumnSortBadge& badge);

}  // namespace lib_gui::sorted_table
