#pragma once
// ZIP archives built and read entirely in memory (libzip underneath).
//
//     lib_utils::zip::ZipWriter writer;
//     writer.start_entry("svg");
//     writer.write(bytes);
//     Result<Bytes> archive = writer.finish();
//
// Entries are written with Deflate (at the default level unless an entry asks for
// another) and Unix permissions 0644. Entries are deflated in pieces of 256 KiB on the
// machine's threads and joined into one Deflate stream (each piece refers back into
// the one before it); an entry of one piece is compressed exactly as libzip compresses
// it. The same entries always give the same archive, however they are written and on
// whatever machine. An entry added whole is compressed at once, from the caller's
// bytes; an entry written in parts is compressed a piece at a time as it is written,
// and its rest (or the whole of a buffer handed over in one `write`) waits once it is
// complete, to be compressed beside the other waiting entries when 4 MiB of them wait
// or at `finish`. So the writer holds little more than a piece of the entry being
// written, besides the buffers it was handed and the waiting rests. A writer asked to
// (`ZipWriterOptions`) compresses each piece of an entry written in parts on a thread
// of its own as its bytes are written, while the caller goes on making the rest.
// The reader accepts entries stored without compression or with Deflate; it never
// reads more of an entry than the caller's limit, whatever the entry's header says.
// Error texts are libzip's ("No such file", "Not a zip archive", ...), except that
// data that does not match its entry's stored CRC-32 fails with "Invalid checksum".
// Entries are visited by index (`entry_count`, `entry`), each with its stored name,
// its kind (regular file, folder, symbolic link: the Unix file type stored with it,
// or a name ending in "/" or "\\") and whether it is encrypted; encrypted entries are
// never read.

#include <cstdint>
#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::zip {

// A modification time as ZIP stores it: the DOS time (hour << 11 | minute << 5 |
// second / 2) and date ((year - 1980) << 9 | month << 5 | day).
struct DosDateTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0x21;  // 1980-01-01 00:00:00
    bool operator==(const DosDateTime&) const = default;
};

// The UTC calendar time of `unix_seconds` as a DOS time (seconds rounded down to even);
// 1980-01-01 00:00:00 for a time before 1980 or after 2107, which DOS times cannot hold.
DosDateTime dos_date_time_utc(std::int64_t unix_seconds);

// How an entry is stored: its Unix file type and permission bits, a password that
// encrypts it (traditional PKWARE encryption) when given, the Deflate level (1 to 9;
// 0 is the library's default) and the modification time (none: a fixed time, noon on
// 1 January 2000, so equal contents give equal archives).
struct EntryOptions {
    std::uint32_t unix_mode = 0100644;
    std::string password{};
    std::uint32_t compression_level = 0;
    std::optional<DosDateTime> modified{};
    // A modification time in local time, kept at the format's two-second resolution
    // (used when `modified` is not given); a time outside the format's years 1980–2107
    // makes `start_entry` fail with libzip's "Invalid argument".
    std::optional<std::time_t> modification_time{};
};

// What the archive says about one entry.
enum class EntryKind : std::uint8_t { File, Folder, SymbolicLink };
struct EntryInfo {
    std::string name;  // as stored (raw bytes)
    EntryKind kind = EntryKind::File;
    bool encrypted = false;
    std::time_t modification_time = 0;  // as stored, read in local time
    std::uint32_t unix_mode = 0;         // type and permission bits; 0 when not stored for Unix
};

inline constexpr std::string_view kInvalidChecksum = "Invalid checksum";

// How a writer spends its time while an entry is written in parts.
struct ZipWriterOptions {
    // 0: each complete piece is compressed inside the `write` that completes it.
    // Otherwise each piece is compressed on a thread of its own while it is written,
    // its bytes as they come, so that little is left to compress once the entry is
    // complete; up to this many pieces at once (a `write` that begins one more first
    // waits for the oldest), which the writer holds meanwhile. The archive is the same
    // either way.
    std::size_t pieces_in_background = 0;
};

// An entry compressed apart from any writer (on the caller's thread, its pieces on the
// machine's threads), to be put into an archive later by `ZipWriter::add_entry`: the
// archive is then the one `add_entry` with the same name, options and bytes gives.
// Entries of one archive can so be compressed on several threads at once.
class CompressedZipEntry {
public:
    // Fails as `ZipWriter::start_entry` fails for that name and those options; a failure
    // while compressing is reported by the `finish` of the writer it is added to.
    static Result<CompressedZipEntry> compress(std::string name, EntryOptions options,
                                               std::span<const std::uint8_t> data);

private:
    friend class ZipWriter;
    CompressedZipEntry() = default;
    std::string name_;
    EntryOptions options_;
    Bytes archive_;  // an archive of this entry alone
    std::optional<std::string> failure_;
};

class ZipWriter {
public:
    ZipWriter();
    explicit ZipWriter(ZipWriterOptions options);
    ~ZipWriter();
    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;

    // Starts a new entry; later writes go to it.
    Status start_entry(std::string name);
    Status start_entry(std::string name, EntryOptions options);
    // Appends bytes to the entry started last.
    Status write(std::span<const std::uint8_t> data);
    // The same, taking the buffer over without a copy when the entry is still empty
    // (it is then held as it is until the entry is compressed).
    Status write(Bytes&& data);
    // Adds a whole entry at once, compressed straight from `data` (no copy is kept);
    // the same as `start_entry` followed by one `write`. The entry is complete: a
    // `write` before the next `start_entry` fails with libzip's "Invalid argument".
    Status add_entry(std::string name, EntryOptions options, std::span<const std::uint8_t> data);
    // Adds an entry compressed already; it is complete, as above.
    Status add_entry(CompressedZipEntry entry);
    // Compresses the last entry and returns the complete archive. The writer is spent.
    // A failure while compressing an earlier entry is reported here.
    Result<Bytes> finish();
    // The writer's one entry, compressed, for another writer to add later (`add_entry`):
    // that writer's archive is then the one it makes of the same name, options and bytes.
    // An entry can so be written in parts apart from the archive it goes into (on
    // another thread, while that archive takes its earlier entries). The writer is
    // spent. Errors: a writer of no entry, of more than one or of an encrypted one:
    // libzip's "Invalid argument"; a failure while compressing.
    Result<CompressedZipEntry> finish_entry();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class ZipReader {
public:
    // Opens an archive over `archive`, which must outlive the reader (no copy is made).
    static Result<ZipReader> open(std::span<const std::uint8_t> archive);
    ~ZipReader();
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;

    std::vector<std::string> entry_names() const;
    std::uint64_t entry_count() const;
    // The stored facts of entry `index` (0 to `entry_count() - 1`).
    Result<EntryInfo> entry(std::uint64_t index) const;
    // The index of the entry named exactly `name`; libzip's "No such file" when absent.
    Result<std::uint64_t> locate(const std::string& name) const;
    // The entry's whole content, at most `max_bytes` of it: an entry that states a
    // larger size, or turns out larger while it is read, is an error; so is one the
    // process runs out of memory holding ("Not enough memory to read the zipped entry …").
    Result<Bytes> read(std::uint64_t index, std::uint64_t max_bytes) const;

private:
    struct Impl;
    explicit ZipReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lib_utils::zip
