#pragma once
// The application's central panel (an `App` member, central_panel.cpp: the open project's
// dock, manager windows and destination drag, the new project's configurator, or the start
// screen) and what it reports of a new project's configuration. Beside it, a plain dock
// of a project (level tabs only; a stored layout is kept as it was) for the shell's tests
// and benchmarks.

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

namespace lib_ovx::central_panel {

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
    bool has_level_tab(const lib_model::LevelKey& level) const override;

    const std::vector<Tab>& tabs() const { return tabs_; }

private:
    std::optional<std::string> layout_;
    std::vector<Tab> tabs_;
};

// Makes a `StandInDock` with a tab for the first level.
lib_project::project::ViewsFactory stand_in_views();

}  // namespace lib_ovx::central_panel
