/*
 * Shows an error in a modal GTK dialog, or on standard error when `gtk_available` says no, so the
 * text is reported either way. Installation only registers the function and doesn't start GTK.
 */
#include "platform/native_error_dialog.hpp"

#include <string>

#include <gtk/gtk.h>

#include "lib_utils/native_error.hpp"
#include "platform/gtk_start.hpp"

namespace platform {

void install_native_error_dialog() { lib_utils::set_native_error_handler(show_gtk_error_dialog); }

void show_gtk_error_dialog(std::string_view title, std::string_view text) {
    if (!detail::gtk_available()) {
        lib_utils::write_native_error_to_stderr(title, text);
        return;
    }
    // GTK needs terminated strings, which a string_view doesn't promise. The message goes through
    // "%s" so that a percent sign in it stays plain text.
    const std::string title_text(title);
    const std::string message(text);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title_text.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));  // the answer is ignored
    gtk_widget_destroy(dialog);
    detail::pump_gtk_events();  // the window system takes the dialog off the screen
}

}  // namespace platform
