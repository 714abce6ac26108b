// The Sign Type Manager's list of sign types and its new-type form.
#include <imgui.h>

#include <algorithm>

#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/group_frame.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"
#include "lib_gui/views/sign_type_labels.hpp"
#include "lib_i18n/args.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::editors::sign_type_editor {
namespace {

using lib_model::commands::model::ModelCmd;
using lib_model::sign::sign_type::enums::code;

constexpr std::string_view kLogTarget = "lib_gui::model::sign_type_editor::list";

// Unformatted output shows a percent sign in a translation as it is, where ImGui::Text would read
// it as a format.
void label(Context& ctx, lib_i18n::MessageId id) {
    const std::string text = i18n::text(ctx, id);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

// A code error explains itself in the current language. Any other failure has only its own
// message, which is put into a general translated sentence as the details.
std::string code_error_message(Context& ctx, const SignTypeCodeCheckError& error) {
    if (const auto* code_error = error.get_if<lib_model::sign::sign_type_map::SignTypeCodeError>()) {
        return code_error->explanation(i18n::context(ctx));
    }
    lib_i18n::FluentArgs args;
    args.set("details", error.message());
    return i18n::text(ctx, "sign-type-code-failure", args);
}

// The model stays held for reading until the proposal has been computed. The call code(category)
// is the enumeration helper imported above, not a member of the draft.
std::string SignTypeEditor::proposed_code(SignCategory category) const {
    auto model = model_.read();
    return model->sign_types.propose_code(code(category));
}

// A filled optional is what marks a new type as being drafted: it also disables the list and its
// buttons. Calling this again replaces the current draft with fresh defaults.
void SignTypeEditor::add() {
    new_signtype_category_and_prefix_ =
        NewSignTypeDraft{SignCategory::Direction, proposed_code(SignCategory::Direction), FaceConfiguration::SingleSided};
}

// A real change of category replaces the code with a new proposal, including one typed by hand.
// Choosing the current category returns early and so keeps the typed code.
void SignTypeEditor::choose_new_category(SignCategory category) {
    if (!new_signtype_category_and_prefix_) return;
    NewSignTypeDraft& draft = *new_signtype_category_and_prefix_;
    if (draft.category == category) return;
    draft.category = category;
    draft.code = proposed_code(category);
    // Finger posts exist only as direction signs, so moving such a draft to another category drops
    // it back to single-sided. choose_new_face_configuration keeps the same rule from the other
    // side.
    if (category != SignCategory::Direction && draft.face_configuration == FaceConfiguration::FingerPost) {
        draft.face_configuration = FaceConfiguration::SingleSided;
    }
}

void SignTypeEditor::choose_new_face_configuration(FaceConfiguration configuration) {
    if (!new_signtype_category_and_prefix_) return;
    NewSignTypeDraft& draft = *new_signtype_category_and_prefix_;
    if (draft.face_configuration == configuration) return;
    draft.face_configuration = configuration;
    // Choosing a finger post forces the direction category and proposes the code afresh, even if
    // the category was direction already. The other configurations leave category and code alone.
    if (configuration == FaceConfiguration::FingerPost) {
        draft.category = SignCategory::Direction;
        draft.code = proposed_code(SignCategory::Direction);
    }
}

// Returns false and keeps the draft when there is none to use or its code fails the check, so the
// user can go on editing. On success the draft is gone before the command is sent.
bool SignTypeEditor::create_new_signtype() {
    if (!new_signtype_category_and_prefix_) return false;
    const CodeCheck& check = check_code(std::nullopt, new_signtype_category_and_prefix_->code);
    if (!check) return false;
    // The code sent is the one check_code returns, not the raw draft text. It is copied here
    // because check is held by reference and the draft is about to be emptied.
    const std::string trimmed = *check;
    const NewSignTypeDraft draft = std::move(*new_signtype_category_and_prefix_);
    // Moving from an optional leaves it filled with a moved-from value; only the reset ends the
    // draft.
    new_signtype_category_and_prefix_.reset();
    // Applies the finger post rule once more at the point of creation, so the command cannot pair
    // that configuration with another category.
    const SignCategory category =
        draft.face_configuration == FaceConfiguration::FingerPost ? SignCategory::Direction : draft.category;
    select_next_created_ = true;
    lib_geometry::Color32 colour;
    {
        // The inner block limits how long the settings are held: the colour is copied out and the
        // settings are released before the command is sent.
        auto settings = settings_.read();
        const StyleSettings& style = settings->style;
        colour = category == SignCategory::Direction        ? style.color_dp
                 : category == SignCategory::Identification ? style.color_tp
                                                            : style.color_nav;
    }
    send(ModelCmd{ModelCmd::SignTypeCreate{category, trimmed, draft.face_configuration, colour}});
    return true;
}

void SignTypeEditor::cancel_new_signtype() {
    new_signtype_category_and_prefix_.reset();
    select_signtype(std::nullopt);
}

// Draws the list and its buttons. A click is only noted while the rows are drawn and is applied
// afterwards, once the model is no longer held by this method.
void SignTypeEditor::ui_signtype_list(Context& ctx) {
    // Selection and buttons are locked during a draft, while a numeric input in this scope has
    // pending edits and while the details have changes, so that switching types cannot happen in
    // the middle of an edit.
    const bool enabled = !new_signtype_category_and_prefix_ &&
                         !widgets::NumericInput::scope_has_pending_edits(ctx, scope_id_) && !details_changed_;
    ImGui::BeginDisabled(!enabled);
    // Starts as the current selection, so a frame without a click leaves both equal and
    // select_signtype is not called.
    std::optional<SignTypeKey> candidate = selected_;
    widgets::group_frame(ctx, 6.0f, [&] {
        auto model = model_.read();
        const std::vector<SignTypeKey>& keys = order_.keys(model_, *model);
        const float row = ImGui::GetTextLineHeightWithSpacing();
        // The height follows the number of rows within 100 to 300. With a row of 17 and a padding
        // of 8, 2 keys give 42 and are raised to 100, 10 give 178, and 30 give 518 and are cut to
        // 300.
        const float height = std::clamp(row * static_cast<float>(keys.size()) + ImGui::GetStyle().WindowPadding.y,
                                        100.0f, 300.0f);
        ImGui::BeginChild("sign_type_list", ImVec2(250.0f - 12.0f, height), false);
        // The clipper submits only the rows in view, which relies on all rows having the same
        // height.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(keys.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const SignTypeKey& key = keys[static_cast<std::size_t>(i)];
                const SignType* type = model->sign_types.get(key);
                if (type == nullptr) continue;
                const std::string name = type->name_short();
                ctx.note_text(name);
                // The row index goes into the id, so two types with the same short name still
                // react separately.
                ImGui::PushID(i);
                if (ImGui::Selectable(name.c_str(), selected_ == key)) candidate = key;
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    });
    if (candidate != selected_) select_signtype(candidate);
    add_space(4.0f);
    if (ImGui::Button(i18n::text(ctx, "sign-type-add").c_str())) add();
    ImGui::SameLine();
    // Disabled blocks nest: Clone and Delete need a selection and also an unlocked list, while Add
    // needs only the latter. Each of the two blocks needs its own EndDisabled.
    ImGui::BeginDisabled(!selected_);
    if (ImGui::Button(i18n::text(ctx, "sign-type-clone").c_str())) clone_selected();
    ImGui::SameLine();
    if (ImGui::Button(i18n::text(ctx, "sign-type-delete").c_str())) delete_selected();
    ImGui::EndDisabled();
    ImGui::EndDisabled();
}

// Everything below the first check dereferences the draft, so a missing one is created on the
// spot. The choose methods alter the draft but never empty it, which keeps it usable until the
// buttons at the end.
void SignTypeEditor::ui_signtype_new(Context& ctx) {
    if (!new_signtype_category_and_prefix_) {
        // Static, so the warning is logged once per run and not on every frame or for every
        // editor.
        static bool warned = false;
        if (!warned) {
            warned = true;
            OVX_LOG(lib_utils::log::Level::Warn, kLogTarget,
                    "new_signtype_category_and_prefix is not initialized. It normally should not happen. Please "
                    "inform developers.");
        }
        add();
    }
    label(ctx, "sign-type-select-category");
    widgets::group_frame(ctx, 6.0f, [&] {
        for (const SignCategory category :
             {SignCategory::Direction, SignCategory::Identification, SignCategory::Navigation}) {
            if (category != SignCategory::Direction) ImGui::SameLine();
            const std::string text = i18n::text(ctx, views::category_label(category));
            const bool on = new_signtype_category_and_prefix_->category == category;
            // The explicit size keeps each entry as wide as its text; by default a Selectable
            // takes the remaining width, which would leave no room for its neighbours on the line.
            if (ImGui::Selectable(text.c_str(), on, 0, ImGui::CalcTextSize(text.c_str())) && !on) {
                choose_new_category(category);
            }
        }
    });
    add_space(8.0f);

    label(ctx, "sign-type-code-prompt");
    ImGui::SameLine();
    (void)widgets::TextField{.id_label = "##new_code", .text = new_signtype_category_and_prefix_->code, .width = 180.0f}
        .ui(ctx);
    // Runs after the text field, so the message and the Create button reflect what was typed in
    // this same frame. create_new_signtype checks the code again for itself.
    const CodeCheck check = check_code(std::nullopt, new_signtype_category_and_prefix_->code);
    if (!check) {
        ImGui::SameLine();
        const std::string message = code_error_message(ctx, check.error());
        ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().error_fg_color.to_imgui());
        ImGui::TextUnformatted(message.data(), message.data() + message.size());
        ImGui::PopStyleColor();
    }
    add_space(16.0f);

    label(ctx, "sign-type-face-configuration-prompt");
    widgets::group_frame(ctx, 6.0f, [&] {
        bool first = true;
        for (const FaceConfiguration configuration :
             {FaceConfiguration::SingleSided, FaceConfiguration::DoubleSidedFlat, FaceConfiguration::MultiSided,
              FaceConfiguration::FingerPost}) {
            if (configuration == FaceConfiguration::FingerPost &&
                new_signtype_category_and_prefix_->category != SignCategory::Direction) {
                continue;
            }
            // The flag records whether an entry has been drawn yet, so the spacing stays right
            // when one is skipped.
            if (!first) ImGui::SameLine();
            first = false;
            const std::string text = i18n::text(ctx, views::configuration_label(configuration));
            const bool on = new_signtype_category_and_prefix_->face_configuration == configuration;
            if (ImGui::Selectable(text.c_str(), on, 0, ImGui::CalcTextSize(text.c_str())) && !on) {
                choose_new_face_configuration(configuration);
            }
        }
    });
    if (new_signtype_category_and_prefix_->face_configuration == FaceConfiguration::FingerPost) {
        const std::string note = i18n::text(ctx, "sign-type-fingerpost-directional");
        ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
        ImGui::TextUnformatted(note.data(), note.data() + note.size());
        ImGui::PopFont();
    }
    add_space(16.0f);

    ImGui::BeginDisabled(!check.has_value());
    // Both clicks are only remembered here and acted on after the drawing is done, because either
    // action can empty the draft that the form reads.
    const bool create = ImGui::Button(i18n::text(ctx, "sign-type-create").c_str());
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool cancel = ImGui::Button(i18n::text(ctx, "common-cancel").c_str());
    if (create) {
        (void)create_new_signtype();
    } else if (cancel) {
        cancel_new_signtype();
    }
}

}  // namespace lib_gui::editors::sign_type_editor
