#pragma once
// Small stand-ins for views that are not built yet, so that the shell runs whole: the
// dock of a project (level tabs only; a stored layout is kept as it was), the outcome of
// a new project's configuration as the shell reads the configurator's answer, and the
// toasts (the newest forwarded records, each shown for a few seconds). The application's
// menu bar, status bar, central panel and toasts are drawn by `App` members in
// stand_ins.cpp.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_log/channel_logger.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_project/project/views.hpp"
#include "lib_utils/channel.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::stand_ins {

enum class ConfigurationOutcome : std::uint8_t { NoneYet, Kept, Discarded };

// The dock: one messenger per level tab, in opening order.
class StandInDock final : public lib_project::project::ProjectViews {
public:
    struct Tab {
        lib_model::LevelKey level;
        lib_model::messenger::Messenger messenger;
    };

    explicit StandInDock(std::optional<std::string> layout) : layout_(std::move(layout)) {}
    void open_level_tab(const lib_project::project::LevelViewportArgs& args) override;
    std::optional<std::uint64_t> close_level_tab(const lib_model::LevelKey& level) override;
    lib_utils::Result<std::optional<std::string>> layout_text() const override { return layout_; }

    const std::vector<Tab>& tabs() const { return tabs_; }

private:
    std::optional<std::string> layout_;
    std::vector<Tab> tabs_;
};

// Makes a `StandInDock` with a tab for the first level.
lib_project::project::ViewsFactory stand_in_views();

// The newest forwarded log records as short-lived notes in the bottom-right corner.
class Toasts {
public:
    void show(lib_gui::Context& ctx, lib_utils::Receiver<lib_log::LogMsg>& records);

private:
    struct Note {
        std::string text;
        std::chrono::steady_clock::time_point until;
    };
    std::deque<Note> notes_;
};

}  // namespace lib_ovx::stand_ins
