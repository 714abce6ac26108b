#include "lib_utils/file_dialog.hpp"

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
    if (!g_installed) g_installed = std::make_shared<NoFileDialogs>();
    return g_installed;
}

void ScriptedFileDialogs::answer(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(path));
}

std::vector<ScriptedFileDialogs::Shown> ScriptedFileDialogs::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::optional<std::filesystem::path> ScriptedFileDialogs::next(Shown shown) {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(shown));
    if (answers_.empty()) return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedFileDialogs::pick_open(const FileFilter& filter) {
    return next(Shown{.save = false, .filter = filter, .file_name = {}, .start_folder = {}});
}

std::optional<std::filesystem::path> ScriptedFileDialogs::pick_save(
    const FileFilter& filter, const std::string& file_name,
    const std::optional<std::filesystem::path>& start_folder) {
    return next(Shown{.save = true, .filter = filter, .file_name = file_name,
                      .start_folder = start_folder});
}

}  // namespace lib_utils::file_dialog
