/*
 * Reads single CSV cells into enums, numbers, ids and message atoms. Word cells are matched
 * against small lower-case tables. Numbers go through helpers that know nothing of rows:
 * parse_whole returns a bare reason, and the calling parser wraps it with the row, column and
 * trimmed cell. A distance is checked for shape by is_decimal_literal before nearest_float
 * converts it, so the conversion itself needs no error path. The message atom parsers first settle
 * the mode, then read the value in that mode. The only state kept between calls is the locale
 * object in nearest_float.
 */
#include "lib_model/dest_dict/csv/cell_parsers.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

#include <fmt/core.h>

#include "lib_utils/text.hpp"

namespace lib_model::dest_dict::csv {

using model::AmbiguityOverride;
using model::MessageAtom;
using model::MessageAtomMode;

namespace {

using lib_utils::fail;
using lib_utils::text::trim_white_space;

// Doubles as a marker: parse_u32_with_default compares the returned reason with this text before
// it offers a comma or point hint, so parse_whole has to keep returning exactly this constant. The
// reasons are views of string literals and stay valid after the helper returns.
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
// Arises only for signed message numbers, since a weight is refused at its minus sign.
constexpr std::string_view kTooSmall = "number too small to fit in target type";
constexpr std::string_view kInvalidFloat = "invalid float literal";
// For a cell written with a decimal comma, as spreadsheets in many languages show numbers.
constexpr std::string_view kInvalidFloatWithComma =
    "invalid float literal; numbers take a decimal point (12.5, not 12,5)";
// For a weight written with a decimal comma or point: the weight takes whole numbers only.
constexpr std::string_view kInvalidWeightWithComma =
    "invalid digit found in string; a weight is a whole number (12, not 12,5)";
constexpr std::string_view kInvalidWeightWithPoint =
    "invalid digit found in string; a weight is a whole number (12, not 12.5)";
// Covers both spelled words such as "inf" and digits that overflow a float, such as "1e39".
constexpr std::string_view kNotFinite = "distance must be a finite number";
constexpr std::string_view kNegative = "distance must not be negative";
// The nil UUID marks a record whose id is not assigned yet: the dictionary gives such a
// record a fresh id when it is stored, so rows naming it would point at nothing.
constexpr std::string_view kNilId = "the nil UUID is not an id";

// Compares plain ASCII, so the result does not depend on the locale, and bytes of multi-byte UTF-8
// characters, which may be negative as char, simply fail.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the cell is one of the words, compared without regard to ASCII case.
template <std::size_t N>
bool is_one_of(std::string_view cell, const std::array<std::string_view, N>& words) {
    // Only the cell is lowered, so the entries of `words` must be written in lower case or they
    // can never match.
    const std::string lowered = lib_utils::text::ascii_lower(cell);
    for (const std::string_view word : words) {
        if (lowered == word) return true;
    }
    return false;
}

// A decimal whole number: one optional sign (a "-" only when `allow_minus`), then
// digits only. The first problem from the left decides the reason.
template <class T>
std::expected<T, std::string_view> parse_whole(std::string_view text, bool allow_minus) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // The minus is refused before any digit is looked at, so "-0" fails here too when no minus
        // is allowed.
        if (text.front() == '-' && !allow_minus) return std::unexpected(kInvalidDigit);
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a lone "+" or "-" as well as empty text; without it the loop would not run and the
    // result would be 0.
    if (text.empty()) return std::unexpected(kInvalidDigit);
    // Accumulated towards the sign, so the smallest value fits.
    T value = 0;
    for (const char c : text) {
        // Checked per character along with the range, so for a 32-bit weight "99999999999x" is too
        // large, while "1x99999999999" has an invalid digit.
        if (!is_digit(c)) return std::unexpected(kInvalidDigit);
        const T digit = static_cast<T>(c - '0');
        if (negative) {
            // Tests before multiplying, because signed overflow is undefined. Division truncates
            // towards zero: for int64_t and a last digit of 8 the bound is -922337203685477580,
            // which lets the minimum -9223372036854775808 through; with 9 the bound is
            // -922337203685477579 and the same prefix is refused.
            if (value < (std::numeric_limits<T>::min() + digit) / 10) return std::unexpected(kTooSmall);
            value = static_cast<T>(value * 10 - digit);
        } else {
            // The mirror test for the upper end. For uint32_t with 429496729 read so far, a 5
            // gives the bound 429496729 and yields 4294967295; a 6 gives the bound 429496728 and
            // is refused.
            if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::unexpected(kTooLarge);
            value = static_cast<T>(value * 10 + digit);
        }
    }
    return value;
}

// Digits with at most one point and at least one digit, then optionally an exponent
// ("e" or "E", an optional sign, digits). No sign in front (the caller took it).
bool is_decimal_literal(std::string_view t) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and ".e5"
    // do not.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
        // An "e" must be followed by digits: strtof would read "1e" as 1 and quietly stop before
        // the "e".
        if (exponent_digits == 0) return false;
    }
    // Anything left over makes the text invalid, such as the unit in "1.5m" or the second point in
    // "1.2.3".
    return i == t.size();
}

// The nearest 32-bit float to a checked decimal literal (infinity beyond the range,
// zero or a subnormal below it), read the same whatever the process's locale.
float nearest_float(const std::string& literal) {
    // Created once on first use and kept for the life of the process; initialisation of a
    // function's static is thread-safe.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // No end pointer is needed, since the caller has already checked that the whole text is a
    // literal.
    return strtof_l(literal.c_str(), nullptr, c_locale);
}

}  // namespace

lib_utils::Result<CsvNodeKind> parse_kind(std::size_t row, std::string_view column, std::string_view cell) {
    const std::string_view t = trim_white_space(cell);
    // No table holds an empty word, so an empty cell falls through to the error.
    if (is_one_of(t, std::array<std::string_view, 3>{"d", "dest", "destination"})) return CsvNodeKind::Destination;
    if (is_one_of(t, std::array<std::string_view, 2>{"g", "group"})) return CsvNodeKind::Group;
    return fail("CSV row {}: invalid {} '{}'", row, column, t);
}

lib_utils::Result<MessageAtomMode> parse_message_mode(std::size_t row, std::string_view column, std::string_view cell,
                                                      MessageAtomMode default_mode) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) return default_mode;
    if (is_one_of(t, std::array<std::string_view, 2>{"t", "text"})) return MessageAtomMode::Text;
    if (is_one_of(t, std::array<std::string_view, 2>{"n", "number"})) return MessageAtomMode::Integer;
    return fail("CSV row {}: invalid {} '{}'", row, column, t);
}

lib_utils::Result<MessageAtom> parse_message_atom_value(std::size_t row, std::string_view column, MessageAtomMode mode,
                                                        std::string_view cell) {
    const std::string_view value = trim_white_space(cell);
    // Text mode cannot fail and keeps the spelling: "007" stays "007", while number mode would
    // turn it into 7.
    if (mode == MessageAtomMode::Text) return MessageAtom{MessageAtomMode::Text, std::string(value), std::nullopt};
    if (value.empty()) return MessageAtom{MessageAtomMode::Integer, std::string(), std::nullopt};
    const auto number = parse_whole<std::int64_t>(value, true);
    if (!number) return fail("CSV row {}: invalid {} '{}' for number mode: {}", row, column, value, number.error());
    // The text stays empty in number mode, so the original spelling is lost: "+5" and "05" both
    // become 5.
    return MessageAtom{MessageAtomMode::Integer, std::string(), *number};
}

lib_utils::Result<MessageAtom> parse_required_message_atom(std::size_t row, std::string_view mode_cell,
                                                           std::string_view value_cell,
                                                           MessageAtomMode default_mode) {
    const auto mode = parse_message_mode(row, "msg_mode", mode_cell, default_mode);
    if (!mode) return std::unexpected(mode.error());
    const std::string_view value = trim_white_space(value_cell);
    // Has to be tested here, because parse_message_atom_value accepts an empty value in either
    // mode.
    if (value.empty()) return fail("CSV row {}: {} is required", row, "msg");
    return parse_message_atom_value(row, "msg", *mode, value);
}

lib_utils::Result<std::optional<MessageAtom>> parse_optional_message_atom(std::size_t row, std::string_view column,
                                                                          std::string_view mode_cell,
                                                                          std::string_view value_cell,
                                                                          MessageAtomMode default_mode) {
    const std::string_view value = trim_white_space(value_cell);
    // Both cells must be empty for no atom. A mode without a value, such as "n" and "", still
    // gives an atom, one with no number.
    if (trim_white_space(mode_cell).empty() && value.empty()) return std::optional<MessageAtom>();
    // Builds the mode column's name for the diagnostic, so a bad mode beside `msg_1` is reported
    // under "msg_1_mode".
    const auto mode = parse_message_mode(row, std::string(column) + "_mode", mode_cell, default_mode);
    if (!mode) return std::unexpected(mode.error());
    auto atom = parse_message_atom_value(row, column, *mode, value);
    if (!atom) return std::unexpected(std::move(atom).error());
    return std::optional<MessageAtom>(std::move(*atom));
}

lib_utils::Result<std::uint32_t> parse_u32_with_default(std::size_t row, std::string_view cell) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) return model::kDefaultNodeWeight;
    const auto weight = parse_whole<std::uint32_t>(t, false);
    if (!weight) {
        std::string_view reason = weight.error();
        // Hints are added only for an invalid digit, so "99999999999,5" is still reported as too
        // large. The comma is looked for first and wins when a cell holds both, as in "1,234.5".
        if (reason == kInvalidDigit && t.find(',') != std::string_view::npos) {
            reason = kInvalidWeightWithComma;
        } else if (reason == kInvalidDigit && t.find('.') != std::string_view::npos) {
            reason = kInvalidWeightWithPoint;
        }
        return fail("CSV row {}: invalid {} '{}': {}", row, "weight", t, reason);
    }
    return *weight;
}

lib_utils::Result<std::optional<float>> parse_optional_f32(std::size_t row, std::string_view column,
                                                           std::string_view cell) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) return std::optional<float>();
    const auto refuse = [&](std::string_view reason) {
        return fail("CSV row {}: invalid {} '{}': {}", row, column, t, reason);
    };
    std::string_view unsigned_part = t;
    // `t` is not empty here, so front() is valid. Only one sign is taken off, which leaves "+-5"
    // to fail the literal check.
    if (unsigned_part.front() == '+' || unsigned_part.front() == '-') unsigned_part.remove_prefix(1);
    // Must come before the literal check, which would otherwise report these words as invalid
    // floats. The sign is already off, so "-inf" is refused as not finite rather than as negative.
    if (is_one_of(unsigned_part, std::array<std::string_view, 3>{"inf", "infinity", "nan"})) return refuse(kNotFinite);
    if (!is_decimal_literal(unsigned_part)) {
        return refuse(t.find(',') == std::string_view::npos ? kInvalidFloat : kInvalidFloatWithComma);
    }
    // Passes the cell with its sign, copied into a string because strtof_l needs a terminating
    // zero that a view does not promise.
    const float value = nearest_float(std::string(t));
    if (!std::isfinite(value)) return refuse(kNotFinite);
    // Tests the rounded value, so a tiny negative such as "-1e-60" has become -0 by now and is
    // accepted as 0.
    if (value < 0.0f) return refuse(kNegative);
    // -0 reads as 0.
    return std::optional<float>(value == 0.0f ? 0.0f : value);
}

lib_utils::Result<bool> parse_bool_yes_no_with_default(std::size_t row, std::string_view cell) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) return true;
    if (is_one_of(t, std::array<std::string_view, 5>{"1", "y", "yes", "true", "on"})) return true;
    if (is_one_of(t, std::array<std::string_view, 5>{"0", "n", "no", "false", "off"})) return false;
    return fail("CSV row {}: invalid {} '{}'", row, "is_active", t);
}

lib_utils::Result<std::optional<DestinationGroupId>> parse_group_id_optional(std::size_t row, std::string_view cell) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) return std::optional<DestinationGroupId>();
    auto id = DestinationGroupId::from_str(t);
    // The UUID reader's message is passed on as the reason.
    if (!id) return fail("CSV row {}: invalid group id '{}': {}", row, t, id.error().message);
    if (id->is_nil()) return fail("CSV row {}: invalid group id '{}': {}", row, t, kNilId);
    return std::optional<DestinationGroupId>(*id);
}

lib_utils::Result<DestinationGroupId> parse_group_id_required(std::size_t row, std::string_view column,
                                                              std::string_view cell) {
    // Errors of the optional parser pass through unchanged, so a malformed id is reported without
    // the column's name; only an empty cell is reported with it.
    auto id = parse_group_id_optional(row, cell);
    if (!id) return std::unexpected(std::move(id).error());
    if (!*id) return fail("CSV row {}: {} requires a non-empty group id", row, column);
    // The first star opens the Result and the second the optional, both checked above.
    return **id;
}

lib_utils::Result<std::optional<DestinationId>> parse_destination_id_optional(std::size_t row,
                                                                              std::string_view cell) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) return std::optional<DestinationId>();
    auto id = DestinationId::from_str(t);
    if (!id) return fail("CSV row {}: invalid destination id '{}': {}", row, t, id.error().message);
    if (id->is_nil()) return fail("CSV row {}: invalid destination id '{}': {}", row, t, kNilId);
    return std::optional<DestinationId>(*id);
}

lib_utils::Result<std::optional<AmbiguityOverride>> parse_expand_on_ambiguity_override(std::size_t row,
                                                                                       std::string_view cell) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) return std::optional<AmbiguityOverride>();
    // Lowered once for both comparisons; the diagnostic below still quotes the cell as written.
    const std::string lowered = lib_utils::text::ascii_lower(t);
    if (lowered == "collapse") return std::optional(AmbiguityOverride::Collapse);
    if (lowered == "expand") return std::optional(AmbiguityOverride::Expand);
    return fail("CSV row {}: invalid expand_on_ambiguity_override '{}'", row, t);
}

DestinationHierarchyCsvRelationKind parse_relation_kind(std::string_view cell) {
    // Takes no row number because it cannot fail: an unrecognised word is not reported but read as
    // a membership.
    if (is_one_of(trim_white_space(cell), std::array<std::string_view, 3>{"override", "hierarchy", "o"})) {
        return DestinationHierarchyCsvRelationKind::Override;
    }
    return DestinationHierarchyCsvRelationKind::Membership;
}

}  // namespace lib_model::dest_dict::csv
