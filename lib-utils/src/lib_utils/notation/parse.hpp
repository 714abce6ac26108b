#pragma once
// Reading the application-storage notation into its document model.

#include <cstdint>
#include <string_view>

#include "lib_utils/notation/value.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::notation {

using stored::ReadError;
using stored::ReadResult;

// Lists, maps, tuples and records may nest at most this deep.
inline constexpr std::uint32_t kMaxDepth = 127;

// Reads exactly one value; white space and comments may surround it, anything else
// after it is an error ("trailing characters").
ReadResult<Value> parse(std::string_view text);

}  // namespace lib_utils::notation
