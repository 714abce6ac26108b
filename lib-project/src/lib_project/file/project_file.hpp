#pragma once
// Whole project files (`.ovx`): compact UTF-8 JSON holding one
// `Envelope<ProjectWire>` (lib_project/file/wire.hpp).
//
// Writing always gives the newest layout, beginning with the same 67 bytes
//   {"schema":"co.qeldr.ovx.project","data":{"v":"4","payload":{"meta":
// followed by the metadata, the model (under the model's read lock) and the settings
// (under the settings' read lock, taken after the model's is released). Every map is
// written in key order, so two saves of one project are the same bytes, and a file
// read and written again unchanged gives its own bytes back. Nothing is written that
// could not be read back: a NaN or an infinity, a text that is not UTF-8 or a
// date-time beyond year 9999 fails the write with an error naming the part of the
// payload that holds it ("meta", "model", "settings"), and `save_project_file` then
// leaves the file on disk as it was.
//
// Reading takes the file's bytes as they are, after a UTF-8 byte-order mark in front
// (which some editors add; it is not part of the text, and positions in errors count
// from after it): exactly one JSON value, only white space after it, nesting at most
// 127 deep; the envelope's schema text is not checked here (opening a project does
// that, and refuses first what does not begin like a project: `check_project_file_start`). Versions "1" to "4" read; a failure anywhere fails the
// whole read with the reader's error and its line and column. The project is read
// straight from the text (`json::from_text`), without a document of the whole file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "lib_project/file/wire.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/file_loader.hpp"

namespace lib_project::wire {

// Whether the bytes begin like a project file: after an optional byte-order mark and
// white space of any length (blanks, tabs, carriage returns, line feeds), an opening
// brace. Anything else first (binary data, another kind of file), or nothing but those
// in the `whole` file, is the error "it is not a project file"; the first bytes of a
// file that are nothing but those cannot tell yet (`SeeMore`). Opening looks at a
// file's first bytes with it (a `file_loader::HeadCheck`) before reading the file whole.
[[nodiscard]] lib_utils::Result<lib_utils::file_loader::HeadVerdict> check_project_file_start(
    std::span<const std::uint8_t> head, bool whole = true);

[[nodiscard]] lib_utils::Result<ProjectEnvelope> read_project_file(std::span<const std::uint8_t> bytes);
[[nodiscard]] lib_utils::Result<ProjectEnvelope> read_project_file(std::string_view text);

// The file's text, or the writer's error prefixed with "Can't write the project's
// {meta|model|settings}: ".
[[nodiscard]] lib_utils::Result<std::string> write_project_file(const ProjectEnvelope& envelope);

// Writes the file's text to `path` through `lib_utils::write_file_atomically`; nothing
// on disk changes when the text cannot be made or written. The file's own failure names
// it: "Can't write the file plan.ovx: No space left on device".
[[nodiscard]] lib_utils::Status save_project_file(const std::filesystem::path& path,
                                                  const ProjectEnvelope& envelope);

}  // namespace lib_project::wire
