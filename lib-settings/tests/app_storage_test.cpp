/*
 * Tests the application storage from its choice of folder to its behaviour when files are damaged
 * or the disk is full. Values pass through typed get and set into texts held per key, and save and
 * open carry those texts to and from a file. The tests compare exact texts, folder listings and
 * captured log lines, since many failures are reported only in the log. Tests that touch files
 * work in a temporary folder of their own.
 */
#include "lib_settings/app_storage.hpp"

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lib_i18n/preferences.hpp"
#include "lib_settings/settings.hpp"
#include "support.hpp"

namespace app_storage_test {

using lib_settings::app_storage::AppStorage;
using lib_i18n::preferences::UiPreferences;
using lib_settings::settings::Settings;
using support::TempDir;

namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;
namespace fs = std::filesystem;

namespace {

// A record standing in for the shell's recent project entries.
struct RecentProject {
    std::string path;
    std::string name;
    bool operator==(const RecentProject&) const = default;
};
// Fields are written in this order, and the exact text expected in TypedGetAndSet depends on it.
constexpr stored::Record kRecentProject{"RecentProject", [](auto& f, auto& r) {
    f("path", r.path);
    f("name", r.name);
}};
notation::ReadStatus from_notation(const notation::Value& v, RecentProject& out) {
    return notation::read_record(v, kRecentProject, out);
}
void to_notation(notation::Writer& w, const RecentProject& r) { notation::write_record(w, kRecentProject, r); }

std::string settings_text(const Settings& s) { return support::to_notation(s); }

// Identifies the file behind a path, so a test can tell whether a save replaced the file or left
// it alone, even when the contents would look the same.
ino_t inode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

// Both parts must match within one line. `level` is compared with the start of the line, so
// callers can pass the level together with the log target.
bool logged(const std::vector<std::string>& lines, std::string_view level, std::string_view part) {
    for (const auto& line : lines) {
        if (line.starts_with(level) && line.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// The two arguments take the place of XDG_DATA_HOME and HOME, so the rules are tested without
// changing the environment. An absent or empty first value falls back to .local/share under the
// second.
TEST(AppStorage, StorageDirectoryFromTheEnvironment) {
    EXPECT_EQ(lib_settings::app_storage::storage_directory("/data", "/home/u"), fs::path("/data/co.qeldr.ovx"));
    EXPECT_EQ(lib_settings::app_storage::storage_directory(nullptr, "/home/u"),
              fs::path("/home/u/.local/share/co.qeldr.ovx"));
    EXPECT_EQ(lib_settings::app_storage::storage_directory("", "/home/u"),
              fs::path("/home/u/.local/share/co.qeldr.ovx"));
    // A relative XDG_DATA_HOME is ignored.
    EXPECT_EQ(lib_settings::app_storage::storage_directory("data", "/home/u"),
              fs::path("/home/u/.local/share/co.qeldr.ovx"));
    EXPECT_FALSE(lib_settings::app_storage::storage_directory(nullptr, nullptr).has_value());
    // A relative home is no better than none: with neither path absolute there is no directory at
    // all.
    EXPECT_FALSE(lib_settings::app_storage::storage_directory("rel", "also-rel").has_value());
}

TEST(AppStorage, TypedGetAndSet) {
    auto& log = support::CaptureLogger::install();
    AppStorage storage;
    // A key that was never set gives nothing and leaves only a debug line.
    EXPECT_FALSE(storage.get<Settings>("settings").has_value());
    EXPECT_TRUE(logged(log.lines(), "DEBUG|lib_settings::app_storage", "`settings`"));

    // The quotes in the second path make the expected text show escaping, and the read below show
    // that it is undone.
    const std::vector<RecentProject> recent{{"/plans/a.ovx", "a"}, {"/plans/\"b\".ovx", "b"}};
    EXPECT_TRUE(storage.set(lib_settings::app_storage::kRecentProjectsKey, recent));
    EXPECT_EQ(storage.text("recent_projects").value(),
              R"([(path:"/plans/a.ovx",name:"a"),(path:"/plans/\"b\".ovx",name:"b")])");
    EXPECT_EQ(storage.get<std::vector<RecentProject>>("recent_projects").value(), recent);

    // One value and nothing but white space after it.
    storage.set_text("recent_projects", R"([(path:"x",name:"y")] [])");
    // Cleared first, so the line found below can only come from the read that follows.
    log.clear();
    EXPECT_FALSE(storage.get<std::vector<RecentProject>>("recent_projects").has_value());
    EXPECT_TRUE(logged(log.lines(), "DEBUG|lib_settings::app_storage", "trailing characters"));

    // A value that cannot be written leaves the key's text as it was.
    Settings bad;
    // The bytes 0xff and 0xfe never occur in UTF-8, so this suffix cannot be written as text.
    bad.user.boq_suffix = std::string("\xff\xfe");
    storage.set_text("settings", "previous");
    log.clear();
    EXPECT_FALSE(lib_settings::settings::write_to_storage(storage, bad));
    EXPECT_EQ(storage.text("settings").value(), "previous");
    EXPECT_TRUE(logged(log.lines(), "ERROR|lib_settings::app_storage", "`settings`"));
}

// Reading is all or nothing: a record that fails in one place must not leave a mix of stored and
// default values.
TEST(AppStorage, SettingsFallBackToTheDefaultRecordInFull) {
    auto& log = support::CaptureLogger::install();
    AppStorage storage;
    EXPECT_EQ(lib_settings::settings::read_from_storage(storage), Settings{});

    // A stored text without `style` but with a changed, valid `user`: nothing of it is used.
    storage.set_text("settings",
                     R"((project:(show_sf_labels:3,show_pp_labels:2,fit_to_screen:true,base_size_factor:0.0075,)"
                     R"(line_width_factor:0.35,point_size_factor:0.8,label_size_factor:1.0),)"
                     R"(user:(csv_delimiter:59,boq_suffix:"x",message_schedule_suffix:"m",)"
                     R"(signface_messages_suffix:"s",location_plan_suffix:"p",screen_padding_multiplier:1,)"
                     R"(zoom_sensitivity:0.5,debouncer_delay:5,auto_update_sign_msgs:false)))");
    log.clear();
    // The stored user record also lacks csv_include_utf8_bom and destination_dictionary_suffix,
    // but those have defaults. The missing `style` is what fails the read, and even the valid
    // delimiter 59 is dropped.
    const Settings app = lib_settings::settings::read_from_storage(storage);
    EXPECT_EQ(app, Settings{});
    EXPECT_TRUE(logged(log.lines(), "DEBUG|lib_settings::app_storage", "missing field `style`"));
    // The next save step writes the default record over that text.
    EXPECT_TRUE(lib_settings::settings::write_to_storage(storage, app));
    EXPECT_EQ(storage.text("settings").value(), settings_text(Settings{}));

    Settings mine;
    // Both changes differ from the defaults, so the comparison below cannot pass through the
    // fallback to the default record.
    mine.user.debouncer_delay = 250;
    mine.destination_dictionary_ui.collapsed_group_ids = {"g"};
    storage.set("settings", mine);
    EXPECT_EQ(lib_settings::settings::read_from_storage(storage), mine);
}

TEST(AppStorage, FileRoundTripInTheUserDataFolder) {
    TempDir home;
    // Must come before open_default, which takes its folder from the environment; otherwise the
    // test would work on the real data folder.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", home.path().c_str(), 1), 0);
    auto storage = AppStorage::open_default();
    ASSERT_TRUE(storage.has_value());
    const fs::path file = home / "co.qeldr.ovx/app.ron";
    EXPECT_EQ(storage->file(), file);
    EXPECT_TRUE(storage->entries().empty());

    const UiPreferences preferences{"en-GB", "de-CH"};
    EXPECT_TRUE(storage->set(lib_i18n::preferences::kStorageKey, preferences));
    ASSERT_TRUE(storage->save().has_value());  // creates the folder
    // Each value is kept as a string that holds notation text, so the quotes of the inner record
    // appear escaped in the file.
    EXPECT_EQ(support::read_file(file),
              "{\n"
              "    \"ui_preferences\": \"(language:\\\"en-GB\\\",formatting_locale:\\\"de-CH\\\")\",\n"
              "}\n");

    Settings mine;
    mine.style.color_pp = lib_geometry::Color32(9, 8, 7, 6);
    // The umlaut-free German word ends in a character outside ASCII, so the round trip also covers
    // multi-byte UTF-8.
    mine.user.location_plan_suffix = "-Lageplan ✓";
    const std::vector<RecentProject> recent{{"/plans/a.ovx", "a"}};
    EXPECT_TRUE(lib_settings::settings::write_to_storage(*storage, mine));
    EXPECT_TRUE(storage->set(lib_settings::app_storage::kRecentProjectsKey, recent));
    ASSERT_TRUE(storage->save().has_value());
    // The listing shows that saving leaves no helper file beside the real one.
    EXPECT_EQ(support::names_in(home / "co.qeldr.ovx"), std::vector<std::string>{"app.ron"});

    // A second storage reads everything from disk, so the checks below do not depend on what the
    // first one holds in memory.
    auto again = AppStorage::open_default();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->entries(), storage->entries());
    EXPECT_EQ(again->get<UiPreferences>(lib_i18n::preferences::kStorageKey).value(), preferences);
    EXPECT_EQ(lib_settings::settings::read_from_storage(*again), mine);
    EXPECT_EQ(again->get<std::vector<RecentProject>>("recent_projects").value(), recent);

    // Saving what the file already holds writes nothing.
    const ino_t before = inode_of(file);
    ASSERT_TRUE(again->save().has_value());
    // An unchanged inode shows that the file was not replaced.
    EXPECT_EQ(inode_of(file), before);
    again->remove("recent_projects");
    ASSERT_TRUE(again->save().has_value());
    // Once an entry is gone the contents differ, and the new inode shows that save puts another
    // file in place instead of writing into the old one.
    EXPECT_NE(inode_of(file), before);
    EXPECT_FALSE(AppStorage::open(file).text("recent_projects").has_value());
}

TEST(AppStorage, HandWrittenFileIsRead) {
    TempDir dir;
    // Covers what a person may write but the storage's own output does not show: a comment, a
    // record name, fields in another order, trailing commas and a raw string.
    support::write_file(dir / "app.ron",
                        "// kept by hand\n"
                        "{ \"ui_preferences\": \"UiPreferences( formatting_locale: \\\"fr-CH\\\", language: \\\"fr\\\", )\",\n"
                        "  \"other\": r#\"(x:1)\"#, }\n");
    const AppStorage storage = AppStorage::open(dir / "app.ron");
    EXPECT_EQ(storage.get<UiPreferences>("ui_preferences").value(), (UiPreferences{"fr", "fr-CH"}));
    EXPECT_EQ(storage.text("other").value(), "(x:1)");

    // A file of nothing but white space counts as empty, not as corrupt.
    support::write_file(dir / "empty.ron", " \n");
    EXPECT_TRUE(AppStorage::open(dir / "empty.ron").entries().empty());
}

// Opening a corrupt file moves it to another name, so a later save cannot destroy what might still
// be recovered by hand.
TEST(AppStorage, CorruptFileIsKeptAsideBeforeAnythingIsWritten) {
    auto& log = support::CaptureLogger::install();
    TempDir dir;
    const fs::path file = dir / "app.ron";
    // The text breaks off after the second key. The first entry is complete, yet it is not used
    // either.
    const std::string corrupt = "{\"settings\": \"(project:(\", \"recent_projects\": ";
    support::write_file(file, corrupt);

    AppStorage storage = AppStorage::open(file);
    EXPECT_TRUE(storage.entries().empty());
    EXPECT_TRUE(logged(log.lines(), "ERROR|lib_settings::app_storage", "app.ron.corrupt"));
    // The original name is already free after open, before any save.
    EXPECT_EQ(support::names_in(dir.path()), std::vector<std::string>{"app.ron.corrupt"});
    EXPECT_EQ(support::read_file(dir / "app.ron.corrupt"), corrupt);

    storage.set_text("settings", settings_text(Settings{}));
    // With the damaged file out of the way, saving works again and the result reads back in full.
    ASSERT_TRUE(storage.save().has_value());
    EXPECT_EQ(AppStorage::open(file).entries(), storage.entries());

    // A second corrupt file does not replace the first copy; values that are not
    // texts make the file corrupt too.
    support::write_file(file, R"({"settings": (project: ())})");
    (void)AppStorage::open(file);
    // The second copy gets a number, because the plain name is taken and the first copy must
    // survive.
    EXPECT_EQ(support::names_in(dir.path()),
              (std::vector<std::string>{"app.ron.corrupt", "app.ron.corrupt.1"}));
    EXPECT_EQ(support::read_file(dir / "app.ron.corrupt"), corrupt);
}

// Unlike a corrupt file, one that cannot be read stays where it is, and the storage refuses to
// save over it.
TEST(AppStorage, UnreadableFileIsNeverWrittenOver) {
    auto& log = support::CaptureLogger::install();
    TempDir dir;
    const fs::path file = dir / "app.ron";
    // A folder in place of the file makes reading fail without relying on permissions, which would
    // not stop a test run as root.
    fs::create_directory(file);  // reading it fails (a folder)
    support::write_file(file / "inside", "kept");

    AppStorage storage = AppStorage::open(file);
    EXPECT_TRUE(logged(log.lines(), "ERROR|lib_settings::app_storage", "could not be read"));
    storage.set_text("settings", "x");
    auto saved = storage.save();
    ASSERT_FALSE(saved.has_value());
    // The message shows that save refused on its own account, and the checks below that the folder
    // and its contents are untouched.
    EXPECT_NE(saved.error().what().find("is not written"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(support::read_file(file / "inside"), "kept");
}

TEST(AppStorage, FailedSaveKeepsThePreviousFile) {
    TempDir dir;
    const fs::path file = dir / "app.ron";
    AppStorage storage = AppStorage::open(file);
    storage.set("settings", Settings{});
    ASSERT_TRUE(storage.save().has_value());
    const std::string previous = support::read_file(file);

    // The disk fills up part-way through the next save.
    storage.set_text("recent_projects", std::string(100'000, 'x'));
    // The lambda confines the limit to this one save: it ends on return, before the checks and the
    // later save. The 100,000 characters cannot fit into 4096 bytes, so the write must fail
    // part-way.
    auto saved = [&] {
        const support::FileSizeLimit limit(4096);
        EXPECT_TRUE(limit.applied());
        return storage.save();
    }();

    ASSERT_FALSE(saved.has_value());
    // This is the system's text for EFBIG, so the failure comes from the size limit and not from
    // something else.
    EXPECT_NE(saved.error().what().find("File too large"), std::string::npos);
    EXPECT_EQ(support::read_file(file), previous);
    // The half-written data must not stay behind under another name either.
    EXPECT_EQ(support::names_in(dir.path()), std::vector<std::string>{"app.ron"});
    // The next save, with room again, writes the new contents.
    ASSERT_TRUE(storage.save().has_value());
    // The entry was not set again, so its presence shows that the failed save kept the values in
    // memory and still pending.
    EXPECT_EQ(AppStorage::open(file).text("recent_projects").value().size(), 100'000u);
}

// A storage without a file treats save as a success with nothing to do, so callers need no special
// case for it.
TEST(AppStorage, InMemoryStorageSavesNothing) {
    AppStorage storage;
    storage.set("settings", Settings{});
    EXPECT_TRUE(storage.save().has_value());
    EXPECT_FALSE(storage.file().has_value());
}

}  // namespace app_storage_test
