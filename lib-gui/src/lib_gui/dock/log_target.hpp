#pragma once
// The log target of the dock's sources.

#include <string_view>

namespace lib_gui::dock {

inline constexpr std::string_view kLogTarget = "lib_gui::dock";

}  // namespace lib_gui::dock
