// The weight messages are ordered by: a destination's own weight raised by its active
// groups, and the rule by which a message finds its weight.

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/generation/effective_weight.hpp"
#include "message_ordering_fixture.hpp"

namespace effective_weight_test {

namespace {

using namespace ordering_fixture;
using dest_dict::model::DestinationDictionary;
using dest_dict::model::DestinationNodeRef;
using model::sign_messages::effective_destination_priority_weight;
using model::sign_messages::effective_destination_priority_weights;
using model::sign_messages::sign_message_effective_weight;

DestinationGroupId add_group(DestinationDictionary& d, std::uint32_t weight, bool active) {
    dest_dict::model::DestinationGroup group;
    group.weight = weight;
    group.is_active = active;
    return d.insert_group(group);
}

DestinationId add_destination(DestinationDictionary& d, std::uint32_t weight, DestinationId id = {}) {
    dest_dict::model::Destination destination;
    destination.id = id;
    destination.weight = weight;
    return d.insert_destination(destination);
}

// The rule as it reads, one destination at a time through the dictionary's own query.
float literal_weight(const DestinationDictionary& d, const DestinationId& id) {
    const auto* record = d.find_destination(id);
    float weight = record != nullptr ? static_cast<float>(record->weight) : 1.0f;
    for (const DestinationGroupId& g : d.group_ids_for_destination(id)) {
        const auto* group = d.find_group(g);
        if (group != nullptr && group->is_active) weight = std::max(weight, static_cast<float>(group->weight));
    }
    return weight;
}

TEST(EffectiveWeight, DestinationsTakeTheWeightOfTheirActiveGroups) {
    // Random ids, and ids that share their last twelve bits with one asked for; a row
    // count that is not a multiple of four; groups met on many rows, and rows naming a
    // group or a destination without a record.
    std::mt19937_64 rng(5);
    DestinationDictionary d;
    std::vector<DestinationGroupId> groups;
    for (int g = 0; g < 40; ++g) groups.push_back(add_group(d, static_cast<std::uint32_t>(rng() % 100), rng() % 3 != 0));
    std::vector<DestinationId> destinations;
    for (int i = 0; i < 300; ++i) destinations.push_back(add_destination(d, static_cast<std::uint32_t>(rng() % 100)));
    for (int i = 0; i < 20; ++i) {
        auto bytes = destinations[static_cast<std::size_t>(i)].uuid().bytes();
        bytes[0] ^= 0x5a;  // the same last bytes, another id
        destinations.push_back(add_destination(d, static_cast<std::uint32_t>(rng() % 100),
                                               DestinationId(lib_utils::Uuid::from_bytes(bytes))));
    }
    for (int r = 0; r < 803; ++r) {
        d.add_membership({groups[rng() % groups.size()], destinations[rng() % destinations.size()]});
    }
    d.add_membership({groups[0], DestinationId::new_v4()});  // a row naming no record
    d.add_membership({DestinationGroupId::new_v4(), destinations[0]});  // a group without a record

    std::vector<DestinationId> asked{destinations[0], destinations[7], destinations[300], destinations[7],
                                     DestinationId::new_v4()};
    for (std::size_t i = 0; i < 40; ++i) asked.push_back(destinations[rng() % destinations.size()]);
    const std::vector<float> weights = effective_destination_priority_weights(d, asked);
    // The kept dictionary facts weigh alike.
    const model::sign_messages::DictionaryFacts facts(d, 1.0f);
    ASSERT_EQ(weights.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(weights[i], literal_weight(d, asked[i])) << i;
        EXPECT_EQ(effective_destination_priority_weight(d, asked[i]), weights[i]) << i;
        EXPECT_EQ(facts.effective_priority_weight(asked[i]), weights[i]) << i;
    }
    EXPECT_EQ(weights[4], 1.0f);  // unknown, in no group
    EXPECT_TRUE(effective_destination_priority_weights(d, {}).empty());
}

TEST(EffectiveWeight, TheFirstRuleThatAppliesGivesAMessageItsWeight) {
    Project p;
    DestinationDictionary& d = p.model.destination_dictionary_mut();
    const DestinationGroupId inactive = add_group(d, 80, false);
    const DestinationGroupId active = add_group(d, 30, true);
    const DestinationId low = add_destination(d, 10);
    d.add_membership({inactive, low});
    d.add_membership({active, low});
    const DestinationId missing = DestinationId::new_v4();
    d.add_membership({active, missing});
    const SignFaceRef face{p.sign(1), 0};
    PathPointId bound = p.point(1, "Bound");
    PathPointId missing_bound = p.point(2, "Gone");
    const PathPointId plain = p.point(3, "Plain");
    for (auto [point, destination] : {std::pair{bound, low}, std::pair{missing_bound, missing}}) {
        auto index = p.model.pathpoint_index_by_id(point);
        (*p.model.pathpoint_mut(*index))->destination_id = destination;
    }
    auto weight = [&](const SignMsgType& m) {
        return sign_message_effective_weight(d, p.model.paths, p.model.pathpoint_id_map, m);
    };

    SignMsgDirAuto routed;
    routed.sfk = face;
    routed.target_point = bound;
    routed.destination_display_ref = DestinationNodeRef::group(inactive);
    routed.order_provenance = RoutedMessageOrderProvenance::create({bound}, 4.5f);
    EXPECT_EQ(weight({routed}), 4.5f);  // provenance first
    routed.order_provenance.reset();
    EXPECT_EQ(weight({routed}), 80.0f);  // a group's own weight, active or not
    routed.destination_display_ref = DestinationNodeRef::destination(low);
    EXPECT_EQ(weight({routed}), 30.0f);  // raised by the active group only
    routed.destination_display_ref = DestinationNodeRef::destination(DestinationId::new_v4());
    EXPECT_EQ(weight({routed}), 30.0f);  // an unknown reference falls to the target point
    routed.target_point = plain;
    EXPECT_EQ(weight({routed}), 50.0f);

    SignMsgIdAuto id;
    id.sfk = face;
    id.target_point = missing_bound;
    EXPECT_EQ(weight({id}), 30.0f);  // 1.0 for a destination the dictionary lacks, raised
    id.target_point = PathPointId::new_v4();
    EXPECT_EQ(weight({id}), 50.0f);

    SignMsgManual manual;
    manual.sfk = face;
    EXPECT_EQ(weight({manual}), 50.0f);
    manual.target_point = bound;
    EXPECT_EQ(weight({manual}), 30.0f);
    manual.source = DestinationNodeRef::group(active);
    EXPECT_EQ(weight({manual}), 30.0f);
}

}  // namespace

}  // namespace effective_weight_test
