// The application object's construction from the storage, and what it stores.

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "lib_utils/testing/recording_updater.hpp"
#include "lib_utils/updater.hpp"

namespace app_storage_test {

namespace {

using app_harness::Harness;

// The updater is installed before the Harness because building the application is what starts it;
// an updater installed later would still show zero starts.
TEST(AppStorage, AFirstStartHasDefaultsAndStartsTheUpdater) {
    auto updater = std::make_shared<lib_utils::updater::RecordingUpdater>();
    lib_utils::updater::install_updater(updater);
    Harness h;
    EXPECT_EQ(h.app->settings, lib_settings::settings::Settings{});
    EXPECT_TRUE(h.app->recent_projects_snapshot().empty());
    EXPECT_EQ(h.app->localisation.preferences.language, "en-GB");
    EXPECT_EQ(h.title(), "Orvanta Planner : ");
    EXPECT_EQ(updater->starts, 1);
    EXPECT_FALSE(h.app->pending_project_action || h.app->pending_save || h.app->save_in_progress);
}

TEST(AppStorage, ADamagedEntryKeepsItsDefaultAndTheOthersAreRestored) {
    // Each value is itself a text with its own syntax, so the inner quotes are escaped. A word
    // stands where show_sf_labels cannot take one, and that fails the whole settings entry, not
    // just the one field; the other two entries are read on their own.
    Harness h(std::nullopt, R"x({
        "recent_projects": "[(\"/p/a.ovx\",\"a.ovx\")]",
        "settings": "(project:(show_sf_labels:\"three\"))",
        "ui_preferences": "(language:\"en-GB\",formatting_locale:\"de-CH\")",
    })x");
    EXPECT_EQ(h.app->settings, lib_settings::settings::Settings{});
    ASSERT_EQ(h.app->recent_projects_snapshot().size(), 1u);
    EXPECT_EQ(h.app->recent_projects_snapshot()[0].name, "a.ovx");
    EXPECT_EQ(h.app->localisation.preferences.formatting_locale, "de-CH");
}

TEST(AppStorage, TheStorageHoldsTheThreeKeysWithTheirCurrentValues) {
    Harness h;
    h.app->settings.user.debouncer_delay = 900;
    lib_ovx::recent_projects::add_recent_project(h.app->recent_projects, "/p/b.ovx");
    h.app->save_storage();
    // Reading back through a newly opened storage proves that the values reached the file, not
    // only the application's memory.
    auto stored = lib_settings::app_storage::AppStorage::open(h.storage_file());
    // The display name is the last part of the path: "/p/b.ovx" gives "b.ovx".
    EXPECT_EQ(stored.text("recent_projects"), std::optional<std::string_view>(R"x([("/p/b.ovx","b.ovx")])x"));
    auto settings = stored.get<lib_settings::settings::Settings>("settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->user.debouncer_delay, 900u);
    EXPECT_TRUE(stored.get<lib_i18n::preferences::UiPreferences>("ui_preferences"));
    // A fourth stored key would fail here.
    EXPECT_EQ(stored.entries().size(), 3u);
}

}  // namespace

}  // namespace app_storage_test
