#pragma once
// File names suggested from user text (a sign type code, a project's stem, a table's
// title): such text may hold "/" or "\\", which would turn the name into a path, or
// control characters, which file systems and save panels refuse or show oddly.

#include <string>
#include <string_view>

namespace lib_utils::file_name {

// `text` fit to be one file name (or part of one): every path separator ("/", "\\")
// and control character (U+0000–U+001F, U+007F–U+009F) becomes "_"; bytes that are
// not UTF-8 become U+FFFD. Everything else, the empty text included, is kept.
std::string safe_file_name(std::string_view text);

}  // namespace lib_utils::file_name
