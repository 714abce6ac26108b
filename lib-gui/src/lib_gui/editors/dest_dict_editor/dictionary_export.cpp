// The dictionary's ZIP exports: names, files, the archive and the save panel.
#include "lib_gui/editors/dest_dict_editor/dictionary_export.hpp"

#include <chrono>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/dest_dict/csv/templates.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/atomic_write.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/parallel.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

constexpr std::string_view kExportLogTarget = "lib_gui::model::dest_dict_editor";
constexpr std::uint32_t kExportDeflateLevel = 6;

// The words that tell the template's log lines from the bundle's.
std::string_view export_words(DictionaryExportKind kind) {
    return kind == DictionaryExportKind::Bundle ? "destination dictionary" : "destination dictionary template";
}

// The line logged when the export's CSV files cannot be made.
std::string export_csv_failure(DictionaryExportKind kind, const std::string& cause) {
    return fmt::format("Failed to export destination dictionary CSV {}: {}",
                       kind == DictionaryExportKind::Bundle ? "bundle" : "template", cause);
}

// Shared by the entries opened on the writer and by the memberships entry, which is compressed
// apart from it, so that both routes give an entry the same level and time.
lib_utils::zip::EntryOptions export_entry_options(lib_utils::zip::DosDateTime modified) {
    lib_utils::zip::EntryOptions options;
    options.compression_level = kExportDeflateLevel;
    options.modified = modified;
    return options;
}

// Must come before the entry's bytes: `write` takes no name, so the bytes go to the entry opened
// last. The error is a finished log line, with the kind's words and the writer's cause.
lib_utils::Status start_export_entry(lib_utils::zip::ZipWriter& writer, std::string name,
                                     lib_utils::zip::DosDateTime modified, DictionaryExportKind kind) {
    if (auto started = writer.start_entry(std::move(name), export_entry_options(modified)); !started) {
        return lib_utils::fail(
            fmt::format("Failed to create {} ZIP entry: {}", export_words(kind), started.error().message));
    }
    return lib_utils::ok();
}

// Appends one piece to the open entry and may be called many times for it, as the destinations
// rows do in `start_dictionary_export`. Its error already names the step, so it needs no further
// prefix.
lib_utils::Status write_export_entry(lib_utils::zip::ZipWriter& writer, std::span<const std::uint8_t> bytes,
                                     DictionaryExportKind kind) {
    if (auto written = writer.write(bytes); !written) {
        return lib_utils::fail(
            fmt::format("Failed to write {} ZIP entry: {}", export_words(kind), written.error().message));
    }
    return lib_utils::ok();
}

// Each file in an entry of its own, in order; each file's text is let go once handed over.
lib_utils::Status add_export_files(lib_utils::zip::ZipWriter& writer,
                                   std::vector<lib_model::dest_dict::csv::CsvFile>& files,
                                   lib_utils::zip::DosDateTime modified, DictionaryExportKind kind) {
    // Stops at the first failure and leaves the writer with the entries made so far; both callers
    // then return the error and drop the writer.
    for (auto& file : files) {
        if (auto started = start_export_entry(writer, file.name, modified, kind); !started) return started;
        // The CSV text is a string while the writer takes over a byte container, hence this copy.
        lib_utils::Bytes bytes(file.bytes.begin(), file.bytes.end());
        // Swapping with an empty string gives the buffer back, where `clear()` may keep its
        // capacity. It comes before the write so that the text and its copy are not both held
        // during it; the caller's `files` keep their names but lose their text.
        std::string().swap(file.bytes);
        if (auto written = writer.write(std::move(bytes)); !written) {
            return lib_utils::fail(
                fmt::format("Failed to write {} ZIP entry: {}", export_words(kind), written.error().message));
        }
    }
    return lib_utils::ok();
}

lib_utils::Result<lib_utils::Bytes> finish_export_archive(lib_utils::zip::ZipWriter& writer,
                                                          DictionaryExportKind kind) {
    auto archive = writer.finish();
    if (!archive) {
        return lib_utils::fail(fmt::format("Failed to finish {} ZIP: {}", export_words(kind), archive.error().message));
    }
    // `*archive` names a value inside the result, so without the move the whole archive would be
    // copied.
    return std::move(*archive);
}

}  // namespace

// Builds every file in memory and writes nothing. Its error is the bare cause;
// `start_dictionary_export` puts the "Failed to export …" words in front.
lib_utils::Result<DictionaryExport> collect_dictionary_export(const lib_model::model::Model& model,
                                                              const lib_settings::settings::Settings& settings,
                                                              DictionaryExportKind kind) {
    namespace csv = lib_model::dest_dict::csv;
    const std::string stem = lib_utils::sanitize_file_name_part(model.file_stem());
    const std::string suffix = lib_utils::sanitize_file_name_part(settings.user.destination_dictionary_suffix);
    const char delimiter = static_cast<char>(settings.user.csv_delimiter);
    const bool bom = settings.user.csv_include_utf8_bom;
    auto files = kind == DictionaryExportKind::Bundle
                     ? csv::destination_dictionary_export_files(model.destination_dictionary, model.levels, stem, suffix,
                                                                delimiter, bom)
                     : csv::destination_dictionary_template_files(stem, suffix, delimiter, bom);
    if (!files) return std::unexpected(files.error());
    DictionaryExport out;
    // The suffix follows the stem with nothing between them: stem "harbour" and suffix "-dest"
    // give "harbour-dest.zip" for the bundle and "harbour-dest-template.zip" for the template.
    out.archive_name = stem + suffix + (kind == DictionaryExportKind::Bundle ? ".zip" : "-template.zip");
    out.start_path = model.file_path;
    out.files = std::move(*files);
    return out;
}

// Takes the files by value because adding them empties their text; a caller that still needs them
// passes a copy.
lib_utils::Result<lib_utils::Bytes> zip_dictionary_export(std::vector<lib_model::dest_dict::csv::CsvFile> files,
                                                          lib_utils::zip::DosDateTime modified,
                                                          DictionaryExportKind kind) {
    lib_utils::zip::ZipWriter writer;
    if (auto added = add_export_files(writer, files, modified, kind); !added) return std::unexpected(added.error());
    return finish_export_archive(writer, kind);
}

// Takes one of two routes: the template's files are collected whole and added in turn, while the
// bundle streams its destinations into the archive as a second thread prepares the memberships. An
// error drops the writer with whatever it already holds.
lib_utils::Result<StartedDictionaryExport> start_dictionary_export(const lib_model::model::Model& model,
                                                                   const lib_settings::settings::Settings& settings,
                                                                   DictionaryExportKind kind,
                                                                   lib_utils::zip::DosDateTime modified) {
    namespace csv = lib_model::dest_dict::csv;
    // The template's files depend on the names, delimiter and byte order mark but not on the
    // dictionary's rows, so they are made in one go without a thread.
    if (kind == DictionaryExportKind::Template) {
        auto collected = collect_dictionary_export(model, settings, kind);
        if (!collected) return lib_utils::fail(export_csv_failure(kind, collected.error().message));
        StartedDictionaryExport out{std::move(collected->archive_name), std::move(collected->start_path), {}};
        if (auto added = add_export_files(out.writer, collected->files, modified, kind); !added) {
            return std::unexpected(added.error());
        }
        return out;
    }

    // The same names and settings as `collect_dictionary_export` uses for a bundle; a change to
    // either there must be repeated here, or the two routes no longer give the same archive.
    const std::string stem = lib_utils::sanitize_file_name_part(model.file_stem());
    const std::string suffix = lib_utils::sanitize_file_name_part(settings.user.destination_dictionary_suffix);
    const char delimiter = static_cast<char>(settings.user.csv_delimiter);
    const bool bom = settings.user.csv_include_utf8_bom;
    const auto& dictionary = model.destination_dictionary;
    StartedDictionaryExport out{stem + suffix + ".zip", model.file_path,
                                lib_utils::zip::ZipWriter({.pieces_in_background = lib_utils::hardware_threads()})};

    // The memberships file is made and compressed meanwhile on a thread of its own (on
    // this one, after the destinations, when the system refuses a thread).
    const std::string memberships_name = csv::memberships_file_name(stem, suffix);
    // Two layers each: the outer optional is empty until `make_memberships` has set it, and the
    // result inside tells success from failure. `memberships` stays empty when the text could not
    // be made.
    std::optional<lib_utils::Result<std::string>> memberships_text;
    std::optional<lib_utils::Result<lib_utils::zip::CompressedZipEntry>> memberships;
    const auto make_memberships = [&] {
        memberships_text = csv::memberships_file_text(dictionary, delimiter, bom);
        if (!*memberships_text) return;
        // A reference into the optional, so the span below reads the text without a copy. Emptying
        // the string afterwards leaves `memberships_text` holding a success, which is what the
        // check after the join looks at.
        std::string& text = **memberships_text;
        memberships = lib_utils::zip::CompressedZipEntry::compress(
            memberships_name, export_entry_options(modified),
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        std::string().swap(text);  // compressed: the text is not needed any more
    };
    // An early return below also waits here for the memberships work. That work reads the
    // dictionary, so it must end before the caller lets go of the read lock.
    std::jthread memberships_thread;  // declared after its results: joined before they go
    try {
        // When this throws, `memberships_thread` stays empty and not joinable, which is how the
        // code after the destinations knows that it must do the work itself.
        memberships_thread = std::jthread(make_memberships);
    } catch (const std::system_error&) {
    }

    // The destinations entry is opened first and the memberships entry added only after its last
    // row, so the order in the archive does not depend on which of the two is ready first.
    if (auto started = start_export_entry(out.writer, csv::destinations_file_name(stem, suffix), modified, kind);
        !started) {
        return std::unexpected(started.error());
    }
    // Keeps the sink's own error, because the CSV writer's failure alone does not tell whether the
    // rows or the archive were at fault.
    std::optional<std::string> zip_failure;
    auto destinations =
        csv::write_destinations_csv(dictionary, model.levels, delimiter, bom, [&](std::string_view text) {
            auto written = write_export_entry(
                out.writer, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), kind);
            if (!written) zip_failure = written.error().message;
            return written;
        });
    // An archive failure is already a finished log line and goes out as it stands; any other
    // failure is a CSV one and gets the "Failed to export …" prefix.
    if (!destinations) {
        return lib_utils::fail(zip_failure ? std::move(*zip_failure)
                                           : export_csv_failure(kind, destinations.error().message));
    }
    // The results may be read only after the join, as the thread writes them without a lock.
    if (memberships_thread.joinable()) {
        memberships_thread.join();
    } else {
        make_memberships();
    }
    // The text is checked before the entry: after a text failure `memberships` is empty, and
    // dereferencing it in the next check would be undefined.
    if (!*memberships_text) return lib_utils::fail(export_csv_failure(kind, memberships_text->error().message));
    if (!*memberships) {
        return lib_utils::fail(
            fmt::format("Failed to create {} ZIP entry: {}", export_words(kind), memberships->error().message));
    }
    if (auto added = out.writer.add_entry(std::move(**memberships)); !added) {
        return lib_utils::fail(
            fmt::format("Failed to create {} ZIP entry: {}", export_words(kind), added.error().message));
    }
    return out;
}

// Touches only the writer, so it needs no lock on the model or settings. `kind` serves the error
// words alone and should be the one the export was started with.
lib_utils::Result<lib_utils::Bytes> finish_dictionary_export(StartedDictionaryExport& started,
                                                             DictionaryExportKind kind) {
    return finish_export_archive(started.writer, kind);
}

namespace {

// Runs the export to its end in three stages: start under the locks, finish without them, then ask
// for a path and save. Failures go to the log, since there is no return value to carry them.
void run_dictionary_export(Context& ctx, const DestinationDictionaryEditor& editor, DictionaryExportKind kind) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The lambda bounds the two read locks: they end with it, before the archive is finished and
    // the save panel waits for the user, so edits are not held up meanwhile.
    auto started = [&] {
        auto model = editor.model.read();
        auto settings = editor.settings.read();
        return start_dictionary_export(*model, *settings, kind, lib_utils::zip::dos_date_time_utc(now));
    }();
    if (!started) {
        OVX_LOG(lib_utils::log::Level::Error, kExportLogTarget, "{}", started.error().message);
        return;
    }
    auto archive = finish_dictionary_export(*started, kind);
    if (!archive) {
        OVX_LOG(lib_utils::log::Level::Error, kExportLogTarget, "{}", archive.error().message);
        return;
    }
    // Three outcomes: an error, a success without a path (the panel was cancelled) and a path.
    // Only the second returns quietly on the next line.
    auto path = lib_utils::file_loader::pick_save_path(started->archive_name, started->start_path,
                                                       i18n::text(ctx, "file-filter-zip"), {"zip"});
    if (path && !*path) return;  // cancelled: nothing to report
    // A panel error is turned into a failed status, so that it shares the log line below with a
    // failed write.
    lib_utils::Status saved = path ? lib_utils::write_file_atomically(**path, *archive)
                                   : lib_utils::Status(std::unexpected(path.error()));
    if (!saved) {
        OVX_LOG(lib_utils::log::Level::Error, kExportLogTarget, "Failed to save {} ZIP: {}", export_words(kind),
                saved.error().message);
    }
}

}  // namespace

void DestinationDictionaryEditor::export_csv_bundle(Context& ctx) {
    run_dictionary_export(ctx, *this, DictionaryExportKind::Bundle);
}

void DestinationDictionaryEditor::export_csv_template(Context& ctx) {
    run_dictionary_export(ctx, *this, DictionaryExportKind::Template);
}

}  // namespace lib_gui::editors::dest_dict_editor
