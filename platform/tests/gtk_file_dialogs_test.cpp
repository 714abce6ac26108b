/*
 * Drives the real GTK file panels without a user, and checks what happens when they cannot be
 * shown. A pick call blocks in GTK's main loop, so the test first sets a timer; its callback finds
 * the panel from inside that loop, copies what it shows into a `Seen` and cancels it, which lets
 * the call return. GTK starts once per process, so the cases that need it not yet started skip
 * themselves when a default display already exists.
 */
#include "platform/gtk_file_dialogs.hpp"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include "lib_utils/fatal.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/wait.hpp"
#include "platform/gtk_start.hpp"

namespace gtk_file_dialogs_test {

using lib_utils::file_dialog::FileFilter;

// Each letter becomes a bracket pair, lower case first whatever the input's case, and a digit
// stays as it is.
TEST(GtkFileDialogs, PatternsMatchExtensionsInAnyCase) {
    EXPECT_EQ(platform::case_insensitive_pattern("png"), "*.[pP][nN][gG]");
    EXPECT_EQ(platform::case_insensitive_pattern("OVX"), "*.[oO][vV][xX]");
    EXPECT_EQ(platform::case_insensitive_pattern("mp4"), "*.[mM][pP]4");
    // A star in the extension is put in brackets, so it matches a real star and not any run of
    // characters.
    EXPECT_EQ(platform::case_insensitive_pattern("a*b"), "*.[aA][*][bB]");

    GtkFileFilter* filter = gtk_file_filter_new();
    // A new filter has a floating reference; sinking it makes it ours, so the unref at the end
    // frees it.
    g_object_ref_sink(filter);
    gtk_file_filter_add_pattern(filter, platform::case_insensitive_pattern("jpeg").c_str());
    for (const char* name : {"plan.jpeg", "PLAN.JPEG", "plan.JpEg"}) {
        // The first field tells GTK which of the others are filled in; here that is the display
        // name alone, the one that patterns are matched against.
        GtkFileFilterInfo info{GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, name, nullptr};
        EXPECT_TRUE(gtk_file_filter_filter(filter, &info)) << name;
    }
    // "jpg" is not covered by "jpeg": the whole extension has to match.
    GtkFileFilterInfo other{GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, "plan.jpg", nullptr};
    EXPECT_FALSE(gtk_file_filter_filter(filter, &other));
    g_object_unref(filter);
}

namespace {

// What the test saw of the panel that was up; the panel is then cancelled.
struct Seen {
    // Until when a save panel's folder may still be loading.
    std::chrono::steady_clock::time_point folder_patience =
        std::chrono::steady_clock::now() + lib_utils::test_help::kPatience;
    // Stays false if no panel was ever seen, so the tests assert it before they trust the other
    // fields.
    bool found = false;
    bool save = false;
    int filters = 0;
    std::string filter_name{};
    std::string current_name{};
    std::string folder{};
};

// Timer callback, run by the main loop of the blocked pick call. Returning G_SOURCE_CONTINUE has
// it called again after the interval, and G_SOURCE_REMOVE ends the timer once the panel is
// answered.
gboolean look_and_cancel(gpointer data) {
    auto* seen = static_cast<Seen*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        // The list of top-level windows can hold other windows and panels not yet shown; only a
        // visible file chooser is looked at.
        if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(w->data);
        seen->found = true;
        seen->save = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        seen->filters = static_cast<int>(g_slist_length(filters));
        if (filters) seen->filter_name = gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data));
        // The list is ours to free, but the filters in it still belong to the chooser.
        g_slist_free(filters);
        if (seen->save) {
            gchar* name = gtk_file_chooser_get_current_name(chooser);
            seen->current_name = name ? name : "";
            g_free(name);
        }
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        seen->folder = folder ? folder : "";
        g_free(folder);
        // A save panel may report no folder at first, so the look is repeated until one appears or
        // the patience runs out. After that the panel is cancelled anyway, and the test fails on
        // the empty folder instead of hanging.
        if (seen->save && seen->folder.empty() && std::chrono::steady_clock::now() < seen->folder_patience) {
            // the folder is still loading
            g_list_free(windows);
            return G_SOURCE_CONTINUE;
        }
        // The cancel ends the panel's loop, and the waiting pick call then returns no path.
        gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
        g_list_free(windows);
        return G_SOURCE_REMOVE;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;  // the panel is not up yet
}

bool have_display() {
    // The in-process panel (not the desktop portal), with settings kept in memory.
    ::setenv("GTK_USE_PORTAL", "0", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // Needed before `gtk_available`, as GTK is refused on any thread but the marked one. The
    // settings above must also be in place before GTK starts.
    lib_utils::mark_main_thread();
    return std::getenv("DISPLAY") && platform::detail::gtk_available();
}

// For the cases that need GTK not yet started: CTest runs each case in a process of
// its own; a run of the whole binary skips them once an earlier case started GTK.
bool forget_the_display() {
    // A default display means GTK is already connected, and removing the variables would no longer
    // make it fail.
    if (gdk_display_get_default() != nullptr) return false;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}

}  // namespace

TEST(GtkFileDialogs, PanelsShowOneFilterTheSuggestedNameAndTheFolder) {
    if (!have_display()) GTEST_SKIP() << "no display";
    auto dialogs = platform::make_gtk_file_dialogs();

    Seen save;
    // The timer must be set before the pick call, which does not return until the callback has
    // cancelled the panel.
    g_timeout_add(50, look_and_cancel, &save);
    EXPECT_EQ(dialogs->pick_save(FileFilter{"Orvanta projects", {"ovx"}}, "plan.ovx", std::filesystem::path("/tmp")),
              std::nullopt);
    ASSERT_TRUE(save.found);
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.filters, 1);
    EXPECT_EQ(save.filter_name, "Orvanta projects");
    EXPECT_EQ(save.current_name, "plan.ovx");
    EXPECT_EQ(save.folder, "/tmp");

    Seen open;
    g_timeout_add(50, look_and_cancel, &open);
    // Two extensions still make one filter in the panel, as the count below checks.
    EXPECT_EQ(dialogs->pick_open(FileFilter{"Drawings", {"png", "svg"}}), std::nullopt);
    ASSERT_TRUE(open.found);
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.filters, 1);
    EXPECT_EQ(open.filter_name, "Drawings");
}

TEST(GtkFileDialogs, WithoutADisplayStartUpGoesOnAndPanelsReportACancel) {
    auto& log = lib_utils::test_help::CaptureLogger::install();
    if (!forget_the_display()) GTEST_SKIP() << "GTK was started by an earlier case";
    lib_utils::mark_main_thread();
    // Installing must log nothing: the missing display is noticed only when a panel is first asked
    // for.
    platform::install_gtk_file_dialogs();  // at start-up: GTK is not touched yet
    EXPECT_TRUE(log.lines().empty());

    auto dialogs = lib_utils::file_dialog::installed_file_dialogs();
    EXPECT_EQ(dialogs->pick_open(FileFilter{"Drawings", {"png"}}), std::nullopt);
    EXPECT_EQ(dialogs->pick_save(FileFilter{"Projects", {"ovx"}}, "plan.ovx", std::nullopt), std::nullopt);
    // Two panels were asked for but a single line is expected, so the failed start is reported
    // once and not for each panel.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "ERROR|platform::gtk|GTK could not be started (no display): native panels and "
                               "dialogs are unavailable"});
}

TEST(GtkFileDialogs, StartingGtkKeepsTheProcessLocale) {
    // GTK would set every category from LC_ALL (C.UTF-8 is always installed).
    if (gdk_display_get_default() != nullptr) GTEST_SKIP() << "GTK was started by an earlier case";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // A C program starts in the "C" locale, and setting LC_ALL changes nothing until someone calls
    // setlocale. This confirms the starting point, so that a change seen below can only come from
    // starting GTK.
    ASSERT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), "C");
    lib_utils::mark_main_thread();
    (void)platform::detail::gtk_available();  // with or without a display
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), "C");
}

TEST(GtkFileDialogs, PanelsAskedForOffTheMainThreadAreRefused) {
    if (gdk_display_get_default() != nullptr) GTEST_SKIP() << "GTK was started by an earlier case";
    auto& log = lib_utils::test_help::CaptureLogger::install();
    lib_utils::mark_main_thread();
    auto dialogs = platform::make_gtk_file_dialogs();
    // Starts out holding a path, so the empty result must have been written by the call.
    std::optional<std::filesystem::path> picked{"/not/asked"};
    // Joined at once, so the result and the log are read only after the other thread has finished.
    std::thread([&] { picked = dialogs->pick_open(FileFilter{"Drawings", {"png"}}); }).join();
    EXPECT_EQ(picked, std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "ERROR|platform::gtk|GTK can only be used from the main thread: the panel or "
                               "dialog is not shown"});
    EXPECT_EQ(gdk_display_get_default(), nullptr);  // GTK was not started on that thread
}

}  // namespace gtk_file_dialogs_test
