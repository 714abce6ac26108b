// The inspector's columns, their sort badges and its CSV export.

#include <algorithm>

#include <fmt/format.h>

#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"
#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/file_names.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

using lib_model::message_sorting::MessageSortField;
using lib_model::message_sorting::SortDirection;
using sorted_table::ColumnDataType;
using sorted_table::ColumnWidth;
using sorted_table::HAlign;
using sorted_table::HeaderIcon;
using sorted_table::SortMarker;

// Looks the icon up by name among the standard icons and copies its SVG text into shared bytes. An
// unknown name does not fail: the result has the icon's URI and null bytes.
HeaderIcon header_icon(std::string_view name) {
    for (const EmbeddedIcon& icon : standard_icons()) {
        if (icon.name == name) {
            const auto* first = reinterpret_cast<const std::uint8_t*>(icon.svg.data());
            return {icon_uri(name), lib_utils::share_bytes({first, first + icon.svg.size()})};
        }
    }
    return {icon_uri(name), nullptr};
}

// The common part of each definition. Sorting by header click is off because the rows arrive
// already ordered by `build_inspector_rows`; `column_sort_badge` shows the project's sort rule
// instead.
ColumnDef<DataRow> column(std::string label, std::string description, ColumnWidth width) {
    ColumnDef<DataRow> def;
    def.label = std::move(label);
    def.description = std::move(description);
    def.column_width = width;
    def.sortable = false;
    return def;
}

// Links a column to the field a project sort rule can name. Face and State have none, which is why
// they never get a sort badge.
std::optional<MessageSortField> sort_field(std::size_t column) {
    switch (column) {
        case kMessageColumn: return MessageSortField::Message;
        case kDistanceColumn: return MessageSortField::Distance;
        case kDirectionColumn: return MessageSortField::Direction;
        case kWeightColumn: return MessageSortField::Weight;
        default: return std::nullopt;
    }
}

}  // namespace

// Fills the definitions and the list of shown columns. The `cell_value` functions give typed
// values taken from a `DataRow`, such as numbers for weight and known distance, and not the
// formatted display texts.
void SignInspectorMessages::create_column_defs() {
    auto face = column("Face", "Sign face", ColumnWidth::automatic(100.0f).at_least(0.0f));
    face.cell_value = [](const DataRow& r) { return ColumnDataType::Text{r.face_label}; };
    auto state = column("State", "Ordering, visibility and override state", ColumnWidth::fixed(64.0f).clipped());
    state.header_icon = header_icon("eye");
    state.cell_value = [](const DataRow& r) { return ColumnDataType::Bool{r.shown}; };
    // Takes the width the other columns leave over, but not less than 120, and cannot be resized
    // by the user.
    auto message =
        column("Message", "Message text", ColumnWidth::remainder().at_least(120.0f).clipped().with_resizable(false));
    message.cell_value = [](const DataRow& r) { return ColumnDataType::Text{r.text}; };
    auto distance = column("Distance", "Walking distance", ColumnWidth::fixed(62.0f).clipped());
    distance.header_text = std::string{};
    distance.header_icon = header_icon("measure");
    // A known distance is a number and an unknown one falls back to the row's text. The two
    // branches return different types, so the lambda has to name `ColumnDataType` as its result.
    distance.cell_value = [](const DataRow& r) -> ColumnDataType {
        if (r.distance) return ColumnDataType::Float{static_cast<double>(*r.distance)};
        return ColumnDataType::Text{r.distance_text};
    };
    auto direction = column("Direction", "Direction", ColumnWidth::fixed(35.0f).clipped());
    direction.header_text = std::string{};
    direction.header_icon = header_icon("arrow-right-left");
    direction.cell_value = [](const DataRow& r) { return ColumnDataType{views::direction_cell(r.direction)}; };
    auto weight = column("Weight", "Effective message weight", ColumnWidth::fixed(58.0f).clipped());
    weight.cell_value = [](const DataRow& r) { return ColumnDataType::Float{static_cast<double>(r.weight)}; };
    // The order here has to agree with the column constants, because the shown list below and the
    // switches in this file address columns by those indices.
    column_defs_ = {face, state, message, distance, direction, weight};
    // This is the display order, which differs from the definition order: state, direction,
    // message, weight, distance. Face is defined but not listed; the face appears in header rows
    // instead.
    visible_columns_ = {kStateColumn, kDirectionColumn, kMessageColumn, kWeightColumn, kDistanceColumn};
}

// The two numeric columns align to the end so that their digits line up; the others are centred.
HAlign SignInspectorMessages::column_halign(std::size_t column) const {
    return column == kDistanceColumn || column == kWeightColumn ? HAlign::End : HAlign::Center;
}

// Distance and Direction have no title id: their headers carry an icon, and their wording comes
// from `column_hint_id`.
std::optional<lib_i18n::MessageId> SignInspectorMessages::column_title_id(std::size_t column) const {
    switch (column) {
        case kFaceColumn: return lib_i18n::MessageId("inspector-face");
        case kStateColumn: return lib_i18n::MessageId("inspector-column-state");
        case kMessageColumn: return lib_i18n::MessageId("inspector-column-message");
        case kWeightColumn: return lib_i18n::MessageId("destination-column-weight");
        default: return std::nullopt;
    }
}

// Unlike the titles, all six columns have a hint. Direction reuses the text of the schedule's
// direction column.
std::optional<lib_i18n::MessageId> SignInspectorMessages::column_hint_id(std::size_t column) const {
    switch (column) {
        case kFaceColumn: return lib_i18n::MessageId("inspector-hint-face");
        case kStateColumn: return lib_i18n::MessageId("inspector-hint-state");
        case kMessageColumn: return lib_i18n::MessageId("inspector-hint-message");
        case kDistanceColumn: return lib_i18n::MessageId("inspector-hint-distance");
        case kDirectionColumn: return lib_i18n::MessageId("schedule-column-direction");
        case kWeightColumn: return lib_i18n::MessageId("inspector-hint-weight");
        default: return std::nullopt;
    }
}

// Describes the place of the column's field in the project's sort rules. There is no badge when
// the column has no sort field or no rule names that field.
std::optional<ColumnSortBadge> SignInspectorMessages::column_sort_badge(std::size_t column,
                                                                        const lib_i18n::UiContext& ui) const {
    const auto field = sort_field(column);
    if (!field) return std::nullopt;
    std::optional<std::size_t> position;
    SortDirection direction = SortDirection::Asc;
    std::string locale;
    {
        // Position, direction and locale are copied out, the locale as an own string, so the texts
        // below are built after the read guard has ended.
        auto model = model_.read();
        const auto& rules = model->message_sort_spec.rules;
        // The first rule for the field counts; a later one for the same field would not change the
        // badge.
        const auto it = std::ranges::find_if(rules, [&](const auto& rule) { return rule.field == *field; });
        if (it == rules.end()) return std::nullopt;
        position = static_cast<std::size_t>(it - rules.begin());
        direction = it->direction;
        locale = std::string(model->project_locale.bcp47_tag());
    }
    // One explicit `MessageId` is enough, since the other literal converts to the type of the
    // first branch.
    const lib_i18n::MessageId direction_id =
        direction == SortDirection::Asc ? lib_i18n::MessageId("inspector-sort-ascending") : "inspector-sort-descending";
    const SortMarker flag_marker = direction == SortDirection::Asc ? SortMarker::Ascending : SortMarker::Descending;
    std::string order;
    SortMarker marker = flag_marker;
    // Directions follow the project's own sequence, so neither arrow is shown and the rule's
    // ascending or descending flag does not appear in the badge.
    if (column == kDirectionColumn) {
        order = ui.text("inspector-sort-project-directions");
        marker = SortMarker::Plain;
    } else if (column == kMessageColumn) {
        // The translated direction word is placed inside another translated text, next to the
        // locale whose collation sorts the messages.
        order = ui.text("inspector-sort-collation", {{"direction", ui.text(direction_id)}, {"locale", locale}});
    } else {
        order = ui.text(direction_id);
    }
    // Priorities count from 1. With rules for direction, distance and message in that order,
    // distance sits at index 1 and shows priority 2.
    const auto priority = static_cast<std::uint32_t>(*position + 1);
    return ColumnSortBadge{ui.text("inspector-sort-hint", {{"priority", static_cast<double>(priority)}, {"order", order}}),
                           priority, marker};
}

// The display order has no influence on the export, so this overload just forwards the delimiter.
lib_utils::Result<lib_utils::Bytes> SignInspectorMessages::as_csv_buffer(std::span<const std::size_t> /*display_order*/,
                                                                         std::optional<char> delimiter) const {
    return as_csv_buffer(delimiter);
}

// Fails without a scope. Both read guards are held until the export is finished, because it works
// directly on the settings and the model; settings are locked before the model.
lib_utils::Result<lib_utils::Bytes> SignInspectorMessages::as_csv_buffer(std::optional<char> delimiter) const {
    if (!scope_) return lib_utils::fail("No sign selected");
    auto settings = settings_.read();
    auto model = model_.read();
    // The export is keyed by the sign, also when the scope is a single face.
    return lib_gui::reports::export_for_sign(*model, settings->user, scope_->sign_key(), delimiter);
}

// Joins the display code of the scope, the suffix from the user settings and the extension. A code
// "A1" with the suffix "_list" gives "A1_list.csv" before sanitizing. The settings guard ends
// before the model is read, so the two are not held together here.
std::string SignInspectorMessages::csv_file_name() const {
    std::string suffix;
    {
        auto settings = settings_.read();
        suffix = settings->user.signface_messages_suffix;
    }
    std::string code = "sign";
    if (scope_) {
        auto model = model_.read();
        if (const SignFaceRef* face = scope_->face()) {
            // A face or sign without a display code still gets a usable name, "signface" or
            // "sign". The latter also serves when there is no scope.
            code = model->signface_display_code_with_suffix(*face).value_or("signface");
        } else {
            code = model->sign_display_code(scope_->sign_key()).value_or("sign");
        }
    }
    return lib_utils::sanitize_file_name_part(fmt::format("{}{}.csv", code, suffix));
}

// Asks about the whole sign, matching what `as_csv_buffer` exports, and ignores the display order
// as well.
bool SignInspectorMessages::has_exportable_data(std::span<const std::size_t> /*display_order*/) const {
    if (!scope_) return false;
    auto model = model_.read();
    return lib_gui::reports::sign_has_visible_messages(*model, scope_->sign_key());
}

}  // namespace lib_gui::editors::sign_messages
