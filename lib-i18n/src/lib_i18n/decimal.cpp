#include "lib_i18n/decimal.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace lib_i18n::decimal {

DecimalText shortest_decimal(double value) {
    DecimalText out;
    out.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    char buffer[64];
    if (magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude)) {
        // Whole numbers below 2^53 are their own shortest decimal.
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(magnitude));
        out.whole.assign(buffer, result.ptr);
        return out;
    }
    // Scientific form has no ties between digit strings: "d.ddde±x".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    char digits[32];
    std::size_t count = 0;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits[count++] = c;
    }
    const std::string_view exponent_text = text.substr(e + (text[e + 1] == '+' ? 2 : 1));
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    // digits d0 d1 d2 ... stand for d0.d1d2... × 10^exponent
    const long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
    const std::string_view all(digits, count);
    if (point <= 0) {
        out.whole.push_back('0');
        out.fraction.assign(static_cast<std::size_t>(-point), '0');
        out.fraction.append(all);
    } else if (static_cast<std::size_t>(point) >= count) {
        out.whole.assign(all);
        out.whole.append(static_cast<std::size_t>(point) - count, '0');
    } else {
        out.whole.assign(all.substr(0, static_cast<std::size_t>(point)));
        out.fraction.assign(all.substr(static_cast<std::size_t>(point)));
    }
    while (!out.fraction.empty() && out.fraction.back() == '0') out.fraction.pop_back();
    return out;
}

void round_half_even(DecimalText& text, std::size_t max_fraction_digits) {
    if (text.fraction.size() > max_fraction_digits) {
        const char first_dropped = text.fraction[max_fraction_digits];
        bool rest_nonzero = false;
        for (std::size_t k = max_fraction_digits + 1; k < text.fraction.size(); ++k) {
            if (text.fraction[k] != '0') {
                rest_nonzero = true;
                break;
            }
        }
        text.fraction.resize(max_fraction_digits);
        const char last_kept = max_fraction_digits > 0 ? text.fraction.back() : text.whole.back();
        const bool up = first_dropped > '5' || (first_dropped == '5' && (rest_nonzero || (last_kept - '0') % 2 == 1));
        if (up) {
            // Add one unit in the last kept place, carrying leftwards.
            std::string digits = text.whole + text.fraction;
            std::size_t k = digits.size();
            while (k > 0) {
                --k;
                if (digits[k] == '9') {
                    digits[k] = '0';
                } else {
                    ++digits[k];
                    break;
                }
                if (k == 0) digits.insert(digits.begin(), '1');
            }
            const std::size_t whole_size = digits.size() - text.fraction.size();
            text.whole = digits.substr(0, whole_size);
            text.fraction = digits.substr(whole_size);
        }
    }
    while (!text.fraction.empty() && text.fraction.back() == '0') text.fraction.pop_back();
    // Leading zeros cannot appear (the carry only adds a digit in front).
}

std::string plain_number_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const DecimalText text = shortest_decimal(value);
    std::string out;
    if (text.negative) out.push_back('-');
    out += text.whole;
    if (!text.fraction.empty()) {
        out.push_back('.');
        out += text.fraction;
    }
    return out;
}

}  // namespace lib_i18n::decimal
