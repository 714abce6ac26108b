#pragma once
// File names built from user text.
//
// A suggested file name is often put together from texts the user typed (a sign
// code, a project's file stem, a level's name). Such a part must stay one name:
// `sanitize_file_name_part` replaces every path separator ('/' and '\') and every
// control character (U+0000–U+001F, U+007F–U+009F) by '_'. Bytes that are not UTF-8
// become U+FFFD first (one per maximal broken run, as everywhere), so the result is
// always valid UTF-8. Everything else, spaces and dots included, is kept.
//
// `has_extension(path, extension)`: whether the path's final component (trailing '/'
// ignored) has exactly that extension, ASCII letters compared in any case. A name whose
// only dot is its first character (".ovx") has no extension; "a.ovx.bak" has "bak".

#include <string>
#include <string_view>

namespace lib_utils {

std::string sanitize_file_name_part(std::string_view text);

bool has_extension(std::string_view path, std::string_view extension);

}  // namespace lib_utils
