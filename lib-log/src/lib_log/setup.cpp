/*
 * Sets up logging once per process: the fan-out logger goes behind the logging facade, then a
 * console logger and, if an environment variable asks for it, the warning trap are added to it.
 * The filter text comes from the environment plus caps for noisy targets, and the global maximum
 * level is derived from that same text. `logging_state` and `restore_logging_state` copy out and
 * put back the global state involved, including the texts already seen by the trace-once logging.
 */
#include "lib_log/setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <fmt/core.h>

#include "lib_log/console_logger.hpp"
#include "lib_log/multi_logger.hpp"
#include "lib_log/panic_on_warn.hpp"
#include "lib_log/result_extensions.hpp"
#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_log::setup {
namespace {

constexpr std::string_view kLogTarget = "lib_log::setup";

using lib_utils::log::Level;
using lib_utils::log::LevelFilter;

// The value of an environment variable when it is set and valid UTF-8.
std::optional<std::string_view> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::string_view text(value);
    if (!lib_utils::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// Reports failures to install the loggers, so it must not depend on them.
void write_stderr(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void run_setup() {
    using multi_logger::HAS_MULTI_LOGGER;
    using multi_logger::MULTI_LOGGER;

    // This has to come first, as `add_boxed_logger` refuses loggers until `HAS_MULTI_LOGGER` is
    // set. If it fails, the flag stays as it was and set-up still goes on to the steps below.
    if (auto installed = lib_utils::log::set_logger(MULTI_LOGGER); !installed) {
        write_stderr(fmt::format("Failed to set logger: {}\n", lib_utils::log::kSetLoggerErrorText));
    } else {
        HAS_MULTI_LOGGER.exchange(true);
    }

    const std::string filter = default_log_filter();
    const LevelFilter max_level = max_level_for_filter(filter);
    lib_utils::log::set_max_level(max_level);

    const bool show_source = max_level == LevelFilter::Debug || max_level == LevelFilter::Trace;
    // Owned from their creation: the list keeps each one until the process ends (never
    // destroyed, so that threads logging during exit find it intact), and one that the
    // list refuses is freed here.
    auto console = std::make_unique<console_logger::ConsoleLogger>(filter, console_logger::ConsoleOptions{show_source});
    if (auto added = multi_logger::add_boxed_logger(std::move(console)); !added) {
        write_stderr(fmt::format("Failed to install logger: {}\n", added.error()));
    }

    // The order matters twice. With the console logger already listed, a warning about an invalid
    // value can be printed, and the trap is not there yet to turn it fatal. Later records reach
    // the console logger before the trap, so a warning that passes the filter is printed before
    // the fatal error is raised.
    if (env_var_bool(kPanicOnWarnVariable.data())) {
        auto trap = std::make_unique<panic_on_warn::PanicOnWarn>();
        if (auto added = multi_logger::add_boxed_logger(std::move(trap)); !added) {
            write_stderr(fmt::format("Failed to enable OVX_PANIC_ON_WARN: {}\n", added.error()));
        } else {
            OVX_INFO("OVX_PANIC_ON_WARN: any warning or error will cause OVX to panic.");
        }
    }
}

// The once-only guard of set-up: whether its body has run, behind its mutex.
struct SetupGuard {
    std::mutex mutex;
    bool done = false;
};

SetupGuard& setup_guard() {
    static SetupGuard& guard = *new SetupGuard();  // never destroyed
    return guard;
}

}  // namespace

void setup_logging() {
    SetupGuard& guard = setup_guard();
    // Held while the body runs, so a second thread calling this returns only after set-up has
    // finished.
    std::lock_guard lock(guard.mutex);
    if (guard.done) return;
    // Set before the body runs, so set-up is not tried again even if it is left by an exception.
    guard.done = true;
    run_setup();
}

// Each part is read under its own lock, one after another, so the snapshot is coherent only while
// no other thread logs or sets up logging.
LoggingState logging_state() {
    LoggingState state;
    state.global = lib_utils::log::global_logging();
    state.has_multi_logger = multi_logger::HAS_MULTI_LOGGER.load();
    state.loggers = multi_logger::MULTI_LOGGER.size();
    {
        std::lock_guard lock(setup_guard().mutex);
        state.set_up = setup_guard().done;
    }
    auto& seen = result_extensions::SEEN_MESSAGES();
    std::lock_guard lock(seen.mutex);
    state.seen_messages = seen.texts;
    return state;
}

void restore_logging_state(const LoggingState& state) {
    lib_utils::log::restore_global_logging(state.global);
    // This only shortens the list: loggers added since the snapshot are dropped, but ones removed
    // since then do not come back.
    multi_logger::MULTI_LOGGER.truncate(state.loggers);
    multi_logger::HAS_MULTI_LOGGER.store(state.has_multi_logger);
    {
        std::lock_guard lock(setup_guard().mutex);
        setup_guard().done = state.set_up;
    }
    auto& seen = result_extensions::SEEN_MESSAGES();
    std::lock_guard lock(seen.mutex);
    seen.texts = state.seen_messages;
}

std::string default_log_filter() { return log_filter_from(env_text(kLogFilterVariable.data())); }

// Starts from the given filter, or "info" without one, and appends a cap for each noisy target.
// For a row with prefix "a" and cap Warn, "info" becomes "info,a=warn", while "info,a=debug" stays
// as it is.
std::string log_filter_from(std::optional<std::string_view> variable) {
    std::string filter(variable.value_or("info"));
    for (const NoisyTarget& row : kNoisyTargets) {
        // A directive the user gave for the target (or one ending in it) wins.
        if (filter.find(fmt::format("{}=", row.prefix)) != std::string::npos) continue;
        filter += fmt::format(",{}={}", row.prefix,
                              lib_utils::text::ascii_lower(lib_utils::log::level_filter_name(row.cap)));
    }
    return filter;
}

// Searches the whole text, so a directive for one target, such as "glfw=debug", raises the global
// maximum to Debug; the console logger's directives then do the finer sorting. The result is never
// below Info, even for "warn".
LevelFilter max_level_for_filter(std::string_view filter) {
    if (filter.find("trace") != std::string_view::npos) return LevelFilter::Trace;
    if (filter.find("debug") != std::string_view::npos) return LevelFilter::Debug;
    return LevelFilter::Info;
}

bool is_log_enabled(LevelFilter max_level, const lib_utils::log::Metadata& metadata) {
    for (const NoisyTarget& row : kNoisyTargets) {
        if (metadata.target.starts_with(row.prefix)) {
            // The first row whose prefix matches decides, and its cap replaces `max_level` rather
            // than being combined with it.
            return lib_utils::log::at_or_below(metadata.level, row.cap);
        }
    }
    return lib_utils::log::at_or_below(metadata.level, max_level);
}

// Case is ignored, so "ON" counts as on. An unset variable gives false silently, while an unknown
// word gives false with a warning.
bool env_var_bool(const char* name) {
    const std::optional<std::string_view> value = env_text(name);
    if (!value) return false;
    const std::string lower = lib_utils::text::ascii_lower(*value);
    if (lower == "1" || lower == "true" || lower == "yes" || lower == "on") return true;
    if (lower == "0" || lower == "false" || lower == "no" || lower == "off") return false;
    OVX_WARN("Invalid value for environment variable {}={}. Expected 'on' or 'off'. It will be ignored",
             name, lib_utils::debug_quoted(*value));
    return false;
}

}  // namespace lib_log::setup
