/*
 * Works out the weights that messages are ordered by, in two stages. A message is first resolved
 * to a source, which holds either a finished weight or the id of a destination whose weight is
 * still to be computed. Such an id then goes through a pass over the membership rows, which
 * combines the destination's own weight with those of its active groups. Keeping the stages apart
 * lets a caller resolve many messages first and pay for one pass over the rows. Nothing is kept
 * between calls.
 */
#include "lib_model/generation/effective_weight.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "lib_model/model/path_network.hpp"
#include "lib_model/planner/id_index.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model::sign_messages {

using dest_dict::model::DestinationDictionary;
using dest_dict::model::DestinationGroupMembership;
using dest_dict::model::DestinationNodeRef;
using namespace sign_msg;

namespace {

float own_weight(const DestinationDictionary& dictionary, const DestinationId& destination) {
    const auto* record = dictionary.find_destination(destination);
    return record != nullptr ? static_cast<float>(record->weight) : 1.0f;
}

// None covers both an empty match and a reference to something unrecorded, so the caller can fall
// back to the target point.
std::optional<MessageWeightSource> source_of_reference(const DestinationDictionary& dictionary,
                                                       const DestinationNodeRef& ref) {
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        if (dictionary.find_destination(destination->id) == nullptr) return std::nullopt;
        // The 0.0 only fills the field: with a destination set, the weight has to be computed from
        // that id.
        return MessageWeightSource{0.0f, destination->id};
    }
    if (const auto* group_ref = ref.get_if<DestinationNodeRef::Group>()) {
        if (const auto* group = dictionary.find_group(group_ref->id)) {
            // The group's activity is not checked here, unlike in the pass over the rows, where an
            // inactive group raises nothing.
            return MessageWeightSource{static_cast<float>(group->weight), std::nullopt};
        }
    }
    return std::nullopt;
}

}  // namespace

float effective_destination_priority_weight(const DestinationDictionary& dictionary, const DestinationId& destination) {
    // front() is valid because the result has one entry per input, here exactly one.
    return effective_destination_priority_weights(dictionary, std::span(&destination, 1)).front();
}

std::vector<float> effective_destination_priority_weights(const DestinationDictionary& dictionary,
                                                          std::span<const DestinationId> destinations) {
    // Each distinct destination numbered once, with its own weight; the rows then raise
    // the weights of the numbered ones, each row's group looked up once per call.
    lib_model::messaging::IdIndex<DestinationId> wanted;
    std::vector<std::uint32_t> number_of_input;
    number_of_input.reserve(destinations.size());
    std::vector<float> weights;
    for (const DestinationId& id : destinations) {
        const std::uint32_t number = wanted.insert(id);
        // A number equal to the size means the id is new, so weights stays indexed by number.
        // Inputs A, B, A get the numbers 0, 1, 0: two weights are stored and three are returned.
        if (number == weights.size()) weights.push_back(own_weight(dictionary, id));
        number_of_input.push_back(number);
    }
    if (!weights.empty()) {
        // A looked-up group's weight, absent when it is missing or inactive.
        lib_model::messaging::IdIndex<DestinationGroupId> seen_groups;
        std::vector<std::optional<float>> group_weights;
        for (const DestinationGroupMembership& row : dictionary.memberships) {
            const std::uint32_t number = wanted.find(row.dest_id);
            // Rows of destinations nobody asked for are skipped before their group is looked up.
            if (number == lib_model::messaging::IdIndex<DestinationId>::kNone) continue;
            const std::uint32_t group_number = seen_groups.insert(row.group_id);
            if (group_number == group_weights.size()) {
                const auto* group = dictionary.find_group(row.group_id);
                // An absent weight is stored too, so that group_weights keeps one slot per group
                // number and a missing group is not searched for again.
                group_weights.push_back(group != nullptr && group->is_active
                                            ? std::optional<float>(static_cast<float>(group->weight))
                                            : std::nullopt);
            }
            if (const auto& group_weight = group_weights[group_number]) {
                float& weight = weights[number];
                // Taking the maximum makes row order and repeated rows irrelevant, and a group can
                // never lower a weight. An own weight of 20 with active groups of 10 and 35 and an
                // inactive one of 90 gives 35.
                weight = std::max(weight, *group_weight);
            }
        }
    }
    std::vector<float> result;
    result.reserve(destinations.size());
    for (const std::uint32_t number : number_of_input) result.push_back(weights[number]);
    return result;
}

std::optional<MessageWeightSource> reference_weight_source(const DestinationDictionary& dictionary,
                                                           const DestinationNodeRef& ref) {
    return source_of_reference(dictionary, ref);
}

std::optional<DestinationId> target_weight_destination(const path::PathGraph& paths,
                                                       const path::PathPointIdMap& pathpoint_id_map,
                                                       PathPointId point) {
    // A missing point and a point without a destination give the same answer, so either way the
    // message ends at the default weight.
    auto found = path_network::pathpoint_by_id(paths, pathpoint_id_map, point);
    if (!found) return std::nullopt;
    return (*found)->destination_id;
}

MessageWeightSource sign_message_weight_source(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                               const path::PathPointIdMap& pathpoint_id_map,
                                               const SignMsgType& message) {
    return sign_message_weight_source_with(
        message, [&](const DestinationNodeRef& ref) { return source_of_reference(dictionary, ref); },
        [&](PathPointId point) { return target_weight_destination(paths, pathpoint_id_map, point); });
}

float sign_message_effective_weight(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                    const path::PathPointIdMap& pathpoint_id_map, const SignMsgType& message) {
    const MessageWeightSource source = sign_message_weight_source(dictionary, paths, pathpoint_id_map, message);
    // The destination has to be tested first, since source.weight is only a filler when one is
    // set.
    if (source.destination) return effective_destination_priority_weight(dictionary, *source.destination);
    return source.weight;
}

}  // namespace lib_model::model::sign_messages
