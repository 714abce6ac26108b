// What the viewport does with the messages of the bus: selections of signs made in
// other views, changes of the level's drawing and of the length unit.
#include <fmt/format.h>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::level_viewport";

using lib_model::messenger::Msg;

}  // namespace

void LevelViewport::check_and_handle_messages(Context&) {
    const bool follow_others = paste_.follows_other_views(now);
    while (auto msg = messenger_.try_recv()) {
        std::visit(
            lib_utils::overloaded{
                [&](const Msg::SignSelected& selected) {
                    OVX_TRACE("SignSelected: {}", selected.sign ? fmt::format("Some({})", *selected.sign) : "None");
                    if (!follow_others) return;
                    const bool was_selected =
                        selected.sign && selection_.contains(EntityId::sign(*selected.sign));
                    deselect_all_signs();
                    inspection.close_sign_overlay();
                    if (selected.sign && !was_selected) select_sign(*selected.sign);
                },
                [&](const Msg::SignFaceSelected& selected) {
                    deselect_all_signs();
                    inspection.close_sign_overlay();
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
                    inspection.close_sign_overlay();
                    if (!selected.sign_type) return;
                    std::vector<SignKey> matching;
                    {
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
namespace {
// How long a pulse handed over from the dictionary is kept.
constexpr double kViewportPulseSeconds = 0.45;
}  // namespace

void LevelViewport::request_close() const { send(Msg{Msg::LevelViewportCloseRequested{level_}}); }

void LevelViewport::add_destination_drag_pulse(const PathPointId& point, double now) {
    std::erase_if(destination_drag_pulses_,
                  [&](const PointPulse& pulse) { return now - pulse.started > kViewportPulseSeconds; });
    destination_drag_pulses_.push_back(PointPulse{point, now});
}

void LevelViewport::add_destination_sign_pulse(const SignKey& sign, double now) {
    std::erase_if(destination_sign_pulses_,
                  [&](const SignPulse& pulse) { return now - pulse.started > kViewportPulseSeconds; });
    destination_sign_pulses_.push_back(SignPulse{sign, now});
}

}  // namespace lib_gui::plan::viewport
