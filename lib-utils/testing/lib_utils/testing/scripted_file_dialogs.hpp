#pragma once
// Test helper: scripted file panels. For test binaries only (target
// lib_utils_testing); nothing in the product links it.

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib_utils/file_dialog.hpp"

namespace lib_utils::file_dialog {

// A scripted stand-in for tests: each panel shown takes the next queued answer (a
// cancel when the queue is empty) and is recorded. Thread-safe.
class ScriptedFileDialogs final : public FileDialogs {
public:
    struct Shown {
        bool save = false;
        FileFilter filter;
        std::string file_name;                           // save panels only
        std::optional<std::filesystem::path> start_folder;  // save panels only

        bool operator==(const Shown&) const = default;
    };

    // Queues the answer of the next panel (nothing = the user cancels).
    void answer(std::optional<std::filesystem::path> path);
    std::vector<Shown> shown() const;

    std::optional<std::filesystem::path> pick_open(const FileFilter& filter) override;
    std::optional<std::filesystem::path> pick_save(
        const FileFilter& filter, const std::string& file_name,
        const std::optional<std::filesystem::path>& start_folder) override;

private:
    std::optional<std::filesystem::path> next(Shown shown);

    mutable std::mutex mutex_;
    std::deque<std::optional<std::filesystem::path>> answers_;
    std::vector<Shown> shown_;
};

}  // namespace lib_utils::file_dialog
