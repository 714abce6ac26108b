/*
 * Shows the native error dialog for real and reads it back, then checks the fallback to standard
 * error. Showing the dialog blocks, so a timer set beforehand finds it from inside GTK's loop,
 * notes its properties in `Seen` and answers it. The fallback case needs a process in which GTK
 * has no display yet.
 */
#include "platform/native_error_dialog.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "lib_utils/fatal.hpp"
#include "lib_utils/native_error.hpp"
#include "lib_utils/testing/wait.hpp"
#include "platform/gtk_start.hpp"

namespace native_error_dialog_test {

namespace {

// The type, modal and parent fields start at the opposite of what the test expects, so a dialog
// that was never found cannot pass.
struct Seen {
    std::string title;
    std::string text;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    bool modal = false;
    bool has_parent = true;
    // Until when the dialog is looked for.
    std::chrono::steady_clock::time_point patience = std::chrono::steady_clock::now() + lib_utils::test_help::kPatience;
};

// Finds the open message dialog, notes what it shows and presses OK.
gboolean answer_dialog(gpointer data) {
    auto* seen = static_cast<Seen*>(data);
    GList* windows = gtk_window_list_toplevels();
    bool answered = false;
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (!GTK_IS_MESSAGE_DIALOG(item->data)) continue;
        GtkWindow* window = GTK_WINDOW(item->data);
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        // The property read hands out a copy of the text, which is freed below.
        g_object_get(window, "text", &text, "message-type", &type, nullptr);
        seen->title = gtk_window_get_title(window);
        seen->text = text ? text : "";
        seen->type = type;
        seen->modal = gtk_window_get_modal(window);
        seen->has_parent = gtk_window_get_transient_for(window) != nullptr;
        g_free(text);
        // Pressing OK ends the dialog's loop, which lets the blocked call in the test return.
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
        answered = true;
    }
    g_list_free(windows);
    // Looks again at each tick until a dialog was answered or the patience is over; the condition
    // covers both parts before either result is chosen.
    return answered || std::chrono::steady_clock::now() > seen->patience ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

TEST(NativeErrorDialog, ShowsAModalErrorDialogWithoutParent) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    lib_utils::mark_main_thread();
    platform::install_native_error_dialog();
    ASSERT_TRUE(platform::detail::gtk_available());
    Seen seen;
    // Set before the dialog is shown, because the next call returns only once the dialog is
    // answered.
    g_timeout_add(20, answer_dialog, &seen);
    lib_utils::show_native_error("Orvanta Planner", "startup-failure\n\ntechnical-details\nno GL");
    EXPECT_EQ(seen.title, "Orvanta Planner");
    EXPECT_EQ(seen.text, "startup-failure\n\ntechnical-details\nno GL");
    EXPECT_EQ(seen.type, GTK_MESSAGE_ERROR);
    EXPECT_TRUE(seen.modal);
    EXPECT_FALSE(seen.has_parent);
}

// Both reasons for having no dialog lead to the same line, the title and the text joined by a
// colon, so the message is not lost.
TEST(NativeErrorDialog, WithoutADisplayOrOffTheMainThreadTheTextGoesToStandardError) {
    // A case of its own process under CTest; in a run of the whole binary GTK may be up.
    if (gdk_display_get_default() != nullptr) GTEST_SKIP() << "GTK was started by an earlier case";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    lib_utils::mark_main_thread();
    testing::internal::CaptureStderr();
    platform::show_gtk_error_dialog("Orvanta Planner", "no display");
    // The join fixes the order of the two lines that are compared below.
    std::thread([] { platform::show_gtk_error_dialog("Orvanta Planner", "other thread"); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Orvanta Planner: no display\nOrvanta Planner: other thread\n");
}

}  // namespace native_error_dialog_test
