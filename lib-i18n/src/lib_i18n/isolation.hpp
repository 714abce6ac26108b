#pragma once
// Unicode isolation marks.
//
// Formatted catalogue texts wrap every variable placeable in U+2068 FIRST STRONG
// ISOLATE and U+2069 POP DIRECTIONAL ISOLATE so that right-to-left arguments don't
// reorder the surrounding text. Code that needs the bare text removes them.

#include <string>
#include <string_view>

namespace lib_i18n {

inline constexpr std::string_view kFirstStrongIsolate = "\u2068";
inline constexpr std::string_view kPopDirectionalIsolate = "\u2069";

// The text without any U+2068 or U+2069.
std::string strip_isolation_marks(std::string_view text);

}  // namespace lib_i18n
