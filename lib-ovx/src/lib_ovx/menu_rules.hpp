#pragma once
// What the menu bar's entries show and whether they are enabled, as plain functions of
// the application's state in the frame (no drawing): the File menu (its Save entries
// are commands, lib_ovx/commands.hpp), the undo and redo state the Edit menu and the
// history shortcuts share, and the Messages menu's Generate entry.

#include <string>

#include "lib_i18n/message_id.hpp"
#include "lib_project/project/project.hpp"

namespace lib_i18n {
class UiContext;
}

namespace lib_ovx::app {

// What the bar knows at the start of the frame.
struct MenuBarState {
    bool configuring = false;   // a new project waits for the outcome of its first configuration
    bool project_open = false;
};

struct FileMenuEnables {
    bool new_project = false;
    bool open_project = false;
    bool recent_projects = false;
    bool close_project = false;
    bool export_reports = false;
    bool preferences = false;
    bool quit = false;
    bool operator==(const FileMenuEnables&) const = default;
};

// While configuring, the whole bar is drawn disabled.
FileMenuEnables file_menu_enables(const MenuBarState& state);

// The undo and redo labels and availability of the frame.
struct HistoryState {
    std::string undo_label;
    std::string redo_label;
    bool undo_available = false;
    bool redo_available = false;
};

// With no project: "Undo" and "Redo", neither available. With one: the labels of the
// newest entries ("Undo {description}"); a step is available when its history is not
// empty and, while a numeric field holds an uncommitted edit, it would not change the
// measurement units (asked under the model's read lock, only then).
HistoryState history_state(const lib_project::project::Project* project, bool numeric_edit_pending,
                           const lib_i18n::UiContext& ui);

// The Messages menu's first entry: "messages-generate" when the project holds no sign
// messages, else "messages-regenerate"; enabled only while automatic updating is off.
struct GenerateEntry {
    lib_i18n::MessageId label = "messages-generate";
    bool enabled = false;
};
GenerateEntry generate_entry(bool sign_msgs_empty, bool auto_update);

}  // namespace lib_ovx::app
