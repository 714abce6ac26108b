// What a selection of destinations and groups touches: which ids exist, which member
// destinations come along, the bound points, the manual messages, the membership and
// hierarchy rows, in their orders.

#include <gtest/gtest.h>

#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_model/testing/dest_dict_selection_fixture.hpp"

namespace dest_dict_impact_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_model::commands::dictionary_edits;

// The impact in one line per part, nodes by their names.
std::vector<std::string> summary(const Selection& f, const DestinationSelectionImpact& impact) {
    // Ids are written in the order the impact holds them, without sorting, so comparing these
    // lines also checks order. A line keeps its label when its list is empty, so the six parts
    // stay at fixed places.
    std::string destinations = "destinations:";
    for (const auto& id : impact.destination_ids) destinations += " " + f.name(id);
    std::string groups = "groups:";
    for (const auto& id : impact.group_ids) groups += " " + f.name(id);
    std::string bindings = "bindings:";
    for (const auto& b : impact.flat_target_bindings()) bindings += " " + f.name(b.destination_id) + "/" + f.name(b.target_point_id);
    std::string attachments = "attachments:";
    for (const auto& a : impact.flat_manual_attachments()) attachments += " " + f.name(a.node) + "/" + f.name(a.message_key);
    std::string rows = "rows:";
    for (const auto& m : impact.memberships) rows += " " + f.name(m.group_id) + ">" + f.name(m.dest_id);
    std::string hierarchy = "hierarchy:";
    for (const auto& h : impact.hierarchy_rows) hierarchy += " " + f.name(h.from_group_id) + ">" + f.name(h.to_ref);
    return {destinations, groups, bindings, attachments, rows, hierarchy};
}

TEST(DeletionImpact, CollectsWhatEachSelectionTouches) {
    Selection f;
    struct Case {
        std::string name;
        std::vector<DestinationId> destinations;
        std::vector<DestinationGroupId> groups;
        // When true, the stored destinations listed by the selected groups join the selection and
        // bring their own rows, bindings and messages.
        bool members;
        std::vector<std::string> expected;
    };
    // Selecting g1 with members adds d1 and d2, and d2 in turn brings the row g2>d2; without
    // members that row is absent. g3>g1 shows that a group is touched as a child as well as a
    // parent. Messages come in key order across nodes: d1/m1, g1/m2, d2/m3, d1/m5. The last case
    // names d99, which g1 does list, yet no row appears, because an id without a record selects
    // nothing.
    const std::vector<Case> cases{
        {"one destination, given twice and with a missing one",
         {f.d1, f.d99, f.d1},
         {},
         false,
         {"destinations: d1", "groups:", "bindings: d1/p1 d1/p2", "attachments: d1/m1 d1/m5", "rows: g1>d1",
          "hierarchy: g1>d1"}},
        {"a group with its members (the unstored member adds no destination, its row stays)",
         {},
         {f.g1},
         true,
         {"destinations: d1 d2", "groups: g1", "bindings: d1/p1 d1/p2", "attachments: d1/m1 g1/m2 d2/m3 d1/m5",
          "rows: g1>d1 g1>d2 g1>d99 g2>d2", "hierarchy: g1>d1 g1>g2 g3>g1"}},
        {"a group alone: its members' messages are not listed",
         {},
         {f.g1},
         false,
         {"destinations:", "groups: g1", "bindings:", "attachments: g1/m2", "rows: g1>d1 g1>d2 g1>d99",
          "hierarchy: g1>d1 g1>g2 g3>g1"}},
        {"two groups sharing d2 (listed once), a group without rows adds nothing",
         {},
         {f.g2, f.g1, f.g3},
         true,
         {"destinations: d1 d2 d3", "groups: g1 g2 g3", "bindings: d1/p1 d1/p2 d3/p3",
          "attachments: d1/m1 g1/m2 d2/m3 g2/m4 d1/m5", "rows: g1>d1 g1>d2 g1>d99 g2>d2 g2>d3",
          "hierarchy: g1>d1 g1>g2 g2>d3 g3>g1"}},
        {"a destination named only as a hierarchy child", {f.d3}, {}, false,
         {"destinations: d3", "groups:", "bindings: d3/p3", "attachments:", "rows: g2>d3", "hierarchy: g2>d3"}},
        {"nothing that exists", {f.d99}, {DestinationGroupId(ordered_uuid(2, 99))}, true,
         {"destinations:", "groups:", "bindings:", "attachments:", "rows:", "hierarchy:"}},
    };
    for (const Case& c : cases) {
        const auto impact = collect_destination_selection_impact(f.model, c.destinations, c.groups, c.members);
        EXPECT_EQ(summary(f, impact), c.expected) << c.name;
        // Whole copies of the records, one per id.
        ASSERT_EQ(impact.destination_snapshots.size(), impact.destination_ids.size());
        // Equal sizes and a hit for each distinct id together mean there is no snapshot beyond the
        // listed ids; a missing one would make at throw.
        for (const auto& id : impact.destination_ids) EXPECT_EQ(impact.destination_snapshots.at(id), *f.dictionary().find_destination(id));
        ASSERT_EQ(impact.group_snapshots.size(), impact.group_ids.size());
        for (const auto& id : impact.group_ids) EXPECT_EQ(impact.group_snapshots.at(id), *f.dictionary().find_group(id));
    }
}

// Looks at the lists per node, before the flat ones merge and order them. It uses d1, which the
// table above shows with points p1 and p2 and messages m1 and m5.
TEST(DeletionImpact, KeepsBindingsAndAttachmentsAsFound) {
    Selection f;
    const std::vector<DestinationId> d1{f.d1};
    const auto impact = collect_destination_selection_impact(f.model, d1, {}, false);
    // Each list under its node; the binding as found; both faces of one sign.
    ASSERT_EQ(impact.target_bindings.size(), 1u);
    // The size checked above counts nodes, not points: both bindings of d1 sit under one key.
    // old_binding holds d1 as well, the destination the point was bound to when collected.
    for (const auto& binding : impact.target_bindings.at(f.d1)) {
        EXPECT_EQ(binding.destination_id, f.d1);
        EXPECT_EQ(binding.old_binding, std::optional(f.d1));
    }
    const auto& attachments = impact.manual_attachments.at(DestinationNodeRef::destination(f.d1));
    // Has to stop the test on any other size, since the next lines index the list.
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].sign_key, f.sign_key);
    EXPECT_EQ(attachments[1].sign_key, f.sign_key);
}

// Fills an impact by hand instead of collecting it, so one point can sit under two destinations
// and one message key under two nodes.
TEST(DeletionImpact, FlatListsCollapseRepeatedPointsAndKeys) {
    Selection f;
    DestinationSelectionImpact impact;
    const DestinationId d1 = f.d1;
    const DestinationId d2 = f.d2;
    impact.destination_ids = {d1, d2};
    impact.target_bindings[d2] = {{f.p1, d2, d2}};
    // d2 is filled before d1, and d1's points are given as p3, p1, so the expected d1/p1, d1/p3,
    // d2/p1 can't come from insertion order.
    impact.target_bindings[d1] = {{f.p3, d1, d1}, {f.p1, d1, d1}};
    // m1 hangs on both nodes. In key order its two entries stand side by side ahead of m3 and
    // collapse into one. The points are ordered by destination first, which puts p3 between the
    // two p1 entries, so both of those stay.
    impact.manual_attachments[DestinationNodeRef::destination(d2)] = {{DestinationNodeRef::destination(d2), f.m1, f.sign_key}};
    impact.manual_attachments[DestinationNodeRef::destination(d1)] = {{DestinationNodeRef::destination(d1), f.m3, f.sign_key},
                                                                      {DestinationNodeRef::destination(d1), f.m1, f.sign_key}};
    std::vector<std::string> bindings;
    for (const auto& b : impact.flat_target_bindings()) bindings.push_back(f.name(b.destination_id) + "/" + f.name(b.target_point_id));
    // The lowest destination first; p1 under d2 follows p3 under d1, so it is kept.
    EXPECT_EQ(bindings, (std::vector<std::string>{"d1/p1", "d1/p3", "d2/p1"}));
    std::vector<std::string> attachments;
    for (const auto& a : impact.flat_manual_attachments()) attachments.push_back(f.name(a.node) + "/" + f.name(a.message_key));
    // By key; m1 once, the first in map order (d1's).
    EXPECT_EQ(attachments, (std::vector<std::string>{"d1/m1", "d1/m3"}));
}

TEST(DeletionImpact, KeepsTheIdsThatExistAscendingOnce) {
    Selection f;
    const std::vector<DestinationId> ids{f.d3, f.d99, f.d1, f.d3};
    const std::vector<DestinationGroupId> groups{f.g2, f.g1, DestinationGroupId(ordered_uuid(2, 99)), f.g2};
    // With members off, the groups' destinations stay out: d2, which g1 and g2 both list, must not
    // appear among the ids. Repeats and ids without a record are dropped on both sides, so d3,
    // d99, d1, d3 comes back as d1, d3.
    const auto impact = collect_destination_selection_impact(f.model, ids, groups, false);
    EXPECT_EQ(impact.destination_ids, (std::vector<DestinationId>{f.d1, f.d3}));
    EXPECT_EQ(impact.group_ids, (std::vector<DestinationGroupId>{f.g1, f.g2}));
}

}  // namespace

}  // namespace dest_dict_impact_test
