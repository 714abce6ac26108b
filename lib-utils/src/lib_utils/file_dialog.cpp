/*
 * Keeps one process-wide panel object behind a mutex and hands out shared ownership of it, so a
 * caller's panels stay alive even when others are installed meanwhile.
 */
#include "lib_utils/file_dialog.hpp"

#include <mutex>
#include <utility>

namespace lib_utils::file_dialog {
namespace {

class NoFileDialogs final : public FileDialogs {
public:
    std::optional<std::filesystem::path> pick_open(const FileFilter&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> pick_save(
        const FileFilter&, const std::string&,
        const std::optional<std::filesystem::path>&) override {
        return std::nullopt;
    }
};

std::mutex g_installed_mutex;
std::shared_ptr<FileDialogs> g_installed;  // the process's panels, set at start-up

}  // namespace

void install_file_dialogs(std::shared_ptr<FileDialogs> dialogs) {
    std::lock_guard lock(g_installed_mutex);
    g_installed = std::move(dialogs);
}

std::shared_ptr<FileDialogs> installed_file_dialogs() {
    std::lock_guard lock(g_installed_mutex);
    // Filled under the lock on first use, so the result is never null; installing a null pointer
    // brings the cancelling panels back here.
    if (!g_installed) g_installed = std::make_shared<NoFileDialogs>();
    return g_installed;
}

}  // namespace lib_utils::file_dialog
