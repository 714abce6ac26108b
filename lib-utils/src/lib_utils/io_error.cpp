#include "lib_utils/io_error.hpp"

#include <cstring>

#include <fmt/core.h>

namespace lib_utils {

std::string io_error_reason(int errno_value) {
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which may or may not live in `buffer`.
    return strerror_r(errno_value, buffer, sizeof buffer);
}

std::string io_error_text(int errno_value) {
    return fmt::format("{} (os error {})", io_error_reason(errno_value), errno_value);
}

}  // namespace lib_utils
