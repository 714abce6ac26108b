#pragma once
// Logging set-up: run once, first thing in `main`.
//
// `setup_logging` makes `MULTI_LOGGER` the facade's global logger, derives the
// facade's maximum level from the console filter, adds the console logger and,
// when `OVX_PANIC_ON_WARN` is on, the `PanicOnWarn` logger. The application adds
// its forwarding `ChannelLogger` afterwards.
//
// The console filter comes from `OVX_LOG` (default "info") with a cap appended for
// each noisy platform layer the user did not mention.

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lib_utils/log.hpp"

namespace lib_log::setup {

// The environment variable holding the console filter.
inline constexpr std::string_view kLogFilterVariable = "OVX_LOG";
inline constexpr std::string_view kPanicOnWarnVariable = "OVX_PANIC_ON_WARN";

struct NoisyTarget {
    std::string_view prefix;
    lib_utils::log::LevelFilter cap;
};

// The target prefixes under which the platform layers log, with the most verbose
// level let through for each. The rows stand for, in order: the TLS library, the
// shader compiler, the GLib core, OpenGL, the Mesa driver, the D-Bus client, the
// window system, the GTK toolkit, then the SVG renderer, the 2-D renderer and the
// font configuration. The platform bridges (GLFW's error callback, the GLib log
// writer) log under these prefixes.
inline constexpr std::array<NoisyTarget, 11> kNoisyTargets{{
    {"gnutls", lib_utils::log::LevelFilter::Error},
    {"glsl", lib_utils::log::LevelFilter::Warn},
    {"glib", lib_utils::log::LevelFilter::Warn},
    {"opengl", lib_utils::log::LevelFilter::Warn},
    {"mesa", lib_utils::log::LevelFilter::Warn},
    {"gdbus", lib_utils::log::LevelFilter::Warn},
    {"glfw", lib_utils::log::LevelFilter::Warn},
    {"gtk", lib_utils::log::LevelFilter::Warn},
    {"librsvg", lib_utils::log::LevelFilter::Info},
    {"cairo", lib_utils::log::LevelFilter::Info},
    {"fontconfig", lib_utils::log::LevelFilter::Info},
}};

// Sets logging up; the body runs at most once per process.
void setup_logging();

// The process's logging as set-up, the loggers and `ok_or_log_trace_once` leave it: the
// facade's global logger and maximum level, `HAS_MULTI_LOGGER`, the length of
// `MULTI_LOGGER`'s list, whether set-up has run, and `SEEN_MESSAGES`. The product never
// puts it back; test fixtures take it and restore it when they are done (dropping the
// loggers added meanwhile), so that each test starts as in a fresh process.
struct LoggingState {
    lib_utils::log::GlobalLogging global;
    bool has_multi_logger = false;
    std::size_t loggers = 0;
    bool set_up = false;
    std::set<std::string> seen_messages;
};
LoggingState logging_state();
void restore_logging_state(const LoggingState& state);

// The console filter from `OVX_LOG`.
std::string default_log_filter();
// The console filter for a given value of the variable (none: unset or not UTF-8).
std::string log_filter_from(std::optional<std::string_view> variable);
// The facade's maximum level for a filter text: trace or debug when the text
// contains that word anywhere, else info.
lib_utils::log::LevelFilter max_level_for_filter(std::string_view filter);

// Whether a record passes a forwarding logger whose own filter is `max_level`:
// capped targets pass up to their cap, every other target up to `max_level`.
bool is_log_enabled(lib_utils::log::LevelFilter max_level,
                    const lib_utils::log::Metadata& metadata);

// Reads an on/off switch from the environment: "1", "true", "yes", "on" are on,
// "0", "false", "no", "off" are off (any case); anything else is off and logged
// as a warning.
bool env_var_bool(const char* name);

}  // namespace lib_log::setup
