#pragma once
// Writing a project's destination dictionary as the CSV bundle (format.hpp).
//
// Destination rows come first, ordered by the position of their level in the level
// order (highest elevation first; a destination without a known level after all
// others), then by the level column's text in ASCII lower case joined by "|" to the
// main message's sort key (byte order), then by id. Group rows follow, by the main
// message's sort key, then by id. The level column is the bound level's current code,
// trimmed; for a destination whose level is unknown, its stored code, trimmed.
//
// Membership rows follow the dictionary's memberships and then its hierarchy rows,
// sorted stably by the parent group's id, then by the target (destinations before
// groups, then by id), then membership before override; repeated rows stay repeated.
//
// The functions read the dictionary and the levels handed to them (the caller holds
// the model's read lock); the model's own export forwards here with its dictionary,
// its levels and the file stem.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib_model/dest_dict/csv/format.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::dest_dict::csv {

using Levels = level::levels::Levels;

// Each level's position in the level order (0 for the highest).
using LevelOrder = std::unordered_map<LevelKey, std::uint64_t>;

// Where a destination without a known level stands: after every level.
inline constexpr std::uint64_t kUnknownLevelPosition = UINT64_MAX;

// How destination rows are ordered (compared field by field, texts byte by byte).
struct DestinationCsvSortKey {
    std::uint64_t level_position = kUnknownLevelPosition;
    // The level column in ASCII lower case, "|", the main message's sort key.
    std::string text;
    DestinationId id;

    auto operator<=>(const DestinationCsvSortKey&) const = default;
    bool operator==(const DestinationCsvSortKey&) const = default;
};

[[nodiscard]] LevelOrder level_order(const Levels& levels);

// The level column: the bound level's code when `level_key` names a level, else the
// stored code; trimmed either way, empty when there is none.
[[nodiscard]] std::string export_level_code(const Levels& levels, const std::optional<LevelKey>& level_key,
                                            const std::optional<std::string>& stored_level_code);

[[nodiscard]] DestinationCsvSortKey destination_sort_key(const Levels& levels, const LevelOrder& order,
                                                         const model::Destination& destination, DestinationId id);

// The rows of each file in their written order.
[[nodiscard]] std::vector<DestinationCsvExportRow> destination_csv_export_rows(
    const model::DestinationDictionary& dictionary, const Levels& levels);
[[nodiscard]] std::vector<DestinationHierarchyCsvExportRow> hierarchy_csv_export_rows(
    const model::DestinationDictionary& dictionary);

// Each file's text (no byte-order mark), or the CSV writer's error (a delimiter that
// cannot separate fields, text that is not UTF-8).
[[nodiscard]] lib_utils::Result<std::string> export_destinations_csv(const model::DestinationDictionary& dictionary,
                                                                     const Levels& levels, char delimiter);
[[nodiscard]] lib_utils::Result<std::string> export_hierarchy_csv(const model::DestinationDictionary& dictionary,
                                                                  char delimiter);

// Text handed on a part at a time.
using CsvTextSink = std::function<lib_utils::Status(std::string_view)>;

// The destinations file (with the byte-order mark when asked) handed to `sink` in parts
// as its records are written, about 32 KiB at a time, the rest at the end: together
// the bytes of the file `destination_dictionary_export_files` makes. The writer's error
// or the sink's stops the writing; the parts handed on before it are then no whole file.
[[nodiscard]] lib_utils::Status write_destinations_csv(const model::DestinationDictionary& dictionary,
                                                       const Levels& levels, char delimiter, bool include_utf8_bom,
                                                       const CsvTextSink& sink);

// The memberships file's bytes as `destination_dictionary_export_files` makes them
// (with the byte-order mark when asked).
[[nodiscard]] lib_utils::Result<std::string> memberships_file_text(const model::DestinationDictionary& dictionary,
                                                                   char delimiter, bool include_utf8_bom);

// The destinations file and the memberships file, in that order, each with the
// byte-order mark when asked; the first error instead of a partial list.
[[nodiscard]] lib_utils::Result<std::vector<CsvFile>> destination_dictionary_export_files(
    const model::DestinationDictionary& dictionary, const Levels& levels, std::string_view stem,
    std::string_view suffix, char delimiter, bool include_utf8_bom);

}  // namespace lib_model::dest_dict::csv
