/*
 * Shows one row per level with a checkbox for each of the three reports, and answers which levels
 * are ticked for each. The rows are made once from the model at construction; the checkboxes write
 * straight into them, and the `levels_for_...` calls read the same flags back. Drawing looks each
 * level up in the model again by its key, so the caption follows later changes while the stored
 * label does not. The CSV text is made from the same column definitions as the table.
 */
#include "lib_gui/reports/report_selector.hpp"

#include <imgui.h>

#include <array>

#include <fmt/format.h>

#include "lib_gui/reports/seen_messages.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/sorted_table/csv_text.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::reports::report_selector {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::report::report_selector";

using sorted_table::ColumnDataType;
using sorted_table::ColumnWidth;

// One set for all selectors for the whole run, so a warning that would come up on every frame is
// logged only the first time.
reports::SeenMessages& selector_seen_messages() {
    static reports::SeenMessages seen;
    return seen;
}

// Looked up by column index, so the order must match the `kSelector...Column` constants used for
// the columns below.
constexpr std::array<lib_i18n::MessageId, 4> kSelectorHeaderIds{"report-column-level", "report-column-plan",
                                                                 "report-column-boq", "report-column-messages"};

std::vector<sorted_table::ColumnDef<DataRow>> selector_columns() {
    std::vector<sorted_table::ColumnDef<DataRow>> columns(4);
    columns[kSelectorLevelColumn].label = "Level";
    columns[kSelectorLevelColumn].column_width = ColumnWidth::remainder().at_least(180.0f);
    columns[kSelectorLevelColumn].cell_value = [](const DataRow& row) {
        return ColumnDataType{ColumnDataType::Text{row.label}};
    };
    // Builds one checkbox column from a pointer to the row's flag. The cell function captures that
    // pointer by value, as it outlives this call; capturing by reference would leave it dangling.
    const auto flag_column = [&](std::size_t index, std::string label, bool DataRow::*flag) {
        columns[index].label = std::move(label);
        columns[index].column_width = ColumnWidth::automatic(100.0f);
        columns[index].cell_value = [flag](const DataRow& row) { return ColumnDataType{ColumnDataType::Bool{row.*flag}}; };
    };
    flag_column(kSelectorPlanColumn, "Location plan", &DataRow::location_plan);
    flag_column(kSelectorBoqColumn, "BoQ", &DataRow::boq);
    flag_column(kSelectorScheduleColumn, "Message schedule", &DataRow::message_schedule);
    return columns;
}

}  // namespace

std::string row_label(const lib_model::level::levels::Level& level) {
    // The dash belongs to the description, so a level without one shows only its elevation in the
    // brackets: "L1 [elevation]" against "L1 [elevation - Ground floor]".
    const std::string description = level.description.empty() ? std::string{} : " - " + level.description;
    return fmt::format("{} [{}{}]", level.code, lib_model::units::format_value(level.ms_mu, level.ms_elevation),
                       description);
}

// Takes the levels in the model's order under a read lock. Rows keep the key and not a pointer, so
// a level removed later is simply not found; levels added later get no row.
ReportSelector::ReportSelector(ModelHandle model) : model_(std::move(model)), columns_(selector_columns()) {
    auto guard = model_.read();
    for (const auto* entry : guard->levels.ordered_iter()) {
        rows_.push_back(DataRow{row_label(entry->second), entry->first});
    }
}

namespace {
// Keeps the order of the rows, whatever order the table is sorted in, so the reports get their
// levels in the model's order. Nothing ticked gives an empty list.
std::vector<lib_model::LevelKey> selector_ticked_levels(const std::vector<DataRow>& rows, bool DataRow::*flag) {
    std::vector<lib_model::LevelKey> levels;
    for (const DataRow& row : rows) {
        if (row.*flag) levels.push_back(row.level_key);
    }
    return levels;
}
}  // namespace

std::vector<lib_model::LevelKey> ReportSelector::levels_for_location_plan() const {
    return selector_ticked_levels(rows_, &DataRow::location_plan);
}
std::vector<lib_model::LevelKey> ReportSelector::levels_for_boq() const { return selector_ticked_levels(rows_, &DataRow::boq); }
std::vector<lib_model::LevelKey> ReportSelector::levels_for_message_schedule() const {
    return selector_ticked_levels(rows_, &DataRow::message_schedule);
}

std::optional<lib_i18n::MessageId> ReportSelector::column_title_id(std::size_t column) const {
    if (column >= kSelectorHeaderIds.size()) return std::nullopt;
    return kSelectorHeaderIds[column];
}

// Draws the rows in the table's display order: `position` is the place on screen and `index` the
// row in `rows_`, so a tick stays with its level when the sorting changes.
void ReportSelector::table_body(Context& ctx, std::span<const std::size_t> display_order,
                                sorted_table::TableBody& body) {
    const lib_i18n::UiContext& ui = i18n::context(ctx);
    const float row_height = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    body.rows(row_height, display_order.size(), [&](std::size_t position, sorted_table::TableRow& table_row) {
        const std::size_t index = display_order[position];
        // The display order comes from outside and may not fit the rows, so it is checked before
        // `rows_` is indexed.
        if (index >= rows_.size()) {
            const std::string text = fmt::format("Data row with index [{}] not found", position);
            if (selector_seen_messages().first_time(text)) OVX_WARN("{}", text);
            return;
        }
        DataRow& row = rows_[index];
        if (table_row.next_cell()) {
            std::optional<std::string> caption;
            {
                // The read lock covers only the lookup and the making of the caption, which is an
                // own string, so nothing is drawn while it is held. A level no longer in the model
                // leaves this cell blank, but its checkboxes are still drawn.
                auto model = model_.read();
                if (const auto* level = model->levels.find(row.level_key)) caption = views::level_text(ui, *level);
            }
            if (caption) {
                ctx.note_text(*caption);
                // Moves the text down to the baseline of the framed checkboxes in the same row.
                ImGui::AlignTextToFramePadding();
                const ImVec2 start = ImGui::GetCursorScreenPos();
                const float width = ImGui::GetContentRegionAvail().x;
                // Cuts a long caption at the cell's right edge, within the clipping already in
                // force; the tooltip below shows it whole.
                ImGui::PushClipRect(start, ImVec2(start.x + width, start.y + ImGui::GetFrameHeight()), true);
                ImGui::TextUnformatted(caption->c_str());
                ImGui::PopClipRect();
                // Refers to the last item, the caption, so no other item may come between. The
                // "%s" keeps percent signs in a level's name from being read as format codes.
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", caption->c_str());
            }
        }
        for (bool DataRow::*flag : {&DataRow::location_plan, &DataRow::boq, &DataRow::message_schedule}) {
            // Called once per flag even when the cell is not drawn, so that the later flags stay
            // in their own columns.
            if (!table_row.next_cell()) continue;
            // The three checkboxes share one label, so each needs a number of its own for ImGui to
            // tell them apart within the row.
            ImGui::PushID(static_cast<int>(flag == &DataRow::location_plan ? 1 : flag == &DataRow::boq ? 2 : 3));
            (void)ImGui::Checkbox("##report_flag", &(row.*flag));
            ImGui::PopID();
        }
    });
}

// Writes the shown columns for the rows in display order, with a comma when no delimiter is given.
lib_utils::Result<lib_utils::Bytes> ReportSelector::as_csv_buffer(std::span<const std::size_t> display_order,
                                                                  std::optional<char> delimiter) const {
    // Quotes only where a field needs them, and never a byte-order mark.
    return sorted_table::columns_csv(
        columns_, shown_columns_, display_order,
        [this](std::size_t index) { return row(index); },
        sorted_table::TableCsvOptions{.delimiter = delimiter.value_or(','),
                                      .byte_order_mark = false,
                                      .quoting = lib_utils::csv::Quoting::WhenNeeded});
}

}  // namespace lib_gui::reports::report_selector
