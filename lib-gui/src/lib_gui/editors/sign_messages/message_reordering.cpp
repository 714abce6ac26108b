/*
 * Turns a pointer position or a step up or down into a new complete message order, and that order
 * into a command. A drop goes through `message_order_insertion_for_row` to get an index and
 * `order_after_drop` to apply it, while `order_after_move` swaps two neighbours. These functions
 * work on plain key lists, keep no state and return a new list, leaving the input as it was. Just
 * the last step, `build_complete_message_order_command`, consults the model, and it accepts
 * nothing but a full order of the face's visible messages.
 */
#include "lib_gui/editors/sign_messages/message_reordering.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "lib_model/model/model.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

using lib_model::SignMsgKey;

// The position of the key when it occurs exactly once.
std::optional<std::size_t> single_position(const std::vector<SignMsgKey>& order, const SignMsgKey& key) {
    // The second search starts behind the first hit, so a repeated key gives none: its position
    // would be ambiguous and a move could shift the wrong entry.
    const auto first = std::ranges::find(order, key);
    if (first == order.end()) return std::nullopt;
    if (std::find(std::next(first), order.end(), key) != order.end()) return std::nullopt;
    return static_cast<std::size_t>(first - order.begin());
}

}  // namespace

std::optional<MessageOrderInsertion> message_order_insertion_for_row(const std::vector<SignMsgKey>& authoritative_order,
                                                                     const SignMsgKey& row_key,
                                                                     const lib_geometry::Rect& row_rect,
                                                                     lib_geometry::Pos2 pointer) {
    // Written as a negated "inside" test, so a NaN coordinate counts as outside too.
    if (!(row_rect.min.x <= pointer.x && pointer.x <= row_rect.max.x && row_rect.min.y <= pointer.y &&
          pointer.y <= row_rect.max.y)) {
        return std::nullopt;
    }
    const auto p = single_position(authoritative_order, row_key);
    if (!p) return std::nullopt;
    // For a row from y 100 to 120 at position 3, a pointer at 109 gives index 3 with the line at
    // 100, and one at 110 gives index 4 with the line at 120.
    if (pointer.y < (row_rect.min.y + row_rect.max.y) * 0.5f) return MessageOrderInsertion{*p, row_rect.min.y};
    return MessageOrderInsertion{*p + 1, row_rect.max.y};
}

std::optional<std::vector<SignMsgKey>> order_after_drop(const std::vector<SignMsgKey>& order, const SignMsgKey& dragged,
                                                        std::size_t index) {
    // An index equal to the size is valid and means behind the last message.
    if (index > order.size()) return std::nullopt;
    const auto f = single_position(order, dragged);
    if (!f) return std::nullopt;
    // Taking the message out shifts everything behind it one place forward. In A B C D, dragging B
    // (position 1) to index 3 gives t = 2 and the order A C B D. Indices 1 and 2 both give t = 1,
    // its present place, so nothing changes.
    const std::size_t t = *f < index ? index - 1 : index;
    if (t == *f) return std::nullopt;
    std::vector<SignMsgKey> moved = order;
    moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(*f));
    moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(t), dragged);
    return moved;
}

std::optional<std::vector<SignMsgKey>> order_after_move(const std::vector<SignMsgKey>& order, const SignMsgKey& key,
                                                        bool down) {
    const auto j = single_position(order, key);
    if (!j) return std::nullopt;
    // Tested before the swap below, which would otherwise reach past the last entry or, going up
    // from 0, wrap the unsigned index.
    if (down ? *j + 1 >= order.size() : *j == 0) return std::nullopt;
    std::vector<SignMsgKey> swapped = order;
    std::swap(swapped[*j], swapped[down ? *j + 1 : *j - 1]);
    return swapped;
}

lib_utils::Result<lib_model::commands::sign::SignCmd> build_complete_message_order_command(
    const lib_model::model::Model& model, const lib_model::SignFaceRef& face, const std::vector<SignMsgKey>& ordered_keys) {
    if (!model.can_reorder_signface_messages(face)) {
        return lib_utils::fail("Sign face message order cannot currently be changed");
    }
    const auto validation = model.signface_visible_message_order_identity_validation(face);
    if (!validation.diagnostics.empty() || validation.entries.size() != ordered_keys.size()) {
        return lib_utils::fail("Current order is not a complete valid visible-message order");
    }
    std::map<SignMsgKey, lib_model::message_sorting::MessageOrderIdentity, lib_model::sign_msg::SignMsgKeyOrder> identities;
    for (const auto& entry : validation.entries) identities.emplace(entry.sign_msg_key, entry.identity);
    std::set<SignMsgKey, lib_model::sign_msg::SignMsgKeyOrder> seen;
    std::vector<lib_model::message_sorting::MessageOrderIdentity> order;
    order.reserve(ordered_keys.size());
    for (const auto& key : ordered_keys) {
        // Checked before the look-up, because a used identity is erased below and a repeated key
        // would then be reported as being outside the face.
        if (!seen.insert(key).second) return lib_utils::fail("Current order contains a duplicate message");
        const auto it = identities.find(key);
        if (it == identities.end()) return lib_utils::fail("Current order contains a message outside this sign face");
        order.push_back(std::move(it->second));
        identities.erase(it);
    }
    if (!identities.empty()) return lib_utils::fail("Current order omits visible messages from this sign face");
    return lib_model::commands::sign::SignCmd::set_sign_face_message_order(model, face, std::move(order));
}

}  // namespace lib_gui::editors::sign_messages
