#pragma once
// The message atom editor: one destination's or group's message value (a text or a
// whole number, `MessageAtom`) edited in place, in a table cell.
//
// It shows the value read-only (the mode letter first when asked) until the user
// double-clicks it; then a one-line text field holds a draft of the text and its mode
// (with a Text/Number mode menu on right-click when asked). Enter or leaving the
// field commits: the editor hands back the trimmed text and the mode as an action,
// and the caller builds the command that stores it (the editor never writes the
// model). In Number mode a text that is not a whole number in the signed 64-bit
// range is never committed: it shows "Invalid number" or "Out of range", Enter keeps
// the field open, leaving the field drops the edit. Escape drops the edit and keeps
// the surrounding floating window open.
//
// Views layer: the value is the document's `MessageAtom`. Its state between frames is
// in the GUI memory under the caller's id salted "editing" (bool), "draft"
// (`MessageAtomEditorDraft`) and "focus" (bool, a one-shot request for the keyboard;
// also the text field's own id), so any number of cells can use it at once.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_model/dest_dict/message_atom.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::views {

using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;

struct MessageAtomEditorDraft {
    std::string text;
    MessageAtomMode mode = MessageAtomMode::Text;

    // The text without leading and trailing white space.
    std::string trimmed_text() const;
    bool operator==(const MessageAtomEditorDraft&) const = default;
};

// What a commit hands back: the trimmed text (in Number mode empty or a whole number)
// and the mode.
struct MessageAtomEditorAction {
    std::string text;
    MessageAtomMode mode = MessageAtomMode::Text;
    bool operator==(const MessageAtomEditorAction&) const = default;
};

struct MessageAtomEditorResult {
    std::optional<MessageAtomEditorAction> action;
    Response response;            // of the value shown, or of the text field
    bool mode_chosen = false;     // a mode entry of the menu was clicked in this frame
    bool context_menu_open = false;
};

struct MessageAtomEditor {
    // The fallback fonts of the universal text painter (the project's order).
    std::span<const fonts::UniversalFallbackFont> fonts{};
    std::string hint{};         // in the empty field in Text mode (the column title)
    std::string placeholder{};  // shown read-only for a blank value ("—")
    const std::optional<MessageAtom>& atom;  // none: unset (Text mode, empty)
    Id id;
    Id renderer_id;
    float width = 1.0f;  // of the cell's content, points
    bool show_mode_badge = false;
    bool mode_menu = false;
    bool hover_full_text = false;

    MessageAtomEditorResult ui(Context& ctx) const;
};

// Whether Enter was pressed in this frame (the commit key of one-line text editors).
bool commit_text_edit(Context& ctx);

// The editor's decisions, free of drawing.

// The draft an edit starts from: the atom's shown text and its mode (Text, empty, for
// none).
MessageAtomEditorDraft draft_for(const std::optional<MessageAtom>& atom);
// The draft after choosing `mode` in the menu (the same draft for its own mode):
// Number to Text keeps a number's decimal form and drops anything else; Text to Number
// keeps the one number the trimmed text holds.
MessageAtomEditorDraft draft_in_mode(const MessageAtomEditorDraft& draft, MessageAtomMode mode);

// The label after a Number-mode field; none for a valid number.
struct NumberStatus {
    lib_i18n::MessageId label;
    bool error = false;            // in the error colour (else weak)
    lib_i18n::MessageId hover;
    std::optional<std::string> fallback;  // the atom's text for "message-number-fallback-hint"
};
std::optional<NumberStatus> number_status(std::string_view draft_text, const std::optional<MessageAtom>& atom);

// How an edit ends in a frame.
enum class EditEnd {
    Continue,      // nothing ends
    Cancel,        // the draft is dropped
    Commit,        // the action is handed back
    KeepEditing,   // Enter on a refused number: the field takes the keyboard again
};
// `escape` is a consumed Escape press while the field had or just lost the keyboard.
EditEnd edit_end(const MessageAtomEditorDraft& draft, bool focused, bool lost_focus, bool escape, bool enter);

}  // namespace lib_gui::views
