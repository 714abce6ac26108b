// Entries longer than one piece (256 KiB) are deflated in pieces on threads and joined
// into one Deflate stream. These tests write entries of sizes around the piece size,
// of random and of repetitive bytes, in every way the writer takes them, and read them
// back through libzip and, apart from it, through zlib's own inflater (a reader that
// knows nothing of the pieces): the content, the stored checksum and sizes, the names,
// order, modes and times must hold, and the same entry must give the same archive
// however it was written.

#include "lib_utils/testing/local_time.hpp"
#include "lib_utils/zip_archive.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace zip_writer_pieces_test {

using namespace lib_utils;
using namespace lib_utils::zip;

namespace {

constexpr std::size_t kPiece = std::size_t{256} << 10;

Bytes random_bytes(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// A block of 9,000 random bytes over and over, each copy followed by its number: every
// piece but the first finds its start in the piece before it, so a piece compressed
// without the bytes before it as its dictionary costs a whole block more.
Bytes repetitive_bytes(std::size_t size) {
    const Bytes block = random_bytes(9'000, 77);
    Bytes bytes;
    bytes.reserve(size + block.size() + 16);
    for (std::uint32_t copy = 0; bytes.size() < size; ++copy) {
        bytes.insert(bytes.end(), block.begin(), block.end());
        const std::string number = std::to_string(copy);
        bytes.insert(bytes.end(), number.begin(), number.end());
    }
    bytes.resize(size);
    return bytes;
}

enum class Way { Whole, HandedOver, SpansOf100k, OneSpan, SpansOf4099 };

std::string way_name(Way way) {
    switch (way) {
        case Way::Whole: return "added whole";
        case Way::HandedOver: return "one buffer handed over";
        case Way::SpansOf100k: return "spans of 100,000 bytes";
        case Way::OneSpan: return "one span";
        case Way::SpansOf4099: return "spans of 4,099 bytes";
    }
    return {};
}

// An archive of a small entry, the entry under test, and another small entry.
Result<Bytes> archive_with(const Bytes& data, const EntryOptions& options, Way way,
                           ZipWriterOptions writer_options = {}) {
    ZipWriter writer(writer_options);
    if (auto added = writer.add_entry("before.txt", {}, Bytes{'b'}); !added) return std::unexpected(added.error());
    if (way == Way::Whole) {
        if (auto added = writer.add_entry("entry.csv", options, data); !added) return std::unexpected(added.error());
    } else {
        if (auto started = writer.start_entry("entry.csv", options); !started) return std::unexpected(started.error());
        if (way == Way::HandedOver) {
            if (auto written = writer.write(Bytes(data)); !written) return std::unexpected(written.error());
        } else if (way == Way::OneSpan) {
            if (auto written = writer.write(std::span<const std::uint8_t>(data)); !written) {
                return std::unexpected(written.error());
            }
        } else {
            const std::size_t span = way == Way::SpansOf4099 ? 4'099 : 100'000;
            for (std::size_t at = 0; at < data.size(); at += span) {
                const std::size_t n = std::min<std::size_t>(span, data.size() - at);
                if (auto written = writer.write(std::span<const std::uint8_t>(data.data() + at, n)); !written) {
                    return std::unexpected(written.error());
                }
            }
        }
    }
    if (auto started = writer.start_entry("after.txt"); !started) return std::unexpected(started.error());
    if (auto written = writer.write(Bytes{'a'}); !written) return std::unexpected(written.error());
    return writer.finish();
}

struct StoredEntry {
    Bytes compressed;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint16_t method = 0;
};

// Entry `index` as libzip finds it stored: its compressed bytes, checksum, size, method.
std::optional<StoredEntry> stored_entry(const Bytes& archive, zip_uint64_t index) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (za == nullptr) return std::nullopt;
    StoredEntry entry;
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_file_t* file = zip_stat_index(za, index, 0, &stat) == 0 ? zip_fopen_index(za, index, ZIP_FL_COMPRESSED) : nullptr;
    if (file == nullptr) {
        zip_discard(za);
        return std::nullopt;
    }
    entry.crc = stat.crc;
    entry.size = stat.size;
    entry.method = stat.comp_method;
    std::uint8_t chunk[1 << 16];
    for (zip_int64_t n; (n = zip_fread(file, chunk, sizeof chunk)) > 0;) entry.compressed.insert(entry.compressed.end(), chunk, chunk + n);
    zip_fclose(file);
    zip_discard(za);
    return entry;
}

// The raw Deflate stream inflated by zlib; nullopt unless the stream ends exactly at
// the end of the bytes.
std::optional<Bytes> inflate_whole(const Bytes& compressed, std::size_t expected_size) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    Bytes out(expected_size + 1);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool ended = result == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    if (!ended) return std::nullopt;
    return out;
}

// The size of `data` deflated in one go at `level`, as libzip deflates an entry.
std::size_t deflated_in_one_go(const Bytes& data, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    const std::size_t size = z.total_out;
    deflateEnd(&z);
    return size;
}

}  // namespace

// Sizes around the piece size and of many pieces (the largest beyond what an entry
// written in parts is held uncompressed), random and repetitive bytes, every way of
// writing: the content comes back through libzip and through zlib alone, the stored
// checksum is the content's, and every way gives the same archive.
TEST(ZipWriterPieces, RoundTripsAroundThePieceSize) {
    const std::vector<std::size_t> sizes{0, 1, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece, 9 * kPiece + 12'345};
    const EntryOptions options{.compression_level = 6, .modification_time = lib_utils::test_help::local_time(2026, 5, 17, 14, 21, 8)};
    for (const std::size_t size : sizes) {
        for (const bool repetitive : {false, true}) {
            const Bytes data = repetitive ? repetitive_bytes(size) : random_bytes(size, static_cast<std::uint32_t>(size));
            std::optional<Bytes> first;
            for (const Way way : {Way::Whole, Way::HandedOver, Way::SpansOf100k, Way::OneSpan}) {
                SCOPED_TRACE(std::to_string(size) + " bytes, " + (repetitive ? "repetitive, " : "random, ") +
                             way_name(way));
                const auto archive = archive_with(data, options, way);
                ASSERT_TRUE(archive.has_value()) << archive.error().message;
                if (!first) {
                    first = *archive;
                } else {
                    EXPECT_TRUE(*archive == *first) << "not the archive the entry added whole gives";
                }
                const auto reader = ZipReader::open(*archive);
                ASSERT_TRUE(reader.has_value()) << reader.error().message;
                EXPECT_EQ(reader->entry_names(), (std::vector<std::string>{"before.txt", "entry.csv", "after.txt"}));
                const auto read = reader->read(1, data.size());
                ASSERT_TRUE(read.has_value()) << read.error().message;
                EXPECT_TRUE(*read == data);
                EXPECT_EQ(reader->read(2, 1), (Bytes{'a'}));
                const auto info = reader->entry(1);
                ASSERT_TRUE(info.has_value());
                EXPECT_EQ(info->unix_mode, 0100644u);
                EXPECT_EQ(info->modification_time, lib_utils::test_help::local_time(2026, 5, 17, 14, 21, 8));

                const auto stored = stored_entry(*archive, 1);
                ASSERT_TRUE(stored.has_value());
                EXPECT_EQ(stored->size, data.size());
                EXPECT_EQ(stored->crc, static_cast<std::uint32_t>(crc32_z(0, data.data(), data.size())));
                if (data.empty()) continue;  // libzip's own empty entry
                EXPECT_EQ(stored->method, ZIP_CM_DEFLATE);
                EXPECT_TRUE(inflate_whole(stored->compressed, data.size()) == data) << "not one Deflate stream";
            }
        }
    }
}

// Pieces compressed in the background while the entry is still written (one, two or
// eight at once) give the archive the entry added whole gives, byte for byte, however
// the entry is written.
TEST(ZipWriterPieces, PiecesCompressedInTheBackgroundGiveTheSameArchive) {
    const std::vector<std::size_t> sizes{0, 1, kPiece, kPiece + 1, 2 * kPiece + 5, 9 * kPiece + 12'345};
    const EntryOptions options{.compression_level = 6, .modified = dos_date_time_utc(1'767'225'600)};
    for (const std::size_t size : sizes) {
        for (const bool repetitive : {false, true}) {
            const Bytes data = repetitive ? repetitive_bytes(size) : random_bytes(size, static_cast<std::uint32_t>(size));
            const auto reference = archive_with(data, options, Way::Whole);
            ASSERT_TRUE(reference.has_value()) << reference.error().message;
            for (const std::size_t at_once : {1, 2, 8}) {
                for (const Way way : {Way::SpansOf100k, Way::SpansOf4099, Way::OneSpan, Way::HandedOver}) {
                    SCOPED_TRACE(std::to_string(size) + " bytes, " + (repetitive ? "repetitive, " : "random, ") +
                                 way_name(way) + ", " + std::to_string(at_once) + " at once");
                    const auto archive = archive_with(data, options, way, {.pieces_in_background = at_once});
                    ASSERT_TRUE(archive.has_value()) << archive.error().message;
                    EXPECT_TRUE(*archive == *reference) << "not the archive the entry added whole gives";
                }
            }
        }
    }
}

// Long entries written in parts one after another, with others between them, by a
// writer compressing in the background: the same archive as the default writer, and
// every entry reads back.
TEST(ZipWriterPieces, EntriesWrittenInPartsOneAfterAnotherInTheBackground) {
    struct Written {
        std::string name;
        EntryOptions options;
        Bytes data;
        bool in_parts;
    };
    const std::vector<Written> entries{
        {"a.csv", EntryOptions{.compression_level = 6}, repetitive_bytes(3 * kPiece + 17), true},
        {"b.csv", EntryOptions{.compression_level = 1}, random_bytes(5 * kPiece + 1, 5), true},
        {"c.txt", EntryOptions{.compression_level = 9}, repetitive_bytes(kPiece + 2), false},
        {"d.csv", EntryOptions{.compression_level = 6}, repetitive_bytes(2 * kPiece), true},
        {"e.csv", EntryOptions{}, {}, true},
    };
    const auto write_all = [&](ZipWriterOptions writer_options) -> Result<Bytes> {
        ZipWriter writer(writer_options);
        for (const Written& e : entries) {
            if (!e.in_parts) {
                if (auto added = writer.add_entry(e.name, e.options, e.data); !added) return std::unexpected(added.error());
                continue;
            }
            if (auto started = writer.start_entry(e.name, e.options); !started) return std::unexpected(started.error());
            for (std::size_t at = 0; at < e.data.size(); at += 65'536) {
                const std::size_t n = std::min<std::size_t>(65'536, e.data.size() - at);
                if (auto written = writer.write(std::span<const std::uint8_t>(e.data.data() + at, n)); !written) {
                    return std::unexpected(written.error());
                }
            }
        }
        return writer.finish();
    };
    const auto reference = write_all({});
    ASSERT_TRUE(reference.has_value()) << reference.error().message;
    for (const std::size_t at_once : {1, 3, 16}) {
        SCOPED_TRACE(at_once);
        const auto archive = write_all({.pieces_in_background = at_once});
        ASSERT_TRUE(archive.has_value()) << archive.error().message;
        EXPECT_TRUE(*archive == *reference);
        const auto reader = ZipReader::open(*archive);
        ASSERT_TRUE(reader.has_value());
        ASSERT_EQ(reader->entry_count(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].name);
            EXPECT_EQ(reader->entry(i)->name, entries[i].name);
            EXPECT_TRUE(reader->read(i, 1 << 24) == entries[i].data);
        }
    }
}

// A writer compressing in the background that is let go in the middle of an entry
// (a piece full, the next one begun) stops its threads instead of waiting on them.
TEST(ZipWriterPieces, AWriterLetGoMidEntryStopsItsThreads) {
    for (const std::size_t size : {std::size_t{10}, kPiece, kPiece + 5, 3 * kPiece + 1}) {
        SCOPED_TRACE(size);
        const Bytes data = repetitive_bytes(size);
        ZipWriter writer({.pieces_in_background = 2});
        ASSERT_TRUE(writer.start_entry("a.csv", EntryOptions{.compression_level = 6}).has_value());
        ASSERT_TRUE(writer.write(std::span<const std::uint8_t>(data)).has_value());
    }
}

// Entries compressed apart, on threads of their own, and added later among entries
// written as usual: the archive the writer gives when every entry is added whole.
TEST(ZipWriterPieces, EntriesCompressedApartGiveTheSameArchive) {
    struct Written {
        std::string name;
        EntryOptions options;
        Bytes data;
        bool apart;
    };
    const std::vector<Written> entries{
        {"a.csv", EntryOptions{.compression_level = 6}, repetitive_bytes(3 * kPiece + 17), true},
        {"b.csv", EntryOptions{.compression_level = 6}, repetitive_bytes(kPiece + 1), false},
        {"c.txt", EntryOptions{.compression_level = 9, .modified = dos_date_time_utc(1'767'225'600)},
         random_bytes(1'000, 3), true},
        {"d.csv", EntryOptions{}, {}, true},
        {"e.csv", EntryOptions{.compression_level = 1,
                               .modification_time = lib_utils::test_help::local_time(2026, 5, 17, 14, 21, 8)},
         random_bytes(2 * kPiece, 4), true},
        {"f.csv", EntryOptions{.compression_level = 6}, repetitive_bytes(100), false},
    };
    ZipWriter whole;
    for (const Written& e : entries) ASSERT_TRUE(whole.add_entry(e.name, e.options, e.data).has_value());
    const auto reference = whole.finish();
    ASSERT_TRUE(reference.has_value()) << reference.error().message;

    std::vector<std::optional<Result<CompressedZipEntry>>> compressed(entries.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].apart) continue;
            threads.emplace_back([&, i] {
                compressed[i] = CompressedZipEntry::compress(entries[i].name, entries[i].options, entries[i].data);
            });
        }
    }
    ZipWriter writer;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        if (!entries[i].apart) {
            ASSERT_TRUE(writer.start_entry(entries[i].name, entries[i].options).has_value());
            ASSERT_TRUE(writer.write(std::span<const std::uint8_t>(entries[i].data)).has_value());
            continue;
        }
        ASSERT_TRUE(compressed[i].has_value() && compressed[i]->has_value());
        ASSERT_TRUE(writer.add_entry(std::move(**compressed[i])).has_value());
        // Complete: nothing more goes into it.
        EXPECT_FALSE(writer.write(std::span<const std::uint8_t>(entries[i].data)).has_value());
    }
    const auto archive = writer.finish();
    ASSERT_TRUE(archive.has_value()) << archive.error().message;
    EXPECT_TRUE(*archive == *reference);
}

// An entry written in parts into a writer of its own (its pieces compressed as they
// come, or on threads of their own), taken out of it and added to another writer among
// entries written as usual: the archive that writer gives when every entry is added
// whole.
TEST(ZipWriterPieces, AnEntryWrittenInPartsApartGivesTheSameArchive) {
    const Bytes first = repetitive_bytes(5 * kPiece + 333);
    const Bytes second = random_bytes(kPiece / 3, 9);
    const Bytes last = repetitive_bytes(2 * kPiece);
    const EntryOptions options{.compression_level = 6,
                               .modification_time = lib_utils::test_help::local_time(2025, 3, 14, 9, 30, 10)};
    ZipWriter whole;
    ASSERT_TRUE(whole.add_entry("a.pdf", options, first).has_value());
    ASSERT_TRUE(whole.add_entry("b.csv", options, second).has_value());
    ASSERT_TRUE(whole.add_entry("c.csv", options, last).has_value());
    const auto reference = whole.finish();
    ASSERT_TRUE(reference.has_value()) << reference.error().message;
    for (const std::size_t background : {std::size_t{0}, std::size_t{3}}) {
        SCOPED_TRACE(background);
        std::optional<Result<CompressedZipEntry>> apart;
        std::jthread beside([&] {
            ZipWriter alone(ZipWriterOptions{.pieces_in_background = background});
            if (!alone.start_entry("c.csv", options)) return;
            for (std::size_t at = 0; at < last.size(); at += 70'001) {
                const std::size_t n = std::min<std::size_t>(70'001, last.size() - at);
                if (!alone.write(std::span<const std::uint8_t>(last.data() + at, n))) return;
            }
            apart = alone.finish_entry();
        });
        ZipWriter writer;
        ASSERT_TRUE(writer.add_entry("a.pdf", options, first).has_value());
        ASSERT_TRUE(writer.add_entry("b.csv", options, second).has_value());
        beside.join();
        ASSERT_TRUE(apart.has_value() && apart->has_value());
        ASSERT_TRUE(writer.add_entry(std::move(**apart)).has_value());
        const auto archive = writer.finish();
        ASSERT_TRUE(archive.has_value()) << archive.error().message;
        EXPECT_TRUE(*archive == *reference);
    }
}

// Only a writer of one entry, not encrypted, gives it up; the writer is spent after.
TEST(ZipWriterPieces, OnlyAWriterOfOneEntryGivesItUp) {
    ZipWriter none;
    const auto nothing = none.finish_entry();
    ASSERT_FALSE(nothing.has_value());
    EXPECT_EQ(nothing.error().message, "Invalid argument");

    ZipWriter two;
    ASSERT_TRUE(two.add_entry("a.csv", {}, Bytes{'a'}).has_value());
    ASSERT_TRUE(two.add_entry("b.csv", {}, Bytes{'b'}).has_value());
    const auto both = two.finish_entry();
    ASSERT_FALSE(both.has_value());
    EXPECT_EQ(both.error().message, "Invalid argument");

    ZipWriter secret;
    ASSERT_TRUE(secret.add_entry("a.csv", EntryOptions{.password = "pw"}, Bytes{'a'}).has_value());
    EXPECT_FALSE(secret.finish_entry().has_value());

    ZipWriter one;
    ASSERT_TRUE(one.add_entry("a.csv", {}, Bytes{'a'}).has_value());
    ASSERT_TRUE(one.finish_entry().has_value());
    EXPECT_FALSE(one.finish_entry().has_value());
    EXPECT_FALSE(one.finish().has_value());
    EXPECT_FALSE(one.start_entry("b.csv").has_value());
}

// An entry compressed apart is refused as `start_entry` refuses it, and a spent writer
// takes none.
TEST(ZipWriterPieces, EntriesCompressedApartAreCheckedAsEntriesStarted) {
    struct Case {
        const char* what;
        std::string name;
        EntryOptions options;
    };
    const std::vector<Case> cases{
        {"no name", "", EntryOptions{}},
        {"a time before 1980", "a.csv", EntryOptions{.modification_time = std::time_t{0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto apart = CompressedZipEntry::compress(c.name, c.options, Bytes{'x'});
        ZipWriter writer;
        const auto started = writer.start_entry(c.name, c.options);
        ASSERT_FALSE(apart.has_value());
        ASSERT_FALSE(started.has_value());
        EXPECT_EQ(apart.error().message, started.error().message);
    }
    ZipWriter spent;
    ASSERT_TRUE(spent.finish().has_value());
    auto entry = CompressedZipEntry::compress("a.csv", {}, Bytes{'x'});
    ASSERT_TRUE(entry.has_value());
    EXPECT_FALSE(spent.add_entry(std::move(*entry)).has_value());
}

// Each piece starts from the bytes before it: repetitive bytes in many pieces compress
// about as well as in one go (a piece without them would pay for a whole block more).
TEST(ZipWriterPieces, PiecesReferBackIntoThePieceBeforeThem) {
    for (const int level : {1, 6, 9}) {
        SCOPED_TRACE(level);
        const Bytes data = repetitive_bytes(8 * kPiece);
        const auto archive = archive_with(data, EntryOptions{.compression_level = static_cast<std::uint32_t>(level)},
                                          Way::Whole);
        ASSERT_TRUE(archive.has_value());
        const auto stored = stored_entry(*archive, 1);
        ASSERT_TRUE(stored.has_value());
        EXPECT_LE(stored->compressed.size(), deflated_in_one_go(data, level) + 8 * 512);
    }
}

// A long entry among entries with options of their own: names, order, modes, times
// and contents hold.
TEST(ZipWriterPieces, ALongEntryKeepsItsNeighboursAndOptions) {
    const DosDateTime dos = dos_date_time_utc(1'767'225'600);  // 2026-01-01 00:00:00 UTC
    const Bytes long_entry = repetitive_bytes(4 * kPiece + 3);
    struct Written {
        std::string name;
        EntryOptions options;
        Bytes data;
    };
    const std::vector<Written> entries{
        {"a.csv", EntryOptions{.compression_level = 9}, random_bytes(100, 1)},
        {"Übersicht-列表.csv", EntryOptions{.compression_level = 6, .modified = dos}, long_entry},
        {"b.svg", EntryOptions{.unix_mode = 0100600, .compression_level = 1}, repetitive_bytes(kPiece + 9)},
        {"data/", EntryOptions{.unix_mode = 040755}, {}},
    };
    ZipWriter writer;
    for (const Written& e : entries) ASSERT_TRUE(writer.add_entry(e.name, e.options, e.data).has_value());
    const auto archive = writer.finish();
    ASSERT_TRUE(archive.has_value()) << archive.error().message;
    const auto reader = ZipReader::open(*archive);
    ASSERT_TRUE(reader.has_value());
    ASSERT_EQ(reader->entry_count(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        const auto info = reader->entry(i);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->name, entries[i].name);
        EXPECT_EQ(info->unix_mode, entries[i].options.unix_mode);
        EXPECT_TRUE(reader->read(i, 1 << 24) == entries[i].data);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive->data(), archive->size(), 0, &error);
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    ASSERT_NE(za, nullptr);
    zip_uint16_t time = 0;
    zip_uint16_t date = 0;
    zip_stat_t stat;
    zip_stat_init(&stat);
    ASSERT_EQ(zip_stat_index(za, 1, 0, &stat), 0);
    zip_discard(za);
    // The DOS time given is stored as it is (read back in local time by libzip).
    std::tm local{};
    ASSERT_NE(localtime_r(&stat.mtime, &local), nullptr);
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    EXPECT_EQ((DosDateTime{time, date}), dos);
}

}  // namespace zip_writer_pieces_test
