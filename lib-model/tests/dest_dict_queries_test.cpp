// The dictionary's operations and queries, and the membership index that answers
// them in bulk.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/membership_index.hpp"

namespace dest_dict_queries_test {

using namespace lib_model;
using namespace lib_model::dest_dict::model;

namespace {

// Ids whose order is that of `n`.
DestinationId dest(unsigned n) { return DestinationId(lib_utils::Uuid::from_u64_pair(0xd000000000004000ull, n)); }
// The high half differs by kind, so a destination, a group and a level with the same n have
// different uuids; a test that needs a clash builds one id from the other's uuid.
DestinationGroupId group(unsigned n) {
    return DestinationGroupId(lib_utils::Uuid::from_u64_pair(0x9000000000004000ull, n));
}
LevelKey level(unsigned n) { return LevelKey(lib_utils::Uuid::from_u64_pair(0x4c564c4b00004001ull, n)); }

// text and level_code are stored as given, spaces included, so trimming is left to the
// dictionary's queries. Code and key are separate fields, and a destination may have one without
// the other.
Destination destination(unsigned n, std::string text, std::optional<std::string> level_code = std::nullopt,
                        std::optional<LevelKey> level_key = std::nullopt) {
    Destination d;
    d.id = dest(n);
    d.msg.text = std::move(text);
    d.level_code = std::move(level_code);
    d.level_key = level_key;
    return d;
}

DestinationGroup group_record(unsigned n, std::string text) {
    DestinationGroup g;
    g.id = group(n);
    g.msg.text = std::move(text);
    return g;
}

// Group 1 lists, in this row order: 5 "pharmacy", 3 (no record), 2 "Atrium",
// 4 "atrium" (equal key to 2), 6 number 7, 2 again, 1 (no record).
DestinationDictionary listing_fixture() {
    DestinationDictionary d;
    d.insert_destination(destination(5, "pharmacy", " L1 ", level(1)));
    d.insert_destination(destination(2, "Atrium", "L0", level(0)));
    d.insert_destination(destination(4, " atrium", "l0"));
    Destination numbered = destination(6, "Seven", "\u00a0L1\t", level(1));
    // Replaces the whole message: the atom is now the number 7 and "Seven" only its fallback, so
    // it is labelled "7" and sorts ahead of the texts.
    numbered.msg = {MessageAtomMode::Integer, "Seven", 7};
    d.insert_destination(numbered);
    d.insert_destination(destination(7, "Lift", "   "));
    d.insert_group(group_record(1, "Wards"));
    d.insert_group(group_record(2, "Clinics"));
    // Pushed directly, because add_membership would drop the second row for 2 and the listing
    // would never meet a repeat.
    for (unsigned member : {5u, 3u, 2u, 4u, 6u, 2u, 1u}) d.memberships.push_back({group(1), dest(member)});
    d.memberships.push_back({group(2), dest(5)});
    // Group 3 has no record; destination 7 is in groups 3, 2 and 1.
    d.memberships.push_back({group(3), dest(7)});
    d.memberships.push_back({group(2), dest(7)});
    d.memberships.push_back({group(1), dest(7)});
    return d;
}

}  // namespace

TEST(DestinationDictionaryQueries, NodeExistsAndLabels) {
    DestinationDictionary d = listing_fixture();
    EXPECT_TRUE(d.node_exists(DestinationNodeRef::destination(dest(5))));
    EXPECT_TRUE(d.node_exists(DestinationNodeRef::group(group(1))));
    EXPECT_FALSE(d.node_exists(DestinationNodeRef::destination(dest(3))));
    EXPECT_FALSE(d.node_exists(DestinationNodeRef::group(group(3))));
    // A group reference carrying a destination's id is not that destination.
    EXPECT_FALSE(d.node_exists(DestinationNodeRef::group(DestinationGroupId(dest(5).uuid()))));

    EXPECT_EQ(d.node_label(DestinationNodeRef::destination(dest(4))), "atrium");
    EXPECT_EQ(d.node_label(DestinationNodeRef::destination(dest(6))), "7");
    EXPECT_EQ(d.node_label(DestinationNodeRef::group(group(2))), "Clinics");
    EXPECT_EQ(d.node_label(DestinationNodeRef::group(group(3))), std::nullopt);
    // The record stays but its text is blank. The label is then absent just as for a missing
    // record, so nullopt alone doesn't tell the two apart.
    d.groups.at(group(2)).msg.text = "  ";
    EXPECT_EQ(d.node_label(DestinationNodeRef::group(group(2))), std::nullopt);
}

TEST(DestinationDictionaryQueries, InsertAssignsIdsAndReplaces) {
    DestinationDictionary d;
    DestinationGroup fresh;
    fresh.msg.text = "Wards";
    // The id was left unset, so the insert assigns a random one, and the return value is how the
    // caller learns it.
    const DestinationGroupId id = d.insert_group(fresh);
    EXPECT_FALSE(id.is_nil());
    EXPECT_EQ(id.uuid().version(), 4u);
    EXPECT_EQ(d.groups.at(id).id, id);
    fresh.id = id;
    fresh.msg.text = "Stations";
    EXPECT_EQ(d.insert_group(fresh), id);
    EXPECT_EQ(d.groups.size(), 1u);
    EXPECT_EQ(d.groups.at(id).msg.text, "Stations");

    d.insert_destination(destination(1, "Old"));
    // The row refers to the destination by id, so it has to survive the replacement of the record
    // that follows.
    d.memberships.push_back({id, dest(1)});
    EXPECT_EQ(d.insert_destination(destination(1, "New")), dest(1));
    EXPECT_EQ(d.destinations.size(), 1u);
    EXPECT_EQ(d.destinations.at(dest(1)).msg.text, "New");
    EXPECT_EQ(d.memberships.size(), 1u);
    // Two records with unset ids must not land on one entry; each insert assigns its own id.
    EXPECT_NE(d.insert_destination(Destination{}), d.insert_destination(Destination{}));
}

TEST(DestinationDictionaryQueries, MapsWalkInIdOrder) {
    DestinationDictionary d;
    // The texts are equal and the inserts out of order, so the walk 1, 3, 5, 9 can only come from
    // the ids.
    for (unsigned n : {9u, 1u, 5u, 3u}) d.insert_destination(destination(n, "x"));
    std::vector<DestinationId> walked;
    for (const auto& [id, record] : d.iter_destinations()) walked.push_back(id);
    EXPECT_EQ(walked, (std::vector{dest(1), dest(3), dest(5), dest(9)}));
    EXPECT_EQ(d.find_destination(dest(5))->id, dest(5));
    EXPECT_EQ(d.find_destination(dest(2)), nullptr);
    EXPECT_EQ(d.find_group(group(2)), nullptr);
}

TEST(DestinationDictionaryQueries, AddingRowsSkipsEqualRows) {
    // No records are inserted here: rows are accepted without them, and only equality with an
    // earlier row keeps one out.
    DestinationDictionary d;
    d.add_membership({group(1), dest(1)});
    d.add_membership({group(1), dest(1)});
    d.add_membership({group(1), dest(2)});
    EXPECT_EQ(d.memberships, (std::vector<DestinationGroupMembership>{{group(1), dest(1)}, {group(1), dest(2)}}));

    const DestinationHierarchyRow to_group{group(1), DestinationNodeRef::group(group(2))};
    // This carries the uuid of group 2 but is of the other kind, so the two rows differ and both
    // are kept.
    const DestinationHierarchyRow to_destination{group(1), DestinationNodeRef::destination(DestinationId(group(2).uuid()))};
    d.add_hierarchy_override(to_group);
    d.add_hierarchy_override(to_group);
    d.add_hierarchy_override(to_destination);
    EXPECT_EQ(d.hierarchy_overrides, (std::vector{to_group, to_destination}));
}

TEST(DestinationDictionaryQueries, MembersAndGroupsInListingOrder) {
    const DestinationDictionary d = listing_fixture();
    // No record first (1, 3 by id), then by sort key: the number 7 before texts, the
    // two equal "atrium" keys by id (2, 4), then "lift", "pharmacy"; 2 listed once.
    EXPECT_EQ(d.destination_ids_for_group(group(1)),
              (std::vector{dest(1), dest(3), dest(6), dest(2), dest(4), dest(7), dest(5)}));
    EXPECT_EQ(d.destination_ids_for_group(group(2)), (std::vector{dest(7), dest(5)}));
    EXPECT_TRUE(d.destination_ids_for_group(group(9)).empty());
    // Group 3 has no record and comes first; then "clinics" before "wards".
    EXPECT_EQ(d.group_ids_for_destination(dest(7)), (std::vector{group(3), group(2), group(1)}));
    // Destination 3 has no record, yet its row is enough to find the group.
    EXPECT_EQ(d.group_ids_for_destination(dest(3)), (std::vector{group(1)}));
    EXPECT_TRUE(d.group_ids_for_destination(dest(8)).empty());
}

TEST(DestinationDictionaryQueries, LevelsOfAGroupsMembers) {
    const DestinationDictionary d = listing_fixture();
    // Destinations 2, 5 and 6 have the level keys 0, 1 and 1; 4 and 7 have none, and members
    // without a record add nothing.
    EXPECT_EQ(d.connected_level_keys_for_group(group(1)), (std::set{level(0), level(1)}));
    EXPECT_EQ(d.connected_level_keys_for_group(group(2)), (std::set{level(1)}));
    // " L1 " and "\u00a0L1\t" are one code; "L0" and "l0" stay apart; "   " and
    // absent codes give none.
    EXPECT_EQ(d.connected_level_codes_for_group(group(1)), (std::vector<std::string>{"L0", "L1", "l0"}));
    // Group 3 does have a row, for destination 7, but that code is blank; group 9 has no rows at
    // all.
    EXPECT_TRUE(d.connected_level_codes_for_group(group(3)).empty());
    EXPECT_TRUE(d.connected_level_keys_for_group(group(9)).empty());
    EXPECT_TRUE(d.connected_level_codes_for_group(group(9)).empty());
}

// The lookup wants an equal set, not a covering one, and takes the lowest id among the recorded
// groups that match. The order and repeats of rows or arguments don't count.
TEST(DestinationDictionaryQueries, GroupByMemberSet) {
    EXPECT_EQ(normalized_destination_member_set(std::vector{dest(3), dest(1), dest(3)}),
              (std::vector{dest(1), dest(3)}));
    EXPECT_TRUE(normalized_destination_member_set({}).empty());

    DestinationDictionary d;
    for (unsigned n : {4u, 2u, 7u, 9u}) d.insert_group(group_record(n, "g"));
    d.groups.at(group(7)).is_active = false;
    // Groups 7 and 2 list {1, 3} (7 with a repeat), group 4 lists {1, 3, 5}; group 6
    // lists {8} but has no record; group 9 lists nothing.
    for (auto [g, m] : {std::pair{7u, 3u}, {4u, 1u}, {7u, 1u}, {2u, 3u}, {4u, 3u}, {7u, 3u}, {2u, 1u}, {4u, 5u}, {6u, 8u}}) {
        d.memberships.push_back({group(g), dest(m)});
    }
    EXPECT_EQ(d.group_id_for_destination_member_set(std::vector{dest(3), dest(1)}), group(2));
    EXPECT_EQ(d.group_id_for_destination_member_set(std::vector{dest(1), dest(3), dest(1)}), group(2));
    EXPECT_EQ(d.group_id_for_destination_member_set(std::vector{dest(5), dest(3), dest(1)}), group(4));
    // Destination 1 is in three groups, but none of them lists it alone, so nothing matches.
    EXPECT_EQ(d.group_id_for_destination_member_set(std::vector{dest(1)}), std::nullopt);
    EXPECT_EQ(d.group_id_for_destination_member_set(std::vector{dest(8)}), std::nullopt);
    // An empty set is a valid question: group 9 has a record and no rows, so it answers until
    // group 8, with a lower id, joins it.
    EXPECT_EQ(d.group_id_for_destination_member_set({}), group(9));
    d.insert_group(group_record(8, "g"));
    EXPECT_EQ(d.group_id_for_destination_member_set({}), group(8));
    // Once 8 and 9 each have a row, no recorded group is without members and the empty set finds
    // nothing.
    d.memberships.push_back({group(8), dest(1)});
    d.memberships.push_back({group(9), dest(1)});
    EXPECT_EQ(d.group_id_for_destination_member_set({}), std::nullopt);
    // Only the record goes; group 2's rows remain but no longer count. Group 7 answers next
    // although it is inactive, so is_active doesn't bar a match.
    d.groups.erase(group(2));
    EXPECT_EQ(d.group_id_for_destination_member_set(std::vector{dest(1), dest(3)}), group(7));
}

TEST(DestinationDictionaryQueries, MembershipIndexGivesTheDictionarysAnswers) {
    DestinationDictionary d = listing_fixture();
    // More rows: every destination in a few groups, some repeated, some unrecorded.
    for (unsigned n = 1; n <= 12; ++n) {
        // The name "Same" in every third group leaves ties to the id, and the other names don't
        // follow id order: group 11 is "Group 1" and group 1 is "Group 11". Groups 1 and 2 have
        // their records replaced, and group 3 gains one, while their earlier rows stay.
        d.insert_group(group_record(n, n % 3 == 0 ? "Same" : "Group " + std::to_string(12 - n)));
        // m % 9 wraps, so group 9 lists 0, 1, 2 and 3. Destinations 0, 1, 3 and 8 have no record,
        // and the rows added to group 1 repeat rows of the fixture.
        for (unsigned m = n; m < n + 4; ++m) d.memberships.push_back({group(n), dest(m % 9)});
    }
    // Built after the last change to d, so that both sides answer from the same rows and records.
    const MembershipIndex index(d);
    // Groups 0 and 13 and destinations 9 to 13 occur in no row, so empty answers are compared as
    // well.
    for (unsigned n = 0; n <= 13; ++n) {
        const auto members = index.destination_ids_for_group(group(n));
        EXPECT_EQ(std::vector(members.begin(), members.end()), d.destination_ids_for_group(group(n))) << n;
        const auto groups = index.group_ids_for_destination(dest(n));
        EXPECT_EQ(std::vector(groups.begin(), groups.end()), d.group_ids_for_destination(dest(n))) << n;
        EXPECT_EQ(index.connected_level_keys_for_group(group(n)), d.connected_level_keys_for_group(group(n))) << n;
        EXPECT_EQ(index.connected_level_codes_for_group(group(n)), d.connected_level_codes_for_group(group(n))) << n;
    }
}

}  // namespace dest_dict_queries_test
