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

MessageWeightSource sign_message_weight_source(const dest_dict::model::DestinationDictionary& dictionary,
                                               const path::PathGraph& paths,
                                               const path::PathPointIdMap& pathpoint_id_map,
                                               const sign_msg::SignMsgType& message);

float sign_message_effective_weight(const dest_dict::model::DestinationDictionary& dictionary,
                                    const path::PathGraph& paths, const path::PathPointIdMap& pathpoint_id_map,
                                    const sign_msg::SignMsgType& message);

}  // namespace lib_model::model::sign_messages
