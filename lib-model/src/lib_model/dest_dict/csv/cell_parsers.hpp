#pragma once
// The parsers that turn one cell of an import row into a value. Each takes the row
// number and the cell as read; it trims the cell of white space first (an empty cell
// is one that is empty then) and returns the value or an error whose text is the
// diagnostic, beginning "CSV row {row}: ". Words are compared without regard to ASCII
// letter case; a diagnostic quotes the trimmed cell as written.
//
// Diagnostics (placeholders in order):
//   "CSV row {}: invalid {column} '{cell}'"                      kind, mode, is_active
//   "CSV row {}: invalid {column} '{cell}': {reason}"            weight, distances
//   "CSV row {}: invalid {column} '{cell}' for number mode: {reason}"   message numbers
//   "CSV row {}: msg is required"
//   "CSV row {}: invalid group id '{cell}': {reason}"
//   "CSV row {}: {column} requires a non-empty group id"
//   "CSV row {}: invalid destination id '{cell}': {reason}"
//   "CSV row {}: invalid expand_on_ambiguity_override '{cell}'"
// Reasons of the whole-number parsers: "invalid digit found in string" (anything but
// digits after one optional sign, a lone sign, a "-" before the weight), "number too
// large to fit in target type", "number too small to fit in target type"; the first
// problem from the left decides. The weight's "invalid digit found in string" goes on
// "; a weight is a whole number (12, not 12,5)" when the cell holds a comma ("12.5"
// when it holds a point instead). Of the distance parser: "invalid float literal" (with
// "; numbers take a decimal point (12.5, not 12,5)" when the cell holds a comma, as a
// decimal comma would), "distance must be a finite number", "distance must not be
// negative". The id reasons are the UUID reader's, and "the nil UUID is not an id".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib_model/dest_dict/csv/format.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::dest_dict::csv {

// "d", "dest", "destination" or "g", "group"; `column` is "kind", "from_kind" or
// "to_kind". An empty cell is invalid.
[[nodiscard]] lib_utils::Result<CsvNodeKind> parse_kind(std::size_t row, std::string_view column,
                                                        std::string_view cell);

// "t", "text" or "n", "number"; an empty cell gives `default_mode`.
[[nodiscard]] lib_utils::Result<model::MessageAtomMode> parse_message_mode(std::size_t row, std::string_view column,
                                                                           std::string_view cell,
                                                                           model::MessageAtomMode default_mode);

// The atom of a value cell in a known mode: text mode keeps the trimmed value as its
// text; number mode reads a signed 64-bit decimal (optional sign), an empty value
// giving no number.
[[nodiscard]] lib_utils::Result<model::MessageAtom> parse_message_atom_value(std::size_t row,
                                                                             std::string_view column,
                                                                             model::MessageAtomMode mode,
                                                                             std::string_view cell);

// `msg`: the mode from `msg_mode` (read first, so a bad mode is reported before an
// empty value), then the value, which must not be empty.
[[nodiscard]] lib_utils::Result<model::MessageAtom> parse_required_message_atom(std::size_t row,
                                                                                std::string_view mode_cell,
                                                                                std::string_view value_cell,
                                                                                model::MessageAtomMode default_mode);

// `msg_1` or `msg_2` (`column`): none when both cells are empty; otherwise the mode
// from "{column}_mode" and the value, which may be empty.
[[nodiscard]] lib_utils::Result<std::optional<model::MessageAtom>> parse_optional_message_atom(
    std::size_t row, std::string_view column, std::string_view mode_cell, std::string_view value_cell,
    model::MessageAtomMode default_mode);

// `weight`: 0 to 4294967295 with an optional "+"; an empty cell gives 50.
[[nodiscard]] lib_utils::Result<std::uint32_t> parse_u32_with_default(std::size_t row, std::string_view cell);

// A distance in metres (`column` "signing_distance_m" or "expand_distance_m"): a
// decimal number with optional sign, point and exponent, rounded to the nearest 32-bit
// float; none for an empty cell. A value that is not finite (inf, infinity, nan in any
// case, or a number beyond the 32-bit range) or is below zero is refused, so no such
// distance reaches the dictionary; -0 reads as 0.
[[nodiscard]] lib_utils::Result<std::optional<float>> parse_optional_f32(std::size_t row, std::string_view column,
                                                                         std::string_view cell);

// `is_active`: "1", "y", "yes", "true", "on" or "0", "n", "no", "false", "off"; an empty
// cell gives true.
[[nodiscard]] lib_utils::Result<bool> parse_bool_yes_no_with_default(std::size_t row, std::string_view cell);

// Ids in any UUID text form (32 hex digits, hyphenated, braced, "urn:uuid:"); none for
// an empty cell, except for the required form (`column` "from_id" or "to_id"). The nil
// UUID (all zero) is refused with the reason "the nil UUID is not an id": it marks an
// unassigned id, which storing a record replaces, so rows naming it would dangle.
[[nodiscard]] lib_utils::Result<std::optional<DestinationGroupId>> parse_group_id_optional(std::size_t row,
                                                                                           std::string_view cell);
[[nodiscard]] lib_utils::Result<DestinationGroupId> parse_group_id_required(std::size_t row, std::string_view column,
                                                                            std::string_view cell);
[[nodiscard]] lib_utils::Result<std::optional<DestinationId>> parse_destination_id_optional(std::size_t row,
                                                                                           std::string_view cell);

// A group row's `expand_on_ambiguity_override`: "collapse" or "expand"; none for an
// empty cell.
[[nodiscard]] lib_utils::Result<std::optional<model::AmbiguityOverride>> parse_expand_on_ambiguity_override(
    std::size_t row, std::string_view cell);

// A memberships row's `relation_kind`: "override", "hierarchy" or "o" make an override
// row; anything else (an empty cell and "membership" included) a membership row.
[[nodiscard]] DestinationHierarchyCsvRelationKind parse_relation_kind(std::string_view cell);

}  // namespace lib_model::dest_dict::csv
