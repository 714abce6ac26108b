#pragma once
// The software updater, behind a small interface.
//
// The application starts the installed updater once while it is being built; the Help
// menu enables its "check for updates" entry only while `can_check_for_updates` says so
// and runs `check_for_updates` when it is chosen. On Linux the planner is updated by
// the system's package manager: the platform's updater (platform/) says so in the log,
// never offers a check, and never downloads or runs anything. Until something is
// installed the updater does nothing at all. Main thread.

#include <memory>

namespace lib_utils::updater {

class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;
    // Configures and starts the updater; a second call does nothing.
    virtual void start() = 0;
    virtual bool can_check_for_updates() = 0;
    // Starts a check the user asked for; nothing when no check can be made now.
    virtual void check_for_updates() = 0;
};

// Installs the updater used from now on (replacing any installed before).
void install_updater(std::shared_ptr<SoftwareUpdater> updater);
// The installed updater (one that does nothing when none is).
std::shared_ptr<SoftwareUpdater> installed_updater();

}  // namespace lib_utils::updater
