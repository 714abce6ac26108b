// The menu bar (`App::top_panel`): the theme switch, File with its recent projects,
// Edit, the level menu, Messages, Project, Help and the level view controls (those
// that do not fit inside the window in a menu at the bar's right end). The menus
// do no work of their own: each entry hands its request to the application or to the
// open project.

#include <algorithm>
#include <cmath>
#include <expected>
#include <source_location>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/commands.hpp"
#include "lib_ovx/error.hpp"
#include "lib_ovx/help_pages.hpp"
#include "lib_ovx/level_menu.hpp"
#include "lib_ovx/menu_layout.hpp"
#include "lib_ovx/menu_rules.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/updater.hpp"
#include "lib_utils/web_pages.hpp"

namespace lib_ovx::app {
namespace {
// Rebuilds the bar in each frame with immediate-mode ImGui calls and turns clicks into requests.
// `App::top_panel` computes one command state at the start of the frame and passes it, or the
// enable flags derived from it, to the menus that need it. Several menus only record the chosen
// entry while they are drawn and act on it after `EndMenu`. `edit_menu_payload` carries the parsed
// clipboard content from one frame to the next while the Edit menu stays open. The level view
// controls work on a copy of the project settings, which is written back only after a change.
constexpr std::string_view kLogTarget = "lib_ovx::app";
constexpr float kEditMenuMaxWidth = 300.0f;

void gap(float points) { ImGui::Dummy(ImVec2(points, points)); }
// The zero-spacing SameLine puts the next item directly behind the dummy, so no item spacing is
// added after the gap.
void horizontal_gap(float points) {
    ImGui::Dummy(ImVec2(points, 1.0f));
    ImGui::SameLine(0.0f, 0.0f);
}

// Passes the translated string to `note_text` as well as returning it. Texts that have no message
// id, such as project names, level captions and undo labels, are passed to `note_text` by the
// menus themselves.
std::string text(lib_gui::Context& ctx, lib_i18n::MessageId id) {
    std::string shown = lib_gui::i18n::text(ctx, id);
    ctx.note_text(shown);
    return shown;
}

// True only in the frame in which the entry is activated, and not while `enabled` is false. ImGui
// derives the entry's id from the translated label, so two entries of one menu need different
// texts or a pushed id.
bool menu_item(lib_gui::Context& ctx, lib_i18n::MessageId id, const char* shortcut = nullptr, bool enabled = true) {
    return ImGui::MenuItem(text(ctx, id).c_str(), shortcut, false, enabled);
}

// No item is named in the call, so it belongs directly after the item it explains, before anything
// else is drawn.
void hover(lib_gui::Context& ctx, lib_i18n::MessageId id) { lib_gui::widgets::hover_text(ctx, text(ctx, id)); }

// The switch between the dark and the light look: a small round button showing the
// look it switches to.
void theme_switch(lib_gui::Context& ctx) {
    const float size = ImGui::GetFrameHeight();
    // Read before the button is submitted, because the button moves the cursor on and the icon is
    // drawn at the old position.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Kept in a constant, so the frame of the click still draws the icon of the look that was
    // active when the frame began.
    const bool dark = ctx.style().theme == lib_gui::Theme::Dark;
    if (ImGui::InvisibleButton("theme_switch", ImVec2(size, size))) {
        ctx.set_theme(dark ? lib_gui::Theme::Light : lib_gui::Theme::Dark);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    const float radius = size * 0.28f;
    if (dark) {
        // A sun: a disc with rays.
        draw->AddCircleFilled(centre, radius * 0.6f, ink);
        for (int ray = 0; ray < 8; ++ray) {
            const float angle = static_cast<float>(ray) * 3.14159265f / 4.0f;
            const ImVec2 direction(std::cos(angle), std::sin(angle));
            // The rays start outside the disc. With a frame height of 20 the radius is 5.6, the
            // disc 3.36, and the rays run from 4.76 to 7.0, inside the button's half width of 10.
            draw->AddLine(ImVec2(centre.x + direction.x * radius * 0.85f, centre.y + direction.y * radius * 0.85f),
                          ImVec2(centre.x + direction.x * radius * 1.25f, centre.y + direction.y * radius * 1.25f),
                          ink, 1.5f);
        }
    } else {
        // A crescent moon.
        draw->AddCircleFilled(centre, radius, ink);
        // The crescent is what remains after a second disc in the bar's background colour covers
        // the upper right of the first. It must be drawn second and needs the bar to be painted in
        // exactly that colour.
        draw->AddCircleFilled(ImVec2(centre.x + radius * 0.55f, centre.y - radius * 0.35f), radius * 0.85f,
                              ImGui::GetColorU32(ImGuiCol_MenuBarBg));
    }
}

// Acts on the open project; with none, "No project exists." is
// logged at error level.
template <class Action>
void with_project(ProjectList& projects, Action&& action,
                  std::source_location location = std::source_location::current()) {
    // The default argument `location` is evaluated where `with_project` is called, so the log
    // entry names the calling menu rather than this helper.
    if (projects.empty()) {
        (void)lib_log::result_extensions::ok_or_log_error(
            std::expected<void, error::Error>(std::unexpected(error::no_project())), location);
        return;
    }
    // The front project counts as the open one. Its window is handed on as a pointer that may be
    // null, so actions that use it test it first.
    action(*projects.front().project, projects.front().window);
}

// The level view controls in four groups: auto fit; the symbol size; the sign-face
// label toggles; the path-point label toggles. On the menu bar each group after the
// first starts with a separator and the last one ends with one; the groups that do
// not fit on the bar go into a menu at its right end ("»"), one row each.
enum class ControlsPlace { Bar, Overflow };

// Used both for drawing the slider and for measuring its group, so the two stay equal.
constexpr float kSymbolSliderWidth = 120.0f;
// Label i is paired with element i of the flag type's `iter()`, so the order here has to follow
// the order of the flags. The same holds for `kPointLabels`.
const std::array<lib_i18n::MessageId, 3> kFaceLabels{"category-direction", "category-navigation",
                                                     "category-identification"};
const std::array<lib_i18n::MessageId, 3> kPointLabels{"pathpoint-kind-decision", "pathpoint-kind-target",
                                                      "pathpoint-kind-supportive"};
// ImGui shows only the part before "##"; the rest merely makes the id distinct. Measuring this
// title therefore has to hide the text after "##" too.
constexpr const char* kOverflowTitle = "\u00bb##level_view_overflow";

// The bold family at the size of the body font, used to measure the group titles. The result can
// be null, which `control_group_widths` allows for.
ImFont* strong_font(lib_gui::Context& ctx) {
    const lib_gui::fonts::FontId body = ctx.style().font(lib_gui::fonts::TextStyle::Body);
    using lib_gui::fonts::FontFamily;
    return ctx.font(lib_gui::fonts::FontId{body.size, FontFamily::named(lib_gui::fonts::kInterBoldFamily)});
}

void bar_separator(ControlsPlace place) {
    // In the overflow menu each group has a row of its own, so the dividing bar is left out there.
    if (place != ControlsPlace::Bar) return;
    ImGui::TextDisabled("|");
    ImGui::SameLine();
}

// One toggle per flag of `flags`, labelled with `labels`, after the strong `title`.
template <class Flags>
bool label_toggles(lib_gui::Context& ctx, lib_i18n::MessageId title, const std::array<lib_i18n::MessageId, 3>& labels,
                   Flags& flags, int id_base) {
    lib_gui::widgets::strong_text(ctx, text(ctx, title));
    bool changed = false;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto flag = Flags::iter()[i];
        const std::string label = text(ctx, labels[i]);
        ImGui::SameLine();
        // The ids are 0 to 2 for the sign-face toggles and 10 to 12 for the path-point toggles, so
        // equal translations in the two groups do not share an id.
        ImGui::PushID(id_base + static_cast<int>(i));
        // The width is given explicitly because a Selectable of width zero would stretch over the
        // remaining row and leave no place for the next toggle. The flag keeps the overflow menu
        // open, so several toggles can be switched in one visit.
        if (ImGui::Selectable(label.c_str(), flags.contains(flag), ImGuiSelectableFlags_DontClosePopups,
                              ImVec2(ImGui::CalcTextSize(label.c_str()).x, 0.0f))) {
            flags.toggle(flag);
            changed = true;
        }
        ImGui::PopID();
    }
    return changed;
}

bool control_group(lib_gui::Context& ctx, std::size_t group, lib_settings::project::ProjectSettings& project,
                   ControlsPlace place) {
    // The group numbers are the indices of the array from `control_group_widths`. A group that is
    // added, moved or drawn differently here needs the same change there, or the bar reserves the
    // wrong room.
    switch (group) {
        case 0: {
            // The result is stored first because the hover text has to follow the checkbox before
            // the function returns.
            const bool changed = ImGui::Checkbox(text(ctx, "view-auto-fit").c_str(), &project.fit_to_screen);
            hover(ctx, "view-auto-fit-hint");
            return changed;
        }
        case 1:
            bar_separator(place);
            lib_gui::widgets::strong_text(ctx, text(ctx, "view-symbol-size"));
            ImGui::SameLine();
            ImGui::SetNextItemWidth(kSymbolSliderWidth);
            return ImGui::SliderFloat("##symbol_size", &project.base_size_factor, 0.003f, 0.03f, "%.4f");
        case 2:
            bar_separator(place);
            return label_toggles(ctx, "view-signface-labels", kFaceLabels, project.show_sf_labels, 0);
        default: {
            bar_separator(place);
            const bool changed = label_toggles(ctx, "view-pathpoint-labels", kPointLabels, project.show_pp_labels, 10);
            // Only the bar closes the last group with a divider; its width is included in the
            // fourth measured width.
            if (place == ControlsPlace::Bar) {
                ImGui::SameLine();
                ImGui::TextDisabled("|");
            }
            return changed;
        }
    }
}

// The widths of the four groups on the bar, as `control_group` draws them there.
std::array<float, 4> control_group_widths(lib_gui::Context& ctx) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float spacing = style.ItemSpacing.x;
    // A divider counts together with the item spacing that `SameLine` puts behind it.
    const float separator = ImGui::CalcTextSize("|").x + spacing;
    // The titles are measured in the bold font, and in the current ImGui font when that one is
    // missing.
    const TextWidth strong = [font = strong_font(ctx)](std::string_view s) {
        return font != nullptr ? text_width(font, s) : ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
    };
    const auto plain = [&](lib_i18n::MessageId id) {
        // Looks the text up directly instead of through the local `text`, so that measuring does
        // not report to `note_text` a string that may not be drawn.
        const std::string shown = lib_gui::i18n::text(ctx, id);
        return ImGui::CalcTextSize(shown.c_str(), nullptr, true).x;
    };
    const auto toggles = [&](lib_i18n::MessageId title, const std::array<lib_i18n::MessageId, 3>& labels) {
        float width = separator + strong(lib_gui::i18n::text(ctx, title));
        for (const auto label : labels) width += spacing + plain(label);
        return width;
    };
    const float auto_fit_label = plain("view-auto-fit");
    // A checkbox is a square of frame height, followed by the inner spacing and the label if there
    // is one. As an example for the second group, with a spacing of 8, a "|" 4 wide and a title 80
    // wide, the width is 12 + 80 + 8 + 120 = 220.
    return {ImGui::GetFrameHeight() + (auto_fit_label > 0.0f ? style.ItemInnerSpacing.x + auto_fit_label : 0.0f),
            separator + strong(lib_gui::i18n::text(ctx, "view-symbol-size")) + spacing + kSymbolSliderWidth,
            toggles("view-signface-labels", kFaceLabels),
            toggles("view-pathpoint-labels", kPointLabels) + spacing + ImGui::CalcTextSize("|").x};
}

// Draws the groups that fit on the rest of the bar and the overflow menu with the
// others; true when a control changed `project`.
bool level_view_controls(lib_gui::Context& ctx, lib_settings::project::ProjectSettings& project) {
    const std::array<float, 4> widths = control_group_widths(ctx);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The right edge in screen coordinates, the same system as the cursor position below, with one
    // item spacing kept free as a margin.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - spacing;
    // The first group follows the cursor at once: its spacing is already there.
    const float room = right - ImGui::GetCursorScreenPos().x + spacing;
    const float overflow_width = ImGui::CalcTextSize(kOverflowTitle, nullptr, true).x + 2.0f * spacing;
    const std::size_t on_bar = groups_on_row(widths, spacing, room, overflow_width);
    bool changed = false;
    for (std::size_t group = 0; group < on_bar; ++group) {
        if (group > 0) ImGui::SameLine();
        // `|=` still calls `control_group` when `changed` is already true; a short-circuiting `||`
        // would leave out the remaining groups in the frame of a change.
        changed |= control_group(ctx, group, project, ControlsPlace::Bar);
    }
    if (on_bar == widths.size()) return changed;
    // With no group on the bar the menu button itself starts at the cursor, so there is nothing to
    // continue the line from.
    if (on_bar > 0) ImGui::SameLine();
    if (ImGui::BeginMenu(kOverflowTitle)) {
        for (std::size_t group = on_bar; group < widths.size(); ++group) {
            changed |= control_group(ctx, group, project, ControlsPlace::Overflow);
        }
        ImGui::EndMenu();
    }
    return changed;
}

}  // namespace

void App::top_panel(lib_gui::Context& ctx) {
    // Read once, because a menu entry drawn below may start or end a session within this frame.
    // BeginDisabled and EndDisabled must both see the same value to stay paired.
    const bool configuring = new_project_session.has_value();
    // Uses the payload kept from the previous frame; `edit_menu` computes the state again in the
    // frame in which its menu opens.
    const commands::CommandState commands = commands::command_state(*this, ctx, edit_menu_payload);
    const MenuBarState state{configuring, commands.project_open};
    // `EndMainMenuBar` may be called only when this returned true, so leaving here needs no
    // clean-up.
    if (!ImGui::BeginMainMenuBar()) return;
    if (configuring) ImGui::BeginDisabled();
    theme_switch(ctx);
    ImGui::SameLine();
    ImGui::TextDisabled("|");
    ImGui::SameLine();
    file_menu(ctx, file_menu_enables(state), commands);
    // The state dates from the start of the frame, and the File menu has run since then. The menus
    // below that use the project therefore check the project list again themselves.
    if (state.project_open) {
        horizontal_gap(8.0f);
        edit_menu(ctx, commands);
        horizontal_gap(8.0f);
        ui_level_menu(ctx);
        ui_signmsg_menu(ctx);
        horizontal_gap(8.0f);
        project_menu(ctx);
    } else {
        // `edit_menu` is not called without a project, so the payload it would drop on closing is
        // dropped here.
        edit_menu_payload.reset();
    }
    horizontal_gap(8.0f);
    help_menu(ctx);
    horizontal_gap(8.0f);
    ImGui::TextDisabled("|");
    ImGui::SameLine();
    // Comes last because the controls share out the room between the cursor and the right edge of
    // the bar.
    ui_level_view_controls(ctx);
    if (configuring) ImGui::EndDisabled();
    ImGui::EndMainMenuBar();
}

void App::file_menu(lib_gui::Context& ctx, const FileMenuEnables& enables, const commands::CommandState& state) {
    if (!ImGui::BeginMenu(text(ctx, "menu-file").c_str())) return;
    if (menu_item(ctx, "file-new-project", nullptr, enables.new_project)) {
        request_project_action(ctx, PendingProjectAction{PendingProjectAction::New{}});
    }
    if (menu_item(ctx, "file-open-project", nullptr, enables.open_project)) {
        request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{}});
    }
    if (ImGui::BeginMenu(text(ctx, "file-recent-projects").c_str(), enables.recent_projects)) {
        show_recent_projects_menu(ctx);
        ImGui::EndMenu();
    }
    // Label, shortcut and enabling rule come from the command table, so these two entries stay in
    // step with the commands themselves. A command without a shortcut passes null instead of an
    // empty string.
    for (const auto id : {commands::CommandId::Save, commands::CommandId::SaveAs}) {
        const commands::Command& entry = commands::command(id);
        const std::string& shortcut = commands::shortcut_label(id);
        if (menu_item(ctx, entry.label, shortcut.empty() ? nullptr : shortcut.c_str(),
                      !state.configuring && entry.enabled(state))) {
            commands::run_from_menu(*this, ctx, id, state);
        }
    }
    if (menu_item(ctx, "file-close-project", nullptr, enables.close_project)) {
        request_project_action(ctx, PendingProjectAction{PendingProjectAction::Close{}});
    }
    hover(ctx, "file-close-project-help");
    ImGui::Separator();
    if (menu_item(ctx, "file-export-reports", nullptr, enables.export_reports)) {
        with_project(projects, [](Project&, project_window::ProjectWindow* window) {
            if (window) window->open_report_dialog();
        });
    }
    ImGui::Separator();
    // Only sets the flag; nothing is drawn for it inside the menu.
    if (menu_item(ctx, "preferences-menu", nullptr, enables.preferences)) localisation.open = true;
    ImGui::Separator();
    if (menu_item(ctx, "file-quit", nullptr, enables.quit)) {
        request_project_action(ctx, PendingProjectAction{PendingProjectAction::Quit{}});
    }
    ImGui::EndMenu();
}

void App::show_recent_projects_menu(lib_gui::Context& ctx) {
    const recent_projects::RecentProjects recent = recent_projects_snapshot();
    std::optional<std::filesystem::path> chosen;
    // Walks backwards, so the entry stored last comes first: A, B, C are shown as C, B, A with the
    // ids 0, 1, 2. The pushed ids keep projects of the same name apart.
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        ImGui::PushID(static_cast<int>(it - recent.rbegin()));
        ctx.note_text(it->name);
        if (ImGui::MenuItem(it->name.c_str())) chosen = it->path;
        ImGui::PopID();
    }
    if (!recent.empty()) ImGui::Separator();
    // Works on the member, not on the local list, so the entries of this frame remain intact after
    // the click.
    if (menu_item(ctx, "file-clear-recents", nullptr, !recent.empty())) recent_projects.clear();
    // Opening waits until the list has been drawn. `chosen` holds its own copy of the path and can
    // therefore be moved from.
    if (chosen) request_project_action(ctx, PendingProjectAction{PendingProjectAction::Open{std::move(*chosen)}});
}

void App::edit_menu(lib_gui::Context& ctx, commands::CommandState state) {
    using commands::CommandId;
    using commands::shortcut_label;
    const HistoryState& history = state.history;
    // The labels are copied as strings, so the later assignment to `state`, which `history` refers
    // to, does not affect the layout built from them.
    const EditMenuLabels labels{history.undo_label,
                                history.redo_label,
                                text(ctx, "edit-copy-objects"),
                                text(ctx, "edit-cut-objects"),
                                text(ctx, "edit-copy-image"),
                                text(ctx, "edit-paste"),
                                text(ctx, "edit-delete")};
    const EditMenuLabels shortcut_labels{shortcut_label(CommandId::Undo),       shortcut_label(CommandId::Redo),
                                         shortcut_label(CommandId::CopyObjects), shortcut_label(CommandId::CutObjects),
                                         shortcut_label(CommandId::CopyImage),   shortcut_label(CommandId::Paste),
                                         shortcut_label(CommandId::Delete)};
    const EditMenuLayout layout = edit_menu_layout(current_text_width(ctx), current_menu_measures(), labels,
                                                   shortcut_labels, kEditMenuMaxWidth);
    // The full history labels are noted here, even if the menu shows them shortened.
    ctx.note_text(history.undo_label);
    ctx.note_text(history.redo_label);
    if (!ImGui::BeginMenu(text(ctx, "menu-edit").c_str())) {
        // Dropping the payload on closing makes the next opening start from the clipboard's
        // content at that time.
        edit_menu_payload.reset();
        return;
    }
    // Paste is enabled as Control+V would paste: with a payload of ours on the system
    // clipboard too. The clipboard is read, and a payload parsed, once as the menu
    // opens (a read may wait for another program).
    if (ImGui::IsWindowAppearing()) {
        edit_menu_payload = commands::pasted_payload(lib_utils::clipboard::installed_clipboard()->text());
        // The state passed in was computed without this payload, so Paste would show the wrong
        // enabling for the first frame. In later frames `top_panel` already includes it.
        state = commands::command_state(*this, ctx, edit_menu_payload);
    }
    // An invisible item of the computed width keeps the menu at least that wide, whatever the
    // entries need.
    ImGui::Dummy(ImVec2(layout.width, 0.0f));
    std::optional<CommandId> chosen;
    // Draws the possibly shortened label but takes the shortcut and the enabling from the command.
    // A click is only recorded, as the remaining entries still have to be drawn.
    const auto entry = [&](const std::string& shown, CommandId id) {
        const commands::Command& command = commands::command(id);
        if (ImGui::MenuItem(shown.c_str(), shortcut_label(id).c_str(), false, command.enabled(state))) chosen = id;
    };
    entry(layout.undo, CommandId::Undo);
    entry(layout.redo, CommandId::Redo);
    ImGui::Separator();
    entry(layout.copy_objects, CommandId::CopyObjects);
    entry(layout.cut_objects, CommandId::CutObjects);
    entry(layout.copy_image, CommandId::CopyImage);
    entry(layout.paste, CommandId::Paste);
    entry(layout.delete_selection, CommandId::Delete);
    ImGui::Separator();
    const commands::Command& reenumerate = commands::command(CommandId::Reenumerate);
    if (menu_item(ctx, reenumerate.label, nullptr, reenumerate.enabled(state))) chosen = CommandId::Reenumerate;
    hover(ctx, "edit-reenumerate-hint");
    ImGui::EndMenu();
    // Runs after `EndMenu`, so the command cannot disturb a menu that is half drawn, and gets the
    // same state that decided which entries were enabled.
    if (chosen) commands::run_from_menu(*this, ctx, *chosen, state);
}

void App::ui_signmsg_menu(lib_gui::Context& ctx) {
    bool empty = true;
    bool auto_update = false;
    {
        if (projects.empty()) return;
        empty = projects.front()->sign_msgs_is_empty();
        auto_update = projects.front()->auto_update_sign_msgs();
    }
    if (!ImGui::BeginMenu(text(ctx, "menu-messages").c_str())) return;
    // Filled by the clicked entry and executed after the menu is closed off; the project is not
    // altered by a sign command while its entries are being drawn.
    std::optional<lib_project::project::SignCmd> command;
    gap(4.0f);
    const GenerateEntry generate = generate_entry(empty, auto_update);
    if (menu_item(ctx, generate.label, nullptr, generate.enabled)) {
        command = lib_project::project::SignCmd{lib_project::project::SignCmd::SignMsgReGenerateAllKeepMarkedStateKeepManualImmediate{}};
    }
    hover(ctx, "messages-generate-hint");
    gap(4.0f);
    // The checkbox needs a variable to write to. The project's own flag is changed through its
    // setter only, and the next frame reads it back.
    bool on = auto_update;
    if (ImGui::Checkbox(text(ctx, "messages-auto-update").c_str(), &on)) {
        with_project(projects, [on](Project& project, auto*) { project.set_auto_update_sign_msgs(on); });
    }
    hover(ctx, "messages-auto-update-hint");
    gap(6.0f);
    ImGui::Separator();
    using lib_project::project::SignCmd;
    if (menu_item(ctx, "messages-remove-manual")) command = SignCmd{SignCmd::SignMsgRemoveAllManual{}};
    hover(ctx, "messages-remove-manual-hint");
    if (menu_item(ctx, "messages-remove-automatic")) command = SignCmd{SignCmd::SignMsgRemoveAllAutomatic{}};
    hover(ctx, "messages-remove-automatic-hint");
    if (menu_item(ctx, "messages-remove-all")) command = SignCmd{SignCmd::SignMsgRemoveAll{}};
    hover(ctx, "messages-remove-all-hint");
    ImGui::Separator();
    if (menu_item(ctx, "messages-rebuild")) command = SignCmd{SignCmd::SignMsgRemoveAllAndRegenerate{}};
    hover(ctx, "messages-rebuild-hint");
    ImGui::EndMenu();
    if (command) {
        // The command is moved out, which is fine because it is a local used once.
        with_project(projects, [&](Project& project, auto*) { project.handle_sign_command(std::move(*command)); });
    }
}

void App::ui_level_menu(lib_gui::Context& ctx) {
    // The entries are collected under the model's read lock; tabs open and close after
    // it is released (opening a level's viewport reads the model again).
    std::vector<LevelMenuEntry> entries;
    {
        if (projects.empty()) return;
        entries = level_menu_entries(*projects.front(), lib_gui::i18n::context(ctx));
    }
    if (!ImGui::BeginMenu(text(ctx, "menu-show-levels").c_str())) return;
    const ImVec2 spacing = ImGui::GetStyle().FramePadding;
    // Two points more padding on each side make a checkbox row four points higher. The style is
    // popped before `EndMenu`, so it does not reach the rest of the bar.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(spacing.x + 2.0f, spacing.y + 2.0f));
    std::optional<LevelMenuEntry> changed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        bool open = entries[i].open;
        ctx.note_text(entries[i].caption);
        if (ImGui::Checkbox(entries[i].caption.c_str(), &open)) {
            // Copies the entry with its new state, so the level is still known when the tab is
            // switched below. The list itself is rebuilt from the project in the next frame.
            changed = entries[i];
            changed->open = open;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::EndMenu();
    if (!changed) return;
    // Checked again because the list was last tested before the menu was drawn.
    if (!projects.empty()) set_level_tab_open(*projects.front(), changed->level, changed->open);
}

void App::project_menu(lib_gui::Context& ctx) {
    // These stay false without a project or window, which leaves the entries unticked.
    bool sign_types = false;
    bool levels = false;
    bool settings_open = false;
    bool destinations = false;
    {
        if (!projects.empty()) {
            if (auto* window = projects.front().window) {
                sign_types = window->sign_type_manager_open();
                levels = window->levels_manager_open();
                settings_open = window->settings_manager_open();
                destinations = window->destination_dictionary_open();
            }
        }
    }
    if (!ImGui::BeginMenu(text(ctx, "menu-project").c_str())) return;
    gap(4.0f);
    // Adds the window test to `with_project`: without a project an error is logged, while a
    // project without a window ignores the click silently.
    const auto act = [this](auto&& action) {
        with_project(projects, [&](Project& project, project_window::ProjectWindow* window) {
            if (window) action(*window, project);
        });
    };
    using project_window::ProjectWindow;
    if (menu_item(ctx, "project-properties-menu")) {
        act([](ProjectWindow& window, Project&) { window.open_project_properties_dialog(); });
    }
    if (menu_item(ctx, "project-message-display-menu")) {
        act([](ProjectWindow& window, Project&) { window.open_message_display_dialog(); });
    }
    gap(4.0f);
    ImGui::Separator();
    gap(4.0f);
    // The tick shows whether the window is open, and a click toggles it, so the same entry opens
    // and closes it.
    if (ImGui::MenuItem(text(ctx, "project-sign-types-menu").c_str(), nullptr, sign_types)) {
        act([](ProjectWindow& window, Project&) { window.toggle_sign_type_manager_window(); });
    }
    gap(4.0f);
    if (ImGui::MenuItem(text(ctx, "project-levels-menu").c_str(), nullptr, levels)) {
        act([](ProjectWindow& window, Project&) { window.toggle_levels_manager_window(); });
    }
    gap(4.0f);
    if (ImGui::MenuItem(text(ctx, "project-destinations-menu").c_str(), nullptr, destinations)) {
        act([](ProjectWindow& window, Project&) { window.toggle_destination_dictionary_window(); });
    }
    gap(4.0f);
    ImGui::Separator();
    gap(4.0f);
    if (ImGui::MenuItem(text(ctx, "project-settings-menu").c_str(), nullptr, settings_open)) {
        // This is the one window action that also needs the project, whose modified flag is handed
        // to the settings window.
        act([](ProjectWindow& window, Project& project) {
            window.toggle_settings_manager_window(project.settings_modified_flag());
        });
    }
    ImGui::EndMenu();
}

void App::help_menu(lib_gui::Context& ctx) {
    if (!ImGui::BeginMenu(text(ctx, "menu-help").c_str())) return;
    auto updater = lib_utils::updater::installed_updater();
    if (menu_item(ctx, "help-check-updates", nullptr, updater->can_check_for_updates())) updater->check_for_updates();
    ImGui::Separator();
    // A page that cannot be opened leads to a log entry only; the menu carries on as usual.
    const auto page = [&](lib_i18n::MessageId label, lib_i18n::MessageId hint, std::string_view url) {
        if (menu_item(ctx, label)) {
            (void)lib_log::result_extensions::ok_or_log_error(lib_utils::web_pages::installed_web_pages()->open(url));
        }
        hover(ctx, hint);
    };
    page("help-shortcuts", "help-shortcuts-hint", help_pages::kShortcuts);
    page("help-contents", "help-contents-hint", help_pages::kContents);
    page("help-glossary", "help-glossary-hint", help_pages::kGlossary);
    ImGui::Separator();
    page("help-samples", "help-samples-hint", help_pages::kSamples);
    ImGui::Separator();
    // The flag is both the tick and the state, so choosing the entry again hides what it showed.
    if (ImGui::MenuItem(text(ctx, "help-about").c_str(), nullptr, show_about)) show_about = !show_about;
    ImGui::EndMenu();
}

void App::ui_level_view_controls(lib_gui::Context& ctx) {
    std::optional<lib_project::project::SettingsHandle> handle;
    {
        if (projects.empty()) return;
        handle = projects.front()->settings();
    }
    // Drawn on a copy: taking the write lock counts as a change of the settings, so it
    // is taken only when a control changed.
    lib_settings::project::ProjectSettings project = handle->read()->project;
    // The read access above ended with its own statement, so none is held by this function while
    // the controls are drawn or when `write` is called.
    const bool changed = level_view_controls(ctx, project);
    if (!changed) return;
    {
        // The block ends the write access before the project is marked as changed. Only the four
        // fields the controls can edit are copied back, so the other settings keep their current
        // values.
        auto settings = handle->write();
        settings->project.fit_to_screen = project.fit_to_screen;
        settings->project.base_size_factor = project.base_size_factor;
        settings->project.show_sf_labels = project.show_sf_labels;
        settings->project.show_pp_labels = project.show_pp_labels;
    }
    with_project(projects, [](Project& project, auto*) { project.mark_settings_dirty(); });
    ctx.request_repaint();
}

}  // namespace lib_ovx::app
