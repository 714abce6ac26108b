/*
 * Checks writing ZIP archives with ZipWriter and reading them back with ZipReader, all in memory.
 * Most tests build an archive, open it and read entries by index under a size limit. Others first
 * patch header fields in the finished bytes, to see that sizes and checksums stated by an archive
 * are not taken on faith. libzip is also called directly, both to make entries the writer does not
 * produce and to inspect its output independently. Several expected error texts are libzip's own.
 */
#include "lib_utils/zip_archive.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include <zip.h>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace zip_archive_test {

using namespace lib_utils;
using namespace lib_utils::zip;

namespace {

// Runs the writer in its required order: start an entry, write its data, and finish once at the
// end. A failure is recorded without stopping the test, and an empty result is returned if
// finishing fails.
Bytes archive_of(std::initializer_list<std::pair<std::string, Bytes>> entries) {
    ZipWriter writer;
    for (const auto& [name, data] : entries) {
        EXPECT_TRUE(writer.start_entry(name).has_value());
        EXPECT_TRUE(writer.write(data).has_value());
    }
    auto archive = writer.finish();
    EXPECT_TRUE(archive.has_value());
    return archive ? *archive : Bytes{};
}

// Builds an archive with libzip directly, one entry with the given method.
Bytes libzip_archive(const std::string& name, const Bytes& data, zip_int32_t method) {
    zip_error_t error;
    zip_error_init(&error);
    // With no data given, this is an empty memory buffer that libzip can write an archive into.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the buffer. The extra one taken here keeps it
    // alive so that the bytes can be read afterwards; zip_source_free at the end drops it.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    // The last argument 0 means libzip neither owns nor frees the data. It is read when the
    // archive is closed, so `data` must live until then.
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_int64_t index = zip_file_add(za, name.c_str(), src, 0);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), method, 0);
    // Compression and writing happen here and not when the entry is added, so errors in the steps
    // before can surface at this point.
    EXPECT_EQ(zip_close(za), 0);
    zip_source_open(out);
    // The size is found by seeking to the end and asking for the position, then the buffer is
    // rewound for reading.
    zip_source_seek(out, 0, SEEK_END);
    Bytes bytes(static_cast<std::size_t>(zip_source_tell(out)));
    zip_source_seek(out, 0, SEEK_SET);
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// Reads four bytes, lowest first, as ZIP stores its numbers: 50 4B 03 04 gives 0x04034b50. The top
// byte is made unsigned before the shift, because a value of 0x80 or more shifted by 24 does not
// fit an int. The caller must make sure that at + 4 is within the data.
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rewrites the uncompressed size that the local header and the central directory state.
void claim_size(Bytes& archive, std::uint32_t size) {
    // The archive must begin with a local header, since the offset used next counts from there.
    // Only that first local header is changed, so this suits archives with one entry. A failure
    // leaves this helper but not the test that called it.
    ASSERT_EQ(u32_at(archive, 0), 0x04034b50u);
    set_u32(archive, 22, size);
    // Written as a sum because size() - 4 would wrap round to a huge number for fewer than four
    // bytes.
    for (std::size_t i = 0; i + 4 <= archive.size(); ++i) {
        // The uncompressed size is at offset 24 in a central directory entry, against 22 in the
        // local header.
        if (u32_at(archive, i) == 0x02014b50u) set_u32(archive, i + 24, size);
    }
}

}  // namespace

TEST(ZipArchive, EntriesRoundTripDeflatedWithRegularFilePermissions) {
    // One repeated byte compresses extremely well, so staying below 2,000 bytes shows that the
    // data was not just stored.
    Bytes big(100'000, 'a');
    Bytes archive = archive_of({{"first", test_support::bytes_of("hello")}, {"second", big}, {"empty", {}}});
    EXPECT_LT(archive.size(), 2'000u);  // deflated

    auto reader = ZipReader::open(archive);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->entry_names(), (std::vector<std::string>{"first", "second", "empty"}));
    EXPECT_EQ(reader->read(*reader->locate("first"), 100), test_support::bytes_of("hello"));
    EXPECT_EQ(reader->read(*reader->locate("second"), 1'000'000), big);
    // A limit of 0 is enough for an empty entry: the limit is the largest size allowed, not one
    // that must stay unreached.
    EXPECT_EQ(reader->read(*reader->locate("empty"), 0), Bytes{});

    // Inspect the entry with libzip itself: Deflate and Unix permissions 0644.
    zip_error_t error;
    // libzip works on the archive's own bytes here without copying or owning them, so `archive`
    // must outlive `za`.
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    ASSERT_NE(za, nullptr);
    zip_stat_t stat;
    zip_stat_index(za, 1, 0, &stat);
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, 0, 0, &opsys, &attributes);
    EXPECT_EQ(opsys, ZIP_OPSYS_UNIX);
    // For Unix entries the upper 16 bits hold the file mode: 0100000 marks a regular file and 0644
    // gives the permissions.
    EXPECT_EQ(attributes >> 16, 0100644u);
    // One fixed modification time, never the clock's: the same contents give the same bytes.
    EXPECT_EQ(stat.mtime, 946728000);
    // Closes without writing anything back and releases the source with it.
    zip_discard(za);
}

TEST(ZipArchive, ReadsStoredEntriesAndRefusesOtherMethods) {
    // Made with libzip directly, because the writer's entries are deflated.
    Bytes stored = libzip_archive("svg", test_support::bytes_of("<svg/>"), ZIP_CM_STORE);
    auto reader = ZipReader::open(stored);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->read(*reader->locate("svg"), 100), test_support::bytes_of("<svg/>"));

    Bytes bzip2 = libzip_archive("svg", Bytes(1000, 'x'), ZIP_CM_BZIP2);
    auto other = ZipReader::open(bzip2);
    // The method does not matter for opening or locating; the refusal comes when the entry is
    // read.
    ASSERT_TRUE(other.has_value());
    auto read = other->read(*other->locate("svg"), 10'000);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().what(), "Compression method not supported");
}

TEST(ZipArchive, ErrorTextsAreLibzips) {
    Bytes garbage = test_support::bytes_of("this is not an archive at all");
    auto opened = ZipReader::open(garbage);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().what(), "Not a zip archive");

    Bytes archive = archive_of({{"other", {1}}});
    auto reader = ZipReader::open(archive);
    auto located = reader->locate("svg");
    ASSERT_FALSE(located.has_value());
    EXPECT_EQ(located.error().what(), "No such file");
}

TEST(ZipArchive, NeverReadsPastTheLimitWhateverTheHeaderSays) {
    // The header claims almost 4 GiB: refused before anything is inflated.
    Bytes claims_huge = archive_of({{"svg", Bytes(1000, 0)}});
    // 0xFFFFFFF0 is 4294967280. It stays below 0xFFFFFFFF, which in ZIP means that the real size
    // is held in a Zip64 field.
    claim_size(claims_huge, 0xFFFFFFF0u);
    auto huge = ZipReader::open(claims_huge);
    ASSERT_TRUE(huge.has_value()) << huge.error().what();
    auto read_huge = huge->read(0, 512u << 20);
    ASSERT_FALSE(read_huge.has_value());
    EXPECT_EQ(read_huge.error().what(),
              "The zipped entry is 4294967280 bytes, more than the limit of 536870912 bytes");

    // The header claims less than the limit but the data inflates to more: reading
    // stops at the limit.
    Bytes lies = archive_of({{"svg", Bytes(100'000, 0)}});
    // A claim of 50 passes the check against the limit of 1000, so only counting while inflating
    // can stop the 100,000 bytes. The message therefore names the limit but no entry size.
    claim_size(lies, 50);
    auto reader = ZipReader::open(lies);
    ASSERT_TRUE(reader.has_value()) << reader.error().what();
    auto read = reader->read(0, 1000);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().what(), "The zipped entry is more than the limit of 1000 bytes");
}

TEST(ZipArchive, AStatedSizeBeyondWhatTheDataCanInflateToReservesLittle) {
    // AddressSanitizer reserves a huge range of address space for itself, so a limit on address
    // space does not work together with it.
    SKIP_UNDER_ADDRESS_SANITIZER();
    // 1000 compressed bytes can't inflate to 400 MB; with at most 256 MiB more address
    // space the reader must not try to reserve what the header claims.
    Bytes claims_much = archive_of({{"svg", Bytes(1000, 'x')}});
    claim_size(claims_much, 400'000'000u);
    auto reader = ZipReader::open(claims_much);
    ASSERT_TRUE(reader.has_value()) << reader.error().what();
    // Starts as a failure so that the result can be declared outside the limited block and checked
    // after it.
    Result<Bytes> read = fail("not read");
    {
        // The block ends the limit before the checks, whose messages need memory themselves. 256
        // MiB is 268,435,456 bytes, so a reservation of the claimed 400,000,000 would throw.
        test_support::AddressSpaceLimit limit(std::uint64_t{256} << 20);
        ASSERT_TRUE(limit.applied());
        try {
            // The limit of 512 MiB lies above the claimed size, so the entry is not refused for
            // its size and the reservation is really put to the test.
            read = reader->read(0, 512u << 20);
        } catch (const std::bad_alloc&) {
            read = fail("bad_alloc");
        }
    }
    ASSERT_TRUE(read.has_value()) << read.error().what();
    EXPECT_EQ(*read, Bytes(1000, 'x'));  // what the entry really holds
}

TEST(ZipArchive, AnEntryTooLargeForTheMemoryLeftIsAnErrorOfItsOwn) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    // 200,000 bytes that do not compress may state up to 200 MB: the reader takes the
    // stated 128 MiB at its word, and with 64 MiB more address space it cannot hold them.
    Bytes noise(200'000);
    // A fixed seed gives the same noise in every run.
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat in very short
        // cycles; the lowest one merely alternates, and the data would compress too well.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    Bytes claims_much = archive_of({{"destinations.csv", noise}});
    // 128 MiB is 134,217,728 bytes, about 671 times the real data. That is within what Deflate can
    // reach, so the claim looks plausible.
    claim_size(claims_much, 128u << 20);
    auto reader = ZipReader::open(claims_much);
    ASSERT_TRUE(reader.has_value()) << reader.error().what();
    Result<Bytes> read = fail("not read");
    {
        test_support::AddressSpaceLimit limit(std::uint64_t{64} << 20);
        ASSERT_TRUE(limit.applied());
        try {
            // The reader has to turn the failed allocation into an error result. An exception that
            // gets out is caught below and gives another text, so the final comparison fails.
            read = reader->read(0, 512u << 20);
        } catch (const std::bad_alloc&) {
            read = fail("bad_alloc escaped");
        }
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().what(), "Not enough memory to read the zipped entry (0 bytes read)");
}

namespace {

// The archive with the central directory's CRC-32 of its first entry changed.
Bytes with_wrong_crc(Bytes archive) {
    // The central directory signature as it lies in the file, lowest byte first; read as a number
    // it is 0x02014b50.
    const std::uint8_t signature[] = {0x50, 0x4b, 0x01, 0x02};
    auto at = std::search(archive.begin(), archive.end(), std::begin(signature), std::end(signature));
    EXPECT_NE(at, archive.end());
    // Flipping all bits of one byte makes the checksum differ whatever it was, without having to
    // compute it.
    if (at != archive.end()) at[16] ^= 0xff;  // CRC-32 field of the central directory entry
    return archive;
}

}  // namespace

TEST(ZipReaderEntries, KindsNamesAndEncryptionByIndex) {
    ZipWriter writer;
    struct Entry {
        std::string name;
        EntryOptions options;
        EntryKind kind;
        bool encrypted;
    };
    // The kind comes from the name and the mode, not from the contents. A trailing slash or
    // backslash makes a folder, even with the default mode for `win\`, and mode 0120777 makes a
    // symbolic link. A password marks the entry as encrypted.
    const std::vector<Entry> entries{
        {"a.csv", {}, EntryKind::File, false},
        {"data/", EntryOptions{040755, ""}, EntryKind::Folder, false},
        {"win\\", {}, EntryKind::Folder, false},
        {"link.csv", EntryOptions{0120777, ""}, EntryKind::SymbolicLink, false},
        {"secret.csv", EntryOptions{0100644, "pw"}, EntryKind::File, true},
        {"Folder/B.CSV", {}, EntryKind::File, false},
    };
    // Every entry gets the same two bytes, folders and the link included, so the contents cannot
    // explain a difference in kind.
    for (const Entry& e : entries) {
        ASSERT_TRUE(writer.start_entry(e.name, e.options).has_value());
        ASSERT_TRUE(writer.write(Bytes{'x', '\n'}).has_value());
    }
    auto archive = writer.finish();
    ASSERT_TRUE(archive.has_value());
    auto reader = ZipReader::open(*archive);
    ASSERT_TRUE(reader.has_value());
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(reader->entry_count(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto info = reader->entry(i);
        ASSERT_TRUE(info.has_value()) << i;
        EXPECT_EQ(info->name, entries[i].name);
        EXPECT_EQ(info->kind, entries[i].kind) << entries[i].name;
        EXPECT_EQ(info->encrypted, entries[i].encrypted) << entries[i].name;
    }
    // Valid indexes end at entry_count() - 1; the first one past them gives an error result.
    EXPECT_FALSE(reader->entry(entries.size()).has_value());
    // An encrypted entry is never read; the others are.
    EXPECT_FALSE(reader->read(4, 100).has_value());
    // Index 5 is Folder/B.CSV, right after the encrypted entry. Reading it shows that the refusal
    // leaves the reader usable.
    auto plain = reader->read(5, 100);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, (Bytes{'x', '\n'}));
}

TEST(ZipReaderEntries, ChecksumMismatchIsNamed) {
    Bytes data(4000, 'a');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>('a' + i % 26);
    const Bytes archive = with_wrong_crc(archive_of({{"d.csv", data}}));
    auto reader = ZipReader::open(archive);
    // Opening succeeds because checksums are not compared then; the mismatch appears once the
    // entry's data is read.
    ASSERT_TRUE(reader.has_value());
    // 1 MiB is well above the 4000 bytes, so the limit cannot be what fails.
    auto read = reader->read(0, 1 << 20);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, "Invalid checksum");
}

// Finishing a writer without starting an entry must still give bytes that open as an archive with
// a count of zero.
TEST(ZipReaderEntries, AnArchiveWithoutEntries) {
    auto archive = ZipWriter().finish();
    ASSERT_TRUE(archive.has_value());
    auto reader = ZipReader::open(*archive);
    ASSERT_TRUE(reader.has_value()) << reader.error().message;
    EXPECT_EQ(reader->entry_count(), 0u);
}

// An entry keeps the modification time it was given (at two-second resolution) and the
// regular file mode; one without a time carries the fixed one; a time the format cannot
// hold refuses the entry.
TEST(ZipArchiveEntryTimes, GivenTimesAreKeptAndOutOfRangeTimesRefused) {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 14 March 2025, 09:30:15.
    local.tm_year = 2025 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 15;
    // A negative value lets mktime find out whether daylight saving time applies; 0 would shift
    // the time by an hour where it does.
    local.tm_isdst = -1;
    // The time is built as local time because ZIP's DOS times carry no time zone and libzip reads
    // them as local.
    const std::time_t given = std::mktime(&local);
    lib_utils::zip::ZipWriter writer;
    ASSERT_TRUE(writer.start_entry("timed.csv", lib_utils::zip::EntryOptions{.modification_time = given}).has_value());
    ASSERT_TRUE(writer.write(std::vector<std::uint8_t>{'a'}).has_value());
    ASSERT_TRUE(writer.start_entry("untimed.csv").has_value());
    ASSERT_TRUE(writer.write(std::vector<std::uint8_t>{'b'}).has_value());
    auto archive = writer.finish();
    ASSERT_TRUE(archive.has_value());
    auto reader = lib_utils::zip::ZipReader::open(*archive);
    ASSERT_TRUE(reader.has_value());
    const auto timed = reader->entry(0);
    ASSERT_TRUE(timed.has_value());
    EXPECT_EQ(timed->modification_time, given - 1);  // 15 s kept as 14 s
    EXPECT_EQ(timed->unix_mode, 0100644u);
    const auto untimed = reader->entry(1);
    ASSERT_TRUE(untimed.has_value());
    EXPECT_NE(untimed->modification_time, timed->modification_time);

    // DOS times begin in 1980. 0 is in 1970 and 315000000 is about six days before 1 January 1980
    // UTC, so both are too early in every time zone.
    for (const std::time_t outside : {std::time_t{0}, std::time_t{315000000}}) {
        lib_utils::zip::ZipWriter refused;
        const auto started = refused.start_entry("old.csv", lib_utils::zip::EntryOptions{.modification_time = outside});
        // The refusal comes from start_entry itself, before any data is written.
        ASSERT_FALSE(started.has_value());
        EXPECT_EQ(started.error().message, "Invalid argument");
    }
}


// The time packs hour << 11, minute << 5 and seconds / 2; the date packs (year - 1980) << 9, month
// << 5 and day. For 2024-02-29 13:45:59 the seconds become 29 and the year 44. The value 0x21 is 1
// << 5 | 1, which is 1 January 1980.
TEST(ZipArchive, DosTimesFromUtc) {
    struct Case {
        // Needs 64 bits: the last DOS time, 4354819198, is beyond the 4294967295 that 32 bits can
        // hold.
        std::int64_t unix_seconds;
        DosDateTime dos;
    };
    const std::vector<Case> cases{
        // 2024-02-29 13:45:59 UTC: seconds stored in two-second steps, rounded down.
        {1709214359, {static_cast<std::uint16_t>(13 << 11 | 45 << 5 | 29),
                      static_cast<std::uint16_t>(44 << 9 | 2 << 5 | 29)}},
        // 1980-01-01 00:00:00 is the first DOS time.
        {315532800, {0, 0x21}},
        // Before 1980 and after 2107: the first DOS time.
        {315532799, {0, 0x21}},
        {4354819200, {0, 0x21}},  // 2108-01-01
        // 2107-12-31 23:59:58, the last one.
        {4354819198, {static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29),
                      static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unix_seconds);
        EXPECT_EQ(dos_date_time_utc(c.unix_seconds), c.dos);
    }
}

TEST(ZipArchive, AnEntryMayCarryItsOwnTimeAndLevel) {
    // 09:30:00 on 1 June 2025, as 45 is 2025 - 1980. It is given already packed, so no time zone
    // conversion takes part and the header can be compared bit for bit.
    const DosDateTime at{static_cast<std::uint16_t>(9 << 11 | 30 << 5), static_cast<std::uint16_t>(45 << 9 | 6 << 5 | 1)};
    ZipWriter writer;
    ASSERT_TRUE(writer.start_entry("one.csv", EntryOptions{.compression_level = 6, .modified = at}).has_value());
    ASSERT_TRUE(writer.write(Bytes(5'000, 'x')).has_value());
    auto archive = writer.finish();
    ASSERT_TRUE(archive.has_value());
    // The local header's time and date (offsets 10 and 12) and its method (8 = Deflate).
    const Bytes& b = *archive;
    // ZIP stores these 16-bit fields lowest byte first, so the second byte is shifted up by eight.
    EXPECT_EQ(b[8] | b[9] << 8, 8);
    EXPECT_EQ(b[10] | b[11] << 8, at.time);
    EXPECT_EQ(b[12] | b[13] << 8, at.date);
    auto reader = ZipReader::open(b);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->read(*reader->locate("one.csv"), 10'000), Bytes(5'000, 'x'));
}

}  // namespace zip_archive_test
