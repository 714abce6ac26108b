#pragma once
// The report font check of a level's vector drawing: `validate_text` (fonts.hpp) over
// the texts inside its "text" elements (text in their child elements included; titles,
// descriptions, style sheets and attribute values are not examined), in document
// order, the first failure returned. Gzip data is inflated first; the inflating, UTF-8
// and XML reading errors are returned as they are.

#include <cstdint>
#include <span>

#include "lib_utils/error.hpp"

namespace lib_gui::report::fonts {

[[nodiscard]] lib_utils::Status validate_drawing(std::span<const std::uint8_t> drawing);

}  // namespace lib_gui::report::fonts
