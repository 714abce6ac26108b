/*
 * Supplies the sortable table with rows and columns and records what each frame drew, so tests can
 * click real positions and check the results. Three kinds of index meet here: a display position
 * leads through the table's order to a data row, and a data row leads through the filtered list to
 * an item. Changing the items or the filter rebuilds that list and raises a flag which the table
 * collects once. Each frame begins by clearing the record; the toolbar, the badge queries and the
 * body then fill it again. Tests therefore have to draw a frame before they read a rectangle.
 */
#pragma once
// A small data source for the sortable table's tests: items with a text filter (in
// the source, as every real source keeps its own), a selection made by clicking
// rows, a row to reveal, source badges, and a record of what the table asked and
// what was drawn where.

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/sorted_table/csv_text.hpp"
#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"
#include "lib_gui/views/direction_cells.hpp"

namespace table_test {

using lib_gui::sorted_table::ColumnDataType;
using lib_gui::sorted_table::ColumnDef;
using lib_gui::sorted_table::ColumnSortBadge;
using lib_gui::sorted_table::HAlign;
using lib_gui::sorted_table::SortKey;
using lib_gui::sorted_table::TableBody;
using lib_gui::sorted_table::TableRow;
using lib_model::sign::sign_type::enums::Direction;

// An aggregate, so tests can give just the leading fields and leave the rest at their defaults.
struct Item {
    std::string code;
    std::string name;
    double weight = 0.0;
    std::uint64_t count = 0;
    bool active = false;
    std::optional<std::string> note = std::nullopt;
};

// What the table did with the source and where things were drawn in the last frame.
struct Seen {
    std::vector<std::size_t> drawn;  // positions of the display order drawn
    std::map<std::size_t, ImRect> row_rects;  // by data row
    std::vector<ImRect> header_cells;  // by shown column
    // Both rectangles come from ImGui's own table state: the outer one takes in the header, the
    // clip one bounds where the body can be seen.
    ImRect table_rect;
    ImRect body_clip;
    // Indices of the columns whose badge the table asked for, whether or not there was one.
    std::set<std::size_t> badge_asked;
    std::optional<std::size_t> hovered_row;
    ImRect export_button;
    ImRect copy_button;
    int frames = 0;
};

class ItemSource : public lib_gui::sorted_table::SortedTableDataSource<Item> {
public:
    // A column's place in `columns_` is its number everywhere else: in `order`, sort keys, badges
    // and widths. Count is 3, for example, even when it is shown third. The filter runs last, so
    // that the rows are ready before the first frame.
    explicit ItemSource(std::vector<Item> items) : items_(std::move(items)) {
        ColumnDef<Item> code;
        code.label = "Code";
        code.cell_value = [](const Item& i) { return ColumnDataType::Text{i.code}; };
        ColumnDef<Item> name;
        name.label = "Name";
        name.description = "The item's name";
        name.cell_value = [](const Item& i) { return ColumnDataType::Text{i.name}; };
        ColumnDef<Item> weight;
        weight.label = "Weight";
        weight.cell_value = [](const Item& i) { return ColumnDataType::Float{i.weight}; };
        ColumnDef<Item> count;
        count.label = "Count";
        count.cell_value = [](const Item& i) { return ColumnDataType::Count{i.count}; };
        ColumnDef<Item> active;
        active.label = "Active";
        // A click on this header must leave the sort keys as they are.
        active.sortable = false;
        active.cell_value = [](const Item& i) { return ColumnDataType::Bool{i.active}; };
        ColumnDef<Item> note;
        note.label = "Note";
        note.cell_value = [](const Item& i) { return ColumnDataType::OptionalText{i.note}; };
        columns_ = {code, name, weight, count, active, note};
        apply_filter();
    }

    // Settings of a test.
    std::vector<std::size_t> order{0, 1, 2, 3, 4, 5};
    std::vector<SortKey> default_keys;
    bool toolbar = true;
    bool export_controls = true;
    // Looked up by column number, not by the place at which the column is shown.
    std::map<std::size_t, ColumnSortBadge> source_badges;
    std::string file_name = "items.csv";
    char delimiter = ',';
    bool byte_order_mark = false;
    float row_height = 20.0f;
    // Answers of the next frame.
    std::optional<std::size_t> reveal_next;
    // View state of the source.
    std::optional<std::size_t> selected;  // data row
    mutable Seen seen;  // also noted by the read-locked badge queries

    // Keeps items whose name contains the text, matching case; an empty text keeps all. Data rows
    // are renumbered from 0, so an index from before may now mean another item.
    void set_filter(std::string text) {
        filter_ = std::move(text);
        apply_filter();
    }
    // The current filter stays in force for the new items. Pointers handed out by `row` are no
    // longer valid afterwards.
    void replace_items(std::vector<Item> items) {
        items_ = std::move(items);
        apply_filter();
    }
    // A column's width; set before the table is built (it copies the columns).
    void set_column_width(std::size_t column, lib_gui::sorted_table::ColumnWidth width) {
        // The column number is not checked, so it must be below the number of columns.
        columns_[column].column_width = width;
    }
    // Changes an item's values without telling the table.
    Item& item(std::size_t i) { return items_[i]; }

    const std::vector<ColumnDef<Item>>& columns() const { return columns_; }
    std::vector<std::size_t> column_order() const { return order; }
    std::size_t row_count() const { return shown_.size(); }
    // The index counts filtered rows. Past the end the result is null, which callers have to
    // expect when an order is older than the filter.
    const Item* row(std::size_t index) const { return index < shown_.size() ? &items_[shown_[index]] : nullptr; }
    // Reads and clears the flag in one step, so one change is reported once.
    bool take_data_changed() { return std::exchange(changed_, false); }
    bool show_toolbar() const { return toolbar; }
    bool show_export_controls() const { return export_controls; }
    std::vector<SortKey> default_sort_keys() const { return default_keys; }
    // Cleared as it is read; otherwise the table would scroll back to the row in every frame.
    std::optional<std::size_t> take_row_to_reveal() { return std::exchange(reveal_next, std::nullopt); }
    std::string csv_file_name() const { return file_name; }

    std::optional<ColumnSortBadge> column_sort_badge(std::size_t column, const lib_i18n::UiContext&) const {
        // Noted before the lookup, so that a question without an answer counts too.
        seen.badge_asked.insert(column);
        const auto it = source_badges.find(column);
        if (it == source_badges.end()) return std::nullopt;
        return it->second;
    }

    void prepare_data_to_display(lib_gui::Context&) {
        // Starts from an empty record, so rows and cells of an earlier frame can't pass for this
        // one's.
        seen = Seen{};
        seen.frames = 1;
    }

    void toolbar_ui(lib_gui::Context& ctx) {
        // Where the table's buttons follow (nothing of our own in the row).
        ImGui::SameLine();
        // The table puts its buttons at this cursor position, so their rectangles can be worked
        // out before they are drawn.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        const auto button = [&](const char* id, float x) {
            // The label is the translated text, so the width follows the language in use.
            const std::string label = lib_gui::i18n::text(ctx, lib_i18n::MessageId::dynamic(id));
            const ImVec2 size = ImGui::CalcTextSize(label.c_str());
            return ImRect(ImVec2(x, at.y), ImVec2(x + size.x + 2 * padding.x, at.y + size.y + 2 * padding.y));
        };
        seen.export_button = button("table-export-csv", at.x);
        // The gap has to match the table's own toolbar layout: with a spacing of 8, the copy
        // button starts 8 * 2 + 4 = 20 after the export button's right edge.
        seen.copy_button =
            button("table-copy-tsv", seen.export_button.Max.x + ImGui::GetStyle().ItemSpacing.x * 2 + 4.0f);
    }

    void table_body(lib_gui::Context& ctx, std::span<const std::size_t> display_order, TableBody& body) {
        const ImGuiTable* table = ImGui::GetCurrentTable();
        seen.table_rect = table->OuterRect;
        seen.body_clip = table->BgClipRect;
        for (int c = 0; c < table->ColumnsCount; ++c) {
            const ImGuiTableColumn& column = table->Columns[c];
            // Takes the top 20 of the table as the header, so the centre a test clicks lies 10
            // below the upper edge.
            seen.header_cells.emplace_back(ImVec2(column.MinX, table->OuterRect.Min.y),
                                           ImVec2(column.MaxX, table->OuterRect.Min.y + 20.0f));
        }
        // The callback runs for the rows the body chooses to draw, not for the whole order, which
        // is why `drawn` can be much shorter than the order.
        body.rows(row_height, display_order.size(), [&](std::size_t position, TableRow& row) {
            const std::size_t index = display_order[position];
            seen.drawn.push_back(position);
            const Item* item = this->row(index);
            if (item == nullptr) return;
            for (std::size_t c : order) {
                // A cell is drawn only if `next_cell` says so; the loop still goes on, so that the
                // later columns stay in step.
                if (row.next_cell()) columns_[c].cell_value(*item).ui(ctx, HAlign::Start);
            }
            const auto rect = row.rect();
            seen.row_rects[index] = ImRect(rect.min.x, rect.min.y, rect.max.x, rect.max.y);
            // The ID uses the item's own index, not the data row, so it stays with the item when
            // the filter changes. With items 0 and 2 passing, data row 1 gets number 2.
            const auto interaction = lib_gui::sorted_table::full_row_interaction(
                ctx, rect, lib_gui::Id::from_text("item_row").with_number(shown_[index]));
            if (interaction.hovered) seen.hovered_row = index;
            if (interaction.clicked) selected = index;
            // Checked after the click is stored, so the clicked row is coloured in the same frame.
            // With nothing selected the comparison is false for every row.
            if (selected == index) {
                ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, IM_COL32(60, 90, 160, 255));
            }
        });
    }

    // An override replaces only the delimiter; the byte order mark still follows the source's
    // setting. Rows come in the given display order and columns in the shown order.
    lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t> display_order,
                                                      std::optional<char> override) const {
        if (fail_export) return lib_utils::fail("No items selected");
        return lib_gui::sorted_table::columns_csv(
            columns_, order, display_order, [&](std::size_t i) { return row(i); },
            {override.value_or(delimiter), byte_order_mark});
    }

    // Makes `as_csv_buffer` return an error in place of text.
    bool fail_export = false;

private:
    void apply_filter() {
        shown_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].name.find(filter_) != std::string::npos) shown_.push_back(i);
        }
        // Set even if the same rows pass, since the items behind them may have been replaced.
        changed_ = true;
    }

    std::vector<Item> items_;
    std::vector<ColumnDef<Item>> columns_;
    std::string filter_;
    std::vector<std::size_t> shown_;  // indices of the items that pass the filter
    bool changed_ = false;
};

using ItemTable = lib_gui::sorted_table::SortedTable<ItemSource>;

}  // namespace table_test
