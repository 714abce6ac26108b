#pragma once
// Reordering the shown messages of one sign face: the arithmetic of a drop or a move
// and the one command every reorder sends.
//
// A reorder is always the complete order of the face's shown messages, turned into
// their order identities and sent as the face's manual order (`SetSignFaceMessageOrder`).
// `build_complete_message_order_command` refuses, with an English error the caller
// logs as "Unable to reorder sign message: {}":
//   "Sign face message order cannot currently be changed"      (the model refuses)
//   "Current order is not a complete valid visible-message order" (identity problems,
//                                                                  another count)
//   "Current order contains a duplicate message"
//   "Current order contains a message outside this sign face"
//   "Current order omits visible messages from this sign face"
//
// Drop arithmetic: the pointer over the upper half of a row inserts before it, over the
// lower half (its middle included) after it; the insertion index counts positions
// before the dragged message is taken out.

#include <cstddef>
#include <optional>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_utils/error.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::sign_messages {

struct MessageOrderInsertion {
    std::size_t index = 0;
    float line_y = 0.0f;

    bool operator==(const MessageOrderInsertion&) const = default;
};

// Where a message dropped on the row of `row_key` goes; none when the pointer is
// outside the row (edges count as inside) or the key is not exactly once in the order.
[[nodiscard]] std::optional<MessageOrderInsertion> message_order_insertion_for_row(
    const std::vector<lib_model::SignMsgKey>& authoritative_order, const lib_model::SignMsgKey& row_key,
    const lib_geometry::Rect& row_rect, lib_geometry::Pos2 pointer);

// The order after moving `dragged` to insertion `index`; none when that changes
// nothing or cannot be done (index beyond the end, the key absent or repeated).
[[nodiscard]] std::optional<std::vector<lib_model::SignMsgKey>> order_after_drop(
    const std::vector<lib_model::SignMsgKey>& order, const lib_model::SignMsgKey& dragged, std::size_t index);

// The order after moving `key` one place up (towards the start) or down; none at the
// ends or when the key is absent or repeated.
[[nodiscard]] std::optional<std::vector<lib_model::SignMsgKey>> order_after_move(
    const std::vector<lib_model::SignMsgKey>& order, const lib_model::SignMsgKey& key, bool down);

[[nodiscard]] lib_utils::Result<lib_model::commands::sign::SignCmd> build_complete_message_order_command(
    const lib_model::model::Model& model, const lib_model::SignFaceRef& face,
    const std::vector<lib_model::SignMsgKey>& ordered_keys);

}  // namespace lib_gui::editors::sign_messages
