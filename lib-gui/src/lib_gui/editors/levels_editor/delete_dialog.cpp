// The Level Manager's deletion dialog: the impact of deleting the selected level on the
// destination dictionary, the planner's choices per row, and the batch sent on
// confirmation.
#include <imgui.h>

#include <string>

#include "lib_gui/editors/levels_editor/levels_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_i18n/args.hpp"
#include "lib_model/commands/model.hpp"

namespace lib_gui::editors::levels_editor {
namespace {

using lib_model::messenger::Msg;

// The placeholder put in for the level code, so the code can be drawn in its own style.
constexpr std::string_view kCodePlaceholder = "\xF3\xB0\x80\x80";  // U+F0000

// The text goes through `%s` so that a percent sign in a translation is not read as a format code.
void wrapped(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    ImGui::TextWrapped("%s", text.c_str());
}

// One grid row: the label (with its hint while disabled) and the two choices.
template <class Choice>
void choice_row(Context& ctx, const std::string& label, bool enabled, Choice& choice, lib_i18n::MessageId hint,
                Choice first, lib_i18n::MessageId first_label, Choice second, lib_i18n::MessageId second_label) {
    // `choice` is the caller's own field and is written on a click, so the selection lasts from
    // frame to frame. The hint is requested between the two disabled blocks, outside both, and
    // just for a disabled row, where it tells why there is nothing to choose.
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::BeginDisabled(!enabled);
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::EndDisabled();
    if (!enabled) (void)widgets::hover_text(ctx, i18n::text(ctx, hint));
    ImGui::TableSetColumnIndex(1);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Selectable(i18n::text(ctx, first_label).c_str(), choice == first)) choice = first;
    ImGui::TableSetColumnIndex(2);
    if (ImGui::Selectable(i18n::text(ctx, second_label).c_str(), choice == second)) choice = second;
    ImGui::EndDisabled();
}

}  // namespace

bool LevelsEditor::delete_enabled() const {
    // The last remaining level can't be deleted. The `contains` check covers a selection whose
    // level has meanwhile left the model.
    if (!selected_) return false;
    auto model = model_.read();
    return model->levels.size() > 1 && model->levels.contains(*selected_);
}

bool LevelsEditor::confirm_delete() {
    // Cleared before the checks, so the dialog also closes when the deletion is refused. The
    // return value tells whether a batch was sent.
    delete_modal_open_ = false;
    if (!selected_ || !delete_enabled()) return false;
    lib_model::commands::model::ModelCmd batch;
    std::optional<LevelKey> next;
    {
        // The result of `read()` lives just for this block, so it is gone before the dispatcher is
        // notified and the mode changes.
        auto model = model_.read();
        // The impact is requested again with the current revision instead of reusing the copy the
        // dialog drew, so the batch is built against the model as it is now. The choices get the
        // same reset as in the dialog before they are used.
        const LevelDeleteImpact& impact = impact_cache_.get(*model, model_.revision(), *selected_);
        delete_choices_.reset_empty_rows(impact);
        batch = build_level_delete_batch(*model, *selected_, impact, delete_choices_);
        // Picks the first level in model order that is not the deleted one. With levels A, B, C,
        // deleting A selects B, and deleting B or C selects A.
        for (const auto* entry : model->levels.ordered_iter()) {
            if (entry->first != *selected_) {
                next = entry->first;
                break;
            }
        }
    }
    messenger_.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(batch)}});
    // Moves the selection off the deleted level in the same call. This has to follow the block
    // above, which still needs the old `selected_`.
    set_mode(LevelsEditorMode::Edit, next);
    return true;
}

void LevelsEditor::level_delete_modal(Context& ctx) {
    // Without a selected and loaded level there is nothing to ask about, so the dialog closes
    // itself instead of staying open and empty.
    if (!selected_ || !loaded_) {
        delete_modal_open_ = false;
        return;
    }
    // Copied out of the cache so that the drawing below neither holds the model open nor depends
    // on the cache entry.
    LevelDeleteImpact impact;
    {
        auto model = model_.read();
        impact = impact_cache_.get(*model, model_.revision(), *selected_);
    }
    delete_choices_.reset_empty_rows(impact);
    const std::string code = loaded_->code;

    // The clicks are only noted during drawing and acted on after `show` returns, because
    // confirming changes the selection and mode that the dialog is built from.
    bool confirmed = false;
    bool cancelled = false;
    lib_gui::Modal dialog(ctx, "level_delete_modal");
    const auto outcome = dialog.with_width(lib_gui::width(550.0f)).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, "level-delete-title"));
        lib_gui::scroll_body(ctx, {false, true}, [&] {
            lib_i18n::FluentArgs code_arg;
            // Translations may put the code anywhere in the sentence, so a marker is filled in and
            // the text is split around it. "Delete level <marker>?" becomes "Delete level " and
            // "?", with the code drawn between them in the monospace font.
            code_arg.set("code", std::string(kCodePlaceholder));
            const std::string question = i18n::text(ctx, "level-delete-question", code_arg);
            const auto at = question.find(kCodePlaceholder);
            // A translation that leaves out the argument has no marker; the whole question is then
            // drawn as it is, without the code.
            const std::string before = at == std::string::npos ? question : question.substr(0, at);
            ImGui::TextUnformatted(before.data(), before.data() + before.size());
            if (at != std::string::npos) {
                // Both `find` and `size` count bytes: the marker is one character but four bytes
                // in UTF-8, and all four must be skipped.
                const std::string after = question.substr(at + kCodePlaceholder.size());
                // Zero spacing joins the three pieces into one line; the default spacing would
                // show as gaps around the code.
                ImGui::SameLine(0.0f, 0.0f);
                ImGui::PushFont(ctx.font(fonts::TextStyle::Monospace));
                ctx.note_text(code);
                ImGui::TextUnformatted(code.data(), code.data() + code.size());
                ImGui::PopFont();
                ImGui::SameLine(0.0f, 0.0f);
                ImGui::TextUnformatted(after.data(), after.data() + after.size());
            }
            wrapped(ctx, "level-delete-network-warning");
            lib_gui::section_gap();
            wrapped(ctx, "level-delete-destinations-hint");
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 4.5f));
            // `EndTable` may be called only when `BeginTable` returned true, so it stays inside
            // the `if`, while the style variable was pushed before it and is popped after it in
            // either case.
            if (ImGui::BeginTable("level_delete_destination_options", 3, ImGuiTableFlags_SizingFixedFit)) {
                lib_i18n::FluentArgs bound_args;
                // The label of this row reports destinations and orphaned groups together, but the
                // destinations alone decide whether the row can be used.
                bound_args.set("destinations", impact.bound_destination_ids.size());
                bound_args.set("groups", impact.orphan_group_count);
                choice_row(ctx, i18n::text(ctx, "level-delete-bound-count", bound_args),
                           !impact.bound_destination_ids.empty(), delete_choices_.bound_action,
                           "level-no-bound-destinations", BoundDestinationDeleteAction::Unbind, "level-unbind",
                           BoundDestinationDeleteAction::Delete, "level-delete");
                lib_i18n::FluentArgs destination_args;
                destination_args.set("count", impact.manual_destination_ids.size());
                choice_row(ctx, i18n::text(ctx, "level-delete-manual-destinations", destination_args),
                           !impact.manual_destination_ids.empty(), delete_choices_.manual_destination_action,
                           "level-no-manual-destinations", ManualAttachmentDeleteAction::Detach, "level-detach",
                           ManualAttachmentDeleteAction::Delete, "level-delete");
                lib_i18n::FluentArgs group_args;
                group_args.set("count", impact.manual_group_ids.size());
                choice_row(ctx, i18n::text(ctx, "level-delete-manual-groups", group_args),
                           !impact.manual_group_ids.empty(), delete_choices_.manual_group_action,
                           "level-no-manual-groups", ManualAttachmentDeleteAction::Detach, "level-detach",
                           ManualAttachmentDeleteAction::Delete, "level-delete");
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
            lib_gui::section_gap();
            wrapped(ctx, "level-delete-undo-hint");
        });
        lib_gui::footer(ctx);
        // Checked in each frame, since the model can change while the dialog is open.
        // `confirm_delete` checks again before it sends anything.
        ImGui::BeginDisabled(!delete_enabled());
        confirmed = ImGui::Button(i18n::text(ctx, "level-delete-title").c_str());
        ImGui::EndDisabled();
        ImGui::SameLine();
        cancelled = ImGui::Button(i18n::text(ctx, "common-cancel").c_str());
        if (confirmed || cancelled) dialog.request_close();
    });
    // `confirm_delete` clears the open flag itself, so the other branch has to do it just for
    // cancelling and closing.
    if (confirmed) {
        (void)confirm_delete();
    } else if (cancelled || outcome.should_close) {
        delete_modal_open_ = false;
    }
}

}  // namespace lib_gui::editors::levels_editor
