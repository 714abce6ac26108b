#pragma once
// Routes the log output of GLib, GIO, GTK and the libraries that log through
// GLib into the logging facade, under the noisy-target prefixes of the logging
// set-up ("glib", "gdbus", "gtk", "librsvg", ...), so that the console filter and
// the forwarding caps apply to them. What the libraries say about a missing desktop
// session is logged as information, not as a problem (`level_for_record`).

#include <optional>
#include <string_view>

#include "lib_utils/log.hpp"

namespace platform::glib_log {

// Installs the GLib log writer. Call once, early in `main`, before GTK starts.
void install_glib_log_bridge();

// The facade target for a GLib log domain (none or unknown: "glib").
std::string_view target_for_domain(std::optional<std::string_view> domain);

// The facade level for GLib's level flags: error and critical are errors,
// warning is a warning, message and info are infos, debug is debug.
lib_utils::log::Level level_for_flags(unsigned flags);

// Whether a GLib record is about the desktop session's services rather than the
// planner's work: the session bus (D-Bus) missing or out of reach, and the desktop's
// settings store (dconf), where GTK's file panels keep their preferences. Without a
// session (a bare X server, a remote login) they come with every file panel, and
// nothing the planner does depends on them. They are:
//   - every record of the "dconf" domain: the store is written over the session bus
//     and kept in the runtime folder ("failed to commit changes to dconf: …",
//     "unable to create directory '…': ….  dconf will not work properly.");
//   - the records of GLib's own domains ("GLib", "GLib-GIO") and of the accessibility
//     bridge ("dbind", "atk-bridge") whose text names the session bus or how it is
//     started, in any case: "D-Bus" ("Cannot autolaunch D-Bus without X11 $DISPLAY"),
//     "dbus-launch", "dbus-daemon", "session bus", "message bus", "accessibility bus",
//     "DBUS_SESSION_BUS_ADDRESS". GIO's assertions on its D-Bus objects
//     ("g_dbus_proxy_new_sync: assertion 'G_IS_DBUS_CONNECTION (connection)' failed")
//     name none of them.
// Records of any other domain (GTK's, librsvg's, ...) never are.
bool is_desktop_session_record(std::optional<std::string_view> domain, std::string_view message);

// The facade level of a GLib record: `level_for_flags`, but a warning or critical
// about the desktop session (`is_desktop_session_record`) is an info. It stays in the
// log, under its target's cap (OVX_LOG=gdbus=info shows it on the console), and raises
// no toast: the forwarding logger passes the records of the capped targets only from
// warnings up. Other warnings and criticals keep their level and their toasts; GLib's
// errors end the process and stay errors.
lib_utils::log::Level level_for_record(unsigned flags, std::optional<std::string_view> domain,
                                       std::string_view message);

}  // namespace platform::glib_log
