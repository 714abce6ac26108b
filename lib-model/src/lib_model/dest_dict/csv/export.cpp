#include "lib_model/dest_dict/csv/export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <span>
#include <string_view>
#include <unordered_map>

#include "lib_i18n/text_utils.hpp"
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

// The texts of one row's cells that are not views of the record: the id and the
// numbers. Kept from row to row.
struct RowCellTexts {
    std::array<char, 36> id{};
    std::array<MessageNumberText, 3> messages{};
    std::array<char, 16> weight{};
    std::string signing_distance_m;
    std::string expand_distance_m;
};

using DestinationRowCells = std::array<std::string_view, kDestinationColumns.size()>;

// The cells every node row fills the same way.
template <class Record>
void node_row_cells(DestinationRowCells& cells, RowCellTexts& texts, const Record& record, const lib_utils::Uuid& id,
                    CsvNodeKind kind) {
    id.write_hyphenated(texts.id.data());
    cells[0] = std::string_view(texts.id.data(), texts.id.size());
    cells[1] = kind_text(kind);
    cells[3] = mode_text(record.msg.mode);
    cells[4] = message_text(record.msg, texts.messages[0]);
    cells[5] = record.msg_1 ? mode_text(record.msg_1->mode) : std::string_view();
    cells[6] = record.msg_1 ? message_text(*record.msg_1, texts.messages[1]) : std::string_view();
    cells[7] = record.msg_2 ? mode_text(record.msg_2->mode) : std::string_view();
    cells[8] = record.msg_2 ? message_text(*record.msg_2, texts.messages[2]) : std::string_view();
    const auto weight_end = std::to_chars(texts.weight.data(), texts.weight.data() + texts.weight.size(), record.weight).ptr;
    cells[9] = std::string_view(texts.weight.data(), static_cast<std::size_t>(weight_end - texts.weight.data()));
    texts.signing_distance_m = distance_text(record.signing_distance_m);
    cells[10] = texts.signing_distance_m;
    cells[13] = active_text(record.is_active);
}

// A destination's cells; `level_code` is its level column.
void destination_row_cells(DestinationRowCells& cells, RowCellTexts& texts, const Destination& destination,
                           DestinationId id, std::string_view level_code) {
    node_row_cells(cells, texts, destination, id.uuid(), CsvNodeKind::Destination);
    cells[2] = level_code;
    cells[11] = {};
    cells[12] = {};
}

void group_row_cells(DestinationRowCells& cells, RowCellTexts& texts, const DestinationGroup& group) {
    node_row_cells(cells, texts, group, group.id.uuid(), CsvNodeKind::Group);
    cells[2] = {};
    texts.expand_distance_m = distance_text(group.expand_distance_m);
    cells[11] = texts.expand_distance_m;
    cells[12] = ambiguity_override_text(group.expand_on_ambiguity_override);
}

void fill_row(DestinationCsvExportRow& row, const DestinationRowCells& cells, std::uint32_t weight) {
    std::string* const columns[] = {&row.id,    &row.kind,       &row.level_code, &row.msg_mode, &row.msg,
                                    &row.msg_1_mode, &row.msg_1, &row.msg_2_mode, &row.msg_2};
    for (std::size_t i = 0; i < std::size(columns); ++i) columns[i]->assign(cells[i]);
    row.weight = weight;
    row.signing_distance_m.assign(cells[10]);
    row.expand_distance_m.assign(cells[11]);
    row.expand_on_ambiguity_override.assign(cells[12]);
    row.is_active.assign(cells[13]);
}

// Records in written order: by a number, then by a message's sort key, then by their
// position in the list they were made from.
//
// A message's sort key (`MessageAtom::sort_key`: "0|0|" and the number's offset in 20
// digits, "0|1|" or "1|", then the lower-cased trimmed text) orders as its three parts
// do: numbers with a value (by value), numbers without, texts; then the text, byte by
// byte. So a record keeps those parts: a rank, a value and the text. A record whose key
// is a longer text (one that starts with a level column) keeps that text whole, rank and
// value 0; records of one number are all of one kind. The texts are kept one after the
// other in one buffer, the first eight bytes of each also as one number (big-endian,
// zeros past the text's end), which orders two texts as their bytes do wherever it
// differs.
class MessageKeyOrder {
public:
    MessageKeyOrder(std::size_t count, std::size_t text_bytes_hint) {
        entries_.reserve(count);
        texts_.reserve(text_bytes_hint);
    }

    // Adds a record ordered by `number`, then `atom`'s sort key.
    void add(std::uint64_t number, const MessageAtom& atom) {
        Entry entry;
        entry.number = number;
        if (atom.mode == model::MessageAtomMode::Text) {
            entry.rank = 2;
        } else if (!atom.integer) {
            entry.rank = 1;
        } else {
            entry.value = static_cast<std::uint64_t>(*atom.integer) ^ (std::uint64_t{1} << 63);
        }
        texts_ += lib_i18n::text_utils::to_lowercase(trim_white_space(atom.text));
        push(entry);
    }

    // Adds a record ordered by `number`, then by the bytes of `text` followed by
    // `atom`'s sort key.
    void add(std::uint64_t number, std::string_view text, const MessageAtom& atom) {
        Entry entry;
        entry.number = number;
        texts_ += text;
        atom.append_sort_key(texts_);
        push(entry);
    }

    // The records' positions in written order.
    std::vector<std::uint32_t> sorted() {
        const char* const texts = texts_.data();
        std::sort(entries_.begin(), entries_.end(), [texts](const Entry& a, const Entry& b) {
            if (a.number != b.number) return a.number < b.number;
            if (a.rank != b.rank) return a.rank < b.rank;
            if (a.value != b.value) return a.value < b.value;
            if (a.head != b.head) return a.head < b.head;
            // Equal heads: the texts agree on their first bytes, up to eight.
            const std::uint32_t same = std::min({a.text_size, b.text_size, std::uint32_t{8}});
            const std::string_view rest_a(texts + a.text_at + same, a.text_size - same);
            const std::string_view rest_b(texts + b.text_at + same, b.text_size - same);
            if (const int c = rest_a.compare(rest_b); c != 0) return c < 0;
            return a.position < b.position;
        });
        std::vector<std::uint32_t> positions(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) positions[i] = entries_[i].position;
        return positions;
    }

private:
    struct Entry {
        std::uint64_t number = 0;
        std::uint64_t value = 0;
        std::uint64_t head = 0;
        std::uint32_t rank = 0;
        std::uint32_t text_at = 0;
        std::uint32_t text_size = 0;
        std::uint32_t position = 0;
    };

    // Completes the record whose text was appended last.
    void push(Entry& entry) {
        entry.text_at = text_start_;
        entry.text_size = static_cast<std::uint32_t>(texts_.size() - text_start_);
        for (std::size_t k = 0; k < 8; ++k) {
            const auto byte = k < entry.text_size ? static_cast<unsigned char>(texts_[text_start_ + k]) : 0u;
            entry.head = entry.head << 8 | byte;
        }
        entry.position = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(entry);
        text_start_ = static_cast<std::uint32_t>(texts_.size());
    }

    std::vector<Entry> entries_;
    std::string texts_;
    std::uint32_t text_start_ = 0;
};

// A destination in written order, with its level column.
struct OrderedDestination {
    const Destination* destination = nullptr;
    DestinationId id;
    std::string_view level_code;
};

// The destinations with their ids and the groups, each in written order.
struct NodeOrder {
    std::vector<OrderedDestination> destinations;
    std::vector<const DestinationGroup*> groups;

    bool empty() const { return destinations.empty() && groups.empty(); }
};

// The order of `destination_sort_key`, each key worked out once, in parts. Destinations
// on a known level share that level's column, so among them the key's text is ordered
// by the message's sort key alone; a destination without a known level keeps the whole
// text. The map walks in id order, so positions in it break ties as the ids do.
NodeOrder node_order(const DestinationDictionary& dictionary, const Levels& levels) {
    struct KnownLevel {
        std::uint64_t position = 0;
        std::string_view code;
    };
    std::unordered_map<LevelKey, KnownLevel> known;
    std::uint64_t next_position = 0;
    for (const Levels::Entry* entry : levels.ordered_iter()) {
        known.emplace(entry->first, KnownLevel{next_position++, trim_white_space(entry->second.code)});
    }

    NodeOrder order;
    std::vector<OrderedDestination> destinations;
    destinations.reserve(dictionary.destinations.size());
    MessageKeyOrder destination_keys(dictionary.destinations.size(), dictionary.destinations.size() * 16);
    for (const auto& [id, destination] : dictionary.destinations) {
        const auto level = destination.level_key ? known.find(*destination.level_key) : known.end();
        if (level != known.end()) {
            destinations.push_back({&destination, id, level->second.code});
            destination_keys.add(level->second.position, destination.msg);
        } else {
            const std::string_view code =
                destination.level_code ? trim_white_space(*destination.level_code) : std::string_view();
            destinations.push_back({&destination, id, code});
            destination_keys.add(kUnknownLevelPosition, lib_utils::text::ascii_lower(code) + '|', destination.msg);
        }
    }
    order.destinations.reserve(destinations.size());
    for (const std::uint32_t position : destination_keys.sorted()) order.destinations.push_back(destinations[position]);

    std::vector<const DestinationGroup*> groups;
    groups.reserve(dictionary.groups.size());
    MessageKeyOrder group_keys(dictionary.groups.size(), dictionary.groups.size() * 16);
    for (const auto& [id, group] : dictionary.groups) {
        groups.push_back(&group);
        group_keys.add(0, group.msg);
    }
    order.groups.reserve(groups.size());
    for (const std::uint32_t position : group_keys.sorted()) order.groups.push_back(groups[position]);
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
    // then by id; an id's text orders as its bytes, so this is the order of the
    // targets' kinds and id texts without making the texts), then membership before override;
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

using HierarchyRowCells = std::array<std::string_view, kHierarchyColumns.size()>;

// A memberships row's cells; the ids' texts are kept in `from_id` and `to_id`.
void hierarchy_row_cells(HierarchyRowCells& cells, std::array<char, 36>& from_id, std::array<char, 36>& to_id,
                         const HierarchyRows& rows, std::size_t entry) {
    const DestinationHierarchyRow hierarchy_row = rows.row(entry);
    cells[0] = relation_kind_text(rows.kind(entry));
    cells[1] = kind_text(CsvNodeKind::Group);
    hierarchy_row.from_group_id.uuid().write_hyphenated(from_id.data());
    cells[2] = std::string_view(from_id.data(), from_id.size());
    cells[3] = {};
    cells[4] = {};
    if (const auto* destination = hierarchy_row.to_ref.get_if<DestinationNodeRef::Destination>()) {
        cells[3] = kind_text(CsvNodeKind::Destination);
        destination->id.uuid().write_hyphenated(to_id.data());
        cells[4] = std::string_view(to_id.data(), to_id.size());
    } else if (const auto* group = hierarchy_row.to_ref.get_if<DestinationNodeRef::Group>()) {
        cells[3] = kind_text(CsvNodeKind::Group);
        group->id.uuid().write_hyphenated(to_id.data());
        cells[4] = std::string_view(to_id.data(), to_id.size());
    }
}

template <std::size_t N>
lib_utils::Status write_cells(Writer& writer, const std::array<std::string_view, N>& cells) {
    return writer.write_record(std::span<const std::string_view>(cells));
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
    if (auto s = write_cells(writer, kDestinationColumns); !s) return s;
    DestinationRowCells cells;
    RowCellTexts texts;
    for (const OrderedDestination& destination : order.destinations) {
        destination_row_cells(cells, texts, *destination.destination, destination.id, destination.level_code);
        if (auto s = write_cells(writer, cells); !s) return s;
        if (auto s = hand_on(); !s) return s;
    }
    for (const DestinationGroup* group : order.groups) {
        group_row_cells(cells, texts, *group);
        if (auto s = write_cells(writer, cells); !s) return s;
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
    if (auto s = write_cells(writer, kHierarchyColumns); !s) return std::unexpected(s.error());
    HierarchyRowCells cells;
    std::array<char, 36> from_id;
    std::array<char, 36> to_id;
    for (const std::uint32_t entry : order) {
        hierarchy_row_cells(cells, from_id, to_id, rows, entry);
        if (auto s = write_cells(writer, cells); !s) return std::unexpected(s.error());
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

std::vector<DestinationCsvExportRow> destination_csv_export_rows(const DestinationDictionary& dictionary,
                                                                 const Levels& levels) {
    const NodeOrder order = node_order(dictionary, levels);
    std::vector<DestinationCsvExportRow> rows(order.destinations.size() + order.groups.size());
    auto row = rows.begin();
    DestinationRowCells cells;
    RowCellTexts texts;
    for (const OrderedDestination& destination : order.destinations) {
        destination_row_cells(cells, texts, *destination.destination, destination.id, destination.level_code);
        fill_row(*row++, cells, destination.destination->weight);
    }
    for (const DestinationGroup* group : order.groups) {
        group_row_cells(cells, texts, *group);
        fill_row(*row++, cells, group->weight);
    }
    return rows;
}

std::vector<DestinationHierarchyCsvExportRow> hierarchy_csv_export_rows(const DestinationDictionary& dictionary) {
    const HierarchyRows rows(dictionary);
    const std::vector<std::uint32_t> order = rows.order();
    std::vector<DestinationHierarchyCsvExportRow> written(order.size());
    HierarchyRowCells cells;
    std::array<char, 36> from_id;
    std::array<char, 36> to_id;
    for (std::size_t i = 0; i < order.size(); ++i) {
        hierarchy_row_cells(cells, from_id, to_id, rows, order[i]);
        written[i] = {std::string(cells[0]), std::string(cells[1]), std::string(cells[2]), std::string(cells[3]),
                      std::string(cells[4])};
    }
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
