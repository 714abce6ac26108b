/*
 * Turns a notice into one log record and reads it back. `emit` passes the global logger to
 * `emit_to`, which flattens the notice into prefixed key-values, adds the readable text from
 * `message_text` and hands the record straight to the logger. `from_record` sorts the key-values
 * back into fields by the same keys and prefixes, so a change to the format has to be made on both
 * sides. Numbers travel as text, written by `number_text` and read by `parse_number_text`.
 */
#include "lib_log/notice.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/float_text.hpp"

namespace lib_log::notice {

using lib_utils::log::KeyValue;
using lib_utils::log::Record;

std::string number_text(double number) { return lib_utils::plain_text(number); }

namespace {

// The decimal magnitude of an out-of-range number text: positive when it is too
// large to hold, negative when it is too small.
long decimal_magnitude(std::string_view digits) {
    // The result is roughly the position of the first nonzero digit relative to the decimal point,
    // shifted by the exponent. "1e400" gives 400 + 1 = 401, and "0.001e-400" gives -400 - 2 =
    // -402. Only the sign matters to the caller. The text must already have been matched as a
    // number, since characters are not checked here.
    long exponent = 0;
    const std::size_t e = digits.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view exp_text = digits.substr(e + 1);
        bool negative = false;
        if (!exp_text.empty() && (exp_text.front() == '+' || exp_text.front() == '-')) {
            negative = exp_text.front() == '-';
            exp_text.remove_prefix(1);
        }
        for (char c : exp_text) {
            // The cap keeps a very long exponent from overflowing; 100000 is already far outside
            // the range of a double.
            exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        }
        if (negative) exponent = -exponent;
        digits = digits.substr(0, e);
    }
    const std::size_t dot = digits.find('.');
    const std::string_view whole = digits.substr(0, dot);
    const std::size_t first = whole.find_first_not_of('0');
    if (first != std::string_view::npos) return exponent + static_cast<long>(whole.size() - first);
    // Only zeros and no fraction: there is no leading digit to count from.
    if (dot == std::string_view::npos) return exponent - 1;
    const std::string_view fraction = digits.substr(dot + 1);
    const std::size_t nonzero = fraction.find_first_not_of('0');
    return exponent - static_cast<long>(nonzero == std::string_view::npos ? fraction.size() : nonzero);
}

}  // namespace

// The sign is taken off by hand because `std::from_chars` accepts a leading minus but no plus. It
// is put back at the end, so "-0" gives negative zero. The words "inf" and "nan" are accepted too,
// as `std::from_chars` reads them. Empty text, a lone sign or trailing characters give no value.
std::optional<double> parse_number_text(std::string_view text) {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // No second sign, no hexadecimal, no "nan(...)" payloads.
    if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
    if (body.find_first_of("xX(") != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value,
                                        std::chars_format::general);
    // The whole body must be consumed: "12px" stops at the p and is refused. An out-of-range
    // number still passes, because `ptr` then points behind the matched text.
    if (result.ptr != body.data() + body.size()) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // On a range error `std::from_chars` leaves `value` unchanged and does not say which end
        // was passed, so the magnitude decides between infinity and zero.
        value = decimal_magnitude(body) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    // Drops the sign, so "-nan" and "nan" give the same result.
    if (std::isnan(value)) return std::numeric_limits<double>::quiet_NaN();
    return negative ? -value : value;
}

// One argument `name` with the value `x` gives `id [("name", "x")]`; without arguments the
// brackets stay, as `id []`. Message and number arguments do not appear in this text and are found
// only in the key-values.
std::string Notice::message_text() const {
    std::string text = message_id;
    text += " [";
    bool first = true;
    for (const auto& [name, value] : arguments) {
        if (!first) text += ", ";
        first = false;
        text += '(';
        lib_utils::append_debug_quoted(text, name);
        text += ", ";
        lib_utils::append_debug_quoted(text, value);
        text += ')';
    }
    text += ']';
    if (diagnostic) {
        text += ": ";
        text += *diagnostic;
    }
    return text;
}

void Notice::emit(lib_utils::log::Level level, std::source_location location) const {
    emit_to(lib_utils::log::logger(), level, location);
}

void Notice::emit_to(lib_utils::log::Logger& logger, lib_utils::log::Level level,
                     std::source_location location) const {
    // Owned keys and values first; the key-value list borrows them.
    std::vector<std::pair<std::string, std::string>> owned;
    // One place for the id and one for the diagnostic, besides the arguments.
    owned.reserve(1 + arguments.size() + message_arguments.size() + number_arguments.size() + 1);
    owned.emplace_back(std::string(kMessageKey), message_id);
    for (const auto& [name, value] : arguments) {
        owned.emplace_back(fmt::format("{}{}", kArgumentPrefix, name), value);
    }
    for (const auto& [name, id] : message_arguments) {
        owned.emplace_back(fmt::format("{}{}", kReferencePrefix, name), id);
    }
    for (const auto& [name, number] : number_arguments) {
        owned.emplace_back(fmt::format("{}{}", kNumberPrefix, name), number_text(number));
    }
    if (diagnostic) owned.emplace_back(std::string(kDiagnosticKey), *diagnostic);

    // Built only once `owned` is complete: if that vector grew afterwards, its strings would move
    // and the borrowed views would dangle. The strings, the list and the message are locals, so
    // the record is valid only during the `log` call, and a logger that keeps it must copy.
    std::vector<KeyValue> key_values;
    key_values.reserve(owned.size());
    for (const auto& [key, value] : owned) key_values.push_back(KeyValue{key, value});

    const std::string message = message_text();
    Record record;
    record.metadata = lib_utils::log::Metadata{level, kNoticeTarget};
    record.message = message;
    record.module_path = std::nullopt;
    record.file = location.file_name();
    record.line = location.line();
    record.key_values = key_values;
    logger.log(record);
}

// Keys that match nothing are skipped, so a record may carry other key-values. Repeated argument
// names are all kept in order, while for a repeated id or diagnostic the last one wins.
std::optional<Notice> Notice::from_record(const Record& record) {
    Notice notice;
    for (const KeyValue& pair : record.key_values) {
        const std::string_view key = pair.key;
        if (key == kMessageKey) {
            notice.message_id = std::string(pair.value);
        } else if (key == kDiagnosticKey) {
            notice.diagnostic = std::string(pair.value);
        } else if (key.starts_with(kArgumentPrefix)) {
            notice.arguments.emplace_back(std::string(key.substr(kArgumentPrefix.size())),
                                          std::string(pair.value));
        } else if (key.starts_with(kReferencePrefix)) {
            notice.message_arguments.emplace_back(std::string(key.substr(kReferencePrefix.size())),
                                                  std::string(pair.value));
        } else if (key.starts_with(kNumberPrefix)) {
            // A number that cannot be read is dropped without discarding the rest of the notice.
            if (auto number = parse_number_text(pair.value)) {
                notice.number_arguments.emplace_back(std::string(key.substr(kNumberPrefix.size())),
                                                     *number);
            }
        }
    }
    if (notice.message_id.empty()) return std::nullopt;
    return notice;
}

}  // namespace lib_log::notice
