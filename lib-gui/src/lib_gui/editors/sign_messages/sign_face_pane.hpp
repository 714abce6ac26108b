#pragma once
// The sign-face pane: the inspector table of one face of the selected sign, in a dock
// tab titled "pane-signface" with the face's name.
//
// The pane follows the bus. In one batch of messages the last one that decides wins:
// a sign selection shows the sign's preferred face (unless a face selection came
// earlier in the batch), a face selection that face, a created sign its preferred face,
// a removed sign clears the pane when its face was on it, an updated sign or changed
// texts show the same face again. While the model is busy (regenerating, deleting
// messages, changing a level's path network) the face is put aside and the pane is
// empty; afterwards it comes back (after a regeneration of one sign: that sign's
// preferred face). A face put aside that no longer exists when it comes back gives way
// to its sign's preferred face. Every change of face resets the table (selection,
// pointer and drag state, the announced hover, the dialog) and rebuilds its rows.

#include <optional>
#include <string>

#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::sign_messages {

class SignFaceTabVc {
public:
    // Registers two messengers: the first goes to the table, the second stays here.
    SignFaceTabVc(ModelHandle model, SettingsHandle settings, lib_model::messenger::MsgDispatcher& dispatcher,
                  std::optional<SignFaceRef> face = std::nullopt);

    // The tab's name for "pane-signface": "pane-no-selection" without a face (or sign,
    // or type); a fingerpost's id code and face suffix; else the face's display code.
    std::string signface_id(const lib_i18n::UiContext& ui) const;
    // Once per frame: the bus messages, then the table when there is a face.
    void show_ui(Context& ctx);
    void check_and_handle_messages();

    // The least width of the pane that shows the last frame's table with its toolbar
    // whole: with every column side by side, or (`header_width`) with the columns up to
    // the Message column whole, the table scrolling sideways to the others, as the last
    // frame that drew a face needed it (0 before the first).
    float columns_width() const;
    float header_width() const;

    const std::optional<SignFaceRef>& face() const { return face_; }
    const std::optional<SignFaceRef>& saved_face() const { return saved_face_; }
    SignInspectorTable& table() { return table_; }

private:
    void show_face(std::optional<SignFaceRef> face);
    // The pane's width for columns that need `columns` and the toolbar.
    float least_width(float columns) const;

    ModelHandle model_;
    SignInspectorTable table_;
    Messenger messenger_;
    std::optional<SignFaceRef> face_;
    std::optional<SignFaceRef> saved_face_;
    // The pane's width beside the table's room, in the last frame that drew a face.
    float chrome_width_ = 0.0f;
};

}  // namespace lib_gui::editors::sign_messages
