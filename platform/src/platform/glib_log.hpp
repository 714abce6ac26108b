#pragma once
// Routes the log output of GLib, GIO, GTK and the libraries that log through
// GLib into the logging facade, under the noisy-target prefixes of the logging
// set-up ("glib", "gdbus", "gtk", "librsvg", ...), so that the console filter and
// the forwarding caps apply to them.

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

}  // namespace platform::glib_log
