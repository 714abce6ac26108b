/*
 * Keeps one process-wide opener behind a mutex and hands out shared ownership, so a caller's
 * opener survives being replaced.
 */
#include "lib_utils/web_pages.hpp"

#include <utility>

namespace lib_utils::web_pages {
namespace {
std::mutex g_mutex;
std::shared_ptr<WebPages> g_installed;
}  // namespace

void install_web_pages(std::shared_ptr<WebPages> pages) {
    std::lock_guard lock(g_mutex);
    g_installed = std::move(pages);
}

std::shared_ptr<WebPages> installed_web_pages() {
    std::lock_guard lock(g_mutex);
    // Also reached after a null install; the new recorder is stored, so later callers share its
    // list.
    if (!g_installed) g_installed = std::make_shared<RecordingWebPages>();
    return g_installed;
}

Status RecordingWebPages::open(std::string_view url) {
    std::lock_guard lock(mutex_);
    opened_.emplace_back(url);
    return ok();
}

std::vector<std::string> RecordingWebPages::opened() const {
    std::lock_guard lock(mutex_);
    // The copy is made before the lock is released.
    return opened_;
}

}  // namespace lib_utils::web_pages
