#pragma once
// The dialogs of project actions.
//
// The unsaved-changes dialog ("unsaved_project_confirm", preferred width 360): the
// header "unsaved-title"; "unsaved-named-project" with the project's name (or
// "unsaved-current-project" without one), then the question for the action's kind
// ("unsaved-before-close", "-new", "-open", "-quit"); a row with "unsaved-save" at its
// left and "common-cancel" at the far right with "unsaved-discard" to its left. Save
// wins over the other buttons in one frame; a close of the modal (Escape, a click on its
// backdrop) is Cancel whatever was clicked.
//
// The saving dialog ("saving_project", preferred width 260): "saving-title" and a row
// with a spinner and "saving-project"; no buttons, and neither Escape nor a click
// outside dismisses it. It asks for a repaint every frame (the spinner turns).

#include <optional>
#include <string>

#include "lib_ovx/project_action.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::project_action_ui {

using project_action::ActionKind;
using project_action::Decision;

// What the buttons of one frame and the modal's close request decide.
std::optional<Decision> unsaved_changes_decision(bool save_clicked, bool cancel_clicked, bool discard_clicked,
                                                 bool modal_should_close);
// The question's message id for the action's kind.
const char* unsaved_question_id(ActionKind kind);

std::optional<Decision> show_unsaved_changes(lib_gui::Context& ctx, const std::optional<std::string>& project_name,
                                             ActionKind kind);
// Whether the dialog is on screen in this frame (a new dialog is laid out unseen in its
// first frame).
bool show_saving(lib_gui::Context& ctx);

}  // namespace lib_ovx::project_action_ui
