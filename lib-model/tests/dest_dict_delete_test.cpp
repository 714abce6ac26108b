// Deleting, unbinding and detaching from a collected impact, and the plan's binding
// actions: item lists in the order that runs references away before their nodes, each
// item once.

#include <gtest/gtest.h>

#include "lib_model/commands/dictionary_edits/binding.hpp"
#include "lib_model/commands/dictionary_edits/delete.hpp"
#include "lib_model/commands/dictionary_edits/detach.hpp"
#include "lib_model/testing/dest_dict_selection_fixture.hpp"

namespace dest_dict_delete_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_model::commands::dictionary_edits;
using lib_model::commands::dictionary_edits::GroupDeleteScope;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::path::PathPointKind;
using Lines = std::vector<std::string>;

// With `members` set, the destinations in the chosen groups join the impact as well: g1 alone then
// also brings in d1 and d2.
DestinationSelectionImpact impact_of(const Selection& f, std::vector<DestinationId> destinations,
                                     std::vector<DestinationGroupId> groups, bool members) {
    return collect_destination_selection_impact(f.model, destinations, groups, members);
}

// The items of a command run from last to first. `remove d1` is listed first so that it runs last,
// once the bindings, messages, memberships and links that name d1 are gone.
TEST(DictionaryDelete, ListsReferencesAfterTheNodesTheyName) {
    Selection f;
    struct Case {
        std::string name;
        std::optional<ModelCmd> command;
        std::string label;
        Lines items;
    };
    // Scope decides which references go. Deleting only g1 drops its three memberships and the
    // links on either side of it, `g1 g2` and `g3 g1`, but keeps d1 bound. Deleting its member
    // destinations keeps g1 and also drops `g2 d2`, since d2 belongs to a second group. d99 is
    // listed as a member of g1 but is never itself removed, even when everything goes.
    const std::vector<Case> cases{
        {"destinations",
         build_delete_destinations_cmd(impact_of(f, {f.d1}, {}, false)),
         "history-delete-destinations",
         {"remove d1", "bind p1 d1 -", "bind p2 d1 -", "detach m1", "detach m5", "drop g1 d1", "unlink g1 d1"}},
        {"group only: the members, their bindings and messages stay",
         build_delete_groups_cmd(impact_of(f, {}, {f.g1}, false), GroupDeleteScope::GroupOnly),
         "history-delete-destination-groups",
         {"remove g1", "detach m2", "drop g1 d1", "drop g1 d2", "drop g1 d99", "unlink g1 d1", "unlink g1 g2",
          "unlink g3 g1"}},
        {"member destinations: the group stays",
         build_delete_groups_cmd(impact_of(f, {}, {f.g1}, true), GroupDeleteScope::Destinations),
         "history-delete-destination-groups",
         {"remove d1", "remove d2", "bind p1 d1 -", "bind p2 d1 -", "detach m1", "detach m3", "detach m5",
          "drop g1 d1", "drop g1 d2", "drop g2 d2", "unlink g1 d1"}},
        {"group and members",
         build_delete_groups_cmd(impact_of(f, {}, {f.g1}, true), GroupDeleteScope::All),
         "history-delete-destination-groups",
         {"remove d1", "remove d2", "remove g1", "bind p1 d1 -", "bind p2 d1 -", "detach m1", "detach m2",
          "detach m3", "detach m5", "drop g1 d1", "drop g1 d2", "drop g1 d99", "drop g2 d2", "unlink g1 d1",
          "unlink g1 g2", "unlink g3 g1"}},
        {"a mixed selection, as all",
         build_delete_mixed_selection_cmd(impact_of(f, {f.d3}, {f.g3}, true)),
         "history-delete-selection",
         {"remove d3", "remove g3", "bind p3 d3 -", "drop g2 d3", "unlink g2 d3", "unlink g3 g1"}},
    };
    for (const Case& c : cases) {
        // The builders return an empty optional when there is nothing to do, so this must hold
        // before the command is dereferenced for its label.
        ASSERT_TRUE(c.command) << c.name;
        EXPECT_EQ(label_of(*c.command), c.label) << c.name;
        EXPECT_EQ(f.describe(c.command), c.items) << c.name;
    }
}

// Builders give no command at all rather than an empty one, so callers have to test the result
// before using it.
TEST(DictionaryDelete, NothingToDeleteMakesNoCommand) {
    Selection f;
    // A destination delete whose impact holds only groups.
    EXPECT_FALSE(build_delete_destinations_cmd(impact_of(f, {}, {f.g1}, false)));
    for (const auto scope : {GroupDeleteScope::GroupOnly, GroupDeleteScope::Destinations, GroupDeleteScope::All}) {
        // d99 is named by a membership of g1, yet selecting it yields nothing to delete in any
        // scope.
        EXPECT_FALSE(build_delete_groups_cmd(impact_of(f, {f.d99}, {}, true), scope));
    }
    EXPECT_FALSE(build_delete_mixed_selection_cmd(impact_of(f, {}, {}, true)));
    EXPECT_FALSE(build_unbind_destinations_cmd(impact_of(f, {f.d4}, {}, false)));
    // d3 has a bound point but no message attached, as its delete in the first test shows, so
    // there is nothing to detach.
    EXPECT_FALSE(build_detach_manual_messages_cmd(impact_of(f, {f.d3}, {}, false), GroupDeleteScope::Destinations));
}

TEST(DictionaryDelete, RepeatedItemsCountOnce) {
    Selection f;
    // Members are left out, so d2 is not removed, and its membership `g1 d2` goes only because g1
    // does.
    auto impact = impact_of(f, {f.d1}, {f.g1}, false);
    // A stale or hand-made impact naming a row, a message and a point twice.
    impact.memberships.push_back(impact.memberships.front());
    // m1 is already in the impact through d1. Recording it under g1 as well puts one message
    // beneath two nodes, and it must still be detached once.
    impact.manual_attachments[DestinationNodeRef::group(f.g1)].push_back(
        {DestinationNodeRef::group(f.g1), f.m1, f.sign_key});
    EXPECT_EQ(f.describe(build_delete_mixed_selection_cmd(impact)),
              (Lines{"remove d1", "remove g1", "bind p1 d1 -", "bind p2 d1 -", "detach m1", "detach m2", "detach m5",
                     "drop g1 d1", "drop g1 d2", "drop g1 d99", "unlink g1 d1", "unlink g1 g2", "unlink g3 g1"}));

    // Two unbinds of one point with different previous bindings are one; the first stays.
    const auto unbind = [](PathPointId p, std::optional<DestinationId> before) {
        // An unbind is a set-destination item whose new value is empty; `before` records the
        // earlier binding.
        return CompositeItem{PathPointCmd{PathPointCmd::PathPointSetDestination{p, before, std::nullopt}}};
    };
    // Unbinds are compared by point alone, so of the two for p1 the first stays, with d1 as its
    // earlier binding.
    const auto kept = dedup_composite_items({unbind(f.p1, f.d1), unbind(f.p1, f.d2), unbind(f.p2, f.d2)});
    EXPECT_EQ(f.describe(kept), (Lines{"bind p1 d1 -", "bind p2 d2 -"}));
    // Binding a point to two destinations are two changes; equal other items collapse.
    const auto bind = [](PathPointId p, DestinationId to) {
        return CompositeItem{PathPointCmd{PathPointCmd::PathPointSetDestination{p, std::nullopt, to}}};
    };
    const auto kind = CompositeItem{PathPointCmd{PathPointCmd::PathPointSetKind{f.p4, PathPointKind::PathPoint,
                                                                                PathPointKind::TargetPoint}}};
    // Four items go in and three come out: the two bindings of p4 differ in their target and both
    // stay, while the equal kind changes become one.
    EXPECT_EQ(f.describe(dedup_composite_items({bind(f.p4, f.d1), bind(f.p4, f.d2), kind, kind})),
              (Lines{"bind p4 - d1", "bind p4 - d2", "kind p4"}));
}

TEST(DictionaryDelete, UnbindAndDetachBuilders) {
    Selection f;
    // With members, g1 and g2 together bring in d1, d2 and d3, and so the three points bound to
    // them.
    const auto groups = impact_of(f, {}, {f.g1, f.g2}, true);
    const auto unbind = build_unbind_destinations_cmd(groups);
    ASSERT_TRUE(unbind);
    EXPECT_EQ(label_of(*unbind), "history-unbind-target-points");
    EXPECT_EQ(f.describe(unbind), (Lines{"bind p1 d1 -", "bind p2 d1 -", "bind p3 d3 -"}));
    struct Case {
        GroupDeleteScope scope;
        Lines items;
    };
    // The scopes split the messages by the node they hang on: m2 and m4 on the groups, m1, m3 and
    // m5 on the destinations. All gives both sets in one list.
    for (const Case& c : {Case{GroupDeleteScope::GroupOnly, {"detach m2", "detach m4"}},
                          Case{GroupDeleteScope::Destinations, {"detach m1", "detach m3", "detach m5"}},
                          Case{GroupDeleteScope::All, {"detach m1", "detach m2", "detach m3", "detach m4", "detach m5"}}}) {
        const auto detach = build_detach_manual_messages_cmd(groups, c.scope);
        ASSERT_TRUE(detach);
        EXPECT_EQ(label_of(*detach), "history-detach-manual-messages");
        EXPECT_EQ(f.describe(detach), c.items);
    }
}

TEST(DictionaryDelete, PlanBindingBuilders) {
    Selection f;
    // A point without a destination has nothing to unbind, so no command is made.
    EXPECT_FALSE(build_unbind_target_destination_cmd(f.p4, std::nullopt));
    const auto unbind = build_unbind_target_destination_cmd(f.p1, f.d1);
    ASSERT_TRUE(unbind);
    EXPECT_EQ(label_of(*unbind), "history-unbind-target-destination");
    EXPECT_EQ(f.describe(unbind), (Lines{"bind p1 d1 -"}));

    // A decision point becomes a target point first (listed last, run first).
    const auto bind = build_bind_target_to_destination_cmd(f.p2, f.d1, f.d2, PathPointKind::DecisionPoint);
    // Binding returns a plain command and not an optional, as there is always something to do;
    // hence the wrapping below for `describe`.
    EXPECT_EQ(label_of(bind), "history-bind-target-destination");
    EXPECT_EQ(f.describe(std::optional(bind)), (Lines{"bind p2 d1 d2", "kind p2"}));
    // Bound already to that destination: still bound again.
    EXPECT_EQ(f.describe(std::optional(build_bind_target_to_destination_cmd(f.p1, f.d1, f.d1, PathPointKind::TargetPoint))),
              (Lines{"bind p1 d1 d1"}));

    Destination fresh;
    // The new destination still has its default id, and the builder makes no command for it. The
    // caller has to assign an id first.
    EXPECT_FALSE(build_create_destination_and_bind_target_cmd(f.p4, std::nullopt, PathPointKind::PathPoint, fresh));
    fresh.id = DestinationId(ordered_uuid(1, 5));
    // Registers a name for the new id, which `describe` uses to print `d5`.
    f.names[fresh.id.uuid()] = "d5";
    const auto create = build_create_destination_and_bind_target_cmd(f.p4, std::nullopt, PathPointKind::PathPoint, fresh);
    ASSERT_TRUE(create);
    EXPECT_EQ(label_of(*create), "history-create-target-destination");
    // Read from the end: the point becomes a target point, d5 is created, and only then is the
    // point bound, so the binding never names a destination that does not exist yet.
    EXPECT_EQ(f.describe(create), (Lines{"bind p4 - d5", "create d5", "kind p4"}));
    EXPECT_EQ(f.describe(build_create_destination_and_bind_target_cmd(f.p4, std::nullopt, PathPointKind::TargetPoint, fresh)),
              (Lines{"bind p4 - d5", "create d5"}));
}

// Every label the builders give is a text of the English catalogue.
TEST(DictionaryDelete, LabelsAreCatalogueTexts) {
    Selection f;
    const auto all = impact_of(f, {f.d1}, {f.g1}, true);
    // Dereferenced without a check, which relies on d1 being in the fixture's dictionary.
    const Destination& d = *f.dictionary().find_destination(f.d1);
    // Holding optionals lets the plain command of the bind builder stand beside the others. The
    // create builder gets the existing d1, which is enough here because the commands are built for
    // their labels only and never run.
    std::vector<std::optional<ModelCmd>> commands{
        build_delete_destinations_cmd(all), build_delete_groups_cmd(all, GroupDeleteScope::All),
        build_delete_mixed_selection_cmd(all), build_unbind_destinations_cmd(all),
        build_detach_manual_messages_cmd(all, GroupDeleteScope::All), build_unbind_target_destination_cmd(f.p1, f.d1),
        build_bind_target_to_destination_cmd(f.p1, f.d1, f.d2, PathPointKind::TargetPoint),
        build_create_destination_and_bind_target_cmd(f.p4, std::nullopt, PathPointKind::TargetPoint, d)};
    for (const auto& command : commands) {
        ASSERT_TRUE(command);
        const std::string label = label_of(*command);
        // A lookup that gives the label itself back counts as a missing text, so a new label needs
        // an entry in the catalogue.
        EXPECT_NE(lib_model::commands::english_context().text(lib_i18n::MessageId::dynamic(label)), label);
    }
}

}  // namespace

}  // namespace dest_dict_delete_test
