/*
 * Turns a filter text such as `warn,app=debug` into a list of directives and prints the records
 * they admit to standard error. The text is parsed once, in the constructor, and the directives
 * are left sorted with the shortest name first. The check made for each record relies on that
 * order, since it searches from the back and stops at the first match. A record that passes is
 * formatted as one string and then written under a lock.
 */
#include "lib_log/console_logger.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <fmt/core.h>

#include "lib_utils/text.hpp"

namespace lib_log::console_logger {

using lib_utils::log::Level;
using lib_utils::log::LevelFilter;

namespace {

// Empty parts are kept: `a,,b` gives three parts and an empty text gives one, so the result is
// never empty. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string timestamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

}  // namespace

ParsedFilter parse_filter(std::string_view filter_text) {
    ParsedFilter result;
    for (std::string_view raw : split(filter_text, ',')) {
        const std::string_view directive = lib_utils::text::trim_white_space(raw);
        if (directive.empty()) continue;
        const auto parts = split(directive, '=');
        if (parts.size() == 1) {
            // A bare level is the default; anything else names a target, fully on.
            if (auto level = lib_utils::log::parse_level_filter(parts[0])) {
                result.directives.push_back(Directive{std::nullopt, *level});
            } else {
                result.directives.push_back(Directive{std::string(parts[0]), LevelFilter::Trace});
            }
        } else if (parts.size() == 2) {
            const std::string_view level_text = lib_utils::text::trim_white_space(parts[1]);
            if (level_text.empty()) {
                // `app=` with no level is fully on as well.
                result.directives.push_back(Directive{std::string(parts[0]), LevelFilter::Trace});
            } else if (auto level = lib_utils::log::parse_level_filter(level_text)) {
                result.directives.push_back(Directive{std::string(parts[0]), *level});
            } else {
                // A bad directive is recorded and dropped; the others still apply.
                result.errors.push_back(fmt::format("invalid logging directive '{}'", level_text));
            }
        } else {
            result.errors.push_back(fmt::format("invalid logging directive '{}'", directive));
        }
    }
    if (result.directives.empty()) {
        // Nothing usable: errors only.
        result.directives.push_back(Directive{std::nullopt, LevelFilter::Error});
    }
    // Shortest first, so that the search from the back meets the most specific
    // target first; among equal targets the later directive wins.
    std::stable_sort(result.directives.begin(), result.directives.end(),
                     [](const Directive& a, const Directive& b) {
                         // A directive without a name counts as length 0, so the default sorts to
                         // the front and is tried last.
                         return (a.name ? a.name->size() : 0) < (b.name ? b.name->size() : 0);
                     });
    return result;
}

// The first match from the back decides alone, even when it refuses: with `debug,app=warn`, an
// info record from `app::net` meets `app=warn` and is dropped, though the default would admit it.
// Matching is by plain prefix, so `app` covers `apple` too.
bool directives_enable(const std::vector<Directive>& directives, Level level,
                       std::string_view target) {
    for (auto it = directives.rbegin(); it != directives.rend(); ++it) {
        if (it->name && !target.starts_with(*it->name)) continue;
        return lib_utils::log::at_or_below(level, it->level);
    }
    // Reached when no name matches and there is no default: with only `app=debug`, a record from
    // `db` is dropped.
    return false;
}

ConsoleLogger::ConsoleLogger(std::string_view filter, ConsoleOptions options)
    : options_(options) {
    ParsedFilter parsed = parse_filter(filter);
    for (const std::string& error : parsed.errors) {
        std::fprintf(stderr, "warning: %s, ignoring it\n", error.c_str());
    }
    directives_ = std::move(parsed.directives);
}

bool ConsoleLogger::enabled(const lib_utils::log::Metadata& metadata) const {
    return directives_enable(directives_, metadata.level, metadata.target);
}

std::string ConsoleLogger::format_line(const lib_utils::log::Record& record,
                                       std::chrono::system_clock::time_point now) const {
    std::string line = fmt::format("[{} {:<5} {}", timestamp(now),
                                   lib_utils::log::level_name(record.level()), record.target());
    if (options_.show_source && record.file) {
        line += ' ';
        line += *record.file;
        if (record.line) line += fmt::format(":{}", *record.line);
    }
    line += "] ";
    // Continuation lines are indented, which sets them apart from new records, whose lines start
    // with `[`.
    for (char c : record.message) {
        line.push_back(c);
        if (c == '\n') line += "    ";
    }
    line.push_back('\n');
    return line;
}

void ConsoleLogger::log(const lib_utils::log::Record& record) {
    if (!enabled(record.metadata)) return;
    const std::string line = format_line(record, std::chrono::system_clock::now());
    // Taken after formatting, so threads wait only for the write, and lines logged through this
    // logger do not mix.
    std::lock_guard lock(write_mutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void ConsoleLogger::flush() { std::fflush(stderr); }

}  // namespace lib_log::console_logger
