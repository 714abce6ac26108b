#pragma once
// The dock's clipboard shortcuts: copy (Command+C), cut (Command+X), paste
// (Command+V) and copy as image (Command+Shift+C) of plan elements, in the level whose
// canvas holds the keyboard scope. The dock's frame calls `handle_clipboard_shortcuts`
// once per frame, right after the dock is shown.
//
// The decision is a plain function of the frame's input (`decide_clipboard_shortcuts`):
// nothing while a text field has the keyboard or while the active scope is not a
// level's canvas; the keys count only with Command held; a Copy event with Shift held
// is copy as image; copy as image runs alone, otherwise copy, cut and paste run in
// that order. Routing: only when the level's plan pane is shown (its tab is the
// visible one) and the dock has its viewport; under the viewport's write lock, a
// pasted text that is a payload of ours first replaces the shared plan clipboard
// (under its write lock), any other text leaves it as it is; the paste goes into the
// pane's rectangle of the last layout (none yet: no paste). Main thread.

#include <optional>
#include <string>

#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::dock {

// What the decision reads of a frame.
struct ClipboardShortcutInput {
    // A text field has the keyboard.
    bool wants_text_input = false;
    // The level of the active keyboard scope when that scope is a level's canvas.
    std::optional<lib_model::LevelKey> level_scope;
    platform::ClipboardEvents events;
    bool command = false;
    bool shift = false;
    bool c_pressed = false;
    bool x_pressed = false;
    bool v_pressed = false;
};

// What runs, on which level.
struct ClipboardShortcut {
    lib_model::LevelKey level;
    bool copy_as_image = false;
    bool copy = false;
    bool cut = false;
    bool paste = false;
    // The text the last Paste event carried.
    std::optional<std::string> paste_text;
    bool operator==(const ClipboardShortcut&) const = default;
};

[[nodiscard]] std::optional<ClipboardShortcut> decide_clipboard_shortcuts(const ClipboardShortcutInput& input);

// The frame's input, read from the toolkit and the keyboard router.
[[nodiscard]] ClipboardShortcutInput read_clipboard_shortcut_input(Context& ctx);

// Runs `shortcut` on its level's viewport as the banner says.
void run_clipboard_shortcut(Context& ctx, const ClipboardShortcut& shortcut, const plan::DockLevelViews& views,
                            const lib_utils::Shared<lib_gui::plan::Clipboard>& plan_clipboard);

// The frame's step: read, decide, run.
void handle_clipboard_shortcuts(Context& ctx, const plan::DockLevelViews& views,
                                const lib_utils::Shared<lib_gui::plan::Clipboard>& plan_clipboard);

}  // namespace lib_gui::dock
