// The sortable table's CSV and TSV texts, and its toolbar: export to a file and
// copy to the clipboard.

#include "lib_gui/toolkit/sorted_table/export.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <sstream>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/sorted_table/csv_text.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/files.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"
#include "table_test_source.hpp"

namespace table_export_test {

using lib_gui::sorted_table::ClipboardText;
using lib_gui::sorted_table::TableCsvOptions;
using lib_gui::sorted_table::TableCsvWriter;
using lib_gui::testing::Headless;
using namespace table_test;
namespace file_dialog = lib_utils::file_dialog;

namespace {

// Copies byte for byte without decoding, so a byte order mark or a replacement character stays
// visible to the comparison.
std::string text_of(const lib_utils::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

lib_utils::Bytes bytes_of(std::string_view text) { return lib_utils::Bytes(text.begin(), text.end()); }

// Binary mode keeps line endings as written. A file that can't be opened gives an empty string,
// not an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Keeps only the lines on the notice channel, in the order they were logged, so other log output
// can't upset the counts.
std::vector<std::string> notices(const lib_utils::test_help::CaptureLogger& log) {
    std::vector<std::string> out;
    for (const std::string& line : log.lines()) {
        if (line.find("|ovx.notice|") != std::string::npos) out.push_back(line);
    }
    return out;
}

// A headless table of three items with the toolbar's buttons, a scripted save
// panel and a clipboard in memory.
struct ToolbarFixture {
    Headless gui;
    // Shared with the installed service, so a test can queue answers and look at the panels shown
    // through the same object.
    std::shared_ptr<file_dialog::ScriptedFileDialogs> dialogs = std::make_shared<file_dialog::ScriptedFileDialogs>();
    std::shared_ptr<lib_utils::clipboard::MemoryClipboard> clipboard =
        std::make_shared<lib_utils::clipboard::MemoryClipboard>();
    // A reference to the installed logger; the fixture doesn't own it.
    lib_utils::test_help::CaptureLogger& log = lib_utils::test_help::CaptureLogger::install();
    ItemTable table;

    // The default items carry a tab and double quotes, the characters that put a field's quoting
    // to the test.
    explicit ToolbarFixture(std::vector<Item> items = {Item{"S1", "Lift\tA", 2, 3}, Item{"S2", "Exit \"B\"", 1, 5}})
        : table(ItemSource(std::move(items))) {
        file_dialog::install_file_dialogs(dialogs);
        lib_utils::clipboard::install_clipboard(clipboard);
        // Shows Code, Name and Count. Weight (column 2) is left out, and so it is missing from the
        // expected exports too.
        table.source().order = {0, 1, 3};
        // Draws once before any click, because the button rectangles are only known after a frame.
        // The log is then cleared so that a test sees only its own notices.
        frame();
        log.clear();
    }
    void frame() {
        gui.window_frame([&] { table.show_ui(gui.ctx()); });
    }
    void click_export() { click(seen().export_button); }
    void click_copy() { click(seen().copy_button); }
    // Refers to the record of the latest frame; its contents are replaced whenever the table is
    // drawn again.
    const Seen& seen() { return table.source().seen; }

private:
    // The click needs the table drawn in its own frames, or there would be no button under the
    // mouse to take it.
    void click(const ImRect& button) {
        gui.click(button.GetCenter(), [&] { table.show_ui(gui.ctx()); });
    }
};

}  // namespace

TEST(TableCsv, OneFormForEverySource) {
    struct Case {
        TableCsvOptions options;
        std::vector<std::vector<std::string>> records;
        std::string text;
    };
    const Case cases[] = {
        {{',', false}, {{"Code", "Name"}, {"S1", "Lift"}}, "\"Code\",\"Name\"\n\"S1\",\"Lift\"\n"},
        {{';', false}, {{"a", ""}, {"x;y", "say \"hi\""}}, "\"a\";\"\"\n\"x;y\";\"say \"\"hi\"\"\"\n"},
        // Tabs and line breaks stay inside the field's quotes.
        {{'\t', false}, {{"a\tb", "two\nlines"}}, "\"a\tb\"\t\"two\nlines\"\n"},
        {{',', true}, {{"Code"}}, "\xef\xbb\xbf\"Code\"\n"},
        // A field that is not UTF-8 is repaired, never the reason for an empty export.
        {{'\t', false}, {{"caf\xe9", "ok"}}, "\"caf\xef\xbf\xbd\"\t\"ok\"\n"},
        // Asked for, quotes only around a field that needs them; a repaired one too.
        {{',', false, lib_utils::csv::Quoting::WhenNeeded},
         {{"Level", "BoQ"}, {"L0, east", "say \"hi\""}, {"caf\xe9", ""}},
         "Level,BoQ\n\"L0, east\",\"say \"\"hi\"\"\"\ncaf\xef\xbf\xbd,\n"},
    };
    // Each case uses a new writer, since `finish` consumes it. The whole text is compared,
    // including the line break after the last record.
    for (const Case& c : cases) {
        TableCsvWriter writer(c.options);
        for (const auto& record : c.records) ASSERT_TRUE(writer.record(record));
        const auto text = std::move(writer).finish();
        ASSERT_TRUE(text);
        EXPECT_EQ(text_of(*text), c.text);
    }
    // The first record sets the number of fields: after two, a record of one is refused.
    TableCsvWriter uneven({',', false});
    ASSERT_TRUE(uneven.record(std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(uneven.record(std::vector<std::string>{"c"}));
    // A double quote can't be the delimiter, as it already encloses the fields; the first record
    // is refused.
    TableCsvWriter quote_delimiter({'"', false});
    EXPECT_FALSE(quote_delimiter.record(std::vector<std::string>{"a"}));
}

TEST(TableCsv, ClipboardTextHasNoByteOrderMarkAndIsRepaired) {
    const struct {
        std::string bytes;
        ClipboardText text;
    } cases[] = {
        {"\"a\"\t\"b\"\n", {"\"a\"\t\"b\"\n", false}},
        {"\xef\xbb\xbf\"a\"\n", {"\"a\"\n", false}},                       // the mark is dropped
        {"\xef\xbb\xbf\xef\xbb\xbf\"a\"\n", {"\xef\xbb\xbf\"a\"\n", false}},  // only the leading one
        {"\"caf\xe9\"\n", {"\"caf\xef\xbf\xbd\"\n", true}},                 // repaired, not emptied
        {"\xef\xbb\xbf\xff", {"\xef\xbf\xbd", true}},
        {"", {"", false}},
    };
    // The flag in the expected value tells whether bytes were replaced. Dropping the mark alone
    // leaves it false, while the lone byte ff after a mark becomes one replacement character and
    // sets it.
    for (const auto& c : cases) {
        EXPECT_EQ(lib_gui::sorted_table::tsv_clipboard_text(bytes_of(c.bytes)), c.text);
    }
}

TEST(TableToolbar, ExportWritesTheFileWithTheSourcesBytesAndSanitisedName) {
    ToolbarFixture f;
    lib_utils::test_help::TempDir dir;
    {
        auto* source = &f.table.source();
        source->file_name = "Level 1/2\t(east).csv";
        source->delimiter = ';';
        source->byte_order_mark = true;
    }
    // The answer is queued before the click, because the panel is asked for while the click is
    // handled.
    f.dialogs->answer(dir / "items.csv");
    f.click_export();

    const auto shown = f.dialogs->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].save);
    // The slash and the tab each become an underscore; spaces, brackets and the extension stay.
    EXPECT_EQ(shown[0].file_name, "Level 1_2_(east).csv");
    EXPECT_EQ(shown[0].filter, (file_dialog::FileFilter{"Comma-separated value files", {"csv"}}));
    EXPECT_EQ(shown[0].start_folder, std::nullopt);
    // The source's own settings reach the file: the mark comes first, semicolons separate the
    // fields, and the tab inside the name is kept. Without sort keys the rows stand in item order.
    EXPECT_EQ(read_file(dir / "items.csv"),
              "\xef\xbb\xbf\"Code\";\"Name\";\"Count\"\n\"S1\";\"Lift\tA\";\"3\"\n\"S2\";\"Exit \"\"B\"\"\";\"5\"\n");
    EXPECT_TRUE(notices(f.log).empty());
}

TEST(TableToolbar, CancelledOrFailedExports) {
    ToolbarFixture f;
    lib_utils::test_help::TempDir dir;

    // Cancelled: no file, no notice, the table as it was.
    const auto order = f.table.display_order();
    // No path stands for a user who closes the panel without choosing.
    f.dialogs->answer(std::nullopt);
    f.click_export();
    EXPECT_EQ(f.dialogs->shown().size(), 1u);
    EXPECT_TRUE(lib_utils::test_help::names_in(dir.path()).empty());
    EXPECT_TRUE(notices(f.log).empty());
    EXPECT_EQ(f.table.display_order(), order);

    // The source has nothing to export: no panel at all.
    f.table.source().fail_export = true;
    // The export text is asked for before the panel opens, so when the source fails the count of
    // panels stays at the one from the cancelled export.
    f.click_export();
    EXPECT_EQ(f.dialogs->shown().size(), 1u);
    f.table.source().fail_export = false;

    // A folder that does not exist, and a full disk: shown to the user.
    f.dialogs->answer(dir / "missing" / "items.csv");
    f.click_export();
    {
        // Eight bytes are fewer than the header record alone, so the write must fail. The limit
        // lasts only for this block.
        lib_utils::test_help::FileSizeLimit full_disk(8);
        // Without the limit in force the export would succeed and the checks below would test
        // nothing.
        ASSERT_TRUE(full_disk.applied());
        f.dialogs->answer(dir / "full.csv");
        f.click_export();
    }
    const auto shown = notices(f.log);
    // Two notices for four clicks: the cancelled export and the failing source add none.
    ASSERT_EQ(shown.size(), 2u);
    // A search limited to position 0 checks that the line starts with this text; the rest, with
    // the path, differs from run to run.
    EXPECT_EQ(shown[0].rfind("ERROR|ovx.notice|notice-operation-failed []: Can't write the file ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("missing/items.csv"), std::string::npos);
    EXPECT_NE(shown[1].find("full.csv"), std::string::npos);
    EXPECT_NE(shown[1].find("File too large"), std::string::npos) << shown[1];
    // Neither failure leaves anything behind: no partly written file, and no folder made for the
    // missing path.
    EXPECT_EQ(lib_utils::test_help::names_in(dir.path()), std::vector<std::string>{});
}

TEST(TableToolbar, CopyPutsTabSeparatedTextOnTheClipboardEachTime) {
    ToolbarFixture f;
    {
        auto* source = &f.table.source();
        source->delimiter = ';';         // the user's delimiter is not the copy's
        source->byte_order_mark = true;  // nor is the mark
    }
    f.click_copy();
    // The tab within the name stays inside its quotes, so it can't be taken for a field separator.
    const std::string expected = "\"Code\"\t\"Name\"\t\"Count\"\n\"S1\"\t\"Lift\tA\"\t\"3\"\n\"S2\"\t\"Exit \"\"B\"\"\"\t\"5\"\n";
    EXPECT_EQ(f.clipboard->text(), expected);
    f.click_copy();
    // The second copy has the same text but is still put on the clipboard, and it brings a notice
    // of its own.
    EXPECT_EQ(f.clipboard->history().size(), 2u);
    EXPECT_EQ(notices(f.log), (std::vector<std::string>(2, "INFO|ovx.notice|notice-tsv-copied []")));

    // A source error copies nothing and says nothing.
    f.table.source().fail_export = true;
    f.click_copy();
    EXPECT_EQ(f.clipboard->history().size(), 2u);
    EXPECT_EQ(notices(f.log).size(), 2u);
    // Copying never opens a save panel, whether it succeeds or fails.
    EXPECT_TRUE(f.dialogs->shown().empty());
}

TEST(TableToolbar, ButtonsOfAnEmptyTableCannotBeClicked) {
    // The source still works out the button rectangles without rows, so the clicks land on the
    // buttons and it is their disabled state that is tested.
    ToolbarFixture f(std::vector<Item>{});
    f.click_copy();
    f.click_export();
    EXPECT_TRUE(f.dialogs->shown().empty());
    EXPECT_EQ(f.clipboard->history().size(), 0u);
    EXPECT_TRUE(notices(f.log).empty());

    // Without export controls there are no buttons; without a toolbar no row at all.
    ToolbarFixture g;
    g.table.source().export_controls = false;
    g.frame();
    // The rectangle is computed from the label, not taken from a drawn button, so this needs no
    // button to be there.
    g.click_copy();
    EXPECT_EQ(g.clipboard->history().size(), 0u);
}

TEST(TableToolbar, CopyOfTextThatIsNotUtf8IsRepairedNotEmptied) {
    // The byte e9 followed by the end of the text is not valid UTF-8. It becomes one replacement
    // character, and the other fields are untouched.
    ToolbarFixture f({Item{"S1", "Caf\xe9", 1, 2}});
    f.click_copy();
    EXPECT_EQ(f.clipboard->text(), "\"Code\"\t\"Name\"\t\"Count\"\n\"S1\"\t\"Caf\xef\xbf\xbd\"\t\"2\"\n");
    // A repaired copy is announced just like any other.
    EXPECT_EQ(notices(f.log), std::vector<std::string>{"INFO|ovx.notice|notice-tsv-copied []"});
}

}  // namespace table_export_test
