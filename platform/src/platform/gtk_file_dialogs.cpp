/*
 * Answers each request for a path with a new native chooser, run modally. Both picks first ask
 * `gtk_available`, which makes its one attempt to start GTK on the first main-thread call, then
 * share `add_filter` and `run`. A cancel, a missing display and a wrong thread all come back as
 * the same empty optional. The dialogs object keeps no state between panels.
 */
#include "platform/gtk_file_dialogs.hpp"

#include <cctype>

#include <gtk/gtk.h>

#include "platform/gtk_start.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using detail::gtk_available;
using lib_utils::file_dialog::FileFilter;

void add_filter(GtkFileChooser* chooser, const FileFilter& filter) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtk_filter, case_insensitive_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // the chooser takes the filter
}

// Consumes the dialog: it is destroyed and its reference dropped here, so the caller must not
// touch it afterwards.
std::optional<fs::path> run(GtkFileChooserNative* dialog) {
    std::optional<fs::path> picked;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // The name is null when the choice has no local path; that counts as a cancel. Otherwise
        // the string is ours to free.
        if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            picked = fs::path(file);
            g_free(file);
        }
    }
    // Destroying a native dialog doesn't drop the caller's reference, so the unref below is needed
    // as well.
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
    detail::pump_gtk_events();  // GTK finishes closing the panel before the caller goes on
    return picked;
}

class GtkFileDialogs final : public lib_utils::file_dialog::FileDialogs {
public:
    std::optional<fs::path> pick_open(const FileFilter& filter) override {
        if (!gtk_available()) return std::nullopt;
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                                   nullptr, nullptr);
        add_filter(GTK_FILE_CHOOSER(dialog), filter);
        return run(dialog);
    }

    std::optional<fs::path> pick_save(const FileFilter& filter, const std::string& file_name,
                                      const std::optional<fs::path>& start_folder) override {
        if (!gtk_available()) return std::nullopt;
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                                   nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        add_filter(chooser, filter);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (start_folder) gtk_file_chooser_set_current_folder(chooser, start_folder->c_str());
        // Sets only the suggested text; the file need not exist.
        gtk_file_chooser_set_current_name(chooser, file_name.c_str());
        return run(dialog);
    }
};

}  // namespace

std::shared_ptr<lib_utils::file_dialog::FileDialogs> make_gtk_file_dialogs() {
    return std::make_shared<GtkFileDialogs>();
}

void install_gtk_file_dialogs() { lib_utils::file_dialog::install_file_dialogs(make_gtk_file_dialogs()); }

std::string case_insensitive_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        // `isalpha` and the case functions are undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // A wildcard character in brackets stands for itself: "a*" gives "*.[aA][*]", which
            // matches "x.A*" but not "x.abc".
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

}  // namespace platform
