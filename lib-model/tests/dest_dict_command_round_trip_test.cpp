// The dictionary's commands: each executed, undone and redone on a small model (the
// stored form compared at every step), their descriptions, the commands that change
// nothing, failures, and the announcements alone and inside a sign-message batch.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json_text_helpers.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_model/testing/bus_listener.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "undo_round_trip.hpp"

namespace dest_dict_command_round_trip_test {

using namespace lib_model;
using namespace lib_model::dest_dict::commands;
using lib_model::commands::boxed;
using lib_model::commands::CommandDescription;
using lib_model::commands::UndoableBox;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::messenger::Msg;

namespace {

// Automatic updating off: edits only mark the sign messages outdated (the refresh
// policies and the regeneration job have tests of their own).
const UserSettings kUser{.auto_update_sign_msgs = false};

// Ids fixed so the table can name them.
const DestinationId kWard{lib_utils::Uuid::from_u64_pair(0x1111'0000'0000'4000ull, 0x8000'0000'0000'0001ull)};
const DestinationId kBlank{lib_utils::Uuid::from_u64_pair(0x2222'0000'0000'4000ull, 0x8000'0000'0000'0002ull)};
const DestinationId kAbsent{lib_utils::Uuid::from_u64_pair(0x3333'0000'0000'4000ull, 0x8000'0000'0000'0003ull)};
const DestinationGroupId kZone{lib_utils::Uuid::from_u64_pair(0x4444'0000'0000'4000ull, 0x8000'0000'0000'0004ull)};
const DestinationGroupId kWing{lib_utils::Uuid::from_u64_pair(0x5555'0000'0000'4000ull, 0x8000'0000'0000'0005ull)};

Destination destination(DestinationId id, std::string text) {
    Destination d;
    d.id = id;
    d.msg.text = std::move(text);
    return d;
}

DestinationGroup group(DestinationGroupId id, std::string text) {
    DestinationGroup g;
    g.id = id;
    g.msg.text = std::move(text);
    return g;
}

// Two destinations ("Ward A" and one with a blank message), a group "Zone" holding
// both (three rows, the first repeated at the end), a group "Wing" and one override.
ModelHandle small_model() {
    lib_model::model::Model m;
    auto& d = m.destination_dictionary_mut();
    d.insert_destination(destination(kWard, "Ward A"));
    d.insert_destination(destination(kBlank, "  "));
    d.insert_group(group(kZone, "Zone"));
    d.insert_group(group(kWing, "Wing"));
    d.memberships = {{kZone, kWard}, {kZone, kBlank}, {kZone, kWard}};
    d.hierarchy_overrides = {{kWing, DestinationNodeRef::group(kZone)}, {kWing, DestinationNodeRef::destination(kWard)}};
    return ModelHandle(std::move(m));
}

std::string stored(const ModelHandle& model) { return json_text::write(*model.read()); }

// The stored form, once the dictionary facts that generation keeps for the dictionary's
// revision are found to hold the dictionary as it is: so every change took a new
// revision. Fetched at every step, so that facts are kept across each change.
std::string stored_with_kept_facts_checked(const ModelHandle& model) {
    const auto project = model.read();
    const auto facts = project->dictionary_facts->facts(project->destination_dictionary,
                                                        project->destination_dictionary_revision(), 1.0f);
    EXPECT_TRUE(facts->dictionary == project->destination_dictionary) << "the dictionary changed without a new revision";
    return json_text::write(*project);
}

std::string label(const CommandDescription& description) { return description.label(); }

}  // namespace

// Every command executed, undone and redone: the stored form after undo is the original,
// after redo the changed one; the description names the record by its main message; the
// dictionary facts generation keeps are made again after each step.
TEST(DictionaryCommand, RoundTripsThroughUndoAndRedo) {
    using DC = DestinationCmd;
    using GC = DestinationGroupCmd;
    using MC = DestinationMembershipCmd;
    using HC = DestinationHierarchyOverrideCmd;
    Destination ward_b = destination(kWard, "Ward B");
    ward_b.weight = 7;
    struct Case {
        UndoableBox command;
        std::string label;
    };
    std::vector<Case> cases;
    cases.push_back({boxed(DC{DC::Create{destination(DestinationId{}, "Lab")}}), "Create destination 'Lab'"});
    cases.push_back({boxed(DC{DC::Create{destination(kAbsent, "")}}), "Create destination"});
    cases.push_back({boxed(DC{DC::Remove{kWard, destination(kWard, "Old name")}}), "Delete destination 'Old name'"});
    cases.push_back({boxed(DC{DC::Remove{kBlank, destination(kBlank, "  ")}}), "Delete destination"});
    cases.push_back({boxed(DC{DC::Update{kWard, destination(kWard, "Ward A"), ward_b}}), "Update destination 'Ward A'"});
    cases.push_back({boxed(GC{GC::Create{group(DestinationGroupId{}, "East")}}), "Create destination group 'East'"});
    cases.push_back({boxed(GC{GC::Remove{kZone, group(kZone, "Zone")}}), "Delete destination group 'Zone'"});
    cases.push_back(
        {boxed(GC{GC::Update{kWing, group(kWing, "Wing"), group(kWing, "West")}}), "Update destination group 'Wing'"});
    cases.push_back({boxed(MC{MC::Add{{kWing, kBlank}}}), "Update destination-group membership"});
    // Both equal rows go, and undo puts them back where they stood.
    cases.push_back({boxed(MC{MC::Remove{{kZone, kWard}}}), "Update destination-group membership"});
    cases.push_back({boxed(HC{HC::Add{{kZone, DestinationNodeRef::destination(kBlank)}}}),
                     "Update destination hierarchy override"});
    cases.push_back({boxed(HC{HC::Remove{{kWing, DestinationNodeRef::group(kZone)}}}),
                     "Update destination hierarchy override"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.command->debug_text());
        const ModelHandle model = small_model();
        const auto trip =
            undo_round_trip::run(*c.command, model, {.settings = kUser, .stored = stored_with_kept_facts_checked});
        ASSERT_TRUE(trip);
        EXPECT_EQ(label(trip->done().description), c.label);
        EXPECT_NE(trip->after, trip->before);
    }
}

TEST(DictionaryCommand, CreateWithNilIdStoresUnderANewRandomIdThatUndoAndRedoKeep) {
    const ModelHandle model = small_model();
    auto done = boxed(DestinationCmd{DestinationCmd::Create{destination(DestinationId{}, "Lab")}})->execute(model, kUser);
    ASSERT_TRUE(done.has_value());
    std::optional<DestinationId> created;
    for (const auto& [id, record] : model.read()->destination_dictionary.destinations) {
        if (record.msg.text == "Lab") created = id;
    }
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->uuid().version(), 4u);
    EXPECT_EQ(model.read()->destination_dictionary.destinations.at(*created).id, *created);
}

// Creating an id already stored or adding a row already listed changes nothing, and
// undoing it (and redoing that) leaves what was there before in place.
TEST(DictionaryCommand, CommandsThatChangeNothingHaveInversesThatChangeNothing) {
    const std::vector<std::function<UndoableBox()>> commands = {
        [] { return boxed(DestinationCmd{DestinationCmd::Create{destination(kWard, "Replacement")}}); },
        [] { return boxed(DestinationGroupCmd{DestinationGroupCmd::Create{group(kZone, "Replacement")}}); },
        [] { return boxed(DestinationMembershipCmd{DestinationMembershipCmd::Add{{kZone, kBlank}}}); },
        [] {
            return boxed(DestinationHierarchyOverrideCmd{
                DestinationHierarchyOverrideCmd::Add{{kWing, DestinationNodeRef::group(kZone)}}});
        },
    };
    for (const auto& make : commands) {
        const UndoableBox command = make();
        SCOPED_TRACE(command->debug_text());
        const ModelHandle model = small_model();
        const std::string before = stored(model);
        auto done = command->execute(model, kUser);
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(stored(model), before);
        auto undone = done->inverse->execute(model, kUser);
        ASSERT_TRUE(undone.has_value());
        EXPECT_EQ(stored(model), before);
        auto redone = undone->inverse->execute(model, kUser);
        ASSERT_TRUE(redone.has_value());
        EXPECT_EQ(stored(model), before);
    }
}

TEST(DictionaryCommand, FailuresNameTheMissingRecordOrRowAndChangeNothing) {
    const auto row = DestinationGroupMembership{kWing, kWard};
    const auto override_row = DestinationHierarchyRow{kZone, DestinationNodeRef::group(kWing)};
    struct Case {
        UndoableBox command;
        std::string error;
    };
    std::vector<Case> cases;
    cases.push_back({boxed(DestinationCmd{DestinationCmd::Remove{kAbsent, Destination{}}}),
                     fmt::format("destination {} not found", kAbsent)});
    cases.push_back({boxed(DestinationCmd{DestinationCmd::Update{kAbsent, Destination{}, Destination{}}}),
                     fmt::format("destination {} not found", kAbsent)});
    cases.push_back({boxed(DestinationGroupCmd{DestinationGroupCmd::Remove{DestinationGroupId{}, {}}}),
                     "destination group 00000000-0000-0000-0000-000000000000 not found"});
    cases.push_back({boxed(DestinationGroupCmd{DestinationGroupCmd::Update{DestinationGroupId{}, {}, {}}}),
                     "destination group 00000000-0000-0000-0000-000000000000 not found"});
    cases.push_back({boxed(DestinationMembershipCmd{DestinationMembershipCmd::Remove{row}}),
                     fmt::format("membership DestinationGroupMembership {{ group_id: DestinationGroupId({}), "
                                 "dest_id: DestinationId({}) }} not found",
                                 kWing, kWard)});
    cases.push_back({boxed(DestinationHierarchyOverrideCmd{DestinationHierarchyOverrideCmd::Remove{override_row}}),
                     fmt::format("hierarchy override DestinationHierarchyRow {{ from_group_id: "
                                 "DestinationGroupId({}), to_ref: Group(DestinationGroupId({})) }} not found",
                                 kZone, kWing)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command->debug_text());
        const ModelHandle model = small_model();
        const std::string before = stored(model);
        auto done = c.command->execute(model, kUser);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().message, c.error);
        EXPECT_EQ(stored(model), before);
        EXPECT_FALSE(model.read()->signmsg_batch.read()->refresh_needed);
    }
}

// The replacement is stored as carried, but always under the command's id, so the
// dictionary never holds a record under another record's id.
TEST(DictionaryCommand, UpdateStoresTheReplacementUnderTheCommandsId) {
    const ModelHandle model = small_model();
    Destination replacement = destination(kAbsent, "Ward C");
    auto done = boxed(DestinationCmd{DestinationCmd::Update{kWard, destination(kWard, "stale"), replacement}})
                    ->execute(model, kUser);
    ASSERT_TRUE(done.has_value());
    const auto& destinations = model.read()->destination_dictionary.destinations;
    EXPECT_FALSE(destinations.contains(kAbsent));
    EXPECT_EQ(destinations.at(kWard).msg.text, "Ward C");
    EXPECT_EQ(destinations.at(kWard).id, kWard);
    // Undo restores the previous record the command carries, not what was stored.
    ASSERT_TRUE(done->inverse->execute(model, kUser).has_value());
    EXPECT_EQ(model.read()->destination_dictionary.destinations.at(kWard).msg.text, "stale");
}

TEST(DictionaryCommand, RemovingARecordLeavesItsRowsInPlace) {
    const ModelHandle model = small_model();
    ASSERT_TRUE(boxed(DestinationCmd{DestinationCmd::Remove{kWard, {}}})->execute(model, kUser).has_value());
    ASSERT_TRUE(boxed(DestinationGroupCmd{DestinationGroupCmd::Remove{kZone, {}}})->execute(model, kUser).has_value());
    const auto& d = model.read()->destination_dictionary;
    EXPECT_EQ(d.memberships.size(), 3u);
    EXPECT_EQ(d.hierarchy_overrides.size(), 2u);
}

// Alone, a command (also one that changed nothing) announces both changes at once and
// marks the messages for a refresh; inside a batch both are owed to the batch's end.
TEST(DictionaryCommand, AnnouncesAtOnceAloneAndOncePerBatchInside) {
    const ModelHandle model = small_model();
    model_fixture::Listener listener(*model.write());
    const auto add_present = boxed(DestinationMembershipCmd{DestinationMembershipCmd::Add{{kZone, kBlank}}});
    ASSERT_TRUE(add_present->execute(model, kUser).has_value());
    const auto got = listener.take(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].is<Msg::SignMsgTextSourceUpdated>());
    EXPECT_TRUE(got[1].is<Msg::DestinationDictionaryChanged>());
    EXPECT_TRUE(model.read()->signmsg_batch.read()->refresh_needed);

    lib_model::commands::open_signmsg_batch(model);
    ASSERT_TRUE(boxed(DestinationCmd{DestinationCmd::Remove{kWard, {}}})->execute(model, kUser).has_value());
    ASSERT_TRUE(boxed(DestinationCmd{DestinationCmd::Remove{kBlank, {}}})->execute(model, kUser).has_value());
    {
        const auto state = *model.read()->signmsg_batch.read();
        EXPECT_TRUE(state.dictionary_changed);
        EXPECT_TRUE(state.text_source_updated);
        EXPECT_TRUE(state.refresh_needed);
    }
    ASSERT_TRUE(lib_model::commands::finish_signmsg_batch(model, kUser).has_value());
    const auto owed = listener.take(2);
    ASSERT_EQ(owed.size(), 2u);
    EXPECT_TRUE(owed[0].is<Msg::DestinationDictionaryChanged>());
    EXPECT_TRUE(owed[1].is<Msg::SignMsgTextSourceUpdated>());
}

}  // namespace dest_dict_command_round_trip_test
