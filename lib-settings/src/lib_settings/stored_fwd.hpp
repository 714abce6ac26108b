#pragma once
// Forward declarations of the stored-form layer, so that the settings headers (which
// many views include) declare their readers and writers without the layer's headers.
// Code that reads or writes includes "lib_utils/json.hpp" / "lib_utils/notation.hpp".

#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
using stored::ReadStatus;
}  // namespace lib_utils::json

namespace lib_utils::notation {
class Value;
class Writer;
using stored::ReadStatus;
}  // namespace lib_utils::notation
