/*
 * Implements the dictionary's lookups, inserts, membership queries and JSON forms directly on its
 * public containers. The membership queries scan the row list on each call, collect raw ids that
 * may repeat or have no record, and then sort them into listing order or reduce them to sets of
 * keys or codes. Reading a map builds it apart and checks each id against its member name, and
 * only a complete map replaces the target. Pointers returned by the find methods point into the
 * maps.
 */
#include "lib_model/dest_dict/dictionary.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include <fmt/core.h>

#include "lib_model/dest_dict/query_detail.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::dest_dict::model {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// Neither member has `kDefault`, which is what makes both of them required.
constexpr stored::Record kMembership{"DestinationGroupMembership", [](auto& f, auto& m) {
    f("group_id", m.group_id);
    f("dest_id", m.dest_id);
}};

constexpr stored::Record kHierarchyRow{"DestinationHierarchyRow", [](auto& f, auto& r) {
    f("from_group_id", r.from_group_id);
    f("to_ref", r.to_ref);
}};

constexpr stored::Record kDictionary{"DestinationDictionary", [](auto& f, auto& d) {
    f("destinations", d.destinations, stored::kDefault);
    f("groups", d.groups, stored::kDefault);
    f("memberships", d.memberships, stored::kDefault);
    f("hierarchy_overrides", d.hierarchy_overrides, stored::kDefault);
}};

// The sort keys of one query's records, each worked out once.
template <class Map>
class FreshSortKeys {
public:
    // `count` must cover every lookup that finds a record: one more `push_back` would reallocate
    // and leave the earlier pointers dangling. The map is held by reference and must outlive this
    // object.
    explicit FreshSortKeys(const Map& records, std::size_t count) : records_(records) { keys_.reserve(count); }

    // Stays valid: `keys_` never grows past the reserved count.
    const std::string* operator()(const typename Map::key_type& id) {
        // An id without a record yields null and takes up no slot; listing order puts such ids
        // first.
        const auto it = records_.find(id);
        if (it == records_.end()) return nullptr;
        keys_.push_back(it->second.sort_key());
        return &keys_.back();
    }

private:
    const Map& records_;
    std::vector<std::string> keys_;
};

// Room is reserved for one key per listed id, repeats included, so ids without a record only leave
// some of it unused.
template <class Id, class Map>
void sort_with_fresh_keys(std::vector<Id>& ids, const Map& records) {
    FreshSortKeys<Map> keys(records, ids.size());
    detail::sort_in_listing_order(ids, keys);
}

// The group's member ids as the rows list them (repeats included).
std::vector<DestinationId> raw_members(const DestinationDictionary& d, DestinationGroupId group_id) {
    // Walks all rows, as there is no index by group. Callers that need order or uniqueness
    // establish it themselves.
    std::vector<DestinationId> ids;
    for (const DestinationGroupMembership& m : d.memberships) {
        if (m.group_id == group_id) ids.push_back(m.dest_id);
    }
    return ids;
}

// Reads one of the two maps: member names are ids, each given once (a repeated id,
// in any of its text forms, fails the read), and each record's own id must be its name.
template <class Map>
json::ReadStatus read_node_map(const json::Value& v, Map& out, std::string_view what, std::string_view map_name) {
    using Id = typename Map::key_type;
    using Record = typename Map::mapped_type;
    if (!v.is_object()) return json::invalid_type(v, "a map");
    // Filled apart from `out`, so a failed read leaves what the caller had.
    Map items;
    auto read = json::each_member(v, [&](const json::MemberRef& m) -> json::ReadStatus {
        Id key;
        if (auto s = from_json(m.key_value, key); !s) return s;
        // Tested before the record is read, so a repeated name is reported even when its second
        // record is malformed.
        if (items.contains(key)) {
            return std::unexpected(stored::detail::duplicate_key(m.key, map_name, m.key_position()));
        }
        Record record;
        if (auto s = from_json(m.value, record); !s) return s;
        // A record that leaves out `id` keeps the default one and so fails here too, unless its
        // member name is that same id.
        if (record.id != key) {
            return stored::read_error(fmt::format("{} id `{}` differs from its key `{}`", what, record.id, key),
                                      m.key_position());
        }
        // Files come in id order: appending is the usual case.
        if (items.empty() || std::prev(items.end())->first < key) {
            // With a correct hint an append takes amortized constant time instead of a search. The
            // test matters for speed only: the map orders itself on either path.
            items.emplace_hint(items.end(), key, std::move(record));
        } else {
            items.emplace(key, std::move(record));
        }
        return {};
    });
    if (!read) return read;
    out = std::move(items);
    return {};
}

}  // namespace

// The pointer stays good while other records come and go, since map nodes do not move. Replacing
// this record through `insert_destination` assigns in place, so the pointer then shows the new
// values; erasing it leaves the pointer dangling.
const Destination* DestinationDictionary::find_destination(DestinationId id) const {
    const auto it = destinations.find(id);
    return it == destinations.end() ? nullptr : &it->second;
}

const DestinationGroup* DestinationDictionary::find_group(DestinationGroupId id) const {
    const auto it = groups.find(id);
    return it == groups.end() ? nullptr : &it->second;
}

// Each kind is looked up in its own map only. A reference that is neither kind counts as not
// existing.
bool DestinationDictionary::node_exists(const DestinationNodeRef& ref) const {
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        return destinations.contains(destination->id);
    }
    const auto* group = ref.get_if<DestinationNodeRef::Group>();
    return group != nullptr && groups.contains(group->id);
}

std::optional<std::string> DestinationDictionary::node_label(const DestinationNodeRef& ref) const {
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        const Destination* record = find_destination(destination->id);
        return record == nullptr ? std::nullopt : record->display_text();
    }
    const auto* group = ref.get_if<DestinationNodeRef::Group>();
    // A reference that is not a group either ends as a null record, and so as no label.
    const DestinationGroup* record = group == nullptr ? nullptr : find_group(group->id);
    return record == nullptr ? std::nullopt : record->display_text();
}

DestinationId DestinationDictionary::insert_destination(Destination destination) {
    if (destination.id.is_nil()) destination.id = DestinationId::new_v4();
    // Copied before the move, because the record must not be read for its id afterwards.
    const DestinationId id = destination.id;
    destinations.insert_or_assign(id, std::move(destination));
    return id;
}

DestinationGroupId DestinationDictionary::insert_group(DestinationGroup group) {
    if (group.id.is_nil()) group.id = DestinationGroupId::new_v4();
    const DestinationGroupId id = group.id;
    groups.insert_or_assign(id, std::move(group));
    return id;
}

// Compares against the rows already listed, so adding 1000 different rows one by one costs about
// 500,000 comparisons. Rows pushed into the vector directly bypass this check, which is why the
// queries cope with repeats.
void DestinationDictionary::add_membership(const DestinationGroupMembership& membership) {
    if (std::find(memberships.begin(), memberships.end(), membership) != memberships.end()) return;
    memberships.push_back(membership);
}

// Rows are equal only when both the group and the target match, so one group can have rows to many
// nodes.
void DestinationDictionary::add_hierarchy_override(const DestinationHierarchyRow& row) {
    if (std::find(hierarchy_overrides.begin(), hierarchy_overrides.end(), row) != hierarchy_overrides.end()) return;
    hierarchy_overrides.push_back(row);
}

std::vector<DestinationId> DestinationDictionary::destination_ids_for_group(DestinationGroupId group_id) const {
    std::vector<DestinationId> ids = raw_members(*this, group_id);
    sort_with_fresh_keys(ids, destinations);
    return ids;
}

// The mirror of `destination_ids_for_group`: rows are matched on the destination, and the sort
// keys come from the group records.
std::vector<DestinationGroupId> DestinationDictionary::group_ids_for_destination(DestinationId dest_id) const {
    std::vector<DestinationGroupId> ids;
    for (const DestinationGroupMembership& m : memberships) {
        if (m.dest_id == dest_id) ids.push_back(m.group_id);
    }
    sort_with_fresh_keys(ids, groups);
    return ids;
}

// The raw member list is enough here, since the resulting set removes repeats and orders the keys.
std::set<LevelKey> DestinationDictionary::connected_level_keys_for_group(DestinationGroupId group_id) const {
    return level_keys_of_destinations(*this, raw_members(*this, group_id));
}

std::vector<std::string> DestinationDictionary::connected_level_codes_for_group(DestinationGroupId group_id) const {
    return level_codes_of_destinations(*this, raw_members(*this, group_id));
}

// Compares normalized member sets. With rows G1: A, B, A and G2: A, B, a request for B, A, B
// becomes A, B; G1 also reduces to A, B and is returned if its id is the smaller one.
std::optional<DestinationGroupId> DestinationDictionary::group_id_for_destination_member_set(
    std::span<const DestinationId> dest_ids) const {
    const std::vector<DestinationId> wanted = normalized_destination_member_set(dest_ids);
    // Every group's rows in one pass (not one pass per group).
    std::unordered_map<DestinationGroupId, std::vector<DestinationId>> members;
    // Groups without a record are collected here too, but the loop below walks `groups` and so
    // never returns them.
    for (const DestinationGroupMembership& m : memberships) members[m.group_id].push_back(m.dest_id);
    // Stands in for a group without rows, so that an empty request can match it; being a named
    // object, it lets `raw` bind without copying a vector.
    static const std::vector<DestinationId> kNoMembers;
    // The map is in id order, so the first match has the smallest id.
    for (const auto& [group_id, group] : groups) {
        const auto it = members.find(group_id);
        const std::vector<DestinationId>& raw = it == members.end() ? kNoMembers : it->second;
        // Normalizing can only shorten a list, so a shorter one cannot match. A longer one still
        // can, because its extra rows may be repeats.
        if (raw.size() < wanted.size()) continue;
        if (normalized_destination_member_set(raw) == wanted) return group_id;
    }
    return std::nullopt;
}

std::set<LevelKey> level_keys_of_destinations(const DestinationDictionary& dictionary,
                                              std::span<const DestinationId> dest_ids) {
    std::set<LevelKey> keys;
    for (const DestinationId& id : dest_ids) {
        const Destination* destination = dictionary.find_destination(id);
        if (destination != nullptr && destination->level_key) keys.insert(*destination->level_key);
    }
    return keys;
}

std::vector<std::string> level_codes_of_destinations(const DestinationDictionary& dictionary,
                                                     std::span<const DestinationId> dest_ids) {
    std::vector<const Destination*> records;
    records.reserve(dest_ids.size());
    // Ids without a record go in as null, which the helper skips.
    for (const DestinationId& id : dest_ids) records.push_back(dictionary.find_destination(id));
    return detail::level_codes_of_records(records);
}

// Codes are trimmed before they are compared: " L2", "L1", "L2" and a blank one give "L1", "L2".
// "l1" would stay a separate entry.
std::vector<std::string> detail::level_codes_of_records(std::span<const Destination* const> records) {
    std::vector<std::string> codes;
    for (const Destination* destination : records) {
        if (destination == nullptr || !destination->level_code) continue;
        const std::string_view code = lib_utils::text::trim_white_space(*destination->level_code);
        if (!code.empty()) codes.emplace_back(code);
    }
    // Sorting must come first, as `std::unique` drops only neighbouring repeats.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// C, A, C, B becomes A, B, C. Two lists name the same set exactly when their results are equal,
// which `group_id_for_destination_member_set` relies on.
std::vector<DestinationId> normalized_destination_member_set(std::span<const DestinationId> dest_ids) {
    std::vector<DestinationId> ids(dest_ids.begin(), dest_ids.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

json::ReadStatus from_json(const json::Value& v, DestinationGroupMembership& out) {
    return json::read_record(v, kMembership, out);
}

void to_json(json::Writer& w, const DestinationGroupMembership& membership) {
    json::write_record(w, kMembership, membership);
}

std::string debug_text(const DestinationGroupMembership& membership) {
    return stored::debug_record(kMembership, membership);
}

json::ReadStatus from_json(const json::Value& v, DestinationHierarchyRow& out) {
    return json::read_record(v, kHierarchyRow, out);
}

void to_json(json::Writer& w, const DestinationHierarchyRow& row) { json::write_record(w, kHierarchyRow, row); }

std::string debug_text(const DestinationHierarchyRow& row) { return stored::debug_record(kHierarchyRow, row); }

// The two names go into the error texts: the first for an id that differs from its key, the second
// for a repeated key.
json::ReadStatus from_json(const json::Value& v, DestinationMap& out) { return read_node_map(v, out, "destination", "destinations"); }

json::ReadStatus from_json(const json::Value& v, DestinationGroupMap& out) {
    return read_node_map(v, out, "destination group", "groups");
}

// Rows are not checked against the maps, so a dictionary can be read whose memberships name nodes
// it does not hold.
json::ReadStatus from_json(const json::Value& v, DestinationDictionary& out) {
    return json::read_record(v, kDictionary, out);
}

void to_json(json::Writer& w, const DestinationDictionary& dictionary) {
    json::write_record(w, kDictionary, dictionary);
}

std::string debug_text(const DestinationDictionary& dictionary) { return stored::debug_record(kDictionary, dictionary); }

}  // namespace lib_model::dest_dict::model
