/*
 * Splits a double into its sign, whole digits and fraction digits, and rounds such a text on the
 * digits themselves. Rounding therefore works on the decimal that is shown, not on the binary
 * value behind it.
 */
#include "lib_i18n/decimal.hpp"

#include <string_view>

#include "lib_utils/float_text.hpp"

namespace lib_i18n::decimal {

DecimalText shortest_decimal(double value) {
    // The plain text is "[-]whole[.fraction]" with exactly these digits.
    const std::string text = lib_utils::plain_text(value);
    std::string_view rest(text);
    DecimalText out;
    out.negative = rest.starts_with('-');
    if (out.negative) rest.remove_prefix(1);
    const std::size_t dot = rest.find('.');
    // Without a dot, find() gives npos and substr() takes the whole rest, so fraction stays empty.
    out.whole.assign(rest.substr(0, dot));
    if (dot != std::string_view::npos) out.fraction.assign(rest.substr(dot + 1));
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
        // A lone 5 is a tie and goes to the even digit: at no decimals 2.5 stays 2 and 3.5 becomes
        // 4, while 2.51 becomes 3.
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
            // The carry may have added a digit, so the split is counted from the right: 9.995 at
            // two places turns 999 into 1000, then 10 and 00.
            const std::size_t whole_size = digits.size() - text.fraction.size();
            text.whole = digits.substr(0, whole_size);
            text.fraction = digits.substr(whole_size);
        }
    }
    while (!text.fraction.empty() && text.fraction.back() == '0') text.fraction.pop_back();
    // Leading zeros cannot appear (the carry only adds a digit in front).
}

}  // namespace lib_i18n::decimal
