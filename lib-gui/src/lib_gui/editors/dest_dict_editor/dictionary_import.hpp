#pragma once
// Importing a destination dictionary CSV bundle: a ZIP archive holding a destinations
// CSV, a memberships CSV or both, or one such CSV file on its own.
//
// `start_destination_import` shows the open panel; a cancelled panel starts nothing
// (and is logged at debug level only). A loader thread reads the picked
// file, sorts its CSV files by their header and name (`classify_destination_import_csv`)
// and sends exactly one `DestinationImportLoadResult` over a channel, then asks for a
// repaint. The editor polls the channel once per frame (`poll_import_load_result`).
// The rows themselves are read by the dictionary's CSV import plan.
//
// A picked CSV file recognised as neither file ("CSV file is not recognized as …") and
// an archive without either ("ZIP archive does not contain …") fail with what the
// (first unrecognised) file's header line names, the very line recognition read, or
// the CSV reader's reason it cannot be read (a UTF-16 file, one that is no text or not
// UTF-8: save it as CSV UTF-8), or that hidden and hierarchy files are never read; and
// the columns the first row of each file names.
//
// An archive may hold at most `kMaxImportEntries` entries and its CSV entries at most
// `kMaxImportBytes` bytes together, counted as they are inflated; a larger archive is
// refused. The loader turns every failure, running out of memory included, into its
// one error result.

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
#include "lib_utils/file_loader.hpp"

namespace lib_gui::editors::dest_dict_editor {

// Far above any real bundle (a hospital's dictionary is a few megabytes of CSV).
inline constexpr std::uint64_t kMaxImportEntries = 10'000;
inline constexpr std::uint64_t kMaxImportBytes = std::uint64_t{512} << 20;

// The CSV files found, their bytes unchanged (a byte-order mark stays).
struct DestinationImportPayloads {
    std::optional<lib_utils::Bytes> destinations_csv;
    std::optional<lib_utils::Bytes> memberships_csv;

    bool operator==(const DestinationImportPayloads&) const = default;
};

struct DestinationImportLoadedPayload {
    // The picked file's name.
    std::string source_name;
    DestinationImportPayloads payloads;

    bool operator==(const DestinationImportLoadedPayload&) const = default;
};

using DestinationImportLoadResult = lib_utils::Result<DestinationImportLoadedPayload>;

enum class DestinationImportCsvKind : std::uint8_t { Destinations, Memberships };

// `text` without ASCII white space (TAB, LF, FF, CR, SPACE) at either end.
[[nodiscard]] std::string_view trim_ascii_bytes(std::string_view text);

// The fields of the header line the dictionary's rows are read from
// (`lib_model::dest_dict::csv::import_header_line`: after a byte-order mark, blank lines,
// lines of delimiters alone and rows of quoted blanks passed over, as the rows' reader
// passes them over), split at its delimiter, each trimmed,
// decoded with invalid sequences replaced and its ASCII letters lower-cased. Fields are
// read as the dictionary's rows are: a quoted field loses its quotes, a doubled quote
// inside stands for one and the delimiter inside is text (so spreadsheets' "quote all
// text cells" headers read as plain ones); a line that cannot be read so (a quote left
// open, more fields than a row of the import may have) is split at every delimiter as it
// stands; at most `kMaxImportFields` + 1 fields are kept. Nothing when no line holds more
// than that.
[[nodiscard]] std::optional<std::vector<std::string>> csv_header_fields(std::span<const std::uint8_t> bytes);

// What a CSV file holds, by its header first and then by its name. `name` is the
// file's name (no folders) in ASCII lower case, possibly empty. Hidden files and
// hierarchy files are never recognised.
[[nodiscard]] std::optional<DestinationImportCsvKind> classify_destination_import_csv(
    std::string_view name, std::span<const std::uint8_t> bytes);

// How much of an archive an import reads at most.
struct ImportArchiveLimits {
    std::uint64_t entries = kMaxImportEntries;
    // The CSV entries' inflated bytes together.
    std::uint64_t bytes = kMaxImportBytes;
};

// The CSV files of a ZIP archive held in memory.
[[nodiscard]] lib_utils::Result<DestinationImportPayloads> read_import_archive(std::span<const std::uint8_t> archive,
                                                                               ImportArchiveLimits limits = {});

// The loader thread's work: a picked file (or the loader's failure) to a result.
// Never throws.
[[nodiscard]] DestinationImportLoadResult load_destination_import(lib_utils::file_loader::LoadOutcome outcome) noexcept;

// Shows the open panel (CSV or ZIP) and starts the loader on the picked file; the
// receiver gets the one result, after which `wake` is called. Nothing when the panel
// was cancelled: no loader is started.
[[nodiscard]] std::optional<lib_utils::Receiver<DestinationImportLoadResult>> start_destination_import(
    const std::string& filter_name, std::function<void()> wake);

// One poll of a pending load, never blocking: the payload when one arrived (the
// receiver is then emptied); an error or a loader gone without result empties the
// receiver and is logged ("Failed to read destination dictionary import bundle: …").
[[nodiscard]] std::optional<DestinationImportLoadedPayload> poll_import_load_result(
    std::optional<lib_utils::Receiver<DestinationImportLoadResult>>& receiver);

}  // namespace lib_gui::editors::dest_dict_editor
