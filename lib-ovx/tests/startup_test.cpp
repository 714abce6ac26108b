/*
 * Checks what happens when the application can't start: the failure text is built, logged and
 * handed to the native error handler, which a recorder replaces here. It also checks how interface
 * preferences are read directly from a storage file, where anything absent or unreadable gives no
 * preferences, and that the read-only storage answers lookups but throws on writes. The recorder
 * and the capturing logger must be installed before the failure is shown, since both only see what
 * comes after them.
 */
#include "lib_ovx/startup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "lib_i18n/catalogues.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/native_error.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/files.hpp"

namespace startup_test {

namespace {
// Holds the last dialog only, title and text joined by a bar so that one comparison checks both.
std::string g_dialog;
void record_dialog(std::string_view title, std::string_view text) {
    g_dialog = std::string(title) + "|" + std::string(text);
}
}  // namespace

TEST(StartupFailure, LogsAndShowsTheMessageWithDetails) {
    const auto english = lib_i18n::Catalogues::bundled().ui("en-GB");
    EXPECT_EQ(lib_ovx::startup::failure_message(english, "GLX: No GLXFBConfigs returned"),
              "Unable to start the app.\n\nTechnical details\nGLX: No GLXFBConfigs returned");

    // The environment has to be set before the failure is shown, so that the language comes from
    // these values and not from the account running the test.
    lib_utils::test_help::TempDir home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    ::setenv("LANG", "xx_XX.UTF-8", 1);  // no catalogue: English
    auto& capture = lib_utils::test_help::CaptureLogger::install();
    lib_utils::log::set_max_level(lib_utils::log::LevelFilter::Info);
    lib_utils::set_native_error_handler(record_dialog);
    lib_ovx::startup::show_native_failure("no display");
    EXPECT_EQ(g_dialog, "Orvanta Planner|Unable to start the app.\n\nTechnical details\nno display");
    // The log record carries the same text as the dialog but not its title.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{
                                   "ERROR|lib_ovx::startup|Unable to start the app.\n\nTechnical details\nno display"});
}

TEST(StartupFailure, TheStoredPreferencesAreReadStraightFromTheStorageFile) {
    lib_utils::test_help::TempDir dir;
    const auto file = dir / "app.ron";
    struct Case {
        std::optional<std::string> text;
        std::optional<lib_i18n::preferences::UiPreferences> preferences;
    };
    // The file is a map whose values are themselves strings of serialized text, hence the escaped
    // inner quotes. The failing rows cover a missing file, a missing key, a language of the wrong
    // type, text that is no map, and a byte that is not valid UTF-8.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {R"x({"ui_preferences": "(language:\"en-GB\",formatting_locale:\"de-CH\")"})x",
         lib_i18n::preferences::UiPreferences{"en-GB", "de-CH"}},
        {R"x({"settings": "()"})x", std::nullopt},
        {R"x({"ui_preferences": "(language:3)"})x", std::nullopt},
        {"not a map", std::nullopt},
        {"{\"ui_preferences\": \"\xff\"}", std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share one path, so the previous file must go first; otherwise the case without
        // text would read its predecessor's.
        std::filesystem::remove(file);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        if (c.text) std::ofstream(file) << *c.text;
        EXPECT_EQ(lib_ovx::startup::native_profile_preferences(file), c.preferences) << c.text.value_or("(none)");
    }
}

TEST(StartupFailure, TheReadOnlyStorageAnswersAndRefusesWrites) {
    // A storage made from one text answers under the key "profile" alone, while one made from a
    // map answers for that map's keys.
    const auto file = lib_ovx::startup::ReadOnlyStorage::file("{...}");
    EXPECT_EQ(file.text("profile"), std::optional<std::string>("{...}"));
    EXPECT_FALSE(file.text("ui_preferences"));
    const auto map = lib_ovx::startup::ReadOnlyStorage::map({{"a", "1"}});
    EXPECT_EQ(map.text("a"), std::optional<std::string>("1"));
    EXPECT_FALSE(map.text("profile"));
    auto writable = lib_ovx::startup::ReadOnlyStorage::map({});
    EXPECT_THROW(writable.set_text("a", "2"), std::logic_error);
    EXPECT_THROW(writable.remove("a"), std::logic_error);
}

}  // namespace startup_test
