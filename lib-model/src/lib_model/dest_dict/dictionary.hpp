#pragma once
// `DestinationDictionary`: every destination and destination group of a project, the
// group memberships and the explicit hierarchy rows, with the queries the rest of the
// system asks of them. A plain record with public fields: commands, level copy and the
// CSV import change the containers directly. It keeps no index or cache, so every
// change is seen by the next query; callers hold the model lock (read for queries,
// write for changes).
//
// The two maps are ordered by id (16 bytes, first most significant; the order of the
// lower-case UUID texts): every walk over them, the stored form included, comes out in
// that order. Lookups are logarithmic. The key of a record is always its own `id`
// (the insert operations keep it so; reading refuses a file that breaks it).
// Rows may name nodes the maps do not hold; the queries tolerate that.
//
// Ordering of the membership queries ("listing order"): ids without a record first,
// then by the record's sort key (`sort_key`, compared byte by byte), then by id;
// repeats dropped. Views that ask these queries for many nodes at once use
// `MembershipIndex` (membership_index.hpp), which gives the same answers.
//
// Stored form: {"destinations": {id text: Destination, …}, "groups": {id text:
// DestinationGroup, …}, "memberships": [{"group_id": …, "dest_id": …}, …],
// "hierarchy_overrides": [{"from_group_id": …, "to_ref": node reference}, …]}, all
// four members always written (maps by id). Reading: any order, unknown members
// skipped, "duplicate field `x`", each member optional (empty); the array form of at
// most four values. A map member name must be UUID text; a name given twice (in any of
// its text forms) fails the read ("duplicate key `…` in `destinations`"); a record whose `id` is not its member name fails the read ("destination
// id `…` differs from its key `…`", "destination group id `…` …"). Rows: both members
// required ("missing field `dest_id`"), also as the two-value array; repeated rows and
// rows naming unknown nodes are kept as read.
// Debug forms: "DestinationGroupMembership { group_id: DestinationGroupId(…), dest_id:
// DestinationId(…) }", "DestinationHierarchyRow { from_group_id: …, to_ref: Group(…) }",
// "DestinationDictionary { destinations: {…}, groups: {…}, memberships: […], … }".

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::dest_dict::model {

// Destination `dest_id` is a direct member of group `group_id`.
struct DestinationGroupMembership {
    DestinationGroupId group_id;
    DestinationId dest_id;

    bool operator==(const DestinationGroupMembership&) const = default;
};

// An explicit hierarchy edge from group `from_group_id` down to the node `to_ref`.
struct DestinationHierarchyRow {
    DestinationGroupId from_group_id;
    DestinationNodeRef to_ref;

    bool operator==(const DestinationHierarchyRow&) const = default;
};

using DestinationMap = std::map<DestinationId, Destination>;
using DestinationGroupMap = std::map<DestinationGroupId, DestinationGroup>;

// For every recorded group, in id order, its children in the nesting that the member
// sets imply: child groups first, then the destinations no child group holds (see
// hierarchy.hpp).
using DerivedHierarchy = std::map<DestinationGroupId, std::vector<DestinationNodeRef>>;

struct DestinationDictionary {
    DestinationMap destinations;
    DestinationGroupMap groups;
    // In insertion order.
    std::vector<DestinationGroupMembership> memberships;
    // In insertion order; they complement the hierarchy derived from the memberships.
    std::vector<DestinationHierarchyRow> hierarchy_overrides;

    // Every destination or group with its id, in id order.
    [[nodiscard]] const DestinationMap& iter_destinations() const { return destinations; }
    [[nodiscard]] const DestinationGroupMap& iter_groups() const { return groups; }

    // The record with that id, or nullptr.
    [[nodiscard]] const Destination* find_destination(DestinationId id) const;
    [[nodiscard]] const DestinationGroup* find_group(DestinationGroupId id) const;

    // Whether the referenced destination (group) is a key of `destinations` (`groups`).
    [[nodiscard]] bool node_exists(const DestinationNodeRef& ref) const;

    // The shown text of the referenced node's main message; absent when the node is
    // missing or its main message is empty.
    [[nodiscard]] std::optional<std::string> node_label(const DestinationNodeRef& ref) const;

    // Stores the record under its id, first giving a nil id a new random one; a record
    // with that id is replaced (its rows stay). Returns the id.
    DestinationId insert_destination(Destination destination);
    DestinationGroupId insert_group(DestinationGroup group);

    // Appends the row unless an equal row is already listed. Nothing is checked.
    void add_membership(const DestinationGroupMembership& membership);
    void add_hierarchy_override(const DestinationHierarchyRow& row);

    // The group's member destinations (every row of the group, recorded or not), in
    // listing order without repeats.
    [[nodiscard]] std::vector<DestinationId> destination_ids_for_group(DestinationGroupId group_id) const;
    // The groups that list the destination as a direct member, in listing order.
    [[nodiscard]] std::vector<DestinationGroupId> group_ids_for_destination(DestinationId dest_id) const;
    // The level keys of the group's recorded members that have one.
    [[nodiscard]] std::set<LevelKey> connected_level_keys_for_group(DestinationGroupId group_id) const;
    // The trimmed, non-empty level codes of the group's recorded members, in byte
    // order without repeats (letter case kept apart).
    [[nodiscard]] std::vector<std::string> connected_level_codes_for_group(DestinationGroupId group_id) const;
    // The smallest id among the recorded groups whose member set (by the rows) is
    // exactly the given set (order and repeats ignored); absent when there is none.
    // The empty set finds a recorded group without rows.
    [[nodiscard]] std::optional<DestinationGroupId> group_id_for_destination_member_set(
        std::span<const DestinationId> dest_ids) const;
    // The nesting of the groups by their member sets (`hierarchy::derive_default_hierarchy`);
    // worked out afresh on every call.
    [[nodiscard]] DerivedHierarchy derived_hierarchy() const;

    bool operator==(const DestinationDictionary&) const = default;
};

// The level keys that the recorded destinations among `dest_ids` have.
[[nodiscard]] std::set<LevelKey> level_keys_of_destinations(const DestinationDictionary& dictionary,
                                                            std::span<const DestinationId> dest_ids);
// The trimmed, non-empty level codes of the recorded destinations among `dest_ids`, in
// byte order without repeats.
[[nodiscard]] std::vector<std::string> level_codes_of_destinations(const DestinationDictionary& dictionary,
                                                                   std::span<const DestinationId> dest_ids);

// The ids in id order without repeats.
[[nodiscard]] std::vector<DestinationId> normalized_destination_member_set(std::span<const DestinationId> dest_ids);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationGroupMembership& out);
void to_json(lib_utils::json::Writer& w, const DestinationGroupMembership& membership);
std::string debug_text(const DestinationGroupMembership& membership);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationHierarchyRow& out);
void to_json(lib_utils::json::Writer& w, const DestinationHierarchyRow& row);
std::string debug_text(const DestinationHierarchyRow& row);

// The maps' readers (member names are the records' ids; see the banner).
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationMap& out);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationGroupMap& out);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationDictionary& out);
void to_json(lib_utils::json::Writer& w, const DestinationDictionary& dictionary);
std::string debug_text(const DestinationDictionary& dictionary);

}  // namespace lib_model::dest_dict::model
