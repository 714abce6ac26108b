#include "lib_utils/zip_archive.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <zip.h>
#include <zlib.h>

#include "lib_utils/parallel.hpp"

namespace lib_utils::zip {
namespace {

std::string error_text(zip_error_t* error) { return zip_error_strerror(error); }

std::string error_text_of_code(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The Unix file type bits of a mode, and the types of a folder and a symbolic link.
constexpr std::uint32_t kFileTypeMask = 0170000;
constexpr std::uint32_t kFolderType = 0040000;
constexpr std::uint32_t kSymbolicLinkType = 0120000;

// libzip's text, with the CRC-32 mismatch in our own words.
std::string read_error_text(zip_error_t* error) {
    if (zip_error_code_zip(error) == ZIP_ER_CRC) return std::string(kInvalidChecksum);
    return error_text(error);
}

// Every entry carries one fixed modification time (noon, 1 January 2000), so the same
// contents always give the same archive bytes: a project saved twice is the same file.
constexpr time_t kEntryModificationTime = 946728000;

// Whether the local date of `time` is one the format can store (1980 to 2107).
bool in_zip_time_range(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return false;
    const int year = local.tm_year + 1900;
    return year >= 1980 && year <= 2107;
}

}  // namespace

// ---------------------------------------------------------------------------- writer

DosDateTime dos_date_time_utc(std::int64_t unix_seconds) {
    using namespace std::chrono;
    const sys_seconds at{seconds{unix_seconds}};
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    const int y = static_cast<int>(ymd.year());
    if (y < 1980 || y > 2107) return DosDateTime{};
    const hh_mm_ss<seconds> clock{at - day};
    DosDateTime out;
    out.time = static_cast<std::uint16_t>((clock.hours().count() << 11) | (clock.minutes().count() << 5) |
                                          (clock.seconds().count() / 2));
    out.date = static_cast<std::uint16_t>(((y - 1980) << 9) | (static_cast<unsigned>(ymd.month()) << 5) |
                                          static_cast<unsigned>(ymd.day()));
    return out;
}

namespace {

// An archive written into a growing in-memory buffer (`out`), which outlives
// `zip_close` so that the finished bytes can be read back.
struct ZipMemoryArchive {
    zip_source_t* out = nullptr;
    zip_t* archive = nullptr;
};

Result<ZipMemoryArchive> create_zip_memory_archive() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        return fail(std::move(text));
    }
    zip_source_keep(out);  // survives zip_close so that its bytes can be read back
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!archive) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        zip_source_free(out);
        zip_source_free(out);
        return fail(std::move(text));
    }
    zip_error_fini(&error);
    return ZipMemoryArchive{out, archive};
}

// Gives up an archive not yet closed; `text` is the failure.
Result<Bytes> abandon_zip_memory_archive(const ZipMemoryArchive& memory, std::string text) {
    zip_discard(memory.archive);
    zip_source_free(memory.out);
    return fail(std::move(text));
}

// Writes the archive out into its buffer; on failure the archive is abandoned.
Status close_zip_memory_archive(const ZipMemoryArchive& memory) {
    if (zip_close(memory.archive) != 0) {
        auto abandoned = abandon_zip_memory_archive(memory, error_text(zip_get_error(memory.archive)));
        return std::unexpected(abandoned.error());
    }
    return ok();
}

// The bytes of a closed archive, read out of its buffer, which is then freed.
Result<Bytes> take_zip_memory_archive_bytes(zip_source_t* out) {
    auto read_failed = [&]() -> Result<Bytes> {
        std::string text = error_text(zip_source_error(out));
        zip_source_free(out);
        return fail(std::move(text));
    };
    if (zip_source_open(out) != 0) return read_failed();
    if (zip_source_seek(out, 0, SEEK_END) != 0) {
        zip_source_close(out);
        return read_failed();
    }
    zip_int64_t size = zip_source_tell(out);
    if (size < 0 || zip_source_seek(out, 0, SEEK_SET) != 0) {
        zip_source_close(out);
        return read_failed();
    }
    Bytes bytes(static_cast<std::size_t>(size));
    zip_int64_t got = bytes.empty() ? 0 : zip_source_read(out, bytes.data(), bytes.size());
    if (got != size) {
        zip_source_close(out);
        return read_failed();
    }
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// Sets the entry's modification time from its options; libzip's result.
int set_zip_entry_time(zip_t* archive, zip_uint64_t index, const EntryOptions& options) {
    if (options.modified) {
        return zip_file_set_dostime(archive, index, options.modified->time, options.modified->date, 0);
    }
    return zip_file_set_mtime(archive, index, options.modification_time.value_or(kEntryModificationTime), 0);
}

// An archive holding `data` alone, compressed with Deflate at the entry's level as the
// final archive would compress it; the final archive copies the compressed data as it
// is. The entry carries its own modification time here too: traditional encryption,
// applied as the final archive is written, checks the password against the time of
// the data it is given, which must be the time the entry states.
Result<Bytes> one_entry_zip_archive(const std::string& name, std::span<const std::uint8_t> data,
                                    const EntryOptions& options) {
    auto memory = create_zip_memory_archive();
    if (!memory) return std::unexpected(memory.error());
    zip_t* archive = memory->archive;
    zip_source_t* source = zip_source_buffer(archive, data.empty() ? nullptr : data.data(), data.size(), 0);
    if (!source) return abandon_zip_memory_archive(*memory, error_text(zip_get_error(archive)));
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return abandon_zip_memory_archive(*memory, error_text(zip_get_error(archive)));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (set_zip_entry_time(archive, i, options) != 0 ||
        zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, options.compression_level) != 0) {
        return abandon_zip_memory_archive(*memory, error_text(zip_get_error(archive)));
    }
    if (auto closed = close_zip_memory_archive(*memory); !closed) return std::unexpected(closed.error());
    return take_zip_memory_archive_bytes(memory->out);
}


// ------------------------------------------------------------ Deflate in pieces

// An entry is deflated in pieces of this many bytes (the last one shorter), each on a
// thread of its own, into one Deflate stream: every piece starts from the 32 KiB before
// it as its dictionary and ends on a byte boundary (a sync flush), the last one ends
// the stream. An entry of one piece is compressed exactly as libzip compresses it.
// The size is fixed, so that the same contents always give the same archive.
constexpr std::size_t kZipDeflatePieceBytes = std::size_t{256} << 10;
// The bytes before a piece that its compression may refer back to: Deflate's window.
constexpr std::size_t kZipDeflateWindowBytes = std::size_t{32} << 10;
// An entry written in parts is held uncompressed up to this size; beyond it, its
// complete pieces are compressed and let go (the last piece waits for the entry's end).
constexpr std::size_t kZipStreamHoldBytes = std::size_t{256} << 10;
// The rests of complete entries written in parts wait, up to this size in all, to be
// compressed together (independent entries side by side on the threads).
constexpr std::size_t kZipWaitingBytes = std::size_t{4} << 20;

// The zlib level of an entry: the one asked for, else libzip's default (the best).
int zip_deflate_level(std::uint32_t level) {
    return level >= 1 && level <= 9 ? static_cast<int>(level) : Z_BEST_COMPRESSION;
}

// The general-purpose flag bits that tell a Deflate entry's level, as libzip sets them.
std::uint16_t zip_deflate_level_flags(int level) {
    if (level < 3) return 2 << 1;
    if (level > 7) return 1 << 1;
    return 0;
}

// The local calendar time of `time` as a DOS time (1980-01-01 before 1980).
DosDateTime dos_date_time_local(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr || local.tm_year < 80) return DosDateTime{};
    DosDateTime out;
    out.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    out.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return out;
}

struct ZipDeflatedPiece {
    Bytes data;
    std::uint32_t crc = 0;
    bool ok = false;
};

// `piece` compressed as a part of one Deflate stream, after `dictionary` (the bytes just
// before it, none for the first piece): ending byte-aligned, or ending the stream when
// it is the `final` piece. Not `ok` when zlib fails (out of memory).
ZipDeflatedPiece deflate_zip_piece(std::span<const std::uint8_t> piece, std::span<const std::uint8_t> dictionary,
                                   int level, bool final) {
    ZipDeflatedPiece out;
    out.crc = static_cast<std::uint32_t>(crc32_z(0, piece.data(), piece.size()));
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    if (!dictionary.empty() &&
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
        deflateEnd(&z);
        return out;
    }
    // Room for text compressed about fourfold, grown for data that compresses less.
    out.data.resize(deflateBound(&z, static_cast<uLong>(piece.size())) / 4 + 64);
    z.next_in = const_cast<Bytef*>(piece.data());
    z.avail_in = static_cast<uInt>(piece.size());
    for (;;) {
        z.next_out = out.data.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.data.size() - z.total_out);
        const int result = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush is complete once it leaves room in the output.
        if (final ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
            out.ok = true;
            break;
        }
        if ((result != Z_OK && result != Z_BUF_ERROR) || z.avail_out != 0) break;
        out.data.resize(out.data.size() * 2);
    }
    out.data.resize(z.total_out);
    out.data.shrink_to_fit();  // the room for the worst case goes back at once
    deflateEnd(&z);
    return out;
}

struct ZipLivePiece;

// An entry's Deflate stream as it is made: what is compressed so far, what is being
// compressed on threads of its own, and what is written but not compressed yet.
struct ZipDeflateStream {
    Bytes pending;   // written, not compressed yet; starts at a piece's start
    Bytes window;    // the last 32 KiB compressed (the next piece's dictionary)
    std::vector<Bytes> deflated;  // the compressed pieces, in order
    std::uint64_t deflated_bytes = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;  // the bytes compressed
    // Pieces compressed on threads of their own as they are written, oldest first (the
    // last one may still take bytes); they follow `deflated`.
    std::vector<std::unique_ptr<ZipLivePiece>> live;
};

// One piece compressed on a thread of its own while it is written: the writer copies
// bytes into `bytes` and publishes how many there are; the thread deflates what is
// published as it comes (a Deflate stream's output does not depend on how its input
// is handed in), and ends the piece as it is told: byte-aligned, or ending the stream
// when it is the entry's last piece.
struct ZipLivePiece {
    enum class End : std::uint8_t { Open, Piece, Last };

    std::unique_ptr<std::uint8_t[]> bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kZipDeflatePieceBytes);
    std::size_t filled = 0;  // the writer's count
    Bytes dictionary;        // the 32 KiB before the piece
    int level = Z_BEST_COMPRESSION;

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t published = 0;  // under `mutex`
    End end = End::Open;        // under `mutex`

    ZipDeflatedPiece result;  // the thread's, once joined (not `ok`: compressed again)
    std::jthread thread;      // declared last: joined before the rest goes

    ZipLivePiece() = default;
    ZipLivePiece(const ZipLivePiece&) = delete;
    ZipLivePiece& operator=(const ZipLivePiece&) = delete;
    // A piece let go unended (the entry given up) is ended, so that its thread stops.
    ~ZipLivePiece() {
        if (end == End::Open) publish(End::Piece);
    }

    std::span<const std::uint8_t> data() const { return {bytes.get(), filled}; }

    void publish(End new_end) {
        {
            const std::lock_guard lock(mutex);
            published = filled;
            end = new_end;
        }
        changed.notify_one();
    }

    // The thread's work: deflates the bytes as they are published, then ends the piece.
    void compress() {
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return;
        if (!dictionary.empty() &&
            deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
            deflateEnd(&z);
            return;
        }
        result.data.resize(kZipDeflatePieceBytes / 4);
        std::size_t taken = 0;
        std::uint32_t crc = 0;
        bool ok = true;
        for (;;) {
            std::size_t ready = 0;
            End now = End::Open;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return published > taken || end != End::Open; });
                ready = published;
                now = end;
            }
            if (ready > taken) {
                crc = static_cast<std::uint32_t>(crc32_z(crc, bytes.get() + taken, ready - taken));
                ok = deflate_live(z, bytes.get() + taken, ready - taken, Z_NO_FLUSH);
                taken = ready;
                if (!ok) break;
                continue;  // the end is acted on once every byte before it is taken
            }
            ok = deflate_live(z, nullptr, 0, now == End::Last ? Z_FINISH : Z_SYNC_FLUSH);
            break;
        }
        result.crc = crc;
        result.ok = ok;
        result.data.resize(z.total_out);
        result.data.shrink_to_fit();
        deflateEnd(&z);
    }

    // Deflates `size` more bytes at `in` with `flush`, growing the output as needed.
    bool deflate_live(z_stream& z, const std::uint8_t* in, std::size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (result.data.size() - z.total_out < 64) result.data.resize(result.data.size() * 2);
            z.next_out = result.data.data() + z.total_out;
            z.avail_out = static_cast<uInt>(result.data.size() - z.total_out);
            const int status = deflate(&z, flush);
            if (flush == Z_FINISH) {
                if (status == Z_STREAM_END) return true;
            } else if (z.avail_in == 0 && z.avail_out != 0 && (status == Z_OK || status == Z_BUF_ERROR)) {
                return true;
            }
            if ((status != Z_OK && status != Z_BUF_ERROR) || z.avail_out != 0) return false;
            result.data.resize(result.data.size() * 2);
        }
    }
};

// Appends a compressed piece of `size` bytes (which follows what `stream` holds) to it.
void append_zip_piece(ZipDeflateStream& stream, ZipDeflatedPiece& piece, std::size_t size) {
    stream.deflated_bytes += piece.data.size();
    stream.deflated.push_back(std::move(piece.data));
    stream.crc = static_cast<std::uint32_t>(crc32_combine(stream.crc, piece.crc, static_cast<z_off_t>(size)));
    stream.size += size;
}

// Waits for the oldest `count` live pieces of the stream (ended already) and appends
// them to it, in order; a piece whose thread failed (or never ran) is compressed on
// the caller's thread. False when zlib fails (the others are still joined).
bool join_zip_live_pieces(ZipDeflateStream& stream, std::size_t count) {
    count = std::min(count, stream.live.size());
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i) {
        ZipLivePiece& piece = *stream.live[i];
        if (piece.thread.joinable()) piece.thread.join();
        if (!ok) continue;
        if (!piece.result.ok) {
            piece.result = deflate_zip_piece(piece.data(), piece.dictionary, piece.level, piece.end == ZipLivePiece::End::Last);
        }
        if (!piece.result.ok) {
            ok = false;
            continue;
        }
        append_zip_piece(stream, piece.result, piece.filled);
    }
    stream.live.erase(stream.live.begin(), stream.live.begin() + static_cast<std::ptrdiff_t>(count));
    return ok;
}

// Copies `data` into the stream's live pieces, starting a piece (and its thread) where
// one is full and more follows; at most `limit` pieces live at once (the oldest are
// waited for first). False when zlib failed on a piece waited for.
bool write_zip_live_pieces(ZipDeflateStream& stream, std::span<const std::uint8_t> data, int level, std::size_t limit) {
    bool ok = true;
    while (!data.empty()) {
        ZipLivePiece* open = stream.live.empty() || stream.live.back()->end != ZipLivePiece::End::Open
                                 ? nullptr
                                 : stream.live.back().get();
        if (open != nullptr && open->filled == kZipDeflatePieceBytes) {
            open->publish(ZipLivePiece::End::Piece);  // more follows: not the last piece
            open = nullptr;
        }
        if (open == nullptr) {
            auto piece = std::make_unique<ZipLivePiece>();
            piece->level = level;
            if (!stream.live.empty()) {
                // The 32 KiB before this piece: the end of the (full) piece before it.
                const auto before = stream.live.back()->data();
                piece->dictionary.assign(before.end() - static_cast<std::ptrdiff_t>(kZipDeflateWindowBytes), before.end());
            }
            if (stream.live.size() >= limit && !join_zip_live_pieces(stream, stream.live.size() + 1 - limit)) ok = false;
            ZipLivePiece* const started = piece.get();
            try {
                piece->thread = std::jthread([started] { started->compress(); });
            } catch (const std::system_error&) {
                // Compressed when it is waited for, on the caller's thread.
            }
            stream.live.push_back(std::move(piece));
            open = started;
        }
        const std::size_t n = std::min(data.size(), kZipDeflatePieceBytes - open->filled);
        std::memcpy(open->bytes.get() + open->filled, data.data(), n);
        open->filled += n;
        open->publish(ZipLivePiece::End::Open);
        data = data.subspan(n);
    }
    return ok;
}

// `data`, which follows what `stream` holds compressed, to be compressed into it.
// `last`: `data` ends the entry (its last piece ends the stream); otherwise it is a
// whole number of pieces.
struct ZipDeflateJob {
    ZipDeflateStream* stream = nullptr;
    std::span<const std::uint8_t> data;
    int level = Z_BEST_COMPRESSION;
    bool last = true;

    std::size_t pieces() const {
        return std::max<std::size_t>(1, (data.size() + kZipDeflatePieceBytes - 1) / kZipDeflatePieceBytes);
    }
    std::span<const std::uint8_t> piece(std::size_t i) const {
        return data.subspan(i * kZipDeflatePieceBytes, std::min(kZipDeflatePieceBytes, data.size() - i * kZipDeflatePieceBytes));
    }
    // The bytes just before piece `i`: the stream's last window for the first piece.
    std::span<const std::uint8_t> dictionary(std::size_t i) const {
        return i == 0 ? std::span<const std::uint8_t>(stream->window)
                      : data.subspan(i * kZipDeflatePieceBytes - kZipDeflateWindowBytes, kZipDeflateWindowBytes);
    }
    ZipDeflatedPiece deflate_piece(std::size_t i) const {
        return deflate_zip_piece(piece(i), dictionary(i), level, last && i + 1 == pieces());
    }
};

// The window after `data` has followed the bytes it holds.
void advance_zip_window(Bytes& window, std::span<const std::uint8_t> data) {
    if (data.size() >= kZipDeflateWindowBytes) {
        window.assign(data.end() - static_cast<std::ptrdiff_t>(kZipDeflateWindowBytes), data.end());
        return;
    }
    window.insert(window.end(), data.begin(), data.end());
    if (window.size() > kZipDeflateWindowBytes) {
        window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(kZipDeflateWindowBytes));
    }
}

// Compresses the jobs' pieces together on the machine's threads (the pieces of every
// job at once: independent entries are compressed side by side), then appends each
// job's pieces to its stream in order. Whether each job succeeded: zlib fails only
// short of memory, and a piece that failed on a worker is tried again on the caller's
// thread, alone.
std::vector<bool> deflate_zip_streams(std::span<const ZipDeflateJob> jobs) {
    std::vector<std::size_t> first_piece(jobs.size() + 1, 0);
    for (std::size_t j = 0; j < jobs.size(); ++j) first_piece[j + 1] = first_piece[j] + jobs[j].pieces();
    std::vector<ZipDeflatedPiece> out(first_piece.back());
    parallel_for_each(out.size(), hardware_threads(), [&](std::size_t, std::size_t k) {
        const auto j = static_cast<std::size_t>(std::ranges::upper_bound(first_piece, k) - first_piece.begin()) - 1;
        out[k] = jobs[j].deflate_piece(k - first_piece[j]);
    });
    std::vector<bool> succeeded(jobs.size(), true);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const ZipDeflateJob& job = jobs[j];
        ZipDeflateStream& stream = *job.stream;
        for (std::size_t i = 0; i < job.pieces(); ++i) {
            ZipDeflatedPiece& piece = out[first_piece[j] + i];
            if (!piece.ok) piece = job.deflate_piece(i);
            if (!piece.ok) {
                succeeded[j] = false;
                break;
            }
            stream.deflated_bytes += piece.data.size();
            stream.deflated.push_back(std::move(piece.data));
            const std::size_t size = job.piece(i).size();
            stream.crc = static_cast<std::uint32_t>(crc32_combine(stream.crc, piece.crc, static_cast<z_off_t>(size)));
            stream.size += size;
        }
        advance_zip_window(stream.window, job.data);
    }
    return succeeded;
}

bool deflate_zip_stream(ZipDeflateStream& stream, std::span<const std::uint8_t> data, int level, bool last) {
    const ZipDeflateJob job{&stream, data, level, last};
    return deflate_zip_streams(std::span(&job, 1))[0];
}

void put_zip_u16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put_zip_u32(Bytes& out, std::uint32_t value) {
    put_zip_u16(out, value & 0xffffu);
    put_zip_u16(out, value >> 16);
}

// An archive holding one entry whose Deflate stream is complete in `stream` (its pieces
// are let go as they are copied), with the headers libzip gives it (the final archive
// copies the compressed data as it is).
Result<Bytes> one_deflated_entry_zip_archive(const std::string& name, ZipDeflateStream& stream,
                                             const EntryOptions& options, int level) {
    if (stream.size >= 0xffffffffu || stream.deflated_bytes >= 0xffffffffu || name.size() > 0xffffu) {
        return fail(error_text_of_code(ZIP_ER_INVAL));
    }
    const DosDateTime when = options.modified ? *options.modified
                                              : dos_date_time_local(options.modification_time.value_or(
                                                    kEntryModificationTime));
    std::uint16_t flags = zip_deflate_level_flags(level);
    if (std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        flags |= 1 << 11;  // the name is UTF-8
    }
    constexpr std::uint16_t kVersionNeeded = 20;  // Deflate
    constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 63;  // Unix, format 6.3
    const auto name_bytes = std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    const auto header = [&](Bytes& out) {
        put_zip_u16(out, kVersionNeeded);
        put_zip_u16(out, flags);
        put_zip_u16(out, ZIP_CM_DEFLATE);
        put_zip_u16(out, when.time);
        put_zip_u16(out, when.date);
        put_zip_u32(out, stream.crc);
        put_zip_u32(out, static_cast<std::uint32_t>(stream.deflated_bytes));
        put_zip_u32(out, static_cast<std::uint32_t>(stream.size));
        put_zip_u16(out, static_cast<std::uint32_t>(name.size()));
        put_zip_u16(out, 0);  // no extra field
    };
    Bytes out;
    out.reserve(30 + 46 + 22 + 2 * name.size() + stream.deflated_bytes);
    put_zip_u32(out, 0x04034b50u);
    header(out);
    out.insert(out.end(), name_bytes.begin(), name_bytes.end());
    for (Bytes& piece : stream.deflated) {  // each let go once copied
        out.insert(out.end(), piece.begin(), piece.end());
        Bytes().swap(piece);
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    put_zip_u32(out, 0x02014b50u);
    put_zip_u16(out, kVersionMadeBy);
    header(out);
    put_zip_u16(out, 0);  // no comment
    put_zip_u16(out, 0);  // disk 0
    put_zip_u16(out, 0);  // internal attributes
    put_zip_u32(out, options.unix_mode << 16);
    put_zip_u32(out, 0);  // the local header's offset
    out.insert(out.end(), name_bytes.begin(), name_bytes.end());
    const auto directory_bytes = static_cast<std::uint32_t>(out.size()) - directory;
    put_zip_u32(out, 0x06054b50u);
    put_zip_u16(out, 0);
    put_zip_u16(out, 0);
    put_zip_u16(out, 1);
    put_zip_u16(out, 1);
    put_zip_u32(out, directory_bytes);
    put_zip_u32(out, directory);
    put_zip_u16(out, 0);
    return out;
}

// The one-entry archives opened as the final archive's sources; closed after it.
struct OpenedZipEntryArchives {
    std::vector<zip_t*> archives;
    OpenedZipEntryArchives() = default;
    OpenedZipEntryArchives(const OpenedZipEntryArchives&) = delete;
    OpenedZipEntryArchives& operator=(const OpenedZipEntryArchives&) = delete;
    ~OpenedZipEntryArchives() { close(); }
    void close() {
        for (zip_t* archive : archives) zip_discard(archive);
        archives.clear();
    }
};

Result<zip_t*> open_zip_entry_archive(const Bytes& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        return fail(std::move(text));
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        return fail(std::move(text));
    }
    zip_error_fini(&error);
    return archive;
}

// An archive of the entry alone, `data` being the rest of its content after what
// `stream` holds (compressed, being compressed or pending) for an entry deflated here.
Result<Bytes> compress_zip_entry(const std::string& name, const EntryOptions& options, ZipDeflateStream& stream,
                                 std::span<const std::uint8_t> data) {
    if (!options.password.empty() || (stream.size == 0 && data.empty())) {
        return one_entry_zip_archive(name, data, options);
    }
    const int level = zip_deflate_level(options.compression_level);
    if (!deflate_zip_stream(stream, data, level, true)) return fail(error_text_of_code(ZIP_ER_ZLIB));
    return one_deflated_entry_zip_archive(name, stream, options, level);
}

// Whether an entry may start with that name and those options.
Status check_zip_entry_start(const std::string& name, const EntryOptions& options) {
    if (name.empty()) return fail(error_text_of_code(ZIP_ER_INVAL));
    if (options.modification_time && !in_zip_time_range(*options.modification_time)) {
        return fail(error_text_of_code(ZIP_ER_INVAL));
    }
    return ok();
}

}  // namespace

Result<CompressedZipEntry> CompressedZipEntry::compress(std::string name, EntryOptions options,
                                                        std::span<const std::uint8_t> data) {
    if (auto can_start = check_zip_entry_start(name, options); !can_start) return std::unexpected(can_start.error());
    CompressedZipEntry entry;
    ZipDeflateStream stream;
    auto archive = compress_zip_entry(name, options, stream, data);
    if (archive) {
        entry.archive_ = std::move(*archive);
    } else {
        entry.failure_ = archive.error().message;
    }
    entry.name_ = std::move(name);
    entry.options_ = std::move(options);
    return entry;
}

// Each entry is compressed into an archive of its own; `finish` copies the compressed
// entries into the final archive without inflating them. An entry is deflated here, in
// pieces on threads (see `kZipDeflatePieceBytes`): an entry added whole at once, from
// the caller's bytes; one written in parts a piece at a time while it is written, and
// its rest (or a buffer handed over whole) once it is complete, when `kZipWaitingBytes`
// of such rests wait or at `finish`, beside the others (independent entries on the
// same threads). A writer asked to (`ZipWriterOptions::pieces_in_background`) gives
// each piece of an entry written in parts a thread of its own that compresses its
// bytes as they are written (`ZipLivePiece`); the entry then waits only for its last
// piece's end. An entry of one piece is compressed as libzip compresses it, so that
// its archive is the one libzip writes from all the uncompressed entries at once, byte
// for byte. An encrypted entry (and an empty one) is compressed by libzip alone and
// encrypted as the final archive is written (its ciphertext starts with random bytes,
// as always, and its password check byte agrees with the entry's time).
struct ZipWriter::Impl {
    struct Entry {
        std::string name;
        EntryOptions options;
        Bytes data;               // an encrypted entry being written
        ZipDeflateStream stream;  // any other entry being written
        Bytes compressed;         // once complete: an archive of this entry alone
        // Complete, its rest (`stream.pending`) waiting to be compressed beside others, or
        // its last piece (`stream.live`) still being compressed.
        bool waiting = false;
        bool deflated_here() const { return options.password.empty(); }
    };
    ZipWriterOptions writer_options;
    std::vector<Entry> entries;
    bool last_complete = false;
    std::size_t waiting_bytes = 0;
    // The first failure met while compressing a complete entry; `finish` reports it.
    std::optional<std::string> failure;
    bool spent = false;

    // Where the bytes written to the entry being written go.
    Bytes& written_bytes() {
        Entry& entry = entries.back();
        return entry.deflated_here() ? entry.stream.pending : entry.data;
    }

    void complete_last_entry() {
        if (entries.empty() || last_complete) return;
        Entry& entry = entries.back();
        if (entry.deflated_here() && !failure && !entry.stream.live.empty()) {
            // Its last piece is still being compressed: it is waited for later.
            last_complete = true;
            entry.waiting = true;
            ZipLivePiece& last = *entry.stream.live.back();
            if (last.end == ZipLivePiece::End::Open) last.publish(ZipLivePiece::End::Last);
            return;
        }
        if (entry.deflated_here() && !failure && !entry.stream.pending.empty()) {
            // The rest of an entry written in parts waits, so that it is compressed
            // beside the entries completed after it, on the same threads.
            last_complete = true;
            entry.waiting = true;
            entry.stream.pending.shrink_to_fit();
            waiting_bytes += entry.stream.pending.size();
            if (waiting_bytes > kZipWaitingBytes) compress_waiting_entries();
            return;
        }
        complete_last_entry_from(entry.deflated_here() ? entry.stream.pending : entry.data);
    }

    // Compresses the rests of the waiting entries together, and waits for the pieces of
    // those compressed as they were written.
    void compress_waiting_entries() {
        std::vector<ZipDeflateJob> jobs;
        std::vector<Entry*> waiting;
        for (Entry& entry : entries) {
            if (!entry.waiting) continue;
            waiting.push_back(&entry);
            if (!entry.stream.live.empty()) continue;
            jobs.push_back({&entry.stream, entry.stream.pending, zip_deflate_level(entry.options.compression_level), true});
        }
        waiting_bytes = 0;
        if (waiting.empty()) return;
        const std::vector<bool> succeeded = failure ? std::vector<bool>(jobs.size(), false) : deflate_zip_streams(jobs);
        std::size_t j = 0;
        for (Entry* const waiting_entry : waiting) {
            Entry& entry = *waiting_entry;
            const int level = zip_deflate_level(entry.options.compression_level);
            const bool compressed_here = entry.stream.live.empty()
                                             ? succeeded[j++]
                                             : join_zip_live_pieces(entry.stream, entry.stream.live.size());
            if (!failure) {
                auto compressed = compressed_here ? one_deflated_entry_zip_archive(entry.name, entry.stream,
                                                                                   entry.options, level)
                                                  : Result<Bytes>(fail(error_text_of_code(ZIP_ER_ZLIB)));
                if (compressed) {
                    entry.compressed = std::move(*compressed);
                } else {
                    failure = compressed.error().message;
                }
            }
            entry.stream = {};
            entry.waiting = false;
        }
    }

    // Compresses the complete pieces of the entry being written once it holds more
    // than `kZipStreamHoldBytes` uncompressed; at least one byte stays for the last.
    void compress_held_pieces() {
        Entry& entry = entries.back();
        Bytes& pending = entry.stream.pending;
        if (failure || !entry.deflated_here() || pending.size() <= kZipStreamHoldBytes) return;
        const std::size_t whole = (pending.size() - 1) / kZipDeflatePieceBytes * kZipDeflatePieceBytes;
        const int level = zip_deflate_level(entry.options.compression_level);
        if (!deflate_zip_stream(entry.stream, std::span<const std::uint8_t>(pending.data(), whole), level, false)) {
            failure = error_text_of_code(ZIP_ER_ZLIB);
            entry.stream = {};
            return;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
    }

    // Compresses the entry started last; `data` is the rest of its content.
    void complete_last_entry_from(std::span<const std::uint8_t> data) {
        last_complete = true;
        Entry& entry = entries.back();
        if (!failure) {
            auto compressed = compress_entry(entry, data);
            if (compressed) {
                entry.compressed = std::move(*compressed);
            } else {
                failure = compressed.error().message;
            }
        }
        Bytes().swap(entry.data);
        entry.stream = {};
    }

    static Result<Bytes> compress_entry(Entry& entry, std::span<const std::uint8_t> data) {
        return compress_zip_entry(entry.name, entry.options, entry.stream, data);
    }
};

ZipWriter::ZipWriter() : impl_(std::make_unique<Impl>()) {}
ZipWriter::ZipWriter(ZipWriterOptions options) : impl_(std::make_unique<Impl>()) { impl_->writer_options = options; }
ZipWriter::~ZipWriter() = default;
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;

Status ZipWriter::start_entry(std::string name) { return start_entry(std::move(name), EntryOptions{}); }

Status ZipWriter::start_entry(std::string name, EntryOptions options) {
    if (impl_->spent) return fail(error_text_of_code(ZIP_ER_ZIPCLOSED));
    if (auto can_start = check_zip_entry_start(name, options); !can_start) return can_start;
    impl_->complete_last_entry();
    impl_->entries.push_back(Impl::Entry{std::move(name), std::move(options), {}, {}, {}, false});
    impl_->last_complete = false;
    return ok();
}

Status ZipWriter::add_entry(std::string name, EntryOptions options, std::span<const std::uint8_t> data) {
    if (auto started = start_entry(std::move(name), std::move(options)); !started) return started;
    impl_->complete_last_entry_from(data);
    return ok();
}

Status ZipWriter::add_entry(CompressedZipEntry entry) {
    if (impl_->spent) return fail(error_text_of_code(ZIP_ER_ZIPCLOSED));
    impl_->complete_last_entry();
    if (entry.failure_ && !impl_->failure) impl_->failure = std::move(*entry.failure_);
    impl_->entries.push_back(
        Impl::Entry{std::move(entry.name_), std::move(entry.options_), {}, {}, std::move(entry.archive_), false});
    impl_->last_complete = true;
    return ok();
}

Status ZipWriter::write(std::span<const std::uint8_t> data) {
    if (impl_->spent) return fail(error_text_of_code(ZIP_ER_ZIPCLOSED));
    if (impl_->entries.empty() || impl_->last_complete) return fail(error_text_of_code(ZIP_ER_INVAL));
    if (impl_->failure) return ok();  // the archive is lost already: `finish` says why
    Impl::Entry& entry = impl_->entries.back();
    if (impl_->writer_options.pieces_in_background > 0 && entry.deflated_here()) {
        if (!write_zip_live_pieces(entry.stream, data, zip_deflate_level(entry.options.compression_level),
                                   impl_->writer_options.pieces_in_background)) {
            impl_->failure = error_text_of_code(ZIP_ER_ZLIB);
            entry.stream = {};
        }
        return ok();
    }
    Bytes& target = impl_->written_bytes();
    const std::size_t needed = target.size() + data.size();
    if (impl_->entries.back().deflated_here() && needed > target.capacity()) {
        // Grown by doubling, but never beyond what is held before pieces are compressed.
        target.reserve(std::max(needed, std::min(2 * target.capacity(), kZipStreamHoldBytes + data.size())));
    }
    target.insert(target.end(), data.begin(), data.end());
    impl_->compress_held_pieces();
    return ok();
}

Status ZipWriter::write(Bytes&& data) {
    if (impl_->spent) return fail(error_text_of_code(ZIP_ER_ZIPCLOSED));
    if (impl_->entries.empty() || impl_->last_complete) return fail(error_text_of_code(ZIP_ER_INVAL));
    Bytes& target = impl_->written_bytes();
    const bool compressed_as_written = impl_->writer_options.pieces_in_background > 0;
    if (target.empty() && !impl_->failure && !compressed_as_written) {
        // Handed over whole: held as it is (no more than the caller held), so that the
        // whole of it is compressed in one go, beside the other waiting entries.
        target = std::move(data);
        return ok();
    }
    return write(std::span<const std::uint8_t>(data));
}

Result<Bytes> ZipWriter::finish() {
    if (impl_->spent) return fail(error_text_of_code(ZIP_ER_ZIPCLOSED));
    impl_->spent = true;
    if (impl_->entries.empty()) {
        // libzip writes nothing for an archive without entries: the archive is then
        // its end-of-central-directory record alone.
        Bytes empty(22, 0);
        empty[0] = 0x50;
        empty[1] = 0x4b;
        empty[2] = 0x05;
        empty[3] = 0x06;
        return empty;
    }
    impl_->complete_last_entry();
    impl_->compress_waiting_entries();
    if (impl_->failure) return fail(std::move(*impl_->failure));

    // Declared before the final archive, so that its sources stay open until it is
    // closed or given up.
    OpenedZipEntryArchives opened;
    auto memory = create_zip_memory_archive();
    if (!memory) return std::unexpected(memory.error());
    zip_t* archive = memory->archive;

    for (const Impl::Entry& entry : impl_->entries) {
        auto entry_archive = open_zip_entry_archive(entry.compressed);
        if (!entry_archive) return abandon_zip_memory_archive(*memory, entry_archive.error().message);
        opened.archives.push_back(*entry_archive);
        // The whole entry from offset 0: its compressed data, copied as it is.
        zip_source_t* data = zip_source_zip(archive, *entry_archive, 0, 0, 0, -1);
        if (!data) return abandon_zip_memory_archive(*memory, error_text(zip_get_error(archive)));
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            return abandon_zip_memory_archive(*memory, error_text(zip_get_error(archive)));
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (set_zip_entry_time(archive, i, entry.options) != 0 ||
            zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, entry.options.compression_level) != 0 ||
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, entry.options.unix_mode << 16) != 0) {
            return abandon_zip_memory_archive(*memory, error_text(zip_get_error(archive)));
        }
        if (!entry.options.password.empty() &&
            zip_file_set_encryption(archive, i, ZIP_EM_TRAD_PKWARE, entry.options.password.c_str()) != 0) {
            return abandon_zip_memory_archive(*memory, error_text(zip_get_error(archive)));
        }
    }
    if (auto closed = close_zip_memory_archive(*memory); !closed) return std::unexpected(closed.error());

    // The compressed entries are in the archive now: let them go before it is read out.
    opened.close();
    for (Impl::Entry& entry : impl_->entries) Bytes().swap(entry.compressed);
    return take_zip_memory_archive_bytes(memory->out);
}

Result<CompressedZipEntry> ZipWriter::finish_entry() {
    if (impl_->spent) return fail(error_text_of_code(ZIP_ER_ZIPCLOSED));
    impl_->spent = true;
    if (impl_->entries.size() != 1 || !impl_->entries.front().deflated_here()) {
        return fail(error_text_of_code(ZIP_ER_INVAL));
    }
    impl_->complete_last_entry();
    impl_->compress_waiting_entries();
    if (impl_->failure) return fail(std::move(*impl_->failure));
    Impl::Entry& entry = impl_->entries.front();
    CompressedZipEntry out;
    out.name_ = std::move(entry.name);
    out.options_ = std::move(entry.options);
    out.archive_ = std::move(entry.compressed);
    return out;
}

// ---------------------------------------------------------------------------- reader

struct ZipReader::Impl {
    zip_t* archive = nullptr;
    ~Impl() {
        if (archive) zip_discard(archive);
    }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

Result<ZipReader> ZipReader::open(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(),
                                                    bytes.size(), 0, &error);
    if (!source) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        return fail(std::move(text));
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        return fail(std::move(text));
    }
    zip_error_fini(&error);
    auto impl = std::make_unique<Impl>();
    impl->archive = archive;
    return ZipReader(std::move(impl));
}

std::vector<std::string> ZipReader::entry_names() const {
    std::vector<std::string> names;
    zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(impl_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name) names.emplace_back(name);
    }
    return names;
}

std::uint64_t ZipReader::entry_count() const {
    const zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

Result<EntryInfo> ZipReader::entry(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(impl_->archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
        return fail(error_text(zip_get_error(impl_->archive)));
    }
    EntryInfo info;
    if (stat.valid & ZIP_STAT_NAME) info.name = stat.name;
    info.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    if (stat.valid & ZIP_STAT_MTIME) info.modification_time = stat.mtime;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(impl_->archive, index, 0, &system, &attributes) != 0) {
        return fail(error_text(zip_get_error(impl_->archive)));
    }
    if (system == ZIP_OPSYS_UNIX) info.unix_mode = attributes >> 16;
    const std::uint32_t type = system == ZIP_OPSYS_UNIX ? (attributes >> 16) & kFileTypeMask : 0;
    if (type == kSymbolicLinkType) {
        info.kind = EntryKind::SymbolicLink;
    } else if (type == kFolderType || info.name.ends_with('/') || info.name.ends_with('\\')) {
        info.kind = EntryKind::Folder;
    }
    return info;
}

Result<std::uint64_t> ZipReader::locate(const std::string& name) const {
    zip_int64_t index = zip_name_locate(impl_->archive, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return fail(error_text_of_code(ZIP_ER_NOENT));
    return static_cast<std::uint64_t>(index);
}

Result<Bytes> ZipReader::read(std::uint64_t index, std::uint64_t max_bytes) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(impl_->archive, index, 0, &stat) != 0) {
        return fail(error_text(zip_get_error(impl_->archive)));
    }
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
        stat.comp_method != ZIP_CM_DEFLATE) {
        return fail(error_text_of_code(ZIP_ER_COMPNOTSUPP));
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        return fail("The zipped entry is encrypted");
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > max_bytes) {
        return fail("The zipped entry is {} bytes, more than the limit of {} bytes", stat.size,
                    max_bytes);
    }
    zip_file_t* file = zip_fopen_index(impl_->archive, index, 0);
    if (!file) return fail(error_text(zip_get_error(impl_->archive)));

    Bytes bytes;
    // An entry within the limit may still be more than the process can hold: running out
    // of memory is this entry's error, and the entry is closed.
    try {
        if (stat.valid & ZIP_STAT_SIZE) {
            // The stated size is the archive's word; Deflate can't expand data more than
            // 1032-fold, so a tiny entry claiming a huge size reserves little.
            std::uint64_t reserve = stat.size;
            if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size < reserve / 1032) {
                reserve = stat.comp_size * 1032 + 64;
            }
            bytes.reserve(static_cast<std::size_t>(reserve));
        }
        std::uint8_t chunk[1 << 16];
        for (;;) {
            zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                std::string text = read_error_text(zip_file_get_error(file));
                zip_fclose(file);
                return fail(std::move(text));
            }
            if (n == 0) break;
            if (bytes.size() + static_cast<std::uint64_t>(n) > max_bytes) {
                zip_fclose(file);
                return fail("The zipped entry is more than the limit of {} bytes", max_bytes);
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        zip_fclose(file);
        return fail("Not enough memory to read the zipped entry ({} bytes read)", bytes.size());
    }
    if (int code = zip_fclose(file); code != 0) {
        return fail(code == ZIP_ER_CRC ? std::string(kInvalidChecksum) : error_text_of_code(code));
    }
    return bytes;
}

}  // namespace lib_utils::zip
