#include "lib_utils/file_names.hpp"

#include "lib_utils/utf8.hpp"

namespace lib_utils {
namespace {

bool replaced(char32_t c) {
    return c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string sanitize_file_name_part(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = next_code_point(text, offset);
        if (replaced(c)) {
            out.push_back('_');
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

}  // namespace lib_utils
