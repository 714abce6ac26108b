#pragma once
// The sign bill of quantities: per sign type, how many of its signs stand on the chosen
// levels, beside what a manufacturer needs (description, category, fixing, outline
// specifications, power, data, dimensions, drawing reference). `SignBoq` builds the rows
// and is the data source of the "pane-boq" table and of the report bundle's BoQ file.
//
// Columns (index: header, value):
//   0 Sign Type (text)   1 Description (text)   2 Category (text)   3 Fixing (text)
//   4 Quantity (count)   5 Outline specifications (long text, 180 points, 100–350, clipped)
//   6 Power (yes/no)     7 Data (yes/no)        8 Dimensions (optional text)
//   9 Drawing reference (optional text)
// shown and exported in the order 0 1 2 4 3 6 7 8 9 5; sorted by Sign Type at first.
// Power and Data are the `Boolean` properties of those names ("no" for a missing one or
// one of another kind); Dimensions and Drawing reference are their properties' display
// texts, absent when the type has no such property.
//
// CSV, both dialects: every field in double quotes (quotes doubled), records ending in
// LF, the user's delimiter and byte-order mark unless a delimiter is given (then never a
// mark). The compatible dialect writes the English headers and plain values ("yes",
// "no", "None" for an absent optional text, the quantity in digits). The localised one
// writes the catalogue's headers, category, fixing and yes/no texts of a report context,
// the quantity as a regional number, and dimensions as "W × H × D unit" in the project's
// sign dimension unit (an empty field without dimensions or with a zero width or
// height); a row whose sign type was removed since the rebuild ends it with "Report sign
// type no longer exists".
//
// The rows are built when first read (not when the source is made), from counts kept
// sign by sign (sign_type_counts.hpp). Pane: each drain of the bus counts again only the
// signs it announces (every sign after a re-enumeration or when a level came or went, or
// when the model holds more or fewer signs than the counts) and makes the rows (one per sign type) again once;
// a sign selection elsewhere highlights (and reveals) its type's row, a sign type
// selection that type's row (when both arrive in one drain the sign selection decides);
// a click on a row selects its type and announces it, a click below the rows clears the
// selection and announces that.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib_gui/reports/sign_type_counts.hpp"
#include "lib_gui/toolkit/sorted_table/data_source.hpp"
#include "lib_gui/toolkit/sorted_table/sorted_table.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_type/dyn_property.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui::reports::sign_boq {

using ModelHandle = lib_model::commands::ModelHandle;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;

// One sign type's row, built from the type as it was at the rebuild.
struct DataRow {
    std::string sign_type_code;
    std::string description;     // the short description, or empty
    std::string category;        // English display text of the category
    std::string fixing;          // English display text of the mounting
    std::string specifications;  // the long description, or empty
    std::map<std::string, lib_model::dyn_property::DynamicValue, std::less<>> properties;
    lib_model::SignTypeKey sign_type;
    std::uint64_t quantity = 0;

    bool operator==(const DataRow&) const = default;
};

// Column indices.
inline constexpr std::size_t kBoqTypeColumn = 0;
inline constexpr std::size_t kBoqDescriptionColumn = 1;
inline constexpr std::size_t kBoqCategoryColumn = 2;
inline constexpr std::size_t kBoqFixingColumn = 3;
inline constexpr std::size_t kBoqQuantityColumn = 4;
inline constexpr std::size_t kBoqSpecificationsColumn = 5;
inline constexpr std::size_t kBoqPowerColumn = 6;
inline constexpr std::size_t kBoqDataColumn = 7;
inline constexpr std::size_t kBoqDimensionsColumn = 8;
inline constexpr std::size_t kBoqDrawingColumn = 9;

class SignBoq : public sorted_table::SortedTableDataSource<DataRow> {
public:
    SignBoq(ModelHandle model, SettingsHandle settings, lib_model::messenger::Messenger messenger);

    // A new table over a source registered on `dispatcher`, rows built, sorted by type.
    static auto new_table_view(ModelHandle model, SettingsHandle settings,
                               lib_model::messenger::MsgDispatcher& dispatcher);
    static std::vector<sorted_table::ColumnDef<DataRow>> create_column_defs();

    // None: every level counts; a list: only signs whose decision point is on one of them.
    // The signs are counted again when the rows are next read.
    void set_level_filter(std::optional<std::vector<lib_model::LevelKey>> level_filter);

    // --- The table's data source --------------------------------------------------------
    const std::vector<sorted_table::ColumnDef<DataRow>>& columns() const { return column_defs_; }
    std::vector<std::size_t> column_order() const { return visible_columns_; }
    std::size_t row_count() const { return built_rows().size(); }
    const DataRow* row(std::size_t index) const {
        const auto& rows = built_rows();
        return index < rows.size() ? &rows[index] : nullptr;
    }
    bool take_data_changed() { return std::exchange(rows_changed_, false); }
    bool show_toolbar() const { return true; }
    bool show_export_controls() const { return true; }
    std::vector<sorted_table::SortKey> default_sort_keys() const { return {{kBoqTypeColumn, true}}; }
    sorted_table::HAlign column_halign(std::size_t column) const;
    std::optional<lib_i18n::MessageId> column_title_id(std::size_t column) const;
    std::optional<std::size_t> take_row_to_reveal() { return std::exchange(scroll_to_row_, std::nullopt); }
    std::string csv_file_name() const;
    void prepare_data_to_display(Context& ctx);
    void table_body(Context& ctx, std::span<const std::size_t> display_order, sorted_table::TableBody& body);
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> as_csv_buffer(std::span<const std::size_t> row_keys,
                                                                    std::optional<char> delimiter) const;
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> as_report_csv_buffer(std::span<const std::size_t> row_keys,
                                                                           const lib_i18n::ReportContext& report,
                                                                           std::optional<char> delimiter) const;

    // --- State the pane and tests read ------------------------------------------------
    const std::vector<DataRow>& rows() const { return built_rows(); }
    const std::optional<lib_model::SignTypeKey>& selected_sign_type() const { return selected_sign_type_; }
    const std::optional<std::size_t>& scroll_to_row() const { return scroll_to_row_; }
    const std::optional<std::vector<lib_model::LevelKey>>& level_filter() const { return level_filter_; }
    // Drains the bus: rebuilds at most once, then applies the last sign selection.
    void check_and_handle_messages();
    // A primary click on the row with `key` (a valid row key), or on the empty body.
    void select_row(std::size_t key);
    void clear_selection_by_click();

private:
    std::optional<std::size_t> row_of_type(const std::optional<lib_model::SignTypeKey>& type) const;
    // The rows, every sign counted and the rows made first when none are kept.
    const std::vector<DataRow>& built_rows() const;
    // The rows of the sign types, each with its count in the kept counts.
    void make_rows(const lib_model::model::Model& model) const;

    ModelHandle model_;
    SettingsHandle settings_;
    lib_model::messenger::Messenger messenger_;
    std::vector<sorted_table::ColumnDef<DataRow>> column_defs_;
    std::vector<std::size_t> visible_columns_;
    std::optional<std::vector<lib_model::LevelKey>> level_filter_;
    // What reading builds (none: every sign to be counted and the rows made), kept up to
    // date by the drains of the bus.
    struct Built {
        SignTypeCounts counts;
        std::vector<DataRow> rows;  // the row key is the index
    };
    mutable std::optional<Built> built_;
    std::optional<lib_model::SignTypeKey> selected_sign_type_;
    std::optional<std::size_t> scroll_to_row_;
    bool rows_changed_ = true;
};

using SignBoqTable = sorted_table::SortedTable<SignBoq, DataRow>;

inline auto SignBoq::new_table_view(ModelHandle model, SettingsHandle settings,
                                    lib_model::messenger::MsgDispatcher& dispatcher) {
    return SignBoqTable(SignBoq(std::move(model), std::move(settings), dispatcher.add_sender()));
}

}  // namespace lib_gui::reports::sign_boq
