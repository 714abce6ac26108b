// The destination side of level copies: connected groups, message transforms and the
// remapping of references.

#include <gtest/gtest.h>

#include "lib_model/model/level_copy_destinations.hpp"

namespace level_copy_destinations_test {

namespace {

using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationDictionary;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;
using namespace lib_model::model;

// A text atom carries no numeric value, so even digits such as "12" stay distinct from number(12).
MessageAtom text(std::string t) { return {MessageAtomMode::Text, std::move(t), std::nullopt}; }
// Text and value come from the same n, so a comparison with number(112) expects an offset to have
// updated both.
MessageAtom number(std::int64_t n) { return {MessageAtomMode::Integer, std::to_string(n), n}; }

// The seed sits in c, b is above c and a is above b, so walking up gives c, b and a. From a the
// walk must also go down to reach s, which has no other link to the seed.
TEST(LevelCopyGroups, ConnectedThroughMembershipsAndRowsBothWays) {
    DestinationDictionary dict;
    const auto add_group = [&] { return dict.insert_group(DestinationGroup{}); };
    const auto a = add_group(), b = add_group(), c = add_group(), s = add_group(), g = add_group();
    const auto seed = dict.insert_destination(Destination{});
    const auto other = dict.insert_destination(Destination{});
    dict.add_membership({c, seed});
    dict.add_membership({g, other});  // only a non-seed's group: not included
    // Rows listed bottom-up, so the upward walk needs more than one pass.
    dict.add_hierarchy_override({b, DestinationNodeRef::group(c)});
    dict.add_hierarchy_override({a, DestinationNodeRef::group(s)});
    dict.add_hierarchy_override({a, DestinationNodeRef::group(b)});
    // The parent id of this row was never inserted as a group. Its child is the seed itself, yet
    // the expected set leaves that id out.
    dict.add_hierarchy_override({DestinationGroupId::new_v4(), DestinationNodeRef::destination(seed)});  // unknown

    const std::vector<DestinationId> seeds{seed};
    EXPECT_EQ(collect_connected_group_ids_for_destination_clone(dict, seeds), (std::set{a, b, c, s}));
}

// Text is trimmed before the prefix goes on, an empty text stays empty instead of becoming "2/",
// and a numeric atom is left alone.
TEST(LevelCopyTransforms, PrefixText) {
    struct Case {
        MessageAtom atom;
        std::string prefix;
        std::string expected;
    };
    const Case cases[] = {
        {text("  Reception "), "2/", "2/Reception"},
        {text(""), "2/", ""},
        {text("  Hall "), "", "Hall"},
        {number(12), "2/", "12"},
    };
    // Taken by value because the cases are const and the function rewrites the atom in place.
    for (Case c : cases) {
        prefix_text_main_message_atom(c.atom, c.prefix);
        EXPECT_EQ(c.atom.text, c.expected);
    }
}

TEST(LevelCopyTransforms, NumericOffsets) {
    Destination twelve;
    twelve.msg = number(12);
    twelve.msg_1 = number(7);
    DestinationGroup one;
    one.msg = number(1);
    // The projection maps old message texts to new ones: 12 + 100 gives "112" and 1 + 100 gives
    // "101". The 7 in msg_1 gets no entry.
    auto projection = build_numeric_offset_projection(std::vector{twelve}, std::vector{one}, 100);
    ASSERT_TRUE(projection);
    EXPECT_EQ(*projection, (NumericOffsetProjection{{"12", "112"}, {"1", "101"}}));

    ASSERT_TRUE(apply_numeric_destination_offset(twelve, 100, *projection));
    EXPECT_EQ(twelve.msg, number(112));
    EXPECT_EQ(twelve.msg_1, number(107));  // not projected, still offset

    // Keys match as pieces of text: "21" has no entry but its "1" does, hence "2" followed by
    // "101". In "Gate 12" the longer key "12" wins over "1", and the inserted "112" is not
    // rewritten again.
    const std::pair<std::string, std::string> texts[] = {
        {"Gate 12", "Gate 112"}, {"Gate 21", "Gate 2101"}, {"Rooms 12 and 7", "Rooms 112 and 7"}, {"", ""}};
    for (const auto& [from, to] : texts) {
        MessageAtom atom = text(from);
        ASSERT_TRUE(apply_numeric_offset_message_atom(atom, 100, *projection));
        EXPECT_EQ(atom.text, to);
    }

    // An Integer atom is shifted by arithmetic, so the empty projection does not matter here.
    MessageAtom down = number(112);
    ASSERT_TRUE(apply_numeric_offset_message_atom(down, -100, {}));
    EXPECT_EQ(down, number(12));

    Destination largest;
    largest.msg = number(INT64_MAX);
    EXPECT_EQ(build_numeric_offset_projection(std::vector{largest}, {}, 1).error().message,
              "numeric destination message offset overflow");
    // A refused offset must leave the atom untouched, value and text alike.
    MessageAtom kept = number(INT64_MAX);
    EXPECT_FALSE(apply_numeric_offset_message_atom(kept, 1, {}));
    EXPECT_EQ(kept, number(INT64_MAX));
}

TEST(LevelCopyTransforms, ReferencesFollowTheClones) {
    const auto d = DestinationId::new_v4(), d2 = DestinationId::new_v4();
    const auto g = DestinationGroupId::new_v4(), g2 = DestinationGroupId::new_v4();
    const LevelCopyDestinationIdMap destinations{{d, d2}};
    const LevelCopyGroupIdMap groups{{g, g2}};
    EXPECT_EQ(remap_destination_node_ref_for_level_copy(DestinationNodeRef::destination(d), destinations, groups),
              DestinationNodeRef::destination(d2));
    EXPECT_EQ(remap_destination_node_ref_for_level_copy(DestinationNodeRef::group(g), destinations, groups),
              DestinationNodeRef::group(g2));
    // A reference to a group that was not cloned comes back unchanged, so it keeps pointing at the
    // original.
    const auto other = DestinationNodeRef::group(DestinationGroupId::new_v4());
    EXPECT_EQ(remap_destination_node_ref_for_level_copy(other, destinations, groups), other);
}

}  // namespace

}  // namespace level_copy_destinations_test
