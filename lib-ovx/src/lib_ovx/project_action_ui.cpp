/*
 * Draws the two modals around a project action and reports what happened in the frame. The
 * unsaved-changes dialog collects its clicks while drawing and passes them, with the modal's close
 * request, to a plain function that picks one decision. The saving dialog decides nothing and only
 * tells whether it could be seen. Neither keeps state of its own between calls, so the caller
 * calls them again each frame for as long as they are needed.
 */
#include "lib_ovx/project_action_ui.hpp"

#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"

namespace lib_ovx::project_action_ui {
namespace {

using lib_gui::i18n::text;

constexpr float kUnsavedWidth = 360.0f;
constexpr float kSavingWidth = 260.0f;

// Gives the width ImGui will use for a button before it is drawn: a label 50 wide with a
// horizontal padding of 4 gives 58.
float button_width(const std::string& label) {
    return ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// A ring of dots, one of them bright, turning with the time.
void spinner(lib_gui::Context& ctx) {
    const float size = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the square in the layout, since drawing through the draw list does not move the
    // cursor. The position has to be read before this.
    ImGui::Dummy(ImVec2(size, size));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    constexpr int kDots = 8;
    // The bright dot moves on ten times a second, so a turn takes 0.8 seconds: at 2.35 seconds, 23
    // % 8 lights dot 7.
    const int lit = static_cast<int>(ImGui::GetTime() * 10.0) % kDots;
    const ImVec4 colour = ImGui::GetStyle().Colors[ImGuiCol_Text];
    for (int i = 0; i < kDots; ++i) {
        const float angle = 6.2831855f * static_cast<float>(i) / kDots;
        // Screen y grows downwards, so the dots run clockwise from the right, with dot 2 straight
        // below the centre. Ring and dot radius add up to 0.47 of the size, which keeps the dots
        // inside the reserved square.
        const ImVec2 dot(centre.x + std::cos(angle) * size * 0.38f, centre.y + std::sin(angle) * size * 0.38f);
        ImVec4 c = colour;
        // Scales the alpha instead of setting it, so a translucent text colour stays translucent.
        c.w *= i == lit ? 1.0f : 0.3f;
        draw->AddCircleFilled(dot, size * 0.09f, ImGui::ColorConvertFloat4ToU32(c));
    }
    ctx.request_repaint();
}

}  // namespace

// Gives nothing while the user has not chosen. Cancel is tested before Discard, so if both were
// set the changes are kept.
std::optional<Decision> unsaved_changes_decision(bool save_clicked, bool cancel_clicked, bool discard_clicked,
                                                 bool modal_should_close) {
    if (modal_should_close) return Decision::Cancel;
    if (save_clicked) return Decision::Save;
    if (cancel_clicked) return Decision::Cancel;
    if (discard_clicked) return Decision::Discard;
    return std::nullopt;
}

const char* unsaved_question_id(ActionKind kind) {
    switch (kind) {
        case ActionKind::Close: return "unsaved-before-close";
        case ActionKind::New: return "unsaved-before-new";
        case ActionKind::Open: return "unsaved-before-open";
        case ActionKind::Quit: return "unsaved-before-quit";
    }
    // Each enumerator returns above; this covers a value outside the enum.
    return "unsaved-before-close";
}

std::optional<Decision> show_unsaved_changes(lib_gui::Context& ctx, const std::optional<std::string>& project_name,
                                             ActionKind kind) {
    bool save = false;
    bool cancel = false;
    bool discard = false;
    lib_gui::Modal dialog(ctx, "unsaved_project_confirm");
    const lib_gui::Outcome outcome = dialog.with_width(lib_gui::width(kUnsavedWidth)).show([&] {
        lib_gui::header(ctx, text(ctx, "unsaved-title"));
        lib_gui::scroll_body(ctx, {true, true}, [&] {
            std::string first;
            if (project_name) {
                lib_i18n::FluentArgs arguments;
                arguments.set("name", *project_name);
                first = text(ctx, "unsaved-named-project", arguments);
            } else {
                first = text(ctx, "unsaved-current-project");
            }
            ctx.note_text(first);
            ImGui::TextWrapped("%s", first.c_str());
            lib_gui::section_gap();
            const std::string question = text(ctx, lib_i18n::MessageId::dynamic(unsaved_question_id(kind)));
            ImGui::TextWrapped("%s", question.c_str());
        });
        lib_gui::footer(ctx);
        const std::string save_label = text(ctx, "unsaved-save");
        const std::string cancel_label = text(ctx, "common-cancel");
        const std::string discard_label = text(ctx, "unsaved-discard");
        save = ImGui::Button(save_label.c_str());
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        const float right = button_width(discard_label) + spacing + button_width(cancel_label);
        ImGui::SameLine();
        // Measured after `SameLine`, so it is the room left beside Save. With 220 available and
        // 130 needed, the cursor moves 90 to the right; in a row that is too narrow the buttons
        // simply follow Save.
        const float available = ImGui::GetContentRegionAvail().x;
        if (available > right) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + available - right);
        discard = ImGui::Button(discard_label.c_str());
        ImGui::SameLine();
        cancel = ImGui::Button(cancel_label.c_str());
    });
    // Decided only here because the close request is known once the modal has been shown.
    return unsaved_changes_decision(save, cancel, discard, outcome.should_close);
}

bool show_saving(lib_gui::Context& ctx) {
    ctx.request_repaint();
    bool visible = false;
    lib_gui::Modal dialog(ctx, "saving_project");
    // Neither Escape nor a click outside closes it: its outcome is not looked at.
    (void)dialog.with_width(lib_gui::width(kSavingWidth)).show([&] {
        // The read accessor looks at the window without marking it as written to. If the body is
        // not run, `visible` stays false.
        visible = !ImGui::GetCurrentWindowRead()->Hidden;
        lib_gui::header(ctx, text(ctx, "saving-title"));
        spinner(ctx);
        ImGui::SameLine();
        ImGui::TextUnformatted(text(ctx, "saving-project").c_str());
    });
    return visible;
}

}  // namespace lib_ovx::project_action_ui
