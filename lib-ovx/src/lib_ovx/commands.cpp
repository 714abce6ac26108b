// The planner's command table and the two ways of running it: a menu entry chosen, or
// its shortcut pressed.
#include "lib_ovx/commands.hpp"

#include <array>
#include <cassert>

#include <imgui.h>

#include "lib_gui/dock/level_edits.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/platform/raw_input.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/views/keyboard_router.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/error.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_utils/log.hpp"

namespace lib_ovx::commands {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";

using lib_gui::Key;
using lib_gui::Modifiers;
using lib_project::project::Project;

constexpr Modifiers kCommand = Modifiers::command();
constexpr Modifiers kCommandShift = Modifiers::command_shift();

constexpr std::array kUndoKeys{Shortcut{Key::Z, kCommand}};
constexpr std::array kRedoKeys{Shortcut{Key::Z, kCommandShift}};
constexpr std::array kCopyKeys{Shortcut{Key::C, kCommand}};
// The Shift variant belongs to Cut as well, and both appear in its label. Copy can't do the same,
// because Ctrl+Shift+C is Copy Image.
constexpr std::array kCutKeys{Shortcut{Key::X, kCommand}, Shortcut{Key::X, kCommandShift}};
constexpr std::array kCopyImageKeys{Shortcut{Key::C, kCommandShift}};
constexpr std::array kPasteKeys{Shortcut{Key::V, kCommand}, Shortcut{Key::V, kCommandShift}};
// Delete, else Backspace; Shift and Alt do not matter, Control keeps both from the plan.
constexpr std::array kDeleteKeys{Shortcut{Key::Delete, Modifiers::none(), true},
                                 Shortcut{Key::Backspace, Modifiers::none(), true}};
// Listed by both Save and Save As. Save is not enabled without a file path, which leaves the press
// to Save As.
constexpr std::array kSaveKeys{Shortcut{Key::S, kCommand}};

// The open project and its window; nothing happens without one.
template <class Act>
void with_open_project(app::App& app, Act&& act) {
    if (app.projects.empty()) return;
    act(*app.projects.front().project, app.projects.front().window);
}

// The Edit command on the target plan of the open project's dock.
template <class Act>
void on_target(app::App& app, lib_gui::Context& ctx, Act&& act) {
    // Without a project, a window or a target plan the action is silently skipped. The target is
    // looked up at the moment of running, not taken from the `CommandState`.
    with_open_project(app, [&](Project& project, project_window::ProjectWindow* window) {
        if (window == nullptr) return;
        if (const auto target = window->dock().edit_target(ctx)) act(project, *window, *target);
    });
}

// Despite the name this still requires an open project; it means that nothing further is required.
bool always(const CommandState& s) { return s.project_open; }
bool undo_enabled(const CommandState& s) { return s.history.undo_available; }
bool redo_enabled(const CommandState& s) { return s.history.redo_available; }
bool selection_enabled(const CommandState& s) { return s.selection; }
bool paste_enabled(const CommandState& s) { return s.can_paste; }
bool save_enabled(const CommandState& s) { return s.project_open && s.has_file_path; }

// Keeps undo and redo by key from changing the project while a save runs or a new project is being
// configured. The menu path doesn't pass through this test.
bool history_keys(const CommandState& s) { return s.project_open && !s.save_running && !s.configuring; }
// Adds the pending save to the history conditions, so a second Ctrl+S is not taken between the
// request and the start of the save.
bool save_keys(const CommandState& s) { return history_keys(s) && !s.save_pending; }
// While a text field has the focus, Ctrl+C, Ctrl+X and Ctrl+V have to stay with its text instead
// of acting on the plan's objects.
bool plan_keys(const CommandState& s) { return !s.text_field_focused && s.plan_has_keyboard; }
// Deleting is stricter than the clipboard keys: an open popup or modal, or a view that suppressed
// Delete for the plan, also blocks it.
bool delete_keys(const CommandState& s) {
    return plan_keys(s) && !s.popup_or_modal_open && !s.delete_suppressed;
}
// For a command without shortcuts, which is reachable through `run_from_menu` only.
bool never(const CommandState&) { return false; }

// A failed step is logged and goes no further; the repaint is requested either way.
void history_step(app::App& app, lib_gui::Context& ctx, bool undo) {
    OVX_TRACE("Undo/Redo requested: undo={}, redo={}", undo, !undo);
    with_open_project(app, [&](Project& project, project_window::ProjectWindow*) {
        if (auto done = undo ? project.undo() : project.redo(); !done) {
            OVX_ERROR("{} failed: {}", undo ? "Undo" : "Redo", done.error().message);
        }
    });
    ctx.request_repaint();
}

void run_undo(app::App& app, lib_gui::Context& ctx, const CommandState&) { history_step(app, ctx, true); }
void run_redo(app::App& app, lib_gui::Context& ctx, const CommandState&) { history_step(app, ctx, false); }

void run_copy(app::App& app, lib_gui::Context& ctx, const CommandState&) {
    on_target(app, ctx, [&](Project&, auto&, const auto& target) { lib_gui::dock::copy(ctx, target); });
    ctx.request_repaint();
}
void run_cut(app::App& app, lib_gui::Context& ctx, const CommandState&) {
    on_target(app, ctx, [&](Project&, auto&, const auto& target) { lib_gui::dock::cut(ctx, target); });
    ctx.request_repaint();
}
void run_copy_image(app::App& app, lib_gui::Context& ctx, const CommandState&) {
    on_target(app, ctx, [&](Project&, auto&, const auto& target) { lib_gui::dock::copy_as_image(ctx, target); });
    ctx.request_repaint();
}
// The order matters: the payload from the system clipboard first replaces the dock's clipboard,
// then the target is tested against it, and only then is the paste made. With no payload the
// dock's own clipboard is pasted as it stands.
void run_paste(app::App& app, lib_gui::Context& ctx, const CommandState& state) {
    on_target(app, ctx, [&](Project& project, project_window::ProjectWindow& window, const auto& target) {
        if (state.pasted) *window.dock().dock().clipboard() = *state.pasted;
        // The target was looked up afresh, so the `can_paste` in the state may not hold for it.
        if (!lib_gui::dock::can_paste_into(target)) return;
        // Armed before the paste and after the last early return, so a refused paste leaves the
        // check unarmed.
        project.arm_duplicate_sign_id_check();
        lib_gui::dock::paste(target);
    });
    ctx.request_repaint();
}
void run_delete(app::App& app, lib_gui::Context& ctx, const CommandState&) {
    on_target(app, ctx, [&](Project&, auto&, const auto& target) { lib_gui::dock::delete_selection(ctx, target); });
    ctx.request_repaint();
}
// Unlike the commands that go through `with_open_project`, this one logs an error when no project
// is open.
void run_reenumerate(app::App& app, lib_gui::Context&, const CommandState&) {
    if (app.projects.empty()) {
        (void)lib_log::result_extensions::ok_or_log_error(
            std::expected<void, error::Error>(std::unexpected(error::no_project())));
        return;
    }
    if (auto* window = app.projects.front().window) window->open_sign_id_reenumerate_dialog(*app.projects.front().project);
}
void run_save(app::App& app, lib_gui::Context& ctx, const CommandState&) {
    // False lets the save use the project's known path, and no project action follows it.
    app.request_project_save(ctx, false, std::nullopt);
    ctx.request_repaint();
}
void run_save_as(app::App& app, lib_gui::Context& ctx, const CommandState&) {
    app.request_project_save(ctx, true, std::nullopt);
    ctx.request_repaint();
}

// The entries have to stand in the order of `CommandId`, because `command` uses the id as an
// index. Each row gives two conditions: the first says whether the command can act at all, the
// second whether its keys count at this moment. `run_shortcuts` needs both.
const std::array kCommands{
    Command{CommandId::Undo, "history-undo", kUndoKeys, undo_enabled, history_keys, run_undo},
    Command{CommandId::Redo, "history-redo", kRedoKeys, redo_enabled, history_keys, run_redo},
    Command{CommandId::CopyObjects, "edit-copy-objects", kCopyKeys, selection_enabled, plan_keys, run_copy},
    Command{CommandId::CutObjects, "edit-cut-objects", kCutKeys, selection_enabled, plan_keys, run_cut},
    Command{CommandId::CopyImage, "edit-copy-image", kCopyImageKeys, selection_enabled, plan_keys, run_copy_image},
    Command{CommandId::Paste, "edit-paste", kPasteKeys, paste_enabled, plan_keys, run_paste},
    Command{CommandId::Delete, "edit-delete", kDeleteKeys, selection_enabled, delete_keys, run_delete},
    Command{CommandId::Reenumerate, "edit-reenumerate", {}, always, never, run_reenumerate},
    Command{CommandId::Save, "file-save", kSaveKeys, save_enabled, save_keys, run_save},
    // Control+S on a project never saved, whose Save is disabled.
    Command{CommandId::SaveAs, "file-save-as", kSaveKeys, always, save_keys, run_save_as, false},
};

// The name of a key in a shortcut text.
std::string key_name(Key key) {
    // Relies on the letters and the digits each being consecutive in `Key`: for Key::C the offset
    // is 2, and 'A' + 2 gives "C".
    const auto code = static_cast<int>(key);
    if (key >= Key::A && key <= Key::Z) return std::string(1, static_cast<char>('A' + (code - static_cast<int>(Key::A))));
    if (key >= Key::Num0 && key <= Key::Num9) {
        return std::string(1, static_cast<char>('0' + (code - static_cast<int>(Key::Num0))));
    }
    switch (key) {
        case Key::Delete: return "Delete";
        case Key::Backspace: return "Backspace";
        // A new shortcut on another key needs a case here; with asserts disabled its label would
        // end without a key name.
        default: assert(false && "a shortcut key without a name"); return {};
    }
}

// Takes a press of the shortcut's key with its modifiers (with Shift and Alt as held,
// where they do not matter).
bool consume_shortcut(lib_gui::Context& ctx, const Shortcut& shortcut) {
    // `consume_key` is given one exact set of modifiers, so a shortcut that ignores Shift and Alt
    // tries the four combinations in turn and stops at the first hit. Control stays as the
    // shortcut states it, which is why Ctrl+Delete is not matched.
    if (!shortcut.any_shift_alt) return lib_gui::consume_key(ctx, shortcut.modifiers, shortcut.key);
    for (const bool shift : {false, true}) {
        for (const bool alt : {false, true}) {
            if (lib_gui::consume_key(ctx, Modifiers{shortcut.modifiers.ctrl, shift, alt}, shortcut.key)) return true;
        }
    }
    return false;
}

}  // namespace

std::span<const Command> planner_commands() { return kCommands; }

// The id has to be a valid index into the table. The assert catches a row out of place, but only
// in builds with asserts enabled.
const Command& command(CommandId id) {
    const auto index = static_cast<std::size_t>(id);
    assert(index < kCommands.size() && kCommands[index].id == id);
    return kCommands[index];
}

// The modifiers come in a fixed order whatever the shortcut, so Redo reads "Ctrl+Shift+Z".
std::string shortcut_text(const Shortcut& shortcut) {
    // The command modifier is the Control key (lib_gui/toolkit/keys.hpp).
    std::string text;
    if (shortcut.modifiers.ctrl) text += "Ctrl+";
    if (shortcut.modifiers.shift) text += "Shift+";
    if (shortcut.modifiers.alt) text += "Alt+";
    return text + key_name(shortcut.key);
}

// The labels are built once, on the first call, and live until the program ends, so the returned
// reference stays valid.
const std::string& shortcut_label(CommandId id) {
    static const std::array<std::string, kCommands.size()> labels = [] {
        std::array<std::string, kCommands.size()> all;
        for (std::size_t i = 0; i < kCommands.size(); ++i) {
            // Save As keeps an empty label, otherwise its menu entry would claim the same Ctrl+S
            // as Save.
            if (!kCommands[i].keys_shown) continue;
            for (const Shortcut& shortcut : kCommands[i].shortcuts) {
                // Cut, with two shortcuts, becomes "Ctrl+X, Ctrl+Shift+X".
                if (!all[i].empty()) all[i] += ", ";
                all[i] += shortcut_text(shortcut);
            }
        }
        return all;
    }();
    return labels[static_cast<std::size_t>(command(id).id)];
}

// Null stands both for no text and for text that is not a payload of ours; either way the paste
// falls back to the dock's clipboard.
PastedPayload pasted_payload(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    auto payload = lib_gui::plan::Clipboard::from_payload_string(*text);
    if (!payload) return nullptr;
    return std::make_shared<const lib_gui::plan::Clipboard>(std::move(*payload));
}

// Takes a snapshot of what the conditions in the command table read. It goes stale once a command
// has run, so `run_shortcuts` builds a new one afterwards.
CommandState command_state(app::App& app, lib_gui::Context& ctx, PastedPayload pasted) {
    CommandState state;
    state.configuring = app.new_project_session.has_value();
    state.save_running = app.save_in_progress;
    state.save_pending = app.pending_save.has_value();
    // The parameter is empty after this move; the paste test further down has to read
    // `state.pasted`.
    state.pasted = std::move(pasted);
    const ImGuiIO& io = ImGui::GetIO();
    state.text_field_focused = io.WantTextInput;
    // With these two flags ImGui ignores the name and reports a popup at any level.
    state.popup_or_modal_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    state.delete_suppressed = lib_gui::is_level_viewport_delete_suppressed(ctx);
    const bool numeric_edit = lib_gui::widgets::NumericInput::has_pending_edits(ctx);
    const auto scope = lib_gui::views::active_level_scope(ctx);
    const Project* project = app.projects.empty() ? nullptr : app.projects.front().get();
    state.project_open = project != nullptr;
    state.has_file_path = project != nullptr && project->file_path().has_value();
    state.history = app::history_state(project, numeric_edit, lib_gui::i18n::context(ctx));
    if (project != nullptr && app.projects.front().window != nullptr) {
        const dock_views::DockViews& dock = app.projects.front().window->dock();
        // Without a target plan the selection, paste and keyboard fields keep their initial
        // values.
        if (const auto target = dock.edit_target(ctx)) {
            state.selection = lib_gui::dock::has_selection(*target);
            state.can_paste = lib_gui::dock::can_paste_into(*target) && (state.pasted || dock.clipboard_has_objects());
            // The plan that edits would go to must also be the level holding the keyboard scope,
            // or the keys could act on a plan the user is not working in.
            state.plan_has_keyboard = scope == target->level;
        }
    }
    return state;
}

// Neither condition is tested here, so the caller has to offer only enabled entries. The state is
// passed on as given, including the payload that Paste will use.
void run_from_menu(app::App& app, lib_gui::Context& ctx, CommandId id, const CommandState& state) {
    command(id).run(app, ctx, state);
}

// Tries the ids in the order given, and each command runs at most once per call, even if two of
// its shortcuts were pressed.
void run_shortcuts(app::App& app, lib_gui::Context& ctx, std::span<const CommandId> ids) {
    // Read once before the loop, so the payload survives each rebuilding of the state.
    const PastedPayload pasted = pasted_payload(lib_gui::platform::frame_clipboard_events(ctx).paste_text);
    std::optional<CommandState> state;
    for (const CommandId id : ids) {
        const Command& candidate = command(id);
        if (!state) state = command_state(app, ctx, pasted);
        // Tested before any key is consumed, so a command that can't run leaves the press for a
        // later command or another part of the frame.
        if (!candidate.shortcut_applies(*state) || !candidate.enabled(*state)) continue;
        for (const Shortcut& shortcut : candidate.shortcuts) {
            if (!consume_shortcut(ctx, shortcut)) continue;
            candidate.run(app, ctx, *state);
            state.reset();  // what the command changed is read again for the next
            break;
        }
    }
}

}  // namespace lib_ovx::commands
