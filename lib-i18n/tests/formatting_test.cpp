/*
 * Checks how numbers and dates are written for a locale, and how typed numbers are read back.
 * Tables of fixed cases pin chosen locales, while loops over the supported tags compare number
 * output with ICU directly and send editor texts through the parser again. Display numbers carry
 * grouping; editor numbers do not, and they are the form that the parsing method accepts. Failures
 * come back as error values, so the tests look at their texts as well as at the results.
 */
#include "lib_i18n/formatting.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "lib_i18n/locales.hpp"

namespace formatting_test {

namespace {

using lib_i18n::Error;
using lib_i18n::RegionalFormatter;

// Shortcut for tests that need a supported locale: it names the tag on failure and moves the
// formatter out to the caller. Refused tags are tested through create itself.
RegionalFormatter formatter(std::string_view locale) {
    auto created = RegionalFormatter::create(locale);
    EXPECT_TRUE(created.has_value()) << locale;
    return std::move(*created);
}

// Gives the bare text of a formatting error, without the "Regional formatting failed: " that
// display() puts in front. Another kind of error yields its debug form, so the comparison fails
// with something useful to read.
std::string formatting_text(const Error& error) {
    const auto* formatting = error.get_if<Error::Formatting>();
    return formatting != nullptr ? formatting->text : "not a formatting error: " + error.debug();
}

TEST(RegionalFormatter, AcceptsOnlyTheListedLocalesByteForByte) {
    // Matching is exact: "en-gb" differs from a listed tag only in case and is still refused, and
    // "de" is not completed to "de-DE".
    for (const char* tag : {"en-gb", "de", "en-AU", "sr-RS", ""}) {
        auto created = RegionalFormatter::create(tag);
        ASSERT_FALSE(created.has_value()) << tag;
        EXPECT_EQ(created.error().display(),
                  std::string("Regional formatting failed: Unsupported formatting locale: ") + tag);
    }
    // Adding or removing a supported locale means changing this count too.
    EXPECT_EQ(lib_i18n::locales::formatting_locales().size(), 115u);
    // Every listed locale builds, and keeps its tag.
    for (std::string_view tag : lib_i18n::locales::formatting_locales()) {
        auto created = RegionalFormatter::create(tag);
        ASSERT_TRUE(created.has_value()) << tag << ": " << created.error().display();
        EXPECT_EQ(created->locale(), tag);
    }
}

struct NumberCase {
    const char* locale;
    double value;
    const char* display;
};

TEST(RegionalFormatter, DisplayNumbersUseTheLocalesGroupingSeparatorsAndMinus) {
    // Spanish and Polish group only when at least two digits stand before the first separator:
    // 1234 stays whole, 12345 becomes 12.345. The escapes matter, since the separators look alike:
    // French uses the narrow space U+202F, Swedish the no-break space U+00A0 with the minus
    // U+2212, and Swiss German the apostrophe U+2019.
    const NumberCase cases[] = {
        {"en-GB", 1234567.891, "1,234,567.891"},
        {"en-GB", -1234.5, "-1,234.5"},
        {"en-GB", 0.1 + 0.2, "0.30000000000000004"},
        {"en-GB", 1e21, "1,000,000,000,000,000,000,000"},
        {"en-GB", 1e-7, "0.0000001"},
        {"en-GB", -0.0, "-0"},
        {"en-GB", 999, "999"},
        {"de-DE", 1234567.891, "1.234.567,891"},
        {"de-DE", -0.5, "-0,5"},
        {"de-CH", 1234567.25, "1\u2019234\u2019567.25"},
        {"fr-FR", 1234567.5, "1\u202f234\u202f567,5"},
        {"sv-SE", -1234.5, "\u22121\u00a0234,5"},
        {"es-ES", 1234, "1234"},      // no grouping below two digits above the first group
        {"es-ES", 12345, "12.345"},
        {"pl-PL", 9999.5, "9999,5"},
        {"ar-EG", -1234.5, "\u200e-1,234.5"},  // Latin digits, the locale's own minus
        {"ja-JP", 1234567, "1,234,567"},
    };
    for (const NumberCase& c : cases) {
        auto text = formatter(c.locale).number(c.value);
        ASSERT_TRUE(text.has_value()) << c.locale << " " << c.value;
        EXPECT_EQ(*text, c.display) << c.locale << " " << c.value;
    }
}

TEST(RegionalFormatter, NonFiniteNumbersFailWithLimitError) {
    const RegionalFormatter f = formatter("en-GB");
    // Infinities and NaN have no decimal digits to write, so both the display and the editor path
    // must return an error instead of some text.
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        auto text = f.number(value);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error().display(), "Regional formatting failed: LimitError");
        EXPECT_FALSE(f.editor_number_at_precision(value, 2).has_value());
    }
}

// ICU returns UTF-16 text; this converts it to UTF-8 so that it can be compared with the
// formatter's strings.
std::string icu_text(const icu::number::FormattedNumber& formatted) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out;
    formatted.toString(status).toUTF8String(out);
    return out;
}

// The formatter learns each locale's number shape once; this pins it against the
// locale data itself for every supported locale.
TEST(RegionalFormatter, MatchesTheLocaleDataForEveryLocale) {
    // The integers step over the points where a first or second separator appears and where
    // minimum grouping matters. The extremes test digit generation without an exponent: 1.5e300
    // has 301 digits before the point, and 5e-324 is the smallest positive double.
    const double values[] = {0,        -0.0,       1,          -1,         12,           123,       1234,
                             -1234,    12345,      123456,     1234567,    -12345678.9,  0.5,       -0.25,
                             3.14159,  1e-7,       2.5e-12,    1e15,       1e21,         1.5e300,   123456789012345680000.0,
                             0.1 + 0.2, 1234.5678, -999999.999, 4503599627370497.0, 5e-324};
    // Pairs of least and most fraction digits; the first must not exceed the second. {0, 0} forces
    // whole numbers, {2, 2} a fixed width, {0, 3} and {2, 5} a range.
    const std::pair<std::uint8_t, std::uint8_t> precisions[] = {{0, 0}, {1, 1}, {0, 3}, {2, 2}, {2, 5}};
    namespace number = icu::number;
    for (std::string_view tag : lib_i18n::locales::formatting_locales()) {
        UErrorCode status = U_ZERO_ERROR;
        // The extension asks ICU for Latin digits. Without it, locales whose default digits are
        // others, such as ar-EG, would not match the formatter.
        const icu::Locale locale = icu::Locale::forLanguageTag(std::string(tag) + "-u-nu-latn", status);
        ASSERT_TRUE(U_SUCCESS(status));
        // Unlimited precision is needed because ICU otherwise rounds to six fraction digits, which
        // would turn 1e-7 into 0.
        const auto grouping = number::NumberFormatter::withLocale(locale).precision(number::Precision::unlimited());
        const RegionalFormatter f = formatter(tag);
        for (double value : values) {
            // ICU calls do nothing once the status holds a failure, so it is reset before each use
            // to keep one bad value from spoiling the rest.
            status = U_ZERO_ERROR;
            EXPECT_EQ(*f.number(value), icu_text(grouping.formatDouble(value, status))) << tag << " " << value;
            for (const auto& [min, max] : precisions) {
                // The reference must state the editor form in full: no grouping, ties to even, and
                // the same range of fraction digits.
                const auto editor = number::NumberFormatter::withLocale(locale)
                                        .grouping(UNUM_GROUPING_OFF)
                                        .roundingMode(UNUM_ROUND_HALFEVEN)
                                        .precision(number::Precision::minMaxFraction(min, max));
                status = U_ZERO_ERROR;
                EXPECT_EQ(*f.editor_number_with_precision(value, min, max), icu_text(editor.formatDouble(value, status)))
                    << tag << " " << value << " " << int(min) << ".." << int(max);
            }
        }
    }
}

struct EditorCase {
    const char* locale;
    double value;
    std::uint8_t min;
    std::uint8_t max;
    const char* text;
};

TEST(RegionalFormatter, EditorNumbersRoundHalfToEvenWithoutGrouping) {
    // The least count pads with zeros and the greatest rounds: 2.0 gives "2" for 0 to 2 but "2.00"
    // for 2 to 2. Ties go to the even digit, so 1.25 becomes 1.2 and 1.35 becomes 1.4. A carry can
    // lengthen the number: 99.96 rounds to 100.0, and the optional zero is dropped. -0.04 rounds
    // to zero but keeps its sign.
    const EditorCase cases[] = {
        {"en-GB", 1234567.891, 2, 2, "1234567.89"},
        {"en-GB", 2.5, 0, 0, "2"},
        {"en-GB", 3.5, 0, 0, "4"},
        {"en-GB", 1.25, 1, 1, "1.2"},
        {"en-GB", 1.35, 1, 1, "1.4"},
        {"en-GB", 2.675, 2, 2, "2.68"},  // the shortest decimal 2.675 is a tie
        {"en-GB", 1.5, 0, 3, "1.5"},
        {"en-GB", 2.0, 0, 2, "2"},
        {"en-GB", 2.0, 2, 2, "2.00"},
        {"en-GB", 9.995, 2, 2, "10.00"},
        {"en-GB", 99.96, 0, 1, "100"},
        {"en-GB", -0.04, 0, 1, "-0"},
        {"en-GB", 0.000123, 0, 8, "0.000123"},
        {"de-DE", 2.5, 1, 1, "2,5"},
        {"de-DE", -1234.5, 0, 2, "-1234,5"},
        {"sv-SE", -2.25, 1, 1, "\u22122,2"},
    };
    for (const EditorCase& c : cases) {
        auto text = formatter(c.locale).editor_number_with_precision(c.value, c.min, c.max);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text) << c.locale << " " << c.value;
    }
    // A single precision stands for equal least and greatest counts, so this must match the first
    // case above.
    EXPECT_EQ(*formatter("en-GB").editor_number_at_precision(1234567.891, 2), "1234567.89");
}

struct ParseCase {
    const char* locale;
    const char* input;
    double value;  // NaN: invalid
};

TEST(RegionalFormatter, ParsesEditorNumbersOfEachLocalesForm) {
    const double invalid = std::numeric_limits<double>::quiet_NaN();
    // Far above the largest double, so it is refused rather than read as infinity. The string
    // below is too small for a double instead, and that is accepted as 0. Both are named variables
    // because the table keeps only their character pointers.
    const std::string four_hundred_digits(400, '9');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    // Accepted are an optional sign, digits and at most one decimal separator of the locale, with
    // digits on at least one side of it. Outer white space is dropped, including U+00A0 and
    // U+2003. Grouping and exponents are refused: in de-DE "2.5" is invalid, not 25.
    const ParseCase cases[] = {
        {"en-GB", "1.5", 1.5},
        {"en-GB", "+.5", 0.5},
        {"en-GB", "5.", 5.0},
        {"en-GB", "-3", -3.0},
        {"en-GB", "  42\t", 42.0},
        {"en-GB", "\u00a07\u2003", 7.0},
        {"en-GB", "1,5", invalid},
        {"en-GB", "1,234.5", invalid},
        {"en-GB", "1e3", invalid},
        {"en-GB", "1.2.3", invalid},
        {"en-GB", "", invalid},
        {"en-GB", "   ", invalid},
        {"en-GB", "-", invalid},
        {"en-GB", "+", invalid},
        {"en-GB", ".", invalid},
        {"en-GB", "--1", invalid},
        {"en-GB", "1 000", invalid},
        {"en-GB", "\u0661", invalid},  // Arabic-Indic digit one
        {"en-GB", four_hundred_digits.c_str(), invalid},
        {"en-GB", tiny.c_str(), 0.0},
        {"de-DE", "2,5", 2.5},
        {"de-DE", "2.5", invalid},
        {"de-DE", " -1,25 ", -1.25},
        {"de-DE", "1.234,5", invalid},
        {"de-DE", "+,5", 0.5},
        {"de-CH", "2.5", 2.5},
        {"fr-FR", "-0,75", -0.75},
        {"sv-SE", "\u22122,5", -2.5},  // the locale's own minus sign
        {"sv-SE", "-2,5", -2.5},       // and the ASCII one
        {"sv-SE", "\u2212", invalid},
        {"ar-EG", "\u200e-3.5", -3.5},
        {"ar-EG", "-3.5", -3.5},
        {"ar-EG", "3,5", invalid},
    };
    for (const ParseCase& c : cases) {
        auto value = formatter(c.locale).parse_editor_number(c.input);
        // NaN compares unequal even to itself, so the marker for invalid input has to be found
        // with isnan.
        if (std::isnan(c.value)) {
            ASSERT_FALSE(value.has_value()) << c.locale << " '" << c.input << "' gave " << *value;
            EXPECT_EQ(value.error().display(), "Regional formatting failed: Invalid decimal input");
        } else {
            ASSERT_TRUE(value.has_value()) << c.locale << " '" << c.input << "'";
            EXPECT_EQ(*value, c.value) << c.locale << " '" << c.input << "'";
        }
    }
}

TEST(RegionalFormatter, EditorTextsReadBackInEveryLocale) {
    for (std::string_view tag : lib_i18n::locales::formatting_locales()) {
        const RegionalFormatter f = formatter(tag);
        // These values are exact in binary and need at most three fraction digits, so six lose
        // nothing and strict equality is right.
        for (double value : {-1234.5, 0.25, 7.0, -0.125}) {
            auto text = f.editor_number_with_precision(value, 0, 6);
            ASSERT_TRUE(text.has_value());
            auto back = f.parse_editor_number(*text);
            ASSERT_TRUE(back.has_value()) << tag << " '" << *text << "'";
            EXPECT_EQ(*back, value) << tag;
        }
    }
}

TEST(RegionalFormatter, DatesAreShortNumericWithAFourDigitYear) {
    struct DateCase {
        const char* locale;
        int year;
        int month;
        int day;
        const char* text;
    };
    // Padding and order follow the locale: 3 February is 03/02/2026 in en-GB but 2/3/2026 in
    // en-US. The Arabic case has a right-to-left mark, U+200F, before each slash, which is
    // invisible when printed.
    const DateCase cases[] = {
        {"en-GB", 2026, 12, 12, "12/12/2026"},
        {"en-GB", 2026, 2, 3, "03/02/2026"},
        {"en-US", 2026, 2, 3, "2/3/2026"},
        {"de-DE", 2026, 2, 3, "03.02.2026"},
        {"ja-JP", 2026, 2, 3, "2026/02/03"},
        {"sv-SE", 2026, 2, 3, "2026-02-03"},
        {"en-GB", 2024, 2, 29, "29/02/2024"},
        {"en-GB", 1500, 3, 1, "01/03/1500"},  // proleptic Gregorian
        {"ar-SA", 2026, 2, 3, "3\u200f/2\u200f/2026"},  // Gregorian, Latin digits
    };
    for (const DateCase& c : cases) {
        auto text = formatter(c.locale).date(c.year, static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day));
        ASSERT_TRUE(text.has_value()) << c.locale;
        EXPECT_EQ(*text, c.text) << c.locale;
    }
    const RegionalFormatter f = formatter("en-GB");
    // Each date breaks one limit: a day past the month's end, 29 February in a common year, months
    // 13 and 0, and day 0. None may roll over into a neighbouring month.
    for (auto [y, m, d] : {std::tuple{2026, 2, 30}, {2025, 2, 29}, {2026, 13, 1}, {2026, 0, 1}, {2026, 4, 31}, {2026, 1, 0}}) {
        auto text = f.date(y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d));
        ASSERT_FALSE(text.has_value()) << y << "-" << m << "-" << d;
        EXPECT_TRUE(text.error().is<Error::Formatting>());
    }
    // The upper bound in the message is worked out for the given month: 2026 is not a leap year,
    // so February ends at 28.
    EXPECT_EQ(formatting_text(f.date(2026, 2, 30).error()), "The day = 30 argument is out of range 1..=28");
}

}  // namespace

}  // namespace formatting_test
