// The dock's clipboard shortcuts: the decision and the routing to a level viewport.
#include "lib_gui/dock/clipboard_shortcuts.hpp"

#include <imgui.h>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_gui/views/keyboard_router.hpp"

namespace lib_gui::dock {

// Works on the input alone, without ImGui or locks. Shift matters only for copying:
// Command+Shift+X still cuts and Command+Shift+V still pastes.
std::optional<ClipboardShortcut> decide_clipboard_shortcuts(const ClipboardShortcutInput& input) {
    if (input.wants_text_input || !input.level_scope) return std::nullopt;
    const bool image_key = input.command && input.shift && input.c_pressed;
    const bool copy_key = input.command && !input.shift && input.c_pressed;
    const bool cut_key = input.command && input.x_pressed;
    const bool paste_key = input.command && input.v_pressed;

    ClipboardShortcut out;
    out.level = *input.level_scope;
    // A Copy event and the C key may arrive in the same frame for one keystroke, so one branch
    // settles both and a single copy comes out. A Copy event with Shift held but no C press gives
    // copy as image; with Command+Shift+C pressed, the else branch gives the same.
    if (input.events.copy && !image_key) {
        out.copy_as_image = input.shift;
        out.copy = !input.shift;
    } else {
        out.copy_as_image = image_key;
        out.copy = copy_key;
    }
    out.cut = cut_key || input.events.cut;
    out.paste = paste_key || input.events.paste;
    // Without a result the caller does not look for a pane or take the viewport's write lock.
    if (!out.copy_as_image && !out.copy && !out.cut && !out.paste) return std::nullopt;
    if (out.paste) out.paste_text = input.events.paste_text;
    return out;
}

ClipboardShortcutInput read_clipboard_shortcut_input(Context& ctx) {
    const ImGuiIO& io = ImGui::GetIO();
    ClipboardShortcutInput input;
    input.wants_text_input = io.WantTextInput;
    input.level_scope = views::active_level_scope(ctx);
    input.events = platform::frame_clipboard_events(ctx);
    const Modifiers modifiers = current_modifiers();
    input.command = modifiers.ctrl;
    input.shift = modifiers.shift;
    // The false turns key repeat off, so holding the keys down runs the shortcut once.
    input.c_pressed = ImGui::IsKeyPressed(static_cast<int>(Key::C), false);
    input.x_pressed = ImGui::IsKeyPressed(static_cast<int>(Key::X), false);
    input.v_pressed = ImGui::IsKeyPressed(static_cast<int>(Key::V), false);
    return input;
}

void run_clipboard_shortcut(Context& ctx, const ClipboardShortcut& shortcut, const plan::DockLevelViews& views,
                            const lib_utils::Shared<lib_gui::plan::Clipboard>& plan_clipboard) {
    const plan::ShownLevelPane* pane = views.shown_pane(shortcut.level);
    if (pane == nullptr || !pane->viewport) return;
    // The lock is held until the function returns, so copy, cut and paste run as one step on the
    // viewport.
    auto viewport = pane->viewport->write();
    if (shortcut.copy_as_image) {
        viewport->copy_selection_as_image(ctx);
        return;
    }
    if (shortcut.copy) viewport->copy_selection_to_clipboard_and_clear(ctx);
    if (shortcut.cut) viewport->cut_selection_to_clipboard(ctx);
    if (shortcut.paste) {
        // Without text, as when only the key was seen, the paste uses what the plan clipboard
        // already holds. The clipboard's write guard is a temporary that ends with the assignment,
        // before the paste below starts.
        if (shortcut.paste_text) {
            if (auto pasted = lib_gui::plan::Clipboard::from_payload_string(*shortcut.paste_text)) {
                *plan_clipboard.write() = std::move(*pasted);
            }
        }
        if (pane->rect) viewport->paste_from_clipboard(*pane->rect);
    }
}

void handle_clipboard_shortcuts(Context& ctx, const plan::DockLevelViews& views,
                                const lib_utils::Shared<lib_gui::plan::Clipboard>& plan_clipboard) {
    if (auto shortcut = decide_clipboard_shortcuts(read_clipboard_shortcut_input(ctx))) {
        run_clipboard_shortcut(ctx, *shortcut, views, plan_clipboard);
    }
}

}  // namespace lib_gui::dock
