#pragma once
// The start-up failure path: when the window system can't start, a native
// dialog titled "Orvanta Planner" explains it with the technical details.

#include <string>
#include <string_view>

namespace lib_ovx::startup {

inline constexpr std::string_view kAppName = "Orvanta Planner";
inline constexpr std::string_view kAppId = "co.qeldr.ovx";

// The dialog's text: the localised "startup-failure" message, a blank line, the
// "technical-details" heading and the details.
std::string failure_message(std::string_view details);

// Logs the failure message at error level and shows it in the native error
// dialog; returns once the dialog is dismissed.
void show_native_failure(std::string_view details);

}  // namespace lib_ovx::startup
