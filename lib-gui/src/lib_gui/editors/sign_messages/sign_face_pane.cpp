/*
 * Runs the pane that shows the message table of one sign face and keeps it on a fitting face as
 * the model changes. Each `show_ui` call first drains the messenger, works out which face the
 * waiting messages lead to and hands it to the table as its scope; only then is the table drawn.
 * When the model enters a state other than ready, the face is set aside and hidden, and the end of
 * certain operations brings it back. The width queries combine the table's columns and toolbar
 * with the surplus width measured at the last draw.
 */
#include "lib_gui/editors/sign_messages/sign_face_pane.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/views/face_order.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::sign_messages::sign_face_pane";

using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;
using lib_model::sign::sign_type::FaceConfiguration;

bool face_exists(const lib_model::model::Model& model, const SignFaceRef& face) {
    const auto* sign = model.signs.get(face.sign);
    return sign != nullptr && sign->face(face.face_idx) != nullptr;
}

}  // namespace

// The table receives the initial face directly, so the pane starts out consistent without a call
// to `show_face`.
SignFaceTabVc::SignFaceTabVc(ModelHandle model, SettingsHandle settings, lib_model::messenger::MsgDispatcher& dispatcher,
                             std::optional<SignFaceRef> face)
    : model_(model),
      table_(new_face_table_view(model, std::move(settings), dispatcher.add_sender(), face)),
      messenger_(dispatcher.add_sender()),
      face_(face) {}

std::string SignFaceTabVc::signface_id(const lib_i18n::UiContext& ui) const {
    const std::string nothing = ui.text("pane-no-selection");
    if (!face_) return nothing;
    auto model = model_.read();
    const auto* sign = model->signs.get(face_->sign);
    const auto* type = sign ? model->sign_types.get(sign->id.stk) : nullptr;
    if (type == nullptr) return nothing;
    if (type->face_configuration == FaceConfiguration::FingerPost) {
        return sign->id_code + " " + type->face_suffix(face_->face_idx);
    }
    return model->signface_display_code_with_suffix(*face_).value_or(nothing);
}

void SignFaceTabVc::show_ui(Context& ctx) {
    // Messages are handled before the early return, because a pane without a face can only get one
    // back through them.
    check_and_handle_messages();
    if (!face_) return;
    ImGui::BeginChild("sign_face_pane", ImVec2(0.0f, 0.0f), false);
    // Measured before the table is drawn, while the available region still spans the full content
    // width: a 300 wide window with 286 available gives 14.
    chrome_width_ = std::max(ImGui::GetWindowWidth() - ImGui::GetContentRegionAvail().x, 0.0f);
    table_.show_ui(ctx);
    ImGui::EndChild();
}

float SignFaceTabVc::least_width(float columns) const {
    // Kept while no face is shown (the model being busy hides it for a while): the
    // pane keeps its width rather than giving it back and taking it again.
    if (columns <= 0.0f) return 0.0f;
    // Columns of 240.5, a toolbar of 200 and a surplus of 14 give 254.5, rounded up to 255 so that
    // the contents are not cut by a fraction.
    return std::ceil(std::max(columns, table_.source().toolbar_width()) + chrome_width_);
}

float SignFaceTabVc::columns_width() const { return least_width(table_.columns_width()); }

float SignFaceTabVc::header_width() const {
    const auto& shown = table_.visible_columns();
    // If the message column is not shown, the index passed on equals the number of shown columns.
    const auto message = std::find(shown.begin(), shown.end(), kMessageColumn);
    return least_width(table_.columns_width_through(static_cast<std::size_t>(message - shown.begin())));
}

void SignFaceTabVc::check_and_handle_messages() {
    // The outer optional says whether anything is to be applied, the inner one which face, if any,
    // to show.
    std::optional<std::optional<SignFaceRef>> pending;
    bool face_selected_in_batch = false;
    while (auto msg = messenger_.try_recv()) {
        if (msg->is<Msg::PathPointNameUpdated>() || msg->is<Msg::SignMsgTextSourceUpdated>() ||
            msg->is<Msg::ModelLengthUnitChanged>()) {
            // Setting the same face again is not a no-op: it makes `show_face` reset the table's
            // source.
            if (face_) pending = face_;
        } else if (const auto* created = msg->get_if<Msg::SignCreated>()) {
            auto model = model_.read();
            pending = views::preferred_signface_for_sign(*model, created->sign);
        } else if (const auto* updated = msg->get_if<Msg::SignUpdated>()) {
            OVX_TRACE("check_and_handle_messages: got message: {}", lib_model::messenger::debug_text(*msg));
            if (face_ && face_->sign == updated->sign) pending = face_;
        } else if (const auto* removed = msg->get_if<Msg::SignRemoved>()) {
            // A typed empty optional is needed here; assigning `std::nullopt` would clear the
            // outer optional and leave the removed sign's face showing.
            if (face_ && face_->sign == removed->sign) pending = std::optional<SignFaceRef>{};
        } else if (const auto* selected = msg->get_if<Msg::SignSelected>()) {
            // An explicit face choice outranks the sign's preferred face, whichever of the two
            // messages comes first in the batch.
            if (face_selected_in_batch) continue;
            if (selected->sign) {
                auto model = model_.read();
                pending = views::preferred_signface_for_sign(*model, *selected->sign);
            } else {
                pending = std::optional<SignFaceRef>{};
            }
        } else if (const auto* face_selected = msg->get_if<Msg::SignFaceSelected>()) {
            face_selected_in_batch = true;
            pending = face_selected->face;
        } else if (const auto* entered = msg->get_if<Msg::ModelEnteredState>()) {
            if (!entered->state.is<ModelState::Ready>()) {
                // `face_` changes only after the loop, so entering and leaving a state within one
                // batch still saves and restores the face on show.
                saved_face_ = face_;
                pending = std::optional<SignFaceRef>{};
            }
        } else if (const auto* exited = msg->get_if<Msg::ModelExitedState>()) {
            const ModelState& state = exited->state;
            if (state.is<ModelState::DeletingSignMessages>() || state.is<ModelState::PathnetLevelChanged>()) {
                std::optional<SignFaceRef> back = std::exchange(saved_face_, std::nullopt);
                if (back) {
                    auto model = model_.read();
                    // The operation may have removed the saved face, in which case the same sign's
                    // preferred face takes its place.
                    if (!face_exists(*model, *back)) back = views::preferred_signface_for_sign(*model, back->sign);
                }
                pending = back;
            } else if (const auto* regenerating = state.get_if<ModelState::RegeneratingSignMsgs>()) {
                // Regeneration for one sign moves the pane to that sign's preferred face, even if
                // another face was showing before.
                if (regenerating->sign) {
                    auto model = model_.read();
                    pending = views::preferred_signface_for_sign(*model, *regenerating->sign);
                } else if (saved_face_) {
                    pending = std::exchange(saved_face_, std::nullopt);
                }
            }
        }
    }
    // Applied once per batch, so a run of messages costs a single table reset.
    if (pending) show_face(*pending);
}

void SignFaceTabVc::show_face(std::optional<SignFaceRef> face) {
    face_ = face;
    table_.source().reset_for_scope(face ? std::optional(SignMessageTableScope::one_face(*face)) : std::nullopt);
    OVX_TRACE("check_and_handle_messages: SignSelected: {}",
              face ? lib_model::debug_text(*face) : std::string("None"));
}

}  // namespace lib_gui::editors::sign_messages
