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
// settings read locks, the archive after they are released, then the save panel. A
// cancelled panel is no failure and leaves no trace; every other failure is logged at
// error level with its cause.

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

namespace lib_gui::model::dest_dict_editor {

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

}  // namespace lib_gui::model::dest_dict_editor
