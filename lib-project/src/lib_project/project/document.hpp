#pragma once
// A project file read into memory, before any bus or view exists, and the save snapshot
// that goes the other way.
//
// Opening a project takes two steps on two threads: `read_project_document` reads the
// file's bytes into a `ProjectDocument` (the file loader's thread may do it: it touches
// nothing of the GUI), then `Project::from_document` builds the project with its bus and
// views (lib_project/project/project.hpp) on the main thread.
//
// Reading:
// 0. bytes that do not begin like a project file fail with "it is not a project file"
//    (`wire::check_project_file_start`), before anything is parsed;
// 1. the bytes are read as a project file (lib_project/file/project_file.hpp): a broken
//    file fails with the reader's error, also when its schema is wrong as well;
// 2. the envelope's schema must be exactly "co.qeldr.ovx.project" (byte for byte, case
//    and length included), else "Envelope<ProjectWire> - invalid schema";
// 3. versions "1" and "2" have their destination wiring migrated to the current form
//    under the model's write lock; a failed migration is the error. Such a document is
//    `legacy`: the project built from it counts as changed until it is saved (in
//    version "4");
// 4. the model's path id maps are ready for the project: reading the model rebuilt them
//    (the costly part of building a project), and an envelope given has them rebuilt
//    here, so that building the project on the main thread does not do it.
// Versions "3" and "4" are read alike.
//
// The save snapshot holds the newest envelope of the project (its metadata copied, its
// model and settings shared, not copied) and the change counters of both handles at the
// moment it was taken, so the shell can tell whether the project changed after it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "lib_project/file/meta.hpp"
#include "lib_project/file/wire.hpp"
#include "lib_project/project/views.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_project::project {

inline constexpr std::string_view kInvalidSchemaError = "Envelope<ProjectWire> - invalid schema";

struct ProjectDocument {
    meta::Meta meta;
    ModelHandle model;
    SettingsHandle settings;
    bool legacy = false;  // read from a version "1" or "2" file
};

[[nodiscard]] lib_utils::Result<ProjectDocument> read_project_document(std::span<const std::uint8_t> bytes);
// Steps 2 and 3 above, for an envelope already read.
[[nodiscard]] lib_utils::Result<ProjectDocument> document_from_envelope(wire::ProjectEnvelope envelope);

// The change counters of a project's two handles at one moment.
struct ProjectRevisions {
    std::uint64_t model = 0;
    std::uint64_t settings = 0;
    bool operator==(const ProjectRevisions&) const = default;
};

// Which project a snapshot was taken of, and its change counters then.
struct SnapshotStamp {
    ProjectRevisions revisions;
    ModelHandle::Weak project_model;  // keeps nothing alive
};

struct ProjectSaveSnapshot {
    wire::ProjectEnvelope envelope;
    SnapshotStamp stamp;

    // The file's bytes (compact JSON), or the writer's error. Reads the model and then the
    // settings, each under its read lock in turn.
    [[nodiscard]] lib_utils::Result<lib_utils::Bytes> to_bytes() const;
    // Writes the file atomically (a temporary file beside it, flushed, then renamed over
    // it): on any failure the file on disk stays as it was.
    [[nodiscard]] lib_utils::Status write_to(const std::filesystem::path& path) const;
};

}  // namespace lib_project::project
