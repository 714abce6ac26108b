#include "platform/gtk_start.hpp"

#include <gtk/gtk.h>

#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"

namespace platform::detail {
namespace {
constexpr std::string_view kLogTarget = "platform::gtk";
}  // namespace

bool gtk_available() {
    if (!lib_utils::is_main_thread()) {
        OVX_ERROR("GTK can only be used from the main thread: the panel or dialog is not shown");
        return false;
    }
    static const bool ready = [] {
        // Left alone, GTK sets every locale category from the environment (even when
        // it then finds no display), so that printf-style number formatting and the
        // system's error texts would change language half-way through a session.
        gtk_disable_setlocale();
        const bool started = gtk_init_check(nullptr, nullptr);
        if (!started) OVX_ERROR("GTK could not be started (no display): native panels and dialogs are unavailable");
        return started;
    }();
    return ready;
}

void pump_gtk_events() {
    for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

}  // namespace platform::detail
