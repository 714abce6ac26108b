/*
 * Runs the level manager window: each frame takes in bus messages, checks that the selected level
 * still exists, and then draws the deletion dialog, the list and the details. Mode changes go
 * through set_mode, which loads a prototype from the model and starts the working copy from it.
 * The detail grid works on that copy, and save_changes sends it to the dispatcher as a level
 * command. The result comes back as a bus message, on which the selected level is loaded again.
 * The model's read lock is taken for short stretches, and code that goes on to call set_mode lets
 * go of it first.
 */
#include "lib_gui/editors/levels_editor/levels_editor.hpp"

#include <imgui.h>

#include <utility>

#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/group_frame.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::levels_editor {
namespace {

using lib_model::commands::level::LevelCmd;
using lib_model::messenger::Msg;
using widgets::NumericInput;

constexpr std::string_view kLogTarget = "lib_gui::model::levels_editor";
constexpr float kRowWidth = 550.0f;
constexpr float kListWidth = 200.0f;
constexpr float kListHeight = 304.0f;
constexpr float kColumnGap = 16.0f;
// What the list and the gap leave of the row: 550 - 200 - 16 = 334.
constexpr float kDetailsWidth = kRowWidth - kListWidth - kColumnGap;

// The bundled catalogues are loaded on the first call and kept for the rest of the program.
const lib_i18n::Catalogues& builtin_catalogues() {
    static const lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    return catalogues;
}

void strong(Context& ctx, lib_i18n::MessageId id) { widgets::strong_text(ctx, i18n::text(ctx, id)); }

// TextUnformatted prints a percent sign in a translation as it is, where ImGui::Text would read it
// as a format.
void plain(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

lib_i18n::MessageId heading(LevelsEditorMode mode) {
    switch (mode) {
        case LevelsEditorMode::Edit: return "level-details";
        case LevelsEditorMode::Create: return "level-new-title";
        case LevelsEditorMode::Clone: return "level-clone-title";
        case LevelsEditorMode::NoSelection: break;
    }
    return "level-select-hint";
}

lib_i18n::MessageId primary_label(LevelsEditorMode mode) {
    switch (mode) {
        case LevelsEditorMode::Create: return "level-create";
        case LevelsEditorMode::Clone: return "level-clone";
        default: break;
    }
    return "level-save";
}

}  // namespace

LevelsEditor::LevelsEditor(ModelHandle model, MsgDispatcher& dispatcher)
    : messenger_(dispatcher.add_sender()), model_(std::move(model)) {
    // The id includes the address of the model behind the handle, so managers of two different
    // models do not share a window or a numeric scope.
    scope_id_ = editors::window_id("level_manager_window", &model_.read().get());
    set_mode(LevelsEditorMode::Edit, std::nullopt);
}

void LevelsEditor::show_window(Context& ctx, bool& open) {
    editors::FloatingWindowOptions options{
        .id = scope_id_,
        .title = i18n::text(ctx, "level-manager-title"),
        .default_size = {550.0f, 360.0f},
        .min_size = lib_geometry::Vec2{500.0f, 250.0f},
        .resizable = false,
        .collapsible = true,
        .keyboard_scope = views::KeyboardScope{views::KeyboardScope::FloatingWindow{}}};
    editors::show_floating_window(ctx, open, options, [&] { show_ui(ctx); });
}

void LevelsEditor::show_ui(Context& ctx) {
    // Messages come first because they can reload or change the selection; the check for a
    // vanished level then sees the final selection before a widget uses it.
    drain_messages();
    let_go_of_vanished_level();
    if (delete_modal_open_) level_delete_modal(ctx);
    show_body(ctx);
}

void LevelsEditor::drain_messages() {
    while (auto msg = messenger_.try_recv()) {
        // Reloading goes through set_mode, so an update of the selected level replaces the working
        // copy and also ends a clone of it. During Create selected_ is empty and no level matches.
        const auto reload_selected = [&](const LevelKey& level) {
            if (selected_ == level) set_mode(LevelsEditorMode::Edit, selected_);
        };
        std::visit(lib_utils::overloaded{
                       [&](const Msg::LevelUpdated& m) { reload_selected(m.level); },
                       [&](const Msg::LevelDrawingCalibrated& m) { reload_selected(m.level); },
                       [&](const Msg::LevelDrawingRemoved& m) { reload_selected(m.level); },
                       [&](const Msg::LevelDrawingRestored& m) { reload_selected(m.level); },
                       [&](const Msg::ModelLengthUnitChanged& m) {
                           // The loaded values are in the unit they were taken in, so a new unit
                           // needs a fresh load in the same mode. A message naming the unit
                           // already in use leaves the edits alone.
                           if (loaded_ && loaded_->ms_mu != m.unit) set_mode(mode_, selected_);
                       },
                       [](const auto&) {},
                   },
                   msg->kind);
    }
}

void LevelsEditor::let_go_of_vanished_level() {
    // Create has no source level that could vanish, so only Edit and Clone are checked.
    if (!selected_ || (mode_ != LevelsEditorMode::Edit && mode_ != LevelsEditorMode::Clone)) return;
    bool held = false;
    {
        // The inner block releases the read lock before set_mode takes it again.
        auto model = model_.read();
        held = model->levels.contains(*selected_);
    }
    // Looking the level up again finds nothing and leaves the manager with nothing selected.
    if (!held) set_mode(LevelsEditorMode::Edit, selected_);
}

void LevelsEditor::no_level_found(const std::optional<LevelKey>& key) {
    // Logging has to come before the resets: set_mode can pass selected_ itself as `key`, and the
    // reset would empty it.
    OVX_LOG(lib_utils::log::Level::Warn, kLogTarget, "No level found for key: {}",
            key ? fmt::format("Some({:?})", *key) : std::string("None"));
    mode_ = LevelsEditorMode::NoSelection;
    selected_.reset();
    loaded_.reset();
}

// `level` is taken by value, so callers can pass selected_ although it is reset in here. The cases
// leave by break, not return, so that the last line sets the working copy on each path; an empty
// loaded_ therefore empties the working copy too, and save_changes then does nothing.
void LevelsEditor::set_mode(LevelsEditorMode mode, std::optional<LevelKey> level) {
    modified_ = false;
    reset_buffer_ = true;
    switch (mode) {
        case LevelsEditorMode::Edit: {
            auto model = model_.read();
            // Without a level, Edit takes the first one in the list's order; an empty project
            // leaves `level` empty and ends in NoSelection.
            if (!level) {
                const auto ordered = model->levels.ordered_iter();
                if (!ordered.empty()) level = ordered.front()->first;
            }
            selected_ = level;
            const auto* found = level ? model->levels.find(*level) : nullptr;
            if (found != nullptr) {
                loaded_ = LevelPrototype::from(*found);
                mode_ = LevelsEditorMode::Edit;
            } else {
                no_level_found(selected_);
            }
            break;
        }
        case LevelsEditorMode::Create: {
            selected_.reset();
            auto model = model_.read();
            // If no prototype can be made, the error is logged and the details are left empty.
            if (auto prototype =
                    lib_log::ok_or_log_error(model->level_creation_prototype(std::nullopt, builtin_catalogues()))) {
                loaded_ = std::move(*prototype);
                mode_ = LevelsEditorMode::Create;
            } else {
                loaded_.reset();
                mode_ = LevelsEditorMode::NoSelection;
            }
            break;
        }
        case LevelsEditorMode::Clone: {
            if (!level) {
                no_level_found(level);
                break;
            }
            auto model = model_.read();
            if (auto prototype = lib_log::ok_or_log_error(model->level_creation_prototype(level, builtin_catalogues()))) {
                // Each clone starts with default options, and clearing prefix_edited_ lets the
                // prefix follow the code again.
                clone_options_ = LevelDestinationCloneOptions{};
                prefix_edited_ = false;
                loaded_ = std::move(*prototype);
                selected_ = level;
                mode_ = LevelsEditorMode::Clone;
            } else {
                no_level_found(level);
            }
            break;
        }
        case LevelsEditorMode::NoSelection:
            mode_ = LevelsEditorMode::NoSelection;
            selected_.reset();
            loaded_.reset();
            break;
    }
    // The working copy starts again from the loaded values; the scope's half-typed numbers
    // are dropped at the next frame of the grid.
    working_copy_ = loaded_;
}

void LevelsEditor::send_level(LevelCmd command) {
    messenger_.notify_dispatcher(Msg{Msg::ExecuteLevelCommand{std::move(command)}});
}

void LevelsEditor::save_changes() {
    if (!working_copy_) return;
    // A copy of its own, because set_mode below replaces working_copy_.
    const LevelPrototype copy = *working_copy_;
    switch (mode_) {
        case LevelsEditorMode::Edit:
            // Unlike the other modes, Edit does not call set_mode here: modified_ stays set until
            // a LevelUpdated message for this level makes drain_messages reload it.
            if (selected_) {
                send_level(LevelCmd{LevelCmd::UpdateFromPrototype{*selected_, lib_utils::Box<LevelPrototype>(copy),
                                                                  std::nullopt, std::nullopt}});
            }
            break;
        case LevelsEditorMode::Create: {
            bool valid = false;
            {
                auto model = model_.read();
                valid = lib_log::ok_or_log_error(model->levels.validate_level_prototype(copy, std::nullopt));
            }
            // A rejected prototype sends nothing and keeps the mode and the draft, so the planner
            // can correct it.
            if (!valid) return;
            send_level(LevelCmd{LevelCmd::InsertWithPrototype{copy}});
            // The new level's key is not known here, so the manager goes to the first level of the
            // list.
            set_mode(LevelsEditorMode::Edit, std::nullopt);
            break;
        }
        case LevelsEditorMode::Clone:
            if (selected_) {
                send_level(LevelCmd{
                    LevelCmd::CopyWithPrototype{*selected_, lib_utils::Box<LevelPrototype>(copy), clone_options_}});
                set_mode(LevelsEditorMode::Edit, std::nullopt);
            }
            break;
        case LevelsEditorMode::NoSelection: break;
    }
}

// Cancelling a clone returns to its source level. After Create selected_ is empty, so the first
// level is shown.
void LevelsEditor::cancel(Context& ctx) {
    NumericInput::cancel_scope(ctx, scope_id_);
    set_mode(LevelsEditorMode::Edit, selected_);
}

// An untouched clone leaves the list usable, since choosing another level then loses no edits.
bool LevelsEditor::list_enabled(Context& ctx) const {
    return !modified_ && mode_ != LevelsEditorMode::Create && !NumericInput::scope_has_pending_edits(ctx, scope_id_);
}

void LevelsEditor::add_enabled_ui_with_stable_id(std::string_view id_text, bool enabled,
                                                 const std::function<void()>& contents) {
    // The end pointer is passed because a string_view need not end in a zero byte.
    ImGui::PushID(id_text.data(), id_text.data() + id_text.size());
    ImGui::BeginDisabled(!enabled);
    contents();
    ImGui::EndDisabled();
    ImGui::PopID();
}

void LevelsEditor::show_body(Context& ctx) {
    ImGui::BeginGroup();
    // Left column: the list.
    ImGui::BeginGroup();
    add_space(4.0f);
    strong(ctx, "level-list-title");
    (void)widgets::hover_text(ctx, i18n::text(ctx, "level-list-hint"));
    add_space(4.0f);
    ui_levels_list(ctx);
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, kColumnGap);
    // Right column: the details.
    ImGui::BeginGroup();
    // An item without height that holds the right column at 334 wide, whatever the mode puts in
    // it.
    ImGui::Dummy(ImVec2(kDetailsWidth, 0.0f));
    add_space(4.0f);
    if (mode_ == LevelsEditorMode::NoSelection) {
        plain(ctx, "level-select-hint");
    } else {
        strong(ctx, heading(mode_));
        add_space(4.0f);
        ui_details(ctx);
    }
    ImGui::EndGroup();
    ImGui::EndGroup();
}

void LevelsEditor::ui_levels_list(Context& ctx) {
    ImGui::BeginDisabled(!list_enabled(ctx));
    // A click is only noted in the loop and acted on after it, because set_mode takes the read
    // lock that the loop still holds while it walks the levels.
    std::optional<LevelKey> clicked;
    widgets::group_frame(ctx, 6.0f, [&] {
        ImGui::BeginChild("levels_list", ImVec2(kListWidth - 12.0f, kListHeight), false);
        auto model = model_.read();
        const lib_i18n::UiContext& ui = i18n::context(ctx);
        int row = 0;
        for (const auto* entry : model->levels.ordered_iter()) {
            const std::string caption = lib_gui::views::level_text(ui, entry->second);
            ctx.note_text(caption);
            // The row number serves as the id, so two levels with the same caption remain separate
            // widgets.
            ImGui::PushID(row++);
            // Clicking the row already selected does nothing, so it neither reloads the level nor
            // ends a clone of it.
            if (ImGui::Selectable(caption.c_str(), selected_ == entry->first) && selected_ != entry->first) {
                clicked = entry->first;
            }
            ImGui::PopID();
        }
        ImGui::EndChild();
    });
    if (clicked) set_mode(LevelsEditorMode::Edit, clicked);
    add_space(8.0f);
    if (ImGui::Button(i18n::text(ctx, "level-add").c_str())) set_mode(LevelsEditorMode::Create, std::nullopt);
    ImGui::SameLine();
    // Nested disabling only adds up: Add needs the list enabled, Clone also a selection, and
    // Delete also delete_enabled(). The three EndDisabled calls below close these blocks from the
    // inside out.
    ImGui::BeginDisabled(!selected_);
    if (ImGui::Button(i18n::text(ctx, "level-clone").c_str())) set_mode(LevelsEditorMode::Clone, selected_);
    ImGui::SameLine();
    ImGui::BeginDisabled(!delete_enabled());
    if (ImGui::Button(i18n::text(ctx, "level-delete").c_str())) delete_modal_open_ = true;
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    ImGui::EndDisabled();
}

void LevelsEditor::ui_details(Context& ctx) {
    ui_detail_grid(ctx);
    // Asked after the grid is drawn, so a number the planner starts typing in this frame already
    // counts.
    const bool pending = NumericInput::scope_has_pending_edits(ctx, scope_id_);
    const bool creating = mode_ == LevelsEditorMode::Create || mode_ == LevelsEditorMode::Clone;
    // Creating and cloning enable the block even without edits, so that Cancel can be reached.
    add_enabled_ui_with_stable_id("level_editor_actions", pending || modified_ || creating, [&] {
        if (pending) plain(ctx, "numeric-finish-or-cancel");
        separator(ctx, 6.0f, kDetailsWidth);
        add_space(8.0f);
        // The primary button needs a finished edit: an untouched draft or a half-typed number
        // keeps it disabled while Cancel still works.
        ImGui::BeginDisabled(!(modified_ && !pending));
        const bool primary = ImGui::Button(i18n::text(ctx, primary_label(mode_)).c_str());
        ImGui::EndDisabled();
        const std::string cancel_text = i18n::text(ctx, "common-cancel");
        const float cancel_width =
            ImGui::CalcTextSize(cancel_text.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
        // Sets Cancel flush with the right edge: a text 50 wide with padding 4 makes a button 58
        // wide, starting at 334 - 58 = 276.
        ImGui::SameLine(kDetailsWidth - cancel_width);
        const bool cancelled = ImGui::Button(cancel_text.c_str());
        // Acted on once both buttons are drawn, because saving or cancelling can change mode_ and
        // with it the primary label.
        if (primary) {
            save_changes();
        } else if (cancelled) {
            cancel(ctx);
        }
    });
}

void LevelsEditor::ui_detail_grid(Context& ctx) {
    // The grid's numeric fields belong to scope_id_, the same scope that list_enabled, ui_details
    // and cancel ask about or clear.
    NumericInput::scope(ctx, scope_id_, [&] { detail_grid(ctx); });
}

}  // namespace lib_gui::editors::levels_editor
