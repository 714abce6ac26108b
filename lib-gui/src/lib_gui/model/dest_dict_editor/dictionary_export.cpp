// The dictionary's ZIP exports: names, files, the archive and the save panel.
#include "lib_gui/model/dest_dict_editor/dictionary_export.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "lib_gui/context.hpp"
#include "lib_gui/i18n/i18n.hpp"
#include "lib_gui/model/dest_dict_editor/editor.hpp"
#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/dest_dict/csv/templates.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/atomic_write.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::model::dest_dict_editor {
namespace {

constexpr std::string_view kExportLogTarget = "lib_gui::model::dest_dict_editor";
constexpr std::uint32_t kExportDeflateLevel = 6;

// The words that tell the template's log lines from the bundle's.
std::string_view export_words(DictionaryExportKind kind) {
    return kind == DictionaryExportKind::Bundle ? "destination dictionary" : "destination dictionary template";
}

}  // namespace

// Builds names and contents only, writing nothing to disk. The result owns its data, so it can
// outlive the locks the caller holds on `model` and `settings`.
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
    // With stem "plan" and suffix "-dict" this gives "plan-dict.zip" for the bundle and
    // "plan-dict-template.zip" for the template.
    out.archive_name = stem + suffix + (kind == DictionaryExportKind::Bundle ? ".zip" : "-template.zip");
    out.start_path = model.file_path;
    out.files = std::move(*files);
    return out;
}

// Takes the files by value so that each text can be given up once it is copied. The first failing
// step returns at once, and the unfinished archive goes away with the local writer.
lib_utils::Result<lib_utils::Bytes> zip_dictionary_export(std::vector<lib_model::dest_dict::csv::CsvFile> files,
                                                          lib_utils::zip::DosDateTime modified,
                                                          DictionaryExportKind kind) {
    lib_utils::zip::ZipWriter writer;
    for (auto& file : files) {
        lib_utils::zip::EntryOptions options;
        options.compression_level = kExportDeflateLevel;
        options.modified = modified;
        if (auto started = writer.start_entry(file.name, std::move(options)); !started) {
            return lib_utils::fail(
                fmt::format("Failed to create {} ZIP entry: {}", export_words(kind), started.error().message));
        }
        lib_utils::Bytes bytes(file.bytes.begin(), file.bytes.end());
        // Swapping with an empty temporary gives up the string's buffer now, where `clear()` may
        // keep its capacity. A large CSV is then not held twice while its entry is compressed.
        std::string().swap(file.bytes);
        if (auto written = writer.write(std::move(bytes)); !written) {
            return lib_utils::fail(
                fmt::format("Failed to write {} ZIP entry: {}", export_words(kind), written.error().message));
        }
    }
    auto archive = writer.finish();
    if (!archive) {
        return lib_utils::fail(fmt::format("Failed to finish {} ZIP: {}", export_words(kind), archive.error().message));
    }
    // Moves the bytes out of the inner result, so the whole archive is not copied on return.
    return std::move(*archive);
}

namespace {

void run_dictionary_export(Context& ctx, const DestinationDictionaryEditor& editor, DictionaryExportKind kind) {
    // The lambda is called on the spot to give both read guards a scope: they end with it, before
    // the compression and before the save panel, which can stay open for as long as the user
    // likes.
    auto collected = [&] {
        auto model = editor.model.read();
        auto settings = editor.settings.read();
        return collect_dictionary_export(*model, *settings, kind);
    }();
    if (!collected) {
        OVX_LOG(lib_utils::log::Level::Error, kExportLogTarget, "Failed to export destination dictionary CSV {}: {}",
                kind == DictionaryExportKind::Bundle ? "bundle" : "template", collected.error().message);
        return;
    }
    // Whole seconds since the Unix epoch, read once, so all entries of one archive carry the same
    // time.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The files are moved out here; afterwards only `archive_name` and `start_path` of `collected`
    // are used.
    auto archive = zip_dictionary_export(std::move(collected->files), lib_utils::zip::dos_date_time_utc(now), kind);
    if (!archive) {
        OVX_LOG(lib_utils::log::Level::Error, kExportLogTarget, "{}", archive.error().message);
        return;
    }
    auto path = lib_utils::file_loader::pick_save_path(collected->archive_name, collected->start_path,
                                                       i18n::text(ctx, "file-filter-zip"), {"zip"});
    // `path` has two layers: an error means that the panel failed, while a value holding an empty
    // optional means that the user closed it without choosing.
    if (path && !*path) return;  // cancelled: nothing to report
    // The first `*` unwraps the result and the second the optional, which the check above has
    // shown to be filled. A panel error is turned into a failed status, so one log call below
    // covers both the panel and the write.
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

}  // namespace lib_gui::model::dest_dict_editor
