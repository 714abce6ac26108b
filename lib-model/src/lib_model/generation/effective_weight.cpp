#include "lib_model/generation/effective_weight.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "lib_model/model/path_network.hpp"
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

float effective_destination_priority_weight(const DestinationDictionary& dictionary, const DestinationId& destination) {
    return effective_destination_priority_weights(dictionary, std::span(&destination, 1)).front();
}

std::vector<float> effective_destination_priority_weights(const DestinationDictionary& dictionary,
                                                          std::span<const DestinationId> destinations) {
    std::vector<DestinationId> wanted(destinations.begin(), destinations.end());
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<float> weights;
    weights.reserve(wanted.size());
    for (const DestinationId& id : wanted) weights.push_back(own_weight(dictionary, id));
    if (!wanted.empty()) {
        // A bit for each value of the ids' last 12 bits (random in every generated id):
        // almost every row fails this test with two byte loads, so the pass is bounded by
        // reading the rows, four at a time.
        std::array<std::uint64_t, 64> filter{};
        auto slot = [](const DestinationId& id) {
            std::uint16_t last;
            std::memcpy(&last, id.uuid().bytes().data() + 14, sizeof last);
            return static_cast<unsigned>(last & 0x0fff);
        };
        auto passes = [&](const DestinationGroupMembership& row) {
            const unsigned s = slot(row.dest_id);
            return (filter[s >> 6] >> (s & 63)) & 1;
        };
        for (const DestinationId& id : wanted) {
            const unsigned s = slot(id);
            filter[s >> 6] |= std::uint64_t{1} << (s & 63);
        }
        auto take = [&](const DestinationGroupMembership& row) {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), row.dest_id);
            if (at == wanted.end() || !(*at == row.dest_id)) return;
            const auto* group = dictionary.find_group(row.group_id);
            if (group == nullptr || !group->is_active) return;
            float& weight = weights[static_cast<std::size_t>(at - wanted.begin())];
            weight = std::max(weight, static_cast<float>(group->weight));
        };
        const std::span<const DestinationGroupMembership> rows(dictionary.memberships);
        std::size_t i = 0;
        for (; i + 4 <= rows.size(); i += 4) {
            if ((passes(rows[i]) | passes(rows[i + 1]) | passes(rows[i + 2]) | passes(rows[i + 3])) == 0) continue;
            for (std::size_t j = i; j < i + 4; ++j) {
                if (passes(rows[j])) take(rows[j]);
            }
        }
        for (; i < rows.size(); ++i) {
            if (passes(rows[i])) take(rows[i]);
        }
    }
    std::vector<float> result;
    result.reserve(destinations.size());
    for (const DestinationId& id : destinations) {
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), id);
        result.push_back(weights[static_cast<std::size_t>(at - wanted.begin())]);
    }
    return result;
}

MessageWeightSource sign_message_weight_source(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                               const path::PathPointIdMap& pathpoint_id_map,
                                               const SignMsgType& message) {
    auto by_reference_then_target = [&](const std::optional<DestinationNodeRef>& ref,
                                        const std::optional<PathPointId>& target) {
        if (ref) {
            if (auto source = source_of_reference(dictionary, *ref)) return *source;
        }
        if (target) {
            auto found = path_network::pathpoint_by_id(paths, pathpoint_id_map, *target);
            if (found && (*found)->destination_id) return MessageWeightSource{0.0f, (*found)->destination_id};
        }
        return MessageWeightSource{};
    };
    return std::visit(
        lib_utils::overloaded{
            [&](const SignMsgIdAuto& m) { return by_reference_then_target(std::nullopt, m.target_point); },
            [&](const SignMsgManual& m) { return by_reference_then_target(m.source, m.target_point); },
            [&](const auto& routed) {
                if (routed.order_provenance) {
                    return MessageWeightSource{routed.order_provenance->priority_weight, std::nullopt};
                }
                return by_reference_then_target(routed.destination_display_ref, routed.target_point);
            },
        },
        message.kind);
}

float sign_message_effective_weight(const DestinationDictionary& dictionary, const path::PathGraph& paths,
                                    const path::PathPointIdMap& pathpoint_id_map, const SignMsgType& message) {
    const MessageWeightSource source = sign_message_weight_source(dictionary, paths, pathpoint_id_map, message);
    if (source.destination) return effective_destination_priority_weight(dictionary, *source.destination);
    return source.weight;
}

}  // namespace lib_model::model::sign_messages
