#pragma once
// The texts of an operating-system error: the display text in the form the system shows
// for I/O failures, "Permission denied (os error 13)", and the reason alone in words,
// "Permission denied", which the texts the user reads about a file (opening, saving)
// give after the file's name.

#include <string>

namespace lib_utils {

std::string io_error_text(int errno_value);
std::string io_error_reason(int errno_value);

}  // namespace lib_utils
