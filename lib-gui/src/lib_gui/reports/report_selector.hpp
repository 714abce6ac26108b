#pragma once
// The report dialog's levels table: per level, which reports it contributes to (its
// location plan, the sign bill of quantities, the message schedule), all ticked at
// first. A sortable table source shown in level order (the highest level first) until a
// header click sorts it.
//
// Columns: 0 Level (the row's label: "{code} [{elevation as the level's unit writes it}
// - {description}]", the description part left out when empty), 1 Location plan,
// 2 BoQ, 3 Message schedule (check boxes). The level list is taken once: a level
// deleted while the dialog is open keeps its row (its Level cell empty) and still
// counts. The table's CSV copy has the English headers and "yes"/"no", quoted only when
// needed, without a byte-order mark.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/toolkit/sorted_table/data_source.hpp"
#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/shared.hpp"

namespace lib_model::level::levels {
struct Level;
}

namespace lib_gui::reports::report_selector {

using ModelHandle = lib_model::commands::ModelHandle;

struct DataRow {
    std::string label;
    lib_model::LevelKey level_key;
    bool location_plan = true;
    bool boq = true;
    bool message_schedule = true;

    bool operator==(const DataRow&) const = default;
};

inline constexpr std::size_t kSelectorLevelColumn = 0;
inline constexpr std::size_t kSelectorPlanColumn = 1;
inline constexpr std::size_t kSelectorBoqColumn = 2;
inline constexpr std::size_t kSelectorScheduleColumn = 3;

// "L01 [  +3.50  m - Ground floor]".
[[nodiscard]] std::string row_label(const lib_model::level::levels::Level& level);

class ReportSelector : public sorted_table::SortedTableDataSource<DataRow> {
public:
    // One row per level of the model, in level order, every report ticked.
    explicit ReportSelector(ModelHandle model);

    std::vector<lib_model::LevelKey> levels_for_location_plan() const;
    std::vector<lib_model::LevelKey> levels_for_boq() const;
    std::vector<lib_model::LevelKey> levels_for_message_schedule() const;

    // --- The table's data source --------------------------------------------------------
    const std::vector<sorted_table::ColumnDef<DataRow>>& columns() const { return columns_; }
    std::vector<std::size_t> column_order() const { return shown_columns_; }
    std::size_t row_count() const { return rows_.size(); }
    const DataRow* row(std::size_t index) const { return index < rows_.size() ? &rows_[index] : nullptr; }
    bool take_data_changed() { return std::exchange(rows_changed_, false); }
    bool show_toolbar() const { return true; }
    bool show_export_controls() const { return true; }
    std::optional<lib_i18n::MessageId> column_title_id(std::size_t column) const;
    std::string csv_file_name() const { return "report-levels.csv"; }
    void table_body(Context& ctx, std::span<const std::size_t> display_order, sorted_table::TableBody& body);
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t> display_order,
                                                                    std::optional<char> delimiter) const;

    std::vector<DataRow>& rows() { return rows_; }
    const std::vector<DataRow>& rows() const { return rows_; }

private:
    ModelHandle model_;
    std::vector<sorted_table::ColumnDef<DataRow>> columns_;
    std::vector<std::size_t> shown_columns_{kSelectorLevelColumn, kSelectorPlanColumn, kSelectorBoqColumn,
                                            kSelectorScheduleColumn};
    std::vector<DataRow> rows_;  // the row position is the index
    bool rows_changed_ = true;
};

using ReportSelectorTable = sorted_table::SortedTable<ReportSelector, DataRow>;

}  // namespace lib_gui::reports::report_selector
