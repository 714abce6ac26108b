// Grouping destinations or target points: the new group's name, its items and their
// order, the outcome when the members already form a group, and the lookup of a group
// by its member set.

#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_model/commands/dictionary_edits/membership.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

namespace dest_dict_group_creation_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_model::commands::dictionary_edits;
namespace ddc = lib_model::dest_dict::commands;
using lib_model::dest_dict::model::MembershipIndex;

// The created group's record (the item that creates it).
const DestinationGroup& created_group(const ModelCmd& command) {
    for (const auto& item : *dictionary_batch_items(command)) {
        if (const auto* c = item.get_if<ddc::DestinationGroupCmd>()) {
            if (const auto* create = c->get_if<ddc::DestinationGroupCmd::Create>()) return *create->group;
        }
    }
    throw std::logic_error("no group created");
}

// Names the new group "new" and each new destination "new <its label>".
void name_new_nodes(Dictionary& f, const ModelCmd& command) {
    for (const auto& item : *dictionary_batch_items(command)) {
        if (const auto* c = item.get_if<ddc::DestinationGroupCmd>()) {
            if (const auto* create = c->get_if<ddc::DestinationGroupCmd::Create>()) f.names[(*create->group).id.uuid()] = "new";
        }
        if (const auto* c = item.get_if<ddc::DestinationCmd>()) {
            if (const auto* create = c->get_if<ddc::DestinationCmd::Create>()) {
                f.names[(*create->destination).id.uuid()] = "new " + (*create->destination).msg.text;
            }
        }
    }
}

DestinationId number_destination(Dictionary& f, const std::string& name, std::int64_t n) {
    const auto id = f.destination(name);
    auto& d = f.dictionary().destinations.at(id);
    d.msg = MessageAtom{MessageAtomMode::Integer, "", n};
    return id;
}

TEST(GroupCreation, NamesTheGroupAfterItsFirstAndLastMemberBySortKey) {
    struct Case {
        std::string prefix;
        std::vector<std::int64_t> numbers;  // members' labels in number mode; 0 = no label
        std::string name;
    };
    const Case cases[] = {
        {"Rooms", {101, 103, 102}, "Rooms 101-103"},  // by sort key, not selection order
        {"  Rooms ", {7}, "Rooms 7-7"},
        {" ", {12, 9}, "Group 9-12"},
        {"Rooms", {101, 0}, "Rooms - 4"},  // a member without label: the group count plus one
        {"", {0}, "Group - 4"},
        {"Rooms", {}, "Rooms - 4"},        // no member
    };
    for (const Case& c : cases) {
        Dictionary f;
        f.model.default_group_name_prefix = c.prefix;
        // Three groups with rows, so that no empty group exists.
        const auto other = f.destination("d90", "Other");
        for (const char* g : {"g91", "g92", "g93"}) f.member(f.group(g, "Existing"), other);
        std::vector<DestinationId> ids;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            const std::string name = fmt::format("d{}", i + 1);
            ids.push_back(c.numbers[i] == 0 ? f.destination(name) : number_destination(f, name, c.numbers[i]));
        }
        const auto outcome = build_create_group_from_destination_selection_cmd(f.model, ids);
        const auto* created = outcome.get_if<GroupCreationOutcome::Created>();
        ASSERT_NE(created, nullptr) << c.name;
        const DestinationGroup& group = created_group(created->command);
        EXPECT_EQ(group.msg, (MessageAtom{MessageAtomMode::Text, c.name, std::nullopt}));
        EXPECT_EQ(group.id, created->group);
    }
}

TEST(GroupCreation, CreatesTheGroupLastAndItsMembershipsBeforeIt) {
    Dictionary f;
    f.model.auto_enable_signing_distance = true;
    f.model.default_signing_distance_m = 25.0f;
    const auto d1 = f.destination("d1", "Alpha");
    const auto d2 = f.destination("d2", "Beta");
    const DestinationId missing(ordered_uuid(1, 99));
    const std::vector<DestinationId> ids{d2, missing, d1, d2};
    const auto outcome = build_create_group_from_destination_selection_cmd(f.model, ids);
    const auto* created = outcome.get_if<GroupCreationOutcome::Created>();
    ASSERT_NE(created, nullptr);
    name_new_nodes(f, created->command);
    EXPECT_EQ(label_of(created->command), "history-create-destination-group");
    // Run last first: the group exists before its rows are added.
    EXPECT_EQ(f.describe(std::optional(created->command)),
              (std::vector<std::string>{"add new d1", "add new d2", "create new"}));
    const DestinationGroup& group = created_group(created->command);
    EXPECT_EQ(group.weight, 50u);
    EXPECT_EQ(group.signing_distance_m, 25.0f);
    EXPECT_TRUE(group.is_active);
    EXPECT_EQ(group.scope, lib_model::dest_dict::model::DestinationScope::Global);
    EXPECT_FALSE(group.msg_1 || group.msg_2 || group.expand_distance_m || group.expand_on_ambiguity_override);
}

TEST(GroupCreation, AnExistingMemberSetNamesItsGroupInstead) {
    Dictionary f;
    const auto d1 = f.destination("d1", "Alpha");
    const auto d2 = f.destination("d2", "Beta");
    const auto g1 = f.group("g1", "Wing A");
    f.member(g1, d1);
    f.member(g1, d2);
    const std::vector<DestinationId> same{d2, d1};
    const auto outcome = build_create_group_from_destination_selection_cmd(f.model, same);
    const auto* exists = outcome.get_if<GroupCreationOutcome::Exists>();
    ASSERT_NE(exists, nullptr);
    EXPECT_EQ(exists->group, g1);
    EXPECT_EQ(exists->notice.message_id, "notice-destination-group-exists");
    EXPECT_EQ(exists->notice.arguments, (std::vector<std::pair<std::string, std::string>>{{"name", "Wing A"}}));

    // A group without label is named by its id's text.
    f.dictionary().groups.at(g1).msg.text = " ";
    EXPECT_EQ(destination_group_exists_message(f.model, g1).arguments.front().second, fmt::format("{}", g1));

    // Only missing ids: nothing; an empty selection makes a group without members, unless
    // a group without rows exists.
    const std::vector<DestinationId> gone{DestinationId(ordered_uuid(1, 50))};
    EXPECT_TRUE(build_create_group_from_destination_selection_cmd(f.model, gone).is<GroupCreationOutcome::Nothing>());
    EXPECT_TRUE(build_create_group_from_destination_selection_cmd(f.model, {}).is<GroupCreationOutcome::Created>());
    const auto g2 = f.group("g2", "Empty");
    const auto empty = build_create_group_from_destination_selection_cmd(f.model, {});
    ASSERT_TRUE(empty.is<GroupCreationOutcome::Exists>());
    EXPECT_EQ(empty.get_if<GroupCreationOutcome::Exists>()->group, g2);
}

TEST(GroupCreation, TargetPointsGetDestinationsOfTheirOwnBeforeGrouping) {
    Dictionary f;
    f.model.default_destination_msg_mode = MessageAtomMode::Integer;
    const auto d1 = f.destination("d1", "Alpha");
    const auto p1 = f.target("p1", d1);
    const auto p2 = f.target("p2", d1);
    const auto p7 = f.target("p7");
    const DestinationId gone(ordered_uuid(1, 42));
    f.names[gone.uuid()] = "d42";
    const auto p8 = f.target("p8", gone);  // bound to a destination no longer stored
    (*f.model.pathpoint_mut(*f.model.pathpoint_index_by_id(p8)))->name = " Lab ";
    const std::string target7 = "Target " + std::to_string((*f.model.pathpoint_by_id(p7))->idx);
    const PathPointId missing(ordered_uuid(3, 99));
    const std::vector<PathPointId> points{p8, p7, p2, missing, p1, p7};
    const auto outcome = build_create_group_from_target_selection_cmd(f.model, points);
    const auto* created = outcome.get_if<GroupCreationOutcome::Created>();
    ASSERT_NE(created, nullptr);
    name_new_nodes(f, created->command);
    auto items = f.describe(std::optional(created->command));
    ASSERT_EQ(items.size(), 8u);
    // One membership per member (d1 once; the new ids are random, so as a set), then the
    // group, the bindings, the new destinations, both in point order: run last first,
    // the destinations exist before the points are bound, the group before its rows.
    std::sort(items.begin(), items.begin() + 3);
    EXPECT_EQ(items, (std::vector<std::string>{"add new d1", "add new new  Lab ", "add new new " + target7, "create new",
                                               "bind p7 - new " + target7, "bind p8 d42 new  Lab ",
                                               "create new " + target7, "create new  Lab "}));
    // A point's destination: the project's mode, no number, on the point's level.
    for (const auto& item : *dictionary_batch_items(created->command)) {
        const auto* c = item.get_if<ddc::DestinationCmd>();
        if (c == nullptr) continue;
        const Destination& made = *c->get_if<ddc::DestinationCmd::Create>()->destination;
        EXPECT_EQ(made.msg.mode, MessageAtomMode::Integer);
        EXPECT_EQ(made.msg.integer, std::nullopt);
        EXPECT_EQ(made.level_key, f.ground);
        EXPECT_EQ(made.level_code, "L0");
        EXPECT_EQ(made.weight, 50u);
        EXPECT_TRUE(made.is_active);
    }
}

TEST(GroupCreation, TargetPointsOfAnExistingGroupCreateNothing) {
    Dictionary f;
    const auto d1 = f.destination("d1", "Alpha");
    const auto g1 = f.group("g1", "Wing");
    f.member(g1, d1);
    const std::vector<PathPointId> points{f.target("p1", d1), f.target("p2", d1)};
    const auto outcome = build_create_group_from_target_selection_cmd(f.model, points);
    ASSERT_TRUE(outcome.is<GroupCreationOutcome::Exists>());
    EXPECT_EQ(outcome.get_if<GroupCreationOutcome::Exists>()->group, g1);
    EXPECT_TRUE(build_create_group_from_target_selection_cmd(f.model, {}).is<GroupCreationOutcome::Nothing>());
    const std::vector<PathPointId> unknown{PathPointId(ordered_uuid(3, 60))};
    EXPECT_TRUE(build_create_group_from_target_selection_cmd(f.model, unknown).is<GroupCreationOutcome::Nothing>());
}

// Both lookups answer as the dictionary's own query over random dictionaries with
// nested, equal and empty member sets, rows of unrecorded nodes and repeated rows.
TEST(GroupCreation, MemberSetLookupAnswersAsTheDictionary) {
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        std::mt19937_64 rng(seed);
        Dictionary f;
        std::vector<DestinationId> destinations;
        for (int i = 1; i <= 8; ++i) destinations.push_back(f.destination(fmt::format("d{}", i), "D"));
        destinations.push_back(DestinationId(ordered_uuid(1, 77)));  // rows may name it; not stored
        std::vector<DestinationGroupId> groups;
        for (int i = 1; i <= 6; ++i) groups.push_back(f.group(fmt::format("g{}", i), "G"));
        groups.push_back(DestinationGroupId(ordered_uuid(2, 77)));
        for (int r = 0; r < 14; ++r) f.member(groups[rng() % groups.size()], destinations[rng() % destinations.size()]);
        const MembershipIndex index(f.dictionary());
        std::vector<std::vector<DestinationId>> probes{{}};
        for (const auto& [id, group] : f.dictionary().groups) {
            probes.push_back(f.dictionary().destination_ids_for_group(id));
        }
        for (int k = 0; k < 5; ++k) probes.push_back({destinations[rng() % 9], destinations[rng() % 9]});
        for (const auto& probe : probes) {
            const auto expected = f.dictionary().group_id_for_destination_member_set(probe);
            EXPECT_EQ(group_for_member_set(f.dictionary(), probe), expected) << "seed " << seed;
            EXPECT_EQ(group_for_member_set(f.dictionary(), index, probe), expected) << "seed " << seed;
        }
    }
}

}  // namespace

}  // namespace dest_dict_group_creation_test
