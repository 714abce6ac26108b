/*
 * Turns floating-point, bool and string values into debug text, both float widths through one
 * template so that they share their special cases.
 */
#include "lib_utils/debug_text.hpp"

#include <cmath>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/float_text.hpp"

namespace lib_utils::debug {

namespace {

template <class F>
std::string float_debug_text(F value) {
    if (std::isnan(value)) return "NaN";
    // Comparing with zero picks the sign; shortest_text below gets only finite values.
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return lib_utils::shortest_text(value);
}

}  // namespace

std::string debug_text(float value) { return float_debug_text(value); }

std::string debug_text(double value) { return float_debug_text(value); }

std::string debug_text(bool value) { return value ? "true" : "false"; }

std::string debug_text(std::string_view text) { return lib_utils::debug_quoted(text); }

}  // namespace lib_utils::debug
