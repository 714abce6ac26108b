#include "lib_model/dest_dict/csv/export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>

#include "lib_utils/byte_order_mark.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::dest_dict::csv {

using model::Destination;
using model::DestinationDictionary;
using model::DestinationGroup;
using model::DestinationHierarchyRow;
using model::DestinationNodeRef;
using model::MessageAtom;

namespace {

using lib_utils::text::trim_white_space;

std::string optional_mode_text(const std::optional<MessageAtom>& atom) {
    return atom ? std::string(mode_text(atom->mode)) : std::string();
}

std::string optional_message_text(const std::optional<MessageAtom>& atom) {
    return atom ? message_text(*atom) : std::string();
}

// The columns every node row fills the same way.
template <class Record>
DestinationCsvExportRow node_row(const Record& record, std::string id, CsvNodeKind kind) {
    DestinationCsvExportRow row;
    row.id = std::move(id);
    row.kind = std::string(kind_text(kind));
    row.msg_mode = std::string(mode_text(record.msg.mode));
    row.msg = message_text(record.msg);
    row.msg_1_mode = optional_mode_text(record.msg_1);
    row.msg_1 = optional_message_text(record.msg_1);
    row.msg_2_mode = optional_mode_text(record.msg_2);
    row.msg_2 = optional_message_text(record.msg_2);
    row.weight = record.weight;
    row.signing_distance_m = distance_text(record.signing_distance_m);
    row.is_active = std::string(active_text(record.is_active));
    return row;
}

// Writes the header and the rows; nothing at all when there are no rows.
template <class Row, std::size_t N, class Cells>
lib_utils::Result<std::string> write_csv(const std::vector<Row>& rows, const std::array<std::string_view, N>& header,
                                         char delimiter, std::size_t bytes_per_row, Cells cells) {
    lib_utils::csv::Writer writer({.delimiter = delimiter});
    if (rows.empty()) return std::move(writer).finish();
    writer.reserve((rows.size() + 1) * bytes_per_row);
    if (auto s = writer.write_record(std::span<const std::string_view>(header)); !s) return std::unexpected(s.error());
    std::array<std::string_view, N> fields;
    for (const Row& row : rows) {
        cells(row, fields);
        if (auto s = writer.write_record(std::span<const std::string_view>(fields)); !s) {
            return std::unexpected(s.error());
        }
    }
    return std::move(writer).finish();
}

}  // namespace

LevelOrder level_order(const Levels& levels) {
    LevelOrder order;
    std::uint64_t position = 0;
    for (const Levels::Entry* entry : levels.ordered_iter()) order.emplace(entry->first, position++);
    return order;
}

std::string export_level_code(const Levels& levels, const std::optional<LevelKey>& level_key,
                              const std::optional<std::string>& stored_level_code) {
    if (level_key) {
        if (const auto* level = levels.find(*level_key)) return std::string(trim_white_space(level->code));
    }
    if (!stored_level_code) return {};
    return std::string(trim_white_space(*stored_level_code));
}

DestinationCsvSortKey destination_sort_key(const Levels& levels, const LevelOrder& order,
                                           const Destination& destination, DestinationId id) {
    DestinationCsvSortKey key;
    if (destination.level_key) {
        if (const auto it = order.find(*destination.level_key); it != order.end()) key.level_position = it->second;
    }
    key.text = lib_utils::text::ascii_lower(export_level_code(levels, destination.level_key, destination.level_code));
    key.text += '|';
    key.text += destination.msg.sort_key();
    key.id = id;
    return key;
}

std::pair<std::uint8_t, std::string> node_ref_sort_key(const DestinationNodeRef& ref) {
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        return {std::uint8_t{0}, destination->id.uuid().to_string()};
    }
    const auto* group = ref.get_if<DestinationNodeRef::Group>();
    return {std::uint8_t{1}, group == nullptr ? std::string() : group->id.uuid().to_string()};
}

std::vector<DestinationCsvExportRow> destination_csv_export_rows(const DestinationDictionary& dictionary,
                                                                 const Levels& levels) {
    std::vector<DestinationCsvExportRow> rows;
    rows.reserve(dictionary.destinations.size() + dictionary.groups.size());

    const LevelOrder order = level_order(levels);
    std::vector<std::pair<DestinationCsvSortKey, const Destination*>> destinations;
    destinations.reserve(dictionary.destinations.size());
    for (const auto& [id, destination] : dictionary.destinations) {
        destinations.emplace_back(destination_sort_key(levels, order, destination, id), &destination);
    }
    std::sort(destinations.begin(), destinations.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, destination] : destinations) {
        DestinationCsvExportRow row = node_row(*destination, key.id.uuid().to_string(), CsvNodeKind::Destination);
        row.level_code = export_level_code(levels, destination->level_key, destination->level_code);
        rows.push_back(std::move(row));
    }

    // The map walks in id order, so a stable sort by the message key leaves ties by id.
    std::vector<std::pair<std::string, const DestinationGroup*>> groups;
    groups.reserve(dictionary.groups.size());
    for (const auto& [id, group] : dictionary.groups) groups.emplace_back(group.msg.sort_key(), &group);
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, group] : groups) {
        DestinationCsvExportRow row = node_row(*group, group->id.uuid().to_string(), CsvNodeKind::Group);
        row.expand_distance_m = distance_text(group->expand_distance_m);
        row.expand_on_ambiguity_override = std::string(ambiguity_override_text(group->expand_on_ambiguity_override));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<DestinationHierarchyCsvExportRow> hierarchy_csv_export_rows(const DestinationDictionary& dictionary) {
    using Kind = DestinationHierarchyCsvRelationKind;
    struct Entry {
        Kind kind;
        DestinationHierarchyRow row;
    };
    std::vector<Entry> entries;
    entries.reserve(dictionary.memberships.size() + dictionary.hierarchy_overrides.size());
    for (const auto& m : dictionary.memberships) {
        entries.push_back({Kind::Membership, {m.group_id, DestinationNodeRef::destination(m.dest_id)}});
    }
    for (const DestinationHierarchyRow& row : dictionary.hierarchy_overrides) entries.push_back({Kind::Override, row});
    // A node reference orders destinations before groups, then by id, and an id's text
    // orders as its bytes: the same order as `node_ref_sort_key`, without the texts.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.row.from_group_id != b.row.from_group_id) return a.row.from_group_id < b.row.from_group_id;
        if (a.row.to_ref != b.row.to_ref) return a.row.to_ref < b.row.to_ref;
        return a.kind < b.kind;
    });

    std::vector<DestinationHierarchyCsvExportRow> rows;
    rows.reserve(entries.size());
    for (const Entry& entry : entries) {
        const auto [to_kind, to_id] = node_ref_sort_key(entry.row.to_ref);
        rows.push_back({std::string(relation_kind_text(entry.kind)), std::string(kind_text(CsvNodeKind::Group)),
                        entry.row.from_group_id.uuid().to_string(),
                        std::string(kind_text(to_kind == 0 ? CsvNodeKind::Destination : CsvNodeKind::Group)), to_id});
    }
    return rows;
}

lib_utils::Result<std::string> export_destinations_csv(const DestinationDictionary& dictionary, const Levels& levels,
                                                       char delimiter) {
    const std::vector<DestinationCsvExportRow> rows = destination_csv_export_rows(dictionary, levels);
    std::array<char, 16> weight;
    return write_csv(rows, kDestinationColumns, delimiter, 128,
                     [&](const DestinationCsvExportRow& row, std::array<std::string_view, 14>& f) {
                         const auto end = std::to_chars(weight.data(), weight.data() + weight.size(), row.weight).ptr;
                         f = {row.id,
                              row.kind,
                              row.level_code,
                              row.msg_mode,
                              row.msg,
                              row.msg_1_mode,
                              row.msg_1,
                              row.msg_2_mode,
                              row.msg_2,
                              std::string_view(weight.data(), static_cast<std::size_t>(end - weight.data())),
                              row.signing_distance_m,
                              row.expand_distance_m,
                              row.expand_on_ambiguity_override,
                              row.is_active};
                     });
}

lib_utils::Result<std::string> export_hierarchy_csv(const DestinationDictionary& dictionary, char delimiter) {
    const std::vector<DestinationHierarchyCsvExportRow> rows = hierarchy_csv_export_rows(dictionary);
    return write_csv(rows, kHierarchyColumns, delimiter, 96,
                     [](const DestinationHierarchyCsvExportRow& row, std::array<std::string_view, 5>& f) {
                         f = {row.relation_kind, row.from_kind, row.from_id, row.to_kind, row.to_id};
                     });
}

lib_utils::Result<std::vector<CsvFile>> destination_dictionary_export_files(const DestinationDictionary& dictionary,
                                                                            const Levels& levels,
                                                                            std::string_view stem,
                                                                            std::string_view suffix, char delimiter,
                                                                            bool include_utf8_bom) {
    auto destinations = export_destinations_csv(dictionary, levels, delimiter);
    if (!destinations) return std::unexpected(std::move(destinations).error());
    auto memberships = export_hierarchy_csv(dictionary, delimiter);
    if (!memberships) return std::unexpected(std::move(memberships).error());
    std::vector<CsvFile> files;
    files.push_back({destinations_file_name(stem, suffix),
                     lib_utils::with_optional_utf8_bom(std::move(*destinations), include_utf8_bom)});
    files.push_back({memberships_file_name(stem, suffix),
                     lib_utils::with_optional_utf8_bom(std::move(*memberships), include_utf8_bom)});
    return files;
}

}  // namespace lib_model::dest_dict::csv
