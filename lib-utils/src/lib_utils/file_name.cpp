/*
 * Rebuilds the text one code point at a time, so the separator and control tests see whole
 * characters and not single bytes of a longer sequence.
 */
#include "lib_utils/file_name.hpp"

#include "lib_utils/utf8.hpp"

namespace lib_utils::file_name {

std::string safe_file_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = next_code_point(text, offset);
        const bool replaced = c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
        append_utf8(out, replaced ? U'_' : c);
    }
    return out;
}

}  // namespace lib_utils::file_name
