#pragma once
// The shell's names for the New project dialog (lib_gui/editors/new_project_dialog.hpp):
// the shell holds at most one, shows it every frame, makes the project from the options
// it returns and hands a creation failure back to it.

#include "lib_gui/editors/new_project_dialog.hpp"

namespace lib_ovx::new_project {

using lib_gui::editors::NewProjectDialog;
using lib_gui::editors::NewProjectDialogOutcome;
using lib_model::project_creation::ProjectCreationOptions;

}  // namespace lib_ovx::new_project
