#pragma once
// The display text of an operating-system error, in the form the system shows for
// I/O failures: "Permission denied (os error 13)".

#include <string>

namespace lib_utils {

std::string io_error_text(int errno_value);

}  // namespace lib_utils
