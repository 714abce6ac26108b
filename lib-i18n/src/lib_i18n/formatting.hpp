#pragma once
// Regional formatting of numbers and dates.
//
// A `RegionalFormatter` is built once for one of the supported formatting locales
// (see `lib_i18n::locales::formatting_locales()`) and then shared, immutable, by
// every context and numeric format that uses that locale. Digits are always the
// Latin digits 0-9. It formats numbers for display (with the locale's grouping),
// for editing (no grouping, fixed precision), reads numbers typed by the user and
// writes short numeric dates with a four-digit year.
//
// All errors are `Error::Formatting` with the texts "Unsupported formatting
// locale: {}", "LimitError", "Invalid decimal input" or the locale data's own.
//
// Numbers are formatted from the shortest exact decimal of the value; the locale's
// separators, minus sign and grouping sizes are learnt from the locale data once
// when the formatter is built, so formatting a number costs no locale-data call.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib_i18n/error.hpp"

namespace lib_i18n::formatting {

// One decimal formatter of a `RegionalFormatter` (grouping or not).
class DecimalFormatter;

// The value's shortest exact decimal formatted with the formatter's separators,
// minus sign and grouping; a value that is infinite or not a number fails with
// "LimitError".
Result<std::string> format(const DecimalFormatter& formatter, double value);

class RegionalFormatter {
public:
    // Fails with "Unsupported formatting locale: {}" for a tag outside the list
    // (compared byte for byte, so "en-gb" fails).
    static Result<RegionalFormatter> create(std::string_view locale);
    // `create`, shared.
    static Result<std::shared_ptr<const RegionalFormatter>> create_shared(std::string_view locale);

    RegionalFormatter(RegionalFormatter&&) noexcept;
    RegionalFormatter& operator=(RegionalFormatter&&) noexcept;
    ~RegionalFormatter();

    // The formatting locale tag as passed to `create`.
    const std::string& locale() const;

    // Display form: grouping, the fewest digits that read back as the value.
    Result<std::string> number(double value) const;
    // `number`, appended to `out` (nothing is appended on error).
    Result<void> append_number(double value, std::string& out) const;

    // Editing form: no grouping; rounded half-even to `max_decimals` fraction
    // digits, trailing zeros dropped, zeros added up to `min_decimals`.
    Result<std::string> editor_number_with_precision(double value, std::uint8_t min_decimals,
                                                     std::uint8_t max_decimals) const;
    Result<std::string> editor_number_at_precision(double value, std::uint8_t decimals) const;

    // Reads a number typed in the locale's editing form (its decimal separator and
    // negative form; ASCII "-" and "+" are always accepted). No grouping, no
    // exponent. Fails with "Invalid decimal input".
    Result<double> parse_editor_number(std::string_view text) const;

    // The Gregorian date in the locale's short numeric form with a four-digit year.
    // A date that does not exist fails.
    Result<std::string> date(std::int32_t year, std::uint8_t month, std::uint8_t day) const;

    const DecimalFormatter& number_formatter() const;
    const DecimalFormatter& editor_formatter() const;

    struct Impl;

private:
    explicit RegionalFormatter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lib_i18n::formatting

namespace lib_i18n {
// Used everywhere under its short name.
using formatting::RegionalFormatter;
}  // namespace lib_i18n
