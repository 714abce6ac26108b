#pragma once
// The native error dialog: the last resort when the window system fails to start.
//
// `show_native_error` calls the installed handler, which shows a modal error
// dialog and returns once the user dismissed it. The platform layer installs the
// real dialog at start-up; until then (and in tests) the text goes to standard error.

#include <string_view>

namespace lib_utils {

using NativeErrorHandler = void (*)(std::string_view title, std::string_view text);

void show_native_error(std::string_view title, std::string_view text);

// Installs the handler (none: back to standard error) and returns the previous one.
NativeErrorHandler set_native_error_handler(NativeErrorHandler handler);

// The default handler: "{title}: {text}" and a line break on standard error.
void write_native_error_to_stderr(std::string_view title, std::string_view text);

}  // namespace lib_utils
