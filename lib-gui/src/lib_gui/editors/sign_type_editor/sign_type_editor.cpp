/*
 * Runs the sign type window's frame loop and keeps the selected key, its working copy and the
 * unsaved-edits flag in step. Each frame first drains the bus, which may reload the copy from the
 * model, then draws the list beside either the new-type form or the details. Widgets edit the copy
 * only; Save, clone and delete turn into commands sent through the messenger, and their effects
 * come back as bus messages in a later drain. Model read guards are confined to small scopes, so
 * the selection methods can take their own.
 */
#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"

#include <imgui.h>

#include <utility>

#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/sign_type.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::sign_type_editor {
namespace {

using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;
using widgets::NumericInput;

constexpr float kWindowWidth = 790.0f;
constexpr float kWindowHeight = 520.0f;
constexpr float kListWidth = 250.0f;
constexpr float kDetailsWidth = 520.0f;

void strong(Context& ctx, lib_i18n::MessageId id) { widgets::strong_text(ctx, i18n::text(ctx, id)); }

}  // namespace

SignTypeEditor::SignTypeEditor(ModelHandle model, SettingsHandle settings, MsgDispatcher& dispatcher)
    : messenger_(dispatcher.add_sender()), model_(std::move(model)), settings_(std::move(settings)) {
    // The address of the shared model goes into the id, so managers over different models get
    // separate window and numeric-input scopes.
    scope_id_ = editors::window_id("sign_type_manager_window", &model_.read().get());
    // Must come last: choosing the first type reads through model_ and order_.
    select_signtype(std::nullopt);
}

void SignTypeEditor::show_window(Context& ctx, bool& open) {
    editors::FloatingWindowOptions options{
        .id = scope_id_,
        .title = i18n::text(ctx, "sign-type-manager"),
        .default_size = {kWindowWidth, kWindowHeight},
        .min_size = lib_geometry::Vec2{kWindowWidth, kWindowHeight},
        .frame = editors::WindowFrame::from_style(ctx, editors::Margin::same(10.0f),
                                                          editors::Margin::same(0.0f)),
        .resizable = false,
        .collapsible = true,
        .keyboard_scope = views::KeyboardScope{views::KeyboardScope::FloatingWindow{}}};
    editors::show_floating_window(ctx, open, options, [&] { show_ui(ctx); });
    // Tested after the window call, so it also runs on each call made while the window is already
    // closed.
    if (!open) NumericInput::cancel_scope(ctx, scope_id_);
}

void SignTypeEditor::show_ui(Context& ctx) {
    // Draining comes before any drawing, so the whole frame shows the copy just loaded and no
    // half-typed number from the old copy is applied to the new one.
    if (drain_messages()) NumericInput::cancel_scope(ctx, scope_id_);
    NumericInput::scope(ctx, scope_id_, [&] { show_scoped_ui(ctx); });
}

bool SignTypeEditor::drain_messages() {
    bool reloaded = false;
    const auto reselect = [&](std::optional<SignTypeKey> key) {
        select_signtype(key);
        reloaded = true;
    };
    while (auto msg = messenger_.try_recv()) {
        std::visit(lib_utils::overloaded{
                       [&](const Msg::SignSelected& selected) {
                           std::optional<SignTypeKey> type;
                           if (selected.sign) {
                               auto model = model_.read();
                               if (const auto* sign = model->signs.get(*selected.sign)) type = sign->id.stk;
                           }
                           // The read guard above ended with its block, so select_signtype can
                           // take its own. A selection without a sign, or with one the model
                           // lacks, passes no key and falls back to the first type.
                           reselect(type);
                       },
                       [&](const Msg::ModelSignTypeUpdated& updated) {
                           if (selected_ == updated.sign_type) reselect(updated.sign_type);
                       },
                       [&](const Msg::ModelSignTypeCreated& created) {
                           // One-shot: the first creation message clears the flag, so later
                           // creations leave the selection and the working copy alone.
                           if (select_next_created_) {
                               select_next_created_ = false;
                               reselect(created.sign_type);
                           }
                       },
                       [&](const Msg::ModelSignTypeRemoved& removed) {
                           if (selected_ == removed.sign_type) reselect(std::nullopt);
                       },
                       [](const auto&) {},
                   },
                   msg->kind);
    }
    return reloaded;
}

// On return selected_ and working_copy_ are either both set or both empty, and ui_details_area
// relies on that when it dereferences them. Both end up empty when the project has no types or
// when the given key is not in the model. Unsaved edits are dropped in every case, even if the key
// is unchanged.
void SignTypeEditor::select_signtype(std::optional<SignTypeKey> key) {
    auto model = model_.read();
    if (key) {
        selected_ = key;
    } else {
        const auto& keys = order_.keys(model_, *model);
        selected_ = keys.empty() ? std::nullopt : std::optional<SignTypeKey>(keys.front());
    }
    working_copy_.reset();
    if (selected_) {
        if (const SignType* type = model->sign_types.get(*selected_)) {
            working_copy_ = *type;
        } else {
            selected_.reset();
        }
    }
    details_changed_ = false;
}

void SignTypeEditor::save_details() {
    if (!selected_ || !working_copy_) return;
    // Copied rather than moved, because the details keep showing the working copy after the save.
    SignType after = *working_copy_;
    std::optional<SignType> before;
    {
        // The before state is what the model holds now, not what it held when editing began. If
        // the type has gone, nothing is sent and the edits stay marked as unsaved.
        auto model = model_.read();
        if (const SignType* type = model->sign_types.get(*selected_)) before = *type;
    }
    if (!before) return;
    send(ModelCmd{ModelCmd::SignTypeUpdated{*selected_, std::move(*before), std::move(after)}});
    details_changed_ = false;
}

void SignTypeEditor::send(ModelCmd command) {
    messenger_.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(command)}});
}

void SignTypeEditor::clone_selected() {
    if (!selected_) return;
    // Set before sending, so the flag is already up when the creation message is drained.
    select_next_created_ = true;
    send(ModelCmd{ModelCmd::SignTypeDuplicate{*selected_}});
}

void SignTypeEditor::delete_selected() {
    if (!selected_) return;
    // The removal command takes a key and a placeholder type, so a minimal one with an empty code
    // is built instead of passing the working copy.
    const SignType placeholder = lib_model::commands::sign_type::removal_placeholder(
        SignType::create(SignCategory::Direction, "", 0));
    send(ModelCmd{ModelCmd::SignTypeRemoved{*selected_, placeholder}});
    // If the deleted type is itself first in order and still in the model, it stays selected until
    // its removal message is drained.
    select_signtype(std::nullopt);
}

void SignTypeEditor::cancel_details(Context& ctx) {
    NumericInput::cancel_scope(ctx, scope_id_);
    // Reselecting the same key reloads the copy from the model and clears the changed flag.
    select_signtype(selected_);
}

const CodeCheck& SignTypeEditor::check_code(std::optional<SignTypeKey> key, const std::string& code) {
    auto model = model_.read();
    const std::uint64_t revision = model_.revision();
    // Validation is repeated only when the model revision, the key or the code differs from the
    // cached call, so an idle frame costs three comparisons. The returned reference points into
    // the cache and lasts until a later call replaces the entry.
    if (!code_check_ || code_check_->revision != revision || code_check_->key != key || code_check_->code != code) {
        code_check_ = CodeCheckCache{revision, key, code, model->validate_sign_type_code(key, code)};
    }
    return code_check_->result;
}

void SignTypeEditor::show_scoped_ui(Context& ctx) {
    ImGui::BeginGroup();
    // Left column: the list.
    ImGui::BeginGroup();
    // A zero-height dummy holds the column at its full width even when its contents are narrower.
    ImGui::Dummy(ImVec2(kListWidth, 0.0f));
    add_space(4.0f);
    strong(ctx, "sign-type-available");
    add_space(4.0f);
    ui_signtype_list(ctx);
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 16.0f);
    // Right column: the form or the details.
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(kDetailsWidth, 0.0f));
    add_space(4.0f);
    if (new_signtype_category_and_prefix_) {
        strong(ctx, "sign-type-new-title");
        add_space(4.0f);
        ui_signtype_new(ctx);
    } else {
        strong(ctx, "sign-type-details");
        add_space(4.0f);
        if (!working_copy_) {
            const std::string hint = i18n::text(ctx, "sign-type-select-hint");
            ImGui::TextUnformatted(hint.data(), hint.data() + hint.size());
        } else {
            ui_details_area(ctx);
        }
    }
    ImGui::EndGroup();
    ImGui::EndGroup();
}

void SignTypeEditor::ui_details_area(Context& ctx) {
    // The working copy is taken out for the frame and put back at the end.
    SignType copy = std::move(*working_copy_);
    // Moving out leaves the optional engaged with a moved-from value; the reset makes it properly
    // empty until the copy returns.
    working_copy_.reset();
    std::vector<sign_face_editor::DirectionPresentation> directions;
    SignDimensionUnit unit = SignDimensionUnit::Millimetres;
    {
        auto model = model_.read();
        // Copied out so that the face editor below can draw without holding the model lock.
        directions = model->direction_presentation_spec.entries;
        unit = model->presentation.sign_dimension_unit;
    }
    {
        auto settings = settings_.read();
        // Keying the form's widget ids by type keeps ImGui state, such as an active text field,
        // from carrying over to another type.
        ImGui::PushID(static_cast<int>(std::hash<SignTypeKey>{}(*selected_)));
        {
            auto model = model_.read();  // held while the form is drawn
            ui_signtype_details(ctx, copy, settings->style, unit, details_changed_);
        }
        ImGui::PopID();
        face_editor_.show(ctx, copy, directions, details_changed_);
    }
    // Must precede the buttons: save_details returns early when there is no working copy.
    working_copy_ = std::move(copy);

    const CodeCheck& check = check_code(selected_, working_copy_->code);
    const bool code_ok = check.has_value();
    if (!code_ok) {
        const std::string message = code_error_message(ctx, check.error());
        ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().error_fg_color.to_imgui());
        // The message goes through "%s" so that a percent sign in it is not read as a format.
        ImGui::TextWrapped("%s", message.c_str());
        ImGui::PopStyleColor();
    }
    const bool pending = NumericInput::scope_has_pending_edits(ctx, scope_id_);
    if (pending) {
        const std::string finish = i18n::text(ctx, "numeric-finish-or-cancel");
        ImGui::TextUnformatted(finish.data(), finish.data() + finish.size());
    }
    ImGui::BeginDisabled(!(details_changed_ || pending));
    add_space(8.0f);
    separator(ctx, 6.0f, kDetailsWidth);
    add_space(8.0f);
    // Nested inside the outer block, which leaves Cancel usable whenever there is something to
    // drop. With only a half-typed number, changed is false and pending true: Cancel works and
    // Save does not. With a changed but refused code the result is the same.
    ImGui::BeginDisabled(!(details_changed_ && code_ok && !pending));
    if (ImGui::Button(i18n::text(ctx, "sign-type-save").c_str())) save_details();
    ImGui::EndDisabled();
    const std::string cancel = i18n::text(ctx, "common-cancel");
    // Matches the width ImGui gives a button, text plus padding on both sides, so its right edge
    // meets the column's: a 60-point button starts at 520 - 60 = 460.
    const float cancel_width = ImGui::CalcTextSize(cancel.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine(kDetailsWidth - cancel_width);  // measured from the column's left edge
    if (ImGui::Button(cancel.c_str())) cancel_details(ctx);
    ImGui::EndDisabled();
}

}  // namespace lib_gui::editors::sign_type_editor
