/*
 * Writes numbers and short dates the way a locale does, and reads numbers typed in the locale's
 * ungrouped editing form back into doubles. ICU is asked about numbers just once: create has learn
 * probe two ICU formatters, one grouped and one plain, and keeps the affixes, separators and group
 * sizes it finds. Afterwards a double is turned into decimal digits and DecimalFormatter::append
 * puts the learnt pieces around them, without calling ICU. Dates still go through an ICU calendar
 * and formatter, which the calls share under a mutex. Failures travel back as Result errors, so a
 * formatter exists only if the probing and the date setup succeeded.
 */
#include "lib_i18n/formatting.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "lib_i18n/decimal.hpp"
#include "lib_i18n/locales.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_i18n {

namespace formatting {

// How one decimal formatter writes a number: learnt from the locale data once and
// checked against it before use.
class DecimalFormatter {
public:
    // Affixes are UTF-8 strings rather than single characters, since a locale may put several
    // bytes before or after the digits.
    std::string positive_prefix;
    std::string positive_suffix;
    std::string negative_prefix;
    std::string negative_suffix;
    std::string decimal_separator;
    std::string grouping_separator;
    int primary_group = 0;    // 0: no grouping
    // Size of the groups to the left of the first one. It is a divisor in append, so it must be
    // positive whenever primary_group is; learn sets both together.
    int secondary_group = 0;
    int min_grouping = 1;     // digits needed above the first group before any grouping

    // Appends to `out` without clearing it. The affixes follow number.negative alone. The size of
    // `whole` is taken as the digit count, so it must hold one byte per digit.
    void append(const decimal::DecimalText& number, std::string& out) const {
        out += number.negative ? negative_prefix : positive_prefix;
        const std::size_t n = number.whole.size();
        // With primary_group 3 and min_grouping 2, "1000" has one digit above the first group and
        // stays ungrouped, while "10000" has two and is grouped.
        if (primary_group > 0 && static_cast<long>(n) - primary_group >= min_grouping) {
            for (std::size_t i = 0; i < n; ++i) {
                const long p = static_cast<long>(n - i);  // digits right of a separator before digit i
                // Positions are counted from the right. For 1234567 with groups 3 and 2, i = 2
                // gives p = 5 and (5 - 3) % 2 == 0, and i = 4 gives p = 3, so the result is
                // 12,34,567. The i > 0 test keeps a separator from standing before the first
                // digit, as it would for a full leading group such as 123,456.
                if (i > 0 && (p == primary_group ||
                              (p > primary_group && (p - primary_group) % secondary_group == 0))) {
                    out += grouping_separator;
                }
                out.push_back(number.whole[i]);
            }
        } else {
            out += number.whole;
        }
        // A number without fraction digits gets no separator either, so 7 is written "7" and not
        // "7.".
        if (!number.fraction.empty()) {
            out += decimal_separator;
            out += number.fraction;
        }
        out += number.negative ? negative_suffix : positive_suffix;
    }
};

Result<std::string> format(const DecimalFormatter& formatter, double value) {
    // Infinity and NaN have no decimal digits to write, so they are refused before the conversion.
    if (!std::isfinite(value)) return fail(Error::formatting("LimitError"));
    std::string out;
    formatter.append(decimal::shortest_decimal(value), out);
    return out;
}

}  // namespace formatting

namespace {

using formatting::DecimalFormatter;

std::string to_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string icu_error_text(UErrorCode status) { return u_errorName(status); }

// Learns how `icu_formatter` writes numbers. Fails when its output does not have
// the expected shape (prefix, digits with one grouping separator, one decimal
// separator, suffix).
Result<DecimalFormatter> learn(const icu::number::LocalizedNumberFormatter& icu_formatter, bool grouping) {
    // Takes the sample as decimal text, so that long probes such as the 23-digit one reach ICU
    // digit for digit; a double could not hold them exactly.
    auto icu_decimal = [&](const char* digits) -> Result<std::string> {
        UErrorCode status = U_ZERO_ERROR;
        auto formatted = icu_formatter.formatDecimal(digits, status);
        if (U_FAILURE(status)) return fail(Error::formatting(icu_error_text(status)));
        auto text = formatted.toString(status);
        if (U_FAILURE(status)) return fail(Error::formatting(icu_error_text(status)));
        return to_utf8(text);
    };
    const auto unexpected_shape = [](std::string_view sample) {
        return fail(Error::formatting(fmt::format("Unexpected number pattern: {}", sample)));
    };

    DecimalFormatter shape;
    // "1" and "-1": the affixes around the digits.
    auto split_affixes = [&](const std::string& sample, std::string& prefix, std::string& suffix) -> bool {
        // Searches for ASCII digits only, which relies on create requesting Latin digits. Bytes of
        // multi-byte UTF-8 characters never match, so "-1" splits into "-" and "" and longer signs
        // are kept whole.
        const std::size_t first = sample.find_first_of("0123456789");
        const std::size_t last = sample.find_last_of("0123456789");
        if (first == std::string::npos) return false;
        prefix = sample.substr(0, first);
        suffix = sample.substr(last + 1);
        return true;
    };
    auto one = icu_decimal("1");
    if (!one) return fail(one.error());
    auto minus_one = icu_decimal("-1");
    if (!minus_one) return fail(minus_one.error());
    if (!split_affixes(*one, shape.positive_prefix, shape.positive_suffix)) return unexpected_shape(*one);
    if (!split_affixes(*minus_one, shape.negative_prefix, shape.negative_suffix)) return unexpected_shape(*minus_one);

    // "1.5": the decimal separator.
    auto one_and_half = icu_decimal("1.5");
    if (!one_and_half) return fail(one_and_half.error());
    {
        const std::string& s = *one_and_half;
        const std::size_t a = s.find('1');
        const std::size_t b = s.find('5');
        // The last condition demands at least one byte between the digits: "1,5" gives a = 0 and b
        // = 2, hence the separator ",". An empty separator would make 1.5 and 15 look alike.
        if (a == std::string::npos || b == std::string::npos || b <= a + 1) return unexpected_shape(s);
        shape.decimal_separator = s.substr(a + 1, b - a - 1);
    }

    // Without grouping the group sizes keep their default 0, which makes append write the whole
    // part in one piece.
    if (grouping) {
        // A long number: the grouping separator and the group sizes.
        auto big = icu_decimal("12345678901234567890123");
        if (!big) return fail(big.error());
        const std::string& s = *big;
        const std::size_t first = s.find_first_of("0123456789");
        const std::size_t last = s.find_last_of("0123456789");
        if (first == std::string::npos) return unexpected_shape(s);
        // Digit counts of the groups from left to right. Digits raise the last count and each
        // separator run opens a new one, so 12,345,...,123 yields 2, 3, ..., 3.
        std::vector<std::size_t> groups{0};
        std::string separator;
        std::size_t k = first;
        while (k <= last) {
            if (s[k] >= '0' && s[k] <= '9') {
                ++groups.back();
                ++k;
                continue;
            }
            // The whole run of non-digits is taken as one separator, because a separator such as a
            // no-break space takes several bytes in UTF-8.
            std::size_t end = k;
            while (end <= last && !(s[end] >= '0' && s[end] <= '9')) ++end;
            const std::string run = s.substr(k, end - k);
            if (separator.empty()) separator = run;
            // A second kind of separator cannot be expressed by DecimalFormatter, so such a locale
            // is rejected.
            if (run != separator) return unexpected_shape(s);
            groups.push_back(0);
            k = end;
        }
        if (groups.size() > 1) {
            shape.grouping_separator = separator;
            shape.primary_group = static_cast<int>(groups.back());
            // The rightmost group is the primary one and its left neighbour gives the repeating
            // size. With only two groups the neighbour may be incomplete, so the primary size is
            // used instead.
            shape.secondary_group = static_cast<int>(groups.size() > 2 ? groups[groups.size() - 2] : groups.back());
            // Starts at 1 because the leftmost group holds whatever digits are left over and may
            // be shorter; the other groups above the primary one must all have the same size.
            for (std::size_t g = 1; g + 1 < groups.size(); ++g) {
                if (static_cast<int>(groups[g]) != shape.secondary_group) return unexpected_shape(s);
            }
            if (shape.primary_group <= 0 || shape.secondary_group <= 0) return unexpected_shape(s);
            // The smallest count of digits above the first group that is grouped.
            shape.min_grouping = 0;
            // For a primary group of 3 the probes are 1000, 10000, 100000 and 1000000. The first
            // one that contains the separator sets min_grouping; if none does, the 0 stored above
            // remains and the locale is rejected.
            for (int extra = 1; extra <= 4; ++extra) {
                std::string digits = "1" + std::string(static_cast<std::size_t>(shape.primary_group + extra - 1), '0');
                auto sample = icu_decimal(digits.c_str());
                if (!sample) return fail(sample.error());
                if (sample->find(separator) != std::string::npos) {
                    shape.min_grouping = extra;
                    break;
                }
            }
            if (shape.min_grouping == 0) return unexpected_shape(s);
        }
    }

    // The learnt shape must write these values exactly as the locale data does.
    static constexpr double kSamples[] = {0.0,      -0.0,         7.0,          -12.5,          999.0,
                                          1000.0,   -1000.0,      10000.0,      123456.789,     -1234567.0,
                                          0.000123, 98765432101.5, 1e21,        0.1 + 0.2,      -5e-7};
    // Guards against features the few probes cannot show, such as a different form for small, huge
    // or negative values. Any mismatch fails the creation of the formatter, so it cannot surface
    // later as wrongly written numbers.
    for (double value : kSamples) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatted = icu_formatter.formatDouble(value, status);
        const std::string expected = to_utf8(formatted.toString(status));
        // One check covers both calls, since ICU functions do nothing when they receive a failing
        // status.
        if (U_FAILURE(status)) return fail(Error::formatting(icu_error_text(status)));
        std::string actual;
        shape.append(decimal::shortest_decimal(value), actual);
        if (actual != expected) return unexpected_shape(expected);
    }
    return shape;
}

// Works for zero and negative years too, as only remainders equal to zero are tested. 2000 is a
// leap year, 1900 is not.
bool is_leap_year(std::int32_t year) {
    const std::int64_t y = year;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `month` must be 1 to 12, because it indexes the table unchecked; date verifies it before
// calling.
int days_in_month(std::int32_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return kDays[month - 1];
}

// The date pattern with every year field written in full ("yy" becomes "y").
icu::UnicodeString with_full_year(const icu::UnicodeString& pattern) {
    icu::UnicodeString out;
    bool quoted = false;
    bool in_year = false;
    for (int32_t k = 0; k < pattern.length(); ++k) {
        const char16_t c = pattern.charAt(k);
        // Letters between apostrophes are literal text in a date pattern, so a quoted "y" is
        // copied. A doubled apostrophe toggles twice and leaves the state as it was.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u'y') {
            // Only the first letter of a run is kept: "dd.MM.yy" becomes "dd.MM.y", and "yyyy"
            // also shrinks to "y", which writes the year without cutting or padding it.
            if (!in_year) out.append(c);
            in_year = true;
            continue;
        }
        in_year = false;
        out.append(c);
    }
    return out;
}

}  // namespace

}  // namespace lib_i18n

namespace lib_i18n::formatting {

// The number members are only read once create has filled them, so number calls need no lock. The
// calendar and date formatter change during formatting, even in const methods, and may be touched
// only while date_mutex is held.
struct RegionalFormatter::Impl {
    std::string locale;
    DecimalFormatter number_formatter;
    DecimalFormatter editor_formatter;
    // The editing form as the parser reads it.
    std::string separator;
    std::string negative_prefix;
    std::string negative_suffix;

    std::mutex date_mutex;  // ICU date formatters and calendars are not safe for concurrent use
    std::unique_ptr<icu::SimpleDateFormat> date_formatter;
    std::unique_ptr<icu::Calendar> calendar;
};

RegionalFormatter::RegionalFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, after Impl is complete, because deleting it
// through std::unique_ptr needs the full definition.
RegionalFormatter::RegionalFormatter(RegionalFormatter&&) noexcept = default;
RegionalFormatter& RegionalFormatter::operator=(RegionalFormatter&&) noexcept = default;
RegionalFormatter::~RegionalFormatter() = default;

// Builds everything that can fail up front: the locale is checked, both number forms are learnt,
// then the date objects are set up. An early return drops the partly filled Impl.
Result<RegionalFormatter> RegionalFormatter::create(std::string_view locale) {
    if (!locales::is_formatting_locale(locale)) {
        return fail(Error::formatting(fmt::format("Unsupported formatting locale: {}", locale)));
    }
    // The "nu-latn" extension forces the digits 0 to 9 even where the locale defaults to others;
    // learn and parse_editor_number recognise only these.
    const std::string tag = fmt::format("{}-u-nu-latn", locale);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icu_locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || icu_locale.isBogus()) {
        return fail(Error::formatting(fmt::format("ParserError({})", icu_error_text(status))));
    }

    auto impl = std::make_unique<Impl>();
    impl->locale = std::string(locale);

    namespace number = icu::number;
    // Unlimited precision is needed because ICU otherwise rounds to six fraction digits, and the
    // comparison in learn would then fail for samples such as 0.1 + 0.2.
    const number::LocalizedNumberFormatter grouping =
        number::NumberFormatter::withLocale(icu_locale).precision(number::Precision::unlimited());
    const number::LocalizedNumberFormatter plain =
        number::NumberFormatter::withLocale(icu_locale)
            .precision(number::Precision::unlimited())
            .grouping(UNUM_GROUPING_OFF);
    auto number_formatter = learn(grouping, true);
    if (!number_formatter) return fail(number_formatter.error());
    auto editor_formatter = learn(plain, false);
    if (!editor_formatter) return fail(editor_formatter.error());
    impl->number_formatter = std::move(*number_formatter);
    impl->editor_formatter = std::move(*editor_formatter);

    // The parser's view of the editing form, from the samples 1.1 and -1.
    {
        // Stripping the ones from both ends of "1,1" leaves the separator ",".
        std::string sample;
        impl->editor_formatter.append(decimal::shortest_decimal(1.1), sample);
        std::string_view trimmed = sample;
        while (!trimmed.empty() && trimmed.front() == '1') trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == '1') trimmed.remove_suffix(1);
        impl->separator = std::string(trimmed);
        std::string negative;
        impl->editor_formatter.append(decimal::shortest_decimal(-1.0), negative);
        const std::size_t one = negative.find('1');
        // learn has already found digits in the output for -1, so a missing "1" is treated as a
        // broken invariant, not as a locale error.
        if (one == std::string::npos) lib_utils::fatal_error("Latin decimal formatter emits the digit one");
        impl->negative_prefix = negative.substr(0, one);
        impl->negative_suffix = negative.substr(one + 1);
    }

    // Short numeric Gregorian dates with the year in full.
    {
        UErrorCode date_status = U_ZERO_ERROR;
        // Asks for the Gregorian calendar explicitly, as some locales default to another one and
        // would show a different year.
        icu::Locale date_locale = icu::Locale::forLanguageTag(fmt::format("{}-u-ca-gregory-nu-latn", locale), date_status);
        if (U_FAILURE(date_status)) return fail(Error::formatting(icu_error_text(date_status)));
        std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, date_locale));
        // `simple` only borrows the object until the cast is known to have worked. On failure
        // `date` still owns and frees it; on success ownership passes to the Impl through release
        // and reset.
        auto* simple = dynamic_cast<icu::SimpleDateFormat*>(date.get());
        if (simple == nullptr) return fail(Error::formatting("date formatter unavailable"));
        date.release();
        impl->date_formatter.reset(simple);
        icu::UnicodeString pattern;
        simple->toPattern(pattern);
        simple->applyPattern(with_full_year(pattern));
        simple->setLenient(false);
        // The calendar takes ownership of the zone it is given, while getGMT returns a shared
        // constant, hence the clone. GMT has no offset or clock change that could move a date to
        // the neighbouring day.
        auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), date_locale,
                                                                 date_status);
        if (U_FAILURE(date_status)) return fail(Error::formatting(icu_error_text(date_status)));
        // Proleptic: Gregorian rules for every year.
        calendar->setGregorianChange(-std::numeric_limits<double>::max(), date_status);
        if (U_FAILURE(date_status)) return fail(Error::formatting(icu_error_text(date_status)));
        // A strict calendar reports out-of-range fields as an error instead of rolling them over
        // into the next month.
        calendar->setLenient(false);
        impl->calendar = std::move(calendar);
    }
    return RegionalFormatter(std::move(impl));
}

Result<std::shared_ptr<const RegionalFormatter>> RegionalFormatter::create_shared(std::string_view locale) {
    auto formatter = create(locale);
    if (!formatter) return fail(formatter.error());
    return std::make_shared<const RegionalFormatter>(std::move(*formatter));
}

const std::string& RegionalFormatter::locale() const { return impl_->locale; }

// The returned references point into the Impl and are valid only as long as it lives.
const DecimalFormatter& RegionalFormatter::number_formatter() const { return impl_->number_formatter; }
const DecimalFormatter& RegionalFormatter::editor_formatter() const { return impl_->editor_formatter; }

Result<std::string> RegionalFormatter::number(double value) const {
    return format(impl_->number_formatter, value);
}

// Same text as number, but added to the caller's buffer. The check comes first, so `out` is
// unchanged on failure.
Result<void> RegionalFormatter::append_number(double value, std::string& out) const {
    if (!std::isfinite(value)) return fail(Error::formatting("LimitError"));
    impl_->number_formatter.append(decimal::shortest_decimal(value), out);
    return {};
}

Result<std::string> RegionalFormatter::editor_number_with_precision(double value, std::uint8_t min_decimals,
                                                                    std::uint8_t max_decimals) const {
    if (!std::isfinite(value)) return fail(Error::formatting("LimitError"));
    decimal::DecimalText number = decimal::shortest_decimal(value);
    // Rounding works on the shortest decimal digits of the value, with ties going to the even
    // digit: 0.125 with at most two decimals becomes 0.12.
    decimal::round_half_even(number, max_decimals);
    // Padding follows rounding, so 2.5 with min_decimals 2 and max_decimals 4 gives the fraction
    // "50". If min_decimals is the larger bound, it decides the length.
    if (number.fraction.size() < min_decimals) number.fraction.resize(min_decimals, '0');
    std::string out;
    impl_->editor_formatter.append(number, out);
    return out;
}

Result<std::string> RegionalFormatter::editor_number_at_precision(double value, std::uint8_t decimals) const {
    return editor_number_with_precision(value, decimals, decimals);
}

// Rewrites the locale's form to plain ASCII, takes off the sign, checks the characters and lets
// from_chars convert the rest. With separator "," and prefix "-", the text "-1,5" becomes "-1.5",
// is read as 1.5 and then negated.
Result<double> RegionalFormatter::parse_editor_number(std::string_view text) const {
    const auto invalid = [] { return fail(Error::formatting("Invalid decimal input")); };
    const std::string_view trimmed = lib_utils::text::trim_white_space(text);
    const std::string& separator = impl_->separator;
    const std::string& prefix = impl_->negative_prefix;
    const std::string& suffix = impl_->negative_suffix;

    std::string number;
    // The size test keeps the prefix and suffix from overlapping in a short text, which would make
    // the length passed to substr wrap around.
    if (trimmed.size() >= prefix.size() + suffix.size() && trimmed.starts_with(prefix) && trimmed.ends_with(suffix)) {
        number = "-";
        number += text_utils::replace_all(trimmed.substr(prefix.size(), trimmed.size() - prefix.size() - suffix.size()),
                                          separator, ".");
    } else {
        // Reached also by negative input with a plain "-" in a locale that writes another minus
        // sign; the sign handling below accepts it.
        number = text_utils::replace_all(trimmed, separator, ".");
    }
    std::string_view body = number;
    bool negative = false;
    // from_chars does not accept a leading "+", so the sign is removed by hand. Just one is
    // removed; a second one fails the character check.
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Keeps out "inf" and "nan", which from_chars would accept, as well as exponents, inner spaces
    // and grouping separators other than the point.
    for (char c : body) {
        if (!((c >= '0' && c <= '9') || c == '.')) return invalid();
    }
    // Looks at the original text, since `number` already has its separators replaced. Where the
    // separator is ",", the input "1.500" is refused instead of being silently read as 1.5.
    if (separator != "." && trimmed.find('.') != std::string_view::npos) return invalid();
    if (body.empty()) return invalid();

    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    // from_chars stops at the first character it cannot use, so "1.2.3" leaves ".3" unread and is
    // refused. A lone "." converts nothing and ends here as well.
    if (end != body.data() + body.size()) return invalid();
    if (ec == std::errc::result_out_of_range) {
        // Too large is invalid; too small reads as zero.
        const std::string_view whole = body.substr(0, body.find('.'));
        // A nonzero digit before the point means the value is at least 1, so being out of range
        // can only be overflow. Otherwise the number was too close to zero for a double.
        if (whole.find_first_not_of('0') != std::string_view::npos) return invalid();
        value = 0.0;
    } else if (ec != std::errc()) {
        return invalid();
    }
    if (!std::isfinite(value)) return invalid();
    return negative ? -value : value;
}

Result<std::string> RegionalFormatter::date(std::int32_t year, std::uint8_t month, std::uint8_t day) const {
    if (month < 1 || month > 12) {
        return fail(Error::formatting(fmt::format("The month = {} argument is out of range 1..=12", month)));
    }
    // Must follow the month check, as days_in_month indexes by month. Its Gregorian lengths agree
    // with the calendar, which has its Julian changeover moved out of reach: 29 February 1500 is
    // refused.
    const int last_day = days_in_month(year, month);
    if (day < 1 || day > last_day) {
        return fail(
            Error::formatting(fmt::format("The day = {} argument is out of range 1..={}", day, last_day)));
    }
    // Held to the end of the method, because the fields set below and the formatting that reads
    // them must not mix with another call's date.
    std::lock_guard lock(impl_->date_mutex);
    icu::Calendar& calendar = *impl_->calendar;
    // Drops the fields and time left by the previous call, which could otherwise influence how the
    // new date is resolved.
    calendar.clear();
    // The extended year counts through zero without an era, so 0 is 1 BC and negative years work;
    // UCAL_YEAR would depend on the era field.
    calendar.set(UCAL_EXTENDED_YEAR, year);
    // ICU counts months from 0, so January is passed as 0.
    calendar.set(UCAL_MONTH, month - 1);
    calendar.set(UCAL_DATE, day);
    // getTime makes the calendar compute its time from the fields, so that an error shows up here;
    // the format overload used below has no status to report it.
    UErrorCode status = U_ZERO_ERROR;
    (void)calendar.getTime(status);
    if (U_FAILURE(status)) return fail(Error::formatting(icu_error_text(status)));
    icu::UnicodeString text;
    icu::FieldPosition position;
    impl_->date_formatter->format(calendar, text, position);
    return to_utf8(text);
}

}  // namespace lib_i18n::formatting
