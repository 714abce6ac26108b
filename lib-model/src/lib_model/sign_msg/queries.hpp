#pragma once
// What the model asks of its sign messages beyond the map's own operations: the
// counts of shown manual messages that message capacities subtract, and the text a
// message shows. The model forwards its own operations of the same names here, passing
// the few parts of itself that they need.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib_i18n/message_id.hpp"
#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign_msg/sign_msg_map.hpp"

namespace lib_model::sign_msg {

// What a message without content shows: "Unknown target point".
inline constexpr lib_i18n::MessageId kUnknownTargetPointText = "report-unknown-target";

// The number of shown (`selected`) manual messages on any face of `sign`.
std::size_t selected_manual_message_count_for_sign(const SignMsgMap& messages, SignKey sign);
// The number of shown manual messages on exactly `face`.
std::size_t selected_manual_message_count_for_signface(const SignMsgMap& messages, const SignFaceRef& face);

// The label of a destination or destination group, none when it cannot be resolved.
using DestinationLabel = std::function<std::optional<std::string>(const DestinationNodeRef&)>;

// The parts of a path point that name what a message to it shows.
struct TargetPoint {
    std::string_view name;
    std::optional<DestinationId> destination_id;  // the destination bound to the point
};

// What a message to a target point shows when it names nothing of its own: the label of
// the point's bound destination when that resolves, else the point's name trimmed of
// white space, none when that is empty or the point was not found (`point` empty).
std::optional<std::string> signmsg_target_content(const std::optional<TargetPoint>& point,
                                                  const DestinationLabel& label);

// The target content of a path point by id (`signmsg_target_content` with the point
// looked up).
using TargetContent = std::function<std::optional<std::string>(PathPointId)>;

// The display text of a message: a direction or navigation message shows the label of
// its display reference when that resolves, else its target point's content; an
// identification message its target point's content; a manual message the label of its
// source when that resolves, else its target point's content when it names one, else
// nothing.
std::optional<std::string> sign_message_content(const SignMsgType& message, const DestinationLabel& label,
                                                const TargetContent& target_content);

}  // namespace lib_model::sign_msg
