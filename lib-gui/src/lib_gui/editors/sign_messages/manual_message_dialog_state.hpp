#pragma once
// The state the manual message dialog edits: whether it creates a message or edits the
// stored manual message with a key, and the values the message will carry. Nothing
// reaches the model before the user confirms (manual_message_dialog.hpp).
//
// `message_to_save`: a new message names the chosen destination with the chosen
// direction and no legacy text, target point or distance. An edited message keeps its
// legacy text, target-point link and distance while its destination stays the same;
// choosing another destination clears them (distance 0).

#include <optional>
#include <variant>

#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_gui::editors::sign_messages {

struct ManualMessageDialogMode {
    struct New {
        bool operator==(const New&) const = default;
    };
    struct Edit {
        lib_model::SignMsgKey key;
        bool operator==(const Edit&) const = default;
    };
    std::variant<New, Edit> kind;

    const lib_model::SignMsgKey* edited_key() const {
        const auto* edit = std::get_if<Edit>(&kind);
        return edit ? &edit->key : nullptr;
    }
    bool operator==(const ManualMessageDialogMode&) const = default;
};

struct ManualMessageDialogState {
    ManualMessageDialogMode mode;
    bool selected = true;
    std::optional<lib_model::dest_dict::model::DestinationNodeRef> source;
    std::optional<lib_model::sign::sign_type::enums::Direction> direction;
    lib_model::SignFaceRef face;

    bool operator==(const ManualMessageDialogState&) const = default;
};

// The message the dialog writes; `stored` is the edited message as the model holds it
// (none for a new message).
[[nodiscard]] lib_model::sign_msg::SignMsgManual message_to_save(const ManualMessageDialogState& state,
                                                                 const lib_model::sign_msg::SignMsgManual* stored);

}  // namespace lib_gui::editors::sign_messages
