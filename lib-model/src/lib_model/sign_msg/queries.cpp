/*
 * Counts the selected manual messages of a sign or a face, and works out the text a message shows.
 * Labels and target contents come through callbacks, so these functions need no access to the
 * model itself. Texts are found by falling back: a reference's label first, then the target's
 * content, which for a point is its bound destination's label or else its trimmed name.
 */
#include "lib_model/sign_msg/queries.hpp"

#include "lib_utils/overloaded.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::sign_msg {

namespace {

std::size_t selected_manual_on(const SignMsgMap& messages, const SignFaceRef& face) {
    std::size_t count = 0;
    for (const SignMsgMap::Entry& entry : messages.entries_for_face(face)) {
        const auto* manual = entry.message->get_if<SignMsgManual>();
        // `get_if` gives null for the other kinds, so automatic messages do not count, whatever
        // their state.
        if (manual != nullptr && manual->selected) ++count;
    }
    return count;
}

std::optional<std::string> label_or_target(const std::optional<DestinationNodeRef>& ref,
                                           const std::optional<PathPointId>& target, const DestinationLabel& label,
                                           const TargetContent& target_content) {
    if (ref) {
        if (auto text = label(*ref)) return text;
    }
    // Reached without a reference, and also when the reference has no label, so an unresolved
    // reference does not hide a usable target.
    if (target) return target_content(*target);
    return std::nullopt;
}

}  // namespace

std::size_t selected_manual_message_count_for_sign(const SignMsgMap& messages, SignKey sign) {
    std::size_t count = 0;
    // The sum relies on `faces_of_sign` listing a face once; a repeated face would be counted
    // twice.
    for (const SignFaceRef& face : messages.faces_of_sign(sign)) count += selected_manual_on(messages, face);
    return count;
}

std::size_t selected_manual_message_count_for_signface(const SignMsgMap& messages, const SignFaceRef& face) {
    return selected_manual_on(messages, face);
}

std::optional<std::string> signmsg_target_content(const std::optional<TargetPoint>& point,
                                                  const DestinationLabel& label) {
    if (!point) return std::nullopt;
    if (point->destination_id) {
        if (auto text = label(DestinationNodeRef::destination(*point->destination_id))) return text;
    }
    // A name of nothing but white space becomes empty here and counts as no name.
    const std::string_view name = lib_utils::text::trim_white_space(point->name);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

std::optional<std::string> sign_message_content(const SignMsgType& message, const DestinationLabel& label,
                                                const TargetContent& target_content) {
    // The generic lambda takes the kinds not named before it. A new kind that has both
    // `destination_display_ref` and `target_point` would fall into it without a compile error.
    return std::visit(
        lib_utils::overloaded{
            [&](const SignMsgIdAuto& i) { return target_content(i.target_point); },
            [&](const SignMsgManual& m) { return label_or_target(m.source, m.target_point, label, target_content); },
            [&](const auto& routed) {
                return label_or_target(routed.destination_display_ref, routed.target_point, label, target_content);
            },
        },
        message.kind);
}

}  // namespace lib_model::sign_msg
