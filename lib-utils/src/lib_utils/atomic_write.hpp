#pragma once
// Replacing a file's contents without ever leaving a half-written file behind.
//
// `write_file_atomically` writes the bytes to a new temporary file in the target's
// folder, flushes it to the disk (fsync), and renames it over the target, so the
// target holds either its previous contents or the new ones, never a mixture. On any
// failure the temporary file is removed and the previous file stays as it was. A
// target that is a symbolic link is resolved: the linked file is replaced and the
// link kept; a link to a file that does not exist makes that file (where its folder
// exists), and a loop of links fails ("Too many levels of symbolic links") with the
// link as it was. A new file gets the usual permissions (0666 less the umask); a replaced
// file keeps its permission bits, and a file the user may not write is not replaced,
// just as writing into it would fail. The error text is the system's reason in words
// ("No space left on device"); the caller names the file.
//
// The temporary file is ".NAME.tmp-" and eight hexadecimal digits beside the file it
// replaces, locked (an advisory `flock`) by its writer until it is renamed or removed.
// A writer killed part-way leaves it behind; every successful write removes those of
// the same file that no live writer holds (of this planner or another).
//
// Every saving path of the planner (projects, exports) writes through this.
//
// `AtomicFileWriter` does the same for a text made piece by piece (a large project is
// written to the file as it is made, never held whole): the temporary file is made at
// the first piece, `commit()` makes it the target; a writer dropped without a commit,
// or whose writing failed, removes its temporary file and changes nothing.
//
//     lib_utils::AtomicFileWriter file(path);
//     file.write(piece);   // as often as needed; the first failure sticks
//     return std::move(file).commit();

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"

namespace lib_utils {

Status write_file_atomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes);

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Removes the temporary file unless committed.
    ~AtomicFileWriter();

    // Appends the bytes; after a failure nothing more is written.
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view text) {
        write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // Whether a write has failed (the failure `commit` returns).
    [[nodiscard]] bool failed() const { return error_.has_value(); }

    // Flushes the file to the disk and renames it over the target; the first failure.
    [[nodiscard]] Status commit() &&;

private:
    // Makes the temporary file beside the target at the first piece.
    bool open();
    void abandon();

    std::filesystem::path target_;
    std::filesystem::path destination_;
    std::filesystem::path temp_path_;
    int fd_ = -1;
    bool opened_ = false;
    std::optional<Error> error_;
};

}  // namespace lib_utils
