/*
 * Lets the user choose which signs get new ids and how they are numbered, asks for confirmation,
 * and runs the change on the project's model. Each frame the choosers first repair the stored
 * selection, then the count and label are computed from it, and these decide whether the run
 * button is enabled. That button only opens the confirmation, whose own button starts the run.
 * ReenumDialogState carries the choices, the draft settings and the last mapping between frames,
 * and the result of a run appears in the dialog, which stays open behind the confirmation.
 */
#include "lib_ovx/sign_id_reenum_dialog.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_gui/views/sign_enumeration.hpp"
#include "lib_log/notice.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/log.hpp"

namespace lib_ovx::sign_id_reenum_dialog {
namespace {

constexpr std::string_view kLogTarget = "lib_ovx::sign_id_reenum_dialog";

using lib_project::sign_id_reenum::SignIdReenumerationScope;

constexpr float kReenumDialogWidth = 660.0f;
constexpr float kReenumConfirmWidth = 420.0f;
// Replaces only the vertical item spacing; the horizontal one is kept from the current style.
constexpr float kReenumItemSpacing = 9.0f;

void bold_text(lib_gui::Context& ctx, const std::string& text) {
    ImGui::PushFont(ctx.font(lib_gui::fonts::TextStyle::Button));
    // The text goes through "%s" so that a percent sign in a translation is not read as a format.
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopFont();
}

// The dialog, the confirmation and the run all resolve their scope here, so what is counted and
// what is changed follow from the same choices.
std::optional<SignIdReenumerationScope> resolved(const ReenumDialogState& state) {
    return lib_project::sign_id_reenum::resolve_scope(state.scope, state.sign_type, state.level);
}

// The count and label of a resolved scope, read under one model lock.
struct ScopeFigures {
    std::optional<SignIdReenumerationScope> scope;
    std::size_t count = 0;
    std::string label;
};

ScopeFigures scope_figures(lib_gui::Context& ctx, const ReenumDialogState& state,
                           const lib_project::project::Project& project) {
    ScopeFigures figures;
    figures.scope = resolved(state);
    // Without a scope the count stays 0 and the label empty, and the model is not locked.
    if (!figures.scope) return figures;
    const auto model = project.model().read();
    figures.count = model->sign_reenumerate_count(*figures.scope);
    figures.label = lib_project::sign_id_reenum::sign_id_reenum_scope_label(*model, *figures.scope,
                                                                            lib_gui::i18n::context(ctx));
    return figures;
}

// The sign type chooser: a missing or stale choice becomes the first sign type.
void sign_type_chooser(lib_gui::Context& ctx, ReenumDialogState& state, const lib_project::project::Project& project) {
    // Held until the combo is drawn, because the names shown below are read from the model's own
    // entries.
    const auto model = project.model().read();
    const auto types = model->sign_types.ordered_iter();
    if (types.empty()) {
        // Clears a key left from a sign type that no longer exists, so that it cannot resolve to a
        // scope.
        state.sign_type.reset();
        ImGui::TextUnformatted(lib_gui::i18n::text(ctx, "reenumeration-no-sign-types").c_str());
        return;
    }
    // An unset choice equals no key, so it ends at the first sign type just as a stale one does.
    const auto current = std::ranges::find_if(types, [&](const auto& entry) { return entry.first == state.sign_type; });
    const auto& [key, type] = current == types.end() ? types.front() : *current;
    // Written back in each frame, even with the combo closed, so the figures computed later in the
    // frame see an existing key.
    state.sign_type = key;
    ImGui::TextUnformatted(lib_gui::i18n::text(ctx, "reenumeration-sign-type").c_str());
    ImGui::SameLine();
    if (ImGui::BeginCombo("##sign_id_reenum_stk", type->name_short().c_str())) {
        int row = 0;
        for (const auto& [entry_key, entry] : types) {
            // The row number keeps the ImGui ids apart when two sign types share a short name.
            ImGui::PushID(row++);
            if (ImGui::Selectable(entry->name_short().c_str(), entry_key == key)) state.sign_type = entry_key;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
}

// The level chooser, the same over the levels (highest first).
void level_chooser(lib_gui::Context& ctx, ReenumDialogState& state, const lib_project::project::Project& project) {
    const auto model = project.model().read();
    const auto levels = model->levels.ordered_iter();
    // As with sign types, an empty list clears the choice; a per-level scope then has no level to
    // use.
    if (levels.empty()) {
        state.level.reset();
        ImGui::TextUnformatted(lib_gui::i18n::text(ctx, "level-none-defined").c_str());
        return;
    }
    const auto current = std::ranges::find_if(levels, [&](const auto* entry) { return entry->first == state.level; });
    const auto* chosen = current == levels.end() ? levels.front() : *current;
    state.level = chosen->first;
    const lib_i18n::UiContext& ui = lib_gui::i18n::context(ctx);
    ImGui::TextUnformatted(lib_gui::i18n::text(ctx, "report-column-level").c_str());
    ImGui::SameLine();
    if (ImGui::BeginCombo("##sign_id_reenum_level", lib_gui::views::level_text(ui, chosen->second).c_str())) {
        int row = 0;
        for (const auto* entry : levels) {
            ImGui::PushID(row++);
            // Comparing addresses is enough, since chosen was taken from this same list.
            if (ImGui::Selectable(lib_gui::views::level_text(ui, entry->second).c_str(), entry == chosen)) {
                state.level = entry->first;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
}

// The new kind is stored before the caller tests it, so its chooser appears in the same frame. If
// a radio further down is clicked, the chooser already drawn above it stays for that one frame.
void scope_radio(lib_gui::Context& ctx, ReenumDialogState& state, SignIdReenumScopeUi kind,
                 lib_i18n::MessageId label) {
    if (ImGui::RadioButton(lib_gui::i18n::text(ctx, label).c_str(), state.scope == kind)) state.scope = kind;
}

// The id scope matters because the sign type and level combos each appear under two scope kinds
// with the same label; the pushed id gives each place its own widget state.
template <class F>
void indented(const char* id, F&& contents) {
    ImGui::PushID(id);
    ImGui::Indent();
    contents();
    ImGui::Unindent();
    ImGui::PopID();
}

// The text of a button placed at the right end of the current row.
bool right_button(const std::string& label) {
    // A label 40 wide with padding 4 needs 48, so with the right edge at 640 the button starts at
    // 592. If the label is wider than the row, the subtraction falls below the cursor position and
    // the button starts there instead.
    const float width = ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    return ImGui::Button(label.c_str());
}

// Closes the confirmation along with the dialog and drops numbers typed but not confirmed. The
// scope choices and the last mapping stay in the state for the next opening.
void close_dialog(lib_gui::Context& ctx, ReenumDialogState& state) {
    state.dialog_open = false;
    state.confirm_open = false;
    lib_gui::widgets::NumericInput::cancel_scope(ctx, lib_gui::Id::from_text(kDialogId));
}

void show_dialog(lib_gui::Context& ctx, ReenumDialogState& state, lib_project::project::Project& project) {
    const lib_gui::Id owner = lib_gui::Id::from_text(kDialogId);
    bool close = false;
    const auto outcome =
        lib_gui::Modal(ctx, kDialogId).with_width(lib_gui::width(kReenumDialogWidth)).show([&] {
            lib_gui::header(ctx, lib_gui::i18n::text(ctx, "reenumeration-title"));
            // Declared outside the scrolling body because the footer needs the figures to enable
            // the run button.
            ScopeFigures figures;
            lib_gui::scroll_body(ctx, {true, true}, [&] {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                                    ImVec2(ImGui::GetStyle().ItemSpacing.x, kReenumItemSpacing));
                bold_text(ctx, lib_gui::i18n::text(ctx, "reenumeration-select-scope"));
                scope_radio(ctx, state, SignIdReenumScopeUi::PerSignTypeAndLevel, "reenumeration-type-level");
                if (state.scope == SignIdReenumScopeUi::PerSignTypeAndLevel) {
                    indented("scope_stk_lk", [&] {
                        sign_type_chooser(ctx, state, project);
                        level_chooser(ctx, state, project);
                    });
                }
                scope_radio(ctx, state, SignIdReenumScopeUi::PerSignType, "reenumeration-type-project");
                if (state.scope == SignIdReenumScopeUi::PerSignType) {
                    indented("scope_stk", [&] { sign_type_chooser(ctx, state, project); });
                }
                scope_radio(ctx, state, SignIdReenumScopeUi::PerLevel, "reenumeration-level");
                if (state.scope == SignIdReenumScopeUi::PerLevel) {
                    indented("scope_lk", [&] { level_chooser(ctx, state, project); });
                }
                scope_radio(ctx, state, SignIdReenumScopeUi::Project, "reenumeration-project");
                lib_gui::section_gap();
                {
                    // Numeric fields drawn here file their pending edits under the dialog.
                    lib_gui::widgets::RestoreOwner restore(ctx, lib_gui::widgets::NumericInput::current_owner(ctx));
                    lib_gui::widgets::NumericInput::set_owner(ctx, owner);
                    // The model lock is a temporary that ends with this statement, so it is not
                    // held while the controls are drawn.
                    const auto unit = project.model().read()->length_unit;
                    lib_gui::views::controls(ctx, state.settings, unit);
                }
                // Has to follow the choosers and radios: they may have changed or repaired the
                // selection in this frame, and the count must match what is now shown.
                figures = scope_figures(ctx, state, project);
                lib_gui::section_gap();
                bold_text(ctx, lib_gui::i18n::text(ctx, "reenumeration-affected",
                                                   lib_i18n::FluentArgs{{"count", static_cast<double>(figures.count)}}));
                // Present only after a run that produced a mapping, including one from before the
                // dialog was last closed.
                if (state.last_mapping) {
                    lib_gui::section_gap();
                    ImGui::TextUnformatted(
                        lib_gui::i18n::text(
                            ctx, "reenumeration-last-mapping",
                            lib_i18n::FluentArgs{{"count", static_cast<double>(state.last_mapping_count)}})
                            .c_str());
                    ImGui::SameLine();
                    if (ImGui::Button(lib_gui::i18n::text(ctx, "reenumeration-copy-mapping").c_str())) {
                        // A failed copy is logged and the mapping is kept, so the button can be
                        // pressed again.
                        if (auto set = lib_utils::clipboard::installed_clipboard()->set_text(*state.last_mapping);
                            !set) {
                            OVX_ERROR("Can't copy the sign id mapping to the clipboard: {}", set.error().message);
                        }
                    }
                    lib_gui::widgets::hover_text(ctx, lib_gui::i18n::text(ctx, "reenumeration-copy-mapping-hint"));
                }
                // The count is also 0 when no scope could be formed, so the scope is tested too: a
                // valid scope without signs is named in the message, while a missing one gets its
                // own text.
                if (figures.scope && figures.count == 0) {
                    ImGui::TextWrapped("%s", lib_gui::i18n::text(ctx, "reenumeration-no-signs",
                                                                 lib_i18n::FluentArgs{{"scope", figures.label}})
                                                 .c_str());
                } else if (!figures.scope) {
                    ImGui::TextWrapped("%s", lib_gui::i18n::text(ctx, "reenumeration-invalid-scope").c_str());
                }
                ImGui::PopStyleVar();
            });
            lib_gui::footer(ctx);
            // A run needs at least one sign in a resolved scope, settings that validate, and no
            // number still being edited, since a pending entry would leave open which value the
            // run uses.
            const bool can_run = figures.count > 0 && figures.scope &&
                                 lib_model::sign_enumeration::SignEnumerationSettings::validate(state.settings) &&
                                 !lib_gui::widgets::NumericInput::has_pending_edits(ctx);
            ImGui::BeginDisabled(!can_run);
            // Nothing is renumbered here; the confirmation is drawn later in this same frame.
            if (ImGui::Button(lib_gui::i18n::text(ctx, "reenumeration-run").c_str())) state.confirm_open = true;
            ImGui::EndDisabled();
            if (right_button(lib_gui::i18n::text(ctx, "common-close"))) close = true;
        });
    // Acts after the modal has finished drawing, so the state does not change while its contents
    // still use it.
    if (close || outcome.should_close) close_dialog(ctx, state);
}

void show_confirm(lib_gui::Context& ctx, ReenumDialogState& state, lib_project::project::Project& project) {
    // Computed afresh rather than passed on from the dialog, so the warning states the count and
    // scope as they are now.
    const ScopeFigures figures = scope_figures(ctx, state, project);
    // The scope can disappear while the question is open, for example when the last level is
    // removed. Only the confirmation is withdrawn; the dialog behind it stays.
    if (!figures.scope) {
        state.confirm_open = false;
        return;
    }
    bool cancel = false;
    bool run = false;
    const auto outcome =
        lib_gui::Modal(ctx, kConfirmId).with_width(lib_gui::width(kReenumConfirmWidth)).show([&] {
            lib_gui::header(ctx, lib_gui::i18n::text(ctx, "reenumeration-confirm-title"));
            lib_gui::scroll_body(ctx, {true, true}, [&] {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                                    ImVec2(ImGui::GetStyle().ItemSpacing.x, kReenumItemSpacing));
                // Red covers just the warning that the change cannot be undone; the color is
                // popped before the next text.
                ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
                ImGui::TextWrapped("%s", lib_gui::i18n::text(ctx, "reenumeration-no-undo").c_str());
                ImGui::PopStyleColor();
                ImGui::TextWrapped(
                    "%s", lib_gui::i18n::text(ctx, "reenumeration-change-warning",
                                              lib_i18n::FluentArgs{{"count", static_cast<double>(figures.count)},
                                                                   {"scope", figures.label}})
                              .c_str());
                ImGui::TextWrapped("%s", lib_gui::i18n::text(ctx, "reenumeration-mapping-after").c_str());
                ImGui::PopStyleVar();
            });
            lib_gui::footer(ctx);
            if (ImGui::Button(lib_gui::i18n::text(ctx, "reenumeration-run").c_str())) run = true;
            if (right_button(lib_gui::i18n::text(ctx, "common-cancel"))) cancel = true;
        });
    // Runs after the modal is drawn, and scope_figures has released its model lock by then, so the
    // run does not meet a read lock held here. The run clears confirm_open itself, hence the early
    // return.
    if (run) {
        run_sign_id_reenumeration(state, project);
        return;
    }
    if (cancel || outcome.should_close) state.confirm_open = false;
}

}  // namespace

void open_sign_id_reenumerate_dialog(ReenumDialogState& state, lib_project::project::Project& project,
                                     const std::optional<lib_model::LevelKey>& active_level) {
    // Each opening starts from the model's settings, so edits made in the dialog earlier but never
    // stored in the model are discarded.
    state.settings = project.model().read()->sign_enumeration;
    // The active level is only a first suggestion: if level A was chosen earlier and level B is
    // active now, A stays selected.
    if (!state.level && active_level) state.level = active_level;
    state.dialog_open = true;
}

void show_sign_id_reenumerate_dialogs(lib_gui::Context& ctx, ReenumDialogState& state,
                                      lib_project::project::Project& project) {
    if (state.dialog_open) show_dialog(ctx, state, project);
    // The dialog flag is tested again because show_dialog may just have closed it. Drawing the
    // confirmation second lets it appear in the frame its button was pressed.
    if (state.dialog_open && state.confirm_open) show_confirm(ctx, state, project);
}

void run_sign_id_reenumeration(ReenumDialogState& state, lib_project::project::Project& project) {
    // Cleared before anything can fail, so each way out of this function leaves the confirmation
    // closed.
    state.confirm_open = false;
    const auto scope = resolved(state);
    if (!scope) return;
    // Copies the user settings, so the settings lock is released before the run starts.
    const auto user_settings = project.settings().read()->user;
    auto mapping = lib_project::sign_id_reenum::run(project.model(), *scope, state.settings, user_settings);
    // On failure the undo history and the mapping of an earlier run are left as they were.
    if (!mapping) {
        lib_log::Notice("notice-operation-failed")
            .with_diagnostic(fmt::format("Unable to re-enumerate sign ids: {}", mapping.error().message))
            .emit(lib_utils::log::Level::Error);
        return;
    }
    // An older undo step may carry a sign's whole id as it was before this run.
    project.undo_manager().clear();
    // Two layers are told apart: the outer result reports failure, handled above, while an empty
    // inner value is a successful run without a mapping. That case clears the old text and count,
    // so the dialog does not offer an earlier run's mapping as the latest.
    if (*mapping) {
        state.last_mapping = std::move((*mapping)->text);
        state.last_mapping_count = (*mapping)->count;
    } else {
        state.last_mapping.reset();
        state.last_mapping_count = 0;
    }
}

}  // namespace lib_ovx::sign_id_reenum_dialog
