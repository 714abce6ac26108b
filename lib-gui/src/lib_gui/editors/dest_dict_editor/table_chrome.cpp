// The column catalogue, header cells and table builder both dictionary tables share.
#include "lib_gui/editors/dest_dict_editor/table_chrome.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/table_minimums.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/views/walking_distance.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

// Each entry holds header, hint, default width and whether the content is clipped. The position is
// the column number used throughout: 5 and 6 take a unit in their header, 8 is painted from the
// left and 9 has no header. A clipped column keeps its default width as minimum; the others grow
// with their content.
const DictionaryColumn kChromeColumns[kColumnCount] = {
    {lib_i18n::MessageId("destination-column-message"), std::nullopt, kDefaultColumnWidths[0], true},
    {lib_i18n::MessageId("destination-column-level"), std::nullopt, kDefaultColumnWidths[1], true},
    {lib_i18n::MessageId("destination-column-message-1"), std::nullopt, kDefaultColumnWidths[2], true},
    {lib_i18n::MessageId("destination-column-message-2"), std::nullopt, kDefaultColumnWidths[3], true},
    {lib_i18n::MessageId("destination-column-weight"), lib_i18n::MessageId("destination-weight-hint"), kDefaultColumnWidths[4], false},
    {lib_i18n::MessageId("destination-signing-distance-header"), lib_i18n::MessageId("destination-signing-distance-hint"), kDefaultColumnWidths[5], false},
    {lib_i18n::MessageId("group-expand-distance-header"), lib_i18n::MessageId("group-expand-threshold-hint"), kDefaultColumnWidths[6], false},
    {lib_i18n::MessageId("destination-column-ambiguity"), lib_i18n::MessageId("group-ambiguity-override-hint"), kDefaultColumnWidths[7], false},
    {lib_i18n::MessageId("destination-column-active"), std::nullopt, kDefaultColumnWidths[8], false},
    {std::nullopt, std::nullopt, kDefaultColumnWidths[9], false},
};

// The pieces are views into `text`, which must outlive them. Empty text gives one empty line, and
// a line feed at the end gives an empty last line, so the result is never empty.
std::vector<std::string_view> chrome_label_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

ImFont* chrome_strong_font(Context& ctx) {
    const fonts::FontId body = ctx.style().font(fonts::TextStyle::Body);
    return ctx.font(fonts::FontId{body.size, fonts::FontFamily::named(fonts::kInterBoldFamily)});
}

// The header cell's box: the header item the toolkit drew for the cell (its background
// and hover), with the text painted over it.
struct ChromeHeaderItem {
    ImVec2 min;
    ImVec2 max;
    bool hovered = false;
};

ChromeHeaderItem chrome_header_item(std::size_t column) {
    // The toolkit does not show what follows "##" but makes the id from it, so each number gives
    // its own item and the visible text can be painted separately.
    const std::string label = "##de2_header_" + std::to_string(column);
    ImGui::TableHeader(label.c_str());
    // These calls describe the item submitted last, so they must directly follow the header.
    return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemHovered()};
}

// Paints `text` (lines split at line feeds) in strong type: centred on both axes, or
// from the left and centred vertically. Returns the widest line's width.
float chrome_paint_label(Context& ctx, const ChromeHeaderItem& item, std::string_view text, bool centred) {
    ctx.note_text(text);
    ImFont* font = chrome_strong_font(ctx);
    const float size = font->FontSize;
    const std::vector<std::string_view> lines = chrome_label_lines(text);
    const float line_height = size;
    const float block = line_height * static_cast<float>(lines.size());
    // Centres the whole block of lines and rounds down to a whole pixel: two lines of 14 in a cell
    // 40 high make a block of 28 and start 6 below the top.
    float y = std::floor(item.min.y + ((item.max.y - item.min.y) - block) * 0.5f);
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    auto* draw = ImGui::GetWindowDrawList();
    float widest = 0.0f;
    for (const std::string_view line : lines) {
        // The end pointer is passed because a view into the text is not null-terminated at the end
        // of its line; `FLT_MAX` sets no limit to the width.
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line.data(), line.data() + line.size());
        widest = std::max(widest, extent.x);
        const float x = centred ? std::floor(item.min.x + ((item.max.x - item.min.x) - extent.x) * 0.5f) : item.min.x;
        draw->AddText(font, size, ImVec2(x, y), colour, line.data(), line.data() + line.size());
        y += line_height;
    }
    return widest;
}

// Sets a fixed column's width for this frame's layout, as a finished resize does. (The
// toolkit's own setter needs the layout of a previous frame, which a new or reset table
// does not have yet; every column here is fixed, so nothing else moves.)
void chrome_set_width(ImGuiTable& table, std::size_t position, float width) {
    ImGuiTableColumn& column = table.Columns[static_cast<int>(position)];
    column.WidthRequest = width;
    // A pending auto-fit would replace the requested width with the content's width at layout, so
    // its queue is emptied together with the request.
    column.AutoFitQueue = 0x00;
}

}  // namespace

const DictionaryColumn& dictionary_column(std::size_t index) {
    // An index past the end gives the last column, so the returned reference is valid for any
    // number.
    return kChromeColumns[std::min(index, kColumnCount - 1)];
}

std::string_view walking_distance_unit_text(const lib_model::model::Model& model) {
    return views::walking_distance_symbol(model.presentation.walking_distance_unit);
}

std::string column_header_text(Context& ctx, std::size_t column, std::string_view unit) {
    if (column >= kColumnCount) return {};
    const auto& header = kChromeColumns[column].header;
    if (!header) return {};
    if (column == 5 || column == 6) return i18n::text(ctx, *header, lib_i18n::FluentArgs{{"unit", std::string(unit)}});
    return i18n::text(ctx, *header);
}

namespace {

// The header label with its hint; returns the widest line's width.
float chrome_header_label_with_hint(Context& ctx, std::string_view text, std::string_view hint) {
    // This is the position within the table, not the catalogue's column number; it serves only to
    // build the item's id. The caller must have entered the cell already.
    const ChromeHeaderItem item = chrome_header_item(static_cast<std::size_t>(ImGui::TableGetColumnIndex()));
    const float widest = chrome_paint_label(ctx, item, text, true);
    if (item.hovered && !hint.empty()) (void)widgets::hover_text(ctx, hint);
    return widest;
}

}  // namespace

void show_column_header(Context& ctx, DestinationDictionaryEditor& editor, std::size_t column) {
    // Column 9 has no header text, so neither an item nor a width is recorded for it.
    if (column > 8) return;
    // The unit is copied into a string of its own, so the model lock is released before any text
    // is looked up or drawn.
    std::string unit;
    {
        auto guard = editor.model.read();
        unit = walking_distance_unit_text(*guard);
    }
    const std::string text = column_header_text(ctx, column, unit);
    if (column == 8) {
        const ChromeHeaderItem item = chrome_header_item(column);
        note_cell_content_width(ctx, editor, column, chrome_paint_label(ctx, item, text, false));
        return;
    }
    const auto& hint = kChromeColumns[column].hint;
    // The temporary hint string lives until the end of this full expression, so the view passed to
    // the call stays valid while the label is drawn.
    const float widest = chrome_header_label_with_hint(ctx, text, hint ? i18n::text(ctx, *hint) : std::string());
    note_cell_content_width(ctx, editor, column, widest);
}

// --- Content widths -----------------------------------------------------------------------

void ColumnContentWidths::note(std::uint64_t frame_nr, std::size_t column, float width) {
    // The first note of a new frame moves the finished widths to `last` and starts afresh. Notes
    // of 80 and 95 in frame 7 leave 95; the first note in frame 8 keeps that 95 in `last`. This
    // comes before the checks below, so even a rejected note turns the frame.
    if (frame != frame_nr) {
        last = current;
        current = ColumnWidths{};
        frame = frame_nr;
    }
    if (column >= kColumnCount || std::isnan(width)) return;
    current[column] = std::max(current[column], width);
}

float column_minimum_width(std::size_t column, const ColumnWidths& content) {
    const DictionaryColumn& info = dictionary_column(column);
    // `dictionary_column` accepts any index, but `content` does not, so an out-of-range column has
    // to leave before the read below.
    if (info.clipped || column >= kColumnCount) return info.default_width;
    const float drawn = content[column];
    if (std::isnan(drawn)) return info.default_width;
    // Rounded up so that the content fits: with a default of 60, a drawn width of 71.2 gives 72
    // and one of 40 gives 60.
    return std::max(info.default_width, std::ceil(drawn));
}

ColumnWidths column_minimum_widths(Context& ctx, const DestinationDictionaryEditor& editor) {
    const ColumnWidths& content = editor.state.column_content.before(ctx.frame_number());
    ColumnWidths minimums{};
    // Every catalogue column gets a minimum, shown or not, so the result is indexed by column
    // number and not by position in a table.
    for (std::size_t column = 0; column < kColumnCount; ++column) minimums[column] = column_minimum_width(column, content);
    return minimums;
}

void note_cell_content_width(Context& ctx, DestinationDictionaryEditor& editor, std::size_t column, float width) {
    editor.state.column_content.note(ctx.frame_number(), column, width);
}

// --- The table builder --------------------------------------------------------------------

ResizableTable::ResizableTable(Id id, std::optional<std::size_t> scroll_row, float max_body_height,
                               std::span<const std::size_t> columns, const ColumnWidths& stored,
                               const ColumnWidths& minimums)
    : id_(id), scroll_row_(scroll_row), max_body_height_(std::max(max_body_height, 0.0f)), columns_(columns),
      stored_(stored), minimums_(minimums) {}

ResizableTable::~ResizableTable() {
    // An opened table must be ended even if the caller leaves early; after an explicit `end()` the
    // flag is already off and nothing happens here.
    if (open_) end();
}

ResizableTable build_resizable_table(Context& ctx, const DestinationDictionaryEditor& editor, Id table_id,
                                     std::optional<std::size_t> scroll_row, float max_body_height,
                                     std::span<const std::size_t> columns) {
    return ResizableTable(table_id, scroll_row, max_body_height, columns, editor.state.column_widths,
                          column_minimum_widths(ctx, editor));
}

// Gives the last column what the others leave, but no less than its stored width. For a table of
// 500, others of 200 and 100 and a chrome of 9 each, 500 - 27 - 300 leaves 173; a stored 120 gives
// 173 and a stored 180 gives 180.
float last_column_width(float table_width, std::span<const float> other_widths, float column_chrome,
                        float stored_width) {
    float remaining = table_width - column_chrome * static_cast<float>(other_widths.size() + 1);
    for (const float w : other_widths) remaining -= w;
    // Tested separately because `std::max` with NaN as its first argument returns that NaN, which
    // would then become the column's width.
    if (std::isnan(remaining)) return stored_width;
    return std::max(std::floor(remaining), stored_width);
}

bool ResizableTable::begin(Context& ctx, bool reset, float header_height) {
    // Besides having nothing to show, an empty list would make `size() - 1` below wrap.
    if (columns_.empty()) return false;
    const auto table_id = static_cast<ImGuiID>(id_.value);
    // Forgetting the remembered layout before the table opens makes the toolkit set the
    // columns up again from the widths given below.
    if (reset) {
        if (ImGuiTable* previous = ImGui::TableFindByID(table_id)) ImGui::TableResetSettings(previous);
    }
    ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_ScrollY |
                            ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                            ImGuiTableFlags_NoPadOuterX;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // A table narrower than its columns need scrolls sideways: the toolkit would
    // otherwise squeeze the last columns below their minimums to keep them in view.
    const float needed = columns_needed_width(reset ? nullptr : ImGui::TableFindByID(table_id));
    // Half a pixel of slack keeps rounding differences from switching sideways scrolling on.
    const bool scroll_x = needed > avail.x + 0.5f;
    if (scroll_x) flags |= ImGuiTableFlags_ScrollX;
    const float scrollbar = scroll_x ? ImGui::GetStyle().ScrollbarSize : 0.0f;
    // The sideways scrollbar takes its height from the table, so it is added: header 30, body 200
    // and scrollbar 14 ask for 244, cut to the space available. The floor of 1 matters because the
    // toolkit reads a zero or negative height as a size relative to the remaining space.
    const float height = std::max(std::min(header_height + max_body_height_ + scrollbar, avail.y), 1.0f);
    if (!ImGui::BeginTableEx("de2_table", table_id, static_cast<int>(columns_.size()), flags, ImVec2(0.0f, height),
                             scroll_x ? needed : 0.0f)) {
        // The toolkit wants no matching end call when the table did not open, so `open_` stays
        // false.
        return false;
    }
    open_ = true;
    ImGuiTable* table = ImGui::GetCurrentTable();
    const std::size_t last = columns_.size() - 1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // `i` is the position in this table and `column` the catalogue number: the toolkit's
        // columns go by the first, stored widths and minimums by the second.
        const std::size_t column = columns_[i];
        ImGuiTableColumnFlags column_flags = ImGuiTableColumnFlags_WidthFixed;
        // The last column takes the width left over by the others, so it gets no resize handle of
        // its own.
        if (i == last) column_flags |= ImGuiTableColumnFlags_NoResize;
        ImGui::TableSetupColumn(nullptr, column_flags, stored_[column]);
    }
    // The per-column minimum (the default width, or the content of a column that does not
    // clip), and after a reset the stored widths.
    std::vector<float> others;
    others.reserve(last);
    for (std::size_t i = 0; i < last; ++i) {
        const std::size_t column = columns_[i];
        const ImGuiTableColumn& state = table->Columns[static_cast<int>(i)];
        float width = reset ? stored_[column] : state.WidthRequest;
        // A negative request means that the toolkit has no width for the column yet, so the stored
        // one is used. Otherwise the live request is kept, which preserves a resize in progress.
        if (width < 0.0f) width = stored_[column];
        width = std::max(width, minimums_[column]);
        if (width != state.WidthRequest) chrome_set_width(*table, i, width);
        // Rounded down as the toolkit does when it lays the columns out, so the remainder computed
        // for the last column matches the drawn widths.
        others.push_back(std::floor(table->Columns[static_cast<int>(i)].WidthRequest));
    }
    const float chrome = 2.0f * table->CellPaddingX + table->CellSpacingX1 + table->CellSpacingX2;
    // `last_column_width` takes the cell spacing off once for each column, but spacing lies only
    // between columns, one time fewer; one spacing is added here to even that out.
    const float table_width = table->WorkRect.GetWidth() - 2.0f * table->OuterPaddingX + table->CellSpacingX1 +
                              table->CellSpacingX2;
    const std::size_t last_column = columns_[last];
    const float last_width =
        last_column_width(table_width, others, chrome, std::max(stored_[last_column], minimums_[last_column]));
    if (table->Columns[static_cast<int>(last)].WidthRequest != last_width) chrome_set_width(*table, last, last_width);
    std::vector<float> minimums;
    minimums.reserve(columns_.size());
    // Put in the order of the table's positions, unlike `minimums_`, which goes by catalogue
    // number.
    for (const std::size_t column : columns_) minimums.push_back(minimums_[column]);
    note_table_column_minimums(ctx, table_id, minimums);
    return true;
}

float ResizableTable::columns_needed_width(const ImGuiTable* last_frame) const {
    // Each column's width (the last frame's request, else the stored width, never
    // below the minimum; the last column at its floor) and, between the columns, their
    // padding and border.
    const bool same = last_frame != nullptr && last_frame->ColumnsCount == static_cast<int>(columns_.size());
    // Last frame's widths count only when the number of columns is the same; otherwise its
    // positions could belong to other columns and the stored widths are summed instead.
    float sum = 0.0f;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::size_t column = columns_[i];
        float width = stored_[column];
        // The last column is left out because its request holds the stretched width from the last
        // frame. Counting it would keep the needed width at the old table size and bring up
        // sideways scrolling as soon as the window got narrower.
        if (same && i + 1 < columns_.size() && last_frame->Columns[static_cast<int>(i)].WidthRequest >= 0.0f) {
            width = std::floor(last_frame->Columns[static_cast<int>(i)].WidthRequest);
        }
        sum += std::max(width, minimums_[column]);
    }
    // Padding on both sides and one pixel of border for each gap: three columns of 100 with a
    // padding of 4 need 300 + 2 * 9 = 318.
    const float chrome = 2.0f * ImGui::GetStyle().CellPadding.x + 1.0f;
    return sum + chrome * static_cast<float>(columns_.size() - 1);
}

void ResizableTable::header_row(float height, const std::function<void(std::size_t column)>& cell) {
    if (!open_) return;
    // Freezes no column and one row, so the header stays in view while the body scrolls. The
    // toolkit requires this before the first row.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, height);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        ImGui::TableSetColumnIndex(static_cast<int>(i));
        cell(columns_[i]);
    }
}

void ResizableTable::body(std::size_t row_count, float row_height, const std::function<void(std::size_t row)>& row) {
    if (!open_) return;
    ImGuiListClipper clipper;
    // Only the rows in view are submitted, and their positions are computed from `row_height`, so
    // all rows must have that same height.
    clipper.Begin(static_cast<int>(row_count), row_height);
    if (scroll_row_ && *scroll_row_ < row_count) {
        // Without this the clipper would skip a target row outside the view, and the scroll
        // request below would never be reached. The end of the range is exclusive, hence the + 1.
        clipper.ForceDisplayRangeByIndices(static_cast<int>(*scroll_row_), static_cast<int>(*scroll_row_) + 1);
    }
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const auto index = static_cast<std::size_t>(r);
            ImGui::TableNextRow(ImGuiTableRowFlags_None, row_height);
            // The row number goes into the ids, so equal labels in different rows remain different
            // items.
            ImGui::PushID(r);
            row(index);
            // Runs after the row's cells, since it scrolls to the current drawing position; 0.5
            // asks for the middle of the view. An empty `scroll_row_` equals no index.
            if (scroll_row_ == index) ImGui::SetScrollHereY(0.5f);
            ImGui::PopID();
        }
    }
}

std::vector<float> ResizableTable::used_widths() const {
    std::vector<float> used;
    if (!open_) return used;
    const ImGuiTable* table = ImGui::GetCurrentTable();
    // The list stays empty if another table is current or the column count differs, so callers
    // must handle an empty result. The given widths are set by the layout, which the first row
    // triggers.
    if (table == nullptr || table->ColumnsCount != static_cast<int>(columns_.size())) return used;
    used.reserve(columns_.size());
    for (int i = 0; i < table->ColumnsCount; ++i) used.push_back(table->Columns[i].WidthGiven);
    return used;
}

void ResizableTable::end() {
    if (!open_) return;
    // Cleared along with the end call, so a second `end()` or the destructor does not close a
    // table again.
    open_ = false;
    ImGui::EndTable();
}

// --- Following resize handles -------------------------------------------------------------

bool follow_resize_drags(ColumnWidths& widths, ColumnWidths& drags, std::span<const std::size_t> columns,
                         std::span<const std::optional<float>> handle_offsets, const ColumnWidths& minimums) {
    bool changed = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t column = columns[i];
        const std::optional<float> offset = i < handle_offsets.size() ? handle_offsets[i] : std::nullopt;
        if (!offset || std::isnan(*offset)) {
            drags[column] = 0.0f;
            continue;
        }
        // Offsets are measured from where the drag began, so only the part not yet applied is
        // added. From a width of 100, offsets of 5 and then 12 add 5 and 7 and give 112. A handle
        // that is not held resets its memory to zero above, so the next drag starts from nothing.
        const float step = *offset - drags[column];
        drags[column] = *offset;
        const float width = std::max(widths[column] + step, minimums[column]);
        // Changes of half a pixel or less are still stored but not reported.
        if (std::abs(width - widths[column]) > 0.5f) changed = true;
        widths[column] = width;
    }
    return changed;
}

bool apply_table_resize_responses(DestinationDictionaryEditor& editor, Context& ctx, Id table_id,
                                  DictionaryTable which, std::span<const std::size_t> columns) {
    // All offsets start as none. If the table is not found or has another column count they stay
    // so, and the call below just clears the remembered drags.
    std::vector<std::optional<float>> offsets(columns.size());
    if (const ImGuiTable* table = ImGui::TableFindByID(static_cast<ImGuiID>(table_id.value));
        table != nullptr && table->ColumnsCount == static_cast<int>(columns.size())) {
        const ImGuiContext& g = *GImGui;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const ImGuiID handle = ImGui::TableGetColumnResizeID(table, static_cast<int>(i));
            // The handle stays the active item while it is held; the button test leaves out the
            // frame in which it is released.
            if (g.ActiveId == handle && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
                offsets[i] = g.IO.MousePos.x - g.IO.MouseClickedPos[ImGuiMouseButton_Left].x;
            }
        }
    }
    auto& state = editor.state;
    // Each table remembers its own drags, but both write to the same `column_widths`, so a resize
    // in one also sets the stored width for the other. With shared drags, the idle table would
    // reset the offset of the one being dragged.
    auto& drags = which == DictionaryTable::Groups ? state.group_table_resize_drags
                                                   : state.destination_table_resize_drags;
    return follow_resize_drags(state.column_widths, drags, columns, offsets, column_minimum_widths(ctx, editor));
}

}  // namespace lib_gui::editors::dest_dict_editor
