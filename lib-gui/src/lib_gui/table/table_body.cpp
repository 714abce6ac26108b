/*
 * Draws table rows through Dear ImGui under one running position, which runs of equally high rows
 * and single rows share, so calls must come in display order inside an open table. When the row
 * with the requested position has been drawn, its rectangle decides how far to scroll to bring it
 * into view, and the request is dropped.
 */
#include "lib_gui/table/table_body.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <climits>

namespace lib_gui::sorted_table {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;

// The body's visible band on the screen (below the frozen header row).
ImRect visible_body(const ImGuiTable& table) { return table.BgClipRect; }

}  // namespace

// Returns whether the column is visible, so a caller can skip the contents of a hidden cell;
// cell() does the same.
bool TableRow::next_cell() { return ImGui::TableNextColumn(); }

bool TableRow::cell(std::size_t column_position) {
    return ImGui::TableSetColumnIndex(static_cast<int>(column_position));
}

Rect TableRow::rect() const {
    const ImGuiTable* table = ImGui::GetCurrentTable();
    if (table == nullptr) return {};
    const ImGuiWindow* window = table->InnerWindow;
    // The row may still be open here: RowPosY2 covers the cells already ended, the cursor the
    // content of the current one.
    const float bottom = std::max({table->RowPosY2, table->RowPosY1 + table->RowMinHeight,
                                   window->DC.CursorMaxPos.y + table->CellPaddingY});
    return Rect{Pos2{table->WorkRect.Min.x, table->RowPosY1}, Pos2{table->WorkRect.Max.x, bottom}};
}

void TableBody::rows(float height, std::size_t count, const DrawRow& draw_row) {
    const std::size_t first = next_position_;
    // The clipper counts in int, so a larger count is capped rather than wrapped.
    const int total = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
    ImGuiListClipper clipper;
    clipper.Begin(total, height);
    const bool revealing = reveal_ && *reveal_ >= first && *reveal_ < first + count;
    if (revealing) {
        const int at = static_cast<int>(*reveal_ - first);
        // The clipper would skip a row outside the view, and its rectangle would never be known.
        // With first 10 and position 14 requested, the forced range is 4 to 5, end excluded; it
        // has to be set before the first Step.
        clipper.ForceDisplayRangeByIndices(at, at + 1);
    }
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::TableNextRow(ImGuiTableRowFlags_None, height);
            TableRow row(first + static_cast<std::size_t>(i));
            // The ID comes from the position in the whole table, so it doesn't depend on which
            // rows are clipped.
            ImGui::PushID(static_cast<int>(row.position()));
            draw_row(row.position(), row);
            ImGui::PopID();
            if (revealing && row.position() == *reveal_) reveal(row);
        }
    }
    // Clipped rows count as well, so later rows keep their positions.
    next_position_ = first + count;
}

void TableBody::row(float height, const std::function<void(TableRow& row)>& draw_row) {
    ImGui::TableNextRow(ImGuiTableRowFlags_None, height);
    TableRow row(next_position_++);
    ImGui::PushID(static_cast<int>(row.position()));
    draw_row(row);
    ImGui::PopID();
    if (reveal_ && row.position() == *reveal_) reveal(row);
}

// With a band from 100 to 300, a row at 320 to 340 scrolls down by 40 and one at 80 to 100 up by
// 20. A tall row at 150 to 450 scrolls by 50, not 150.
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
        ImGui::SetScrollY(window, window->Scroll.y + down);
    }
    reveal_.reset();
}

}  // namespace lib_gui::sorted_table
