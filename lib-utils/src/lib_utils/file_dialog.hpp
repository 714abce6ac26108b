#pragma once
// The native open and save panels, behind a small interface.
//
// The application installs the platform's implementation once at start-up
// (`install_file_dialogs`, e.g. the GTK panels of platform/); tests install a
// `ScriptedFileDialogs`. Until something is installed every panel reports a cancel.
// The panels are modal and run on the calling thread, which is always the main
// (user-interface) thread. Every panel shows exactly one file-type filter.

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lib_utils::file_dialog {

// One file-type filter: a display name (already translated) and extensions without dots.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;

    bool operator==(const FileFilter&) const = default;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Shows the open panel; the picked path, or nothing when the user cancels.
    virtual std::optional<std::filesystem::path> pick_open(const FileFilter& filter) = 0;
    // Shows the save panel with a suggested file name, opened in `start_folder` when
    // given; the chosen path (as the panel returns it), or nothing on cancel.
    virtual std::optional<std::filesystem::path> pick_save(
        const FileFilter& filter, const std::string& file_name,
        const std::optional<std::filesystem::path>& start_folder) = 0;
};

// Installs the panels used from now on (replacing any installed before).
void install_file_dialogs(std::shared_ptr<FileDialogs> dialogs);
// The installed panels (a do-nothing implementation that cancels everything when none is).
std::shared_ptr<FileDialogs> installed_file_dialogs();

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
