/*
 * Wraps the two report tables in child windows that fill the area given to them, and passes level
 * filters straight to the tables' sources. The schedule pane also measures, on each frame, the
 * width its window keeps from the table, and adds it to the column widths to give its least width.
 */
#include "lib_gui/reports/report_panes.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace lib_gui::reports {

MessageSchedulePane::MessageSchedulePane(message_schedule::ModelHandle model, message_schedule::SettingsHandle settings,
                                         lib_model::messenger::MsgDispatcher& dispatcher)
    : table_(message_schedule::MessageSchedule::new_table_view(std::move(model), std::move(settings), dispatcher,
                                                               message_schedule::RowBuilding::OffTheFrame)) {}

void MessageSchedulePane::set_level_filter(std::optional<std::vector<lib_model::LevelKey>> levels) {
    table_.source().set_level_filter(std::move(levels));
}

void MessageSchedulePane::show_ui(Context& ctx) {
    ImGui::BeginChild("message_schedule_pane", ImVec2(0.0f, 0.0f), false);
    // Measured before the table is drawn, while the cursor is still at the start of the child
    // window: 400 wide with 384 available gives 16.
    chrome_width_ = std::max(ImGui::GetWindowWidth() - ImGui::GetContentRegionAvail().x, 0.0f);
    table_.show_ui(ctx);
    ImGui::EndChild();
}

float MessageSchedulePane::minimum_width() const {
    const float columns = table_.columns_width();
    // Rounded up so that a fraction cannot cost the last column its room: 300.2 and 16 give 317.
    return columns > 0.0f ? std::ceil(columns + chrome_width_) : 0.0f;
}

SignBoqPane::SignBoqPane(sign_boq::ModelHandle model, sign_boq::SettingsHandle settings,
                         lib_model::messenger::MsgDispatcher& dispatcher)
    : table_(sign_boq::SignBoq::new_table_view(std::move(model), std::move(settings), dispatcher)) {}

void SignBoqPane::set_level_filter(std::optional<std::vector<lib_model::LevelKey>> levels) {
    table_.source().set_level_filter(std::move(levels));
}

void SignBoqPane::show_ui(Context& ctx) {
    ImGui::BeginChild("sign_boq_pane", ImVec2(0.0f, 0.0f), false);
    table_.show_ui(ctx);
    ImGui::EndChild();
}

}  // namespace lib_gui::reports
