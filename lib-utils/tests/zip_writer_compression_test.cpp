// The ZIP writer compresses each entry as soon as it is complete and copies the
// compressed entries into the archive at the end. These tests hold it to the archive
// libzip writes from every uncompressed entry at once (the reference below, which is
// how the writer used to work), byte for byte, and check that it never keeps the
// finished entries uncompressed.

#include "lib_utils/testing/local_time.hpp"
#include "lib_utils/zip_archive.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace zip_writer_compression_test {

using namespace lib_utils;
using namespace lib_utils::zip;

namespace {

struct Entry {
    std::string name;
    Bytes data;
    EntryOptions options;
};

// The reference: one libzip archive with every entry added from its whole
// uncompressed bytes, then closed; errors in libzip's words.
Result<Bytes> archive_written_at_once(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    auto abandon = [&] {
        std::string text = zip_error_strerror(zip_get_error(archive));
        zip_discard(archive);
        zip_source_free(out);
        return fail(std::move(text));
    };
    for (const Entry& entry : entries) {
        zip_source_t* data =
            zip_source_buffer(archive, entry.data.empty() ? nullptr : entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            return abandon();
        }
        const auto i = static_cast<zip_uint64_t>(index);
        const EntryOptions& o = entry.options;
        if (o.modified) {
            zip_file_set_dostime(archive, i, o.modified->time, o.modified->date, 0);
        } else {
            zip_file_set_mtime(archive, i, o.modification_time.value_or(946728000), 0);
        }
        zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, o.compression_level);
        zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, o.unix_mode << 16);
        if (!o.password.empty()) zip_file_set_encryption(archive, i, ZIP_EM_TRAD_PKWARE, o.password.c_str());
    }
    if (zip_close(archive) != 0) return abandon();
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    Bytes bytes(static_cast<std::size_t>(zip_source_tell(out)));
    zip_source_seek(out, 0, SEEK_SET);
    if (!bytes.empty()) zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// The writer under test, each entry's bytes given in two writes (a copied span, then
// a buffer handed over) so that both ways of writing are in every archive.
Result<Bytes> archive_written_entry_by_entry(const std::vector<Entry>& entries) {
    ZipWriter writer;
    for (const Entry& entry : entries) {
        if (auto started = writer.start_entry(entry.name, entry.options); !started) {
            return std::unexpected(started.error());
        }
        const std::size_t half = entry.data.size() / 2;
        if (auto written = writer.write(std::span<const std::uint8_t>(entry.data.data(), half)); !written) {
            return std::unexpected(written.error());
        }
        if (auto written = writer.write(Bytes(entry.data.begin() + static_cast<std::ptrdiff_t>(half), entry.data.end()));
            !written) {
            return std::unexpected(written.error());
        }
    }
    return writer.finish();
}

std::uint16_t u16_at(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The archive with the data of its encrypted entries zeroed. Traditional encryption
// starts each entry with random bytes, so two writes of the same entry never hold the
// same ciphertext; everything else must match.
Bytes without_ciphertext(Bytes archive) {
    std::size_t at = 0;
    while (at + 30 <= archive.size() && u32_at(archive, at) == 0x04034b50u) {
        const std::uint16_t flags = u16_at(archive, at + 6);
        const std::uint32_t compressed_size = u32_at(archive, at + 18);
        const std::size_t data = at + 30 + u16_at(archive, at + 26) + u16_at(archive, at + 28);
        if (data + compressed_size > archive.size()) break;
        if ((flags & 1) != 0) std::fill_n(archive.begin() + static_cast<std::ptrdiff_t>(data), compressed_size, 0);
        at = data + compressed_size + ((flags & 8) != 0 ? 16 : 0);  // and a data descriptor, if any
    }
    return archive;
}

// What entry `index` holds: its content, or its compressed data (`compressed`),
// decrypted with `password` when one is given; nullopt when libzip cannot read it.
std::optional<Bytes> entry_data(const Bytes& archive, zip_uint64_t index, const std::string& password,
                                bool compressed) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (za == nullptr) return std::nullopt;
    const zip_flags_t flags = compressed ? ZIP_FL_COMPRESSED : 0;
    zip_file_t* file = password.empty() ? zip_fopen_index(za, index, flags)
                                        : zip_fopen_index_encrypted(za, index, flags, password.c_str());
    if (file == nullptr) {
        zip_discard(za);
        return std::nullopt;
    }
    Bytes bytes;
    std::uint8_t chunk[4096];
    bool failed = false;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const int closed = zip_fclose(file);
    zip_discard(za);
    if (failed || closed != 0) return std::nullopt;
    return bytes;
}

// Text that compresses the way plans and tables do: repeating with variation.
Bytes table_text(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        text += "\"L" + std::to_string(i % 30) + "-" + std::to_string(i * 7919 % 10007) + "\",\"Direction\",\"A\",\"" +
                std::to_string(i % 6 + 1) + "\",\"Left\",\"Ward " + std::to_string(i % 97) + "\"\n";
    }
    return Bytes(text.begin(), text.end());
}

struct OptionCase {
    const char* label;
    std::string name;
    EntryOptions options;
};

std::vector<OptionCase> option_cases() {
    const DosDateTime dos{static_cast<std::uint16_t>(9 << 11 | 30 << 5 | 7),
                          static_cast<std::uint16_t>(45 << 9 | 6 << 5 | 1)};
    std::vector<OptionCase> cases;
    cases.push_back({"defaults", "plain.svg", {}});
    cases.push_back({"level 1", "fast.pdf", EntryOptions{.compression_level = 1}});
    cases.push_back({"level 9", "small.csv", EntryOptions{.compression_level = 9}});
    cases.push_back({"level 5", "middle.csv", EntryOptions{.compression_level = 5}});
    cases.push_back({"DOS time", "dated.csv", EntryOptions{.modified = dos}});
    cases.push_back({"local time", "local.csv", EntryOptions{.modification_time = lib_utils::test_help::local_time(2025, 3, 14, 9, 30, 15)}});
    cases.push_back({"DOS time over local time", "both.csv",
                     EntryOptions{.modified = dos, .modification_time = lib_utils::test_help::local_time(2031, 1, 2, 3, 4, 5)}});
    cases.push_back({"folder", "data/", EntryOptions{.unix_mode = 040755}});
    cases.push_back({"symbolic link", "link", EntryOptions{.unix_mode = 0120777}});
    cases.push_back({"non-ASCII name", "Übersicht-列表.csv", {}});
    cases.push_back({"password", "secret.csv", EntryOptions{.password = "pw"}});
    cases.push_back({"password, level 1", "secret-fast.csv", EntryOptions{.password = "Pa55 wörd", .compression_level = 1}});
    cases.push_back({"password, DOS time", "secret-dated.csv", EntryOptions{.password = "pw", .modified = dos}});
    return cases;
}

struct DataCase {
    const char* label;
    Bytes data;
};

std::vector<DataCase> data_cases() {
    Bytes noise(3'000);
    std::uint32_t state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return {{"table", table_text(4'000)}, {"one byte", {'x'}}, {"empty", {}}, {"noise", noise}};
}

// The writer under test, each entry added whole from the caller's bytes.
Result<Bytes> archive_of_whole_entries(const std::vector<Entry>& entries) {
    ZipWriter writer;
    for (const Entry& entry : entries) {
        if (auto added = writer.add_entry(entry.name, entry.options, entry.data); !added) {
            return std::unexpected(added.error());
        }
    }
    return writer.finish();
}

// The two archives hold the same bytes, apart from the ciphertext of encrypted
// entries, which must decrypt to the same compressed data and the same content.
void expect_same_archive(const std::vector<Entry>& entries) {
    const Result<Bytes> expected = archive_written_at_once(entries);
    const Result<Bytes> got = archive_written_entry_by_entry(entries);
    ASSERT_TRUE(expected.has_value()) << expected.error().message;
    ASSERT_TRUE(got.has_value()) << got.error().message;
    ASSERT_EQ(got->size(), expected->size());
    EXPECT_TRUE(without_ciphertext(*got) == without_ciphertext(*expected));
    const Result<Bytes> whole = archive_of_whole_entries(entries);
    ASSERT_TRUE(whole.has_value()) << whole.error().message;
    EXPECT_TRUE(without_ciphertext(*whole) == without_ciphertext(*expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& password = entries[i].options.password;
        if (password.empty()) continue;
        SCOPED_TRACE(entries[i].name);
        // The entry opens with its password (its check byte agrees with its time) ...
        const auto got_compressed = entry_data(*got, i, password, true);
        ASSERT_TRUE(got_compressed.has_value());
        EXPECT_EQ(entry_data(*got, i, password, false), entries[i].data);
        // A wrong password passes the one-byte check once in 256 tries (the header's
        // bytes are random); only the content's checksum then refuses it, and an empty
        // entry has none to fail.
        if (!entries[i].data.empty()) {
            EXPECT_EQ(entry_data(*got, i, "wrong", false), std::nullopt);
        }
        // ... and holds the compressed data the entry has when written without one.
        std::vector<Entry> unencrypted = entries;
        unencrypted[i].options.password.clear();
        const auto plain = archive_written_at_once(unencrypted);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(got_compressed, entry_data(*plain, i, "", true));
    }
}

}  // namespace

// Every option set with every kind of data, between two neighbours with options of
// their own: the same archive as libzip writes from all the entries at once.
TEST(ZipWriterEntryByEntry, SameArchiveAsCompressingEverythingAtOnce) {
    for (const OptionCase& option : option_cases()) {
        for (const DataCase& data : data_cases()) {
            SCOPED_TRACE(std::string(option.label) + ", " + data.label);
            expect_same_archive({
                {"before.csv", table_text(50), EntryOptions{.compression_level = 9}},
                {option.name, data.data, option.options},
                {"after.svg", table_text(70), {}},
            });
        }
    }
}

// One archive holding every option set in turn, entries in the order written.
TEST(ZipWriterEntryByEntry, ManyEntriesKeepTheirOrderAndOptions) {
    std::vector<Entry> entries;
    int rows = 10;
    for (const OptionCase& option : option_cases()) {
        entries.push_back({option.name, table_text(rows), option.options});
        rows = rows * 3 / 2 + 1;
    }
    entries.push_back({"last-empty.csv", {}, {}});
    expect_same_archive(entries);

    const auto archive = archive_written_entry_by_entry(entries);
    ASSERT_TRUE(archive.has_value());
    const auto reader = ZipReader::open(*archive);
    ASSERT_TRUE(reader.has_value());
    std::vector<std::string> names;
    for (const Entry& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(reader->entry_names(), names);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].options.password.empty()) continue;
        EXPECT_EQ(reader->read(i, 1 << 24), entries[i].data) << entries[i].name;
    }
}

// An entry added whole is complete: writing more to it is refused, and the next
// entry starts as usual.
TEST(ZipWriterEntryByEntry, AnEntryAddedWholeTakesNoMoreWrites) {
    ZipWriter writer;
    const Bytes first{'a', 'b'};
    ASSERT_TRUE(writer.add_entry("whole.csv", {}, first).has_value());
    const auto more = writer.write(Bytes{'c'});
    ASSERT_FALSE(more.has_value());
    EXPECT_EQ(more.error().message, "Invalid argument");
    ASSERT_TRUE(writer.start_entry("next.csv").has_value());
    ASSERT_TRUE(writer.write(Bytes{'d'}).has_value());
    const auto archive = writer.finish();
    ASSERT_TRUE(archive.has_value());
    const auto reader = ZipReader::open(*archive);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->read(0, 100), first);
    EXPECT_EQ(reader->read(1, 100), (Bytes{'d'}));
}

// A failure libzip meets only when it writes the whole archive is still reported by
// `finish`, in libzip's words, as before.
TEST(ZipWriterEntryByEntry, AFailureOfTheWholeArchiveIsReportedByFinish) {
    const std::vector<Entry> twice{{"same.csv", {'a'}, {}}, {"same.csv", {'b'}, {}}};
    const auto expected = archive_written_at_once(twice);
    ASSERT_FALSE(expected.has_value());
    ZipWriter writer;
    for (const Entry& entry : twice) {
        ASSERT_TRUE(writer.start_entry(entry.name).has_value());
        ASSERT_TRUE(writer.write(entry.data).has_value());
    }
    const auto got = writer.finish();
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, expected.error().message);
    EXPECT_EQ(got.error().message, "File already exists");
}

// Finished entries are held compressed: eight entries of 16 MiB each go through with
// 64 MiB more address space, which could not hold even half of them uncompressed.
TEST(ZipWriterEntryByEntry, FinishedEntriesAreNotHeldUncompressed) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    constexpr std::size_t kZipEntryBytes = std::size_t{16} << 20;
    constexpr int kZipEntries = 8;
    Result<Bytes> archive = fail("not written");
    {
        test_support::AddressSpaceLimit limit(std::uint64_t{64} << 20);
        ASSERT_TRUE(limit.applied());
        try {
            ZipWriter writer;
            for (int i = 0; i < kZipEntries; ++i) {
                ASSERT_TRUE(writer.start_entry(fmt::format("level-{}.svg", i), EntryOptions{.compression_level = 1})
                                .has_value());
                ASSERT_TRUE(writer.write(Bytes(kZipEntryBytes, static_cast<std::uint8_t>('a' + i))).has_value());
            }
            archive = writer.finish();
        } catch (const std::bad_alloc&) {
            archive = fail("bad_alloc");
        }
    }
    ASSERT_TRUE(archive.has_value()) << archive.error().message;
    const auto reader = ZipReader::open(*archive);
    ASSERT_TRUE(reader.has_value());
    ASSERT_EQ(reader->entry_count(), static_cast<std::uint64_t>(kZipEntries));
    const auto last = reader->read(kZipEntries - 1, kZipEntryBytes);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, Bytes(kZipEntryBytes, static_cast<std::uint8_t>('a' + kZipEntries - 1)));
}

}  // namespace zip_writer_compression_test
