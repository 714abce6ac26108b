#pragma once
// The destinations table in the lower part of the dictionary editor: one row per shown
// destination, no header row (the group table's headers name the shared columns), and
// cells that show and edit in place: the main message with its badges (member groups,
// attached manual messages, bound target points), the level code (centred; a dimmed "—"
// without a level), messages 1 and 2 (the floating window only), the weight, the maximum
// signing distance, a dimmed "—" under the group-only columns and the active box.
//
// A finished edit that differs from the row reads the destination under the read lock,
// selects and reveals it alone, and sends one command on the editor's messenger; a cell
// never writes the model. A destination deleted after the rows were built is not found,
// and its edit is dropped without a message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/table_render.hpp"
#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"

namespace lib_gui::editors::dest_dict_editor {

// Columns of both tables (window: all nine; pane: 0, 1, 4, 5, 6, 7, 8).
inline constexpr std::size_t kMessageColumn = 0;
inline constexpr std::size_t kLevelColumn = 1;
inline constexpr std::size_t kMessage1Column = 2;
inline constexpr std::size_t kMessage2Column = 3;
inline constexpr std::size_t kWeightColumn = 4;
inline constexpr std::size_t kSigningDistanceColumn = 5;
inline constexpr std::size_t kExpandDistanceColumn = 6;  // groups only
inline constexpr std::size_t kAmbiguityColumn = 7;       // groups only
inline constexpr std::size_t kActiveColumn = 8;

// What a destination row shows under each column: every column of both lists has its
// cell (the group-only columns a dimmed "—"); column 9 belongs to neither list.
enum class DestinationCell : std::uint8_t {
    MainMessage,
    LevelCode,
    Message1,
    Message2,
    Weight,
    SigningDistance,
    GroupOnly,
    Active,
    None,
};
[[nodiscard]] DestinationCell destination_cell(std::size_t column);

// A label centred in its cell, dimmed when `weak`.
struct CentredCellLabel {
    std::string text;
    bool weak = false;
    bool operator==(const CentredCellLabel&) const = default;
};
// The level cell: the level's code, or a dimmed "—" for a destination without a level.
[[nodiscard]] CentredCellLabel destination_level_label(std::string_view level_code);
// The group-only columns' placeholder: a dimmed "—".
[[nodiscard]] CentredCellLabel group_only_placeholder_label();
void show_centred_cell_label(Context& ctx, const CentredCellLabel& label);

// The badges of a destination's main-message cell, in order: member groups ("🗁 2",
// tone 0), attached manual messages ("✋:1", tone 2), bound target points ("◎ P03,P11",
// tone 1); counts in the interface language's number format.
[[nodiscard]] std::vector<RowBadge> destination_row_badges(Context& ctx, const DestinationRow& row);

// The weight a finished weight edit stores: rounded, held within 1 to 100.
[[nodiscard]] std::uint32_t weight_from_field(float value);
// The weight field of both tables and the properties dialog: whole numbers 1 to 100 in
// the interface's number format, dragged by a quarter, `width` points wide (none: as
// wide as its text), with the weight hint on hover.
Response weight_field(Context& ctx, Id id, float& value, std::optional<float> width);
// A table's weight cell: the field, 52 points wide, centred in the cell (its width is the
// cell's content); the weight a finished edit stores when it differs from `weight`.
struct WeightCellEdit {
    Response response;
    std::optional<std::uint32_t> weight;
};
[[nodiscard]] WeightCellEdit weight_cell(Context& ctx, DestinationDictionaryEditor& editor, Id id,
                                         std::uint32_t weight);

// The table's body; returns whether its column widths changed in this frame.
bool show_destination_bucket(Context& ctx, DestinationDictionaryEditor& editor, const DestinationBucketArgs& args);

// The cells (one row's column each); each returns what its control did.
CellInteraction show_destination_main_message(Context& ctx, DestinationDictionaryEditor& editor,
                                              const DestinationRow& row,
                                              std::span<const fonts::UniversalFallbackFont> fonts);
CellInteraction show_destination_message_atom_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                                   DestinationId id, dictionary_edits::MessageSlot slot,
                                                   const std::optional<MessageAtom>& atom, float width,
                                                   std::span<const fonts::UniversalFallbackFont> fonts);
CellInteraction show_destination_weight_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                             const DestinationRow& row);
CellInteraction show_destination_signing_distance_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                                       const DestinationRow& row);
CellInteraction show_destination_active_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                             const DestinationRow& row);

}  // namespace lib_gui::editors::dest_dict_editor
