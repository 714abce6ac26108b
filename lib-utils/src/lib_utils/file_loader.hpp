#pragma once
// Asking the user for files, and reading a picked file on a background thread.
//
// Every panel is the installed native panel (lib_utils/file_dialog.hpp) with exactly
// one filter; it runs modally on the calling thread, which must be the main thread.
// None of these functions raises a notice: the caller decides what the user sees.
//
// THREAD CONVENTION FOR LOAD CALLBACKS. `pick_and_load_file` calls its callback on a
// detached loader thread, never on the main thread. A callback therefore must not
// touch GUI state (widgets, textures, the open project's views) and must take any
// lock it needs itself. Do the slow work there (parsing, decoding) and hand the
// result to the main thread over a lib_utils channel that the main loop drains once
// per frame, then ask for a repaint; `pick_and_load_file_into` and `send_outcome_to`
// package exactly that.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/bytes.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::file_loader {

// A successfully read file: the picked path and the file's whole contents.
struct LoadedFile {
    std::filesystem::path path;
    Bytes bytes;
};

// Files are read whole into memory, so only regular files of at most this size are
// read: far more than any project or drawing holds, and never near what the memory of
// the machines the planner runs on can take in one go.
inline constexpr std::uint64_t kMaxLoadedFileBytes = std::uint64_t{2} << 30;  // 2 GiB

// A look at the beginning of a file before it is read whole. The check is given the
// file's first bytes: the first `kHeadBytes`, or the whole file when it is shorter
// (`whole`). It accepts the file; or refuses it at once with an error whose text says
// why ("it is not a project file"), so that a large file of the wrong kind is never
// read whole; or, when the bytes cannot tell yet (nothing but white space so far), asks
// to see more: it is then given a head twice as long, and so on up to the whole file.
// More asked for when the head is the whole file accepts the file.
enum class HeadVerdict : std::uint8_t { Accept, SeeMore };
using HeadCheck = std::function<Result<HeadVerdict>(std::span<const std::uint8_t> head, bool whole)>;
inline constexpr std::size_t kHeadBytes = std::size_t{64} << 10;

// Why a file could not be had: the step that failed and the reason in words ("No such
// file or directory", "it is not a regular file", "it is 3000000000 bytes, more than the
// limit of 2147483648 bytes", the head check's text).
struct LoadFailure {
    enum class Step : std::uint8_t { Open, Read };
    Step step = Step::Read;
    std::string reason;
};

// What a load callback receives: the file, or an error whose text is one of
// "No file path provided.", "Can't open the file {name}: {reason}" and
// "Can't read the file {name}: {reason}" (the name as `display_file_name` gives it,
// the reason as `LoadFailure` holds it). What is not a regular file (a folder, a FIFO,
// a device) is refused before reading, and so is a file above `kMaxLoadedFileBytes`.
using LoadOutcome = Result<LoadedFile>;
using LoadCallback = std::function<void(LoadOutcome)>;

// Asks for a path to save to, suggesting `file_name`; the panel opens in the folder
// of `current_path` when given. Nothing when the user cancels; the error "Can't set
// current directory" (before any panel is shown) when `current_path` has no parent
// folder (it is empty or a root).
Result<std::optional<std::filesystem::path>> pick_save_path(
    const std::string& file_name, const std::optional<std::filesystem::path>& current_path,
    const std::string& filter_name, const std::vector<std::string>& extensions);

// Shows the open panel on the calling thread, then reads the picked file on a new
// detached thread and calls `callback` there exactly once with the outcome (see the
// thread convention above); `check`, when given, looks at the file's head first.
// Should the system refuse to start the thread, the callback is called on the calling
// thread with that error instead.
void pick_and_load_file(const std::string& filter_name, const std::vector<std::string>& extensions,
                        LoadCallback callback, HeadCheck check = {});

// The two halves of `pick_and_load_file`, for a caller that treats a cancelled panel
// apart from a file that could not be read: the open panel alone (nothing = the user
// cancelled; main thread), and the loader thread over a picked path, which calls
// `callback` exactly once as `pick_and_load_file` does.
std::optional<std::filesystem::path> pick_open_path(const std::string& filter_name,
                                                    const std::vector<std::string>& extensions);
void load_file_in_background(std::optional<std::filesystem::path> path, LoadCallback callback,
                             HeadCheck check = {});

// Asks for a path (as `pick_save_path`; a cancel is the error "No file handle") and
// writes `bytes` there at once on the calling thread, replacing the file atomically
// (lib_utils/atomic_write.hpp): a failed write leaves any previous file intact, its
// error as `write_failure_text` words it. Returns the path exactly as the user chose it.
Result<std::filesystem::path> save_to_file(const std::string& file_name,
                                           const std::optional<std::filesystem::path>& current_path,
                                           const std::string& filter_name,
                                           const std::vector<std::string>& extensions, Bytes bytes);

// The last component of `path` as text, when there is one and it is valid UTF-8;
// nothing for an empty path, a root, a path ending in "..", or a non-UTF-8 name.
std::optional<std::string> file_name_from_path(const std::filesystem::path& path);

// The name a file is shown by in texts: `file_name_from_path`, or else the whole path
// (bytes that are not UTF-8 shown as U+FFFD).
std::string display_file_name(const std::filesystem::path& path);

// The file at `path` read whole (after `check`, when given, accepted its head), or why
// not; usable on any thread.
Expected<LoadedFile, LoadFailure> read_file(const std::filesystem::path& path, const HeadCheck& check = {});
// "Can't open the file {name}: {reason}" or "Can't read the file {name}: {reason}".
std::string failure_text(const std::filesystem::path& path, const LoadFailure& failure);
// "Can't write the file {name}: {reason}", the name as `display_file_name` gives it: the
// text of every failed save of a file (projects, exports).
std::string write_failure_text(const std::filesystem::path& path, std::string_view reason);

// What the loader thread does with a picked path (nothing = cancelled): `read_file`,
// its failure as `failure_text`; usable on any thread, e.g. to open a file given by
// path with the same outcome and texts. A file within the cap but too large for the
// memory is a read failure.
LoadOutcome load_file(const std::optional<std::filesystem::path>& path, const HeadCheck& check = {});

// A callback that sends the outcome itself to `sender` and then calls `wake` (when set).
LoadCallback send_outcome_to(Sender<LoadOutcome> sender, std::function<void()> wake = {});

// `pick_and_load_file` whose callback runs `work(outcome)` on the loader thread and
// sends its result to `sender` (drained by the main thread), then calls `wake`.
template <class T, class Work>
void pick_and_load_file_into(const std::string& filter_name,
                             const std::vector<std::string>& extensions, Sender<T> sender,
                             Work work, std::function<void()> wake = {}) {
    pick_and_load_file(filter_name, extensions,
                       [sender = std::move(sender), work = std::move(work),
                        wake = std::move(wake)](LoadOutcome outcome) mutable {
                           sender.send(work(std::move(outcome)));
                           if (wake) wake();
                       });
}

}  // namespace lib_utils::file_loader
