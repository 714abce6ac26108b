/*
 * Turns a chosen ZIP archive or single CSV file into the raw bytes of a destinations file, a
 * memberships file or both, without parsing the rows beyond the first. `start_destination_import`
 * asks for the path and has the file loaded in the background, where `load_destination_import`
 * picks the archive or the single-file route. Both routes tell the files apart with
 * `classify_destination_import_csv`, by the header first and the name second. The outcome travels
 * through a channel whose receiver the caller keeps and hands to `poll_import_load_result` until
 * it is emptied.
 */
#include "lib_gui/editors/dest_dict_editor/dictionary_import.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "lib_model/dest_dict/csv/import_rows.hpp"
#include "lib_utils/csv/reader.hpp"
#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"
#include "lib_utils/zip_archive.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::model::dest_dict_editor";

// A fixed set that does not depend on the locale, as `std::isspace` would; the vertical tab is not
// in it.
bool is_ascii_white_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Changes A to Z only and leaves bytes above 127 alone, so UTF-8 text stays as valid as it was.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Same names, same order and same number: one extra column makes the lists unequal.
bool fields_equal(const std::vector<std::string>& fields, std::initializer_list<std::string_view> wanted) {
    return std::equal(fields.begin(), fields.end(), wanted.begin(), wanted.end());
}

bool has_field(const std::vector<std::string>& fields, std::string_view wanted) {
    return std::find(fields.begin(), fields.end(), wanted) != fields.end();
}

// The final component of an entry's name (folders split at "/" or "\").
std::string_view final_component(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    if (slash == std::string_view::npos) return name;
    const std::string_view last = name.substr(slash + 1);
    return last.empty() ? name : last;
}

// Hidden files and hierarchy files, which are never read, whatever they hold.
bool skipped_by_name(std::string_view name) {
    // Expects a lower-case name without folders. A leading dot is found only at the very start,
    // and "-hierarchy.csv" also covers names with a stem in front, such as
    // "harbour-hierarchy.csv".
    return (!name.empty() && name.starts_with('.')) || name == "hierarchy.csv" || name.ends_with("-hierarchy.csv");
}

constexpr std::string_view kSkippedFile = "it is a hidden or hierarchy file, which is never read";
constexpr std::string_view kExpectedColumns =
    "the first row of a destinations file names the columns id, kind, msg_mode and msg, that of a memberships file "
    "from_kind, from_id, to_kind and to_id";
// A first row is shown with at most this many names, each cut to this many bytes.
constexpr std::size_t kShownNames = 8;
constexpr std::size_t kShownNameBytes = 40;

// A header name as a message shows it: quoted, a long one cut at a character boundary.
std::string shown_name(std::string_view name) {
    if (name.size() <= kShownNameBytes) return lib_utils::debug_quoted(name);
    // The cut at 40 bytes may fall inside a character, so the head is shortened again to its valid
    // UTF-8 part: with a two-byte character starting at the 40th byte, 39 bytes are shown.
    const std::string_view head = name.substr(0, kShownNameBytes);
    return lib_utils::debug_quoted(head.substr(0, lib_utils::valid_utf8_prefix(head))) + "…";
}

// What a CSV file that is no dictionary file holds in its first row, read as the
// dictionary's rows are read: the names there, or why the row cannot be read (the
// CSV reader's words for a UTF-16 file, one that is no text or not UTF-8).
std::string first_row_description(std::span<const std::uint8_t> bytes) {
    // Uses the import's own reader options, so the message shows the row as the import would see
    // it.
    lib_utils::csv::Reader reader(bytes, lib_model::dest_dict::csv::kImportReaderOptions);
    auto header = reader.next();
    if (!header) return "it is empty";
    if (!header->fields) return header->fields.error().message;
    const lib_utils::csv::Fields fields = *header->fields;
    std::vector<std::string> names;
    // With 11 fields the loop shows eight, and the text ends in "and 3 more".
    for (std::size_t i = 0; i < fields.size() && i < kShownNames; ++i) names.push_back(shown_name(fields[i]));
    std::string text = fmt::format("its first row names {}", lib_utils::text::joined(names, ", "));
    if (fields.size() > kShownNames) text += fmt::format(" and {} more", fields.size() - kShownNames);
    return text;
}

// The route for anything not named ".zip". Unlike in an archive, an unrecognized file is an error
// at once, as there is no other that could serve.
lib_utils::Result<DestinationImportPayloads> single_csv(const std::filesystem::path& path, lib_utils::Bytes bytes) {
    const std::string name = ascii_lower(lib_utils::file_loader::file_name_from_path(path).value_or(std::string()));
    // The bytes are only lent here: both the classification and the error text read them, so they
    // may be moved into the payload only after this check.
    const auto kind = classify_destination_import_csv(name, bytes);
    if (!kind) {
        return lib_utils::fail("CSV file is not recognized as destinations.csv or memberships.csv: {}; {}",
                               skipped_by_name(name) ? std::string(kSkippedFile) : first_row_description(bytes),
                               kExpectedColumns);
    }
    // Just one of the two payloads gets filled; the other stays empty, which tells the receiver
    // that this file was not supplied.
    DestinationImportPayloads payloads;
    (*kind == DestinationImportCsvKind::Destinations ? payloads.destinations_csv : payloads.memberships_csv) =
        std::move(bytes);
    return payloads;
}

}  // namespace

std::string_view trim_ascii_bytes(std::string_view text) {
    while (!text.empty() && is_ascii_white_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_white_space(text.back())) text.remove_suffix(1);
    return text;
}

// Gives the header's names in lower case and trimmed, or nothing when the header line is empty.
// The row reader is tried first, and a plain split at the delimiter stands in when it fails.
std::optional<std::vector<std::string>> csv_header_fields(std::span<const std::uint8_t> bytes) {
    const lib_utils::csv::HeaderLine line = lib_model::dest_dict::csv::import_header_line(as_text(bytes));
    if (line.text.empty()) return std::nullopt;
    std::vector<std::string> fields;
    // Quoted cells (as spreadsheets and the planner's own report files write them) are
    // read as the row reader reads them; a line that reader refuses is split as it stands.
    // Either way no more fields are kept than a row of the import may have, and one more.
    constexpr std::size_t kMaxFields = lib_model::dest_dict::csv::kMaxImportFields;
    // Invalid bytes are replaced first, so that a stray one in the header does not by itself keep
    // the names from being compared.
    const std::string text = lib_utils::lossy_utf8(line.text);
    lib_utils::csv::Reader reader(
        text, lib_utils::csv::ReaderOptions{.delimiter = line.delimiter, .trim = true, .max_fields = kMaxFields});
    if (auto header = reader.next(); header && header->fields) {
        for (std::string_view field : *header->fields) fields.push_back(ascii_lower(field));
        return fields;
    }
    // Splits without regard to quotes. " ID ;Kind;" with ";" as the delimiter gives "id", "kind"
    // and an empty last field, since `start` may equal the length. The bound is tested before a
    // field is added, so the list ends at `kMaxFields` + 1 at most.
    for (std::size_t start = 0; fields.size() <= kMaxFields;) {
        const std::size_t end = line.text.find(line.delimiter, start);
        const std::string_view field = line.text.substr(start, end == std::string_view::npos ? end : end - start);
        fields.push_back(ascii_lower(lib_utils::lossy_utf8(trim_ascii_bytes(field))));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

// Expects `name` in lower case and without folders, as both callers pass it, because it is
// compared with lower-case words. The header outranks the name: a file called "destinations.csv"
// with the memberships columns counts as memberships.
std::optional<DestinationImportCsvKind> classify_destination_import_csv(std::string_view name,
                                                                        std::span<const std::uint8_t> bytes) {
    if (skipped_by_name(name)) return std::nullopt;
    if (const auto fields = csv_header_fields(bytes)) {
        // Memberships must match one of two exact column lists, with or without the leading
        // `relation_kind`.
        if (fields_equal(*fields, {"relation_kind", "from_kind", "from_id", "to_kind", "to_id"}) ||
            fields_equal(*fields, {"from_kind", "from_id", "to_kind", "to_id"})) {
            return DestinationImportCsvKind::Memberships;
        }
        // Destinations need just these four names, in whatever order and among other columns.
        if (has_field(*fields, "id") && has_field(*fields, "kind") && has_field(*fields, "msg_mode") &&
            has_field(*fields, "msg")) {
            return DestinationImportCsvKind::Destinations;
        }
    }
    // Reached when the header is empty or matches neither kind. The name alone then decides, so a
    // file with a wrong header but a telling name is still accepted here.
    if (name == "memberships.csv" || name.ends_with("-memberships.csv")) return DestinationImportCsvKind::Memberships;
    if (name == "destinations.csv" || name.ends_with("-destinations.csv")) return DestinationImportCsvKind::Destinations;
    return std::nullopt;
}

// Goes through the entries once, keeping at most one file of each kind. A broken or encrypted
// entry fails the whole archive, while folders, other file types and unrecognized CSV files are
// passed over.
lib_utils::Result<DestinationImportPayloads> read_import_archive(std::span<const std::uint8_t> archive,
                                                                 ImportArchiveLimits limits) {
    auto reader = lib_utils::zip::ZipReader::open(archive);
    if (!reader) return lib_utils::fail("Failed to open ZIP archive: {}", reader.error().message);
    const std::uint64_t count = reader->entry_count();
    // Checked before the loop, so an archive with too many entries is refused without reading one
    // of them.
    if (count > limits.entries) {
        return lib_utils::fail("ZIP archive has {} entries, more than the limit of {}", count, limits.entries);
    }
    DestinationImportPayloads payloads;
    // Why the first CSV entry that is neither file is not, should no entry be one.
    std::optional<std::string> first_unrecognized;
    bool csv_entries = false;
    // One allowance for all CSV entries together: with a limit of 100 bytes, entries of 60 and 30
    // leave 10 for the next. Entries that turn out to be neither file use it up too, as they are
    // read before they are classified.
    std::uint64_t bytes_left = limits.bytes;
    for (std::uint64_t i = 0; i < count; ++i) {
        auto entry = reader->entry(i);
        if (!entry) return lib_utils::fail("Failed to read ZIP entry {}: {}", i, entry.error().message);
        // Comes before the tests of type and name, so an encrypted entry stops the import even if
        // it is no CSV file.
        if (entry->encrypted) return lib_utils::fail("Failed to read ZIP entry {}: the entry is encrypted", i);
        if (entry->kind != lib_utils::zip::EntryKind::File) continue;
        // Only the last part of the name counts, so the files may lie in folders of the archive.
        const std::string name = ascii_lower(final_component(entry->name));
        if (name.size() < 4 || !name.ends_with(".csv")) continue;
        auto data = reader->read(i, bytes_left);
        if (!data) {
            return lib_utils::fail("Failed to read ZIP entry '{}': {}", lib_utils::lossy_utf8(entry->name),
                                   data.error().message);
        }
        bytes_left -= data->size();
        csv_entries = true;
        const auto kind = classify_destination_import_csv(name, *data);
        // An empty `kind` equals neither value, so an unrecognized entry falls through to the last
        // branch.
        if (kind == DestinationImportCsvKind::Destinations) {
            // Two candidates are an error even when they lie in different folders, rather than
            // letting the order in the archive decide.
            if (payloads.destinations_csv) return lib_utils::fail("ZIP archive contains multiple destination CSV files");
            payloads.destinations_csv = std::move(*data);
        } else if (kind == DestinationImportCsvKind::Memberships) {
            if (payloads.memberships_csv) return lib_utils::fail("ZIP archive contains multiple memberships CSV files");
            payloads.memberships_csv = std::move(*data);
        } else if (!first_unrecognized && !skipped_by_name(name)) {
            // Only the first such entry is described, and the text is used only if the archive
            // yields neither file.
            first_unrecognized = fmt::format("{}: {}", lib_utils::debug_quoted(lib_utils::lossy_utf8(entry->name)),
                                             first_row_description(*data));
        }
    }
    // One of the two files is enough; the error is for an archive with neither. Its reason is the
    // first unrecognized file if there was one, else that all CSV files were skipped by name, else
    // that there were none.
    if (!payloads.destinations_csv && !payloads.memberships_csv) {
        return lib_utils::fail("ZIP archive does not contain destinations.csv or memberships.csv: {}; {}",
                               first_unrecognized.value_or(csv_entries ? "its CSV files are hidden or hierarchy files, which are never read"
                                                                  : "it holds no CSV file"),
                               kExpectedColumns);
    }
    return payloads;
}

// Runs inside the loader's callback, so exceptions from reading and unpacking are turned into
// error results that can be sent like any other outcome.
DestinationImportLoadResult load_destination_import(lib_utils::file_loader::LoadOutcome outcome) noexcept {
    try {
        if (!outcome) return std::unexpected(std::move(outcome).error());
        const std::filesystem::path& path = outcome->path;
        DestinationImportLoadedPayload loaded;
        // A path without a usable file name is shown whole, with invalid bytes replaced.
        loaded.source_name = lib_utils::file_loader::file_name_from_path(path).value_or(
            lib_utils::lossy_utf8(path.native()));
        const std::string extension = path.extension().native();
        // The extension alone chooses the route, in upper or lower case: "A.ZIP" is opened as an
        // archive, everything else is read as one CSV file.
        const bool zip = lib_utils::is_valid_utf8(extension) && ascii_lower(extension) == ".zip";
        // Moving the bytes out leaves `outcome->path` untouched, so `path` stays valid. The
        // archive is only lent, since its entries are unpacked into bytes of their own.
        auto payloads = zip ? read_import_archive(outcome->bytes) : single_csv(path, std::move(outcome->bytes));
        if (!payloads) return std::unexpected(std::move(payloads).error());
        loaded.payloads = std::move(*payloads);
        return loaded;
    } catch (const std::bad_alloc&) {
        // Caught ahead of `std::exception`, its base class, which would otherwise take it and lose
        // the plain wording.
        return lib_utils::fail("Not enough memory to read the destination dictionary import bundle");
    } catch (const std::exception& e) {
        return lib_utils::fail("Failed to read the destination dictionary import bundle: {}", e.what());
    } catch (...) {
        return lib_utils::fail("Failed to read the destination dictionary import bundle");
    }
}

// Returns the receiver to be polled, or nothing when no path was given; that case leaves only a
// debug line.
std::optional<lib_utils::Receiver<DestinationImportLoadResult>> start_destination_import(
    const std::string& filter_name, std::function<void()> wake) {
    auto picked = lib_utils::file_loader::pick_open_path(filter_name, {"zip", "csv"});
    if (!picked) {
        OVX_DEBUG("Failed to read destination dictionary import bundle: No file path provided.");
        return std::nullopt;
    }
    auto [sender, receiver] = lib_utils::channel<DestinationImportLoadResult>();
    lib_utils::file_loader::load_file_in_background(
        std::move(picked),
        [sender = std::move(sender), wake = std::move(wake)](lib_utils::file_loader::LoadOutcome outcome) mutable {
            // Sending fails once the receiver is gone, for instance when its owner was closed
            // during the load; the result is then dropped.
            if (!sender.send(load_destination_import(std::move(outcome)))) {
                OVX_TRACE("Destination dictionary import receiver dropped");
            }
            // Called after the send, so that a poll prompted by it finds the result waiting. An
            // empty `wake` is allowed.
            if (wake) wake();
        });
    // A name from a structured binding is not moved on return by itself, so the move is spelled
    // out.
    return std::move(receiver);
}

// Meant to be called repeatedly. The receiver is kept only while the result is still pending and
// is reset on every other outcome, so a set receiver means a load in progress and each result is
// handed out once.
std::optional<DestinationImportLoadedPayload> poll_import_load_result(
    std::optional<lib_utils::Receiver<DestinationImportLoadResult>>& receiver) {
    if (!receiver) return std::nullopt;
    auto received = receiver->try_recv();
    if (!received) {
        if (received.error() == lib_utils::TryRecvError::Empty) return std::nullopt;
        // The sender went away without sending. Without the reset this error would be logged again
        // at each poll.
        receiver.reset();
        OVX_ERROR("Destination dictionary import loader disconnected");
        return std::nullopt;
    }
    // `received` already owns the result, so the receiver can go before the result is looked at,
    // for failure and success alike.
    receiver.reset();
    if (!*received) {
        OVX_ERROR("Failed to read destination dictionary import bundle: {}", received->error().message);
        return std::nullopt;
    }
    return std::move(**received);
}

}  // namespace lib_gui::editors::dest_dict_editor
