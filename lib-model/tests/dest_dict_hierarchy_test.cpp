// The hierarchy of destination groups derived from their member sets.
#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "lib_model/dest_dict/hierarchy.hpp"
#include "literal_hierarchy.hpp"

namespace dest_dict_hierarchy_test {

using namespace lib_model;
using namespace lib_model::dest_dict::model;
using lib_model::dest_dict::hierarchy::derive_default_hierarchy;

namespace {

// Ids whose order is that of `n`.
DestinationId dest(unsigned n) { return DestinationId(lib_utils::Uuid::from_u64_pair(0xd000000000004000ull, n)); }
// The high half differs from the one in dest, so dest(1) and group(1) never carry the same uuid.
DestinationGroupId group(unsigned n) {
    return DestinationGroupId(lib_utils::Uuid::from_u64_pair(0x9000000000004000ull, n));
}
DestinationNodeRef D(unsigned n) { return DestinationNodeRef::destination(dest(n)); }
DestinationNodeRef G(unsigned n) { return DestinationNodeRef::group(group(n)); }

// One group to build: n becomes the id through group(n), and members become membership rows in the
// order given, so {3, 1, 2} stores the row for 3 first.
struct GroupFixture {
    unsigned n;
    std::string name;
    std::vector<unsigned> members;
};

// Destinations 1..9 named "d1".."d9" (so they sort by number); the groups as given.
DestinationDictionary dictionary(const std::vector<GroupFixture>& groups) {
    DestinationDictionary d;
    // Single digits keep text order equal to number order; a tenth destination, "d10", would sort
    // before "d2" and upset the expected lists.
    for (unsigned i = 1; i <= 9; ++i) {
        Destination record;
        record.id = dest(i);
        record.msg.text = fmt::format("d{}", i);
        d.insert_destination(record);
    }
    for (const GroupFixture& fixture : groups) {
        DestinationGroup record;
        record.id = group(fixture.n);
        record.msg.text = fixture.name;
        d.insert_group(record);
        for (unsigned m : fixture.members) d.memberships.push_back({group(fixture.n), dest(m)});
    }
    return d;
}

using Children = std::vector<DestinationNodeRef>;

TEST(DefaultHierarchy, NestsGroupsByTheirMemberSets) {
    struct Case {
        const char* what;
        std::vector<GroupFixture> groups;
        // One entry per recorded group with its direct children: groups first, then the
        // destinations that none of those child groups holds.
        DerivedHierarchy expected;
    };
    // Among child groups, size decides first, then name, then id. In the overlapping case C {2, 3}
    // and B {1, 2} are equally large, so the name puts group 3 ahead of group 2, and only 4, which
    // neither holds, stays directly under A. In the single-member case {1} is also a subset of
    // "All", but A and B lie between, so "All" lists G(1) and G(2) without G(3).
    const std::vector<Case> cases = {
        {"no groups", {}, {}},
        {"a group without members is listed empty and is nobody's child",
         {{1, "A", {1, 2}}, {2, "Empty", {}}},
         {{group(1), {D(1), D(2)}}, {group(2), {}}}},
        {"a proper subset is a child; the rest is held directly",
         {{1, "A", {3, 1, 2}}, {2, "B", {2, 1}}},
         {{group(1), {G(2), D(3)}}, {group(2), {D(1), D(2)}}}},
        {"a chain: only the nearest superset is the parent",
         {{1, "A", {1, 2, 3}}, {2, "B", {1, 2}}, {3, "C", {1}}},
         {{group(1), {G(2), D(3)}}, {group(2), {G(3), D(2)}}, {group(3), {D(1)}}}},
        {"equal sets are not nested; both are children of a superset, by name then id",
         {{1, "Top", {1, 2, 3}}, {3, "Same", {1, 2}}, {2, "Same", {2, 1}}, {4, "Alpha", {1, 2}}},
         {{group(1), {G(4), G(2), G(3), D(3)}},
          {group(2), {D(1), D(2)}},
          {group(3), {D(1), D(2)}},
          {group(4), {D(1), D(2)}}}},
        {"a single-member group is a direct child of every group with nothing between",
         {{1, "A", {1, 2}}, {2, "B", {1, 3}}, {3, "One", {1}}, {4, "All", {1, 2, 3}}},
         {{group(1), {G(3), D(2)}},
          {group(2), {G(3), D(3)}},
          {group(3), {D(1)}},
          {group(4), {G(1), G(2)}}}},
        {"overlapping children both list the shared destination; the parent does not",
         {{1, "A", {1, 2, 3, 4}}, {2, "C", {2, 3}}, {3, "B", {1, 2}}},
         {{group(1), {G(3), G(2), D(4)}}, {group(2), {D(2), D(3)}}, {group(3), {D(1), D(2)}}}},
        {"larger children come first whatever their names",
         {{1, "A", {1, 2, 3, 4, 5, 6}}, {2, "aaa", {1}}, {3, "zzz", {2, 3, 4}}},
         {{group(1), {G(3), G(2), D(5), D(6)}}, {group(2), {D(1)}}, {group(3), {D(2), D(3), D(4)}}}},
    };
    for (const Case& c : cases) {
        const DestinationDictionary d = dictionary(c.groups);
        EXPECT_EQ(derive_default_hierarchy(d), c.expected) << c.what;
        // The dictionary's own method must agree with the free function, so both are held to one
        // table.
        EXPECT_EQ(d.derived_hierarchy(), c.expected) << c.what;
    }
}

// Group 7 has a row but no record, so it gets no entry. Destination 30 has no record either, yet
// it counts in A's set {1, 2, 3, 30}: B {1, 2} is still a proper subset, which leaves 30 and 3
// held directly.
TEST(DefaultHierarchy, ReadsOnlyRecordedGroupsAndTheirRows) {
    DestinationDictionary d = dictionary({{1, "A", {1, 2, 3}}, {2, "B", {1, 2}}});
    // Rows of a group without a record, and a member without a record (listed first).
    d.memberships.push_back({group(7), dest(1)});
    d.memberships.push_back({group(1), dest(30)});
    // Hierarchy rows are not part of the derivation.
    d.hierarchy_overrides.push_back({group(2), DestinationNodeRef::group(group(1))});
    // If these rows counted, group 1 would stand under group 2 and destination 1 directly under
    // group 1; the expected result has neither.
    d.hierarchy_overrides.push_back({group(1), DestinationNodeRef::destination(dest(1))});
    const DerivedHierarchy expected = {{group(1), {G(2), D(30), D(3)}}, {group(2), {D(1), D(2)}}};
    EXPECT_EQ(derive_default_hierarchy(d), expected);
}

// Random dictionaries: small pools of destinations and names make equal member sets,
// equal sort keys, unions of other groups, repeated rows, unrecorded members and rows
// of unrecorded groups common.
DestinationDictionary random_dictionary(std::mt19937& rng) {
    // Gives 0 to n - 1. n must not be 0, which holds because destinations is at least 1 and sets
    // is drawn from only when it has entries.
    const auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    DestinationDictionary d;
    const unsigned destinations = 1 + below(10);
    const char* const names[] = {"a", "A", " b", "c", "Lift"};
    for (unsigned i = 0; i < destinations; ++i) {
        if (below(6) == 0) continue;  // a member without a record
        Destination record;
        record.id = dest(i);
        if (below(4) == 0) {
            // The number is -1, 0 or 1, so equal keys are common among numbers too, and numbers
            // mix with texts in the ordering.
            record.msg = {MessageAtomMode::Integer, "", static_cast<std::int64_t>(below(3)) - 1};
        } else {
            record.msg.text = names[below(5)];
        }
        d.insert_destination(record);
    }
    const unsigned groups = below(13);
    std::vector<std::vector<unsigned>> sets;
    for (unsigned g = 0; g < groups; ++g) {
        std::vector<unsigned> members;
        if (!sets.empty() && below(2) == 0) {
            // The bound is drawn again at each test: k = 0 always passes, k = 1 passes about half
            // the time and k = 2 never does, so one or two earlier sets are joined.
            for (int k = 0; k < 1 + static_cast<int>(below(2)); ++k) {
                const auto& other = sets[below(static_cast<unsigned>(sets.size()))];
                members.insert(members.end(), other.begin(), other.end());
            }
            if (below(2) == 0) members.push_back(below(destinations));
        } else {
            const unsigned size = below(destinations + 1);
            for (unsigned k = 0; k < size; ++k) members.push_back(below(destinations));
        }
        // Kept even when the group gets no record below, so a later group can copy the set of a
        // group that must not show up in the result.
        sets.push_back(members);
        if (below(8) != 0) {
            DestinationGroup record;
            record.id = group(g);
            record.msg.text = names[below(5)];
            d.insert_group(record);
        }
        for (unsigned m : members) d.memberships.push_back({group(g), dest(m)});
    }
    // Mixing the rows means the derivation can't lean on a group's rows standing together or in
    // creation order.
    std::shuffle(d.memberships.begin(), d.memberships.end(), rng);
    return d;
}

TEST(DefaultHierarchy, MatchesTheLiteralDerivationOnRandomDictionaries) {
    // The fixed seed makes a failure repeatable. One generator serves all rounds, so a given round
    // is reached only by running those before it.
    std::mt19937 rng(20240517);
    for (int round = 0; round < 2000; ++round) {
        const DestinationDictionary d = random_dictionary(rng);
        // Stops at the first mismatch, so a single failing dictionary is printed in full.
        ASSERT_EQ(derive_default_hierarchy(d), literal_hierarchy::derive(d)) << "round " << round << "\n"
                                                                            << debug_text(d);
    }
}

}  // namespace

}  // namespace dest_dict_hierarchy_test
