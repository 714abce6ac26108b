// The manual message dialog: face, destination and direction of a manual message, and
// Create / Save / Delete / Cancel. Every frame while open, from the inspector's
// preparation before the table.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "lib_gui/editors/sign_messages/direction_widgets.hpp"
#include "lib_gui/editors/sign_messages/sign_messages_table.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/theme.hpp"
#include "lib_gui/views/destination_selector.hpp"
#include "lib_gui/views/face_order.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

using lib_model::commands::sign::SignCmd;

// The spacing of the form rows: 10 across, 16 down.
constexpr lib_geometry::Vec2 kFormSpacing{10.0f, 16.0f};

// Gives a different text per scope, so the dialog of one face and that of the whole sign get
// different widget ids: face 2 yields the uuid followed by ":2", a whole sign just the uuid.
std::string scope_salt(const SignMessageTableScope& scope) {
    if (const SignFaceRef* face = scope.face()) return fmt::format("{}:{}", face->sign.uuid(), face->face_idx);
    return fmt::format("{}", scope.sign_key().uuid());
}

}  // namespace

// Draws the dialog on a local copy of its state, notes which button was pressed, stores the copy
// back and then carries out the action. With a scope set, `manual_message_dialog_` must hold a
// value, since it is dereferenced without a test. Losing the scope closes the dialog and drops the
// edits.
void SignInspectorMessages::show_manual_message_modal(Context& ctx) {
    if (!scope_) {
        manual_message_dialog_.reset();
        return;
    }
    ManualMessageDialogState state = *manual_message_dialog_;
    std::vector<std::pair<SignFaceRef, std::string>> faces;
    DirectionEntries directions;
    {
        // The read guard lives just for this block, so it is gone before any widget runs or a
        // command is sent. When the sign or its type is no longer in the model, `faces` stays
        // empty and the dialog is still drawn.
        auto model = model_.read();
        const SignKey sign = scope_->sign_key();
        const auto* record = model->signs.get(sign);
        const auto* type = record ? model->sign_types.get(record->id.stk) : nullptr;
        if (type != nullptr) {
            for (const auto& face : views::sorted_sign_face_refs(*model, sign)) faces.emplace_back(face, type->face_suffix(face.face_idx));
        }
        for (const auto& entry : model->direction_presentation_spec.entries) directions.emplace_back(entry.direction, entry.icon);
    }
    const std::string salt = scope_salt(*scope_);

    // The widest of the three labels sets one column, rounded up to a whole pixel, so that the
    // fields of all rows start at the same x. The face label counts even when its row is not
    // offered.
    const float label_width = std::ceil(std::max({ImGui::CalcTextSize(i18n::text(ctx, "inspector-face").c_str()).x,
                                                  ImGui::CalcTextSize(i18n::text(ctx, "inspector-destination").c_str()).x,
                                                  ImGui::CalcTextSize(i18n::text(ctx, "schedule-column-direction").c_str()).x}));
    // The columns measured with the spacing of the form rows they are drawn in, so that
    // the width left for them holds both side by side.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kFormSpacing.x, kFormSpacing.y));
    const auto [c0, c1] = direction_column_widths(ctx, directions);
    ImGui::PopStyleVar();
    const float stroke = ctx.visuals().widgets.noninteractive.bg_stroke.width;
    // The width for both direction columns beside the labels, at least 320. With labels of 70, a
    // stroke of 1, c0 = 120 and c1 = 110 this is 10 + 70 + 14 + 120 + 16 + 110 = 340. A fingerpost
    // has one column, so the same numbers give 214 and the minimum of 320 applies.
    const float wanted = std::max(320.0f, 10.0f + label_width + 2.0f * (6.0f + stroke) + c0 + (is_fingerpost_ ? 0.0f : 16.0f + c1));
    const float width = lib_gui::width(wanted);
    // What the label and its gap of 10 leave over: 340 - 70 - 10 = 260. The clamp avoids a
    // negative width, which ImGui would read as an alignment to the right edge.
    const float field_width = std::max(0.0f, width - label_width - 10.0f);

    // The buttons just record the choice here. It is carried out after `show` returns, once the
    // edited state is back in the member that the confirm and delete methods read.
    enum class Action { None, Confirm, Delete, Cancel };
    Action action = Action::None;
    lib_gui::Modal dialog(ctx, fmt::format("sign_inspector_manual_message_modal:{}", salt));
    const auto outcome = dialog.with_width(width).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, "inspector-manual-title"));
        lib_gui::scroll_body(ctx, {false, true}, [&] {
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kFormSpacing.x, kFormSpacing.y));
            // Writes a label and pads it to `label_width`, then stays on the line for the field. A
            // label 45 wide in a column of 70 gets a dummy of 25, followed by the gap of 10.
            const auto label_cell = [&](lib_i18n::MessageId id) {
                ImGui::AlignTextToFramePadding();
                const std::string text = i18n::text(ctx, id);
                ImGui::TextUnformatted(text.c_str());
                ImGui::SameLine(0.0f, 0.0f);
                const float used = ImGui::CalcTextSize(text.c_str()).x;
                ImGui::Dummy(ImVec2(std::max(0.0f, label_width - used), 0.0f));
                ImGui::SameLine(0.0f, 10.0f);
            };
            if (offers_face_choice_) {
                label_cell("inspector-face");
                // A face that is not in the list shows the prompt instead of a suffix, and
                // `state.face` keeps its value until the user picks another.
                const auto current = std::ranges::find_if(faces, [&](const auto& f) { return f.first == state.face; });
                const std::string preview = current != faces.end() ? current->second : i18n::text(ctx, "inspector-select-face");
                ImGui::SetNextItemWidth(field_width);
                ImGui::PushID(fmt::format("sign_inspector_face_combo:{}", salt).c_str());
                if (ImGui::BeginCombo("##face", preview.c_str())) {
                    for (const auto& [face, suffix] : faces) {
                        // ImGui derives an item's id from its label, so two faces with the same
                        // suffix would clash without the face index in the id.
                        ImGui::PushID(face.face_idx);
                        if (ImGui::Selectable(suffix.c_str(), face == state.face)) state.face = face;
                        ImGui::PopID();
                    }
                    ImGui::EndCombo();
                }
                ImGui::PopID();
            }
            label_cell("inspector-destination");
            // The shared destination selector (it reads the model itself, outside the
            // read lock taken above), every node offered.
            ImGui::SetNextItemWidth(field_width);
            (void)views::destination_selector(
                ctx, Id::from_text("sign_inspector_destination_combo").with(salt), model_, state.source, {}, nullptr,
                i18n::text(ctx, "inspector-select-destination"));
            label_cell("schedule-column-direction");
            // The group makes the radio buttons one layout item, so that their later lines start
            // beside the label and not under it.
            ImGui::BeginGroup();
            ImGui::PushItemWidth(field_width);
            // Tightens just the vertical spacing, from 16 to 9. The horizontal 10 stays, because
            // the column widths above were measured with it.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 9.0f));
            ui_directions_radio(ctx, directions, state.direction, is_fingerpost_);
            ImGui::PopStyleVar();
            ImGui::PopItemWidth();
            ImGui::EndGroup();
            ImGui::PopStyleVar();
        });
        lib_gui::footer(ctx);
        const bool editing = state.mode.edited_key() != nullptr;
        // A destination is the one value the user must choose before confirming; face and
        // direction do not hold the button back.
        ImGui::BeginDisabled(!state.source.has_value());
        if (ImGui::Button(i18n::text(ctx, editing ? lib_i18n::MessageId("inspector-save") : "common-create").c_str())) {
            action = Action::Confirm;
        }
        ImGui::EndDisabled();
        const std::string cancel = i18n::text(ctx, "common-cancel");
        const std::string remove = i18n::text(ctx, "inspector-delete");
        const ImGuiStyle& style = ImGui::GetStyle();
        // The buttons are measured before they are drawn, so that the group can end at the right
        // edge. With a padding of 4, a spacing of 8 and texts of 40 and 38, Cancel takes 48 and
        // Delete adds 46 + 8, together 102.
        float right_width = ImGui::CalcTextSize(cancel.c_str()).x + 2.0f * style.FramePadding.x;
        if (editing) right_width += ImGui::CalcTextSize(remove.c_str()).x + 2.0f * style.FramePadding.x + style.ItemSpacing.x;
        // With the content ending at 340 and a group of 102, the buttons start at 238. The maximum
        // keeps them from starting left of the line when the window is too narrow.
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - right_width));
        if (editing) {
            if (ImGui::Button(remove.c_str())) action = Action::Delete;
            ImGui::SameLine();
        }
        if (ImGui::Button(cancel.c_str())) action = Action::Cancel;
        if (action != Action::None) dialog.request_close();
    });

    // Must come before the action: confirm and delete take the state out of this member, and would
    // otherwise work with the values from before this frame's edits. With no action the edits wait
    // here for the next frame.
    manual_message_dialog_ = state;
    if (action == Action::Confirm) {
        confirm_manual_message_dialog();
    } else if (action == Action::Delete) {
        delete_manual_message_in_dialog();
    } else if (action == Action::Cancel || outcome.should_close) {
        // Confirm and Delete are tested first, so a close reported in the same frame does not
        // swallow them. Closing in any other way sends nothing.
        manual_message_dialog_.reset();
    }
}

void SignInspectorMessages::confirm_manual_message_dialog() {
    if (!manual_message_dialog_) return;
    // Taking the state out closes the dialog whatever follows, so a second call finds nothing and
    // cannot send the command twice.
    const ManualMessageDialogState state = *std::exchange(manual_message_dialog_, std::nullopt);
    if (!state.source) return;
    if (const SignMsgKey* key = state.mode.edited_key()) {
        // A copy, so that the read guard ends before the command is sent. The command carries this
        // old value together with the new one, and `message_to_save` needs it to decide which
        // stored fields survive.
        std::optional<lib_model::sign_msg::SignMsgManual> stored;
        {
            auto model = model_.read();
            const auto* message = model->sign_messages.find(*key);
            if (const auto* manual = message ? message->get_if<lib_model::sign_msg::SignMsgManual>() : nullptr) {
                stored = *manual;
            }
        }
        // A message that vanished or changed kind meanwhile is not written.
        if (stored) send_sign_command(SignCmd{SignCmd::SignMsgManualUpdate{*key, *stored, message_to_save(state, &*stored)}});
    } else {
        send_sign_command(SignCmd{SignCmd::SignMsgManualCreate{message_to_save(state, nullptr), std::nullopt}});
    }
}

// Closes the dialog in both modes but sends a removal just for an edited message, as a new one has
// no key and nothing stored.
void SignInspectorMessages::delete_manual_message_in_dialog() {
    if (!manual_message_dialog_) return;
    const ManualMessageDialogState state = *std::exchange(manual_message_dialog_, std::nullopt);
    if (const SignMsgKey* key = state.mode.edited_key()) {
        send_sign_command(SignCmd{SignCmd::SignMsgManualRemove{*key, std::nullopt}});
    }
}

}  // namespace lib_gui::editors::sign_messages
