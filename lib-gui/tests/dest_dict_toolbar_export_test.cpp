// The dictionary toolbar's filter rules and the ZIP exports it runs: archive names,
// entries, their order, bytes, modes and times.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib_gui/editors/dest_dict_editor/dictionary_export.hpp"
#include "lib_gui/editors/dest_dict_editor/table_chrome.hpp"
#include "lib_gui/editors/dest_dict_editor/table_render.hpp"
#include "lib_gui/editors/dest_dict_editor/toolbar.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/dest_dict/csv/templates.hpp"
#include "lib_model/testing/dest_dict_fixture.hpp"
#include "lib_utils/zip_archive.hpp"

namespace dest_dict_toolbar_export_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;
using dde::ActivityFilter;
using dde::AttachedFilter;
using dde::BoundedFilter;
using dde::DictionaryExportKind;

// Each row fills a fresh editor state, asks whether a filter is active, clears the state and asks
// again. Every row that expects true sets exactly one filter, so a filter forgotten by the check
// or by the clearing fails under its own name in the trace.
TEST(DictionaryToolbar, FiltersActiveAndCleared) {
    struct Case {
        const char* what;
        std::string search;
        std::set<std::string> levels;
        ActivityFilter activity;
        AttachedFilter attached;
        BoundedFilter bounded;
        bool active;
    };
    // A search of blanks and tabs counts as no filter, while " lab" counts although it starts with
    // a blank.
    const std::vector<Case> cases{
        {"nothing", "", {}, ActivityFilter::All, AttachedFilter::All, BoundedFilter::All, false},
        {"blank search", " \t ", {}, ActivityFilter::All, AttachedFilter::All, BoundedFilter::All, false},
        {"search", " lab", {}, ActivityFilter::All, AttachedFilter::All, BoundedFilter::All, true},
        {"a level", "", {"L1"}, ActivityFilter::All, AttachedFilter::All, BoundedFilter::All, true},
        {"active only", "", {}, ActivityFilter::Active, AttachedFilter::All, BoundedFilter::All, true},
        {"detached only", "", {}, ActivityFilter::All, AttachedFilter::Detached, BoundedFilter::All, true},
        {"bound only", "", {}, ActivityFilter::All, AttachedFilter::All, BoundedFilter::Bound, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dde::DestinationDictionaryEditorState s;
        s.search_text = c.search;
        s.level_filter = c.levels;
        s.activity_filter = c.activity;
        s.attached_filter = c.attached;
        s.bounded_filter = c.bounded;
        EXPECT_EQ(dde::any_filter_active(s), c.active);
        dde::clear_filters(s);
        EXPECT_FALSE(dde::any_filter_active(s));
        // The search text is checked on its own because a blank search already counts as inactive:
        // in the " \t " row the check above would pass even if the text had been left in place.
        EXPECT_TRUE(s.search_text.empty());
    }
}

// Starts each filter at All and feeds every answer back in, so three steps must visit both
// narrowing states and return to All. The expected vectors fix the direction of the cycle as well
// as its members.
TEST(DictionaryToolbar, FilterButtonsCycle) {
    lib_gui::testing::Headless gui;
    const auto activity = dde::activity_filter_states(gui.ctx());
    const auto attached = dde::attached_filter_states(gui.ctx());
    const auto bounded = dde::bounded_filter_states(gui.ctx());
    std::vector<ActivityFilter> seen_activity;
    ActivityFilter a = ActivityFilter::All;  // a new editor's value
    // The assignment inside push_back both records the new value and makes it the start of the
    // next step.
    for (int i = 0; i < 3; ++i) seen_activity.push_back(a = lib_gui::widgets::next_state_value<ActivityFilter>(activity, a));
    EXPECT_EQ(seen_activity, (std::vector{ActivityFilter::Active, ActivityFilter::Inactive, ActivityFilter::All}));
    std::vector<AttachedFilter> seen_attached;
    AttachedFilter t = AttachedFilter::All;
    for (int i = 0; i < 3; ++i) seen_attached.push_back(t = lib_gui::widgets::next_state_value<AttachedFilter>(attached, t));
    EXPECT_EQ(seen_attached, (std::vector{AttachedFilter::Attached, AttachedFilter::Detached, AttachedFilter::All}));
    std::vector<BoundedFilter> seen_bounded;
    BoundedFilter b = BoundedFilter::All;
    for (int i = 0; i < 3; ++i) seen_bounded.push_back(b = lib_gui::widgets::next_state_value<BoundedFilter>(bounded, b));
    EXPECT_EQ(seen_bounded, (std::vector{BoundedFilter::Bound, BoundedFilter::Unbound, BoundedFilter::All}));
    // The narrowing states are drawn in the warning colour.
    const auto warn = gui.ctx().visuals().warn_fg_color;
    // These indexes are positions in the state lists, not enum values. Moving entries within a
    // list can break these checks even where the cycle above still comes out the same, so change
    // both together.
    EXPECT_EQ(activity[0].color, warn);
    EXPECT_EQ(attached[1].color, warn);
    EXPECT_EQ(bounded[1].color, warn);
}

// Collects one string for every column and compares the whole list, so adding, removing or moving
// a column fails here until the expected list follows. Columns 4 to 7 carry hints, counting from
// 0.
TEST(DictionaryTableChrome, HeaderHints) {
    std::vector<std::string> hints;
    for (std::size_t column = 0; column < dde::kColumnCount; ++column) {
        const auto& hint = dde::dictionary_column(column).hint;
        // A column without a hint still adds a "-", which keeps every later hint at its own
        // column's position.
        hints.emplace_back(hint ? hint->view() : "-");
    }
    EXPECT_EQ(hints, (std::vector<std::string>{"-", "-", "-", "-", "destination-weight-hint",
                                               "destination-signing-distance-hint", "group-expand-threshold-hint",
                                               "group-ambiguity-override-hint", "-", "-"}));
}

// Reads two bytes, low byte first, which is how ZIP headers store their numbers: 0x34 0x12 gives
// 0x1234. The shift binds tighter than the "or", so only the second byte is moved. Nothing checks
// the length here, so the caller must pass an offset with two bytes left.
std::uint16_t export_u16_at(const lib_utils::Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(DictionaryExport, NamesAreCleanedAndFollowTheStemAndSuffix) {
    struct Case {
        const char* what;
        std::optional<std::filesystem::path> project;
        std::string suffix;
        DictionaryExportKind kind;
        std::string archive;
        std::vector<std::string> entries;
    };
    // The base name is the project file's stem, or "ovx-project" without a file, followed by the
    // suffix. "-template" goes into the archive's name only, not into its entries. In the last row
    // both slashes, the backslash and the line feed each become "_", so "/../x\y" plus a line feed
    // turns into "_.._x_y_"; the dots stay, but with no separator left they are just part of a
    // name.
    const std::vector<Case> cases{
        {"never saved", std::nullopt, "-dd", DictionaryExportKind::Bundle, "ovx-project-dd.zip",
         {"ovx-project-dd-destinations.csv", "ovx-project-dd-memberships.csv"}},
        {"saved, empty suffix", std::filesystem::path("/plans/Hospital.ovx"), "", DictionaryExportKind::Bundle,
         "Hospital.zip", {"Hospital-destinations.csv", "Hospital-memberships.csv"}},
        {"template", std::filesystem::path("/plans/Hospital.ovx"), "-dd", DictionaryExportKind::Template,
         "Hospital-dd-template.zip", {"Hospital-dd-destinations.csv", "Hospital-dd-memberships.csv", "instructions.txt"}},
        {"a suffix that would climb out", std::nullopt, "/../x\\y\n", DictionaryExportKind::Bundle,
         "ovx-project_.._x_y_.zip", {"ovx-project_.._x_y_-destinations.csv", "ovx-project_.._x_y_-memberships.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dest_dict_fixture::Dictionary f;
        (void)f.destination("d1", "Lab");
        f.model.file_path = c.project;
        lib_settings::settings::Settings settings;
        settings.user.destination_dictionary_suffix = c.suffix;
        auto collected = dde::collect_dictionary_export(f.model, settings, c.kind);
        ASSERT_TRUE(collected.has_value());
        EXPECT_EQ(collected->archive_name, c.archive);
        // The start path is the project's own path, so a project that was never saved must give
        // none.
        EXPECT_EQ(collected->start_path, c.project);
        std::vector<std::string> names;
        for (const auto& file : collected->files) names.push_back(file.name);
        // Comparing the whole vector fixes the order too: destinations, then memberships, then the
        // instructions where the template has them.
        EXPECT_EQ(names, c.entries);
    }
}

// Zips a one-destination template export and unpacks it again, once with the byte order mark and
// once without, comparing every entry with the file it was made from.
TEST(DictionaryExport, ArchiveReadsBackWithItsOrderBytesModesAndTime) {
    dest_dict_fixture::Dictionary f;
    (void)f.destination("d1", "Lab");
    lib_settings::settings::Settings settings;
    settings.user.csv_delimiter = ';';
    for (const bool bom : {true, false}) {
        SCOPED_TRACE(bom);
        settings.user.csv_include_utf8_bom = bom;
        auto collected = dde::collect_dictionary_export(f.model, settings, DictionaryExportKind::Template);
        ASSERT_TRUE(collected.has_value());
        // A separate copy to compare with, so the checks below don't depend on what the zip call
        // does with the collected files.
        const auto files = collected->files;
        // A fixed moment instead of the clock, so the time and date fields in the header are known
        // in advance.
        const lib_utils::zip::DosDateTime at = lib_utils::zip::dos_date_time_utc(1709214359);
        auto archive = dde::zip_dictionary_export(collected->files, at, DictionaryExportKind::Template);
        ASSERT_TRUE(archive.has_value());
        // The archive begins with the first entry's local header, where the compression method is
        // at offset 8, the time at 10 and the date at 12. These three checks therefore cover the
        // first entry only.
        EXPECT_EQ(export_u16_at(*archive, 8), 8);  // Deflate
        EXPECT_EQ(export_u16_at(*archive, 10), at.time);
        EXPECT_EQ(export_u16_at(*archive, 12), at.date);
        auto reader = lib_utils::zip::ZipReader::open(*archive);
        ASSERT_TRUE(reader.has_value());
        // This has to be an ASSERT: the loop uses the same index for the reader and for `files`,
        // so the counts must agree before it runs.
        ASSERT_EQ(reader->entry_count(), files.size());
        for (std::uint64_t i = 0; i < files.size(); ++i) {
            const auto info = reader->entry(i);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->name, files[i].name);
            EXPECT_EQ(info->kind, lib_utils::zip::EntryKind::File);
            const auto bytes = reader->read(i, 1'000'000);
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), files[i].bytes);
        }
        const auto first = reader->read(0, 1'000'000);
        // Comparing with `bom` tests both directions: the mark EF BB BF must be there when asked
        // for and absent otherwise. The size test comes first so that a shorter file is not
        // indexed past its end.
        EXPECT_EQ(first->size() >= 3 && (*first)[0] == 0xEF && (*first)[1] == 0xBB && (*first)[2] == 0xBF, bom);
        // Finding a semicolon shows that the delimiter from the settings reached the CSV writer.
        EXPECT_NE(std::string(first->begin(), first->end()).find(';'), std::string::npos);
        // Entry 2 is the instructions file, which only the template kind has. The text must match
        // exactly in both passes, so the byte order mark setting must not add a mark to it.
        const auto instructions = reader->read(2, 1'000'000);
        EXPECT_EQ(std::string(instructions->begin(), instructions->end()),
                  lib_model::dest_dict::csv::destination_dictionary_template_instructions());
    }
}

// A dictionary for the export: `destinations` destinations (messages that need quotes,
// numbers, other scripts), a group for every 20 of them with 12 members each, and a
// few hierarchy rows.
void fill_export_dictionary(dest_dict_fixture::Dictionary& f, int destinations) {
    // The texts hold a comma, quotes, blanks at both ends and non-ASCII letters, so the CSV writer
    // has to quote and to handle characters of several bytes.
    const std::vector<std::string> words{"Ward", "Clinic, east", "Lab \"B\"", " Ärztezimmer ", "放射科", "Room 12"};
    std::vector<lib_model::DestinationId> ids;
    // The words rotate and the number varies so that neighbouring rows differ, yet every run gives
    // the same data: i = 1 gives "Clinic, east 919", since 7919 % 1000 is 919.
    for (int i = 1; i <= destinations; ++i) {
        const auto id =
            f.destination(fmt::format("d{}", i), fmt::format("{} {}", words[i % words.size()], i * 7919 % 1000));
        // Every fifth destination gets a number message from -40 to 56 and a signing distance in
        // quarter metres. For i = 5 these are -35 and 1.25.
        if (i % 5 == 0) {
            auto& d = f.dictionary().destinations.at(id);
            d.msg = {dest_dict_fixture::MessageAtomMode::Integer, "n", i % 97 - 40};
            d.signing_distance_m = static_cast<float>(i % 50) / 4.0f;
        }
        ids.push_back(id);
    }
    std::vector<lib_model::DestinationGroupId> groups;
    // There is at least one group even without destinations: 0 and 3 destinations give one group,
    // 40 give two, 12'000 give 600.
    for (int g = 1; g <= std::max(1, destinations / 20); ++g) {
        groups.push_back(f.group(fmt::format("g{}", g), fmt::format("Group {}", words[g % words.size()])));
        // The emptiness test also keeps the modulo from dividing by zero. With only 3 destinations
        // the 12 picks wrap round, so the same pairs are passed again.
        for (int m = 0; m < 12 && !ids.empty(); ++m) f.member(groups.back(), ids[(g * 31 + m * 17) % ids.size()]);
    }
    // This row needs a second group, so it appears from 40 destinations on. An empty dictionary
    // gets neither of the two hierarchy rows.
    if (groups.size() > 1) f.hierarchy(groups[0], dest_dict_fixture::DestinationNodeRef::group(groups[1]));
    if (!ids.empty()) f.hierarchy(groups[0], dest_dict_fixture::DestinationNodeRef::destination(ids.back()));
}

// The export as the planner runs it (the destinations CSV compressed while its later
// rows are written, the memberships CSV made meanwhile) gives the archive of the files
// made first and zipped after, byte for byte, with the same names: small and empty
// dictionaries, one whose destinations file runs to many pieces, both kinds, several
// delimiters, marks and suffixes.
TEST(DictionaryExport, WrittenWhileCompressedIsTheArchiveOfTheFilesMadeFirst) {
    struct Case {
        const char* what;
        int destinations;
        char delimiter;
        bool bom;
        std::string suffix;
    };
    const std::vector<Case> cases{
        {"empty", 0, ',', false, "-dd"},
        {"empty, marked", 0, ';', true, "-dd"},
        {"small", 3, ',', false, "-dd"},
        {"small, semicolons, marked", 40, ';', true, ""},
        {"many pieces", 12'000, ',', false, "-dd"},
        {"many pieces, tabs, marked", 12'000, '\t', true, "/x"},
    };
    // Both ways of exporting get this same time; otherwise the headers could differ and the byte
    // comparison would fail for no good reason.
    const lib_utils::zip::DosDateTime at = lib_utils::zip::dos_date_time_utc(1'767'225'600);
    for (const Case& c : cases) {
        dest_dict_fixture::Dictionary f;
        fill_export_dictionary(f, c.destinations);
        lib_settings::settings::Settings settings;
        settings.user.csv_delimiter = static_cast<std::uint8_t>(c.delimiter);
        settings.user.csv_include_utf8_bom = c.bom;
        settings.user.destination_dictionary_suffix = c.suffix;
        for (const DictionaryExportKind kind : {DictionaryExportKind::Bundle, DictionaryExportKind::Template}) {
            SCOPED_TRACE(std::string(c.what) + (kind == DictionaryExportKind::Bundle ? ", bundle" : ", template"));
            auto collected = dde::collect_dictionary_export(f.model, settings, kind);
            ASSERT_TRUE(collected.has_value()) << collected.error().message;
            std::size_t csv_bytes = 0;
            for (const auto& file : collected->files) csv_bytes += file.bytes.size();
            if (c.destinations >= 12'000 && kind == DictionaryExportKind::Bundle) {
                // Guards the test data itself: 5 << 18 is 1'310'720 bytes, five pieces of 262'144.
                // If the rows ever became much shorter, the large cases could stop covering the
                // many-piece path without any other check noticing.
                EXPECT_GT(csv_bytes, std::size_t{5} << 18) << "fewer than five pieces";
            }
            // The plain way, collecting all files and then zipping them, makes the reference.
            const auto reference = dde::zip_dictionary_export(collected->files, at, kind);
            ASSERT_TRUE(reference.has_value()) << reference.error().message;

            auto started = dde::start_dictionary_export(f.model, settings, kind, at);
            ASSERT_TRUE(started.has_value()) << started.error().message;
            EXPECT_EQ(started->archive_name, collected->archive_name);
            EXPECT_EQ(started->start_path, collected->start_path);
            // Finishing works on the result of the start call and gets the same kind that was used
            // there.
            const auto archive = dde::finish_dictionary_export(*started, kind);
            ASSERT_TRUE(archive.has_value()) << archive.error().message;
            // Equal bytes ask for more than equal contents: the compressed data, entry order and
            // headers must match too, so cutting the input into pieces must not change the
            // compressed output.
            EXPECT_TRUE(*archive == *reference) << "not the archive of the files made first";
        }
    }
}

// A dictionary whose CSV cannot be written fails the export with the line the files
// made first give, and no archive.
TEST(DictionaryExport, WrittenWhileCompressedFailsAsTheFilesMadeFirst) {
    struct Case {
        const char* what;
        bool broken_message;
        char delimiter;
    };
    // 0xC3 opens a two-byte UTF-8 character, and here nothing follows it. The quote cannot be a
    // delimiter because CSV already uses it to enclose fields.
    const std::vector<Case> cases{
        {"a message that is not UTF-8", true, ','},
        {"a delimiter that cannot separate fields", false, '"'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dest_dict_fixture::Dictionary f;
        fill_export_dictionary(f, 5'000);
        // The broken message is added after 5'000 good destinations, so the failure does not
        // depend on a tiny dictionary.
        if (c.broken_message) (void)f.destination("d9000", "Bad \xC3");
        lib_settings::settings::Settings settings;
        settings.user.csv_delimiter = static_cast<std::uint8_t>(c.delimiter);
        const auto collected = dde::collect_dictionary_export(f.model, settings, DictionaryExportKind::Bundle);
        ASSERT_FALSE(collected.has_value());
        // The error has to come from the start call already, so there is nothing to finish. The
        // time passed is a blank one, as no archive comes of it.
        const auto started =
            dde::start_dictionary_export(f.model, settings, DictionaryExportKind::Bundle, lib_utils::zip::DosDateTime{});
        ASSERT_FALSE(started.has_value());
        // The start call puts its own prefix before the message that collecting gives, so a change
        // to the wording of either shows up here.
        EXPECT_EQ(started.error().message,
                  "Failed to export destination dictionary CSV bundle: " + collected.error().message);
    }
}

}  // namespace

}  // namespace dest_dict_toolbar_export_test
