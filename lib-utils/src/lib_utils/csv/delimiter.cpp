#include "lib_utils/csv/delimiter.hpp"

namespace lib_utils::csv {

Status check_delimiter(char delimiter) {
    const auto byte = static_cast<unsigned char>(delimiter);
    if (byte >= 0x80 || delimiter == kQuote || delimiter == '\r' || delimiter == '\n') {
        return fail("the byte {:#04x} cannot separate CSV fields", static_cast<unsigned>(byte));
    }
    return ok();
}

}  // namespace lib_utils::csv
