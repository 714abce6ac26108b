#pragma once
// Replacing a file's contents without ever leaving a half-written file behind.
//
// `write_file_atomically` writes the bytes to a new temporary file in the target's
// folder, flushes it to the disk (fsync), and renames it over the target, so the
// target holds either its previous contents or the new ones, never a mixture. On any
// failure the temporary file is removed and the previous file stays as it was. A
// target that is a symbolic link is resolved: the linked file is replaced and the
// link kept. A new file gets the usual permissions (0666 less the umask); a replaced
// file keeps its permission bits, and a file the user may not write is not replaced,
// just as writing into it would fail. The error text is the system's I/O error text
// ("Permission denied (os error 13)").
//
// Every saving path of the planner (projects, exports) writes through this.

#include <cstdint>
#include <filesystem>
#include <span>

#include "lib_utils/error.hpp"

namespace lib_utils {

Status write_file_atomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes);

}  // namespace lib_utils
