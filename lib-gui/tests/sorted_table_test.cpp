// The sortable table's values, sort keys and sort passes (no frame needed).

#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "table_test_source.hpp"

namespace sorted_table_test {

using lib_gui::sorted_table::badge_text;
using lib_gui::views::direction_cell;
using lib_gui::sorted_table::SortMarker;
using lib_gui::sorted_table::toggle_sort_key;
using namespace table_test;

namespace {

using V = ColumnDataType;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int sign(std::weak_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

std::vector<std::string> codes(const ItemTable& table) {
    std::vector<std::string> out;
    auto* source = &table.source();
    for (std::size_t i : table.display_order()) out.push_back(source->row(i)->code);
    return out;
}

Item item(std::string code, std::string name, double weight, std::uint64_t count,
          std::optional<std::string> note = std::nullopt) {
    return Item{std::move(code), std::move(name), weight, count, false, std::move(note)};
}

}  // namespace

TEST(ColumnValues, OrderWithinAndAcrossKinds) {
    struct Case {
        V a;
        V b;
        int order;  // sign of cmp(a, b)
    };
    const std::string upper = "Zebra";
    const std::string lower = "apple";
    const std::string prefix = "Lift";
    const std::string longer = "Lift A";
    const std::string umlaut = "\xc3\x84rzte";  // Ä: bytes above every ASCII letter
    const Case cases[] = {
        // Kinds in their order, whatever the payload.
        {V::Bool{true}, V::OptionalDirection{}, -1},
        {direction_cell(Direction::TurnAroundCounterClockwise), V::Float{-1e300}, -1},
        {V::Float{kNaN}, V::Count{0}, -1},
        {V::Count{99}, V::Text{""}, -1},
        {V::Text{upper}, V::OptionalText{}, -1},
        {V::OptionalText{"z"}, V::LongText{""}, -1},
        {V::LongText{upper}, V::Custom{}, -1},
        {V::Custom{}, V::Custom{}, 0},
        // Within a kind.
        {V::Bool{false}, V::Bool{true}, -1},
        {V::OptionalDirection{}, direction_cell(Direction::Forward), -1},
        {direction_cell(Direction::Backward), direction_cell(Direction::ForwardThenRight), -1},
        {direction_cell(Direction::Right), direction_cell(Direction::Left), 1},
        {V::Float{-0.0}, V::Float{0.0}, 0},
        {V::Float{2.5}, V::Float{10.0}, -1},
        {V::Float{kNaN}, V::Float{std::numeric_limits<double>::infinity()}, 1},
        {V::Float{kNaN}, V::Float{kNaN}, 0},
        {V::Count{10}, V::Count{9}, 1},
        {V::Text{upper}, V::Text{lower}, -1},  // bytes: capitals first
        {V::Text{prefix}, V::Text{longer}, -1},
        {V::Text{umlaut}, V::Text{lower}, 1},
        {V::LongText{lower}, V::LongText{upper}, 1},
        {V::OptionalText{}, V::OptionalText{""}, -1},
        {V::OptionalText{"b"}, V::OptionalText{"a"}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(V::cmp(c.a, c.b)), c.order) << c.a.display_text() << " vs " << c.b.display_text();
        EXPECT_EQ(sign(V::cmp(c.b, c.a)), -c.order) << c.b.display_text() << " vs " << c.a.display_text();
    }
}

TEST(ColumnValues, ExportTexts) {
    const std::string text = "Gate \"B\"";
    const struct {
        V value;
        std::string text;
    } cases[] = {
        {V::Bool{true}, "yes"},
        {V::Bool{false}, "no"},
        {V::OptionalDirection{}, ""},
        {direction_cell(Direction::UpLeft), "Up Left"},
        {V::Float{12.34}, "12.3"},
        {V::Float{4.0}, "4.0"},
        {V::Float{-0.04}, "-0.0"},
        {V::Float{1234567.89}, "1234567.9"},  // no grouping
        {V::Float{kNaN}, "NaN"},
        {V::Float{-std::numeric_limits<double>::infinity()}, "-inf"},
        {V::Count{18000}, "18000"},
        {V::Text{text}, text},
        {V::LongText{text}, text},
        {V::OptionalText{"x"}, "x"},
        {V::OptionalText{}, "None"},
        {V::Custom{}, "custom data"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.display_text(), c.text);

    EXPECT_EQ(badge_text({std::nullopt, 1, SortMarker::Ascending}), "\xe2\xac\x86" "1");
    EXPECT_EQ(badge_text({std::nullopt, 12, SortMarker::Descending}), "\xe2\xac\x87" "12");
    EXPECT_EQ(badge_text({"hint", 2, SortMarker::Plain}), "2");

    // The default column: sortable, named "Column", cells "custom".
    const ColumnDef<Item> column;
    EXPECT_EQ(column.label, "Column");
    EXPECT_TRUE(column.sortable);
    EXPECT_TRUE(column.cell_value(Item{}).is<V::Custom>());
    EXPECT_FALSE(column.cell_ui);
}

TEST(SortKeys, HeaderClicksCycleAndAppend) {
    struct Case {
        std::vector<SortKey> start;
        std::vector<std::size_t> clicks;
        std::vector<SortKey> keys;
    };
    const Case cases[] = {
        {{}, {2}, {{2, true}}},
        {{}, {2, 2}, {{2, false}}},
        {{}, {2, 2, 2}, {}},                                        // three clicks: back to unsorted
        {{}, {2, 3}, {{2, true}, {3, true}}},                       // first click = primary
        {{}, {2, 3, 2, 2, 2}, {{3, true}, {2, true}}},              // C again: now after D
        {{{0, true}}, {5}, {{0, true}, {5, true}}},                 // appended after the defaults
        {{{0, true}, {5, true}}, {0}, {{0, false}, {5, true}}},     // turns where it stands
        {{{0, false}, {5, true}}, {0}, {{5, true}}},                // removed: the next moves up
        {{{1, true}, {0, true}, {4, true}}, {2}, {{1, true}, {0, true}, {4, true}, {2, true}}},
    };
    for (const Case& c : cases) {
        std::vector<SortKey> keys = c.start;
        for (std::size_t column : c.clicks) toggle_sort_key(keys, column);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(SortedTable, SortPasses) {
    // Rows 0..6: code, name, weight, count, note.
    const std::vector<Item> items{
        item("a", "Lift", 2.0, 3),          item("b", "lift", kNaN, 3, "x"), item("c", "Lift", 1.0, 1),
        item("d", "Stairs", kNaN, 2, ""),   item("e", "Lift", 2.0, 1),       item("f", "Exit", -1.0, 3, "b"),
        item("g", "Stairs", 0.5, 2),
    };
    struct Case {
        std::vector<SortKey> keys;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {{}, {"a", "b", "c", "d", "e", "f", "g"}},  // the source's order
        // Texts by bytes: capitals before small letters; ties in row order.
        {{{1, true}}, {"f", "a", "c", "e", "d", "g", "b"}},
        // Descending inverts the comparison: ties still in row order.
        {{{1, false}}, {"b", "d", "g", "a", "c", "e", "f"}},
        // Not-a-number after every number ascending, before them descending, stably.
        {{{2, true}}, {"f", "g", "c", "a", "e", "b", "d"}},
        {{{2, false}}, {"b", "d", "a", "e", "c", "g", "f"}},
        // (name ascending, weight descending): ties of both in row order.
        {{{1, true}, {2, false}}, {"f", "a", "e", "c", "d", "g", "b"}},
        // (count ascending, name descending, code descending).
        {{{3, true}, {1, false}, {0, false}}, {"e", "c", "g", "d", "b", "a", "f"}},
        // Optional texts: nothing before the empty text.
        {{{5, true}}, {"a", "c", "e", "g", "d", "f", "b"}},
        // A column that is not sortable by click still sorts when it is a key.
        {{{4, true}}, {"a", "b", "c", "d", "e", "f", "g"}},
    };
    for (const Case& c : cases) {
        ItemSource source(items);
        source.default_keys = c.keys;
        ItemTable table(std::move(source));
        EXPECT_TRUE(table.needs_sort());  // nothing sorted before the first frame
        table.sort_data();
        EXPECT_FALSE(table.needs_sort());
        EXPECT_EQ(codes(table), c.codes);
    }
}

TEST(SortedTable, MixedKindsEmptySourcesAndVanishedRows) {
    // A Count column whose value is Custom for some rows: those last.
    struct Counted {
        std::optional<std::uint64_t> count;
    };
    struct CountSource : lib_gui::sorted_table::SortedTableDataSource<Counted> {
        std::vector<Counted> rows;
        std::vector<ColumnDef<Counted>> defs;
        std::size_t vanished_from = 100;  // rows from here on give nothing
        CountSource() {
            ColumnDef<Counted> c;
            c.cell_value = [](const Counted& r) { return r.count ? V(V::Count{*r.count}) : V(V::Custom{}); };
            defs = {c};
        }
        const std::vector<ColumnDef<Counted>>& columns() const { return defs; }
        std::vector<std::size_t> column_order() const { return {0}; }
        std::size_t row_count() const { return rows.size(); }
        const Counted* row(std::size_t i) const { return i < rows.size() && i < vanished_from ? &rows[i] : nullptr; }
        bool take_data_changed() { return false; }
        bool show_toolbar() const { return false; }
        bool show_export_controls() const { return false; }
        void table_body(lib_gui::Context&, std::span<const std::size_t>, TableBody&) {}
        lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t>, std::optional<char>) const {
            return lib_utils::Bytes{};
        }
        std::vector<SortKey> default_sort_keys() const { return {{0, true}}; }
    };

    CountSource mixed;
    mixed.rows = {{std::nullopt}, {5}, {std::nullopt}, {1}};
    lib_gui::sorted_table::SortedTable table(std::move(mixed));
    table.sort_data();
    EXPECT_EQ(table.display_order(), (std::vector<std::size_t>{3, 1, 0, 2}));
    table.toggle_sort_key(0);  // descending
    table.sort_data();
    EXPECT_EQ(table.display_order(), (std::vector<std::size_t>{0, 2, 1, 3}));

    lib_gui::sorted_table::SortedTable empty{CountSource{}};
    empty.sort_data();
    EXPECT_TRUE(empty.display_order().empty());

    // Rows the source no longer gives compare equal to every other: no failure, and
    // the order stays a permutation.
    CountSource vanishing;
    vanishing.rows = {{4}, {3}, {2}, {1}};
    vanishing.vanished_from = 2;
    lib_gui::sorted_table::SortedTable partial(std::move(vanishing));
    partial.sort_data();
    std::vector<std::size_t> sorted = partial.display_order();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(SortedTable, ChangedRowsRebuildTheOrderWithTheSameKeys) {
    ItemSource source({item("a", "Lift", 3, 1), item("b", "Exit", 1, 2), item("c", "Lift", 2, 3)});
    ItemTable table(std::move(source));
    table.toggle_sort_key(1);  // name ascending
    table.toggle_sort_key(2);  // then weight ascending
    table.sort_data();
    EXPECT_EQ(codes(table), (std::vector<std::string>{"b", "c", "a"}));

    // A value changed without the rows-changed flag: the order stays as it was.
    table.source().item(0).weight = 0.0;
    EXPECT_EQ(codes(table), (std::vector<std::string>{"b", "c", "a"}));

    // The filter rebuilds the rows and raises the flag: rebuilt from 0 .. n − 1
    // with both keys (here in the next sort, which the next frame makes).
    table.source().set_filter("Lift");
    EXPECT_TRUE(table.source().take_data_changed());
    table.sort_data();
    EXPECT_EQ(codes(table), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(table.sort_keys(), (std::vector<SortKey>{{1, true}, {2, true}}));
}

TEST(SortedTable, ExportsTheRowsInDisplayOrder) {
    ItemSource source({item("S1", "Lift", 2, 30), item("S2", "Exit", 1.25, 5), item("S3", "Stairs", 3, 12)});
    source.order = {0, 3};
    source.delimiter = ';';
    source.default_keys = {{3, false}};  // by count, descending
    ItemTable table(std::move(source));
    table.sort_data();
    const auto csv = table.data_as_csv();
    ASSERT_TRUE(csv);
    EXPECT_EQ(std::string(csv->begin(), csv->end()),
              "\"Code\";\"Count\"\n\"S1\";\"30\"\n\"S3\";\"12\"\n\"S2\";\"5\"\n");
    const auto tsv = table.data_as_csv('\t');
    ASSERT_TRUE(tsv);
    EXPECT_EQ(std::string(tsv->begin(), tsv->end()),
              "\"Code\"\t\"Count\"\n\"S1\"\t\"30\"\n\"S3\"\t\"12\"\n\"S2\"\t\"5\"\n");
}

TEST(SortedTable, PreparedSortGivesTheOrderOfTheLiteralPasses) {
    // Keys over 300 rows with many ties, mixed kinds, not-a-number values and, in
    // some cases, rows that give no value; compared with the passes written out
    // literally (each comparison looks the values up by row).
    const std::string texts[] = {"",
                                 "A",
                                 "a",
                                 "Lift",
                                 std::string("Lift\0", 5),  // a zero byte where "Lift" ends
                                 "Lift A",
                                 "lift",
                                 "\xc3\x84",
                                 "Level 03 / Sign 01234",  // sixteen bytes in common
                                 "Level 03 / Sign 0123",
                                 "Level 03 / Sign 01235",
                                 std::string("Level 03 / Sign \0", 17)};
    std::uint32_t state = 7;
    const auto next = [&](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    const auto random_value = [&](int flavour) -> std::optional<V> {
        switch (flavour == 3 ? next(3) : static_cast<std::uint32_t>(flavour)) {
            case 0:
                return V::Text{texts[next(12)]};
            case 1:
                return next(6) == 0 ? V::Float{kNaN} : V::Float{static_cast<double>(next(5)) - 2.0};
            default:
                return next(4) == 0 ? V(V::Custom{}) : V(V::Count{next(4)});
        }
    };
    for (int round = 0; round < 24; ++round) {
        const std::size_t rows = 300;
        const std::size_t key_count = 1 + round % 3;
        const bool with_missing = round % 4 == 3;
        // by_row[k][row]: the value of key k for a row.
        std::vector<std::vector<std::optional<V>>> by_row(key_count);
        std::vector<bool> ascending(key_count);
        for (std::size_t k = 0; k < key_count; ++k) {
            ascending[k] = next(2) == 0;
            const int flavour = static_cast<int>(next(4));
            for (std::size_t r = 0; r < rows; ++r) {
                by_row[k].push_back(with_missing && next(10) == 0 ? std::nullopt : random_value(flavour));
            }
        }
        // A display order that is not the row order (as after an earlier sort).
        std::vector<std::size_t> start(rows);
        for (std::size_t i = 0; i < rows; ++i) start[i] = (i * 7) % rows;

        std::vector<std::size_t> literal = start;
        for (std::size_t k = key_count; k-- > 0;) {
            std::stable_sort(literal.begin(), literal.end(), [&](std::size_t a, std::size_t b) {
                const auto& va = by_row[k][a];
                const auto& vb = by_row[k][b];
                if (!va || !vb) return false;
                const std::weak_ordering o = V::cmp(*va, *vb);
                return ascending[k] ? o < 0 : o > 0;
            });
        }

        std::vector<lib_gui::sorted_table::KeyColumn> keys;
        for (std::size_t k = 0; k < key_count; ++k) {
            keys.emplace_back(ascending[k]);
            for (std::size_t row : start) keys[k].add(by_row[k][row]);
        }
        std::vector<std::size_t> prepared = start;
        lib_gui::sorted_table::sort_by_keys(prepared, keys);
        EXPECT_EQ(prepared, literal) << "round " << round;
    }
}

}  // namespace sorted_table_test
