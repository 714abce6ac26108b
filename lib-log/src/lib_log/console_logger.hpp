#pragma once
// The console logger: writes records that pass its filter to standard error.
//
// The filter is a list of comma-separated directives, each a bare level ("info",
// the default for every target), a target and a level ("glfw=warn"), or a bare
// target (everything from it). The directive with the longest target that is a
// prefix of the record's target decides; a target no directive matches is not
// logged. Invalid directives are reported on standard error and ignored.
//
// A line reads "[2026-03-02T09:05:00Z WARN  lib_x::area] message", with
// " file:line" after the target when source locations are shown, and every
// further line of the message indented by four blanks.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_utils/log.hpp"

namespace lib_log::console_logger {

struct Directive {
    std::optional<std::string> name;  // none: the default for every target
    lib_utils::log::LevelFilter level = lib_utils::log::LevelFilter::Trace;
    bool operator==(const Directive&) const = default;
};

struct ParsedFilter {
    std::vector<Directive> directives;  // shortest target first, the default first of all
    std::vector<std::string> errors;    // one text per ignored directive
};

ParsedFilter parse_filter(std::string_view filter_text);

// Whether the directives let a record of this level and target through.
bool directives_enable(const std::vector<Directive>& directives, lib_utils::log::Level level,
                       std::string_view target);

struct ConsoleOptions {
    bool show_source = false;  // file and line after the target
};

class ConsoleLogger final : public lib_utils::log::Logger {
public:
    // Parses the filter; reports invalid directives on standard error.
    ConsoleLogger(std::string_view filter, ConsoleOptions options);

    bool enabled(const lib_utils::log::Metadata& metadata) const override;
    void log(const lib_utils::log::Record& record) override;
    void flush() override;

    // The line written for the record at the given time (with its final line break).
    std::string format_line(const lib_utils::log::Record& record,
                            std::chrono::system_clock::time_point now) const;
    const std::vector<Directive>& directives() const { return directives_; }

private:
    std::vector<Directive> directives_;
    ConsoleOptions options_;
    std::mutex write_mutex_;
};

}  // namespace lib_log::console_logger
