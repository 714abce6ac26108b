// What the viewport does with the messages of the bus: selections of signs made in
// other views, changes of the level's drawing and of the length unit; a message hovered
// in another view, and the pulses of the signs showing a selected target's messages.
#include <fmt/format.h>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/plan/viewport/overlay_state/hover_targets.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

// Drains the viewport's message queue and turns each message it knows into a change of the
// viewport's own state. Selection messages clear the current signs and close the sign overlay
// before selecting anew, and drawing changes count only when they name this viewport's level.
// Hover state lives in three members, the overlay row, the target points and the destination
// groups, which are filled or cleared together. Messages for a target go to the inspectors first
// and then pulse signs, using the overlay data cached per model revision. In the other direction,
// a close request is sent out as a message.
constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport";

using lib_model::messenger::Msg;

}  // namespace

void LevelViewport::check_and_handle_messages(Context&) {
    // Read once before the loop, so one answer holds for the whole batch; only SignSelected
    // consults it.
    const bool follow_others = paste_.follows_other_views(now_);
    while (auto msg = messenger_.try_recv()) {
        // A return inside a handler leaves only that handler, and the loop goes on with the next
        // message. The generic handler at the end ignores the remaining kinds, so a newly added
        // kind compiles without being handled here.
        std::visit(
            lib_utils::overloaded{
                [&](const Msg::SignSelected& selected) {
                    OVX_TRACE("SignSelected: {}", selected.sign ? fmt::format("Some({})", *selected.sign) : "None");
                    if (!follow_others) return;
                    // Must be taken before the deselection below, which would make it false. It
                    // makes a repeated selection a toggle: with sign 7 selected, a message for 7
                    // leaves nothing selected, while one for 8 moves the selection to 8.
                    const bool was_selected =
                        selected.sign && selection_.contains(EntityId::sign(*selected.sign));
                    deselect_all_signs();
                    inspection_.close_sign_overlay();
                    if (selected.sign && !was_selected) select_sign(*selected.sign);
                },
                [&](const Msg::SignFaceSelected& selected) {
                    deselect_all_signs();
                    inspection_.close_sign_overlay();
                    externally_hovered_sign_row_.reset();
                    sign_message_hover_targets_.clear();
                    sign_message_hover_destination_groups_.clear();
                    if (selected.face) {
                        OVX_TRACE("check_and_handle_messages: SignFaceSelected: {}", *selected.face);
                        select_sign(selected.face->sign);
                    }
                },
                [&](const Msg::SignMessageHovered& hovered) { set_externally_hovered_message(hovered.message); },
                [&](const Msg::SelectSignInspectorMessagesForDestination& select) {
                    inspectors_.select_messages_for_destination(select.node);
                },
                [&](const Msg::SelectSignInspectorMessagesForTarget& select) {
                    inspectors_.select_messages_for_target(select.target);
                    pulse_signs_showing_target_messages(select.target);
                },
                [&](const Msg::SignTypeSelected& selected) {
                    deselect_all_signs();
                    inspection_.close_sign_overlay();
                    if (!selected.sign_type) return;
                    std::vector<SignKey> matching;
                    {
                        // Keys are collected first, so the model's read handle is gone before
                        // select_sign runs.
                        const auto model = model_.read();
                        for (const auto& [key, sign] : model->signs_iter_for_level(level_)) {
                            if (sign->id.stk == *selected.sign_type) matching.push_back(key);
                        }
                    }
                    for (const SignKey& key : matching) select_sign(key);
                },
                [&](const Msg::LevelDrawingCalibrated& changed) {
                    if (changed.level == level_) drawing_.level_drawing_changed();
                },
                [&](const Msg::LevelDrawingRemoved& changed) {
                    if (changed.level == level_) drawing_.level_drawing_changed();
                },
                [&](const Msg::LevelDrawingRestored& changed) {
                    if (changed.level == level_) drawing_.level_drawing_changed();
                },
                [&](const Msg::ModelLengthUnitChanged& changed) { rescale_to_unit(changed.unit); },
                [](const auto&) {},
            },
            msg->kind);
    }
}

}  // namespace lib_gui::plan::viewport

namespace lib_gui::plan::viewport {
void LevelViewport::request_close() const { send(Msg{Msg::LevelViewportCloseRequested{level_}}); }

// A key the model no longer holds is treated like no key: both fall through to the clearing below,
// so no stale highlight stays.
void LevelViewport::set_externally_hovered_message(const std::optional<lib_model::SignMsgKey>& key) {
    if (key) {
        // One read handle covers the lookup, the row and the targets, so all three describe the
        // same model state.
        const auto model = model_.read();
        if (const auto* message = model->sign_messages.find(*key)) {
            externally_hovered_sign_row_ = views::inspection::build_sign_overlay_row(*model, *message);
            auto [targets, groups] = sign_message_hover_targets_for_level(*model, level_, *message);
            sign_message_hover_targets_ = std::move(targets);
            sign_message_hover_destination_groups_ = std::move(groups);
            return;
        }
    }
    externally_hovered_sign_row_.reset();
    sign_message_hover_targets_.clear();
    sign_message_hover_destination_groups_.clear();
}

void LevelViewport::pulse_signs_showing_target_messages(const PathPointId& target) {
    // Asks for pinned data and builds it right here if the cache is not current, even when frames
    // build off the frame. The cached overlay then is this target's, pinned.
    const auto data = overlays_.target(target, true);
    if (!data) return;
    for (const auto& sign : data->signs) destination_drop_.pulse_sign(sign.sign, now_);
}

}  // namespace lib_gui::plan::viewport
