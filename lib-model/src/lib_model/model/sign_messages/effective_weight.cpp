#include "lib_model/model/sign_messages/effective_weight.hpp"

#include <algorithm>
#include <optional>

#include "lib_model/model/path_network.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model::sign_messages {

using dest_dict::model::DestinationDictionary;
using dest_dict::model::DestinationNodeRef;
using namespace sign_msg;

namespace {

std::optional<float> weight_of_reference(const DestinationDictionary& dictionary, const DestinationNodeRef& ref) {
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        if (dictionary.find_destination(destination->id) == nullptr) return std::nullopt;
        return effective_destination_priority_weight(dictionary, destination->id);
    }
    if (const auto* group_ref = ref.get_if<DestinationNodeRef::Group>()) {
        if (const auto* group = dictionary.find_group(group_ref->id)) return static_cast<float>(group->weight);
    }
    return std::nullopt;
}

std::optional<float> weight_of_target(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                      const path::PathPointIdMap& ids, const PathPointId& point) {
    auto found = path_network::pathpoint_by_id(paths, ids, point);
    if (!found || !(*found)->destination_id) return std::nullopt;
    return effective_destination_priority_weight(dictionary, *(*found)->destination_id);
}

}  // namespace

float effective_destination_priority_weight(const DestinationDictionary& dictionary, const DestinationId& destination) {
    const auto* record = dictionary.find_destination(destination);
    float weight = record != nullptr ? static_cast<float>(record->weight) : 1.0f;
    for (const auto& group_id : dictionary.group_ids_for_destination(destination)) {
        const auto* group = dictionary.find_group(group_id);
        if (group != nullptr && group->is_active) weight = std::max(weight, static_cast<float>(group->weight));
    }
    return weight;
}

float sign_message_effective_weight(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                    const path::PathPointIdMap& pathpoint_id_map, const SignMsgType& message) {
    auto by_reference_then_target = [&](const std::optional<DestinationNodeRef>& ref,
                                        const std::optional<PathPointId>& target) {
        if (ref) {
            if (auto w = weight_of_reference(dictionary, *ref)) return *w;
        }
        if (target) {
            if (auto w = weight_of_target(dictionary, paths, pathpoint_id_map, *target)) return *w;
        }
        return kUnresolvedMessageWeight;
    };
    return std::visit(lib_utils::overloaded{
                          [&](const SignMsgIdAuto& m) { return by_reference_then_target(std::nullopt, m.tp_idx); },
                          [&](const SignMsgManual& m) { return by_reference_then_target(m.source, m.tp_idx); },
                          [&](const auto& routed) {
                              if (routed.order_provenance) return routed.order_provenance->priority_weight;
                              return by_reference_then_target(routed.destination_display_ref, routed.tp_idx);
                          },
                      },
                      message.kind);
}

}  // namespace lib_model::model::sign_messages
