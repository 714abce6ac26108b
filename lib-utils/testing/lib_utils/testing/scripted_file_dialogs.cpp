/*
 * Plays back queued answers in place of real file panels: open and save requests both end in one
 * function that records them and takes the oldest answer.
 */
#include "lib_utils/testing/scripted_file_dialogs.hpp"

#include <utility>

namespace lib_utils::file_dialog {

void ScriptedFileDialogs::answer(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(path));
}

std::vector<ScriptedFileDialogs::Shown> ScriptedFileDialogs::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

// One lock covers both steps, so concurrent panels are recorded in the order they take answers.
std::optional<std::filesystem::path> ScriptedFileDialogs::next(Shown shown) {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(shown));
    // The panel is already recorded here, so a cancel from an empty queue still appears in
    // `shown()`.
    if (answers_.empty()) return std::nullopt;
    // Moved out first, since `pop_front` destroys the element.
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
