/*
 * Draws the dialog for one frame and turns its clicks into an outcome. The callback only notes the
 * clicks in locals, which are judged after the modal has also reported whether it should close. A
 * frame without a decision gives the default outcome.
 */
#include "lib_ovx/new_project_dialog.hpp"

#include <imgui.h>

#include "lib_gui/context.hpp"
#include "lib_gui/i18n/i18n.hpp"
#include "lib_gui/modal.hpp"

namespace lib_ovx::new_project {

NewProjectDialogOutcome NewProjectDialog::show(lib_gui::Context& ctx, const lib_i18n::Catalogues&) {
    using lib_gui::i18n::text;
    NewProjectDialogOutcome result;
    bool create = false;
    bool cancel = false;
    lib_gui::modal::Modal dialog(ctx, "new_project");
    const auto outcome = dialog.with_width(lib_gui::modal::width(420.0f)).show([&] {
        lib_gui::modal::header(ctx, text(ctx, "creation-title"));
        lib_gui::modal::scroll_body(ctx, {true, true}, [&] {
            ImGui::TextWrapped("%s", text(ctx, "creation-description").c_str());
            if (error_) {
                ctx.note_text(*error_);
                ImGui::TextWrapped("%s", text(ctx, "creation-error").c_str());
                // Passed as an argument, not as the format, so a percent sign in the error is
                // printed as it is.
                ImGui::TextWrapped("%s", error_->c_str());
            }
        });
        lib_gui::modal::footer(ctx);
        create = ImGui::Button(text(ctx, "common-create").c_str());
        ImGui::SameLine();
        cancel = ImGui::Button(text(ctx, "common-cancel").c_str());
    });
    // Tested before Create, so a frame with both makes no project.
    if (outcome.should_close || cancel) {
        result.kind = NewProjectDialogOutcome::Kind::Cancelled;
    } else if (create) {
        result.kind = NewProjectDialogOutcome::Kind::Create;
        result.options = options_;
    }
    return result;
}

}  // namespace lib_ovx::new_project
