/*
 * Draws the frame around a sortable table's rows: the ID and style scope, the export buttons, the
 * Dear ImGui table with its column widths, and the header cells. Sizing works one frame behind:
 * widths start from what the table held last frame, and end_table stores the measured content
 * height that the next begin_table reads. The begin and end calls must be paired, and the header,
 * rows, overlays and end_table may follow only when begin_table returned true. Clicks are merely
 * reported; the caller exports or changes the sort keys.
 */
#include "lib_gui/toolkit/sorted_table/table_ui.hpp"

#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/shapes.hpp"
#include "lib_gui/toolkit/sorted_table/image_paint.hpp"
#include "lib_gui/toolkit/table_minimums.hpp"

namespace lib_gui::sorted_table {
namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;

// The height of the table's contents as measured at the end of its last frame, kept
// under the toolkit table's id.
struct TableExtent {
    float height = 0.0f;
};

// Derived from the table's ID, so each table keeps its own measured height.
Id extent_id(ImGuiID table) { return Id{table}.with("extent"); }

// Dear ImGui's own sorting, hiding and reordering stay off, because the caller's sort keys and
// list of shown columns decide these.
ImGuiTableColumnFlags column_flags(const ColumnWidth& width) {
    ImGuiTableColumnFlags flags = ImGuiTableColumnFlags_NoHide | ImGuiTableColumnFlags_NoReorder |
                                  ImGuiTableColumnFlags_NoSort;
    flags |= width.sizing == ColumnWidth::Sizing::Remainder ? ImGuiTableColumnFlags_WidthStretch
                                                            : ImGuiTableColumnFlags_WidthFixed;
    if (width.resizable == false) flags |= ImGuiTableColumnFlags_NoResize;
    return flags;
}

// The range a fixed or automatic column's width is kept in: [min, max], and never
// narrower than its contents unless it clips them.
std::pair<float, float> width_range(const ColumnWidth& width, float contents) {
    float low = std::max(width.min, 0.0f);
    if (!width.clip) low = std::max(low, contents);
    // Contents win over the maximum: with min 40, max 100 and contents of 130, an unclipped column
    // gets 130 to 130, a clipped one 40 to 100. The result keeps low ≤ high, which std::clamp
    // requires.
    const float high = std::max(width.max, low);
    return {low, high};
}

// Each shown column's width for the frame and the narrowest it may be.
struct ColumnWidths {
    std::vector<float> widths;
    std::vector<float> minimums;
};

// From the table's last frame when it had the same columns: a column's requested width
// and the width of its contents.
ColumnWidths column_widths(std::span<const ColumnHeader* const> shown, const ImGuiTable* last) {
    ColumnWidths out;
    out.widths.reserve(shown.size());
    out.minimums.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ColumnWidth& w = shown[i]->column_width;
        const ImGuiTableColumn* column = last != nullptr ? &last->Columns[static_cast<int>(i)] : nullptr;
        if (w.sizing == ColumnWidth::Sizing::Remainder) {
            // A remainder column counts only at its minimum here; Dear ImGui stretches it over
            // whatever width is left.
            const float low = std::max(w.min, 0.0f);
            out.widths.push_back(low);
            out.minimums.push_back(low);
            continue;
        }
        const auto [low, high] = width_range(w, column != nullptr ? column->WidthAuto : 0.0f);
        // A negative WidthRequest means that no width has been set yet, so the column's configured
        // width is the start. A request of 80 with contents of 95 becomes 95 unless the column
        // clips.
        const float request = column != nullptr && column->WidthRequest >= 0.0f ? column->WidthRequest : w.width;
        out.widths.push_back(std::clamp(request, low, high));
        out.minimums.push_back(low);
    }
    return out;
}

// The width the columns take side by side: between two columns, the cells' padding on
// both sides and the 1-point border a resizable table draws (its outer edges have
// neither).
float total_width(std::span<const float> widths, const ImGuiStyle& style) {
    float sum = 0.0f;
    for (const float w : widths) sum += w;
    // Three columns of 50, 60 and 70 with a padding of 4 take 180 + 2 × 9 = 198. The list must not
    // be empty, or size() - 1 would wrap around; begin_table returns early in that case.
    return sum + (2.0f * style.CellPadding.x + 1.0f) * static_cast<float>(widths.size() - 1);
}

// One piece of a header cell, measured first and then placed in sequence. A Gap holds the badge's
// place while the column has none.
struct HeaderItem {
    enum class Kind { Badge, Gap, Icon, Title } kind;
    float width = 0.0f;
};

}  // namespace

TableMetrics TableMetrics::of(Context& ctx, bool compact) {
    // The values are positional: a field added to TableMetrics needs its value at the same place
    // in both lists.
    if (compact) return TableMetrics{true, 1.0f, 1.0f, 18.0f, 2.0f, 8.0f, 1.0f, 18.0f, 2.0f};
    return TableMetrics{false, 6.0f, 4.0f, 20.0f, 4.0f, 12.0f, 4.0f, ctx.style().spacing.interact_size.y, 4.0f};
}

float TableMetrics::header_icon_size() const {
    // A compact interact height of 18 gives an icon of 11; the lower bound keeps the icon visible
    // when the height is small.
    return compact ? std::max(interact_height - 7.0f, 10.0f) : std::max(interact_height - 4.0f, 12.0f);
}

// Reports hover and click for a whole row by testing the pointer against its visible rectangle,
// across all cells. The registered item senses hover only, so it does not take the press from
// widgets in the cells.
RowInteraction full_row_interaction(Context& ctx, const Rect& row_rect, Id id) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiTable* table = ImGui::GetCurrentTable();
    const ImRect clip = table != nullptr ? table->BgClipRect : window->ClipRect;
    ImRect visible(ImVec2(row_rect.min.x, row_rect.min.y), ImVec2(row_rect.max.x, row_rect.max.y));
    visible.ClipWithFull(clip);
    // Clipping leaves a row outside the body with no area, and it then reports neither hover nor
    // click.
    if (visible.GetWidth() <= 0.0f || visible.GetHeight() <= 0.0f) return {};
    (void)interact(ctx, id, Rect{Pos2{visible.Min.x, visible.Min.y}, Pos2{visible.Max.x, visible.Max.y}},
                   Sense::hover());
    // The widgets drawn over the row after it (a band's drop-down) still take the pointer.
    ImGui::SetItemAllowOverlap();
    RowInteraction out;
    // The last argument turns off clipping to the current clip rectangle, which inside a table is
    // that of one cell; the rectangle is already cut to the body. The window flag keeps the row
    // hovered while a widget is held down.
    out.hovered = ImGui::IsMouseHoveringRect(visible.Min, visible.Max, false) &&
                  ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    // A click counts on release, and only if the pointer stayed within the drag threshold since
    // the press, so dragging across rows selects nothing.
    out.clicked = out.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                  !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
    return out;
}

Response paint_header_icon(Context& ctx, const HeaderIcon& icon, GuiColor tint, float size) {
    Response r = allocate_exact_size(ctx, Vec2{size, size}, Sense::hover());
    paint_image(ctx, icon, r.rect, tint);
    return r;
}

namespace detail {

void begin_scope(Context& /*ctx*/, std::string_view id, const TableLayout& layout) {
    // begin_table hashes its own ID on top of this one, so the scope must be open before it and
    // stay open until the table has ended.
    ImGui::PushID(id.data(), id.data() + id.size());
    if (layout.compact) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 2.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, 1.0f));
    }
}

void end_scope(Context& /*ctx*/, const TableLayout& layout) {
    // Must match the two variables pushed by begin_scope, so both calls need the same compact
    // setting.
    if (layout.compact) ImGui::PopStyleVar(2);
    ImGui::PopID();
}

void begin_toolbar_row(Context& /*ctx*/, const TableMetrics& metrics) {
    add_space(metrics.space_above_toolbar);
    // Gives the row its indent and height, and an item for the following widgets to continue from
    // with same_line.
    ImGui::Dummy(ImVec2(metrics.indent, metrics.interact_height));
}

void end_toolbar_row(Context& /*ctx*/, const TableMetrics& metrics) { add_space(metrics.space_below_toolbar); }

// A negative spacing selects the style's item spacing.
void same_line(float spacing) { ImGui::SameLine(0.0f, spacing); }

ExportClicks export_buttons(Context& ctx, const TableMetrics& metrics, bool enabled) {
    ExportClicks clicks;
    const auto button = [&](lib_i18n::MessageId label, lib_i18n::MessageId hint, const char* id) {
        // Dear ImGui hides what follows ## but hashes the whole string, so the suffix separates
        // the buttons even if their translations were equal.
        const std::string text = i18n::text(ctx, label) + id;
        const bool clicked = metrics.compact ? ImGui::SmallButton(text.c_str()) : ImGui::Button(text.c_str());
        // False for a disabled button, so the hint shows only while there is something to export.
        if (ImGui::IsItemHovered()) {
            const std::string hover = i18n::text(ctx, hint);
            // Passed through %s so that a percent sign in a translation is not read as a format.
            ImGui::SetTooltip("%s", hover.c_str());
        }
        return clicked;
    };
    ImGui::BeginDisabled(!enabled);
    same_line();
    clicks.export_csv = button("table-export-csv", "table-export-csv-hint", "##table-export-csv");
    same_line(ImGui::GetStyle().ItemSpacing.x + metrics.indent);
    clicks.copy_tsv = button("table-copy-tsv", "table-copy-tsv-hint", "##table-copy-tsv");
    ImGui::EndDisabled();
    return clicks;
}

// Sizes and begins the table, and writes the width its columns need to `need`. On false nothing is
// open and end_table must not be called; without shown columns `need` also keeps its old values.
bool begin_table(Context& ctx, std::string_view id, std::span<const ColumnHeader* const> shown,
                 const TableLayout& layout, const TableMetrics& metrics, std::size_t rows, ColumnsNeed& need) {
    if (shown.empty()) return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    float width = avail.x;
    if (layout.max_width && !std::isnan(*layout.max_width)) width = std::min(width, *layout.max_width);
    // BeginTable hashes the label in the same way on the same ID stack, so last frame's state can
    // be found before the table is begun.
    const ImGuiID table_id = ImGui::GetID(id.data(), id.data() + id.size());
    const ImGuiTable* last = ImGui::TableFindByID(table_id);
    // Widths are carried over by index, so a different number of columns starts afresh.
    const bool same_columns = last != nullptr && last->ColumnsCount == static_cast<int>(shown.size());

    // This frame's column widths: the last frame's (a resize, grown contents) kept
    // within their ranges; a column taking the remaining width counts at its minimum.
    const ColumnWidths widths = column_widths(shown, same_columns ? last : nullptr);
    const float columns_total = total_width(widths.widths, style);
    // The bar the last frame showed, or the one rows too many for the height bring.
    const float least_rows_height = static_cast<float>(rows) * ImGui::GetTextLineHeight() + metrics.header_height;
    const bool scrollbar_y = (same_columns && last->InnerWindow != nullptr && last->InnerWindow->ScrollbarY) ||
                             (avail.y >= 1.0f && least_rows_height > avail.y);
    const float bar = scrollbar_y ? style.ScrollbarSize : 0.0f;
    const float needed = columns_total + bar;
    need.all = needed;
    need.through.resize(widths.widths.size());
    for (std::size_t i = 0; i < widths.widths.size(); ++i) {
        // Every prefix includes the scroll bar: columns of 50 and 60, padding 4 and a bar of 14
        // give 64 and then 133, the last entry being equal to need.all.
        need.through[i] = total_width(std::span<const float>(widths.widths).first(i + 1), style) + bar;
    }
    // A fill-width table takes all the width it is offered, another one no more than
    // its columns need; either scrolls sideways rather than narrowing a column below
    // its minimum.
    const float outer = layout.fill_width ? width : std::min(width, needed);
    // The half point absorbs rounding, so a table that just fits gets no horizontal bar.
    const bool scroll_x = needed > outer + 0.5f;

    const TableExtent* extent = ctx.memory().get<TableExtent>(extent_id(table_id));
    float height = avail.y;
    if (extent != nullptr) {
        const float content = extent->height + (scroll_x ? style.ScrollbarSize : 0.0f);
        // Less than one point available is taken as no limit, and the table gets its full content
        // height. Contents of 300 with a horizontal bar of 14 give 314 there, but 250 when 250
        // points are available. Before the first measurement the available height is used.
        height = avail.y >= 1.0f ? std::min(avail.y, content) : content;
    }
    // Zero or a negative size has a special meaning for BeginTable (fill or align to the far
    // edge), so the height stays at least 1, as does the width below.
    height = std::max(height, 1.0f);

    ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY | ImGuiTableFlags_NoSavedSettings;
    if (layout.striped) flags |= ImGuiTableFlags_RowBg;
    if (scroll_x) flags |= ImGuiTableFlags_ScrollX;
    const std::string label(id);
    // The inner width matters only when scrolling sideways: it gives stretched columns a definite
    // width to share, which leaves them at their minimum.
    if (!ImGui::BeginTable(label.c_str(), static_cast<int>(shown.size()), flags, ImVec2(std::max(outer, 1.0f), height),
                           scroll_x ? columns_total : 0.0f)) {
        return false;
    }
    // Keeps the header row in place while the body scrolls. This and the column setup must come
    // before the first row, where Dear ImGui fixes the layout.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGuiTable* table = ImGui::GetCurrentTable();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ColumnWidth& w = shown[i]->column_width;
        // A stretched column's weight; another column's starting width.
        const float initial = w.sizing == ColumnWidth::Sizing::Remainder ? 1.0f : widths.widths[i];
        ImGui::TableSetupColumn(shown[i]->label.c_str(), column_flags(w), initial);
    }
    // The widths kept within their ranges, set directly: the toolkit's own setter would
    // take the difference from a neighbouring column when a stretched column comes first.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ColumnWidth& w = shown[i]->column_width;
        ImGuiTableColumn& column = table->Columns[static_cast<int>(i)];
        // Stretched columns are sized by weight, and a negative request has not been set yet;
        // neither has a width to correct.
        if (w.sizing == ColumnWidth::Sizing::Remainder || column.WidthRequest < 0.0f) continue;
        if (widths.widths[i] != column.WidthRequest) {
            column.WidthRequest = widths.widths[i];
            // A pending automatic fit would replace the width just set when the layout is
            // computed.
            column.AutoFitQueue = 0x00;
        }
    }
    note_table_column_minimums(ctx, table_id, widths.minimums);
    return true;
}

// Leaves the current cell's clip rectangle for one spanning the table's columns, so an overlay is
// not cut off at a column's edge. Needs the matching end_overlays before end_table.
void begin_overlays() { ImGui::TablePushBackgroundChannel(); }

void end_overlays() { ImGui::TablePopBackgroundChannel(); }

void end_table(Context& ctx, std::span<const ColumnHeader* const> /*shown*/, const TableLayout& /*layout*/) {
    ImGuiTable* table = ImGui::GetCurrentTable();
    const ImGuiWindow* inner = table->InnerWindow;
    // The last row may still be open, with its contents not yet in RowPosY2, so the cursor's
    // extent is taken too.
    const float bottom = std::max(table->RowPosY2, inner->DC.CursorMaxPos.y + table->CellPaddingY);
    TableExtent extent;
    // Both values move with the scrolling, so the difference is the full content height, header
    // included, at any scroll position.
    extent.height = bottom - inner->DC.CursorStartPos.y;
    const ImGuiID id = table->ID;
    // The measurements and the ID are read before this call, since it closes the inner window and
    // the table is no longer current afterwards.
    ImGui::EndTable();
    ctx.memory().insert(extent_id(id), extent);
}

void begin_header_row(const TableMetrics& metrics) {
    // Has to be the first row after begin_table, because only one row is frozen.
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, metrics.header_height);
}

// Paints one header cell and returns true for a pointer click on a sortable one, on which the
// caller changes the sort keys. The contents are painted freely instead of being laid out as
// widgets, so their width has to be reported to the table by hand.
bool header_cell(Context& ctx, std::size_t position, const HeaderCell& cell, const Visuals& visuals,
                 const TableMetrics& metrics) {
    const int index = static_cast<int>(position);
    ImGui::TableSetColumnIndex(index);
    ImGuiTable* table = ImGui::GetCurrentTable();
    ImGuiTableColumn& column = table->Columns[index];
    const float top = table->RowPosY1;
    const float bottom = top + metrics.header_height;
    const Rect rect{Pos2{column.MinX, top}, Pos2{column.MaxX, bottom}};
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    Painter painter(ctx);
    painter.rect_filled(Rect{rect.min - Vec2{spacing.x / 2.0f, spacing.y / 2.0f},
                             rect.max + Vec2{spacing.x / 2.0f, spacing.y / 2.0f}},
                        0.0f, visuals.widgets.open.weak_bg_fill);

    ImGui::PushID(index);
    ImGui::PushID("column_halign");
    const fonts::FontId badge_font = ctx.style().font(metrics.compact ? fonts::TextStyle::Small : fonts::TextStyle::Body);
    const fonts::FontId title_font = badge_font;
    const std::string badge = cell.badge ? badge_text(*cell.badge) : std::string();
    const float icon_size = metrics.header_icon_size();
    std::vector<HeaderItem> items;
    if (cell.badge) {
        items.push_back({HeaderItem::Kind::Badge, text_size(ctx, badge_font, badge).x});
    } else {
        // Holds the badge's place, so the title moves less when a sort badge appears.
        items.push_back({HeaderItem::Kind::Gap, metrics.badge_gap});
    }
    if (cell.icon != nullptr) items.push_back({HeaderItem::Kind::Icon, icon_size});
    if (!cell.title.empty()) items.push_back({HeaderItem::Kind::Title, text_size(ctx, title_font, cell.title).x});
    float total = 0.0f;
    for (const HeaderItem& item : items) total += item.width;
    // A badge or a gap is always present, so the list is never empty and size() - 1 cannot wrap.
    total += metrics.header_spacing * static_cast<float>(items.size() - 1);

    const float left = column.WorkMinX;
    float right = column.WorkMaxX;
    // Moves the right edge in by the item spacing, but never past the left edge of a narrow
    // column.
    if (cell.halign == HAlign::End) right = std::max(left, right - spacing.x);
    const float middle = (top + bottom) / 2.0f;
    float x = cell.halign == HAlign::Center ? (left + right - total) / 2.0f : left;
    const bool right_to_left = cell.halign == HAlign::End;
    if (right_to_left) x = right;
    // End-aligned items run from the right edge leftwards, badge first. With the edge at 200, a
    // badge of 20, spacing 4 and a title of 60, the badge covers 180 to 200 and the title 116 to
    // 176.
    for (const HeaderItem& item : items) {
        const float item_left = right_to_left ? x - item.width : x;
        switch (item.kind) {
            case HeaderItem::Kind::Badge: {
                const Vec2 size = text_size(ctx, badge_font, badge);
                painter.text(Pos2{item_left, middle - size.y / 2.0f}, badge_font, badge, visuals.error_fg_color);
                break;
            }
            case HeaderItem::Kind::Gap:
                break;
            case HeaderItem::Kind::Icon:
                paint_image(ctx, *cell.icon,
                            Rect{Pos2{item_left, middle - icon_size / 2.0f},
                                 Pos2{item_left + icon_size, middle + icon_size / 2.0f}},
                            visuals.widgets.open.fg_stroke.color);
                break;
            case HeaderItem::Kind::Title: {
                const Vec2 size = text_size(ctx, title_font, cell.title);
                const GuiColor color =
                    metrics.compact ? visuals.widgets.active.fg_stroke.color : visuals.text_color();
                painter.text(Pos2{item_left, middle - size.y / 2.0f}, title_font, cell.title, color);
                break;
            }
        }
        x = right_to_left ? item_left - metrics.header_spacing : item_left + item.width + metrics.header_spacing;
    }
    ImGui::PopID();
    // The header's contents count for the column's automatic width.
    column.ContentMaxXHeadersUsed = std::max(column.ContentMaxXHeadersUsed, left + total);
    // Measured from the left edge whatever the alignment. It feeds the WidthAuto that
    // column_widths reads next frame, which keeps a column that does not clip at least as wide as
    // its header.
    column.ContentMaxXHeadersIdeal = std::max(column.ContentMaxXHeadersIdeal, left + total);

    const Id id{ImGui::GetID("header_cell")};
    // Covers the whole cell, not just the painted items; an unsortable header still senses hover
    // for its tooltip.
    const Response response = interact(ctx, id, rect, cell.sortable ? Sense::click_only() : Sense::hover());
    ImGui::PopID();
    if (response.hovered && cell.hover_text) {
        ctx.note_text(*cell.hover_text);
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(cell.hover_text->data(), cell.hover_text->data() + cell.hover_text->size());
        ImGui::EndTooltip();
    }
    if (response.hovered && cell.sortable) {
        // Painted after the contents, so it has to be translucent to leave them readable.
        painter.rect_filled(rect, 0.0f, visuals.selection.bg_fill.gamma_multiply(0.2f));
    }
    // Activation through keyboard navigation also counts as a click in Dear ImGui; it is filtered
    // out so that only the pointer changes the sorting.
    const bool from_keyboard = GImGui->NavActivateId == id.value;
    return cell.sortable && response.clicked && !from_keyboard;
}

std::optional<std::string> header_hover_text(const std::optional<std::string>& description,
                                             const std::optional<std::string>& badge_hint) {
    // A blank line separates the two texts. With only one present it stands alone, and with
    // neither the result is empty and header_cell shows no tooltip.
    if (description && badge_hint) return fmt::format("{}\n\n{}", *description, *badge_hint);
    if (description) return description;
    return badge_hint;
}

}  // namespace detail

}  // namespace lib_gui::sorted_table
