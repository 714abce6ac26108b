/*
 * Two independent helpers for file names: one rewrites user text code point by code point, the
 * other compares a path's extension as text alone, without touching the file system.
 */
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

bool has_extension(std::string_view path, std::string_view extension) {
    std::string_view rest = path;
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    const std::size_t slash = rest.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    // The path "/" keeps its one slash above and ends up here with an empty name.
    if (name.empty() || name == "." || name == "..") return false;
    // A dot at the very start marks a hidden file, not an extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    // The extension is given without its dot: "a/b.tar.GZ/" leaves "GZ" here, which matches "gz".
    const std::string_view found = name.substr(dot + 1);
    if (found.size() != extension.size()) return false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        char c = found[i];
        // Folding by hand keeps the locale out of it; bytes above 0x7F must match exactly.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        char e = extension[i];
        if (e >= 'A' && e <= 'Z') e = static_cast<char>(e - 'A' + 'a');
        if (c != e) return false;
    }
    return true;
}

}  // namespace lib_utils
