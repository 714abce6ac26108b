/*
 * Keeps the process-wide logging state: a pointer to the installed logger, a flag that says
 * whether the slot is claimed, and the maximum level. Messages enter through `dispatch`, which
 * fills a record and passes it to whatever `logger()` returns, a do-nothing logger while the
 * pointer is null. The level is not checked here; the logging macros compare it with `max_level()`
 * before they call.
 */
#include "lib_utils/log.hpp"

#include <atomic>

#include "lib_utils/text.hpp"

namespace lib_utils::log {
namespace {

class NopLogger final : public Logger {
public:
    bool enabled(const Metadata&) const override { return false; }
    void log(const Record&) override {}
    void flush() override {}
};

NopLogger g_nop_logger;
std::atomic<Logger*> g_logger{nullptr};
std::atomic<bool> g_logger_claimed{false};
std::atomic<std::uint8_t> g_max_level{static_cast<std::uint8_t>(LevelFilter::Off)};

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "?";
}

std::string_view level_filter_name(LevelFilter filter) {
    if (filter == LevelFilter::Off) return "OFF";
    // Both enums number their shared levels alike, so Warn is 2 in each; Off (0) has no `Level`
    // and must be handled first.
    return level_name(static_cast<Level>(filter));
}

std::optional<LevelFilter> parse_level_filter(std::string_view text) {
    const std::string lower = lib_utils::text::ascii_lower(text);
    if (lower == "off") return LevelFilter::Off;
    if (lower == "error") return LevelFilter::Error;
    if (lower == "warn") return LevelFilter::Warn;
    if (lower == "info") return LevelFilter::Info;
    if (lower == "debug") return LevelFilter::Debug;
    if (lower == "trace") return LevelFilter::Trace;
    return std::nullopt;
}

lib_utils::Expected<void, SetLoggerError> set_logger(Logger& logger) {
    bool expected = false;
    // The exchange lets one of several concurrent callers win; the others fail without touching
    // the pointer.
    if (!g_logger_claimed.compare_exchange_strong(expected, true)) {
        return std::unexpected(SetLoggerError{});
    }
    // Release pairs with the acquire in `logger()`, so a thread that sees the pointer also sees
    // the logger's earlier initialisation.
    g_logger.store(&logger, std::memory_order_release);
    return {};
}

Logger& logger() {
    Logger* installed = g_logger.load(std::memory_order_acquire);
    return installed ? *installed : g_nop_logger;
}

GlobalLogging global_logging() { return GlobalLogging{g_logger.load(std::memory_order_acquire), max_level()}; }

void restore_global_logging(const GlobalLogging& state) {
    g_logger.store(state.logger, std::memory_order_release);
    // The claim follows the pointer: restoring a null logger reopens `set_logger`.
    g_logger_claimed.store(state.logger != nullptr);
    set_max_level(state.max_level);
}

void set_max_level(LevelFilter filter) {
    g_max_level.store(static_cast<std::uint8_t>(filter), std::memory_order_relaxed);
}

LevelFilter max_level() {
    return static_cast<LevelFilter>(g_max_level.load(std::memory_order_relaxed));
}

void dispatch(Level level, std::string_view target, const char* file, std::uint32_t line,
              std::string_view message) {
    Record record;
    record.metadata = Metadata{level, target};
    record.message = message;
    record.module_path = target;
    if (file != nullptr) {
        record.file = file;
        record.line = line;
    }
    logger().log(record);
}

}  // namespace lib_utils::log
