/*
 * Shows the dialog for one frame, editing options_ in place while initial_choices_ keeps the
 * starting values for comparison. Clicks are recorded while the dialog is drawn and turned into
 * one outcome after it, with an open discard question taking precedence over the buttons. The
 * choices live in the object, so the same one has to be shown from frame to frame.
 */
#include "lib_gui/editors/new_project_dialog.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "lib_gui/editors/discard_confirmation.hpp"
#include "lib_gui/editors/project_editor/project_presentation_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_i18n/catalogues.hpp"

namespace lib_gui::editors {
namespace {

using Kind = NewProjectDialogOutcome::Kind;

// The text goes through "%s" so that a percent sign in it is not read as a format.
void wrapped(const std::string& text) { ImGui::TextWrapped("%s", text.c_str()); }

}  // namespace

// The second copy is made from options_, as the parameter has been moved from; this relies on
// options_ being declared first.
NewProjectDialog::NewProjectDialog(ProjectCreationOptions options)
    : options_(std::move(options)), initial_choices_(options_) {}

// When choices differ, the flag set here brings up the question in the next call of show().
NewProjectDialogOutcome NewProjectDialog::cancel() {
    if (!changed()) return {Kind::Cancelled, {}};
    discard_confirmation_open_ = true;
    return {Kind::StillOpen, {}};
}

NewProjectDialogOutcome NewProjectDialog::show(Context& ctx, const lib_i18n::Catalogues& catalogues) {
    bool create = false;
    bool cancel_clicked = false;
    std::optional<Kind> confirmation;
    lib_gui::Modal dialog(ctx, "new_project_choices");
    const auto outcome = dialog.with_width(lib_gui::width(480.0f)).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, "creation-title"));
        lib_gui::scroll_body(ctx, {false, true}, [&] {
            wrapped(i18n::text(ctx, "creation-description"));
            lib_gui::section_gap();
            // The picker works on the tag as text. It is parsed back afterwards, and the locale
            // stays as it was if the tag does not parse.
            std::string ordering(options_.project_locale.bcp47_tag());
            (void)project_editor::ProjectPresentationEditor{.presentation = options_.presentation,
                                                            .catalogues = catalogues,
                                                            .message_ordering_locale = &ordering,
                                                            .geometry_unit = &options_.length_unit,
                                                            .row_spacing = 9.0f}
                .ui(ctx);
            // The picker accepts registered tags only.
            if (auto picked = lib_model::message_sorting::ProjectLocale::from_bcp47_tag(ordering)) {
                options_.project_locale = *picked;
            }
            if (error_) {
                ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().error_fg_color.to_imgui());
                wrapped(i18n::text(ctx, "creation-error"));
                ImGui::PopStyleColor();
                if (ImGui::CollapsingHeader(i18n::text(ctx, "technical-details").c_str())) {
                    ctx.note_text(*error_);
                    wrapped(*error_);
                }
            }
        });
        lib_gui::footer(ctx);
        create = ImGui::Button(i18n::text(ctx, "common-create").c_str());
        cancel_clicked = right_button(i18n::text(ctx, "common-cancel"));
        // A Cancel that must ask shows its confirmation in this same frame, above.
        if (cancel_clicked && !discard_confirmation_open_ && changed()) discard_confirmation_open_ = true;
        // Drawn inside the dialog's own callback so that ImGui stacks the question on top of the
        // dialog.
        if (discard_confirmation_open_) {
            confirmation = show_discard_confirmation(ctx, "new_project_choices_discard_confirmation",
                                                     "creation-discard-title", "creation-discard-prompt",
                                                     discard_confirmation_open_)
                               ? Kind::Cancelled
                               : Kind::StillOpen;
        }
    });
    // Comes first so that a Create click or an Escape in the same frame cannot act past the open
    // question.
    if (confirmation) return {*confirmation, {}};
    if (cancel_clicked) return cancel();
    // Hands out a copy; the dialog keeps its choices in case creating fails.
    if (create) return {Kind::Create, options_};
    if (outcome.should_close) return cancel();
    return {Kind::StillOpen, {}};
}

}  // namespace lib_gui::editors
