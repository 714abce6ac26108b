// The dictionary editor's create and update builders: item lists, their order and
// labels, weights held within 1 to 100, message drafts per slot and mode.

#include <gtest/gtest.h>

#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"

namespace dest_dict_create_update_test {

namespace {

using namespace dest_dict_fixture;
using namespace lib_model::commands::dictionary_edits;
namespace ddc = lib_model::dest_dict::commands;

// The `after` record of the batch's only item.
template <class Record, class Cmd>
Record single_after(const ModelCmd& command) {
    // Follows one fixed path: the batch's items, the first item as a `Cmd`, that command as its
    // Update, then the record it will store. The command must therefore be a batch whose item is
    // an Update of exactly the `Cmd` type named by the caller.
    const auto* items = dictionary_batch_items(command);
    EXPECT_EQ(items->size(), 1u);
    // Returned by value, because callers pass commands made in the same expression, which are gone
    // once that expression ends.
    return *items->front().get_if<Cmd>()->template get_if<typename Cmd::Update>()->after;
}

TEST(DictionaryUpdateBuilders, ListUpdatesByIdAndLeaveOutUnchangedOnes) {
    Dictionary f;
    const auto d1 = f.destination("d1", "A");
    const auto d2 = f.destination("d2", "B");
    const auto d3 = f.destination("d3", "C");
    const auto& dict = f.dictionary();
    // Pairs the stored record as `before` with a copy whose weight is 7, so the update differs
    // from what the dictionary holds.
    auto changed = [&](DestinationId id) {
        Destination after = *dict.find_destination(id);
        after.weight = 7;
        return DestinationBatchUpdate{*dict.find_destination(id), after, id};
    };
    // Given 3, 1, 2 with 2 unchanged: listed 1, 3 (run 3 first).
    const auto command = build_update_destinations_cmd(
        {changed(d3), changed(d1), {*dict.find_destination(d2), *dict.find_destination(d2), d2}});
    // Stops here if there is no command, since the next lines dereference the optional.
    ASSERT_TRUE(command);
    EXPECT_EQ(label_of(*command), "history-update-destination-properties");
    // d2 came with equal `before` and `after` and is left out; d3 was given before d1 yet is
    // listed after it.
    EXPECT_EQ(f.describe(command), (std::vector<std::string>{"update d1", "update d3"}));

    // Nothing changed: no command (no history entry).
    EXPECT_FALSE(build_update_destinations_cmd({{*dict.find_destination(d1), *dict.find_destination(d1), d1}}));
    // All three lists empty: the properties editor has nothing to apply and gets no command
    // either.
    EXPECT_FALSE(build_props_editor_apply_cmd({}, {}, {}));

    // An `after` carrying another id still updates the update's id, stored with that id.
    Destination stray = *dict.find_destination(d1);
    // The record claims to be d2 while the update names d1. The new weight makes it a real edit
    // beyond the id.
    stray.id = d2;
    stray.weight = 9;
    const auto retargeted = build_update_destinations_cmd({{*dict.find_destination(d1), stray, d1}});
    ASSERT_TRUE(retargeted);
    // Reads the item itself, because both ids matter here: the one the update aims at and the one
    // inside the stored record.
    const auto& update = *dictionary_batch_items(*retargeted)->front().get_if<ddc::DestinationCmd>()->get_if<ddc::DestinationCmd::Update>();
    EXPECT_EQ(update.id, d1);
    EXPECT_EQ((*update.after).id, d1);
}

// One apply puts three kinds of edits into a single command, hence a single label for all of them.
// The order of items is fixed by the builder and not by the order in which the editor collected
// the changes.
TEST(DictionaryUpdateBuilders, PropertiesApplyListsDestinationsThenGroupsThenMemberships) {
    Dictionary f;
    const auto d1 = f.destination("d1", "A");
    const auto d2 = f.destination("d2", "B");
    const auto g1 = f.group("g1", "G");
    const auto g2 = f.group("g2", "H");
    DestinationGroup group = *f.dictionary().find_group(g1);
    DestinationGroup renamed = group;
    renamed.msg.text = "G2";
    Destination dest = *f.dictionary().find_destination(d1);
    Destination deactivated = dest;
    deactivated.is_active = false;
    using Change = DestinationGroupMembershipChange;
    // Five membership changes become four items, as Add g1 d2 is given twice. The Remove and the
    // Add of g2 d1 do not cancel each other: both are listed, and the Add comes first although it
    // was given second.
    const auto command = build_props_editor_apply_cmd(
        {{dest, deactivated, d1}}, {{group, renamed, g1}},
        {Change::remove({g2, d1}), Change::add({g2, d1}), Change::add({g1, d2}), Change::add({g1, d2}),
         Change::add({g1, d1})});
    ASSERT_TRUE(command);
    EXPECT_EQ(label_of(*command), "history-update-destination-dictionary");
    // Memberships by group, then destination, Add before Remove; the repeated Add once.
    EXPECT_EQ(f.describe(command), (std::vector<std::string>{"update d1", "update g1", "add g1 d1", "add g1 d2",
                                                             "add g2 d1", "drop g2 d1"}));
    // Only membership changes still make a command.
    EXPECT_EQ(f.describe(build_props_editor_apply_cmd({}, {}, {Change::add({g1, d1})})),
              (std::vector<std::string>{"add g1 d1"}));
}

// The single-field builders return a command directly, not an optional, so a caller gets a history
// entry even when the value stays the same. The list builders differ: they leave out equal
// records.
TEST(DictionaryUpdateBuilders, OneFieldEditsAlwaysMakeOneUpdate) {
    Dictionary f;
    const auto d1 = f.destination("d1", "Reception");
    const auto g1 = f.group("g1", "Wards");
    // References into the fixture's dictionary; both records are added beforehand, and none is
    // added while the references are in use.
    const Destination& d = *f.dictionary().find_destination(d1);
    const DestinationGroup& g = *f.dictionary().find_group(g1);
    // The weight asked for, and the weight expected in the stored record.
    struct Case {
        std::uint32_t weight;
        std::uint32_t stored;
    };
    // Both ends and one step beyond: 0 is raised to 1 and 250 lowered to 100, while 1, 50 and 100
    // pass unchanged. Destinations and groups must hold to the same range.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{50, 50}, Case{100, 100}, Case{250, 100}}) {
        const auto command = update_destination_weight_cmd(d1, d, c.weight);
        EXPECT_EQ(label_of(command), "history-update-destination-weight");
        EXPECT_EQ((single_after<Destination, ddc::DestinationCmd>(command).weight), c.stored) << c.weight;
        EXPECT_EQ((single_after<DestinationGroup, ddc::DestinationGroupCmd>(update_group_weight_cmd(g1, g, c.weight))
                       .weight),
                  c.stored);
    }
    // The stored value again still gives a one-item command.
    EXPECT_EQ(f.describe(update_destination_weight_cmd(d1, d, d.weight)), (std::vector<std::string>{"update d1"}));

    // 12.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ((single_after<Destination, ddc::DestinationCmd>(update_destination_signing_distance_cmd(d1, d, 12.5f))
                   .signing_distance_m),
              12.5f);
    // An empty optional clears the distance; it is not read as "leave as it is".
    EXPECT_EQ((single_after<DestinationGroup, ddc::DestinationGroupCmd>(
                   update_group_expand_distance_cmd(g1, g, std::nullopt))
                   .expand_distance_m),
              std::nullopt);
    EXPECT_EQ((single_after<DestinationGroup, ddc::DestinationGroupCmd>(
                   update_group_ambiguity_override_cmd(g1, g, lib_model::dest_dict::model::AmbiguityOverride::Expand))
                   .expand_on_ambiguity_override),
              lib_model::dest_dict::model::AmbiguityOverride::Expand);
    EXPECT_EQ(label_of(update_group_signing_distance_cmd(g1, g, 3.0f)),
              "history-update-destination-group-signing-distance");
}

// Each case edits one slot from a typed draft. The draft is trimmed first, then the mode decides
// whether a number is stored beside the text.
TEST(DictionaryUpdateBuilders, MessageDraftsBySlotAndMode) {
    Dictionary f;
    const auto d1 = f.destination("d1", "Reception");
    Destination d = *f.dictionary().find_destination(d1);
    // The first extra message starts filled, so that the blank draft below has something to clear.
    d.msg_1 = MessageAtom{MessageAtomMode::Text, "East", std::nullopt};
    using Mode = MessageAtomMode;
    struct Case {
        MessageSlot slot;
        std::string draft;
        Mode mode;
        std::optional<MessageAtom> written;  // the slot afterwards
    };
    const Case cases[] = {
        // A blank draft clears an optional message but leaves an empty main message.
        {MessageSlot::Msg1, "  ", Mode::Text, std::nullopt},
        {MessageSlot::Msg, "  ", Mode::Integer, MessageAtom{Mode::Integer, "", std::nullopt}},
        // Number mode: digits then a letter keep the text without a number; blanks trimmed.
        {MessageSlot::Msg, "42a", Mode::Integer, MessageAtom{Mode::Integer, "42a", std::nullopt}},
        {MessageSlot::Msg, " 42 ", Mode::Integer, MessageAtom{Mode::Integer, "42", 42}},
        {MessageSlot::Msg2, " +7 ", Mode::Integer, MessageAtom{Mode::Integer, "+7", 7}},
        {MessageSlot::Msg2, " 7 ", Mode::Text, MessageAtom{Mode::Text, "7", std::nullopt}},
        // Overflow is no number.
        {MessageSlot::Msg1, "99999999999999999999", Mode::Integer,
         MessageAtom{Mode::Integer, "99999999999999999999", std::nullopt}},
    };
    // Every case starts from the same unchanged `d`, so the cases do not build on each other and
    // their order is free.
    for (const Case& c : cases) {
        const auto command = update_destination_message_atom_cmd(d1, d, c.slot, c.draft, c.mode);
        EXPECT_EQ(label_of(command), "history-update-destination-message");
        const Destination after = single_after<Destination, ddc::DestinationCmd>(command);
        // The main message is a plain atom while the two others are optional. Wrapping the main
        // one gives all three the same type, so one comparison serves for every slot.
        const std::optional<MessageAtom> slot = c.slot == MessageSlot::Msg    ? std::optional(after.msg)
                                                : c.slot == MessageSlot::Msg1 ? after.msg_1
                                                                              : after.msg_2;
        EXPECT_EQ(slot, c.written) << "draft '" << c.draft << "'";
    }
    const auto g1 = f.group("g1", "Wards");
    EXPECT_EQ(label_of(update_group_message_atom_cmd(g1, *f.dictionary().find_group(g1), MessageSlot::Msg, "X",
                                                     Mode::Text)),
              "history-update-destination-group-message");
}

// Creating takes one record and always gives a command; switching the active flag takes a list and
// gives none when the list is empty.
TEST(DictionaryUpdateBuilders, CreateAndActiveFlags) {
    Dictionary f;
    Destination fresh;
    fresh.msg.text = "New";
    const auto create = build_create_destination_cmd(fresh);
    EXPECT_EQ(label_of(create), "history-create-destination");
    // Must hold before the next line takes the first item.
    ASSERT_EQ(dictionary_batch_items(create)->size(), 1u);
    // Compares the whole record, so the builder may not alter any field on the way, the id
    // included.
    EXPECT_EQ(*dictionary_batch_items(create)->front().get_if<ddc::DestinationCmd>()->get_if<ddc::DestinationCmd::Create>()->destination,
              fresh);

    const auto d1 = f.destination("d1", "A");
    const auto d2 = f.destination("d2", "B");
    // Listed as d2, d1 on purpose: sorting by id, as the update builder does, would show up as a
    // changed order.
    const std::vector<std::pair<DestinationId, Destination>> pairs{{d2, *f.dictionary().find_destination(d2)},
                                                                   {d1, *f.dictionary().find_destination(d1)}};
    const auto off = set_destinations_active_cmd(pairs, false);
    ASSERT_TRUE(off);
    EXPECT_EQ(label_of(*off), "history-deactivate-destinations");
    // In the given order, every item written even where the flag is already so.
    EXPECT_EQ(f.describe(off), (std::vector<std::string>{"update d2", "update d1"}));
    // The label follows the flag asked for, not the state the records were in.
    EXPECT_EQ(label_of(*set_destinations_active_cmd(pairs, true)), "history-activate-destinations");
    EXPECT_FALSE(set_destinations_active_cmd({}, true));
    const auto g1 = f.group("g1", "G");
    const std::vector<std::pair<DestinationGroupId, DestinationGroup>> groups{{g1, *f.dictionary().find_group(g1)}};
    EXPECT_EQ(label_of(*set_groups_active_cmd(groups, false)), "history-deactivate-destination-groups");
    EXPECT_EQ(label_of(*set_groups_active_cmd(groups, true)), "history-activate-destination-groups");
}

}  // namespace

}  // namespace dest_dict_create_update_test
