#pragma once
// The Sign Type Manager: the floating window in which the planner lists the project's
// sign types (in collation order of their codes), adds, clones and deletes them, and
// edits one at a time: on the left the list with Add, Clone and Delete; on the right
// the new-type form (category, code, face configuration) or the selected type's details
// (list.cpp, details.cpp) followed by the face editor and Save / Cancel.
//
// It never writes the model: it reads it under the read lock while a frame is built,
// keeps a working copy of the selected type between frames, and sends `ModelCmd`s on
// its own messenger; the project runs them on a later frame. It follows changes made
// elsewhere (undo, redo, other windows, a sign selected in a plan) through the bus.
// While the details hold unsaved edits (or a numeric field a half-typed number) the
// list is disabled: the planner saves or cancels first. A working copy reloaded because
// of a bus message first drops the manager's half-typed numbers.
//
// The manager's scope id, "sign_type_manager_window" paired with the model handle's
// identity, is its window id and the id of its numeric-input scope. The new-project
// configurator embeds the body (`show_ui`) without the window. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib_gui/editors/sign_type_editor/sign_face_editor/sign_face_editor.hpp"
#include "lib_gui/editors/sign_type_editor/sign_type_order.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/presentation/project_presentation.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/expected.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors::sign_type_editor {

using lib_model::SignTypeKey;
using lib_model::commands::ModelHandle;
using lib_model::messenger::Messenger;
using lib_model::messenger::MsgDispatcher;
using lib_model::model::SignTypeCodeCheckError;
using lib_model::project_presentation::SignDimensionUnit;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign::sign_type::SignType;
using lib_settings::style::StyleSettings;
using sign_face_editor::SignFaceEditor;
using SettingsHandle = lib_utils::Shared<lib_settings::settings::Settings>;
using CodeCheck = lib_utils::Expected<std::string, SignTypeCodeCheckError>;

// The new-type form's state: the chosen category, the code being typed (a proposal at
// first) and the chosen face configuration.
struct NewSignTypeDraft {
    SignCategory category = SignCategory::Direction;
    std::string code;
    FaceConfiguration face_configuration = FaceConfiguration::SingleSided;
    bool operator==(const NewSignTypeDraft&) const = default;
};

class SignTypeEditor {
public:
    // Registers the manager's messenger and selects the first type in collation order.
    SignTypeEditor(ModelHandle model, SettingsHandle settings, MsgDispatcher& dispatcher);

    // The window while `open`; closing it drops the manager's half-typed numbers.
    void show_window(Context& ctx, bool& open);
    // The body: takes the bus messages, then draws inside the numeric-input scope.
    void show_ui(Context& ctx);

    // Shows `key` (none: the first type in collation order) and loads its working copy.
    void select_signtype(std::optional<SignTypeKey> key);
    // Sends the working copy as the selected type's update.
    void save_details();

    // The list's buttons and the form's actions (what the controls do).
    void add();                 // opens the new-type form
    void clone_selected();      // a copy of the selected type, selected once created
    void delete_selected();     // removes the selected type; the first type is selected at once
    void cancel_details(Context& ctx);  // drops unsaved edits
    void choose_new_category(SignCategory category);
    void choose_new_face_configuration(FaceConfiguration configuration);
    // Sends the new type (its code as the check gives it: trimmed); false when the code
    // is refused and nothing was sent.
    bool create_new_signtype();
    void cancel_new_signtype();

    // Takes every waiting bus message; true when one of them reloaded the working copy.
    bool drain_messages();

    const std::optional<SignTypeKey>& selected() const { return selected_; }
    const std::optional<SignType>& working_copy() const { return working_copy_; }
    bool details_changed() const { return details_changed_; }
    bool select_next_created() const { return select_next_created_; }
    const std::optional<NewSignTypeDraft>& new_signtype_category_and_prefix() const {
        return new_signtype_category_and_prefix_;
    }
    SignFaceEditor& face_editor() { return face_editor_; }

    // The code check of the working copy (for the selected key) or of the new-type form
    // (no key), kept until the model or the code changes.
    const CodeCheck& check_code(std::optional<SignTypeKey> key, const std::string& code);

    // The details form over a working copy (details.cpp): sets `changed` on every edit
    // that changes the copy.
    static void ui_signtype_details(Context& ctx, SignType& working_copy, const StyleSettings& style,
                                    SignDimensionUnit unit, bool& changed);

private:
    void show_scoped_ui(Context& ctx);
    void ui_signtype_list(Context& ctx);
    void ui_signtype_new(Context& ctx);
    void ui_details_area(Context& ctx);
    void send(lib_model::commands::model::ModelCmd command);
    std::string proposed_code(SignCategory category) const;

    SignFaceEditor face_editor_;
    Messenger messenger_;
    std::optional<SignType> working_copy_;
    std::optional<NewSignTypeDraft> new_signtype_category_and_prefix_;
    ModelHandle model_;
    SettingsHandle settings_;
    std::optional<SignTypeKey> selected_;
    bool details_changed_ = false;
    bool select_next_created_ = false;

    Id scope_id_;
    SignTypeOrder order_;
    struct CodeCheckCache {
        std::uint64_t revision = 0;
        std::optional<SignTypeKey> key;
        std::string code;
        CodeCheck result;
    };
    std::optional<CodeCheckCache> code_check_;
};

// The text of a code check's failure: the `SignTypeCodeError`'s explanation, or
// "sign-type-code-failure" with the error's text.
std::string code_error_message(Context& ctx, const SignTypeCodeCheckError& error);

}  // namespace lib_gui::editors::sign_type_editor
