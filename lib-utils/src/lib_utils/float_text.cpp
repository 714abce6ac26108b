#include "lib_utils/float_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lib_utils {
namespace {

// Lays out the digits `digits` (no leading zeros, at least one) of a value
// d.ddd × 10^(kk-1) in the layout of float_text.hpp: plain decimals (with ".0" on
// whole numbers) while `min_kk` <= kk <= `max_int_digits`, the exponent form
// ("1e21", "1.5e-7") beyond. The thresholds are 16 and -4 for 64-bit floats, 13 and
// -5 for 32-bit floats.
std::size_t lay_out(bool negative, const char* digits, int length, int kk, int max_int_digits,
                    int min_kk, char* out) {
    char* p = out;
    if (negative) *p++ = '-';
    const int k = kk - length;  // exponent of the last digit
    if (0 <= k && kk <= max_int_digits) {
        std::memcpy(p, digits, static_cast<std::size_t>(length));
        p += length;
        for (int i = length; i < kk; ++i) *p++ = '0';
        *p++ = '.';
        *p++ = '0';
    } else if (0 < kk && kk <= max_int_digits) {
        std::memcpy(p, digits, static_cast<std::size_t>(kk));
        p += kk;
        *p++ = '.';
        std::memcpy(p, digits + kk, static_cast<std::size_t>(length - kk));
        p += length - kk;
    } else if (min_kk <= kk && kk <= 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = kk; i < 0; ++i) *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(length));
        p += length;
    } else {
        *p++ = digits[0];
        if (length > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, static_cast<std::size_t>(length - 1));
            p += length - 1;
        }
        *p++ = 'e';
        auto [end, ec] = std::to_chars(p, p + 8, kk - 1);
        (void)ec;
        p = end;
    }
    return static_cast<std::size_t>(p - out);
}

// The shortest round-trip digits of a finite, non-zero value (no leading or trailing
// zeros) and the exponent `kk` of the value 0.ddd × 10^kk.
template <class F>
int shortest_digits(F value, char (&digits)[24], bool& negative) {
    char sci[kFloatTextCapacity];
    auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    (void)ec;
    const char* p = sci;
    negative = *p == '-';
    if (negative) ++p;
    int length = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') digits[length++] = *p;
        ++p;
    }
    int exponent = 0;
    if (p < end) {
        ++p;  // 'e'
        if (*p == '+') ++p;
        std::from_chars(p, end, exponent);
    }
    while (length > 1 && digits[length - 1] == '0') --length;
    digits[length] = '\0';
    return exponent + 1;
}

template <class F>
std::string plain_impl(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char digits[24];
    bool negative = false;
    const int kk = shortest_digits(value, digits, negative);
    const int length = static_cast<int>(std::strlen(digits));
    std::string out;
    if (negative) out += '-';
    if (kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits, static_cast<std::size_t>(length));
    } else if (kk >= length) {
        out.append(digits, static_cast<std::size_t>(length));
        out.append(static_cast<std::size_t>(kk - length), '0');
    } else {
        out.append(digits, static_cast<std::size_t>(kk));
        out += '.';
        out.append(digits + kk, static_cast<std::size_t>(length - kk));
    }
    return out;
}

template <class F>
std::size_t write_impl(F value, char* out, int max_int_digits, int min_kk) {
    if (value == 0) {
        const bool negative = std::signbit(value);
        std::memcpy(out, negative ? "-0.0" : "0.0", negative ? 4 : 3);
        return negative ? 4 : 3;
    }
    char digits[24];
    bool negative = false;
    const int kk = shortest_digits(value, digits, negative);
    const int length = static_cast<int>(std::strlen(digits));
    return lay_out(negative, digits, length, kk, max_int_digits, min_kk, out);
}

}  // namespace

std::size_t write_shortest(float value, char* out) { return write_impl(value, out, 13, -5); }
std::size_t write_shortest(double value, char* out) { return write_impl(value, out, 16, -4); }

std::string shortest_text(float value) {
    char buffer[kFloatTextCapacity];
    return std::string(buffer, write_shortest(value, buffer));
}

std::string shortest_text(double value) {
    char buffer[kFloatTextCapacity];
    return std::string(buffer, write_shortest(value, buffer));
}

std::string plain_text(float value) { return plain_impl(value); }
std::string plain_text(double value) { return plain_impl(value); }

std::errc read_decimal(std::string_view text, double& value) {
    // The shape, and where the significant digits start.
    std::size_t p = 0;
    const bool negative = p < text.size() && text[p] == '-';
    if (negative) ++p;
    auto is_digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    // The significant digits as an integer while they fit in 19 digits.
    std::uint64_t significand = 0;
    int significant_digits = 0;
    auto take_digit = [&](char c) {
        if (significant_digits < 19) {
            significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
            if (significand != 0) ++significant_digits;
        } else {
            significant_digits = 20;
        }
    };
    const std::size_t whole_start = p;
    while (is_digit(p)) take_digit(text[p++]);
    const std::size_t whole_digits = p - whole_start;
    if (whole_digits == 0) return std::errc::invalid_argument;
    std::size_t fraction_start = p;
    std::size_t fraction_digits = 0;
    if (p < text.size() && text[p] == '.') {
        fraction_start = ++p;
        while (is_digit(p)) take_digit(text[p++]);
        fraction_digits = p - fraction_start;
        if (fraction_digits == 0) return std::errc::invalid_argument;
    }
    // The exponent's value, held at ±10^9 once it gets that far.
    long long exponent = 0;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) exponent_negative = text[p++] == '-';
        if (!is_digit(p)) return std::errc::invalid_argument;
        while (is_digit(p)) {
            exponent = std::min(exponent * 10 + (text[p] - '0'), 1'000'000'000LL);
            ++p;
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (p != text.size()) return std::errc::invalid_argument;

    // A significand below 2^53 and a power of ten up to 10^22 are both exact doubles:
    // one multiplication or division rounds their product or quotient correctly.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const long long scale = exponent - static_cast<long long>(fraction_digits);
    if (significant_digits <= 19 && significand <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const auto exact = static_cast<double>(significand);
        const double magnitude = scale < 0 ? exact / kPowersOfTen[-scale] : exact * kPowersOfTen[scale];
        value = negative ? -magnitude : magnitude;
        return std::errc();
    }

    double read = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    if (result.ec == std::errc()) {
        value = read;
        return std::errc();
    }
    // Out of range one way or the other: the power of ten of the first significant
    // digit decides (at least 10^0 is too large, below it too small).
    long long magnitude = 0;
    bool significant = false;
    for (std::size_t k = 0; k < whole_digits && !significant; ++k) {
        if (text[whole_start + k] != '0') {
            magnitude = static_cast<long long>(whole_digits - k) - 1;
            significant = true;
        }
    }
    for (std::size_t k = 0; k < fraction_digits && !significant; ++k) {
        if (text[fraction_start + k] != '0') {
            magnitude = -static_cast<long long>(k) - 1;
            significant = true;
        }
    }
    if (significant && magnitude + exponent >= 0) return std::errc::result_out_of_range;
    value = negative ? -0.0 : 0.0;
    return std::errc();
}

}  // namespace lib_utils
