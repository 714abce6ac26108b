#pragma once
// Open requests: project files the system asked the running planner to open (on Linux,
// those a second launch handed to the first one), kept in a small text file until the
// frame loop takes them.
//
// The file is "ovx-open-requests.txt" in the planner's private runtime folder: UTF-8,
// one path per line, each line ending in a line feed. Appending creates it with mode
// 0600 and never follows a symbolic link (O_NOFOLLOW); each line is written whole
// under an exclusive lock on the file. The reader first renames the file aside, then
// takes the lock on the renamed file (so a writer still holding it finishes first),
// reads it and deletes it: a writer that had opened the file before the rename finds
// it moved once it gets the lock and writes to the new file instead. So every line
// appended is read exactly once, also while writers and the reader run at once.
//
// Reading gives the lines with white space trimmed at both ends (a carriage return
// before the line feed included), empty lines dropped, in file order; no file, an
// unreadable one or one that is not UTF-8 gives no paths.
//
// The dirty flag is process-wide: the writer marks it after appending, the frame loop
// takes it with an atomic exchange and then reads the file.

#include <filesystem>
#include <string_view>
#include <vector>

#include "lib_utils/error.hpp"

namespace lib_utils::open_requests {

inline constexpr std::string_view kFileName = "ovx-open-requests.txt";

void mark_open_requests_dirty();
// Takes and clears the flag.
bool take_open_requests_dirty();

// Appends `path` as one line to the file in `dir`; an empty path does nothing. A path
// holding a line feed or a carriage return cannot be one line and is refused.
[[nodiscard]] Status append_open_request(const std::filesystem::path& dir, std::string_view path);
// Takes every line appended so far (see the banner).
std::vector<std::filesystem::path> take_open_files(const std::filesystem::path& dir);
// The paths of the file's text.
std::vector<std::filesystem::path> open_request_lines(std::string_view text);

}  // namespace lib_utils::open_requests
