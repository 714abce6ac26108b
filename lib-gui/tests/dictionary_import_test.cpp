#include "lib_gui/editors/dest_dict_editor/dictionary_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/zip_archive.hpp"

namespace dictionary_import_test {

namespace {

using lib_gui::editors::dest_dict_editor::DestinationImportCsvKind;
using lib_gui::editors::dest_dict_editor::DestinationImportLoadResult;
using lib_utils::Bytes;
using lib_utils::zip::EntryOptions;
namespace imp = lib_gui::editors::dest_dict_editor;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

constexpr std::string_view kDestinationsHeader = "id,kind,level,msg_mode,msg,weight\n";
constexpr std::string_view kMembershipsHeader = "relation_kind,from_kind,from_id,to_kind,to_id\n";

struct Entry {
    std::string name;
    std::string data;
    EntryOptions options = {};
};

Bytes archive(const std::vector<Entry>& entries) {
    lib_utils::zip::ZipWriter writer;
    for (const Entry& e : entries) {
        EXPECT_TRUE(writer.start_entry(e.name, e.options).has_value());
        EXPECT_TRUE(writer.write(bytes(e.data)).has_value());
    }
    auto out = writer.finish();
    EXPECT_TRUE(out.has_value());
    return out ? *out : Bytes{};
}

std::string kind_text(const std::optional<DestinationImportCsvKind>& kind) {
    if (!kind) return "none";
    return *kind == DestinationImportCsvKind::Destinations ? "destinations" : "memberships";
}

TEST(DictionaryImportRecognition, ByHeaderThenByName) {
    struct Case {
        const char* name;
        std::string content;
        const char* kind;
    };
    const Case cases[] = {
        {"", "id,kind,msg_mode,msg\n1,2,3,4\n", "destinations"},
        {"", "\xEF\xBB\xBF  ID ; Kind;msg_mode;MSG;extra\r\n", "destinations"},
        {"", "\n\n   \r\nmsg|id|kind|msg_mode\n", "destinations"},
        {"", "id\tkind\tmsg_mode\tmsg", "destinations"},
        // Two semicolons against one comma: split at semicolons, no id or kind field.
        {"", "id,kind;msg_mode;msg\n", "none"},
        {"", "relation_kind,from_kind,from_id,to_kind,to_id\n", "memberships"},
        {"", "From_Kind;from_id;to_kind;to_id\n", "memberships"},
        // A trailing delimiter makes a fifth, empty field.
        {"", "from_kind,from_id,to_kind,to_id,\n", "none"},
        // Order matters for memberships.
        {"", "from_id,from_kind,to_kind,to_id\n", "none"},
        // Quoted fields match nothing; the name decides.
        {"", "\"id\",\"kind\",\"msg_mode\",\"msg\"\n", "none"},
        {"destinations.csv", "\"id\",\"kind\",\"msg_mode\",\"msg\"\n", "destinations"},
        // The header decides before the name.
        {"destinations.csv", std::string(kMembershipsHeader), "memberships"},
        {"x-memberships.csv", "", "memberships"},
        {"memberships.csv", "  \n\t\n", "memberships"},
        {"x-destinations.csv", "a,b;c\n", "destinations"},
        {"destinations.txt", "", "none"},
        // Never: hidden and hierarchy files, whatever their header.
        {"._destinations.csv", std::string(kDestinationsHeader), "none"},
        {"hierarchy.csv", std::string(kDestinationsHeader), "none"},
        {"old-hierarchy.csv", std::string(kMembershipsHeader), "none"},
        // Invalid UTF-8 in a field matches nothing but fails nothing.
        {"", "id,kind,msg_mode,msg\xff\n", "none"},
        {"", "id,kind,msg_mode,msg,\xff\xfe\n", "destinations"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kind_text(imp::classify_destination_import_csv(c.name, bytes(c.content))), c.kind)
            << '"' << c.name << "\" " << c.content;
    }
}

TEST(DictionaryImportRecognition, HeaderFields) {
    EXPECT_EQ(imp::csv_header_fields(bytes("  \r\n\n")), std::nullopt);
    EXPECT_EQ(imp::csv_header_fields(bytes("a,b;c")), (std::vector<std::string>{"a", "b;c"}));
    EXPECT_EQ(imp::csv_header_fields(bytes("A;;B;")), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(imp::csv_header_fields(bytes("one")), (std::vector<std::string>{"one"}));
    EXPECT_EQ(imp::trim_ascii_bytes("\t\f x \r\n"), "x");
}

// "d" for a destinations payload, "m" for memberships, or the error text.
std::string outcome(const lib_utils::Result<imp::DestinationImportPayloads>& r) {
    if (!r) return r.error().message;
    std::string out;
    if (r->destinations_csv) out += "d";
    if (r->memberships_csv) out += "m";
    return out;
}

TEST(DictionaryImportArchive, OutcomesAndErrors) {
    const std::string dests(kDestinationsHeader);
    const std::string members(kMembershipsHeader);
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"bundle", {{"destinations.csv", dests + "x\n"}, {"memberships.csv", members}}, "dm"},
        {"template with instructions", {{"instructions.txt", "read me"}, {"destinations.csv", dests}, {"memberships.csv", members}}, "dm"},
        {"memberships only", {{"memberships.csv", members}}, "m"},
        {"folders ignored in names", {{"bundle/x-destinations.csv", ""}}, "d"},
        {"upper-case names", {{"DATA/DESTINATIONS.CSV", ""}}, "d"},
        {"folder entries skipped", {{"data/", ""}, {"destinations.csv", dests}}, "d"},
        {"symbolic link skipped", {{"memberships.csv", members, EntryOptions{0120777, ""}}, {"destinations.csv", dests}}, "d"},
        {"hierarchy and hidden skipped",
         {{"hierarchy.csv", dests}, {"a/Hierarchy.CSV", dests}, {"old-hierarchy.csv", members}, {"x/._destinations.csv", dests}, {"d.csv", dests}},
         "d"},
        {"two destinations by header", {{"a.csv", dests}, {"b.csv", dests}}, "ZIP archive contains multiple destination CSV files"},
        {"two memberships by name", {{"a-memberships.csv", ""}, {"b-memberships.csv", "x,y\n"}}, "ZIP archive contains multiple memberships CSV files"},
        {"nothing recognised", {{"notes.csv", "a,b\n"}, {"readme.txt", dests}}, "ZIP archive does not contain destinations.csv or memberships.csv"},
        {"empty archive", {}, "ZIP archive does not contain destinations.csv or memberships.csv"},
        {"encrypted entry", {{"notes.txt", "x"}, {"destinations.csv", dests, EntryOptions{0100644, "secret"}}}, "Failed to read ZIP entry 1: the entry is encrypted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(imp::read_import_archive(archive(c.entries))), c.expected) << c.what;
    }
}

TEST(DictionaryImportArchive, BrokenArchivesAndCaps) {
    EXPECT_TRUE(outcome(imp::read_import_archive(bytes("not a zip"))).starts_with("Failed to open ZIP archive: "));

    // A CRC-32 that does not match the data.
    Bytes broken = archive({{"destinations.csv", std::string(kDestinationsHeader) + std::string(3000, 'a')}});
    const std::uint8_t central[] = {0x50, 0x4b, 0x01, 0x02};
    auto at = std::search(broken.begin(), broken.end(), std::begin(central), std::end(central));
    ASSERT_NE(at, broken.end());
    at[16] ^= 0xff;
    EXPECT_EQ(outcome(imp::read_import_archive(broken)), "Failed to read ZIP entry 'destinations.csv': Invalid checksum");

    // The byte cap counts what the CSV entries inflate to, together.
    const Bytes two = archive({{"destinations.csv", std::string(kDestinationsHeader)}, {"memberships.csv", std::string(kMembershipsHeader)}});
    const std::uint64_t total = kDestinationsHeader.size() + kMembershipsHeader.size();
    EXPECT_EQ(outcome(imp::read_import_archive(two, {.bytes = total})), "dm");
    const std::string over = outcome(imp::read_import_archive(two, {.bytes = total - 1}));
    EXPECT_TRUE(over.starts_with("Failed to read ZIP entry 'memberships.csv': ")) << over;
    // Entries that are not CSV files are never inflated, so they count nothing.
    const Bytes with_text = archive({{"big.txt", std::string(5000, 'x')}, {"destinations.csv", std::string(kDestinationsHeader)}});
    EXPECT_EQ(outcome(imp::read_import_archive(with_text, {.bytes = kDestinationsHeader.size()})), "d");
    // The entry cap.
    EXPECT_EQ(outcome(imp::read_import_archive(two, {.entries = 1})), "ZIP archive has 2 entries, more than the limit of 1");
}

TEST(DictionaryImportLoad, PickedFiles) {
    using lib_utils::file_loader::LoadedFile;
    struct Case {
        const char* path;
        Bytes content;
        std::string expected;  // "source: d/m" or the error
    };
    const Bytes zip = archive({{"destinations.csv", std::string(kDestinationsHeader)}});
    const std::vector<Case> cases{
        {"/tmp/bundle.ZIP", zip, "bundle.ZIP: d"},
        {"/tmp/memberships.csv", {}, "memberships.csv: m"},
        {"/tmp/Export-Destinations.CSV", bytes("a,b\n"), "Export-Destinations.CSV: d"},
        {"/tmp/destinations.txt", bytes(kDestinationsHeader), "destinations.txt: d"},
        {"/tmp/destinations.txt", bytes("a\n"), "CSV file is not recognized as destinations.csv or memberships.csv"},
        {"/tmp/bundle.zip", bytes(kDestinationsHeader), "Failed to open ZIP archive: "},
    };
    for (const Case& c : cases) {
        auto r = imp::load_destination_import(LoadedFile{c.path, c.content});
        std::string got;
        if (r) {
            got = r->source_name + ": " + (r->payloads.destinations_csv ? "d" : "") + (r->payloads.memberships_csv ? "m" : "");
        } else {
            got = r.error().message;
        }
        EXPECT_TRUE(got.starts_with(c.expected)) << c.path << ": " << got;
    }
    // The loader's own failures pass through unchanged.
    auto cancelled = imp::load_destination_import(std::unexpected(lib_utils::Error("No file path provided.")));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().message, "No file path provided.");
    // The bytes reach the payload unchanged, byte-order mark included.
    auto exact = imp::load_destination_import(LoadedFile{"/x/destinations.csv", bytes("\xEF\xBB\xBFid\n")});
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(*exact->payloads.destinations_csv, bytes("\xEF\xBB\xBFid\n"));
}

TEST(DictionaryImportPoll, PendingResultErrorAndLoaderGone) {
    using Receiver = lib_utils::Receiver<DestinationImportLoadResult>;
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    const std::string target = "lib_gui::model::dest_dict_editor";
    {
        std::optional<Receiver> none;
        EXPECT_EQ(imp::poll_import_load_result(none), std::nullopt);
    }
    {
        auto [tx, rx] = lib_utils::channel<DestinationImportLoadResult>();
        std::optional<Receiver> pending(std::move(rx));
        // Nothing yet: still pending, nothing logged.
        EXPECT_EQ(imp::poll_import_load_result(pending), std::nullopt);
        EXPECT_TRUE(pending.has_value());
        imp::DestinationImportLoadedPayload payload{"b.zip", {bytes("id"), std::nullopt}};
        ASSERT_TRUE(tx.send(payload));
        EXPECT_EQ(imp::poll_import_load_result(pending), payload);
        EXPECT_FALSE(pending.has_value());
        EXPECT_TRUE(log.lines().empty());
    }
    struct Case {
        const char* what;
        std::optional<std::string> error;  // none: the loader goes without a result
        std::string logged;
    };
    const Case cases[] = {
        // A cancelled panel is no failure the user must see.
        {"cancelled", "No file path provided.",
         "DEBUG|" + target + "|Failed to read destination dictionary import bundle: No file path provided."},
        {"failed", "ZIP archive contains multiple memberships CSV files",
         "ERROR|" + target +
             "|Failed to read destination dictionary import bundle: ZIP archive contains multiple memberships CSV files"},
        {"loader gone", std::nullopt, "ERROR|" + target + "|Destination dictionary import loader disconnected"},
    };
    for (const Case& c : cases) {
        log.clear();
        auto channel = lib_utils::channel<DestinationImportLoadResult>();
        std::optional<Receiver> pending(std::move(channel.second));
        {
            auto sender = std::move(channel.first);
            if (c.error) {
                ASSERT_TRUE(sender.send(std::unexpected(lib_utils::Error(*c.error))));
            }
        }
        EXPECT_EQ(imp::poll_import_load_result(pending), std::nullopt) << c.what;
        EXPECT_FALSE(pending.has_value()) << c.what;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged}) << c.what;
    }
}

}  // namespace

}  // namespace dictionary_import_test
