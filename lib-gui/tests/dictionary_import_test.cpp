/*
 * Checks the path of a destination dictionary import from picked bytes to plan. Recognition sorts
 * a CSV file as destinations, memberships or neither, by its first non-empty row and then by its
 * name. Loading applies that to a lone CSV file or to the entries of a ZIP archive and yields
 * payloads or an error text, and planning turns payloads into counts and diagnostics. The last
 * tests cover the hand-over through a channel, where polling takes the result and logs failures.
 * Many tests reduce an outcome to one string, so a reworded message must be changed here too.
 */
#include "lib_gui/editors/dest_dict_editor/dictionary_import.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/editors/dest_dict_editor/import_dialog.hpp"
#include "lib_model/dest_dict/csv/export.hpp"
#include "lib_model/dest_dict/csv/import_plan.hpp"
#include "lib_model/dest_dict/csv/import_rows.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "lib_utils/csv/reader.hpp"
#include "lib_utils/csv/writer.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "lib_utils/zip_archive.hpp"

namespace dictionary_import_test {

namespace {

using lib_gui::editors::dest_dict_editor::DestinationImportCsvKind;
using lib_gui::editors::dest_dict_editor::DestinationImportLoadResult;
using lib_utils::Bytes;
using lib_utils::zip::EntryOptions;
namespace imp = lib_gui::editors::dest_dict_editor;

// Takes the length from the view, so embedded NUL bytes survive when the caller passes a
// std::string built with an explicit size. A bare literal converts through its first NUL and would
// lose the rest, which is why the UTF-16 cases below spell out their lengths.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Holds two columns more than recognition needs, level and weight, and ends with its line break,
// so tests can append rows directly.
constexpr std::string_view kDestinationsHeader = "id,kind,level,msg_mode,msg,weight\n";
constexpr std::string_view kMembershipsHeader = "relation_kind,from_kind,from_id,to_kind,to_id\n";
// Tail of both refusal messages. Tests compare those messages whole, so this text has to equal the
// importer's wording to the letter.
constexpr std::string_view kExpectedColumns =
    "the first row of a destinations file names the columns id, kind, msg_mode and msg, that of a memberships file "
    "from_kind, from_id, to_kind and to_id";

// Builds the refusal for a file picked on its own; not_in_archive builds the one for a ZIP bundle.
// The reason stands in the middle in both, so one expected reason can serve a content tested both
// ways.
std::string not_recognized(std::string_view why) {
    return fmt::format("CSV file is not recognized as destinations.csv or memberships.csv: {}; {}", why,
                       kExpectedColumns);
}

std::string not_in_archive(std::string_view why) {
    return fmt::format("ZIP archive does not contain destinations.csv or memberships.csv: {}; {}", why,
                       kExpectedColumns);
}

struct Entry {
    std::string name;
    std::string data;
    // Aggregate options given as a Unix mode in octal, then a password. Mode 0120777 marks a
    // symbolic link and 0100644 a regular file; entries that leave this out get the defaults.
    EntryOptions options = {};
};

// Writes the entries in the order given, which matters because some expected errors name an entry
// by its position. The checks are EXPECT, not ASSERT, since a fatal assertion needs a function
// returning void; a failed finish therefore reports and yields empty bytes.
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

// Turns the optional kind into a word, so that a failed comparison prints something readable.
std::string kind_text(const std::optional<DestinationImportCsvKind>& kind) {
    if (!kind) return "none";
    return *kind == DestinationImportCsvKind::Destinations ? "destinations" : "memberships";
}

// Pins the two header rules. A destinations header needs id, kind, msg_mode and msg in any order
// and may carry further columns. A memberships header is matched as a whole row, with or without
// relation_kind in front, so a swapped or added field breaks it. Cells are compared without
// surrounding blanks, quotes, letter case or a leading byte-order mark.
TEST(DictionaryImportRecognition, ByHeaderThenByName) {
    struct Case {
        const char* name;
        std::string content;
        const char* kind;
    };
    // An empty name leaves the decision to the header alone. The last two rows show where bad
    // UTF-8 counts: inside msg it spoils a needed column and gives none, while in a fifth, extra
    // column the four needed ones still match.
    const Case cases[] = {
        {"", "id,kind,msg_mode,msg\n1,2,3,4\n", "destinations"},
        {"", "\xEF\xBB\xBF  ID ; Kind;msg_mode;MSG;extra\r\n", "destinations"},
        {"", "\n\n   \r\nmsg|id|kind|msg_mode\n", "destinations"},
        // Empty rows above the header, delimiters alone of any kind included, are passed
        // over as the rows' reader passes them over.
        {"export.csv", ";;;;\r\nid;kind;msg_mode;msg\r\n", "destinations"},
        {"export.csv", ",,,\n \t\nfrom_kind;from_id;to_kind;to_id\n", "memberships"},
        {"export.csv", "\xEF\xBB\xBF\r\n|\r\nmsg|id|kind|msg_mode\n", "destinations"},
        {"", "id\tkind\tmsg_mode\tmsg", "destinations"},
        // Two semicolons against one comma: split at semicolons, no id or kind field.
        {"", "id,kind;msg_mode;msg\n", "none"},
        {"", "relation_kind,from_kind,from_id,to_kind,to_id\n", "memberships"},
        {"", "From_Kind;from_id;to_kind;to_id\n", "memberships"},
        // A trailing delimiter makes a fifth, empty field.
        {"", "from_kind,from_id,to_kind,to_id,\n", "none"},
        // Order matters for memberships.
        {"", "from_id,from_kind,to_kind,to_id\n", "none"},
        // Quoted header cells, as spreadsheets and the planner's own reports write them,
        // whatever the file's name.
        {"", "\"id\",\"kind\",\"msg_mode\",\"msg\"\n", "destinations"},
        {"dictionary.csv", "\"ID\";\"KIND\";\"MSG_MODE\";\"MSG\";\"weight\"\r\n", "destinations"},
        {"", " \"from_kind\" , \"from_id\",\"to_kind\",\"to_id\"\n", "memberships"},
        {"", "\"relation_kind\",\"from_kind\",\"from_id\",\"to_kind\",\"to_id\"\n", "memberships"},
        {"destinations.csv", "\"id\",\"kind\",\"msg_mode\",\"msg\"\n", "destinations"},
        // A quote left open: the line split as it stands, matching nothing.
        {"", "\"id,kind,msg_mode,msg\n", "none"},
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
        // Streams name and content because the cases have no label of their own.
        EXPECT_EQ(kind_text(imp::classify_destination_import_csv(c.name, bytes(c.content))), c.kind)
            << '"' << c.name << "\" " << c.content;
    }
}

TEST(DictionaryImportRecognition, HeaderFields) {
    // Lines without any text give no header at all, which differs from a header with empty fields.
    EXPECT_EQ(imp::csv_header_fields(bytes("  \r\n\n")), std::nullopt);
    // One comma against one semicolon is a tie, and the comma wins, so the semicolon stays inside
    // the second field.
    EXPECT_EQ(imp::csv_header_fields(bytes("a,b;c")), (std::vector<std::string>{"a", "b;c"}));
    // Fields come back in lower case, and empty ones are kept: three semicolons make four fields,
    // the last of them empty.
    EXPECT_EQ(imp::csv_header_fields(bytes("A;;B;")), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(imp::csv_header_fields(bytes("one")), (std::vector<std::string>{"one"}));
    // The comma inside quotes does not split, the enclosing quotes go, and a doubled quote becomes
    // a single one.
    EXPECT_EQ(imp::csv_header_fields(bytes("\"Id\",\"a,b\",\"say \"\"hi\"\"\"")),
              (std::vector<std::string>{"id", "a,b", "say \"hi\""}));
    EXPECT_EQ(imp::trim_ascii_bytes("\t\f x \r\n"), "x");
}

// "d" for a destinations payload, "m" for memberships, or the error text.
std::string outcome(const lib_utils::Result<imp::DestinationImportPayloads>& r) {
    if (!r) return r.error().message;
    std::string out;
    // The letters are added in a fixed order, so a bundle reads "dm" whichever entry comes first
    // in the archive. An archive with neither file never reaches this point as a success in the
    // cases below; it arrives as an error text.
    if (r->destinations_csv) out += "d";
    if (r->memberships_csv) out += "m";
    return out;
}

TEST(DictionaryImportArchive, OutcomesAndErrors) {
    // Owned copies of the headers, because the cases append rows with + and Entry stores
    // std::string.
    const std::string dests(kDestinationsHeader);
    const std::string members(kMembershipsHeader);
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string expected;
    };
    // Where an entry should be skipped, its content would count if it were read. The linked
    // memberships.csv would turn "d" into "dm", and the hierarchy and hidden files would raise the
    // error about multiple files. Entries with empty data are recognised by name alone. In the
    // encrypted case the entry number counts from zero, so 1 is the second entry.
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
        // Without either file: what the first other CSV file holds, or that there is none.
        {"nothing recognised", {{"notes.csv", "a,b\n"}, {"x/more.csv", "c\n"}, {"readme.txt", dests}},
         not_in_archive("\"notes.csv\": its first row names \"a\", \"b\"")},
        {"a UTF-16 entry", {{"hierarchy.csv", dests}, {"data/Export.csv", std::string("\xFF\xFEi\0d\0", 6)}},
         not_in_archive("\"data/Export.csv\": the file is UTF-16 text: save it as CSV UTF-8")},
        {"only skipped CSV files", {{"hierarchy.csv", dests}, {"._destinations.csv", dests}},
         not_in_archive("its CSV files are hidden or hierarchy files, which are never read")},
        {"empty archive", {}, not_in_archive("it holds no CSV file")},
        {"encrypted entry", {{"notes.txt", "x"}, {"destinations.csv", dests, EntryOptions{0100644, "secret"}}}, "Failed to read ZIP entry 1: the entry is encrypted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(imp::read_import_archive(archive(c.entries))), c.expected) << c.what;
    }
}

TEST(DictionaryImportArchive, BrokenArchivesAndCaps) {
    // Compares the start alone, as the rest of the message is the archive reader's own reason.
    EXPECT_TRUE(outcome(imp::read_import_archive(bytes("not a zip"))).starts_with("Failed to open ZIP archive: "));

    // A CRC-32 that does not match the data.
    Bytes broken = archive({{"destinations.csv", std::string(kDestinationsHeader) + std::string(3000, 'a')}});
    // Signature that opens a central directory record in a ZIP file. With one entry there is one
    // such record, behind the compressed data.
    const std::uint8_t central[] = {0x50, 0x4b, 0x01, 0x02};
    auto at = std::search(broken.begin(), broken.end(), std::begin(central), std::end(central));
    // Must be fatal: the next statement writes through the iterator, which would be out of range
    // if the signature were not found.
    ASSERT_NE(at, broken.end());
    // The CRC-32 field starts 16 bytes into the record, after the signature (4 bytes) and six
    // two-byte fields. XOR with 0xff changes every bit of its first byte, so the stored value is
    // sure to differ.
    at[16] ^= 0xff;
    EXPECT_EQ(outcome(imp::read_import_archive(broken)), "Failed to read ZIP entry 'destinations.csv': Invalid checksum");

    // The byte cap counts what the CSV entries inflate to, together.
    const Bytes two = archive({{"destinations.csv", std::string(kDestinationsHeader)}, {"memberships.csv", std::string(kMembershipsHeader)}});
    // The headers are 34 and 46 bytes long, 80 together. A cap of 80 lets both through; at 79 the
    // first entry still fits and the second runs over, which is why the error names
    // memberships.csv.
    const std::uint64_t total = kDestinationsHeader.size() + kMembershipsHeader.size();
    EXPECT_EQ(outcome(imp::read_import_archive(two, {.bytes = total})), "dm");
    const std::string over = outcome(imp::read_import_archive(two, {.bytes = total - 1}));
    EXPECT_TRUE(over.starts_with("Failed to read ZIP entry 'memberships.csv': ")) << over;
    // Entries that are not CSV files are never inflated, so they count nothing.
    const Bytes with_text = archive({{"big.txt", std::string(5000, 'x')}, {"destinations.csv", std::string(kDestinationsHeader)}});
    // The cap equals the size of the one CSV entry, so counting even a single byte of big.txt
    // would make this fail.
    EXPECT_EQ(outcome(imp::read_import_archive(with_text, {.bytes = kDestinationsHeader.size()})), "d");
    // The entry cap.
    EXPECT_EQ(outcome(imp::read_import_archive(two, {.entries = 1})), "ZIP archive has 2 entries, more than the limit of 1");
}

// The extension picks the route, in any letter case: .zip goes to the archive reader, other files
// to CSV recognition. CSV text named .zip therefore fails as an archive and is not tried as CSV,
// while a .txt file is accepted if its header fits.
TEST(DictionaryImportLoad, PickedFiles) {
    using lib_utils::file_loader::LoadedFile;
    struct Case {
        const char* path;
        Bytes content;
        // Compared as a prefix, since the text after "Failed to open ZIP archive: " comes from the
        // archive reader.
        std::string expected;  // "source: d/m" or the error
    };
    const Bytes zip = archive({{"destinations.csv", std::string(kDestinationsHeader)}});
    const std::vector<Case> cases{
        {"/tmp/bundle.ZIP", zip, "bundle.ZIP: d"},
        {"/tmp/memberships.csv", {}, "memberships.csv: m"},
        {"/tmp/Export-Destinations.CSV", bytes("a,b\n"), "Export-Destinations.CSV: d"},
        {"/tmp/destinations.txt", bytes(kDestinationsHeader), "destinations.txt: d"},
        {"/tmp/destinations.txt", bytes("a\n"), not_recognized("its first row names \"a\"")},
        {"/tmp/bundle.zip", bytes(kDestinationsHeader), "Failed to open ZIP archive: "},
    };
    for (const Case& c : cases) {
        auto r = imp::load_destination_import(LoadedFile{c.path, c.content});
        std::string got;
        if (r) {
            // The source name is the file name without its folder, in the letter case it was
            // picked with.
            got = r->source_name + ": " + (r->payloads.destinations_csv ? "d" : "") + (r->payloads.memberships_csv ? "m" : "");
        } else {
            got = r.error().message;
        }
        EXPECT_TRUE(got.starts_with(c.expected)) << c.path << ": " << got;
    }
    // The loader's own failures pass through unchanged.
    auto unread = imp::load_destination_import(
        std::unexpected(lib_utils::Error("Can't open the file gone.csv: No such file or directory")));
    // The function takes the loader's result, value or error, so a failed read can be handed over
    // without a check by the caller.
    ASSERT_FALSE(unread.has_value());
    EXPECT_EQ(unread.error().message, "Can't open the file gone.csv: No such file or directory");
    // The bytes reach the payload unchanged, byte-order mark included.
    auto exact = imp::load_destination_import(LoadedFile{"/x/destinations.csv", bytes("\xEF\xBB\xBFid\n")});
    ASSERT_TRUE(exact.has_value());
    // Recognition skips the byte-order mark for its own reading but does not strip it from the
    // payload; the row reader has to cope with it later.
    EXPECT_EQ(*exact->payloads.destinations_csv, bytes("\xEF\xBB\xBFid\n"));
}

// A CSV file that is neither file says why: what its first row names, read as the
// rows are read, or the CSV reader's reason it cannot be read; and what is expected.
TEST(DictionaryImportLoad, UnrecognizedFilesSayWhatTheyHoldAndWhatIsExpected) {
    using lib_utils::file_loader::LoadedFile;
    struct Case {
        const char* what;
        std::string content;
        std::string why;
    };
    // Names are quoted here as written, "Name" and not "name", unlike the lower-case fields used
    // for matching. At most eight are listed: eleven columns give eight and "3 more". The long
    // name has 39 one-byte letters and then é, which fills bytes 40 and 41, so the cut falls
    // before it and not through it. The literal with \xDF is split in two because a following e
    // would be read as another hex digit.
    const std::vector<Case> cases{
        {"other columns", "Name;Level\nLab;L0\n", "its first row names \"Name\", \"Level\""},
        {"quoted, a delimiter inside", "\xEF\xBB\xBF\n\"Room, east\";\"Say \"\"hi\"\"\"\r\n",
         "its first row names \"Room, east\", \"Say \\\"hi\\\"\""},
        {"UTF-16 with its byte-order mark", std::string("\xFF\xFEi\0d\0,\0k\0", 10),
         "the file is UTF-16 text: save it as CSV UTF-8"},
        {"UTF-16 without a byte-order mark", std::string("i\0d\0,\0k\0\n\0", 10),
         "the file is UTF-16 text: save it as CSV UTF-8"},
        {"Windows-1252", "Stra\xDF" "e;Ebene\n", "invalid UTF-8 in field 1: the file must be saved as CSV UTF-8"},
        {"blank lines only", "\n \r\n;;;\n", "it is empty"},
        // The row named is the one recognition read, below empty rows.
        {"delimiters alone above other columns", ";;;\n,\nName;Level\n", "its first row names \"Name\", \"Level\""},
        {"no text", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10), "the file is not a text file: save it as CSV UTF-8"},
        {"UTF-16 big-endian", std::string("\0i\0d\0;\0k\0\n", 10), "the file is UTF-16 text: save it as CSV UTF-8"},
        {"many columns", "a,b,c,d,e,f,g,h,i,j,k\n",
         "its first row names \"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\" and 3 more"},
        {"a long name cut at a character", std::string(39, 'x') + "\u00e9tage,b\n",
         "its first row names \"" + std::string(39, 'x') + "\"…, \"b\""},
    };
    for (const Case& c : cases) {
        // The name export.csv matches no name rule, so the content alone decides.
        const auto r = imp::load_destination_import(LoadedFile{"/tmp/export.csv", bytes(c.content)});
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error().message, not_recognized(c.why)) << c.what;
    }
    // A hierarchy or hidden file picked on its own says so, not what its row names.
    for (const char* path : {"/tmp/hierarchy.csv", "/tmp/.destinations.csv"}) {
        const auto r = imp::load_destination_import(LoadedFile{path, bytes("id,kind,msg_mode,msg\n")});
        ASSERT_FALSE(r.has_value()) << path;
        EXPECT_EQ(r.error().message, not_recognized("it is a hidden or hierarchy file, which is never read")) << path;
    }
}

// A spreadsheet's file as a user imports it, from the picked bytes to the plan the
// dialog shows: on its own and inside a ZIP bundle.
TEST(DictionaryImportToPlan, SpreadsheetFilesFromBytesToPlan) {
    using lib_utils::file_loader::LoadedFile;
    struct Case {
        const char* what;
        std::string content;
        std::string expected;  // the plan, or why the file is not recognised
    };
    // The explicit length is the mark's 2 bytes plus 8 characters of 2 bytes each, 18 in all;
    // without it the string would end at the first NUL.
    const std::string utf16_le = std::string("\xFF\xFE" "i\0d\0;\0k\0i\0n\0d\0\n\0", 18);
    std::string many_rows = "id,kind,msg_mode,msg\n";
    // The <= writes one row more than the limit, the smallest file that has to be refused. At 9
    // bytes a row this is about 9 MB, which the archive's byte cap must admit for the bundled run.
    for (std::size_t i = 0; i <= lib_model::dest_dict::csv::kMaxImportRows; ++i) many_rows += ",d,t,Lab\n";
    // Expected text is "created destinations/groups" followed by any diagnostics. Row numbers in
    // diagnostics count the header as row 1 and leave out empty rows above it: in the decimal
    // comma case the bad value stands on the third line of the file and is reported as row 2. A
    // closing row of commas alone adds neither a destination nor a diagnostic.
    const std::vector<Case> cases{
        {"as exported", "id;kind;msg_mode;msg\n;d;t;Lab\n;g;t;Zone\n", "created 1/1"},
        {"a blank first line", "   \nid;kind;msg_mode;msg\n;d;t;Lab\n;g;t;Zone\n", "created 1/1"},
        {"a first row of semicolons", ";;;\r\nid;kind;msg_mode;msg\r\n;d;t;Lab\r\n", "created 1/0"},
        {"a first row of commas", ",,,,\nid,kind,msg_mode,msg\n,d,t,Lab\n,,,\n", "created 1/0"},
        {"a mark and a blank line", "\xEF\xBB\xBF\r\n\r\nid\tkind\tmsg_mode\tmsg\r\n\td\tt\tLab\r\n", "created 1/0"},
        {"a decimal comma", "\nid;kind;msg_mode;msg;signing_distance_m\n;d;t;Lab;12,5\n",
         "created 0/0, CSV row 2: invalid signing_distance_m '12,5': invalid float literal; numbers take a decimal "
         "point (12.5, not 12,5)"},
        {"UTF-16", utf16_le, "the file is UTF-16 text: save it as CSV UTF-8"},
        {"no text", std::string("id;kind\n\0\x01\0\0", 12), "the file is not a text file: save it as CSV UTF-8"},
        // An empty top row written with quoting on.
        {"a first row of quoted blanks", "\"\",\"\",\"\"\nid,kind,msg_mode,msg\n,d,t,Lab\n", "created 1/0"},
        {"quoted blanks above a semicolon header", "\xEF\xBB\xBF\"\"\r\n\" \";\"\"\r\nid;kind;msg_mode;msg\r\n;d;t;Lab\r\n",
         "created 1/0"},
        {"a weight with a decimal comma", "id;kind;msg_mode;msg;weight\n;d;t;Lab;12,5\n",
         "created 0/0, CSV row 2: invalid weight '12,5': invalid digit found in string; a weight is a whole number "
         "(12, not 12,5)"},
        {"more rows than an import reads", many_rows,
         "created 0/0, The destinations CSV has more than 1000000 rows, the most an import reads"},
    };
    model_fixture::SmallModel model;
    // Folds a refused load and a finished plan into one string. Each diagnostic is appended, so an
    // unexpected one fails a case even if the counts are right.
    const auto planned = [&](const DestinationImportLoadResult& loaded) -> std::string {
        if (!loaded) return loaded.error().message;
        const auto plan = imp::build_import_plan(model.model, *loaded, true, false);
        std::string out = fmt::format("created {}/{}", plan.destinations_created, plan.groups_created);
        for (const auto& d : plan.diagnostics) out += ", " + d.message;
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tells the two sorts of case apart by their expected text: a plan begins with "created",
        // anything else is a reason that still needs the wording of a lone file or of an archive
        // around it.
        const bool refused = !c.expected.starts_with("created");
        EXPECT_EQ(planned(imp::load_destination_import(LoadedFile{"/tmp/export.csv", bytes(c.content)})),
                  refused ? not_recognized(c.expected) : c.expected);
        // The same content again as an archive entry, behind a text file that must be passed over.
        // The error then names the entry with its folder.
        const Bytes zip = archive({{"readme.txt", "x"}, {"sheets/export.csv", c.content}});
        EXPECT_EQ(planned(imp::load_destination_import(LoadedFile{"/tmp/bundle.zip", zip})),
                  refused ? not_in_archive("\"sheets/export.csv\": " + c.expected) : c.expected);
    }
}

// A header line of more fields than a row of the import may have keeps that many and
// one more, whether the row reader reads it or it is split as it stands (a quote left
// open): the memory recognition takes stays bounded.
TEST(DictionaryImportRecognition, AHeaderOfTooManyFieldsKeepsABoundedNumber) {
    std::string many;
    // Gives 40,001 fields with the leading id. The test has meaning as long as kMaxImportFields
    // stays well below that; a higher limit needs a longer header here.
    for (int i = 0; i < 40'000; ++i) many += ",a";
    // The second header opens a quote that is not closed, which forces the fallback of splitting
    // the line as it stands. Both ways must stop at the same number of fields.
    for (const std::string& header : {"id" + many, "\"id" + many}) {
        const auto fields = imp::csv_header_fields(bytes(header + "\n,d,t,Lab\n"));
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(fields->size(), lib_model::dest_dict::csv::kMaxImportFields + 1);
    }
}

// Every record after the header of a dictionary file, as its row or its error.
template <class RowReader>
std::vector<std::string> read_rows(std::string_view file) {
    // The reader works on the caller's text, which has to stay alive for the whole loop.
    RowReader reader(file);
    std::vector<std::string> out;
    // An empty result from next() ends the file. A record that holds an error does not: its
    // message takes the row's place in the list, so two files compare equal only if they fail at
    // the same rows too.
    while (auto record = reader.next()) {
        out.push_back(record->value ? lib_model::dest_dict::csv::debug_text(*record->value)
                                    : record->value.error().message);
    }
    return out;
}

// The planner's own dictionary export, as written and as a spreadsheet saves it again
// with every cell quoted (a byte-order mark, CRLF): both files are recognised by their
// header whatever their names, and their rows read the same.
TEST(DictionaryImportRecognition, OwnExportWithEveryCellQuoted) {
    namespace model = lib_model::dest_dict::model;
    namespace csv = lib_model::dest_dict::csv;
    // The messages contain a comma, double quotes and a semicolon, so under some delimiters a cell
    // needs quoting even in the plain export. One message is an integer and one destination has a
    // level, to vary the columns filled.
    model::DestinationDictionary dictionary;
    const auto text = [](const char* t) { return model::MessageAtom{model::MessageAtomMode::Text, t, std::nullopt}; };
    model::Destination lab;
    lab.msg = text("Lab, east wing");
    lab.msg_1 = text("Say \"hi\"");
    const auto lab_id = dictionary.insert_destination(lab);
    model::Destination desk;
    desk.msg = model::MessageAtom{model::MessageAtomMode::Integer, "12", 12};
    desk.level_code = "L1";
    const auto desk_id = dictionary.insert_destination(desk);
    model::DestinationGroup wards;
    wards.msg = text("Wards; north");
    const auto wards_id = dictionary.insert_group(wards);
    // The group comes first and its member second. Both destinations join the one group, which
    // makes the two membership rows expected below.
    dictionary.add_membership({wards_id, lab_id});
    dictionary.add_membership({wards_id, desk_id});

    // Every record again with every cell quoted.
    const auto quote_all = [](std::string_view file, char delimiter) {
        lib_utils::csv::Reader reader(file, {.delimiter = delimiter});
        lib_utils::csv::Writer writer({.delimiter = delimiter,
                                       .quoting = lib_utils::csv::Quoting::Always,
                                       .record_end = lib_utils::csv::RecordEnd::CrLf,
                                       .byte_order_mark = true});
        while (auto record = reader.next()) {
            EXPECT_TRUE(record->fields.has_value());
            // Keeps a failed record from being dereferenced; the EXPECT before it has already
            // reported the failure and lets the loop go on.
            if (record->fields) {
                EXPECT_TRUE(writer.write_record(*record->fields).has_value());
            }
        }
        // finish() is called on the moved writer, which must not be used afterwards.
        auto out = std::move(writer).finish();
        EXPECT_TRUE(out.has_value());
        return out ? *out : std::string();
    };
    for (const char delimiter : {',', ';', '\t', '|'}) {
        // Prints the character code, as a tab would be invisible in the trace: 44, 59, 9 and 124
        // for the four delimiters.
        SCOPED_TRACE(fmt::format("delimiter {}", static_cast<int>(delimiter)));
        const auto files = csv::destination_dictionary_export_files(dictionary, {}, "P", "-dd", delimiter, false);
        ASSERT_TRUE(files.has_value());
        // The order is relied on from here on: destinations at 0, memberships at 1.
        ASSERT_EQ(files->size(), 2u);
        const std::string quoted_destinations = quote_all(files->at(0).bytes, delimiter);
        const std::string quoted_memberships = quote_all(files->at(1).bytes, delimiter);
        // Makes sure the rewritten file really differs from the export. Without the mark and the
        // quotes, the comparisons below would set like against like.
        ASSERT_TRUE(quoted_destinations.starts_with("\xEF\xBB\xBF\"id\"")) << quoted_destinations;

        EXPECT_EQ(kind_text(imp::classify_destination_import_csv("export.csv", bytes(files->at(0).bytes))),
                  "destinations");
        EXPECT_EQ(kind_text(imp::classify_destination_import_csv("export.csv", bytes(quoted_destinations))),
                  "destinations");
        EXPECT_EQ(kind_text(imp::classify_destination_import_csv("export.csv", bytes(files->at(1).bytes))),
                  "memberships");
        EXPECT_EQ(kind_text(imp::classify_destination_import_csv("export.csv", bytes(quoted_memberships))),
                  "memberships");

        // Two destinations and one group share this file, hence three rows; the header is not
        // among them. The fixed count also keeps two empty lists from passing as equal.
        const auto destination_rows = read_rows<csv::DestinationCsvImportReader>(files->at(0).bytes);
        EXPECT_EQ(destination_rows.size(), 3u);
        EXPECT_EQ(read_rows<csv::DestinationCsvImportReader>(quoted_destinations), destination_rows);
        const auto membership_rows = read_rows<csv::DestinationHierarchyCsvImportReader>(files->at(1).bytes);
        EXPECT_EQ(membership_rows.size(), 2u);
        EXPECT_EQ(read_rows<csv::DestinationHierarchyCsvImportReader>(quoted_memberships), membership_rows);

        // The same files picked in an archive under names that say nothing.
        EXPECT_EQ(outcome(imp::read_import_archive(
                      archive({{"sheet1.csv", quoted_destinations}, {"sheet2.csv", quoted_memberships}}))),
                  "dm");
    }
}

// Polling has three endings: with nothing sent yet the receiver stays in place, with a result or a
// lost loader it is cleared. Clearing matters because a receiver left behind would be polled again
// and a lost loader reported each time.
TEST(DictionaryImportPoll, PendingResultErrorAndLoaderGone) {
    using Receiver = lib_utils::Receiver<DestinationImportLoadResult>;
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    const std::string target = "lib_gui::model::dest_dict_editor";
    {
        // Without a load under way, polling must return nothing and must not touch the missing
        // receiver.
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
        // The payload is handed out once; the receiver is gone right after it.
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
        {"failed", "ZIP archive contains multiple memberships CSV files",
         "ERROR|" + target +
             "|Failed to read destination dictionary import bundle: ZIP archive contains multiple memberships CSV files"},
        {"loader gone", std::nullopt, "ERROR|" + target + "|Destination dictionary import loader disconnected"},
    };
    for (const Case& c : cases) {
        // Each case compares the complete log, so lines from the case before have to be removed.
        log.clear();
        auto channel = lib_utils::channel<DestinationImportLoadResult>();
        std::optional<Receiver> pending(std::move(channel.second));
        {
            // The sender is moved into this inner scope so that it is destroyed at the closing
            // brace, before the poll. With nothing sent, that is the disconnect being tested. With
            // an error sent first, the error must still come out, and not the disconnect message.
            auto sender = std::move(channel.first);
            if (c.error) {
                ASSERT_TRUE(sender.send(std::unexpected(lib_utils::Error(*c.error))));
            }
        }
        EXPECT_EQ(imp::poll_import_load_result(pending), std::nullopt) << c.what;
        EXPECT_FALSE(pending.has_value()) << c.what;
        // The whole list is compared, which also rules out a second line for the same failure.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged}) << c.what;
    }
}

// A cancelled panel starts no loader and shows no error; a picked file is read on the
// loader and its result arrives over the receiver, followed by the wake.
TEST(DictionaryImportStart, ACancelledPanelLoadsNothingAndAPickedFileArrives) {
    auto dialogs = std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    // The test keeps its own pointer to the installed dialogs, so it can set the next answer
    // between two starts.
    lib_utils::file_dialog::install_file_dialogs(dialogs);
    auto& log = lib_utils::test_help::CaptureLogger::install_for_this_thread();
    // Atomic because the wake may be called from the loader's thread while this thread holds the
    // counter.
    std::atomic<int> wakes = 0;
    const auto wake = [&wakes] { ++wakes; };

    // The answer has to be set before the start that asks for it; nullopt stands for a cancelled
    // panel.
    dialogs->answer(std::nullopt);
    EXPECT_FALSE(imp::start_destination_import("CSV", wake).has_value());
    // Cancelling is logged at DEBUG, unlike the ERROR lines of a failed load, and no receiver is
    // returned.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"DEBUG|lib_gui::model::dest_dict_editor|Failed to read destination "
                                                    "dictionary import bundle: No file path provided."});
    EXPECT_EQ(wakes.load(), 0);

    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("ovx-dict-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "destinations.csv";
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // loader opens it. Binary mode keeps the line break as it is.
    std::ofstream(file, std::ios::binary) << kDestinationsHeader;
    dialogs->answer(file);
    auto started = imp::start_destination_import("CSV", wake);
    ASSERT_TRUE(started.has_value());
    // Blocks until the loader delivers, so no polling loop or sleep is needed.
    auto received = started->recv();
    ASSERT_TRUE(received.has_value());
    // Two layers are checked in turn: the channel delivered something, then what it delivered is a
    // payload and not a load error.
    ASSERT_TRUE(received->has_value()) << received->error().message;
    EXPECT_EQ((*received)->source_name, "destinations.csv");
    EXPECT_EQ((*received)->payloads.destinations_csv, bytes(kDestinationsHeader));
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // cannot fail the test.
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace

}  // namespace dictionary_import_test
