/*
 * Provides an updater whose only action is one debug line on starting.
 */
#include "platform/package_manager_updater.hpp"

#include <memory>

#include "lib_utils/log.hpp"

namespace platform {
namespace {
constexpr std::string_view kLogTarget = "platform::updater";
}  // namespace

void PackageManagerUpdater::start() {
    // The exchange lets one caller through, even when several threads start it together.
    if (started_.exchange(true)) return;
    OVX_DEBUG("Updates of the planner come from the system's package manager");
}

void install_package_manager_updater() {
    lib_utils::updater::install_updater(std::make_shared<PackageManagerUpdater>());
}

}  // namespace platform
