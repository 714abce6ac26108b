#pragma once
// The logging facade every component logs through.
//
// A record has a level, a target (the module path of the code that logs, e.g.
// "lib_utils::image"), a message, the source file and line and optional key-value
// pairs. The facade holds one global `Logger` (installed once at start-up; until
// then records go nowhere) and a global maximum level that lets records above it be
// dropped before their message is formatted.
//
// In a source file that logs, name the target once and use the macros:
//
//     namespace { constexpr std::string_view kLogTarget = "lib_utils::image"; }
//     OVX_WARN("Drawing image is too large: {}x{}", width, height);
//
// `OVX_LOG(level, target, format, args...)` names the target explicitly.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "lib_utils/expected.hpp"

namespace lib_utils::log {

enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };
enum class LevelFilter : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// A level is at or below a filter when it is not more verbose than the filter.
constexpr bool at_or_below(Level level, LevelFilter filter) {
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}
constexpr LevelFilter to_filter(Level level) { return static_cast<LevelFilter>(level); }

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE" (and "OFF" for the filter).
std::string_view level_name(Level level);
std::string_view level_filter_name(LevelFilter filter);
// Parses a level filter name, case-insensitively.
std::optional<LevelFilter> parse_level_filter(std::string_view text);

struct Metadata {
    Level level = Level::Info;
    std::string_view target;
};

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

struct Record {
    Metadata metadata;
    std::string_view message;
    std::optional<std::string_view> module_path;
    std::optional<std::string_view> file;
    std::optional<std::uint32_t> line;
    std::span<const KeyValue> key_values;

    Level level() const { return metadata.level; }
    std::string_view target() const { return metadata.target; }
};

class Logger {
public:
    virtual ~Logger() = default;
    virtual bool enabled(const Metadata& metadata) const = 0;
    virtual void log(const Record& record) = 0;
    virtual void flush() = 0;
};

struct SetLoggerError {};
// The facade's own text when a global logger is already set.
inline constexpr std::string_view kSetLoggerErrorText =
    "attempted to set a logger after the logging system was already initialized";

// Installs the global logger; fails when one is already installed. The logger must
// live until the process ends.
lib_utils::Expected<void, SetLoggerError> set_logger(Logger& logger);
// The global logger (a logger that drops everything until one is installed).
Logger& logger();

void set_max_level(LevelFilter filter);
LevelFilter max_level();

// The facade's global state: the logger `set_logger` installed (none before) and the
// maximum level. The product installs its logger once and for good; test fixtures take
// the state and put it back when they are done, so that each test starts as in a fresh
// process (no logger put back: `set_logger` succeeds again).
struct GlobalLogging {
    Logger* logger = nullptr;
    LevelFilter max_level = LevelFilter::Off;
};
GlobalLogging global_logging();
void restore_global_logging(const GlobalLogging& state);

inline bool level_enabled(Level level) { return at_or_below(level, max_level()); }

// Builds a record and hands it to the global logger (without consulting `enabled`).
// A null `file` gives a record without a source location.
void dispatch(Level level, std::string_view target, const char* file, std::uint32_t line,
              std::string_view message);

}  // namespace lib_utils::log

#define OVX_LOG(level, target, ...)                                                      \
    do {                                                                                 \
        if (::lib_utils::log::level_enabled(level)) {                                    \
            ::lib_utils::log::dispatch(level, target, __FILE__, __LINE__,                \
                                       ::fmt::format(__VA_ARGS__));                      \
        }                                                                                \
    } while (0)

#define OVX_ERROR(...) OVX_LOG(::lib_utils::log::Level::Error, kLogTarget, __VA_ARGS__)
#define OVX_WARN(...) OVX_LOG(::lib_utils::log::Level::Warn, kLogTarget, __VA_ARGS__)
#define OVX_INFO(...) OVX_LOG(::lib_utils::log::Level::Info, kLogTarget, __VA_ARGS__)
#define OVX_DEBUG(...) OVX_LOG(::lib_utils::log::Level::Debug, kLogTarget, __VA_ARGS__)
#define OVX_TRACE(...) OVX_LOG(::lib_utils::log::Level::Trace, kLogTarget, __VA_ARGS__)
