#pragma once
// The two report panes of the dock as self-contained views: "pane-message-schedule"
// (the message schedule table) and "pane-boq" (the sign bill of quantities table).
// The dock makes each on the project's bus, sets its level filter to the levels with
// an open plan tab, and calls `show_ui` once per frame inside the pane's area.

#include <optional>
#include <vector>

#include "lib_gui/reports/message_schedule.hpp"
#include "lib_gui/reports/sign_boq.hpp"

namespace lib_gui::reports {

class MessageSchedulePane {
public:
    MessageSchedulePane(message_schedule::ModelHandle model, message_schedule::SettingsHandle settings,
                        lib_model::messenger::MsgDispatcher& dispatcher);
    void set_level_filter(std::optional<std::vector<lib_model::LevelKey>> levels);
    void show_ui(Context& ctx);
    const message_schedule::MessageScheduleTable& table() const { return table_; }
    message_schedule::MessageScheduleTable& table() { return table_; }
    // The least width of the pane that shows every column of the last frame's table
    // side by side without scrolling sideways; 0 before the first frame.
    float minimum_width() const;

private:
    message_schedule::MessageScheduleTable table_;
    // The pane's width beside the table's room, in the last frame.
    float chrome_width_ = 0.0f;
};

class SignBoqPane {
public:
    SignBoqPane(sign_boq::ModelHandle model, sign_boq::SettingsHandle settings,
                lib_model::messenger::MsgDispatcher& dispatcher);
    void set_level_filter(std::optional<std::vector<lib_model::LevelKey>> levels);
    void show_ui(Context& ctx);
    const sign_boq::SignBoqTable& table() const { return table_; }

private:
    sign_boq::SignBoqTable table_;
};

}  // namespace lib_gui::reports
