/*
 * Reads the sign types and their sign counts out of the model into cached rows, which the table,
 * the selection and both CSV exports share. Messages from the bus are gathered first and then
 * worked into the rows in one step, after which a selected sign is looked up in the new rows.
 * Display orders, clicks and export keys are indices into the cached rows, while the selection is
 * kept as a sign type key and so outlives a rebuild. Reading the rows may take the model's read
 * lock, so no method here asks for them while it holds that lock itself.
 */
#include "lib_gui/reports/sign_boq.hpp"

#include <imgui.h>

#include <array>

#include <fmt/format.h>

#include "lib_gui/reports/seen_messages.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/sorted_table/csv_text.hpp"
#include "lib_gui/toolkit/sorted_table/table_ui.hpp"
#include "lib_gui/views/sign_type_labels.hpp"
#include "lib_i18n/context.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_i18n/numeric.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_settings/user.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::reports::sign_boq {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::sign::sign_boq";

using lib_model::dyn_property::DimensionWHD;
using lib_model::dyn_property::DynamicValue;
using lib_model::messenger::Msg;
using lib_model::sign::sign_type::enums::MountingMode;
using lib_model::sign::sign_type::enums::SignCategory;
using sorted_table::ColumnDataType;
using sorted_table::ColumnDef;
using sorted_table::ColumnWidth;
using sorted_table::HAlign;

// One set for the whole process, made on the first call, so several tables of this kind share it
// and a text is logged once between them.
SeenMessages& boq_seen_messages() {
    static SeenMessages seen;
    return seen;
}

// Indexed by the kBoq column constants, not by the order shown: entry 3 is Fixing and entry 4
// Quantity, though Quantity is shown first. A changed constant needs its entry moved here too.
constexpr std::array<lib_i18n::MessageId, 10> kBoqHeaderIds{
    "boq-column-type",  "boq-column-description",    "boq-column-category", "boq-column-fixing",
    "boq-column-quantity", "boq-column-specifications", "boq-column-power", "boq-column-data",
    "boq-column-dimensions", "boq-column-drawing"};

bool boolean_property(const DataRow& row, std::string_view name) {
    const auto it = row.properties.find(name);
    if (it == row.properties.end()) return false;
    const auto* value = it->second.get_if<lib_model::dyn_property::Boolean>();
    return value != nullptr && value->value;
}

// Nothing is returned only for a missing property; one whose text is empty gives an empty string,
// so the two cases stay distinct for the caller.
std::optional<std::string> property_text(const DataRow& row, std::string_view name) {
    const auto it = row.properties.find(name);
    if (it == row.properties.end()) return std::nullopt;
    return lib_model::dyn_property::display_text(it->second);
}

lib_i18n::MessageId mounting_message(MountingMode mode) {
    switch (mode) {
        case MountingMode::Wall: return "mounting-wall";
        case MountingMode::Overhead: return "mounting-overhead";
        case MountingMode::Floor: return "mounting-floor";
        case MountingMode::Flag: return "mounting-flag";
        case MountingMode::Door: return "mounting-door";
        case MountingMode::Freestanding: return "mounting-freestanding";
        case MountingMode::Facade: return "mounting-facade";
    }
    // Reached only by a value that no case names. The switch has no default label, so a compiler
    // can still warn about an enumerator left out above.
    return "mounting-wall";
}

lib_utils::Error i18n_error(const lib_i18n::Error& error) { return error.to_error(); }

// Returns a copy taken under the read lock, so the caller can use the settings after the lock is
// released.
lib_settings::user::UserSettings user_settings_of(const SettingsHandle& settings) {
    auto guard = settings.read();
    return guard->user;
}

// The form of every BoQ export: the user's delimiter unless one is given, and the
// byte-order mark the user asks for unless a delimiter is given (the TSV copy).
sorted_table::TableCsvOptions boq_csv_options(const SettingsHandle& settings, std::optional<char> delimiter) {
    // With a tab given, the options hold the tab and no mark, whatever the user chose. With none
    // given, both values come from the settings, read under one lock so that they belong together.
    auto guard = settings.read();
    return sorted_table::TableCsvOptions{
        .delimiter = delimiter ? *delimiter : static_cast<char>(guard->user.csv_delimiter),
        .byte_order_mark = !delimiter && guard->user.csv_include_utf8_bom};
}

}  // namespace

// Only the columns are prepared here; the model is not read. `visible_columns_` holds column
// indices in the order shown, so position 3 is column 4 (Quantity). Code that walks the positions
// must go through it to reach `column_defs_` or `kBoqHeaderIds`.
SignBoq::SignBoq(ModelHandle model, SettingsHandle settings, lib_model::messenger::Messenger messenger)
    : model_(std::move(model)),
      settings_(std::move(settings)),
      messenger_(std::move(messenger)),
      column_defs_(create_column_defs()),
      visible_columns_{kBoqTypeColumn,  kBoqDescriptionColumn, kBoqCategoryColumn, kBoqQuantityColumn,
                       kBoqFixingColumn, kBoqPowerColumn,      kBoqDataColumn,     kBoqDimensionsColumn,
                       kBoqDrawingColumn, kBoqSpecificationsColumn} {}

// The list is sized first and filled by index, so the order of the statements below does not
// matter, but the size must exceed the highest column constant (9). The labels are the English
// headers; translated titles come from `kBoqHeaderIds`.
std::vector<ColumnDef<DataRow>> SignBoq::create_column_defs() {
    std::vector<ColumnDef<DataRow>> defs(10);
    const auto text_column = [&](std::size_t index, std::string label, auto field) {
        defs[index].label = std::move(label);
        defs[index].column_width = ColumnWidth::automatic(100.0f);
        // Captures the member pointer by value, because the function outlives this helper's
        // parameters.
        defs[index].cell_value = [field](const DataRow& row) { return ColumnDataType{ColumnDataType::Text{row.*field}}; };
    };
    text_column(kBoqTypeColumn, "Sign Type", &DataRow::sign_type_code);
    text_column(kBoqDescriptionColumn, "Description", &DataRow::description);
    text_column(kBoqCategoryColumn, "Category", &DataRow::category);
    text_column(kBoqFixingColumn, "Fixing", &DataRow::fixing);
    defs[kBoqQuantityColumn].label = "Quantity";
    defs[kBoqQuantityColumn].column_width = ColumnWidth::automatic(100.0f);
    defs[kBoqQuantityColumn].cell_value = [](const DataRow& row) {
        return ColumnDataType{ColumnDataType::Count{row.quantity}};
    };
    defs[kBoqSpecificationsColumn].label = "Outline specifications";
    defs[kBoqSpecificationsColumn].column_width = ColumnWidth::automatic(180.0f).at_least(100.0f).at_most(350.0f).clipped();
    defs[kBoqSpecificationsColumn].cell_value = [](const DataRow& row) {
        return ColumnDataType{ColumnDataType::LongText{row.specifications}};
    };
    // The cell functions keep `property` as a view, not a copy of the text, so it has to point to
    // something that outlives the columns. The string literals passed below do.
    const auto yes_no_column = [&](std::size_t index, std::string label, std::string_view property) {
        defs[index].label = std::move(label);
        defs[index].column_width = ColumnWidth::automatic(100.0f);
        defs[index].cell_value = [property](const DataRow& row) {
            return ColumnDataType{ColumnDataType::Bool{boolean_property(row, property)}};
        };
    };
    yes_no_column(kBoqPowerColumn, "Power", "Power");
    yes_no_column(kBoqDataColumn, "Data", "Data");
    const auto optional_column = [&](std::size_t index, std::string label, std::string_view property) {
        defs[index].label = std::move(label);
        defs[index].column_width = ColumnWidth::automatic(100.0f);
        defs[index].cell_value = [property](const DataRow& row) {
            return ColumnDataType{ColumnDataType::OptionalText{property_text(row, property)}};
        };
    };
    optional_column(kBoqDimensionsColumn, "Dimensions", "Dimensions");
    optional_column(kBoqDrawingColumn, "Drawing reference", "Drawing reference");
    return defs;
}

// The kept counts were made under the old filter, so the whole cache is dropped rather than
// corrected. The filter changes only quantities: make_rows gives every sign type a row, also one
// without a sign on the chosen levels, so it neither adds nor removes rows.
void SignBoq::set_level_filter(std::optional<std::vector<lib_model::LevelKey>> level_filter) {
    OVX_TRACE("SignListTabVc::set_level_filter: level_filter={}",
              level_filter ? fmt::format("Some({})", level_filter->size()) : std::string("None"));
    level_filter_ = std::move(level_filter);
    built_.reset();
    rows_changed_ = true;
}

// Fills the mutable cache from a const method on the first read, and again after set_level_filter
// has dropped it. The counting comes before make_rows, which reads the counts out of `built_`. The
// returned reference is good only until the cache is dropped or the rows are made again.
const std::vector<DataRow>& SignBoq::built_rows() const {
    if (!built_) {
        auto model = model_.read();
        built_.emplace().counts.count_all(*model, level_filter_);
        make_rows(*model);
    }
    return built_->rows;
}

// Needs `built_` to exist with its counts up to date. Row indices follow the iteration order of
// the model's sign types, so a type added or removed can shift the indices of others. The new rows
// replace the old ones in one move at the end, which ends any reference into the old ones.
void SignBoq::make_rows(const lib_model::model::Model& model) const {
    std::vector<DataRow> rows;
    rows.reserve(model.sign_types.size());
    for (const auto& [key, type] : model.sign_types) {
        DataRow row;
        row.sign_type_code = type.code;
        row.description = type.short_description.value_or("");
        row.category = std::string(lib_model::sign::sign_type::enums::display_text(type.category));
        row.fixing = std::string(lib_model::sign::sign_type::enums::display_text(type.mounting));
        row.specifications = type.long_description.value_or("");
        for (const auto& [name, value] : type.props.props) row.properties.emplace(name, value);
        row.sign_type = key;
        row.quantity = built_->counts.count(key);
        rows.push_back(std::move(row));
    }
    built_->rows = std::move(rows);
}

// The body cells do not use this: table_body aligns Quantity to the end and the others to the
// start.
sorted_table::HAlign SignBoq::column_halign(std::size_t column) const {
    return column == kBoqQuantityColumn ? HAlign::End : HAlign::Center;
}

std::optional<lib_i18n::MessageId> SignBoq::column_title_id(std::size_t column) const {
    if (column >= kBoqHeaderIds.size()) return std::nullopt;
    return kBoqHeaderIds[column];
}

std::string SignBoq::csv_file_name() const {
    std::string stem;
    {
        auto model = model_.read();
        stem = model->file_stem();
    }
    const std::string suffix = user_settings_of(settings_).boq_suffix;
    return lib_utils::sanitize_file_name_part(stem) + lib_utils::sanitize_file_name_part(suffix) + ".csv";
}

// A plain search by key, giving nothing when no type is asked for or the type has no row. It may
// build the rows and so lock the model; callers must not hold that lock.
std::optional<std::size_t> SignBoq::row_of_type(const std::optional<lib_model::SignTypeKey>& type) const {
    if (!type) return std::nullopt;
    const auto& rows = built_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].sign_type == *type) return i;
    }
    return std::nullopt;
}

// Works in three steps: empty the queue and note what changed, bring counts and rows up to date,
// then apply the last sign selection. Signs are noted by key only, since the recount works from
// the model as it stands after the whole drain, not from each message.
void SignBoq::check_and_handle_messages() {
    std::vector<lib_model::SignKey> changed_signs;
    bool every_sign = false;
    bool sign_types_changed = false;
    // The outer optional tells whether a sign selection arrived, the inner one which sign. An
    // outer value holding an empty inner one means that the selection was cleared, which must not
    // be taken for "no message".
    std::optional<std::optional<lib_model::SignKey>> sign_selected;
    while (auto msg = messenger_.try_recv()) {
        if (const auto* created = msg->get_if<Msg::SignCreated>()) {
            changed_signs.push_back(created->sign);
        } else if (const auto* updated = msg->get_if<Msg::SignUpdated>()) {
            changed_signs.push_back(updated->sign);
        } else if (const auto* removed = msg->get_if<Msg::SignRemoved>()) {
            changed_signs.push_back(removed->sign);
        } else if (msg->is<Msg::SignIdsReenumerated>() || msg->is<Msg::LevelCreated>() ||
                   msg->is<Msg::LevelDeleted>()) {
            // A level's signs come and go with it unannounced one by one.
            every_sign = true;
        } else if (msg->is<Msg::ModelSignTypeCreated>() || msg->is<Msg::ModelSignTypeUpdated>() ||
                   msg->is<Msg::ModelSignTypeRemoved>()) {
            sign_types_changed = true;
        } else if (const auto* selected = msg->get_if<Msg::SignSelected>()) {
            sign_selected = selected->sign;
        } else if (const auto* type_selected = msg->get_if<Msg::SignTypeSelected>()) {
            selected_sign_type_ = type_selected->sign_type;
            scroll_to_row_ = row_of_type(selected_sign_type_);
            OVX_TRACE("check_and_handle_messages: SignTypeSelected: {}",
                      selected_sign_type_ ? fmt::format("Some({})", *selected_sign_type_) : std::string("None"));
        }
    }
    // Kept apart from type changes: an edited description needs new rows, but its signs need no
    // new count.
    const bool counts_changed = every_sign || !changed_signs.empty();
    if (counts_changed || sign_types_changed) {
        // Rows never read yet are built from the model when they are.
        if (built_) {
            auto model = model_.read();
            SignTypeCounts& counts = built_->counts;
            if (counts_changed) {
                // A full count covers the single signs as well, so their list is not used in this
                // case.
                if (every_sign) {
                    counts.count_all(*model, level_filter_);
                } else {
                    for (const lib_model::SignKey& sign : changed_signs) counts.recount(*model, sign, level_filter_);
                    // Catches signs that came or went without a message of their own: if the
                    // counts still do not match the model's signs after the single recounts, all
                    // are counted again.
                    if (!counts.holds_every_sign_of(*model)) counts.count_all(*model, level_filter_);
                }
            }
            // One row per sign type: made again whole, the signs not counted again.
            make_rows(*model);
        }
        // Set even when no rows are cached, so that the table hears of the change and reads the
        // rows, which are then built.
        rows_changed_ = true;
        OVX_TRACE("check_and_handle_messages: rows brought up to date");
    }
    // Runs after the rows are made again, so the index found below belongs to the new rows. A sign
    // no longer in the model leaves no type selected and no row to reveal.
    if (sign_selected) {
        selected_sign_type_.reset();
        if (*sign_selected) {
            // This lock ends with the block, before row_of_type, which may have to lock the model
            // itself.
            auto model = model_.read();
            if (const auto* found = model->signs.get(**sign_selected)) selected_sign_type_ = found->id.stk;
        }
        scroll_to_row_ = row_of_type(selected_sign_type_);
        OVX_TRACE("check_and_handle_messages: SignSelected => {}",
                  selected_sign_type_ ? fmt::format("Some({})", *selected_sign_type_) : std::string("None"));
    }
}

void SignBoq::prepare_data_to_display(Context& /*ctx*/) { check_and_handle_messages(); }

// A key beyond the rows is ignored and nothing is announced. The type's key is stored rather than
// the row index, so the highlight stays on the right type when later rebuilds move its row.
void SignBoq::select_row(std::size_t key) {
    const auto& rows = built_rows();
    if (key >= rows.size()) return;
    OVX_TRACE("SignBoq::table_body: SignTypeSelected: {}", rows[key].sign_type);
    selected_sign_type_ = rows[key].sign_type;
    scroll_to_row_ = key;
    messenger_.notify_dispatcher(Msg{Msg::SignTypeSelected{rows[key].sign_type}});
}

void SignBoq::clear_selection_by_click() {
    selected_sign_type_.reset();
    scroll_to_row_.reset();
    messenger_.notify_dispatcher(Msg{Msg::SignTypeSelected{std::nullopt}});
}

// `display_order` maps a position on screen to a row index: with {4, 1} the first line drawn is
// row 4. Messages are not drained here, as new rows could make those indices stale halfway through
// drawing.
void SignBoq::table_body(Context& ctx, std::span<const std::size_t> display_order, sorted_table::TableBody& body) {
    const float row_height = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    bool row_clicked = false;
    const auto& rows = built_rows();
    body.rows(row_height, display_order.size(), [&](std::size_t position, sorted_table::TableRow& table_row) {
        const std::size_t key = display_order[position];
        if (key >= rows.size()) {
            const std::string text = fmt::format("Data row with index [{}] not found", key);
            // The body is drawn again every frame, so without this check the same warning would
            // fill the log.
            if (boq_seen_messages().first_time(text)) OVX_WARN("{}", text);
            return;
        }
        const DataRow& row = rows[key];
        const bool selected = selected_sign_type_ && *selected_sign_type_ == row.sign_type;
        // RowBg1 is painted over RowBg0, so the highlight also shows on top of alternating row
        // colours.
        if (selected) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, ctx.visuals().selection.bg_fill.to_imgui());
        for (std::size_t column : visible_columns_) {
            // next_cell is called for every shown column, even after one was skipped, so that
            // cells and columns stay in step.
            if (!table_row.next_cell()) continue;
            ctx.note_text(column_defs_[column].cell_value(row).display_text());
            column_defs_[column].cell_value(row).ui(ctx, column == kBoqQuantityColumn ? HAlign::End : HAlign::Start);
        }
        // The id comes from the row index, not the position, so a row keeps its id when sorting
        // moves it.
        const auto interaction = sorted_table::full_row_interaction(ctx, table_row.rect(),
                                                                    Id::from_text("sign_boq_row").with_number(key));
        if (interaction.clicked) {
            // Remembered so that the check for a click on empty space below cannot clear the
            // selection this click has just made.
            row_clicked = true;
            select_row(key);
        }
    });
    // A click on the empty space below the last row clears the selection.
    if (!row_clicked && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && !ImGui::IsAnyItemHovered()) {
        const ImVec2 mouse = ImGui::GetMousePos();
        // The cursor stands where the next item would go, under the last row. If that is at y 300,
        // a click at 350 clears the selection, while one at 110, on the header, does not.
        if (mouse.y > ImGui::GetCursorScreenPos().y) clear_selection_by_click();
    }
}

// Rows come out in the order of `row_keys` and columns in the order shown, so the file follows the
// table's current sorting when given its display order.
lib_utils::Result<lib_utils::Bytes> SignBoq::as_csv_buffer(std::span<const std::size_t> row_keys,
                                                           std::optional<char> delimiter) const {
    const auto& rows = built_rows();
    return sorted_table::columns_csv(
        column_defs_, visible_columns_, row_keys,
        [&rows](std::size_t key) { return key < rows.size() ? &rows[key] : nullptr; },
        boq_csv_options(settings_, delimiter));
}

// Unlike the plain export, this one takes category and fixing from the model's sign type, because
// the rows hold only their English texts. Any text or number that cannot be produced ends the
// export with that error, so a caller never receives part of a file.
lib_utils::Result<lib_utils::Bytes> SignBoq::as_report_csv_buffer(std::span<const std::size_t> row_keys,
                                                                  const lib_i18n::ReportContext& report,
                                                                  std::optional<char> delimiter) const {
    sorted_table::TableCsvWriter writer(boq_csv_options(settings_, delimiter));
    // One set of fields serves the header and then each row in turn. Every case below must
    // therefore assign or clear its field, or the value of the previous record would be written
    // again.
    std::vector<std::string> fields(visible_columns_.size());
    for (std::size_t i = 0; i < visible_columns_.size(); ++i) {
        auto text = report.text(kBoqHeaderIds[visible_columns_[i]]);
        if (!text) return std::unexpected(i18n_error(text.error()));
        fields[i] = std::move(*text);
    }
    if (auto written = writer.record(fields); !written) return std::unexpected(written.error());

    const auto& rows = built_rows();  // before the lock: a first read takes it itself
    auto model = model_.read();
    const auto unit = model->presentation.sign_dimension_unit;
    const lib_i18n::numeric::NumericFormat dimension_format =
        lib_model::project_presentation::numeric_format(unit, report.formatter(), 1);
    const std::string_view unit_text =
        unit == lib_model::project_presentation::SignDimensionUnit::Inches ? "in" : "mm";
    const auto yes_no = [&](bool value) -> lib_utils::Result<std::string> {
        auto text = report.text(value ? lib_i18n::MessageId("report-yes") : lib_i18n::MessageId("report-no"));
        if (!text) return std::unexpected(i18n_error(text.error()));
        return std::move(*text);
    };
    for (std::size_t key : row_keys) {
        // An index beyond the rows is left out without an error, whereas a sign type gone from the
        // model ends the export.
        if (key >= rows.size()) continue;
        const DataRow& row = rows[key];
        const auto* type = model->sign_types.get(row.sign_type);
        if (type == nullptr) return lib_utils::fail("Report sign type no longer exists");
        for (std::size_t i = 0; i < visible_columns_.size(); ++i) {
            std::string& field = fields[i];
            switch (visible_columns_[i]) {
                case kBoqCategoryColumn:
                case kBoqFixingColumn: {
                    auto text = report.text(visible_columns_[i] == kBoqCategoryColumn ? views::category_label(type->category)
                                                                                      : mounting_message(type->mounting));
                    if (!text) return std::unexpected(i18n_error(text.error()));
                    field = std::move(*text);
                    break;
                }
                case kBoqQuantityColumn: {
                    // The formatter is given a double, which holds whole numbers exactly up to
                    // 2^53, far above any real number of signs.
                    auto text = report.formatter()->number(static_cast<double>(row.quantity));
                    if (!text) return std::unexpected(i18n_error(text.error()));
                    field = std::move(*text);
                    break;
                }
                case kBoqPowerColumn:
                case kBoqDataColumn: {
                    auto text = yes_no(boolean_property(row, visible_columns_[i] == kBoqPowerColumn ? "Power" : "Data"));
                    if (!text) return std::unexpected(text.error());
                    field = std::move(*text);
                    break;
                }
                case kBoqDimensionsColumn: {
                    // Cleared first because the early breaks below leave the field as it is. They
                    // leave only the switch, so the record is still written, with an empty field
                    // here.
                    field.clear();
                    const auto it = row.properties.find(std::string_view("Dimensions"));
                    if (it == row.properties.end()) break;
                    const auto* whd = it->second.get_if<DimensionWHD>();
                    // A "Dimensions" property of another kind has no separate measures to convert,
                    // so its display text is written without a unit.
                    if (whd == nullptr) {
                        field = lib_model::dyn_property::display_text(it->second);
                        break;
                    }
                    // A NaN is not zero: it is written as the formatter writes it.
                    if (whd->width == 0.0f || whd->height == 0.0f) break;
                    std::vector<float> parts{whd->width, whd->height};
                    // A depth of zero is left out: 600, 400 and 0 give two parts with one sign
                    // between them, while 600, 400 and 50 give three. The unit follows once, after
                    // the last part.
                    if (whd->depth != 0.0f) parts.push_back(whd->depth);
                    for (std::size_t p = 0; p < parts.size(); ++p) {
                        auto number = dimension_format.display(static_cast<double>(parts[p]));
                        if (!number) return std::unexpected(i18n_error(number.error()));
                        if (p > 0) field += " \u00D7 ";
                        field += *number;
                    }
                    field += ' ';
                    field += unit_text;
                    break;
                }
                // Sign type, description, outline specifications and drawing reference are the
                // project's own texts, so there is nothing to translate and the cell's display
                // text is used.
                default:
                    field = column_defs_[visible_columns_[i]].cell_value(row).display_text();
                    break;
            }
        }
        if (auto written = writer.record(fields); !written) return std::unexpected(written.error());
    }
    return std::move(writer).finish();
}

}  // namespace lib_gui::reports::sign_boq
