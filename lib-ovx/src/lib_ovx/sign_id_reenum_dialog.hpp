#pragma once
// The sign id re-enumeration dialog of the project window: the user picks a scope (the
// whole project, one level, one sign type, or one sign type on one level), adjusts the
// enumeration order for this run only, sees how many signs it touches, confirms in a
// second dialog, and the ids are renumbered at once. Afterwards the dialog shows how many
// entries the old-to-new mapping of the last run holds and copies it as tab-separated
// text on request.
//
// The run bypasses the undo manager. Undoing an older edit could then restore a sign
// with the id it had before the run (a type change, a removal and its inverse carry the
// whole id), so a successful run clears both histories. A failed run is shown as a
// notice and keeps the previous mapping.
//
// The state lives with the open project, in memory only. Opening copies the project's
// enumeration defaults into the dialog; editing them here never changes the project.

#include <cstddef>
#include <optional>
#include <string>

#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_enumeration.hpp"
#include "lib_project/project/sign_id_reenum.hpp"

namespace lib_gui {
class Context;
}
namespace lib_project::project {
class Project;
}

namespace lib_ovx::sign_id_reenum_dialog {

using lib_project::sign_id_reenum::SignIdReenumScopeUi;

inline constexpr const char* kDialogId = "sign_id_reenumerate_dialog";
inline constexpr const char* kConfirmId = "sign_id_reenumerate_confirm";

struct ReenumDialogState {
    bool dialog_open = false;
    bool confirm_open = false;
    SignIdReenumScopeUi scope = SignIdReenumScopeUi::PerLevel;
    std::optional<lib_model::SignTypeKey> sign_type;
    std::optional<lib_model::LevelKey> level;
    lib_model::sign_enumeration::SignEnumerationSettings settings;
    std::optional<std::string> last_mapping;
    std::size_t last_mapping_count = 0;
};

// Opens the dialog with the project's enumeration defaults; an unset level becomes the
// level of the active level tab, when there is one.
void open_sign_id_reenumerate_dialog(ReenumDialogState& state, lib_project::project::Project& project,
                                     const std::optional<lib_model::LevelKey>& active_level);

// One frame of the dialog and then of its confirmation (each drawn while open).
void show_sign_id_reenumerate_dialogs(lib_gui::Context& ctx, ReenumDialogState& state,
                                      lib_project::project::Project& project);

// The confirmation's Re-enumerate: renumbers the resolved scope, stores the mapping
// (none when the scope held no sign), clears the histories after a success, and goes back
// to the dialog.
void run_sign_id_reenumeration(ReenumDialogState& state, lib_project::project::Project& project);

}  // namespace lib_ovx::sign_id_reenum_dialog
