/*
 * Works out the weight that ranks a destination or a sign message. A destination's weight is its
 * own, raised by any heavier active group it belongs to. A message is first reduced to a source,
 * which is either a fixed weight or a destination whose weight is then looked up in the
 * dictionary. The functions keep no state and take the dictionary, graph and id map as arguments,
 * so each call reflects their current content.
 */
#include "lib_model/model/sign_messages/effective_weight.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "lib_model/model/path_network.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model::sign_messages {

using dest_dict::model::DestinationDictionary;
using dest_dict::model::DestinationNodeRef;
using namespace sign_msg;

namespace {

// A destination without a record counts as 1, so an unknown id still has a usable weight.
float own_weight(const DestinationDictionary& dictionary, const DestinationId& destination) {
    const auto* record = dictionary.find_destination(destination);
    return record != nullptr ? static_cast<float>(record->weight) : 1.0f;
}

// For a destination the 0 is only a filler: the caller sees the id and computes the weight from
// it, groups included. A group gives its own weight at once and no id. A reference whose record is
// gone gives nothing, which lets the caller fall back to the target point.
std::optional<MessageWeightSource> source_of_reference(const DestinationDictionary& dictionary,
                                                       const DestinationNodeRef& ref) {
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        if (dictionary.find_destination(destination->id) == nullptr) return std::nullopt;
        return MessageWeightSource{0.0f, destination->id};
    }
    if (const auto* group_ref = ref.get_if<DestinationNodeRef::Group>()) {
        if (const auto* group = dictionary.find_group(group_ref->id)) {
            return MessageWeightSource{static_cast<float>(group->weight), std::nullopt};
        }
    }
    return std::nullopt;
}

}  // namespace

// The batch form returns one weight per id passed in, so `front()` has an element here.
float effective_destination_priority_weight(const DestinationDictionary& dictionary, const DestinationId& destination) {
    return effective_destination_priority_weights(dictionary, std::span(&destination, 1)).front();
}

// Computes many weights in a single pass over the memberships. The result follows the order of the
// input, repeated ids included. Example: own weight 2, an active group of 5 and an inactive one of
// 9 give 5.
std::vector<float> effective_destination_priority_weights(const DestinationDictionary& dictionary,
                                                          std::span<const DestinationId> destinations) {
    std::vector<DestinationId> wanted(destinations.begin(), destinations.end());
    // Sorting and removing duplicates gives each id one slot and allows binary search; `weights`
    // runs parallel to `wanted`, so neither may be reordered after this.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<float> weights;
    weights.reserve(wanted.size());
    for (const DestinationId& id : wanted) weights.push_back(own_weight(dictionary, id));
    if (!wanted.empty()) {
        // A one-word filter on the ids' last bits passes over most rows without a search.
        std::uint64_t filter = 0;
        // Sets one bit per id, chosen by its low six bits. Low parts 5 and 70 set bits 5 and 6; a
        // row with low part 133 also maps to bit 5 and passes, so the search below must still
        // confirm the match.
        for (const DestinationId& id : wanted) filter |= std::uint64_t{1} << (id.uuid().low() & 63);
        for (const auto& row : dictionary.memberships) {
            if (((filter >> (row.dest_id.uuid().low() & 63)) & 1) == 0) continue;
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), row.dest_id);
            if (at == wanted.end() || !(*at == row.dest_id)) continue;
            const auto* group = dictionary.find_group(row.group_id);
            // A membership whose group is missing or inactive leaves the weight as it is.
            if (group == nullptr || !group->is_active) continue;
            float& weight = weights[static_cast<std::size_t>(at - wanted.begin())];
            weight = std::max(weight, static_cast<float>(group->weight));
        }
    }
    std::vector<float> result;
    result.reserve(destinations.size());
    for (const DestinationId& id : destinations) {
        // Every id was copied into `wanted`, so the search finds it and needs no end check.
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), id);
        result.push_back(weights[static_cast<std::size_t>(at - wanted.begin())]);
    }
    return result;
}

// Decides where a message's weight comes from without computing a destination's weight. The order
// is recorded provenance, then the referenced destination or group, then the target point's
// destination, then a default source.
MessageWeightSource sign_message_weight_source(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                               const path::PathPointIdMap& pathpoint_id_map,
                                               const SignMsgType& message) {
    auto by_reference_then_target = [&](const std::optional<DestinationNodeRef>& ref,
                                        const std::optional<PathPointId>& target) {
        if (ref) {
            if (auto source = source_of_reference(dictionary, *ref)) return *source;
        }
        if (target) {
            // A target that cannot be found, or has no destination, is not an error here; the
            // message just gets the default source.
            auto found = path_network::pathpoint_by_id(paths, pathpoint_id_map, *target);
            if (found && (*found)->destination_id) return MessageWeightSource{0.0f, (*found)->destination_id};
        }
        return MessageWeightSource{};
    };
    return std::visit(lib_utils::overloaded{
                          [&](const SignMsgIdAuto& m) { return by_reference_then_target(std::nullopt, m.tp_idx); },
                          [&](const SignMsgManual& m) { return by_reference_then_target(m.source, m.tp_idx); },
                          [&](const auto& routed) {
                              // The weight recorded with the message wins and is returned without
                              // a destination, so later changes to the dictionary do not affect
                              // it.
                              if (routed.order_provenance) {
                                  return MessageWeightSource{routed.order_provenance->priority_weight, std::nullopt};
                              }
                              return by_reference_then_target(routed.destination_display_ref, routed.tp_idx);
                          },
                      },
                      message.kind);
}

float sign_message_effective_weight(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                    const path::PathPointIdMap& pathpoint_id_map, const SignMsgType& message) {
    const MessageWeightSource source = sign_message_weight_source(dictionary, paths, pathpoint_id_map, message);
    // A destination takes precedence over `weight`, which is only a filler in that case.
    if (source.destination) return effective_destination_priority_weight(dictionary, *source.destination);
    return source.weight;
}

}  // namespace lib_model::model::sign_messages
