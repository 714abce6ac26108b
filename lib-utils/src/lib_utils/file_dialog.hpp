#pragma once
// The native open and save panels, behind a small interface.
//
// The application installs the platform's implementation once at start-up
// (`install_file_dialogs`, e.g. the GTK panels of platform/); tests install a
// `ScriptedFileDialogs` (lib_utils/testing/scripted_file_dialogs.hpp, test
// binaries only). Until something is installed every panel reports a cancel.
// The panels are modal and run on the calling thread, which is always the main
// (user-interface) thread. Every panel shows exactly one file-type filter.

#include <filesystem>
#include <memory>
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

}  // namespace lib_utils::file_dialog
