#pragma once
// The unit a number field shows its value in, as plain values the field applies: the
// number format (made from the interface's regional formatter and the caller's
// decimals) and the suffix after the number. The views layer makes them from the
// document's units (views/measurement_input.hpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib_i18n/numeric.hpp"

namespace lib_gui::widgets {

struct ShownUnit {
    std::function<lib_i18n::numeric::NumericFormat(std::shared_ptr<const lib_i18n::RegionalFormatter> formatter,
                                                   std::uint8_t decimals)>
        format;
    std::string suffix;  // e.g. " m"
};

}  // namespace lib_gui::widgets
