#pragma once
// What the application's central panel (an `App` member, central_panel.cpp: the open
// project's dock, manager windows and destination drag, the new project's
// configurator, or the start screen) reports of a new project's configuration.

#include <cstdint>

namespace lib_ovx::central_panel {

enum class ConfigurationOutcome : std::uint8_t { NoneYet, Kept, Discarded };

}  // namespace lib_ovx::central_panel
