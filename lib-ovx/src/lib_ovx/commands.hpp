#pragma once
// The planner's commands, one table for the menu bar and every keyboard shortcut: each
// command's id, label, shortcuts, when it is enabled and what it does. The Edit menu
// and the File menu's Save entries are drawn from it, and the frame's shortcut steps
// run the same commands when their keys are pressed, so an entry and its shortcut can
// never differ. The shortcut text beside an entry is written from the command's keys
// (`shortcut_label`): each key as "Ctrl+Shift+Z", several joined by ", ".
//
// A shortcut acts only where its key press is meant for it (`shortcut_applies`): the
// history keys not while a save runs, the save key not while one is accepted or runs,
// neither while a new project waits for its configuration; the clipboard keys only while the keyboard
// belongs to a level plan that is shown and no text field wants the keys; Delete and
// Backspace, besides, not while a popup or a modal dialog is open or a floating window
// keeps them from the plan. The frame runs each group at its step (lib_ovx/app.hpp):
// undo and redo first, the clipboard keys after the dock, Delete after the floating
// windows, save last. A key press is taken (marked used) only when its command is
// enabled; it runs once per press (lib_gui/toolkit/keys.hpp). Control+S is Save's, or
// Save As's while Save is disabled (a project never saved).
//
// The Edit commands act on one level plan (lib_gui/dock/level_edits.hpp): the level
// holding the keyboard scope when its plan is shown, else the first level plan shown.
// Paste, from the menu or Control+V, first takes a payload of ours from the system
// clipboard into the plan clipboard, then arms the project's duplicate sign id check
// and pastes into that plan, once it has been laid out. Both build their state by
// `command_state` with the payload of ours on the system clipboard: the shortcuts with
// the one their Control+V carries, the Edit menu with the one read as it opened; so
// Paste is enabled in the menu exactly when Control+V would paste. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "lib_gui/toolkit/keys.hpp"
#include "lib_i18n/message_id.hpp"
#include "lib_ovx/menu_rules.hpp"

namespace lib_gui {
class Context;
}
namespace lib_gui::plan {
struct Clipboard;
}

namespace lib_ovx::app {
struct App;
}  // namespace lib_ovx::app

namespace lib_ovx::commands {

enum class CommandId : std::uint8_t {
    Undo,
    Redo,
    CopyObjects,
    CutObjects,
    CopyImage,
    Paste,
    Delete,
    Reenumerate,
    Save,
    SaveAs,
};

struct Shortcut {
    lib_gui::Key key;
    lib_gui::Modifiers modifiers;
    // Shift and Alt may be held or not (the key acts alike).
    bool any_shift_alt = false;
};

// A payload of ours read from the system clipboard, parsed once.
using PastedPayload = std::shared_ptr<const lib_gui::plan::Clipboard>;

// What the commands' rules read, gathered at once (`command_state`).
struct CommandState {
    bool project_open = false;
    bool has_file_path = false;
    bool configuring = false;   // a new project waits for the outcome of its configuration
    bool save_running = false;  // a save thread runs
    bool save_pending = false;  // a save was accepted and waits to start
    app::HistoryState history;
    bool selection = false;  // the target plan's selection is not empty
    bool can_paste = false;  // the target plan was laid out and there is something to paste
    // Where the keys go.
    bool text_field_focused = false;
    bool popup_or_modal_open = false;
    bool delete_suppressed = false;  // a floating window keeps Delete from the plan
    bool plan_has_keyboard = false;  // the keyboard scope is the target plan's level
    // The payload of ours on the system clipboard, which a paste takes into the plan
    // clipboard first (none: the clipboard holds none, or was not read).
    PastedPayload pasted;
};

struct Command {
    CommandId id;
    lib_i18n::MessageId label;
    std::span<const Shortcut> shortcuts;
    bool (*enabled)(const CommandState&) = nullptr;
    // Whether a key press of this frame is meant for the command.
    bool (*shortcut_applies)(const CommandState&) = nullptr;
    void (*run)(app::App&, lib_gui::Context&, const CommandState&) = nullptr;
    // Whether the menu shows the keys beside the entry; not where they stand in for
    // another command's entry (Control+S is Save As's only while Save is disabled).
    bool keys_shown = true;
};

std::span<const Command> planner_commands();
const Command& command(CommandId id);

// One key as the menu shows it: "Ctrl+Shift+Z", "Delete".
std::string shortcut_text(const Shortcut& shortcut);
// The text beside the command's menu entry: its keys in the table's order, joined by
// ", "; empty when it has none or does not show them.
const std::string& shortcut_label(CommandId id);

// The payload of ours a text of the system clipboard holds; none for any other text.
PastedPayload pasted_payload(const std::optional<std::string>& text);

// The state now; `pasted` is what a paste would take from the system clipboard (the
// payload of the text Control+V carries, or of the text read as the Edit menu opened),
// which makes something to paste even while the plan clipboard is empty.
CommandState command_state(app::App& app, lib_gui::Context& ctx, PastedPayload pasted);

// A menu entry chosen: runs the command with the state its menu was drawn with.
void run_from_menu(app::App& app, lib_gui::Context& ctx, CommandId id, const CommandState& state);

// A shortcut step: each command in turn whose key press is meant for it, which is
// enabled and whose key was pressed in this frame (the press taken) runs.
void run_shortcuts(app::App& app, lib_gui::Context& ctx, std::span<const CommandId> ids);

}  // namespace lib_ovx::commands
