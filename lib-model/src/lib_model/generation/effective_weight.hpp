#pragma once
// The two weight rules that message ordering and generation share: the priority weight
// of a destination and the effective weight of a sign message (the weight messages are
// sorted by).
//
// Destination: its own `weight` (1.0 when the dictionary lacks it), raised to the
// weight of every active group that lists it as a direct member.
// Message, the first rule that applies: the priority weight of a routed message's order
// provenance; the message's destination reference (display reference, or a manual
// message's source) when the dictionary holds it (a destination's priority weight, a
// group's own weight, active or not); the priority weight of the destination bound to
// its target point (a manual message's when it names one) when the point exists and
// has one; otherwise 50.0. Never fails.
//
// A destination's weight takes one pass over the membership rows; callers that need the
// weights of several messages at once take each message's `MessageWeightSource` and
// then `effective_destination_priority_weights` of all their destinations in one pass.

#include <optional>
#include <span>
#include <vector>

#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/path/path_graph.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::model::sign_messages {

// The weight of a message that resolves to nothing.
inline constexpr float kUnresolvedMessageWeight = 50.0f;

float effective_destination_priority_weight(const dest_dict::model::DestinationDictionary& dictionary,
                                            const DestinationId& destination);
// The same for each of `destinations`, in their order, with one pass over the rows.
std::vector<float> effective_destination_priority_weights(const dest_dict::model::DestinationDictionary& dictionary,
                                                          std::span<const DestinationId> destinations);

// Where a message's effective weight comes from: a weight of its own (provenance,
// group, or the weight of a message that resolves to nothing), or the priority weight
// of a destination.
struct MessageWeightSource {
    float weight = kUnresolvedMessageWeight;
    std::optional<DestinationId> destination;  // set: the weight is this destination's

    bool operator==(const MessageWeightSource&) const = default;
};

// The weight source a destination reference gives on its own (a recorded destination,
// a recorded group's weight), none when it names nothing recorded.
std::optional<MessageWeightSource> reference_weight_source(const dest_dict::model::DestinationDictionary& dictionary,
                                                           const dest_dict::model::DestinationNodeRef& ref);
// The destination bound to the target point, none when the point is missing or has none.
std::optional<DestinationId> target_weight_destination(const path::PathGraph& paths,
                                                       const path::PathPointIdMap& pathpoint_id_map,
                                                       PathPointId point);

// `sign_message_weight_source` with its two look-ups given (`reference_weight_source`
// and `target_weight_destination` of the message's reference and point), for callers
// that keep their answers.
template <class ByReference, class ByTarget>
MessageWeightSource sign_message_weight_source_with(const sign_msg::SignMsgType& message, ByReference&& by_reference,
                                                    ByTarget&& by_target) {
    auto by_reference_then_target = [&](const std::optional<dest_dict::model::DestinationNodeRef>& ref,
                                        const std::optional<PathPointId>& target) -> MessageWeightSource {
        if (ref) {
            if (std::optional<MessageWeightSource> source = by_reference(*ref)) return *source;
        }
        if (target) {
            if (std::optional<DestinationId> destination = by_target(*target)) {
                return MessageWeightSource{0.0f, *destination};
            }
        }
        return MessageWeightSource{};
    };
    if (const auto* m = message.get_if<sign_msg::SignMsgIdAuto>()) {
        return by_reference_then_target(std::nullopt, m->target_point);
    }
    if (const auto* m = message.get_if<sign_msg::SignMsgManual>()) return by_reference_then_target(m->source, m->target_point);
    if (const auto* m = message.get_if<sign_msg::SignMsgDirAuto>()) {
        if (m->order_provenance) return MessageWeightSource{m->order_provenance->priority_weight, std::nullopt};
        return by_reference_then_target(m->destination_display_ref, m->target_point);
    }
    const auto& m = std::get<sign_msg::SignMsgNavAuto>(message.kind);
    if (m.order_provenance) return MessageWeightSource{m.order_provenance->priority_weight, std::nullopt};
    return by_reference_then_target(m.destination_display_ref, m.target_point);
}

MessageWeightSource sign_message_weight_source(const dest_dict::model::DestinationDictionary& dictionary,
                                               const path::PathGraph& paths,
                                               const path::PathPointIdMap& pathpoint_id_map,
                                               const sign_msg::SignMsgType& message);

float sign_message_effective_weight(const dest_dict::model::DestinationDictionary& dictionary,
                                    const path::PathGraph& paths, const path::PathPointIdMap& pathpoint_id_map,
                                    const sign_msg::SignMsgType& message);

}  // namespace lib_model::model::sign_messages
