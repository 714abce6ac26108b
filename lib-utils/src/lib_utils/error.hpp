#pragma once
// Error values and results.
//
// Fallible operations return `Result<T>` (= Expected<T, Error>, a std::expected that
// must not be ignored: lib_utils/expected.hpp). An `Error` owns a plain English
// message; it is cheap to move and safe to send to another thread. Build one with
// `fail("text {}", value)` inside a function returning a Result:
//
//     if (!found) return lib_utils::fail("destination {} not found", id);

#include <expected>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "lib_utils/expected.hpp"

namespace lib_utils {

struct Error {
    std::string message;

    Error() = default;
    explicit Error(std::string text) : message(std::move(text)) {}

    const std::string& what() const { return message; }
    bool operator==(const Error&) const = default;
};

template <class T>
using Result = Expected<T, Error>;

// A result without a value: success or an error.
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error(std::move(message)));
}

template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
    return std::unexpected<Error>(Error(fmt::format(format, std::forward<Args>(args)...)));
}

inline Status ok() { return {}; }

}  // namespace lib_utils

// Formats through `format_to`, which the compiled fmt library provides with
// <fmt/core.h> alone (the string_view formatter's `format` needs <fmt/format.h>).
template <>
struct fmt::formatter<lib_utils::Error> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <class FormatContext>
    auto format(const lib_utils::Error& error, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", error.message);
    }
};
