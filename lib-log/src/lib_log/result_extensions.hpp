#pragma once
// Logging and dropping the error of a result.
//
//     if (auto value = lib_log::ok_or_log_error(load())) use(*value);
//
// `ok_or_log_error` logs an error at error level, target
// "lib_log::result_extensions", with the text "{file}:{line} {error}" for the
// caller's place. `ok_or_log_trace_once` logs each distinct text at most once per
// process, at trace level. Both give the value on success and nothing on error;
// for a result without a value they give whether it succeeded.

#include <expected>
#include <mutex>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace lib_log::result_extensions {

inline constexpr std::string_view kLogTarget = "lib_log::result_extensions";

// The texts `ok_or_log_trace_once` has seen; created on first use, only grows.
struct SeenMessages {
    std::mutex mutex;
    std::set<std::string> texts;
};
SeenMessages& SEEN_MESSAGES();

// "{file}:{line} {text}" for the location.
std::string located_text(std::source_location location, std::string_view text);
void log_error_at(std::source_location location, std::string_view error_text);
void log_trace_once_at(std::source_location location, std::string_view error_text);

template <class T, class E>
std::optional<T> ok_or_log_error(std::expected<T, E> result,
                                 std::source_location location = std::source_location::current()) {
    if (result) return std::move(*result);
    log_error_at(location, fmt::format("{}", result.error()));
    return std::nullopt;
}

template <class E>
bool ok_or_log_error(std::expected<void, E> result,
                     std::source_location location = std::source_location::current()) {
    if (result) return true;
    log_error_at(location, fmt::format("{}", result.error()));
    return false;
}

template <class T, class E>
std::optional<T> ok_or_log_trace_once(
    std::expected<T, E> result, std::source_location location = std::source_location::current()) {
    if (result) return std::move(*result);
    log_trace_once_at(location, fmt::format("{}", result.error()));
    return std::nullopt;
}

template <class E>
bool ok_or_log_trace_once(std::expected<void, E> result,
                          std::source_location location = std::source_location::current()) {
    if (result) return true;
    log_trace_once_at(location, fmt::format("{}", result.error()));
    return false;
}

}  // namespace lib_log::result_extensions

namespace lib_log {
using result_extensions::ok_or_log_error;
using result_extensions::ok_or_log_trace_once;
}  // namespace lib_log
