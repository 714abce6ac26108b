/*
 * Keeps one process-wide updater behind a mutex and hands it out as shared ownership, so a
 * caller's pointer stays valid after a replacement.
 */
#include "lib_utils/updater.hpp"

#include <mutex>
#include <utility>

namespace lib_utils::updater {
namespace {

class NoUpdater final : public SoftwareUpdater {
public:
    void start() override {}
    bool can_check_for_updates() override { return false; }
    void check_for_updates() override {}
};

std::mutex g_mutex;
std::shared_ptr<SoftwareUpdater> g_installed;

}  // namespace

void install_updater(std::shared_ptr<SoftwareUpdater> updater) {
    std::lock_guard lock(g_mutex);
    g_installed = std::move(updater);
}

std::shared_ptr<SoftwareUpdater> installed_updater() {
    std::lock_guard lock(g_mutex);
    // Also reached after a null was installed, so callers never receive a null pointer.
    if (!g_installed) g_installed = std::make_shared<NoUpdater>();
    return g_installed;
}

}  // namespace lib_utils::updater
