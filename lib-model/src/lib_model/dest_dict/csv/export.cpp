#include "lib_model/dest_dict/csv/export.hpp"

#include <algorithm>
#include <array>
#include <charconv>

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
using lib_utils::csv::Writer;

void set_id(std::string& cell, const lib_utils::Uuid& id) {
    cell.resize(36);
    id.write_hyphenated(cell.data());
}

void set_optional_atom(std::string& mode_cell, std::string& message_cell, const std::optional<MessageAtom>& atom) {
    mode_cell.assign(atom ? mode_text(atom->mode) : std::string_view());
    if (atom) {
        message_cell = message_text(*atom);
    } else {
        message_cell.clear();
    }
}

// Fills the columns every node row fills the same way; the cells keep their room
// from row to row.
template <class Record>
void fill_node_row(DestinationCsvExportRow& row, const Record& record, const lib_utils::Uuid& id, CsvNodeKind kind) {
    set_id(row.id, id);
    row.kind.assign(kind_text(kind));
    row.msg_mode.assign(mode_text(record.msg.mode));
    row.msg = message_text(record.msg);
    set_optional_atom(row.msg_1_mode, row.msg_1, record.msg_1);
    set_optional_atom(row.msg_2_mode, row.msg_2, record.msg_2);
    row.weight = record.weight;
    row.signing_distance_m = distance_text(record.signing_distance_m);
    row.is_active.assign(active_text(record.is_active));
}

void fill_destination_row(DestinationCsvExportRow& row, const Levels& levels, const Destination& destination,
                          DestinationId id) {
    fill_node_row(row, destination, id.uuid(), CsvNodeKind::Destination);
    row.level_code = export_level_code(levels, destination.level_key, destination.level_code);
    row.expand_distance_m.clear();
    row.expand_on_ambiguity_override.clear();
}

void fill_group_row(DestinationCsvExportRow& row, const DestinationGroup& group) {
    fill_node_row(row, group, group.id.uuid(), CsvNodeKind::Group);
    row.level_code.clear();
    row.expand_distance_m = distance_text(group.expand_distance_m);
    row.expand_on_ambiguity_override.assign(ambiguity_override_text(group.expand_on_ambiguity_override));
}

// The destinations with their ids and the groups, each in written order.
struct NodeOrder {
    std::vector<std::pair<const Destination*, DestinationId>> destinations;
    std::vector<const DestinationGroup*> groups;

    bool empty() const { return destinations.empty() && groups.empty(); }
};

NodeOrder node_order(const DestinationDictionary& dictionary, const Levels& levels) {
    NodeOrder order;
    const LevelOrder positions = level_order(levels);
    std::vector<std::pair<DestinationCsvSortKey, const Destination*>> destinations;
    destinations.reserve(dictionary.destinations.size());
    for (const auto& [id, destination] : dictionary.destinations) {
        destinations.emplace_back(destination_sort_key(levels, positions, destination, id), &destination);
    }
    std::sort(destinations.begin(), destinations.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    order.destinations.reserve(destinations.size());
    for (const auto& [key, destination] : destinations) order.destinations.emplace_back(destination, key.id);

    // The map walks in id order, so a stable sort by the message key leaves ties by id.
    std::vector<std::pair<std::string, const DestinationGroup*>> groups;
    groups.reserve(dictionary.groups.size());
    for (const auto& [id, group] : dictionary.groups) groups.emplace_back(group.msg.sort_key(), &group);
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    order.groups.reserve(groups.size());
    for (const auto& [key, group] : groups) order.groups.push_back(group);
    return order;
}

// The rows of the memberships file: memberships first, then hierarchy rows, each list
// in its own order; an entry is a position in that sequence.
class HierarchyRows {
public:
    explicit HierarchyRows(const DestinationDictionary& dictionary)
        : memberships_(dictionary.memberships), overrides_(dictionary.hierarchy_overrides) {}

    std::size_t size() const { return memberships_.size() + overrides_.size(); }

    DestinationHierarchyCsvRelationKind kind(std::size_t entry) const {
        return entry < memberships_.size() ? DestinationHierarchyCsvRelationKind::Membership
                                           : DestinationHierarchyCsvRelationKind::Override;
    }

    DestinationHierarchyRow row(std::size_t entry) const {
        if (entry < memberships_.size()) {
            const auto& m = memberships_[entry];
            return {m.group_id, DestinationNodeRef::destination(m.dest_id)};
        }
        return overrides_[entry - memberships_.size()];
    }

    // The written order: by parent group, then target (destinations before groups,
    // then by id; an id's text orders as its bytes, so this is the order of
    // `node_ref_sort_key` without making the texts), then membership before override;
    // equal rows keep their list order. Positions follow exactly that last rule, so
    // they break every tie.
    std::vector<std::uint32_t> order() const {
        // Each entry's ends worked out once, as big-endian halves that compare as the ids do.
        struct Key {
            std::uint64_t from_high;
            std::uint64_t from_low;
            std::uint64_t to_kind;
            std::uint64_t to_high;
            std::uint64_t to_low;
            std::uint32_t entry;
            auto operator<=>(const Key&) const = default;
        };
        std::vector<Key> keys(size());
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            const Target target = to(i);
            keys[i] = {from(i).high(), from(i).low(), static_cast<std::uint64_t>(target.kind), target.id->high(),
                       target.id->low(), i};
        }
        std::sort(keys.begin(), keys.end());
        std::vector<std::uint32_t> entries(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) entries[i] = keys[i].entry;
        return entries;
    }

private:
    struct Target {
        int kind;  // 0 destination, 1 group
        const lib_utils::Uuid* id;
    };

    const lib_utils::Uuid& from(std::size_t entry) const {
        return entry < memberships_.size() ? memberships_[entry].group_id.uuid()
                                           : overrides_[entry - memberships_.size()].from_group_id.uuid();
    }

    Target to(std::size_t entry) const {
        if (entry < memberships_.size()) return {0, &memberships_[entry].dest_id.uuid()};
        const DestinationNodeRef& ref = overrides_[entry - memberships_.size()].to_ref;
        if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) return {0, &destination->id.uuid()};
        return {1, &ref.get_if<DestinationNodeRef::Group>()->id.uuid()};
    }

    std::span<const model::DestinationGroupMembership> memberships_;
    std::span<const DestinationHierarchyRow> overrides_;
};

void fill_hierarchy_row(DestinationHierarchyCsvExportRow& row, const HierarchyRows& rows, std::size_t entry) {
    const DestinationHierarchyRow hierarchy_row = rows.row(entry);
    row.relation_kind.assign(relation_kind_text(rows.kind(entry)));
    row.from_kind.assign(kind_text(CsvNodeKind::Group));
    set_id(row.from_id, hierarchy_row.from_group_id.uuid());
    if (const auto* destination = hierarchy_row.to_ref.get_if<DestinationNodeRef::Destination>()) {
        row.to_kind.assign(kind_text(CsvNodeKind::Destination));
        set_id(row.to_id, destination->id.uuid());
    } else if (const auto* group = hierarchy_row.to_ref.get_if<DestinationNodeRef::Group>()) {
        row.to_kind.assign(kind_text(CsvNodeKind::Group));
        set_id(row.to_id, group->id.uuid());
    }
}

lib_utils::Status write_row(Writer& writer, const DestinationCsvExportRow& row) {
    std::array<char, 16> weight;
    const auto end = std::to_chars(weight.data(), weight.data() + weight.size(), row.weight).ptr;
    const std::array<std::string_view, kDestinationColumns.size()> fields{
        row.id, row.kind, row.level_code, row.msg_mode, row.msg, row.msg_1_mode, row.msg_1, row.msg_2_mode, row.msg_2,
        std::string_view(weight.data(), static_cast<std::size_t>(end - weight.data())), row.signing_distance_m,
        row.expand_distance_m, row.expand_on_ambiguity_override, row.is_active};
    return writer.write_record(std::span<const std::string_view>(fields));
}

lib_utils::Status write_row(Writer& writer, const DestinationHierarchyCsvExportRow& row) {
    return writer.write_record({row.relation_kind, row.from_kind, row.from_id, row.to_kind, row.to_id});
}

template <std::size_t N>
lib_utils::Status write_header(Writer& writer, const std::array<std::string_view, N>& header) {
    return writer.write_record(std::span<const std::string_view>(header));
}

// Text handed on in parts is handed on once this much of it is written.
constexpr std::size_t kDestinationsCsvPartBytes = std::size_t{32} << 10;

// The destinations file's records, written after whatever `writer` holds; with `sink`,
// the text written so far is handed on (and let go) whenever a part's worth of it is
// written.
lib_utils::Status write_destination_records(Writer& writer, const DestinationDictionary& dictionary,
                                            const Levels& levels, const CsvTextSink* sink) {
    const NodeOrder order = node_order(dictionary, levels);
    if (order.empty()) return lib_utils::ok();
    writer.reserve(sink != nullptr ? kDestinationsCsvPartBytes + 4096
                                   : (order.destinations.size() + order.groups.size() + 2) * 128);
    const auto hand_on = [&]() -> lib_utils::Status {
        if (sink == nullptr || writer.written().size() < kDestinationsCsvPartBytes) return lib_utils::ok();
        if (auto handed = (*sink)(writer.written()); !handed) return handed;
        writer.clear_written();
        return lib_utils::ok();
    };
    if (auto s = write_header(writer, kDestinationColumns); !s) return s;
    DestinationCsvExportRow row;
    for (const auto& [destination, id] : order.destinations) {
        fill_destination_row(row, levels, *destination, id);
        if (auto s = write_row(writer, row); !s) return s;
        if (auto s = hand_on(); !s) return s;
    }
    for (const DestinationGroup* group : order.groups) {
        fill_group_row(row, *group);
        if (auto s = write_row(writer, row); !s) return s;
        if (auto s = hand_on(); !s) return s;
    }
    return lib_utils::ok();
}

// The texts of the two files. The byte-order mark, when asked, is written first: the
// same bytes as adding it to the finished text, without moving the text.
lib_utils::Result<std::string> destinations_text(const DestinationDictionary& dictionary, const Levels& levels,
                                                 char delimiter, bool byte_order_mark) {
    Writer writer({.delimiter = delimiter, .byte_order_mark = byte_order_mark});
    if (auto s = write_destination_records(writer, dictionary, levels, nullptr); !s) return std::unexpected(s.error());
    return std::move(writer).finish();
}

// A memberships row takes at most 96 bytes (two ids, the longest words).
constexpr std::size_t kHierarchyRowBytes = 96;

lib_utils::Result<std::string> hierarchy_text(const DestinationDictionary& dictionary, char delimiter,
                                              bool byte_order_mark) {
    Writer writer({.delimiter = delimiter, .byte_order_mark = byte_order_mark});
    const HierarchyRows rows(dictionary);
    if (rows.size() == 0) return std::move(writer).finish();
    const std::vector<std::uint32_t> order = rows.order();
    writer.reserve((order.size() + 2) * kHierarchyRowBytes);
    if (auto s = write_header(writer, kHierarchyColumns); !s) return std::unexpected(s.error());
    DestinationHierarchyCsvExportRow row;
    for (const std::uint32_t entry : order) {
        fill_hierarchy_row(row, rows, entry);
        if (auto s = write_row(writer, row); !s) return std::unexpected(s.error());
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
    const NodeOrder order = node_order(dictionary, levels);
    std::vector<DestinationCsvExportRow> rows(order.destinations.size() + order.groups.size());
    auto row = rows.begin();
    for (const auto& [destination, id] : order.destinations) fill_destination_row(*row++, levels, *destination, id);
    for (const DestinationGroup* group : order.groups) fill_group_row(*row++, *group);
    return rows;
}

std::vector<DestinationHierarchyCsvExportRow> hierarchy_csv_export_rows(const DestinationDictionary& dictionary) {
    const HierarchyRows rows(dictionary);
    const std::vector<std::uint32_t> order = rows.order();
    std::vector<DestinationHierarchyCsvExportRow> written(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) fill_hierarchy_row(written[i], rows, order[i]);
    return written;
}

lib_utils::Result<std::string> export_destinations_csv(const DestinationDictionary& dictionary, const Levels& levels,
                                                       char delimiter) {
    return destinations_text(dictionary, levels, delimiter, false);
}

lib_utils::Status write_destinations_csv(const DestinationDictionary& dictionary, const Levels& levels, char delimiter,
                                         bool include_utf8_bom, const CsvTextSink& sink) {
    Writer writer({.delimiter = delimiter, .byte_order_mark = include_utf8_bom});
    if (auto s = write_destination_records(writer, dictionary, levels, &sink); !s) return s;
    auto rest = std::move(writer).finish();
    if (!rest) return std::unexpected(rest.error());
    if (rest->empty()) return lib_utils::ok();
    return sink(*rest);
}

lib_utils::Result<std::string> memberships_file_text(const DestinationDictionary& dictionary, char delimiter,
                                                     bool include_utf8_bom) {
    return hierarchy_text(dictionary, delimiter, include_utf8_bom);
}

lib_utils::Result<std::string> export_hierarchy_csv(const DestinationDictionary& dictionary, char delimiter) {
    return hierarchy_text(dictionary, delimiter, false);
}

lib_utils::Result<std::vector<CsvFile>> destination_dictionary_export_files(const DestinationDictionary& dictionary,
                                                                            const Levels& levels,
                                                                            std::string_view stem,
                                                                            std::string_view suffix, char delimiter,
                                                                            bool include_utf8_bom) {
    auto destinations = destinations_text(dictionary, levels, delimiter, include_utf8_bom);
    if (!destinations) return std::unexpected(std::move(destinations).error());
    auto memberships = hierarchy_text(dictionary, delimiter, include_utf8_bom);
    if (!memberships) return std::unexpected(std::move(memberships).error());
    std::vector<CsvFile> files;
    files.push_back({destinations_file_name(stem, suffix), std::move(*destinations)});
    files.push_back({memberships_file_name(stem, suffix), std::move(*memberships)});
    return files;
}

}  // namespace lib_model::dest_dict::csv
