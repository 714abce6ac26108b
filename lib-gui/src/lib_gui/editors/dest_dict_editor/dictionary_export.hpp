#pragma once
// The dictionary's ZIP exports: "Export CSV" saves the destinations and memberships CSV
// files, "Export CSV Template" (offered while the dictionary is empty) their empty
// templates and an instructions text. The archive holds the files at its top level, in
// that order, each deflated at level 6 with mode 0100644 and the UTC time at which the
// archive was started.
//
// Names: "{stem}{suffix}.zip" and "{stem}{suffix}-template.zip", with entries named
// after the same stem and suffix. Both the project's file stem and the user's suffix
// are cleaned of path separators and control characters first, so no entry can name a
// place outside the folder the archive is unpacked into.
//
// Everything runs inside the click: the files and names are built under the model and
// settings read locks, the destinations CSV written straight into its entry (its
// pieces compressed in the background while its later rows are written) and the
// memberships CSV meanwhile on a thread of its own; the archive is finished after the
// locks are released, then the save panel. A cancelled panel is no failure and leaves
// no trace; every other failure is logged at error level with its cause.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/dest_dict/csv/format.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/zip_archive.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

enum class DictionaryExportKind : std::uint8_t { Bundle, Template };

struct DictionaryExport {
    std::string archive_name;
    std::optional<std::filesystem::path> start_path;
    std::vector<lib_model::dest_dict::csv::CsvFile> files;
};

// The files and names of an export; the CSV functions' error (logged by the caller).
[[nodiscard]] lib_utils::Result<DictionaryExport> collect_dictionary_export(
    const lib_model::model::Model& model, const lib_settings::settings::Settings& settings, DictionaryExportKind kind);

// The archive of the files, every entry carrying `modified`; the error text names the
// step that failed ("Failed to create destination dictionary ZIP entry: …").
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> zip_dictionary_export(
    std::vector<lib_model::dest_dict::csv::CsvFile> files, lib_utils::zip::DosDateTime modified,
    DictionaryExportKind kind);

// An export whose entries are written, the last of them perhaps still being compressed.
struct StartedDictionaryExport {
    std::string archive_name;
    std::optional<std::filesystem::path> start_path;
    lib_utils::zip::ZipWriter writer;
};

// Writes the export's files into their entries (every entry carrying `modified`), as
// `collect_dictionary_export` and `zip_dictionary_export` do, for an archive that is
// the same byte for byte. Reads the model and the settings (the caller holds their
// read locks). The error text is the line the export logs ("Failed to export
// destination dictionary CSV bundle: …", "Failed to create destination dictionary ZIP
// entry: …").
[[nodiscard]] lib_utils::Result<StartedDictionaryExport> start_dictionary_export(
    const lib_model::model::Model& model, const lib_settings::settings::Settings& settings, DictionaryExportKind kind,
    lib_utils::zip::DosDateTime modified);

// The archive of a started export; its writer is spent.
[[nodiscard]] lib_utils::Result<lib_utils::Bytes> finish_dictionary_export(StartedDictionaryExport& started,
                                                                          DictionaryExportKind kind);

}  // namespace lib_gui::editors::dest_dict_editor
