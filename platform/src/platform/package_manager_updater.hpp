#pragma once
// The software updater on Linux: the planner is updated by the system's package
// manager, so this updater never offers a check, never downloads and never runs
// anything; starting it notes that in the log (debug level).

#include <atomic>

#include "lib_utils/updater.hpp"

namespace platform {

class PackageManagerUpdater final : public lib_utils::updater::SoftwareUpdater {
public:
    void start() override;
    bool can_check_for_updates() override { return false; }
    void check_for_updates() override {}

private:
    std::atomic<bool> started_{false};
};

// Installs it as the process's updater (lib_utils::updater::install_updater).
void install_package_manager_updater();

}  // namespace platform
