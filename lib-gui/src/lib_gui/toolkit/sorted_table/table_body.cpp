/*
 * Lays out the body rows inside the Dear ImGui table that the caller has begun, skipping most of
 * those out of view. The three ways of adding rows share one running position, so blocks of rows
 * can follow one another in display order. They also share the pending reveal, which is cleared
 * once its row has been drawn and scrolled to. Fixed heights go through the list clipper; varying
 * heights are placed by prefix sums with the table's row cursor moved by hand.
 */
#include "lib_gui/toolkit/sorted_table/table_body.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "lib_gui/toolkit/sorted_table/row_offsets.hpp"

namespace lib_gui::sorted_table {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;

// The body's visible band on the screen (below the frozen header row).
ImRect visible_body(const ImGuiTable& table) { return table.BgClipRect; }

// Puts the next row's top at `y` (screen), as if the rows before it had been laid out:
// what the list clipper does between the rows it skips.
void seek_next_row_top(ImGuiTable& table, float y, int skipped_rows) {
    // Dear ImGui starts the next row at RowPosY2, so that field decides the place; the open row
    // has to end first or its end would move it again. CursorMaxPos grows so that skipped rows
    // count for the scroll range, and the colour counter keeps the stripes in step with the
    // positions.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (table.IsInsideRow) ImGui::TableEndRow(&table);
    window->DC.CursorPos.y = y;
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, y);
    table.RowPosY2 = y;
    table.RowBgColorCounter += skipped_rows;
}

}  // namespace

// Past the last column Dear ImGui starts a new row, so a draw callback must not call this more
// often than there are columns.
bool TableRow::next_cell() { return ImGui::TableNextColumn(); }

bool TableRow::cell(std::size_t column_position) {
    return ImGui::TableSetColumnIndex(static_cast<int>(column_position));
}

Rect TableRow::rect() const {
    const ImGuiTable* table = ImGui::GetCurrentTable();
    if (table == nullptr) return {};
    const ImGuiWindow* window = table->InnerWindow;
    // While a cell is open, RowPosY2 does not yet include its contents, so the window's cursor
    // extent and the minimum height count as well.
    const float bottom = std::max({table->RowPosY2, table->RowPosY1 + table->RowMinHeight,
                                   window->DC.CursorMaxPos.y + table->CellPaddingY});
    return Rect{Pos2{table->WorkRect.Min.x, table->RowPosY1}, Pos2{table->WorkRect.Max.x, bottom}};
}

void TableBody::rows(float height, std::size_t count, const DrawRow& draw_row) {
    const std::size_t first = next_position_;
    const int total = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
    ImGuiListClipper clipper;
    clipper.Begin(total, height);
    const bool revealing = reveal_ && *reveal_ >= first && *reveal_ < first + count;
    if (revealing) {
        // The clipper must learn of the extra range before its first Step, or a row out of view
        // would be skipped and have no rectangle to scroll to.
        const int at = static_cast<int>(*reveal_ - first);
        clipper.ForceDisplayRangeByIndices(at, at + 1);
    }
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::TableNextRow(ImGuiTableRowFlags_None, height);
            TableRow row(first + static_cast<std::size_t>(i));
            // The ID follows the display position, not the data row: after a new sort, widget
            // state stays at the position unless the callback pushes an ID of its own.
            ImGui::PushID(static_cast<int>(row.position()));
            draw_row(row.position(), row);
            ImGui::PopID();
            if (revealing && row.position() == *reveal_) reveal(row);
        }
    }
    next_position_ = first + count;
}

void TableBody::rows_with_heights(std::span<const float> heights, const DrawRow& draw_row) {
    const std::size_t first = next_position_;
    next_position_ = first + heights.size();
    ImGuiTable* table = ImGui::GetCurrentTable();
    if (table == nullptr || heights.empty()) return;
    if (table->IsInsideRow) ImGui::TableEndRow(table);
    // A valid start only after the open row has ended, since its height is settled then.
    const float start_y = table->RowPosY2;
    const RowOffsets offsets(heights);
    const ImRect band = visible_body(*table);
    // start_y moves with the scrolling, so the differences are offsets into the rows: a block
    // starting 500 points above the band is searched from 500.
    const auto [from, to] = offsets.visible(band.Min.y - start_y, band.Max.y - start_y);

    // The rows in view, and the row to reveal wherever it is.
    std::vector<std::pair<std::size_t, std::size_t>> runs{{from, to}};
    const bool revealing = reveal_ && *reveal_ >= first && *reveal_ < first + heights.size();
    if (revealing) {
        const std::size_t at = *reveal_ - first;
        if (at < from) runs.insert(runs.begin(), {at, at + 1});
        if (at >= to) runs.emplace_back(at, at + 1);
    }
    std::size_t laid_out = 0;
    for (const auto& [begin, end] : runs) {
        for (std::size_t i = begin; i < end; ++i) {
            if (offsets.top(i + 1) <= offsets.top(i)) continue;
            // With heights 20, 0, 30 the middle row is passed over; the third is placed at start_y
            // + 20 with 2 − 1 = 1 skipped row, so its stripe is that of position 2.
            seek_next_row_top(*table, start_y + offsets.top(i), static_cast<int>(i - laid_out));
            ImGui::TableNextRow(ImGuiTableRowFlags_None, offsets.top(i + 1) - offsets.top(i));
            TableRow row(first + i);
            ImGui::PushID(static_cast<int>(row.position()));
            draw_row(row.position(), row);
            ImGui::PopID();
            if (revealing && row.position() == *reveal_) reveal(row);
            laid_out = i + 1;
        }
    }
    // Moves past the rows after the last one drawn, so the scroll range covers the whole block and
    // the next row starts below it.
    seek_next_row_top(*table, start_y + offsets.total(), static_cast<int>(heights.size() - laid_out));
}

// Drawn even when out of view, since its height may come from its contents.
void TableBody::row(float height, const std::function<void(TableRow& row)>& draw_row) {
    ImGui::TableNextRow(ImGuiTableRowFlags_None, height);
    TableRow row(next_position_++);
    ImGui::PushID(static_cast<int>(row.position()));
    draw_row(row);
    ImGui::PopID();
    if (reveal_ && row.position() == *reveal_) reveal(row);
}

void TableBody::reveal(const TableRow& row) {
    const ImGuiTable* table = ImGui::GetCurrentTable();
    if (table == nullptr) return;
    const Rect r = row.rect();
    const ImRect band = visible_body(*table);
    ImGuiWindow* window = table->InnerWindow;
    if (r.min.y < band.Min.y) {
        ImGui::SetScrollY(window, window->Scroll.y - (band.Min.y - r.min.y));
    } else if (r.max.y > band.Max.y) {
        // A row taller than the band shows its top.
        const float down = std::min(r.max.y - band.Max.y, r.min.y - band.Min.y);
        // For a band of 100 to 300 and a row of 250 to 550, the overhang is 250 but the top is
        // only 150 below the band's, so it scrolls by 150. Dear ImGui applies the new scroll
        // position in the next frame.
        ImGui::SetScrollY(window, window->Scroll.y + down);
    }
    reveal_.reset();
}

}  // namespace lib_gui::sorted_table
