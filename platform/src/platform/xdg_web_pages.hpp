#pragma once
// Web pages opened with `xdg-open` (the desktop's default browser), installed as the
// process's opener (lib_utils/web_pages.hpp).
//
// The program is started directly (found on PATH), with the address as its one
// argument: no shell ever sees the address, so no character in it can run a command.
// The child is not waited for; it is reaped when it ends. Only http and https
// addresses are passed on.

#include <memory>
#include <string>
#include <vector>

#include "lib_utils/web_pages.hpp"

namespace platform {

// The argument vector given to the opener for `url` (the program name first).
std::vector<std::string> xdg_open_arguments(std::string_view url);

std::shared_ptr<lib_utils::web_pages::WebPages> make_xdg_web_pages();
void install_xdg_web_pages();

}  // namespace platform
