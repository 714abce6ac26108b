#pragma once
// User notices: a catalogue message id with named arguments and an optional
// technical diagnostic, carried to the user interface as one log record.
//
//     lib_log::Notice("notice-project-loaded").with_argument("name", name)
//         .emit(lib_utils::log::Level::Info);
//
// The record has the target "ovx.notice", the caller's file and line, the message
// text "{id} {string arguments in debug notation}[: {diagnostic}]" and the notice
// field by field in its key-values:
//   "ovx.notice.message"            the id
//   "ovx.notice.argument.<name>"    each string argument, in order
//   "ovx.notice.reference.<name>"   each message argument (a message id), in order
//   "ovx.notice.number.<name>"      each number, shortest round-trip decimal, no exponent
//   "ovx.notice.diagnostic"         the diagnostic, when there is one
// `from_record` reads such a record back.

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "lib_utils/log.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_log::notice {

inline constexpr std::string_view kNoticeTarget = "ovx.notice";
inline constexpr std::string_view kMessageKey = "ovx.notice.message";
inline constexpr std::string_view kArgumentPrefix = "ovx.notice.argument.";
inline constexpr std::string_view kReferencePrefix = "ovx.notice.reference.";
inline constexpr std::string_view kNumberPrefix = "ovx.notice.number.";
inline constexpr std::string_view kDiagnosticKey = "ovx.notice.diagnostic";

namespace detail {
// The display text of a value; a file-system path gives its text, with bytes of
// the name that are not UTF-8 shown as U+FFFD.
template <class T>
std::string display_text(const T& value) {
    if constexpr (requires { value.native(); value.string(); }) {
        return lib_utils::lossy_utf8(value.string());
    } else {
        return fmt::format("{}", value);
    }
}
}  // namespace detail

struct Notice {
    std::string message_id;
    std::vector<std::pair<std::string, std::string>> arguments;
    std::vector<std::pair<std::string, std::string>> message_arguments;
    std::vector<std::pair<std::string, double>> number_arguments;
    std::optional<std::string> diagnostic;

    Notice() = default;
    explicit Notice(std::string id) : message_id(std::move(id)) {}

    // Builders: each consumes the notice and returns it with one more part.
    template <class T>
    Notice with_argument(std::string name, const T& value) && {
        arguments.emplace_back(std::move(name), detail::display_text(value));
        return std::move(*this);
    }
    Notice with_number_argument(std::string name, double number) && {
        number_arguments.emplace_back(std::move(name), number);
        return std::move(*this);
    }
    Notice with_message_argument(std::string name, std::string id) && {
        message_arguments.emplace_back(std::move(name), std::move(id));
        return std::move(*this);
    }
    // Sets the diagnostic to the error's display text, replacing an earlier one.
    template <class E>
    Notice with_diagnostic(E error) && {
        diagnostic = fmt::format("{}", error);
        return std::move(*this);
    }

    // Logs the notice through the global logger, whatever any filter says.
    void emit(lib_utils::log::Level level,
              std::source_location location = std::source_location::current()) const;
    // Builds the record and hands it to `logger.log`.
    void emit_to(lib_utils::log::Logger& logger, lib_utils::log::Level level,
                 std::source_location location) const;

    // The notice in a record's key-values; none when "ovx.notice.message" is absent or empty.
    static std::optional<Notice> from_record(const lib_utils::log::Record& record);

    // The record's message text: id, blank, string arguments in debug notation,
    // then ": " and the diagnostic when there is one.
    std::string message_text() const;

    bool operator==(const Notice&) const = default;
};

// A number as the shortest decimal text that reads back to the same value, never
// in exponent form: "3", "2.5", "-0", "NaN", "inf", "-inf" (lib_utils::plain_text:
// the shortest round-trip digits, so 1e23 is 1 and 23 zeros).
std::string number_text(double number);
// Reads what `number_text` writes, and also exponent notation and a leading sign.
std::optional<double> parse_number_text(std::string_view text);

}  // namespace lib_log::notice

namespace lib_log {
using notice::Notice;
}  // namespace lib_log
